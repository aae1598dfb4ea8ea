/*
 * Plays the driving mode without a person at the controls and reports on each drive.
 * run_drive_autoplay makes one Session, which boots the game, taps through to the vehicle menu,
 * then plays the checkpoint levels, the radar levels and one free roam, going back to that menu
 * after each. While driving, steer sets the input from the car's position and the next gate, then
 * step runs a frame. A failure on the way through the menus or scenes ends the run early, and
 * print_drive_summary turns the collected reports into totals.
 */
#include "app/drive_autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/bot_steps.h"
#include "app/car_moves.h"
#include "garage/drive_scene.h"
#include "kits/vehicle/car_controller.h"
#include "platform/modules/input.h"

namespace sortie {
namespace {

constexpr int kLevels = 5;              // each list of the vehicle menu
constexpr double kDriveLimit = 180;     // simulated seconds before the bot gives a drive up
constexpr float kFreeRoamSeconds = 12;  // then Finish
// 12.5 m/s is 45 km/h, which leaves 5 km/h for overshoot before the radar's limit.
constexpr float kTopSpeed = 12.5f;      // m/s: under the radar's 50 km/h
constexpr float kCornerSpeed = 4.5f;    // m/s into a gate where the course turns
constexpr float kCornerReach = 26;      // metres before such a gate it slows
constexpr float kWaypointReach = 3;     // metres from a crossing's middle: on to the next

class Session : BotSteps {
public:
    Session(Game& game, const DriveAutoplayOptions& o, std::ostream& out)
        : BotSteps(game.runtime(), o.fps, o.after_frame), game_(game), opt_(o), out_(out) {}

    DriveAutoplayResult run() {
        const auto wall_start = std::chrono::steady_clock::now();
        game_.prepare_scenes({"Splash", "Main_Menu", "Cars_Menu_Two", "Drive"});
        game_.boot();
        // `ok` carries through the whole run: after the first false, nothing more is played. A
        // lost drive does not clear it, since play returns true once the vehicle menu is back.
        bool ok = wait_until([&] { return in_scene("Main_Menu"); }, 20) && to_vehicle_menu();
        for (int k = 0; ok && k < kLevels; ++k)
            ok = play(1, k);
        for (int k = 0; ok && k < kLevels; ++k)
            ok = play(2, k);
        ok = ok && play(0, 0);
        // A run that stopped because `ended_` was set is reported as ended, not as stuck.
        result_.stuck = !ok && !ended_;
        result_.stuck_at = stuck_at_;
        result_.ended = ended_;
        result_.simulated = simulated_;
        result_.wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        // `result_` is a member, so a plain return would copy it. Moving it out leaves the Session
        // good for one run only.
        return std::move(result_);
    }

private:
    // From the menu: the free coins, then the mode selection's CARS.
    bool to_vehicle_menu() {
        if (!wait_shown("Canvas/MainPenal/Play", 20)) return false;
        // The results of these three taps are ignored: the run goes on to Play whether or not the
        // coins were collected.
        tap("Canvas/MainPenal/FreeCoins");
        tap("Canvas/MoreCoinsPenal/Free");
        tap("Canvas/MoreCoinsPenal/Back");
        if (!tap("Canvas/MainPenal/Play")) return false;
        if (!wait_shown("Canvas/GunSelection/Next", 10) || !tap("Canvas/GunSelection/Next"))
            return false;
        if (!tap("Canvas/ModeSelection/Cars")) return false;
        // The comma expression records the scene that did not come up and then yields false; it is
        // evaluated only when the wait fails.
        return wait_until([&] { return in_scene("Cars_Menu_Two"); }, 20) ||
               (stuck_at_ = "Cars_Menu_Two", false);
    }

    // On the vehicle menu's main screen: the car on show, the mode, the level.
    bool choose(int mode, int level) {
        if (!wait_shown("Canvas/MainScreen/Play", 10) || !tap("Canvas/MainScreen/Play"))
            return false;
        if (!tap("Canvas/CarSelection/Select")) return false;
        static constexpr const char* kModes[] = {"Free", "Checkpoint", "Radar"};
        if (!tap(std::string("Canvas/ModeSelection/") + kModes[mode])) return false;
        // Free roam has no level list, so the mode button is the last tap.
        if (mode == 0) return true;
        const std::string list = mode == 1 ? "Canvas/LevelPanel/" : "Canvas/LevelPanelRadar/";
        return tap(list + "Level" + std::to_string(level));
    }

