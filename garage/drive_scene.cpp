/*
 * Runs one drive from the menus' choice to its pay or failure. awake() sets everything up in a
 * fixed order: the store's values choose mode, level and model, the model chooses the car, and the
 * course places that car and the fly-in. update() then waits in Opening until the intro reports
 * startGame, and in Driving checks the gates, then the cameras, then the clock. complete() and
 * fail() end the drive, and no phase follows them until the scene is loaded again. Coins change in
 * the store at two points: a fine as it happens, and the reward in complete().
 */
#include "garage/drive_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/binding.h"
#include "platform/core/scene.h"
#include "platform/modules/visuals.h"
#include "platform/modules/world_text.h"

#include "garage/start_lerp_camera_move.h"
#include "kits/vehicle/car_controller.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {
constexpr const char* kStartName = "Start";
constexpr const char* kGatePrefix = "Gate";           // Gate0, Gate1, ... in order
constexpr const char* kCameraPrefix = "SpeedCamera";  // SpeedCamera0, ...
constexpr const char* kDefaultPlate = "SORTIE";       // the garage's own plate until one is typed
// The fly-in: from high behind the start down to just behind the car.
constexpr float kFlyFromBack = 50, kFlyFromUp = 40, kFlyFromPitch = 35;
constexpr float kFlyToBack = 18, kFlyToUp = 10, kFlyToPitch = 20;

// Height is left out, so a gate's centre may hang above the road: (3, 9, 4) is 5 from the origin.
float across_ground(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The children named prefix0, prefix1, ... in order, up to the first number missing.
std::vector<GameObject*> numbered(Transform& root, const char* prefix) {
    std::vector<GameObject*> out;
    for (int k = 0;; ++k) {
        Transform* t = root.find(prefix + std::to_string(k));
        if (!t) return out;
        out.push_back(&t->game_object());
    }
}
}  // namespace

ClassWide<Ref<DriveScene>> DriveScene::instance;

void DriveScene::bind(Binder<DriveScene>& b) {
    b.field("ClassicMenu", &DriveScene::ClassicMenu);
    b.field("Cars", &DriveScene::Cars);
    b.field("ChaseCameras", &DriveScene::ChaseCameras);
    b.field("Intro", &DriveScene::Intro);
    b.field("FlyFrom", &DriveScene::FlyFrom);
    b.field("FlyTo", &DriveScene::FlyTo);
    b.field("FreeRoam", &DriveScene::FreeRoam);
    b.field("CheckpointCourses", &DriveScene::CheckpointCourses);
    b.field("RadarCourses", &DriveScene::RadarCourses);
    b.field("TimeLimits", &DriveScene::TimeLimits);
    b.field("CheckpointRewards", &DriveScene::CheckpointRewards);
    b.field("RadarRewards", &DriveScene::RadarRewards);
    b.field("MetresPerCoin", &DriveScene::MetresPerCoin);
    b.field("GateRadius", &DriveScene::GateRadius);
    b.field("CameraRadius", &DriveScene::CameraRadius);
    b.field("SpeedLimitKmh", &DriveScene::SpeedLimitKmh);
    b.field("Fine", &DriveScene::Fine);
    b.field("FlashTime", &DriveScene::FlashTime);
    b.field("ModeText", &DriveScene::ModeText);
    b.field("TimerText", &DriveScene::TimerText);
    b.field("GoalText", &DriveScene::GoalText);
    b.field("SpeedText", &DriveScene::SpeedText);
    b.field("FineText", &DriveScene::FineText);
    b.field("PlateText", &DriveScene::PlateText);
    b.field("CarPlates", &DriveScene::CarPlates);
    b.field("FinishButton", &DriveScene::FinishButton);
    b.field("Flash", &DriveScene::Flash);
    b.field("CompletePanel", &DriveScene::CompletePanel);
    b.field("RewardText", &DriveScene::RewardText);
    b.field("FailPanel", &DriveScene::FailPanel);
    b.field("FailText", &DriveScene::FailText);
    // Read-outs for scripts.
    b.field("level", &DriveScene::level_);
    b.field("model", &DriveScene::model_);
    // The index of the next gate equals the number already passed, as gates count from 0 and are
    // taken in order.
    b.field("gatesPassed", &DriveScene::next_gate_);
    b.field("fines", &DriveScene::fines_);
    b.field("timeLeft", &DriveScene::time_left_);
    b.field("distance", &DriveScene::distance_);
    b.method("Finish", &DriveScene::Finish);
    b.method("Retry", &DriveScene::Retry);
}

