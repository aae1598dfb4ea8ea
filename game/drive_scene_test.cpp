// The drive scene as it ships, fed the vehicle menus' hand-over through the save: which car,
// mode and course it builds, what a finished, a timed-out and a fined drive do to the coins,
// and the way back to the menu the player came from.

#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "game/shipped_game.h"
#include "garage/cars_menu_return.h"
#include "garage/drive_scene.h"
#include "kits/vehicle/car_controller.h"
#include "platform/core/scene.h"
#include "platform/core/test_support.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/ui.h"
#include "platform/modules/world_text.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

class DriveScenes : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
        ui = rt->module<UiModule>();
    }
    int index_of(const char* scene) { return *game->scenes().build_index(scene); }
    DriveScene& open() {
        EXPECT_TRUE(rt->load_scene("Drive"));
        frames(2);
        return *DriveScene::instance.of(*rt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }
    // Until the fly-in has handed over to the car.
    void fly_in(DriveScene& d) {
        for (int i = 0; i < 20 * 60 && d.phase() == DriveScene::Phase::Opening; ++i)
            frames(1);
        ASSERT_EQ(d.phase(), DriveScene::Phase::Driving);
    }
    bool shown(const std::string& path) {
        return test::object_at_or_throw(*rt, path).active_in_hierarchy();
    }
    std::string text_of(const std::string& path) {
        return test::object_at_or_throw(*rt, path).get_component<Text>()->text();
    }
    std::string plate_of(int car) {
        return test::object_at_or_throw(*rt, "Car" + std::to_string(car) + "/BackPlateText")
            .get_component<WorldText>()
            ->text();
    }
    CarController& car(const DriveScene& d) {
        return *test::object_at_or_throw(*rt, "Car" + std::to_string(d.model()))
                    .get_component<CarController>();
    }
    // Full throttle, steering for the next gate, until the drive ends or `seconds` pass.
    void drive_the_course(DriveScene& d, float seconds) {
        CarController& c = car(d);
        for (int i = 0; i < seconds * 60 && d.phase() == DriveScene::Phase::Driving; ++i) {
            c.set_override({0, 1, false});
            frames(1);
        }
        c.set_override({});
    }
    void tap(const std::string& path) {
        GameObject& o = test::object_at_or_throw(*rt, path);
        ASSERT_TRUE(o.active_in_hierarchy()) << path;
        ASSERT_TRUE(ui->tap_at(o.get_component<RectTransform>()->screen_rect().center())) << path;
        frames(2);
    }
    Store& save() { return rt->store(); }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    UiModule* ui = nullptr;
};

// Each menu numbers its cars its own way; the classic menu's free flag wins over "Mood" and is
// spent by the drive that reads it.
TEST_F(DriveScenes, TheHandOverPicksTheCarTheModeAndTheCourse) {
    struct Case {
        const char* menu;  // the remembered menu; nullptr: none yet
        int vehicle, free_mood, mood, level;
        int model;
        DriveScene::Mode mode;
        int course;
        const char* shown_course;
    };
    const Case cases[] = {
        {"Cars_Menu", 1, 0, 1, 3, 1, DriveScene::Mode::Checkpoint, 3, "Courses/Checkpoint3"},
        {"Cars_Menu_Two", 1, 0, 1, 3, 0, DriveScene::Mode::Checkpoint, 3, "Courses/Checkpoint3"},
        {"Cars_Menu_Two", 3, 0, 2, 0, 2, DriveScene::Mode::Radar, 0, "Courses/Radar0"},
        {"Cars_Menu", 2, 1, 2, 4, 2, DriveScene::Mode::Free, 0, "Courses/Free"},
        {"Cars_Menu_Two", 2, 0, 0, 20, 1, DriveScene::Mode::Free, 0, "Courses/Free"},
        {"Cars_Menu", 9, 0, 1, 99, 2, DriveScene::Mode::Checkpoint, 4, "Courses/Checkpoint4"},
        {nullptr, 0, 0, 7, -3, 0, DriveScene::Mode::Free, 0, "Courses/Free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu ? c.menu : "no menu") + " Vehicle " +
                     std::to_string(c.vehicle) + " Mood " + std::to_string(c.mood));
        save().clear();
        if (c.menu) save().set_int(keys::CarsMenu, index_of(c.menu));
        save().set_int(keys::Vehicle, c.vehicle);
        save().set_int(keys::FreeMood, c.free_mood);
        save().set_int(keys::Mood, c.mood);
        save().set_int(keys::Level, c.level);
        DriveScene& d = open();
        EXPECT_EQ(d.model(), c.model);
        EXPECT_EQ(d.mode(), c.mode);
        EXPECT_EQ(d.level(), c.course);
        EXPECT_TRUE(shown(c.shown_course));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shown("Car" + std::to_string(k)), k == c.model) << k;
        EXPECT_EQ(save().get_int(keys::FreeMood), 0);
        EXPECT_EQ(test::object_at_or_throw(*rt, "Canvas/Hud/Finish").active_self(),
                  c.mode == DriveScene::Mode::Free);
    }
}

