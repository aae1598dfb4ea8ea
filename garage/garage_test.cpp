// The garage in a scene built from scene data: the orbit and its drag, the focus flights there
// and back, the body, plate and siren changes with their sparkle, the plate text and the rim
// that are saved, and what a new game shows of each.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "garage/camera_move2.h"
#include "garage/car_customization.h"
#include "garage/garage_test_fixture.h"
#include "garage/upgrade_focus.h"
#include "garage/wheel_rim_assistance.h"
#include "platform/modules/audio.h"
#include "platform/modules/particle_burst.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/visuals.h"

namespace sortie::garage_testing {
namespace {

// Each test starts with the Garage scene open. The helpers name objects by their path in that
// scene: actions go through press() to a named method with an argument, and the results are read
// back from the components, so a test says what a player would do and see.
class Garage : public GarageGame {
protected:
    bool keeps_save() const override { return true; }
    void SetUp() override {
        GarageGame::SetUp();
        open("Garage");
    }
    CameraMove2& orbit() { return component<CameraMove2>("CarView"); }
    Camera& camera() { return component<Camera>("CarView"); }
    Vec3 camera_at() { return at("CarView").transform().position(); }
    Vec3 view(const char* name) { return at(std::string("Views/") + name).transform().position(); }
    float distance_to(const char* name) { return glm::distance(camera_at(), view(name)); }
    void focus(const char* name) { press("Focus", "ButtonFocus", Arg::of(name)); }
    void back_to_default() { press("Focus", "ResetToDefaultPosition"); }
    Upgrade_Focus& focuser() { return component<Upgrade_Focus>("Focus"); }
    // Frames until the flight under way ends (at most `limit`).
    int fly(int limit = 600) {
        // The limit ends the loop if a flight never does; the caller's own checks then show that
        // it is not there.
        int frames = 0;
        while (focuser().focusing() && frames < limit) {
            step();
            ++frames;
        }
        return frames;
    }
    void customise(std::string_view op, const Arg& arg = {}) { press("Customizer", op, arg); }
    std::uint32_t sparkles() { return component<ParticleBurst>("Magic").bursts(); }
    std::string plate(const char* side) {
        return component<Text>(std::string("Canvas/") + side + "/Text").text();
    }
    std::string rim() {
        return std::string(component<SpriteRenderer>("CarRoot/Wheel").sprite().name());
    }
    MaterialRef body() { return MaterialRef{lib->assets().find("CarBody")}; }
    std::string body_texture() {
        return std::string(rt->module<Visuals>()
                               ->material_texture(body(), Car_Customization::kMainTexture)
                               .name());
    }
};

// ---- the orbit -------------------------------------------------------------------------------

TEST_F(Garage, WithoutATouchTheOrbitSettlesAtItsIdleStepAndTheViewWidensToSixty) {
    // Moved off its resting value of 60, so that the widening has ten degrees to cover.
    camera().set_field_of_view(50);
    const float radius = glm::length(Vec2(camera_at().x, camera_at().z));
    const float height = camera_at().y;
    const float before = orbit().step();
    EXPECT_LT(before, 0.02f);  // it starts from rest
    step();
    // One frame closes a twentieth of the gap: from rest at 0 the step would become 0.005.
    EXPECT_NEAR(orbit().step(), lerp(before, 0.1f, 3.0f / 60), 1e-6f);  // toward 5 x 0.02
    // Six seconds at 60 frames a second leave 0.95^360 of the gap, far below the tolerance.
    seconds(6);
    EXPECT_NEAR(orbit().step(), 0.1f, 1e-4f);
    EXPECT_NEAR(camera().field_of_view(), 60, 0.1f);
    // Round the vertical line through the car: the same height and distance all the way.
    EXPECT_NEAR(glm::length(Vec2(camera_at().x, camera_at().z)), radius, 1e-3f);
    EXPECT_NEAR(camera_at().y, height, 1e-4f);
    // Radius and height alone would also hold for a camera that never moved.
    EXPECT_GT(glm::distance(camera_at(), Vec3(0, 1.5f, -6)), 1.0f);  // it went round
}

TEST_F(Garage, AOneFingerDragCountsAtMostTwoPixelsAFrameEitherWay) {
    struct Case {
        float move;  // pixels a frame
        float target;
    };
    // The target is five times the movement, capped at two pixels: 5 and -40 become 2 and -2 and
    // give 10 and -10, while 1 stays below the cap and gives 5.
    for (const Case& c : {Case{5, 10}, Case{-5, -10}, Case{1, 5}, Case{-40, -10}}) {
        SCOPED_TRACE("drag of " + std::to_string(c.move));
        // Runs the set-up again for each case, so one drag's step and view do not carry over into
        // the next.
        SetUp();
        Vec2 finger{600, 300};
        input().touch_begin(1, finger);
        // One frame with the finger down but still, so the next frame's movement is the first that
        // counts.
        step();
        const float fov = camera().field_of_view();
        const float before = orbit().step();
        finger.x += c.move;
        input().touch_move(1, finger);
        step();
        // From a step of 0, a target of 10 would give 0.5 after this one frame; the view closes a
        // sixtieth of its gap to 50.
        EXPECT_NEAR(orbit().step(), lerp(before, c.target, 3.0f / 60), 1e-5f);
        EXPECT_NEAR(camera().field_of_view(), lerp(fov, 50, 1.0f / 60), 1e-4f);
        // Another 300 frames shrink a gap of ten to about 0.000002 for the step and 0.065 for the
        // view, inside both tolerances.
        for (int k = 0; k < 300; ++k) {
            finger.x += c.move;
            input().touch_move(1, finger);
            step();
        }
        EXPECT_NEAR(orbit().step(), c.target, 1e-3f);
        EXPECT_NEAR(camera().field_of_view(), 50, 0.1f);
        input().touch_end(1, finger);
    }
}

TEST_F(Garage, ARestingFingerHoldsTheStepAndTheViewWhileTwoFingersLetItIdle) {
    Vec2 finger{600, 300};
    input().touch_begin(1, finger);
    // Three pixels a frame is over the cap, so twenty frames bring the step to roughly 6.4, well
    // away from the idle 0.1.
    for (int k = 0; k < 20; ++k) {
        finger.x += 3;
        input().touch_move(1, finger);
        step();
    }
    const float held = orbit().step(), fov = camera().field_of_view();
    step(30);  // the finger rests
    // Compared exactly: a resting finger must leave both values alone, not ease them slowly.
    EXPECT_EQ(orbit().step(), held);
    EXPECT_EQ(camera().field_of_view(), fov);

    // Neither finger moves from here on, yet the step falls back to the idle value: the second
    // touch ends the drag's hold.
    input().touch_begin(2, {900, 300});
    step(300);
    EXPECT_NEAR(orbit().step(), 0.1f, 1e-3f);
    EXPECT_GT(camera().field_of_view(), fov);
}

// The step is the orbit's own: a scene cannot start the garage spinning.
TEST_F(Garage, AnOrbitStepSetInTheSceneDataIsRefused) {
    test::TempDir other;
    std::filesystem::create_directories(other / "prefabs");
    other.write("assets.json", R"({"assets": []})");
    other.write_build({"Spinning"});
    other.write("Spinning.json", R"({"objects": [{"name": "Root"}, {"name": "Cam",
      "components": [{"class": "CameraMove2", "vehicleRoot": "Root", "x": 4}]}]})");
    SceneLibrary spinning;
    std::vector<SceneProblem> problems;
    // Opening is expected to succeed even so; the unknown field is reported by check(), which is
    // given the types to compare with.
    ASSERT_TRUE(spinning.open(other.path(), problems));
    std::string found;
    for (const SceneProblem& p : spinning.check(*types))
        found += p.to_string() + "\n";
    EXPECT_NE(found.find("CameraMove2 has no field \"x\""), std::string::npos) << found;
    EXPECT_EQ(found.find("cameraRotateSpeed"), std::string::npos) << found;
}

