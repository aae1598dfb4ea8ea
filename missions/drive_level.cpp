/*
 * Runs one driving or parking level from its opening to its end. awake() picks the level from the
 * store, gathers its checkpoints, bay and start by child name, and hands the camera path to the
 * opening. update() then follows phase_: it waits for the opening camera to go off, drives the
 * level each frame, and does nothing more once the level is complete, failed or past the end of
 * the list. Both endings stop the car and hide the Hud, then show their own panel.
 */
#include "missions/drive_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/binding.h"
#include "platform/modules/animation.h"
#include "platform/modules/visuals.h"

#include "kits/vehicle/car_controller.h"
#include "missions/lerp_camera_animation.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {
constexpr const char* kCheckpointPrefix = "Checkpoint";  // Checkpoint0, Checkpoint1, ... in order
constexpr const char* kBayName = "Bay";
constexpr const char* kStartName = "Start";
}  // namespace

ClassWide<Ref<DriveLevel>> DriveLevel::instance;

void DriveLevel::bind(Binder<DriveLevel>& b) {
    b.field("parking", &DriveLevel::parking);
    b.field("Levels", &DriveLevel::Levels);
    b.field("TimeLimits", &DriveLevel::TimeLimits);
    b.field("Rewards", &DriveLevel::Rewards);
    b.field("Car", &DriveLevel::Car);
    b.field("Opening", &DriveLevel::Opening);
    b.field("OpeningCamera", &DriveLevel::OpeningCamera);
    b.field("CheckpointRadius", &DriveLevel::CheckpointRadius);
    b.field("StopSpeed", &DriveLevel::StopSpeed);
    b.field("StopTime", &DriveLevel::StopTime);
    b.field("ObstacleTag", &DriveLevel::ObstacleTag);
    b.field("CompleteLvlPart1", &DriveLevel::CompleteLvlPart1);
    b.field("RewardText", &DriveLevel::RewardText);
    b.field("FailPanel", &DriveLevel::FailPanel);
    b.field("FailText", &DriveLevel::FailText);
    b.field("TimerText", &DriveLevel::TimerText);
    b.field("GoalText", &DriveLevel::GoalText);
    b.field("LevelText", &DriveLevel::LevelText);
    b.field("InstructionText", &DriveLevel::InstructionText);
    b.field("Hud", &DriveLevel::Hud);
    b.field("ListDone", &DriveLevel::ListDone);
    b.field("Sun", &DriveLevel::Sun);
    b.field("Cameras", &DriveLevel::Cameras);
    b.field("StreetLamps", &DriveLevel::StreetLamps);
    b.field("NightSun", &DriveLevel::NightSun);
    b.field("NightSunIntensity", &DriveLevel::NightSunIntensity);
    b.field("NightSky", &DriveLevel::NightSky);
    // Read-outs for scripts.
    b.field("level", &DriveLevel::level_);
    b.field("checkpointsPassed", &DriveLevel::next_checkpoint_);
    b.field("timeLeft", &DriveLevel::time_left_);
    b.method("CarHit", &DriveLevel::CarHit);
}

// ---- opening ---------------------------------------------------------------------------------

void DriveLevel::awake() {
    instance.of(runtime()) = Ref<DriveLevel>(this);
    // Reserved once so that show_clock() can refill the string without allocating.
    clock_text_.reserve(16);
    const int stored = stored_number();
    // Levels needs at least one entry: an empty list still gives 0 here, and open_level() then
    // asks for entry 0.
    const int last = std::max(static_cast<int>(Levels.size()) - 1, 0);
    // A stored number past the end still opens the last level, as the backdrop for the list-done
    // screen. With 10 levels and a stored 10, level_ is 9 and the phase becomes ListDone.
    level_ = std::clamp(stored, 0, last);
    open_level();
    // Must follow open_level(), which sets the root_ that the opening's parts are searched under.
    set_up_opening();
    if (store().get_int(keys::NightMode) == keys::kSwitchOn) apply_night();
    Hud->set_active(false);
    if (stored > last) {
        phase_ = Phase::ListDone;
        ListDone->set_active(true);
    }
}

// The 0-based level the stored key names.
int DriveLevel::stored_number() const {
    // The parking key already counts from 0, while the other counts from 1: a stored Level_1 of 3
    // gives 2, shown to the player as LEVEL 3.
    return parking ? store().get_int(keys::MyLevel) : store().get_int(keys::Level_1) - 1;
}

