// The driver's commands for the kits: the analytics it can expect, the phone's tilt and fingers
// held on the screen, on a small scene with a car and its controls.

#include <gtest/gtest.h>

#include <sstream>

#include "app/driver.h"
#include "app/script.h"
#include "kits/analytics/analytics.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

// Sends an analytics event, as the level-select screen does.
struct Sender : Behaviour {
    static void bind(Binder<Sender>& b) { b.method("Send", &Sender::Send); }
    void Send(const std::string& name) { analytics(runtime())->custom_event(name); }
};

struct DriverKitsTest : ::testing::Test {
    test::TempDir dir;
    void SetUp() override {
        dir.write_build({"Yard"});
        // A road, a car on it with its four wheels, and the pedals and tilt of its controls.
        dir.write("Yard.json", R"({"objects": [
          {"name": "Sender", "components": [{"class": "Sender"}]},
          {"name": "Road", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "size": [400, 1, 400]}]},
          {"name": "Car", "tag": "Player", "components": [
            {"class": "RigidBody", "mass": 1200},
            {"class": "BoxCollider", "center": [0, 0.975, 0], "size": [1.7, 1.35, 4]},
            {"class": "CarController", "wheels": ["Car/FL", "Car/FR", "Car/RL", "Car/RR"],
             "controls": "Canvas/Controls:CarControls"}],
           "children": [{"name": "FL", "position": [-0.7, 0.35, 1.2]}, {"name": "FR", "position": [0.7, 0.35, 1.2]},
                        {"name": "RL", "position": [-0.7, 0.35, -1.2]}, {"name": "RR", "position": [0.7, 0.35, -1.2]}]},
          {"name": "Canvas", "components": [{"class": "RectTransform"}, {"class": "Canvas"}], "children": [
            {"name": "Controls", "components": [
              {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"class": "CarControls", "scheme": 2, "gas": "Canvas/Controls/Gas:CarButton",
               "tiltPanel": "Canvas/Controls/Tilt"}],
             "children": [
              {"name": "Gas", "components": [{"class": "RectTransform", "anchoredPosition": [800, -300],
                                              "sizeDelta": [200, 280]}, {"class": "CarButton"}]},
              {"name": "Tilt", "components": [{"class": "RectTransform"}]}]}]}
        ]})");
    }

    std::string run(const std::string& text, int& rc) {
        std::vector<Command> script;
        ScriptError err;
        if (!parse_script(text, script, err)) {
            rc = -1;
            return "fail " + std::to_string(err.line) + ": " + err.message + "\n";
        }
        GameOptions go;
        go.scenes_dir = dir.path();
        go.extra_types = [](TypeRegistry& t) { t.add<Sender>("Sender"); };
        std::vector<SceneProblem> problems;
        auto game = Game::create(std::move(go), problems);
        for (auto& p : problems)
            ADD_FAILURE() << p.to_string();
        if (!game) return "no game";
        game->runtime().log().to_stderr(false);
        std::ostringstream out;
        rc = run_script(*game, script, {}, out);
        return out.str();
    }
    std::string run_ok(const std::string& text) {
        int rc = 0;
        std::string out = run(text, rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
    // The last line of a script that must fail.
    std::string failure(const std::string& text) {
        int rc = 0;
        std::string out = run(text, rc);
        EXPECT_NE(rc, 0) << out;
        out.pop_back();
        return out.substr(out.rfind('\n') + 1);
    }
};

TEST_F(DriverKitsTest, AnEventSentIsExpectedByNameAndCount) {
    run_ok(R"(boot
expect event "Mode2Level01" 0
call Sender.Send "Mode2Level01"
call Sender.Send "Mode2Level01"
call Sender.Send "Mode3Level121"
expect event "Mode2Level01"
expect event "Mode2Level01" 2
expect event "Mode3Level121" 1
)");
    EXPECT_EQ(failure("boot\ncall Sender.Send \"Mode2Level01\"\nexpect event \"Mode2Level11\"\n"),
              "fail 3: \"Mode2Level11\" was sent 0 times; sent: \"Mode2Level01\"");
    EXPECT_EQ(failure("boot\nexpect event \"A\" 1\n"),
              "fail 2: \"A\" was sent 0 times; sent: nothing");
    EXPECT_EQ(failure("expect event \"A\" -1\n"),
              "fail 1: usage: expect event \"NAME\" [N] (N from 0 to 2147483647)");
}

// The car in the tilt scheme: a finger held on the gas and the phone tilted right take it
// forward and round to the right; lifting the finger lets go of the gas.
TEST_F(DriverKitsTest, FingersAndTiltDriveTheCar) {
    // The gas button's centre on the 1920 x 1080 screen: (960 + 800, 540 - 300).
    run_ok(R"(boot
frames 2
input acceleration 0.45 0 -0.9
input touch 1 down 1760 240
wait 2
expect /Car:CarController.speed > 8
expect /Car.position.x > 1
input touch 1 move 100 100
frames 2
expect /Car:CarController.throttleInput = 0
expect /Car:CarController.steerInput = 1
input touch 1 up
input touch 1 down 1760 240
input touch 1 up
)");
}

TEST_F(DriverKitsTest, FingersAreCheckedAndTheirCommandsSpelt) {
    EXPECT_EQ(failure("boot\ninput touch 2 up\n"), "fail 2: finger 2 is not down");
    EXPECT_EQ(failure("boot\ninput touch 2 move 5 5\n"), "fail 2: finger 2 is not down");
    EXPECT_EQ(failure("boot\ninput touch 2 down 5 5\ninput touch 2 down 5 5\n"),
              "fail 3: finger 2 is down already");
    EXPECT_EQ(failure("boot\ninput touch 10 down 5 5\n"),
              "fail 2: a finger is a number from 0 to 9, not \"10\"");
    EXPECT_EQ(failure("boot\ninput touch 1 down 5 5000\n").substr(0, 27),
              "fail 2: a pixel of this 192");
    EXPECT_EQ(failure("boot\ninput acceleration 1 x 0\n"), "fail 2: \"x\" is not a number");
    EXPECT_EQ(failure("input touch 1 down 5\n").substr(0, 14), "fail 1: usage:");
}

}  // namespace
}  // namespace sortie

namespace sortie {
namespace {

// The scheme a scene names is where a new player starts; a player's own choice, saved, wins.
TEST_F(DriverKitsTest, TheSavedSchemeWinsOverTheScenes) {
    run_ok(R"(pref set VehicleKit.ControlScheme int 0
boot
frames 1
expect /Canvas/Controls:CarControls.scheme = 0
expect pref VehicleKit.ControlScheme = 0
call /Canvas/Controls:CarControls.SetScheme 1
expect pref VehicleKit.ControlScheme = 1
)");
    run_ok(
        "boot\nframes 1\nexpect /Canvas/Controls:CarControls.scheme = 2\nexpect pref "
        "VehicleKit.ControlScheme absent\n");
}

}  // namespace
}  // namespace sortie
