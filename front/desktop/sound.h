#pragma once
// The speaker: an SDL audio device that plays what the game's audio module says can be heard,
// from the clips' sound files (a clip without a file, or whose file cannot be read, is silent).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/desktop/mixer.h"
#include "platform/core/assets.h"
#include "platform/modules/audio.h"

namespace sortie {

class Sound {
public:
    // Opens the system's audio device (SDL_AUDIODRIVER picks another) and decodes every clip's
    // file. nullptr with the reason when there is no device; clips that cannot be read are
    // named in `notes` and stay silent.
    static std::unique_ptr<Sound> open(const AssetList& assets, std::string& error,
                                       std::vector<std::string>& notes);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // After each frame: hands what can be heard now to the device.
    void update(const Audio& audio);
    int rate() const { return mixer_->rate(); }
    std::size_t clips_loaded() const { return clips_.size(); }

private:
    Sound() = default;
    static void callback(void* self, unsigned char* stream, int bytes);

    std::unique_ptr<Mixer> mixer_;
    unsigned device_ = 0;
    bool audio_started_ = false;
    ClipLibrary clips_;
    std::vector<Voice> heard_;
    std::vector<MixVoice> voices_;
};

}  // namespace sortie