void DriveLevel::open_level() {
    for (std::size_t i = 0; i < Levels.size(); ++i)
        Levels[i]->set_active(static_cast<int>(i) == level_);
    root_ = Levels.at(static_cast<std::size_t>(level_)).get();
    Transform& root = root_->transform();
    // Stops at the first missing number, so the names must run without gaps: Checkpoint0,
    // Checkpoint1 and Checkpoint3 yield only two checkpoints.
    for (int k = 0;; ++k) {
        Transform* c = root.find(kCheckpointPrefix + std::to_string(k));
        if (!c) break;
        checkpoints_.push_back(&c->game_object());
    }
    if (Transform* b = root.find(kBayName)) bay_ = &b->game_object();
    if (Transform* s = root.find(kStartName)) {
        Car->transform().set_position(s->position());
        // Only the heading of the start marker is passed on; its tilt is ignored.
        Car->Place(quat_to_euler(s->rotation()).y);
    }
    Car->set_drivable(false);
    show_checkpoint(0);
    LevelText->set_text(std::string(parking ? "PARKING " : "LEVEL ") + std::to_string(level_ + 1));
    // A level with no entry in TimeLimits runs without a clock, so the list may be shorter than
    // Levels.
    const float limit = level_ < static_cast<int>(TimeLimits.size())
                            ? TimeLimits[static_cast<std::size_t>(level_)]
                            : kNoClock;
    time_left_ = limit;
    if (parking)
        InstructionText->set_text(
            "Stop inside the green bay. Cones and parked cars end the level.");
    else
        InstructionText->set_text("Drive through the " + std::to_string(checkpoints_.size()) +
                                  " checkpoints in order within " +
                                  std::to_string(static_cast<int>(limit)) + " seconds.");
    show_goal();
    show_clock();
}

void DriveLevel::set_up_opening() {
    Transform& root = root_->transform();
    LerpCameraAnimation& opening = *Opening;
    // Flight, CameraEnd and Gate/Boom are each optional; a missing one leaves that part of the
    // opening as the scene set it. The waypoints are flown in the order of Flight's children.
    if (Transform* flight = root.find("Flight")) {
        opening.transform().set_position(flight->position());
        opening.waypoints.clear();
        for (Transform* p : flight->children())
            opening.waypoints.emplace_back(&p->game_object());
    }
    if (Transform* end = root.find("CameraEnd"))
        opening.finalPosition = Ref<GameObject>(&end->game_object());
    if (Transform* boom = root.find("Gate/Boom"))
        opening.Door = Ref<Animator>(boom->game_object().get_component<Animator>());
}

void DriveLevel::apply_night() {
    Sun->set_color(NightSun);
    Sun->set_intensity(NightSunIntensity);
    for (const Ref<Camera>& c : Cameras)
        c->set_background(NightSky);
    Car->SetLights(true);
    StreetLamps->set_active(true);
}

// ---- play ------------------------------------------------------------------------------------

void DriveLevel::update() {
    switch (phase_) {
        case Phase::Opening:
            // The end of the opening is noticed by polling the camera's enabled flag, so play
            // starts on the first update that finds it off.
            if (!OpeningCamera->enabled()) start_driving();
            break;
        case Phase::Driving:
            drive(time().delta);
            break;
        case Phase::Complete:
        case Phase::Failed:
        case Phase::ListDone:
            break;
    }
}

void DriveLevel::start_driving() {
    phase_ = Phase::Driving;
    Car->set_drivable(true);
    Hud->set_active(true);
    Opening->Fade->set_active(false);
}

// Checkpoints and bay come before the clock, and completing returns at once, so finishing in the
// very frame where time would run out counts as a win.
void DriveLevel::drive(float dt) {
    const Vec3 car = Car->transform().position();
    if (next_checkpoint_ < checkpoint_count()) {
        const Vec3 d =
            checkpoints_[static_cast<std::size_t>(next_checkpoint_)]->transform().position() - car;
        // Measured on the ground plane with height ignored, and squared to spare a root: with a
        // radius of 5, a car 3 off in x and 4 in z gives 25 and just passes.
        if (d.x * d.x + d.z * d.z <= CheckpointRadius * CheckpointRadius) {
            checkpoints_[static_cast<std::size_t>(next_checkpoint_)]->set_active(false);
            // The index moves on before the call, so the next checkpoint appears; after the last
            // one show_checkpoint() finds nothing to switch.
            show_checkpoint(++next_checkpoint_);
            show_goal();
            if (!parking && next_checkpoint_ == checkpoint_count()) return complete();
        }
    }
    if (bay_) {
        const int state = bay_state();
        const bool still = std::abs(Car->forward_speed()) < StopSpeed;
        // The stop has to be unbroken, since moving or leaving the inner area sets the time back
        // to 0. With StopTime 1 and frames of 0.25, the fourth such frame in a row completes the
        // level.
        stopped_for_ = state == 2 && still ? stopped_for_ + dt : 0;
        if (stopped_for_ >= StopTime) return complete();
        if (state != shown_bay_state_) {
            // Stored before show_goal(), which reads this field to choose its text.
            shown_bay_state_ = state;
            show_goal();
        }
    }
    if (time_left_ > kNoClock) {
        time_left_ = std::max(0.0f, time_left_ - dt);
        show_clock();
        if (time_left_ <= 0) fail("Out of time!");
    }
}