TEST_F(DriveScenes, TheCarWearsTheGaragesPlateAndRim) {
    save().set_int(keys::Vehicle, 2);
    save().set_int(keys::SelectedRim, 4);
    save().set_int(keys::NumberIsChanged, 1);
    save().set_string(keys::CarNumberPlateText, "ROAD 7");
    DriveScene& d = open();
    EXPECT_EQ(text_of("Canvas/Hud/Plate/Text"), "ROAD 7");
    // The letters on the plate of every car, the chosen one and those left in the garage.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(plate_of(k), "ROAD 7") << k;
    for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
        const std::string rim = "Car" + std::to_string(d.model()) + "/" + wheel + "/Rim";
        EXPECT_EQ(
            test::object_at_or_throw(*rt, rim).get_component<SpriteRenderer>()->sprite().name(),
            "rim_4")
            << wheel;
    }
    save().set_int(keys::NumberIsChanged, 0);
    open();
    EXPECT_EQ(text_of("Canvas/Hud/Plate/Text"), "SORTIE");
    EXPECT_EQ(plate_of(2), "SORTIE");
}

// The car stands still until the fly-in hands over; the gates then count in order and the last
// pays the level's reward; Continue goes back to the menu it came from.
TEST_F(DriveScenes, ACheckpointLevelDrivenToItsLastGatePaysAndGoesBackToItsMenu) {
    save().set_int(keys::CarsMenu, index_of("Cars_Menu_Two"));
    save().set_int(keys::Mood, 1);
    save().set_int(keys::Level, 0);
    save().set_int(keys::TotalCoins, 50);
    DriveScene& d = open();
    EXPECT_FALSE(shown("Canvas/Hud"));
    car(d).set_override({0, 1, false});
    frames(60);
    EXPECT_EQ(d.phase(), DriveScene::Phase::Opening);
    EXPECT_NEAR(car(d).forward_speed(), 0, 0.01f);
    fly_in(d);
    EXPECT_TRUE(shown("Canvas/Hud"));
    EXPECT_EQ(text_of("Canvas/Hud/Goal"), "Gates 0/3");
    drive_the_course(d, 40);
    EXPECT_EQ(d.phase(), DriveScene::Phase::Complete);
    EXPECT_EQ(d.gates_passed(), 3);
    EXPECT_EQ(save().get_int(keys::TotalCoins), 50 + 400);
    EXPECT_EQ(text_of("Canvas/Complete/Reward"), "+400 coins");
    frames(60);
    tap("Canvas/Complete/Continue");
    frames(2);
    EXPECT_EQ(rt->loaded_scenes().back()->name(), "Cars_Menu_Two");
}

