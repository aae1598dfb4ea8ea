// The menu manager in a menu scene built from scene data: the menu start, mission selection and
// start, the weapon shop, free coins and the two settings.

#include <climits>
#include <string>

#include "menu/menu_test_fixture.h"

namespace sortie::menu_testing {
namespace {

// These helpers spell out scene paths; the tests add /c0, /c1, /c3 or /Glow to reach a child
// object.
std::string level(int m) {
    return "Canvas/Levels/Level" + std::to_string(m);
}
std::string chapter(int k) {
    return "Canvas/Chapters/Chapter" + std::to_string(k);
}
std::string gun_btn(int n) {
    return "Canvas/GunsBtn/GunBtn" + std::to_string(n);
}
std::string gun(int n) {
    return "Guns/Gun" + std::to_string(n);
}

// ---- menu start ------------------------------------------------------------------------------

class MenuStart : public MenuGame {
protected:
    // Chapters 0..c open (c marked), missions 0..u open, the glow on mission u.
    void expect_open(int u, int c) {
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("chapter " + std::to_string(k));
            // A chapter below c shows neither mark, c shows only c1, and one above c shows only
            // c0. With c = 1, chapter 0 is plain, 1 is marked, and 2 and 3 are locked.
            EXPECT_EQ(button(chapter(k)).enabled(), k <= c);
            EXPECT_EQ(self_on(chapter(k) + "/c0"), k > c);
            EXPECT_EQ(self_on(chapter(k) + "/c1"), k == c);
        }
        // Walks all missions, so one opened too many fails as surely as one left closed.
        for (int m = 0; m < kMissions; ++m) {
            SCOPED_TRACE("mission " + std::to_string(m));
            EXPECT_EQ(button(level(m)).enabled(), m <= u);
            EXPECT_EQ(self_on(level(m) + "/c3"), m > u);
        }
        // Finding the glow under the mission's own path proves the reparenting; the position check
        // covers the move.
        GameObject& glow = at(level(u) + "/Glow");
        EXPECT_TRUE(glow.active_in_hierarchy());
        EXPECT_EQ(glow.transform().position(), at(level(u)).transform().position());
    }
};

// The numbers sit on the edges of highest_chapter(): 4 and 5 part chapters 0 and 1, 14 and 15 part
// chapters 2 and 3, and 0 and 19 are the ends of the range.
TEST_F(MenuStart, OpensTheChaptersAndMissionsUpToTheHighestOpenMission) {
    struct Case {
        int unlock;
        int chapter;
    };
    for (const Case& c :
         {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{14, 2}, Case{15, 3}, Case{19, 3}}) {
        SCOPED_TRACE("UnlockLevel " + std::to_string(c.unlock));
        // Each case needs its own game and save, so SetUp() runs again on top of the call made
        // before the test body.
        SetUp();
        save().set_int(keys::UnlockLevel, c.unlock);
        open_menu();
        expect_open(c.unlock, c.chapter);
    }
}

TEST_F(MenuStart, AFreshInstallShowsNoCoinsGunZeroOwnedAndTheSettingsDefaults) {
    ad_manager();
    seconds(1.1);  // the ad manager's banner is up
    ASSERT_EQ(net->banner_state(), "shown");
    // The banner is up and the clock is about to stop, the opposite of what start() must leave, so
    // the checks below cannot pass on untouched defaults.
    rt->set_time_scale(0);
    open_menu();
    EXPECT_EQ(net->banner_state(), "hidden");
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_EQ(text("Canvas/MainPenal/Coins"), "0");
    EXPECT_EQ(text("Canvas/MoreCoinsPenal/Coins"), "0");
    EXPECT_EQ(save().get_int(keys::GunPurchased(0)), 1);
    EXPECT_EQ(at("Canvas/MainPenal/Sensitivity").get_component<Slider>()->value(), 1);
    EXPECT_TRUE(at("Canvas/MainPenal/Music").get_component<Toggle>()->on());
    EXPECT_EQ(audio->master_volume(), 1);
    EXPECT_TRUE(device->pointer_visible());
    EXPECT_EQ(device->pointer_lock(), PointerLock::None);
    expect_open(0, 0);
    seconds(2);
    EXPECT_TRUE(net->video_initialized());
}

// Values just outside the range and the int limits go to the nearest end: -1 and INT_MIN show
// mission 0, while 20 and INT_MAX show mission 19 in chapter 3. The key itself must keep its odd
// value.
TEST_F(MenuStart, ADamagedHighestMissionIsClampedForTheDisplayAndLeftInTheSave) {
    struct Case {
        int saved;
        int shown;
        int chapter;
    };
    for (const Case& c :
         {Case{-1, 0, 0}, Case{INT_MIN, 0, 0}, Case{20, 19, 3}, Case{INT_MAX, 19, 3}}) {
        SCOPED_TRACE("UnlockLevel " + std::to_string(c.saved));
        SetUp();
        save().set_int(keys::UnlockLevel, c.saved);
        open_menu();
        expect_open(c.shown, c.chapter);
        EXPECT_EQ(save().get_int(keys::UnlockLevel), c.saved);
        EXPECT_EQ(save().get_int(keys::GunPurchased(0)), 1);  // the start ran to its end
        EXPECT_EQ(count_logged("Menu_Manager: UnlockLevel"), 1);
    }
}

// The second visit is the point: start() has set the key back to 0, so the same save now opens on
// the main panel.
TEST_F(MenuStart, MissionNextOpensOnTheModeSelectionOnce) {
    save().set_int(keys::IsMissionNext, 1);
    open_menu();
    EXPECT_FALSE(shown("MainEnv"));
    EXPECT_FALSE(shown("Canvas/MainPenal"));
    EXPECT_TRUE(shown("Canvas/ModeSelection"));
    EXPECT_EQ(save().get_int(keys::IsMissionNext), 0);

    rt->load_scene("Main_Menu");  // the next visit opens normally
    step(2);
    EXPECT_TRUE(shown("MainEnv"));
    EXPECT_FALSE(shown("Canvas/ModeSelection"));
}

// A 2 is neither obeyed nor cleared, which pins the == 1 test and the place of the reset inside
// that branch.
TEST_F(MenuStart, OnlyExactlyOneCountsAsMissionNext) {
    save().set_int(keys::IsMissionNext, 2);
    open_menu();
    EXPECT_TRUE(shown("Canvas/MainPenal"));
    EXPECT_FALSE(shown("Canvas/ModeSelection"));
    EXPECT_EQ(save().get_int(keys::IsMissionNext), 2);
}

// ---- settings --------------------------------------------------------------------------------

TEST_F(MenuGame, SensitivityIsStoredShiftedAndRestoredAtTheNextStart) {
    // From the save to the slider: -4 covers the branch for 0 and below, and a stored 1 giving
    // position 0 shows that the number is not the position itself.
    struct Case {
        int stored;
        float slider;
    };
    // The scene puts the slider at 2; a value the menu does not know leaves it there.
    for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{1, 0}, Case{2, 2}, Case{3, 2}}) {
        SCOPED_TRACE("Sensitivity " + std::to_string(c.stored));
        SetUp();
        save().set_int(keys::Sensitivity, c.stored);
        open_menu();
        EXPECT_EQ(at("Canvas/MainPenal/Sensitivity").get_component<Slider>()->value(), c.slider);
        // An unknown value is also left in the save: setting up the slider must not write it back.
        if (c.stored == 3) {
            EXPECT_EQ(save().get_int(keys::Sensitivity), 3);
        }
    }

    // The other direction, from a player's move to the key: position 0 is stored as 1, 2 as 2 and
    // 1 as 0.
    struct Move {
        float to;
        int stored;
    };
    for (const Move& m : {Move{0, 1}, Move{2, 2}, Move{1, 0}}) {
        SCOPED_TRACE("slider at " + std::to_string(m.to));
        SetUp();
        open_menu();
        auto* slider = at("Canvas/MainPenal/Sensitivity").get_component<Slider>();
        // A fresh slider already stands at 1, so a move to 1 would change nothing. It is put at 2
        // before a move to 0, and at 0 before the others.
        slider->set_value(m.to == 0 ? 2.0f : 0.0f);  // make the player's move a change
        ASSERT_TRUE(slider->set_by_player(m.to));
        EXPECT_EQ(save().get_int(keys::Sensitivity), m.stored);
        rt->load_scene("Main_Menu");
        step(2);
        EXPECT_EQ(at("Canvas/MainPenal/Sensitivity").get_component<Slider>()->value(), m.to);
    }
}