    bool play(int mode, int level) {
        if (!choose(mode, level)) return false;
        if (!wait_until([&] { return in_scene("Drive"); }, 20)) {
            stuck_at_ = "Drive";
            return false;
        }
        step();
        DriveScene* d = DriveScene::instance.of(rt_).get();
        if (!d || !wait_until([&] { return d->phase() != DriveScene::Phase::Opening; }, 30)) {
            stuck_at_ = "the fly-in";
            return false;
        }
        DriveReport r;
        r.mode = mode;
        r.level = level;
        // The reward is the change in the purse over the drive, so it can be negative.
        const int before = coins();
        const double start = simulated_;
        // Must run before drive: it also resets the waypoint index and `unpin_`, which would
        // otherwise carry over from the previous drive.
        read_gates(*d);
        drive(*d, mode);
        r.seconds = simulated_ - start;
        r.won = d->phase() == DriveScene::Phase::Complete;
        r.fines = d->fines();
        r.reward = coins() - before;
        line(r);
        // Stored before the way back to the menu is tried, so a drive is still reported when that
        // fails.
        result_.drives.push_back(r);
        // Given up before the drive ended: the HUD's own way back to the menu.
        const std::string out = r.won ? "Canvas/Complete/Continue"
                                : d->phase() == DriveScene::Phase::Failed ? "Canvas/Fail/Menu"
                                                                          : "Canvas/Hud/Menu";
        if (!wait_shown(out, 5)) return false;
        // The condition is false by design, which makes this a plain pause of one second.
        wait_until([] { return false; }, 1.0);  // the panel slides in
        if (!tap(out)) return false;
        return wait_until([&] { return in_scene("Cars_Menu_Two"); }, 10) ||
               (stuck_at_ = "Cars_Menu_Two", false);
    }

    // Steers for the next gate along the streets; slows before a gate where the course turns.
    void drive(DriveScene& d, int mode) {
        Input* in = rt_.module<Input>();
        CarController* car = rt_.find_first<CarController>(false);
        const double until = simulated_ + (mode == 0 ? kFreeRoamSeconds : kDriveLimit);
        // Ends when the game decides the drive, when the time is up or when the run has ended.
        // Steering comes before the step so that each frame runs on input worked out from the
        // car's latest position.
        while (d.phase() == DriveScene::Phase::Driving && simulated_ < until && !ended_) {
            steer(d, *car, *in, mode);
            step();
        }
        in->set_axis("Horizontal", 0);
        in->set_axis("Vertical", 0);
        if (mode == 0 && d.phase() == DriveScene::Phase::Driving) {
            // The result is ignored: Finish is tapped once the car has almost stopped, or after 5
            // seconds anyway.
            wait_until([&] { return std::abs(car->forward_speed()) < 0.5f; }, 5);
            tap("Canvas/Hud/Finish");
        }
    }
    void steer(DriveScene& d, const CarController& car, Input& in, int mode) {
        const Vec3 p = car.transform().position();
        // The default goal is a point 10 m straight ahead, which leaves no steering error. Free
        // roam keeps it, and so does a course whose gates were not found. Heading 0 is along +z
        // and 90 along +x, hence sine for x and cosine for z.
        Vec3 goal = p + Vec3{std::sin(glm::radians(car.heading())), 0,
                             std::cos(glm::radians(car.heading()))} *
                            10.0f;
        float target = kTopSpeed;
        if (mode != 0) {
            (void)d;
            const auto& gates = gates_;
            // Its own waypoint: the middle of each gate's crossing, where a turn has the most
            // room; the game counts the gate a little before it.
            while (wp_ + 1 < gates.size() &&
                   std::hypot(gates[wp_].x - p.x, gates[wp_].z - p.z) < kWaypointReach)
                ++wp_;
            // The loop above stops at the last gate, so that gate stays the goal until the drive
            // ends. This test fails only when no gates were read.
            if (wp_ < gates.size()) {
                goal = gates[wp_];
                const float left = std::hypot(goal.x - p.x, goal.z - p.z);
                // The first condition guards the second, because `turns` reads the gate after wp_.
                if (wp_ + 1 < gates.size() && turns(gates, wp_, p) && left < kCornerReach)
                    target = kCornerSpeed;
            }
        } else {
            target = 6;  // free roam: round the block's first street at an easy pace
        }
        // x comes first, unlike the usual atan2(y, x), to match headings measured from +z: a goal
        // due +x gives 90 degrees.
        const float want = std::atan2(goal.x - p.x, goal.z - p.z);
        // The raw difference can be almost a full turn: wanting 10 at heading 350 gives -340 for
        // what is really a turn of 20.
        const float err = wrap_degrees(glm::degrees(want) - car.heading());
        const float v = car.forward_speed();
        // Throttle grows with the speed still missing: at 12 m/s with a target of 12.5 it is 0.3,
        // and from about 1.7 m/s short it is full. Above the target it turns negative and slows
        // the car.
        float throttle = std::clamp((target - v) * 0.6f, -1.0f, 1.0f);
        if (throttle < 0 && v < 0.3f) throttle = 0;
        // Steering reaches full lock at an error of 22 degrees, so 11 degrees gives half. The last
        // argument is the length of one frame in seconds.
        unpin_.drive(in, std::clamp(err / 22.0f, -1.0f, 1.0f), throttle, v,
                     1.0f / static_cast<float>(opt_.fps));
    }
    // The course's gates in order, read at the start of each drive from the scene.
    void read_gates(const DriveScene& d) {
        gates_.clear();
        wp_ = 0;
        unpin_.reset();
        const std::string root =
            std::string(d.mode() == DriveScene::Mode::Radar ? "Courses/Radar"
                                                            : "Courses/Checkpoint") +
            std::to_string(d.level());
        GameObject* course = rt_.find(root);
        // With no course the gate list stays empty, and steer then aims straight ahead.
        if (!course) return;
        // Gates are numbered from 0 without gaps: the first missing number ends the course, and
        // any gate after it is not seen.
        for (int k = 0;; ++k) {
            Transform* g = course->transform().find("Gate" + std::to_string(k));
            if (!g) break;
            gates_.push_back(g->position());
        }
    }
    // Compares the direction into gate i with the direction out of it; a dot product below 0.7 is
    // a bend of more than about 45 degrees. Gate i + 1 must exist. The first gate has none before
    // it, so the car's position takes that place.
    static bool turns(const std::vector<Vec3>& g, std::size_t i, Vec3 from) {
        const Vec3 a = i == 0 ? from : g[i - 1], b = g[i], c = g[i + 1];
        const Vec3 u = glm::normalize(b - a), w = glm::normalize(c - b);
        return glm::dot(u, w) < 0.7f;
    }

