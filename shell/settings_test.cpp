// The settings panel wired by scene data: its start, the end-of-frame saves, the view distance
// and the ambient-sound switch that must come back off once the player switched it off.

#include "shell/settings.h"

#include <gtest/gtest.h>

#include "shell/shell_test_fixture.h"

namespace sortie {
namespace {

using namespace shell_testing;

class SettingsPanel : public ShellGame {
protected:
    // Opens build index 2, "Main_Menu", and runs one frame so that the panel's start has read the
    // save before a test looks at it. A null store means an empty save.
    void open_menu(std::unique_ptr<Store> store = nullptr) {
        open(2, std::move(store));
        step();
    }
    Toggle& toggle(const char* name) { return at<Toggle>(std::string("Canvas/") + name); }
};

TEST_F(SettingsPanel, StartReadsAmbientSound) {
    struct Case {
        int stored;  // -100: absent
        bool on;
    };
    // Absent and 0 both come out on, while 2 matches neither constant and comes out off. The
    // sentinel -100 skips the write, so it cannot also serve as a stored value.
    for (const Case c :
         {Case{-100, true}, Case{0, true}, Case{3, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.stored);
        auto store = make_memory_store();
        if (c.stored != -100) store->set_int(keys::AmbientSound, c.stored);
        open_menu(std::move(store));
        EXPECT_EQ(toggle("Ambient").on(), c.on);
        EXPECT_EQ(audio->master_volume(), c.on ? 1.0f : 0.0f);
    }
}

TEST_F(SettingsPanel, AmbientSoundSwitchedOffStaysOffAtTheNextStart) {
    open_menu();
    // The empty save started the switch on, so this tap turns it off.
    ASSERT_TRUE(ui->tap(at("Canvas/Ambient")));
    EXPECT_EQ(audio->master_volume(), 1.0f);  // not before the frame ends
    step();
    EXPECT_EQ(save().get_int(keys::AmbientSound), 1);  // read back as off, unlike 0
    EXPECT_EQ(audio->master_volume(), 0.0f);

    // The new game runs on a copy of the save, and open() renews the audio pointer, so the checks
    // below read the new runtime.
    relaunch(2);
    step();
    EXPECT_FALSE(toggle("Ambient").on());
    EXPECT_EQ(audio->master_volume(), 0.0f);

    ASSERT_TRUE(ui->tap(at("Canvas/Ambient")));
    step();
    EXPECT_EQ(save().get_int(keys::AmbientSound), 3);
    EXPECT_EQ(audio->master_volume(), 1.0f);
}

TEST_F(SettingsPanel, DisplaySwitchesSaveTheirStateAtTheEndOfTheFrame) {
    const struct {
        const char* control;
        std::string_view key;
    } switches[] = {{"Fps", keys::ShowFPS},
                    {"Bloom", keys::Bloom},
                    {"Amplify", keys::AmplifyColor},
                    {"Fog", keys::Fog}};
    open_menu();
    for (const auto& s : switches) {
        SCOPED_TRACE(s.control);
        toggle(s.control).set_on(true);
        // The handler has already run, but its sequence is still waiting. Each pass uses a
        // different key, so sharing one menu does not spoil this check.
        EXPECT_FALSE(save().has_key(s.key));
        step();
        EXPECT_EQ(save().get_int(s.key), 3);
        toggle(s.control).set_on(false);
        step();
        // An absent key also reads as 0, so has_key is what proves that the off state was written.
        EXPECT_TRUE(save().has_key(s.key));
        EXPECT_EQ(save().get_int(s.key), 0);
        // Several changes in one frame: the last state wins.
        toggle(s.control).set_on(true);
        toggle(s.control).set_on(false);
        toggle(s.control).set_on(true);
        step();
        EXPECT_EQ(save().get_int(s.key), 3);
    }
}

TEST_F(SettingsPanel, ViewDistanceIsStoredAtOnceAndQualityControlsChangeNothing) {
    open_menu();
    // No step follows, because the slider's handler writes during set_value.
    at<Slider>("Canvas/View").set_value(0.75f);
    EXPECT_EQ(save().type_of(keys::ViewDistance), StoreType::Float);
    EXPECT_EQ(save().get_float(keys::ViewDistance), 0.75f);

    // Taken after the slider's save, so a difference can only come from what follows; the step
    // gives a delayed save time to show.
    const auto before = save().entries();
    const int level = device->quality_level();
    auto& panel = at<Settings>("Panel");
    panel.SetQualityLevel(2);
    panel.SetResolution(1);
    step();
    EXPECT_EQ(save().entries(), before);
    EXPECT_EQ(device->quality_level(), level);
    EXPECT_EQ(device->quality_changes(), 0);
}

}  // namespace
}  // namespace sortie