TEST_F(MenuGame, TheMusicToggleMutesAtOnceAndTheNextStartStaysMuted) {
    open_menu();
    auto* toggle = at("Canvas/MainPenal/Music").get_component<Toggle>();
    ASSERT_TRUE(toggle->set_by_player(false));
    EXPECT_EQ(save().get_int(keys::Music), 1);
    EXPECT_EQ(audio->master_volume(), 0);

    rt->load_scene("Main_Menu");
    step(2);
    // The reload replaced the scene's objects, so the toggle has to be fetched again; the old
    // pointer belongs to the scene that is gone.
    toggle = at("Canvas/MainPenal/Music").get_component<Toggle>();
    EXPECT_FALSE(toggle->on());
    EXPECT_EQ(audio->master_volume(), 0);

    ASSERT_TRUE(toggle->set_by_player(true));
    EXPECT_EQ(save().get_int(keys::Music), 0);
    EXPECT_EQ(audio->master_volume(), 1);
}

// SetMusic() writes 0 or 1, but start() tests for non-zero, so a 7 counts as muted.
TEST_F(MenuGame, AnyNonZeroMusicValueStartsMuted) {
    save().set_int(keys::Music, 7);
    open_menu();
    EXPECT_FALSE(at("Canvas/MainPenal/Music").get_component<Toggle>()->on());
    EXPECT_EQ(audio->master_volume(), 0);
}