// ---- setting up: before the fly-in wakes, so it finds the chosen car and its markers ----------

void DriveScene::awake() {
    instance.of(runtime()) = Ref<DriveScene>(this);
    buffer_.reserve(96);
    // pick_car() needs model_, and open_course() needs mode_, level_ and car_, so the three calls
    // cannot change places.
    read_hand_over();
    pick_car();
    open_course();
}

void DriveScene::read_hand_over() {
    Store& s = store();
    // The classic menu's free mode leaves "Mood" as it was; its flag is spent by this drive, or
    // every later checkpoint or radar choice from that menu would land in free roam.
    if (s.get_int(keys::FreeMood) == 1) {
        s.set_int(keys::FreeMood, 0);
        mode_ = Mode::Free;
    } else {
        const std::int32_t mood = s.get_int(keys::Mood);
        mode_ = mood == 1 ? Mode::Checkpoint : mood == 2 ? Mode::Radar : Mode::Free;
    }
    const auto& courses = mode_ == Mode::Radar ? RadarCourses : CheckpointCourses;
    // Held at 0 or above because std::clamp needs its upper bound no lower than its lower one,
    // even for an empty list.
    const int last = std::max(static_cast<int>(courses.size()) - 1, 0);
    level_ = mode_ == Mode::Free ? 0 : std::clamp(s.get_int(keys::Level), 0, last);
    // The classic menu writes 0, 1, 2 for cars 1, 2, 3; the other menu 1, 2, 3.
    const bool classic = s.get_int(keys::CarsMenu, -1) == ClassicMenu;
    // A stored 2 is model 2 from the classic menu and model 1 from the other. A 0 from the other
    // menu gives -1, which the clamp below lifts to 0.
    const int car = s.get_int(keys::Vehicle) - (classic ? 0 : 1);
    model_ = std::clamp(car, 0, std::max(static_cast<int>(Cars.size()) - 1, 0));
    const std::string plate = s.get_int(keys::NumberIsChanged) != 0
                                  ? s.get_string(keys::CarNumberPlateText)
                                  : std::string(kDefaultPlate);
    for (const Ref<WorldText>& letters : CarPlates)
        letters->set_text(plate);
    PlateText->set_text(plate);
}

void DriveScene::pick_car() {
    for (std::size_t i = 0; i < Cars.size(); ++i) {
        const bool chosen = static_cast<int>(i) == model_;
        Cars[i]->game_object().set_active(chosen);
        if (!chosen) ChaseCameras.at(i)->game_object().set_active(false);
    }
    car_ = Cars.at(static_cast<std::size_t>(model_)).get();
    // Undone by start_driving() once the fly-in is over.
    car_->set_drivable(false);
    Intro->rcc_cam = ChaseCameras.at(static_cast<std::size_t>(model_));
}

void DriveScene::open_course() {
    FreeRoam->set_active(mode_ == Mode::Free);
    for (std::size_t i = 0; i < CheckpointCourses.size(); ++i)
        CheckpointCourses[i]->set_active(mode_ == Mode::Checkpoint &&
                                         static_cast<int>(i) == level_);
    for (std::size_t i = 0; i < RadarCourses.size(); ++i)
        RadarCourses[i]->set_active(mode_ == Mode::Radar && static_cast<int>(i) == level_);
    // at() throws here when the chosen mode has no courses; otherwise the clamp on level_ keeps
    // the index in range.
    course_ = mode_ == Mode::Free ? FreeRoam.get()
              : mode_ == Mode::Checkpoint
                  ? CheckpointCourses.at(static_cast<std::size_t>(level_)).get()
                  : RadarCourses.at(static_cast<std::size_t>(level_)).get();
    Transform& root = course_->transform();
    gates_ = numbered(root, kGatePrefix);
    cameras_ = numbered(root, kCameraPrefix);
    camera_passed_.assign(cameras_.size(), false);
    if (Transform* s = root.find(kStartName)) {
        const float heading = quat_to_euler(s->rotation()).y;
        car_->transform().set_position(s->position());
        car_->Place(heading);
        place_fly_in(s->position(), heading);
    }
    // The chase camera snaps behind the car as it is switched on: after the car is placed.
    ChaseCameras.at(static_cast<std::size_t>(model_))->game_object().set_active(true);
    for (std::size_t i = 0; i < gates_.size(); ++i)
        gates_[i]->set_active(i == 0);
    // A checkpoint level without an entry in TimeLimits runs without a clock, since drive() counts
    // down only from above kNoClock.
    time_left_ = mode_ == Mode::Checkpoint && level_ < static_cast<int>(TimeLimits.size())
                     ? TimeLimits[static_cast<std::size_t>(level_)]
                     : kNoClock;
    // Comes last because the goal text counts gates_ and the clock text reads time_left_.
    show_hud();
}

