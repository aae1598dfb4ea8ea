#pragma once
// The in-level controller of the levels picked on the level-select screen. Progress lives in
// "Level_1" (the mode-two level in play, 1-based) and "MyLevel" (the parking level, 0-based).
// The level opens behind its instruction panel with the clock nearly stopped -- not stopped, so
// that what runs on game time still creeps -- and every way out of the scene is a request by
// build index: 0 is the first scene, 1 the level lists, and the level's own index replays it.
// When one operation makes several requests, the runtime keeps the last.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class AudioSource;

class playuiController : public Behaviour {
public:
    static void bind(Binder<playuiController>& b);

    // The clock while a panel holds the level: nearly stopped.
    static constexpr float kNearlyStopped = 0.00001f;
    static constexpr int kSkipPrice = 1000;
    static constexpr int kModeTwoLevels = 20;  // "Level_1" at or past this is the last level
    static constexpr int kParkingLevels = 30;  // "MyLevel" at or past this is the last level
    static constexpr int kFirstScene = 0;
    static constexpr int kLevelListsScene = 1;

    Ref<GameObject> PauseCanvas;
    Ref<GameObject> CompleteLvlPart1;
    Ref<GameObject> CompleteLvlPart2;
    SpriteRef music_ON, music_Off;
    SpriteRef soundOn, soundOff;
    Ref<Image> btnSound;
    Ref<Image> btnMusic;
    Ref<AudioSource> BackgroundSound;
    Ref<GameObject> Instruction;

    void OnPauseClick();
    void Resume();
    void CloseGameObject(GameObject* obj);
    void MusicSetting();
    void SoundSetting();
    void SkipLevel(GameObject* notHaveEnoughCoins);
    void NextClick();
    void NextClickParking();
    void Restart();
    void HomeClick();
    void LvlCompleteProceedNext();
    void OpenUrl(const std::string& str);
    void ControllerSetting(int Type);

    void start() override;

    bool music_status() const { return MusicStatus; }
    bool sound_status() const { return SoundStatus; }

private:
    void request(int build_index);
    void request_this_scene();
    bool past_a_last_level() const;
    void set_volume(float volume);

    bool MusicStatus = true;
    bool SoundStatus = true;
};

}  // namespace sortie