// ---- mission selection and start -------------------------------------------------------------

TEST_F(MenuGame, EachEnvironmentHandlerStoresTheMissionAndItsScene) {
    struct Case {
        void (Menu_Manager::*handler)(int);
        int mission;
        const char* scene;
    };
    // Each row has another mission number and scene, so a value left by the row before cannot
    // pass. The scene strings are exact, unusual spellings included.
    const Case cases[] = {
        {&Menu_Manager::SelectSandCityLevel, 3, "SandCity"},
        {&Menu_Manager::SelectIdustrialLevel, 7, "Industrail"},
        {&Menu_Manager::SelectMidCityLevel, 4, "Mid_West"},
        {&Menu_Manager::SelectShipReckLevel, 2, "ShipReck"},
        {&Menu_Manager::SelectBrazilLevel, 1, "Brazil"},
    };
    Menu_Manager& m = open_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        (m.*c.handler)(c.mission);
        EXPECT_EQ(save().get_int(keys::SelectedLevel), c.mission);
        EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), c.scene);
        EXPECT_EQ(m.scene_to_load(), c.scene);
        EXPECT_EQ(text("Canvas/MissionDescriptionObj"), "Mission " + std::to_string(c.mission));
        EXPECT_TRUE(shown("Canvas/MissionDescriptionObj"));
    }
}

TEST_F(MenuGame, IndustrialMissionFifteenNeedsGunFive) {
    Menu_Manager& m = open_menu();
    // An earlier pick gives the refusals something to preserve: key, environment, scene name and
    // description must all still say mission 2 in SandCity.
    m.SelectSandCityLevel(2);
    for (int gun5 : {0, 2}) {  // 2 is not "owned" either
        save().set_int(keys::GunPurchased(5), gun5);
        m.SelectIdustrialLevel(15);
        EXPECT_TRUE(shown("Canvas/UnlockPdrPenal"));
        EXPECT_EQ(save().get_int(keys::SelectedLevel), 2);
        EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), "SandCity");
        EXPECT_EQ(m.scene_to_load(), "SandCity");
        EXPECT_EQ(text("Canvas/MissionDescriptionObj"), "Mission 2");
    }
    save().set_int(keys::GunPurchased(5), 1);
    m.SelectIdustrialLevel(15);
    EXPECT_EQ(save().get_int(keys::SelectedLevel), 15);
    EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), "Industrail");
    EXPECT_EQ(text("Canvas/MissionDescriptionObj"), "Mission 15");
}