TEST_F(DriveScenes, TheClockRunningOutFailsACheckpointLevelAndRetryDrivesItAgain) {
    save().set_int(keys::Mood, 1);
    save().set_int(keys::TotalCoins, 50);
    DriveScene& d = open();
    fly_in(d);
    frames(static_cast<int>((d.time_left() + 1) * 60));
    EXPECT_EQ(d.phase(), DriveScene::Phase::Failed);
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_EQ(save().get_int(keys::TotalCoins), 50);
    frames(60);
    tap("Canvas/Fail/Retry");
    DriveScene& again = *DriveScene::instance.of(*rt);
    EXPECT_EQ(again.phase(), DriveScene::Phase::Opening);
    EXPECT_EQ(again.mode(), DriveScene::Mode::Checkpoint);
    // With no menu remembered, the way back is the first vehicle menu.
    test::object_at_or_throw(*rt, "MenuReturn").get_component<CarsMenuReturn>()->Return();
    frames(2);
    EXPECT_EQ(rt->loaded_scenes().back()->name(), "Cars_Menu");
}

// A speed camera measures the car as it first comes near: above the limit it flashes and fines,
// never taking the balance below 0; at or under the limit nothing happens.
TEST_F(DriveScenes, ASpeedCameraFinesOnlyAboveTheLimitAndNeverBelowZero) {
    struct Case {
        float limit_kmh;
        int coins, after;
        int fines;
    };
    for (const Case& c : {Case{1, 1000, 750, 1}, Case{1, 100, 0, 1}, Case{1000, 1000, 1000, 0}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit_kmh) + " coins " + std::to_string(c.coins));
        save().set_int(keys::Mood, 2);
        save().set_int(keys::Level, 0);
        save().set_int(keys::TotalCoins, c.coins);
        DriveScene& d = open();
        d.SpeedLimitKmh = c.limit_kmh;
        fly_in(d);
        GameObject& camera = test::object_at_or_throw(*rt, "Courses/Radar0/SpeedCamera0");
        CarController& driven = car(d);
        bool flashed = false;
        for (int i = 0; i < 20 * 60 && d.fines() == 0; ++i) {
            driven.set_override({0, 1, false});
            frames(1);
            flashed = flashed || shown("Canvas/Flash");
            if (glm::length(driven.transform().position() - camera.transform().position()) < 3)
                break;
        }
        frames(2);
        EXPECT_EQ(d.fines(), c.fines);
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.after);
        EXPECT_EQ(flashed || shown("Canvas/Flash"), c.fines > 0);
        EXPECT_EQ(shown("Canvas/Hud/Fine"), c.fines > 0);
        frames(60);
        EXPECT_FALSE(shown("Canvas/Flash"));
    }
}

// A remembered menu the build no longer holds (a save from another build) still leads back.
TEST_F(DriveScenes, TheWayBackFallsBackToTheFirstMenu) {
    struct Case {
        int remembered;
        const char* lands;
    };
    for (const Case& c : {Case{index_of("Cars_Menu_Two"), "Cars_Menu_Two"}, Case{-1, "Cars_Menu"},
                          Case{99, "Cars_Menu"}}) {
        SCOPED_TRACE(c.remembered);
        save().set_int(keys::CarsMenu, c.remembered);
        open();
        test::object_at_or_throw(*rt, "MenuReturn").get_component<CarsMenuReturn>()->Return();
        frames(2);
        EXPECT_EQ(rt->loaded_scenes().back()->name(), c.lands);
    }
}

TEST_F(DriveScenes, FreeRoamEndsWithFinishAndPaysForTheDistance) {
    save().set_int(keys::CarsMenu, index_of("Cars_Menu"));
    save().set_int(keys::FreeMood, 1);
    DriveScene& d = open();
    d.Finish();  // not before the car is the player's
    EXPECT_EQ(d.phase(), DriveScene::Phase::Opening);
    fly_in(d);
    drive_the_course(d, 5);
    const float driven = d.distance();
    ASSERT_GT(driven, 20);
    tap("Canvas/Hud/Finish");
    EXPECT_EQ(d.phase(), DriveScene::Phase::Complete);
    EXPECT_EQ(save().get_int(keys::TotalCoins), static_cast<int>(driven / d.MetresPerCoin));
    frames(60);
    tap("Canvas/Complete/Continue");
    frames(2);
    EXPECT_EQ(rt->loaded_scenes().back()->name(), "Cars_Menu");
}

}  // namespace
}  // namespace sortie