// ---- focus flights ---------------------------------------------------------------------------

TEST_F(Garage, AFocusStopsTheOrbitEasesInLoggingEachFrameAndFliesBackWithTheOrbitOn) {
    // Lets the orbit get under way first, so that there is motion for the focus to stop.
    step(10);
    focus("Siren");
    EXPECT_FALSE(orbit().enabled());
    EXPECT_EQ(count_logged("while"), 0);  // the first step runs at once, before any wait
    EXPECT_EQ(count_logged("Siren"), 1);
    const float start = distance_to("Siren");
    step();
    EXPECT_EQ(count_logged("while"), 1);
    EXPECT_LT(distance_to("Siren"), start);
    // The added 1 is the frame stepped by hand above, so the total matches one log line a frame.
    const int frames = fly() + 1;
    EXPECT_FALSE(focuser().focusing());
    EXPECT_LT(distance_to("Siren"), Upgrade_Focus::kArrived);
    EXPECT_GT(distance_to("Siren"), 0.0f);  // close, not on it
    EXPECT_EQ(count_logged("while"), frames);
    const Vec3 parked = camera_at();
    step(30);
    EXPECT_EQ(camera_at(), parked);  // nothing moves it once there

    back_to_default();
    EXPECT_TRUE(orbit().enabled());
    fly();
    // The orbit turns the camera off the marker again as soon as the flight lets go.
    EXPECT_LT(distance_to("Default"), 0.2f);
}