void DriveScene::show_hud() {
    static constexpr const char* kModeNames[] = {"FREE ROAM", "CHECKPOINTS", "RADAR"};
    std::string title = kModeNames[static_cast<int>(mode_)];
    if (mode_ != Mode::Free) title += "  LEVEL " + std::to_string(level_ + 1);
    ModeText->set_text(title);
    FinishButton->set_active(mode_ == Mode::Free);
    FineText->game_object().set_active(false);
    show_goal();
    // The last shown values start at -1, so these first calls write their texts even for 0.
    show_clock();
    show_speed(0);
}

void DriveScene::place_fly_in(Vec3 start, float heading) {
    const float h = glm::radians(heading);
    const Vec3 fwd{std::sin(h), 0, std::cos(h)};
    // For a start at the origin with heading 0, fwd is (0, 0, 1), FlyFrom lands at (0, 40, -50)
    // and FlyTo at (0, 10, -18), both turned to the heading and tilted by their own pitch.
    FlyFrom->transform().set_position(start - fwd * kFlyFromBack + Vec3{0, kFlyFromUp, 0});
    FlyFrom->transform().set_rotation(euler_to_quat({kFlyFromPitch, heading, 0}));
    FlyTo->transform().set_position(start - fwd * kFlyToBack + Vec3{0, kFlyToUp, 0});
    FlyTo->transform().set_rotation(euler_to_quat({kFlyToPitch, heading, 0}));
}

// ---- play --------------------------------------------------------------------------------------

void DriveScene::update() {
    switch (phase_) {
        case Phase::Opening:
            if (Intro->startGame) start_driving();
            break;
        case Phase::Driving:
            drive(time().delta);
            break;
        case Phase::Complete:
        case Phase::Failed:
            break;
    }
    // Counts down outside the switch, so a flash lit shortly before the drive ends still goes out.
    if (flash_left_ > 0) {
        flash_left_ -= time().delta;
        if (flash_left_ <= 0) {
            Flash->set_active(false);
            if (flashing_) flashing_->set_active(false);
            flashing_ = nullptr;
        }
    }
}

void DriveScene::start_driving() {
    phase_ = Phase::Driving;
    car_->set_drivable(true);
}

void DriveScene::drive(float dt) {
    const float speed = car_->forward_speed();
    // The size of the speed counts, so reversing adds distance too: 10 m/s for 0.02 s is 0.2 m.
    distance_ += std::abs(speed) * dt;
    show_speed(std::abs(speed) * kKmhPerMs);
    pass_gates();
    // The last gate may just have ended the drive. Going on could fine the player or fail a drive
    // already paid.
    if (phase_ != Phase::Driving) return;
    watch_cameras();
    if (time_left_ > kNoClock) {
        // Stops at exactly 0, which fails the drive below and shows as 0:00 rather than a negative
        // time.
        time_left_ = std::max(0.0f, time_left_ - dt);
        show_clock();
        if (time_left_ <= 0) fail("Out of time!");
    }
}

void DriveScene::pass_gates() {
    if (next_gate_ >= gate_count()) return;
    GameObject* gate = gates_[static_cast<std::size_t>(next_gate_)];
    // Only the next gate is measured: driving through a later one early does nothing.
    if (across_ground(car_->transform().position(), gate->transform().position()) > GateRadius)
        return;
    gate->set_active(false);
    ++next_gate_;
    // Returns before the lines below, which would index one past the last gate.
    if (next_gate_ == gate_count()) return complete();
    gates_[static_cast<std::size_t>(next_gate_)]->set_active(true);
    show_goal();
}

// A camera measures once, as the car first comes within its reach.
void DriveScene::watch_cameras() {
    const Vec3 at = car_->transform().position();
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        if (camera_passed_[i]) continue;
        if (across_ground(at, cameras_[i]->transform().position()) > CameraRadius) continue;
        // Marked whether or not the car is too fast, so speeding up within reach afterwards brings
        // no fine.
        camera_passed_[i] = true;
        const float kmh = std::abs(car_->forward_speed()) * kKmhPerMs;
        if (kmh > SpeedLimitKmh) flash_camera(i, kmh);
    }
}