TEST_F(MenuGame, TheMissionStartWaitsInRealTimeThenLoadsTheEnvironmentAndTheMission) {
    ad_manager();
    seconds(1.1);
    Menu_Manager& m = open_menu();
    m.SelectShipReckLevel(2);
    rt->set_time_scale(0);  // as a playing video ad leaves it: the waits must not stall
    // Called directly, because the three seconds in SelectMissionBtn() are game time and would not
    // pass at scale 0.
    m.LoadNextScenes();
    EXPECT_TRUE(shown("Canvas/Loading"));
    // The ad manager may have asked for an interstitial already, so the checks count from here.
    const int before = count_logged("Call to Interstitial");

    // Times since the start add up to 0.45, 0.55, 1.9, 2.0, 4.9 and 5.0 seconds, so the checks
    // stand on both sides of each event: the interstitial at 0.5, the banner at 2.0 and the loads
    // at 5.0.
    seconds(0.45);
    EXPECT_EQ(count_logged("Call to Interstitial"), before);
    seconds(0.1);
    EXPECT_EQ(count_logged("Call to Interstitial"), before + 1);
    seconds(1.35);
    EXPECT_EQ(net->banner_state(), "hidden");
    seconds(0.1);
    EXPECT_EQ(net->banner_state(), "shown");
    seconds(2.9);
    EXPECT_EQ(scenes(), std::vector<std::string>{"Main_Menu"});
    seconds(0.1);
    // The environment comes first and the menu is gone, as a Single load followed by an Additive
    // one leaves it.
    EXPECT_EQ(scenes(), (std::vector<std::string>{"ShipReck", "GameScene"}));
    EXPECT_EQ(AdsScript::live(*rt) != nullptr, true);  // the ad manager outlives the menu
}

TEST_F(MenuGame, TheStartButtonShowsTheLoadingPanelAndSchedulesTheSequence) {
    Menu_Manager& m = open_menu();
    m.SelectBrazilLevel(1);
    m.SelectMissionBtn();
    EXPECT_TRUE(shown("Canvas/Loading"));
    // The button path needs 3 + 5 = 8 seconds: at 2.9 the call is still pending, at 3.1 the
    // sequence runs, at 7.9 the menu is still there and at 8.1 the scenes are loaded.
    seconds(2.9);
    EXPECT_TRUE(rt->is_invoking(m, "LoadNextScenes"));
    seconds(0.2);
    EXPECT_FALSE(rt->is_invoking(m, "LoadNextScenes"));
    seconds(4.8);  // 0.5 + 1.5 + 3 after the sequence began
    EXPECT_EQ(scenes(), std::vector<std::string>{"Main_Menu"});
    seconds(0.2);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"Brazil", "GameScene"}));
    EXPECT_EQ(save().get_int(keys::SelectedLevel), 1);
}

// The name before any pick is in no build: the mission scene must not land on the live menu.
TEST_F(MenuGame, StartingWithoutAPickStaysOnTheMenuAndKeepsTheSavedMission) {
    // A pick saved on an earlier visit does not fill SceneToload, so the start still finds no
    // environment; the saved pair has to survive that.
    save().set_int(keys::SelectedLevel, 4);
    save().set_string(keys::LoadedGameEnvironment, "Mid_West");
    Menu_Manager& m = open_menu();
    EXPECT_EQ(m.scene_to_load(), "Industrial");
    m.LoadNextScenes();
    seconds(5.1);
    // Exactly one message is expected: the build_ahead() call for the same name adds none.
    EXPECT_EQ(count_logged("Scene \"Industrial\" couldn't be loaded"), 1);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"Main_Menu"}));
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(save().get_int(keys::SelectedLevel), 4);
    EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), "Mid_West");
}