TEST_F(Garage, ANewFocusReplacesTheFlightUnderWay) {
    focus("Rim");
    step(3);
    focus("BodyTexture");
    fly();
    EXPECT_LT(distance_to("Body"), Upgrade_Focus::kArrived);
    // Sixty more frames would show a leftover flight to the rims pulling the camera away.
    step(60);
    EXPECT_LT(distance_to("Body"), Upgrade_Focus::kArrived);  // no flight left for the rims

    back_to_default();
    step(2);
    focus("NamePlate");  // going home and at once to the plate: only the plate flight runs
    // The way home had just switched the orbit on, so this focus must switch it off again.
    EXPECT_FALSE(orbit().enabled());
    fly();
    EXPECT_LT(distance_to("Plate"), Upgrade_Focus::kArrived);
}

TEST_F(Garage, AFocusOnAViewpointAlreadyReachedMovesNothing) {
    focus("NamePlate");
    fly();
    const Vec3 parked = camera_at();
    const int lines = count_logged("while");
    focus("NamePlate");
    step(5);
    EXPECT_EQ(camera_at(), parked);
    // No new line means that the flight ended in its first step, without waiting a frame.
    EXPECT_EQ(count_logged("while"), lines);
}

TEST_F(Garage, ANameThatIsNoComponentMovesNothingAndLeavesTheOrbitOffUntilTheWayBack) {
    const Vec3 before = camera_at();
    focus("siren");  // case matters
    EXPECT_FALSE(orbit().enabled());
    EXPECT_FALSE(focuser().focusing());
    EXPECT_EQ(count_logged("names no UpdateComponentType"), 1);
    step(20);
    EXPECT_EQ(camera_at(), before);
    back_to_default();
    EXPECT_TRUE(orbit().enabled());
}

// ---- customising -----------------------------------------------------------------------------

TEST_F(Garage, ThePlateTextIsSavedOnEndEditAndShownAgainInANewGame) {
    EXPECT_EQ(plate("Front"), "SORTIE 1");  // the scene's until the player enters one
    EXPECT_EQ(plate("Back"), "SORTIE 1");
    ASSERT_TRUE(component<InputField>("Canvas/PlateField").edit_by_player("GT 4242"));
    EXPECT_EQ(plate("Front"), "GT 4242");
    EXPECT_EQ(plate("Back"), "GT 4242");
    EXPECT_EQ(save().get_string(keys::CarNumberPlateText), "GT 4242");
    EXPECT_EQ(save().get_int(keys::NumberIsChanged), 1);

    // The scene's own text is SORTIE 1, so the plate seen after this can only come from the save.
    restart();
    open("Garage");
    EXPECT_EQ(plate("Front"), "GT 4242");
    EXPECT_EQ(plate("Back"), "GT 4242");

    // An empty plate, once entered, is the player's plate too.
    ASSERT_TRUE(component<InputField>("Canvas/PlateField").edit_by_player(""));
    restart();
    open("Garage");
    EXPECT_EQ(plate("Front"), "");
    EXPECT_EQ(plate("Back"), "");
}

TEST_F(Garage, TheBodyTextureLastsForTheGameAndIsGoneInANewOne) {
    EXPECT_EQ(body_texture(), "");
    const std::uint32_t before = sparkles();
    customise("ChangeTex", Arg::of(1));
    EXPECT_EQ(body_texture(), "Paint1");
    EXPECT_EQ(sparkles(), before + 1);

    open("Garage");  // the shared material keeps it across scene loads
    EXPECT_EQ(body_texture(), "Paint1");
    restart();  // it was never saved
    open("Garage");
    EXPECT_EQ(body_texture(), "");
}