// The car's centre inside the bay's marked box (the bay's scale is its size on the ground), and
// then well inside: far enough in that its nose and tail are inside too.
int DriveLevel::bay_state() const {
    constexpr float kAcross = 0.4f;  // metres kept from the side lines
    constexpr float kAlong = 1.0f;   // metres kept from the ends: about half a car's overhang
    const Transform& bay = bay_->transform();
    const Vec3 size = bay.local_scale();
    // The inverse transform divides by the bay's scale, and multiplying by it again gives metres
    // along the bay's own axes, however the bay is turned.
    const Vec3 local = bay.inverse_transform_point(Car->transform().position()) * size;
    const float x = std::abs(local.x), z = std::abs(local.z);
    if (x > size.x * 0.5f || z > size.z * 0.5f) return 0;
    // For a bay 4 wide and 8 long, the result is 1 up to 2 across and 4 along, and 2 only within
    // 1.6 and 3. A car 1.8 to the side gets 1 and must move further in.
    return x <= size.x * 0.5f - kAcross && z <= size.z * 0.5f - kAlong ? 2 : 1;
}

// Shows checkpoint i and hides those after it. Earlier ones are left alone, because drive() hides
// each as it is passed.
void DriveLevel::show_checkpoint(int i) {
    if (i < checkpoint_count()) checkpoints_[static_cast<std::size_t>(i)]->set_active(true);
    for (int k = i + 1; k < checkpoint_count(); ++k)
        checkpoints_[static_cast<std::size_t>(k)]->set_active(false);
}

void DriveLevel::show_goal() {
    if (parking)
        GoalText->set_text(shown_bay_state_ == 2   ? "Stop!"
                           : shown_bay_state_ == 1 ? "Further into the bay"
                                                   : "Park in the green bay");
    else
        GoalText->set_text("Checkpoints " + std::to_string(next_checkpoint_) + "/" +
                           std::to_string(checkpoints_.size()));
}

// Written only when the whole second changes: no text is built on the other frames.
void DriveLevel::show_clock() {
    // Here -1 means that nothing has been written yet, so a level without a clock blanks the
    // display once.
    if (time_left_ <= kNoClock && shown_seconds_ == -1) {
        TimerText->set_text("");
        shown_seconds_ = 0;
        return;
    }
    // Rounded up so that 0:00 appears only when the time is really gone: 59.2 seconds left shows
    // 1:00, and 75 shows 1:15.
    const int seconds = static_cast<int>(std::ceil(time_left_));
    if (seconds == shown_seconds_) return;
    shown_seconds_ = seconds;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
    clock_text_ = buf;
    TimerText->set_text(clock_text_);
}

void DriveLevel::CarHit(GameObject* what) {
    // Hits count only in parking levels while driving, so the first obstacle hit ends the level
    // and later ones change nothing.
    if (phase_ != Phase::Driving || !parking || !what) return;
    if (!what->compare_tag(ObstacleTag)) return;
    // Cuts the name at its first digit, so "Cone12" reads "You hit Cone!"; a name without digits
    // is used whole.
    fail("You hit " + what->name().substr(0, what->name().find_first_of("0123456789")) + "!");
}

// ---- ends ------------------------------------------------------------------------------------

void DriveLevel::park_the_car() {
    Car->Stop();
    Car->set_drivable(false);
    Hud->set_active(false);
}

void DriveLevel::complete() {
    // Leaving the Driving phase first keeps update() and CarHit() from ending the level a second
    // time.
    phase_ = Phase::Complete;
    park_the_car();
    const std::int64_t reward =
        level_ < static_cast<int>(Rewards.size()) ? Rewards[static_cast<std::size_t>(level_)] : 0;
    // Added in 64 bits and then clamped to the 32-bit range of the store: 2147483600 plus 100 is
    // kept as 2147483647 instead of wrapping to a negative balance. A level without an entry in
    // Rewards pays 0.
    const std::int64_t coins = store().get_int(keys::TotalCoins) + reward;
    store().set_int(keys::TotalCoins, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                          coins, 0, std::numeric_limits<std::int32_t>::max())));
    RewardText->set_text("+" + std::to_string(reward) + " coins");
    CompleteLvlPart1->set_active(true);
}

void DriveLevel::fail(const std::string& why) {
    phase_ = Phase::Failed;
    park_the_car();
    FailText->set_text(why);
    FailPanel->set_active(true);
}

}  // namespace sortie