// ---- weapon shop -----------------------------------------------------------------------------

TEST_F(MenuGame, ShowingALockedGunOffersItForItsPrice) {
    Menu_Manager& m = open_menu();
    m.SelectGun(1);
    EXPECT_EQ(m.IdGun, 1);
    EXPECT_EQ(text("Canvas/GunStatus"), "locked");
    EXPECT_EQ(text("Canvas/GunDescriptionObj"), "Gun 1\nspecs");
    EXPECT_FALSE(button("Canvas/EquipBtn").interactable());
    EXPECT_FALSE(self_on("Canvas/EquipBtn/Usable"));
    EXPECT_TRUE(shown("Canvas/Confirm"));
    EXPECT_EQ(text("Canvas/Confirm/Text"), "Unlock this weapon with 2500 coins?");
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE("gun " + std::to_string(n));
        EXPECT_EQ(shown(gun(n)), n == 1);
        EXPECT_EQ(self_on(gun_btn(n) + "/c0"), n == 1);  // highlight
        // Locked guns show their lock mark; an owned gun's mark is left as the scene has it.
        if (n > 0) {
            EXPECT_TRUE(self_on(gun_btn(n) + "/c3"));
        }
    }
}

TEST_F(MenuGame, ShowingAnOwnedGunLetsItBeEquipped) {
    save().set_int(keys::GunPurchased(3), 1);
    Menu_Manager& m = open_menu();
    // Going through a locked gun first leaves the status, the equip button and the highlight in
    // the locked state, so the owned branch has to turn each of them round.
    m.SelectGun(1);
    m.SelectGun(3);
    EXPECT_EQ(text("Canvas/GunStatus"), "Unlocked");
    EXPECT_TRUE(button("Canvas/EquipBtn").interactable());
    EXPECT_TRUE(self_on("Canvas/EquipBtn/Usable"));
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE("gun " + std::to_string(n));
        EXPECT_EQ(shown(gun(n)), n == 3);
        EXPECT_EQ(self_on(gun_btn(n) + "/c0"), n == 3);
    }
    EXPECT_FALSE(self_on(gun_btn(3) + "/c3"));

    m.EquipGun();
    EXPECT_EQ(save().get_int(keys::SelectedGun), 3);
    for (int n = 0; n < 6; ++n)
        EXPECT_FALSE(shown(gun(n)));
    m.BackToChapter();
    EXPECT_TRUE(shown(gun(3)));
}

TEST_F(MenuGame, GunZeroIsNeverShownLocked) {
    save().set_int(keys::GunPurchased(0),
                   0);  // even a save that says otherwise: the start fixes it
    Menu_Manager& m = open_menu();
    m.SelectGun(0);
    EXPECT_EQ(text("Canvas/GunStatus"), "Unlocked");
    EXPECT_FALSE(shown("Canvas/Confirm"));
}

// 5000 is the price itself and 4999 is one coin less, so the pair pins the comparison as coins <
// price.
TEST_F(MenuGame, APurchaseNeedsTheWholePrice) {
    struct Case {
        int coins;
        bool bought;
    };
    for (const Case& c : {Case{5000, true}, Case{4999, false}, Case{0, false}}) {
        SCOPED_TRACE("coins " + std::to_string(c.coins));
        SetUp();
        save().set_int(keys::TotalCoins, c.coins);
        save().set_int(keys::SelectedGun, 0);
        Menu_Manager& m = open_menu();
        // SelectGun() has to come first: it sets the IdGun that PurchaseGun() buys and opens the
        // confirmation, which both outcomes then close.
        m.SelectGun(2);
        m.PurchaseGun();
        EXPECT_FALSE(shown("Canvas/Confirm"));
        EXPECT_EQ(save().get_int(keys::GunPurchased(2)), c.bought ? 1 : 0);
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.bought ? c.coins - 5000 : c.coins);
        EXPECT_EQ(text("Canvas/MainPenal/Coins"), std::to_string(c.bought ? 0 : c.coins));
        // A bought gun is equipped at once.
        EXPECT_EQ(save().get_int(keys::SelectedGun), c.bought ? 2 : 0);
        EXPECT_EQ(shown("Canvas/LowCashPenal"), !c.bought);
        EXPECT_EQ(shown("Canvas/SuccessFullMsg"), c.bought);
        if (c.bought) {
            EXPECT_EQ(text("Canvas/GunStatus"), "Unlocked");
            EXPECT_FALSE(self_on(gun_btn(2) + "/c3"));
        } else {
            // Only the notice for the gun that was too dear may be on; PurchaseGun() switches them
            // all off before showing it.
            for (int n = 0; n < 6; ++n)
                EXPECT_EQ(self_on("Canvas/LowCashPenal/Notice" + std::to_string(n)), n == 2);
        }
    }
}