TEST_F(Garage, APlateBackgroundGoesOnBothPlatesUntilTheSceneIsLoadedAgain) {
    const std::uint32_t before = sparkles();
    customise("ChangeNumberPlateBackground", Arg::of(1));
    EXPECT_EQ(component<Image>("Canvas/Front").sprite().name(), "Plate1");
    EXPECT_EQ(component<Image>("Canvas/Back").sprite().name(), "Plate1");
    EXPECT_EQ(sparkles(), before + 1);
    // Unlike the body texture, the picture sits on the scene's own images, so loading the scene
    // brings Plate0 back.
    open("Garage");
    EXPECT_EQ(component<Image>("Canvas/Front").sprite().name(), "Plate0");
}

TEST_F(Garage, ASirenPlaysFromTheStartAndRestartsItsIndicatorAndTheSparkle) {
    AudioSource& player = component<AudioSource>("Customizer");
    customise("ChangeSirenSound", Arg::of(0));
    // Moves the first siren on, so the zero time below shows a restart and not a player that never
    // ran.
    seconds(1);
    EXPECT_GT(player.time(), 0.5);
    const std::uint32_t before = sparkles();
    customise("ChangeSirenSound", Arg::of(1));
    EXPECT_EQ(player.clip().name(), "Siren1");
    EXPECT_TRUE(player.is_playing());
    EXPECT_EQ(player.time(), 0);
    EXPECT_TRUE(shown("Canvas/SoundPlaying"));
    EXPECT_EQ(sparkles(), before + 1);
}

TEST_F(Garage, AnIndexOutsideItsListChangesNothing) {
    // Sets a texture first, so that the check for Paint0 tells an unchanged body from one that
    // lost its texture.
    customise("ChangeTex", Arg::of(0));
    const std::uint32_t before = sparkles();
    // Two is the first index past the end of the textures, -1 lies before the start and 5 is
    // beyond the sirens.
    customise("ChangeTex", Arg::of(2));
    customise("ChangeNumberPlateBackground", Arg::of(-1));
    customise("ChangeSirenSound", Arg::of(5));
    EXPECT_EQ(body_texture(), "Paint0");
    EXPECT_EQ(component<Image>("Canvas/Front").sprite().name(), "Plate0");
    // Still empty, because the index is checked before the player is touched.
    EXPECT_FALSE(component<AudioSource>("Customizer").clip());
    EXPECT_FALSE(shown("Canvas/SoundPlaying"));
    // The throw leaves each method before its sparkle.
    EXPECT_EQ(sparkles(), before);
}

// ---- rims ------------------------------------------------------------------------------------

TEST_F(Garage, AChosenRimIsSavedAndShownAgainAndAPreviewIsNot) {
    EXPECT_EQ(rim(), "Rim0");  // nothing saved reads as rim 0
    press("CarRoot/Wheel", "SelectWheelRim", Arg::of(3));
    EXPECT_EQ(rim(), "Rim3");
    EXPECT_EQ(save().get_int(keys::SelectedRim), 3);
    EXPECT_EQ(count_logged("Rim = CarRoot"), 1);
    // A preview changes the picture only; the save still holds 3, which is why the new game below
    // shows Rim3.
    press("CarRoot/Wheel", "ChangeWheelRim", Arg::of(2));
    EXPECT_EQ(rim(), "Rim2");
    EXPECT_EQ(save().get_int(keys::SelectedRim), 3);

    restart();
    open("Garage");
    EXPECT_EQ(rim(), "Rim3");
    // Compares addresses: the class-wide instance must be the component of the game now running,
    // not one left from before the restart.
    EXPECT_EQ(Wheel_Rim_Assistance::Instance.of(*rt).get(),
              &component<Wheel_Rim_Assistance>("CarRoot/Wheel"));
}

TEST_F(Garage, ASavedRimOutsideTheFiveLeavesTheScenesPicture) {
    // 4 is the last valid rim; the others lie just past it, far past it and below 0.
    for (int saved : {4, 5, 9, -1}) {
        SCOPED_TRACE("SelectedRim " + std::to_string(saved));
        save().set_int(keys::SelectedRim, saved);
        open("Garage");
        EXPECT_EQ(rim(), saved == 4 ? "Rim4" : "RimScene");
    }
}

TEST_F(Garage, ARimTheListLacksIsSavedAndLoggedButShowsNothingNew) {
    press("CarRoot/Wheel", "SelectWheelRim", Arg::of(9));
    EXPECT_EQ(save().get_int(keys::SelectedRim), 9);
    EXPECT_EQ(count_logged("Rim = CarRoot"), 1);
    EXPECT_EQ(rim(), "Rim0");
    EXPECT_EQ(count_logged("Rim_Png has no entry 9"), 1);
}

}  // namespace
}  // namespace sortie::garage_testing