void DriveScene::flash_camera(std::size_t i, float kmh) {
    Store& s = store();
    const std::int32_t coins = s.get_int(keys::TotalCoins);
    // Takes no more than the player has: with Fine 250, a balance of 100 pays 100 and one of 0
    // pays nothing. The max() keeps the clamp's bounds in order for a negative balance.
    const std::int32_t paid = std::clamp(Fine, 0, std::max(coins, 0));
    s.set_int(keys::TotalCoins, coins - paid);
    // Counted even when nothing was paid, so complete() can still mention the fine, as -0.
    ++fines_;
    fined_coins_ += paid;
    Flash->set_active(true);
    if (Transform* f = cameras_[i]->transform().find("Flash")) {
        flashing_ = &f->game_object();
        flashing_->set_active(true);
    }
    flash_left_ = FlashTime;
    char line[96];
    std::snprintf(line, sizeof line, "Speed camera! %d km/h in a %d zone: -%d coins",
                  static_cast<int>(std::lround(kmh)), static_cast<int>(SpeedLimitKmh),
                  static_cast<int>(paid));
    // buffer_ keeps the capacity reserved in awake(), so assigning a short line need not allocate.
    buffer_.assign(line);
    FineText->set_text(buffer_);
    FineText->game_object().set_active(true);
}

void DriveScene::show_goal() {
    char line[64];
    if (mode_ == Mode::Free)
        std::snprintf(line, sizeof line, "Drive anywhere");
    else
        std::snprintf(line, sizeof line, "Gates %d/%d", next_gate_, gate_count());
    buffer_.assign(line);
    GoalText->set_text(buffer_);
}

void DriveScene::show_clock() {
    // Rounds up, so 59.2 s left reads 1:00 and 0:00 appears only once the time is gone.
    const int seconds = static_cast<int>(std::ceil(time_left_));
    if (seconds == shown_seconds_) return;
    shown_seconds_ = seconds;
    char line[32];
    // Free roam and radar show an empty line in place of a clock.
    if (mode_ == Mode::Checkpoint)
        std::snprintf(line, sizeof line, "%d:%02d", seconds / 60, seconds % 60);
    else
        line[0] = '\0';
    buffer_.assign(line);
    TimerText->set_text(buffer_);
}

void DriveScene::show_speed(float kmh) {
    const int shown = static_cast<int>(std::lround(kmh));
    if (shown == shown_kmh_) return;
    shown_kmh_ = shown;
    char line[32];
    std::snprintf(line, sizeof line, "%d km/h", shown);
    buffer_.assign(line);
    SpeedText->set_text(buffer_);
}

// ---- the end -----------------------------------------------------------------------------------

void DriveScene::Finish() {
    // Works once and only while driving: a press during the fly-in or after the end pays nothing.
    if (phase_ == Phase::Driving && mode_ == Mode::Free) complete();
}

void DriveScene::Retry() {
    runtime().load_scene(game_object().scene()->build_index());
}

int DriveScene::reward() const {
    const auto at = [this](const std::vector<std::int32_t>& list) {
        // A level beyond the end of its reward list pays 0.
        return level_ < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(level_)] : 0;
    };
    switch (mode_) {
        case Mode::Checkpoint:
            return at(CheckpointRewards);
        case Mode::Radar:
            return at(RadarRewards);
        case Mode::Free:
            break;
    }
    // 1234 m at 10 m a coin pays 123, the part coin dropped. The test also keeps a zero
    // MetresPerCoin from dividing.
    return MetresPerCoin > 0 ? static_cast<int>(distance_ / MetresPerCoin) : 0;
}

void DriveScene::complete() {
    phase_ = Phase::Complete;
    car_->set_drivable(false);
    const std::int64_t pay = reward();
    // Added in 64 bits, so a balance near the 32-bit maximum is capped below instead of
    // overflowing.
    const std::int64_t coins = store().get_int(keys::TotalCoins) + pay;
    store().set_int(keys::TotalCoins, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                          coins, 0, std::numeric_limits<std::int32_t>::max())));
    std::string line = "+" + std::to_string(pay) + " coins";
    // Report only: flash_camera() took these coins from the store as each fine fell.
    if (fines_ > 0) line += "  (fines: -" + std::to_string(fined_coins_) + ")";
    RewardText->set_text(line);
    CompletePanel->set_active(true);
}

void DriveScene::fail(const char* why) {
    // Nothing is paid here, and fines already taken stay taken.
    phase_ = Phase::Failed;
    car_->set_drivable(false);
    FailText->set_text(why);
    FailPanel->set_active(true);
}

}  // namespace sortie