TEST_F(MenuGame, PlayShowsTheEquippedGunAndAsksForAnInterstitial) {
    ad_manager();
    save().set_int(keys::GunPurchased(4), 1);
    save().set_int(keys::SelectedGun, 4);
    Menu_Manager& m = open_menu();
    const int before = count_logged("Call to Interstitial");
    m.PlayClickSelectGun();
    // The test passes no index itself, so the 4 must have come from the saved key.
    EXPECT_EQ(m.IdGun, 4);
    EXPECT_TRUE(shown(gun(4)));
    EXPECT_EQ(text("Canvas/GunStatus"), "Unlocked");
    EXPECT_EQ(count_logged("Call to Interstitial"), before + 1);
}

TEST_F(MenuGame, WithoutAnAdManagerTheAdCallsAreSkipped) {
    // No ad_manager() call was made, so live() gives null. The waits still run in full, hence the
    // 5.1 seconds below.
    Menu_Manager& m = open_menu();
    m.PlayClickSelectGun();
    m.SelectSandCityLevel(0);
    m.LoadNextScenes();
    seconds(5.1);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"SandCity", "GameScene"}));
}

// ---- free coins ------------------------------------------------------------------------------

TEST_F(MenuGame, AGrantRaisesASmallerBalanceAndNeverLowersOne) {
    struct Case {
        bool video;  // the rewarded video, else the free-coins button
        int before;
        int after;
    };
    // The balances include zero, one coin short and more than the grant. INT_MAX would overflow if
    // the grant were added and not compared.
    const Case cases[] = {
        {true, 0, 1000},   {true, 999, 1000},     {true, 1000, 1000},    {true, 5000, 5000},
        {false, 0, 20000}, {false, 19999, 20000}, {false, 25000, 25000}, {false, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.video ? "video, " : "button, ") + std::to_string(c.before));
        SetUp();
        save().set_int(keys::TotalCoins, c.before);
        Menu_Manager& m = open_menu();
        if (c.video)
            m.OnUserEarnedReward();
        else
            m.GetFreeThousandCoins();
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.after);
        EXPECT_EQ(text("Canvas/MainPenal/Coins"), std::to_string(c.after));
        EXPECT_EQ(text("Canvas/MoreCoinsPenal/Coins"), std::to_string(c.after));
        EXPECT_FALSE(shown("Canvas/MoreCoinsPenal"));
        EXPECT_TRUE(shown("Canvas/SuccessFullMsg"));
        if (c.video) {
            EXPECT_EQ(text("Canvas/MoreCoinsPenal/Reward/Caption"), "Watch Ad");
            EXPECT_TRUE(button("Canvas/MoreCoinsPenal/Reward").interactable());
        }
    }
}

TEST_F(MenuGame, TheSuccessMessageStaysTwoRealSecondsFromTheLastGrant) {
    Menu_Manager& m = open_menu();
    rt->set_time_scale(0);
    m.GetFreeThousandCoins();
    seconds(1.5);
    m.OnUserEarnedReward();
    seconds(1.9);
    EXPECT_TRUE(shown("Canvas/SuccessFullMsg"));
    seconds(0.2);
    EXPECT_FALSE(shown("Canvas/SuccessFullMsg"));
}

}  // namespace
}  // namespace sortie::menu_testing
