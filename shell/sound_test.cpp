// The global sound switch: the sound manager across scene loads, the sound button, and the
// shared click sound.

#include <gtest/gtest.h>

#include "shell/shell_test_fixture.h"
#include "shell/sound_manager.h"

namespace sortie {
namespace {

using namespace shell_testing;

class Sound : public ShellGame {
protected:
    int managers() { return static_cast<int>(rt->find_all<SoundManager>(true).size()); }
    std::string sound_picture() {
        const Asset* a = at<Image>("Canvas/SoundButton").sprite().asset;
        return a ? a->name : "";
    }
};

TEST_F(Sound, FreshInstallCreatesTheSwitchOnAndAudioPlays) {
    open();
    EXPECT_TRUE(save().has_key(keys::SoundOnOrOff));
    EXPECT_EQ(save().get_int(keys::SoundOnOrOff), 1);
    EXPECT_FALSE(audio->paused());
}

TEST_F(Sound, AnyValueButOnePausesAllAudio) {
    for (int stored : {0, 2, -1}) {
        SCOPED_TRACE(stored);
        open(-1);
        save().set_int(keys::SoundOnOrOff, stored);
        rt->load_scene(0);
        rt->apply_scene_requests_now();
        EXPECT_TRUE(audio->paused());
        EXPECT_EQ(save().get_int(keys::SoundOnOrOff), stored);
    }
}

TEST_F(Sound, OneManagerSurvivesAndEachNewSceneReappliesTheSwitch) {
    open();
    SoundManager* first = SoundManager::SoundInstance.of(*rt).get();
    ASSERT_NE(first, nullptr);
    step();
    save().set_int(keys::SoundOnOrOff, 0);
    rt->load_scene("Main_Menu");  // carries its own sound manager
    step();
    EXPECT_EQ(scene(), "Main_Menu");
    EXPECT_EQ(managers(), 1);
    EXPECT_EQ(SoundManager::SoundInstance.of(*rt).get(), first);
    EXPECT_EQ(first->game_object().scene(), rt->loaded_scenes().front());
    EXPECT_TRUE(audio->paused());  // the duplicate applied the stored switch before it went
    rt->load_scene(0);
    step();
    EXPECT_EQ(managers(), 1);
    EXPECT_EQ(SoundManager::SoundInstance.of(*rt).get(), first);
}

TEST_F(Sound, ButtonFlipsTheSwitchAndItsPicture) {
    open(-1);
    save().set_int(keys::SoundOnOrOff, 0);
    rt->load_scene("Main_Menu");
    rt->apply_scene_requests_now();
    step();
    EXPECT_TRUE(audio->paused());
    EXPECT_EQ(sound_picture(), "scene_picture");  // the scene's until the first press

    ASSERT_TRUE(ui->tap(at("Canvas/SoundButton")));
    EXPECT_FALSE(audio->paused());
    EXPECT_EQ(save().get_int(keys::SoundOnOrOff), 1);
    EXPECT_EQ(sound_picture(), "sound_on");

    ASSERT_TRUE(ui->tap(at("Canvas/SoundButton")));
    EXPECT_TRUE(audio->paused());
    EXPECT_EQ(save().get_int(keys::SoundOnOrOff), 0);
    EXPECT_EQ(sound_picture(), "sound_off");

    // The next launch starts paused, as the player left it.
    relaunch();
    EXPECT_TRUE(audio->paused());
}

TEST_F(Sound, PointerDownPlaysTheSharedClickFromItsStart) {
    open(2);
    step();
    AudioSource& click = at<AudioSource>("Button_Sound");
    EXPECT_FALSE(click.is_playing());
    at("Canvas/QuitPanel").set_active(true);
    ASSERT_TRUE(ui->tap(at("Canvas/QuitPanel/No")));
    EXPECT_TRUE(click.is_playing());
    step(6);
    EXPECT_GT(click.time(), 0.05);
    at("Canvas/QuitPanel").set_active(true);
    ASSERT_TRUE(ui->tap(at("Canvas/QuitPanel/No")));
    EXPECT_EQ(click.time(), 0.0);
    // An element without the click sound stays silent.
    step(60);
    ASSERT_FALSE(click.is_playing());
    at("Canvas/QuitPanel").set_active(true);
    ui->tap(at("Canvas/QuitPanel/Yes"));
    EXPECT_FALSE(click.is_playing());
}

// The press is the button's to refuse; the finger still lands, so a locked button clicks.
TEST_F(Sound, ALockedButtonStillClicks) {
    for (const bool disable_behaviour : {true, false}) {
        SCOPED_TRACE(disable_behaviour ? "button disabled" : "not interactable");
        open(2);
        step();
        AudioSource& click = at<AudioSource>("Button_Sound");
        at("Canvas/QuitPanel").set_active(true);
        Button* no = at("Canvas/QuitPanel/No").get_component<Button>();
        if (disable_behaviour)
            no->set_enabled(false);
        else
            no->set_interactable(false);
        EXPECT_FALSE(ui->tap(at("Canvas/QuitPanel/No")));
        EXPECT_TRUE(click.is_playing());
        EXPECT_TRUE(at("Canvas/QuitPanel").active_self());  // the press itself was refused
    }
}

}  // namespace
}  // namespace sortie