    void line(const DriveReport& r) {
        if (opt_.quiet) return;
        static constexpr const char* kNames[] = {"free roam", "checkpoint", "radar"};
        char buf[160];
        // Levels count from 0 inside and from 1 in print, so free roam shows as level 1.
        std::snprintf(buf, sizeof buf, "%s level %d: %s in %.1f s, %+d coins, %d fines\n",
                      kNames[r.mode], r.level + 1, r.won ? "done" : "failed", r.seconds, r.reward,
                      r.fines);
        out_ << buf;
    }

    // The game and the stream are held by reference and must outlive the Session; the options are
    // a copy.
    Game& game_;
    DriveAutoplayOptions opt_;
    std::ostream& out_;
    DriveAutoplayResult result_;
    Unpin unpin_;
    std::size_t wp_ = 0;
    std::vector<Vec3> gates_;
};

}  // namespace

DriveAutoplayResult run_drive_autoplay(Game& game, const DriveAutoplayOptions& options,
                                       std::ostream& out) {
    Session s(game, options, out);
    return s.run();
}

void print_drive_summary(const DriveAutoplayResult& r, std::ostream& out) {
    // Indexed by DriveReport::mode, which must be 0 for free roam, 1 for checkpoint or 2 for
    // radar.
    int won[3] = {0, 0, 0}, played[3] = {0, 0, 0}, coins = 0, fines = 0;
    for (const DriveReport& d : r.drives) {
        played[d.mode] += 1;
        won[d.mode] += d.won;
        coins += d.reward;
        fines += d.fines;
    }
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "drive: checkpoint %d/%d done, radar %d/%d done, free roam %d/%d done, %d coins "
                  "won, %d fines\n",
                  won[1], played[1], won[2], played[2], won[0], played[0], coins, fines);
    out << buf;
    // Simulated seconds per real second: 600 simulated in 20 gives 30x. A zero wall time gives 0
    // instead of a division by zero.
    const double speed = r.wall > 0 ? r.simulated / r.wall : 0;
    std::snprintf(buf, sizeof buf, "%.0f s simulated in %.2f s (%.0fx)\n", r.simulated, r.wall,
                  speed);
    out << buf;
    if (r.stuck) out << "stuck at " << r.stuck_at << "\n";
}

}  // namespace sortie
