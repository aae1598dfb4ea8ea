#include "app/levels_autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>

#include "app/bot_steps.h"
#include "app/car_moves.h"
#include "kits/vehicle/car_controller.h"
#include "menu/level_select.h"
#include "missions/drive_level.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

constexpr int kModeTwoLevels = 20;
constexpr int kParkingLevels = 30;
constexpr int kAttempts = 3;
constexpr double kLevelLimit = 240;  // simulated seconds before the bot gives an attempt up

// ---- the driver: pure pursuit along a path on the ground -------------------------------------

struct Vec2d {
    float x = 0, z = 0;
};
Vec2d flat(Vec3 v) {
    return {v.x, v.z};
}
float dist(Vec2d a, Vec2d b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Steers for a point a fixed way ahead along the path and keeps to a speed that lets it take
// the next corner and stop at the end. Acts through the axes a keyboard gives.
class Driver {
public:
    struct Style {
        float top = 18;       // m/s on a straight
        float corner = 7;     // m/s through a corner
        float braking = 7;    // m/s^2 it plans to brake at
        float lookahead = 8;  // metres ahead along the path
        bool stop_at_end = false;
    };
    Driver(std::vector<Vec2d> path, Style s) : path_(std::move(path)), s_(s) {}

    // Axes for this frame.
    void drive(const CarController& car, Input& in) {
        const Vec2d p = flat(car.transform().position());
        advance(p);
        const Vec2d goal = lookahead_point(p);
        const float h = car.heading() * kRadiansPerDegree;
        const float want = std::atan2(goal.x - p.x, goal.z - p.z);
        const float err = wrap_degrees((want - h) * kDegreesPerRadian);
        const float steer = std::clamp(err / 22.0f, -1.0f, 1.0f);
        const float v = car.forward_speed();
        float target = std::min(s_.top, corner_limit(p));
        if (std::abs(err) > 60) target = std::min(target, s_.corner);
        float throttle = std::clamp((target - v) * 0.6f, -1.0f, 1.0f);
        // Never back up: a brake at a standstill would reverse.
        if (throttle < 0 && v < 0.3f) throttle = 0;
        unpin_.drive(in, steer, throttle, v, car.time().unscaled_delta);
    }
    float left(Vec3 at) const { return remaining(flat(at)); }

private:
    // Passes the path's points already behind (within reach, or beyond along their segment).
    void advance(Vec2d p) {
        while (next_ + 1 < path_.size()) {
            const Vec2d a = path_[next_ - 1 + (next_ == 0)], b = path_[next_];
            const float along = (p.x - a.x) * (b.x - a.x) + (p.z - a.z) * (b.z - a.z);
            const float len2 = (b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z);
            if (dist(p, b) < 2.0f || (len2 > 0 && along >= len2))
                ++next_;
            else
                break;
        }
    }
    Vec2d lookahead_point(Vec2d p) const {
        float want = s_.lookahead;
        Vec2d from = p;
        for (std::size_t i = next_; i < path_.size(); ++i) {
            const float d = dist(from, path_[i]);
            if (d >= want) {
                const float t = want / d;
                return {from.x + (path_[i].x - from.x) * t, from.z + (path_[i].z - from.z) * t};
            }
            want -= d;
            from = path_[i];
        }
        return path_.back();
    }
    float remaining(Vec2d p) const {
        float d = 0;
        Vec2d from = p;
        for (std::size_t i = next_; i < path_.size(); ++i) {
            d += dist(from, path_[i]);
            from = path_[i];
        }
        return d;
    }
    // The speed that still makes the next corner (or the stop at the end) at its own speed.
    float corner_limit(Vec2d p) const {
        float d = dist(p, path_[next_]);
        float limit = s_.top;
        for (std::size_t i = next_; i < path_.size(); ++i) {
            if (i > next_) d += dist(path_[i - 1], path_[i]);
            float v_at = s_.top;
            if (i + 1 == path_.size())
                v_at = s_.stop_at_end ? 0 : s_.top;
            else if (i > 0 && turn(i) > 30)
                v_at = s_.corner;
            const float margin =
                s_.stop_at_end && i + 1 == path_.size() ? 0.4f : s_.lookahead * 0.6f;
            const float reach = std::max(0.0f, d - margin);
            limit = std::min(limit, std::sqrt(v_at * v_at + 2 * s_.braking * reach));
        }
        return limit;
    }
    // Degrees the path turns at point i.
    float turn(std::size_t i) const {
        const Vec2d a = path_[i - 1], b = path_[i], c = path_[i + 1];
        const float h1 = std::atan2(b.x - a.x, b.z - a.z), h2 = std::atan2(c.x - b.x, c.z - b.z);
        float t = std::abs(h2 - h1) * kDegreesPerRadian;
        return t > 180 ? 360 - t : t;
    }

    std::vector<Vec2d> path_;
    Style s_;
    std::size_t next_ = 1;
    Unpin unpin_;
};

// ---- the session -----------------------------------------------------------------------------

class Session : BotSteps {
public:
    Session(Game& game, const LevelsAutoplayOptions& o, std::ostream& out)
        : BotSteps(game.runtime(), o.fps, o.after_frame), game_(game), opt_(o), out_(out) {}

    LevelsAutoplayResult run();

private:
    bool to_level_lists();
    bool buy_levels(bool parking, int count, const std::vector<std::int32_t>& prices);
    bool play_list(bool parking, int count);
    bool play_level(bool parking, int level, LevelReport& report);
    bool drive(bool parking);
    std::vector<Vec2d> path_of(const DriveLevel& level, bool parking);
    void line(const LevelReport& r);

    Game& game_;
    LevelsAutoplayOptions opt_;
    std::ostream& out_;
    LevelsAutoplayResult result_;
};

// From the menu: the free coins, then the mode selection's way to the level lists.
bool Session::to_level_lists() {
    if (!wait_shown("Canvas/MainPenal/Play", 20)) return false;
    tap("Canvas/MainPenal/FreeCoins");
    tap("Canvas/MoreCoinsPenal/Free");
    if (shown("Canvas/MoreCoinsPenal/Back")) tap("Canvas/MoreCoinsPenal/Back");
    if (!tap("Canvas/MainPenal/Play") || !tap("Canvas/GunSelection/Next") ||
        !tap("Canvas/ModeSelection/Levels"))
        return false;
    return wait_until([&] { return in_scene("LevelSelect"); }, 20) &&
           wait_shown("Canvas/Lists/ModeTwo/Level0", 5);
}

// Buys levels of a list in order while the coins last: a press buys, and the lock goes.
bool Session::buy_levels(bool parking, int count, const std::vector<std::int32_t>& prices) {
    const std::string list = parking ? "Canvas/Lists/Parking/Level" : "Canvas/Lists/ModeTwo/Level";
    if (!tap(parking ? "Canvas/Lists/ParkingTab" : "Canvas/Lists/ModeTwoTab")) return false;
    const int listed = std::min(count, static_cast<int>(prices.size()));
    for (int k = 1; k < listed && coins() >= prices[static_cast<std::size_t>(k)]; ++k) {
        const int before = coins();
        if (!tap(list + std::to_string(k))) return false;
        const std::string key = parking ? keys::LevelP(k) : keys::LevelN(k);
        if (rt_.store().get_int(key) != keys::kLevelUnlocked ||
            shown(list + std::to_string(k) + "/Lock")) {
            stuck_at_ = list + std::to_string(k) + " (not bought)";
            return false;
        }
        ++result_.bought;
        result_.coins_spent += before - coins();
    }
    return true;
}

std::vector<Vec2d> Session::path_of(const DriveLevel& level, bool parking) {
    std::vector<Vec2d> path{flat(level.Car->transform().position())};
    GameObject& root = *level.Levels[static_cast<std::size_t>(level.level())];
    if (!parking) {
        for (int k = 0;; ++k) {
            Transform* c = root.transform().find("Checkpoint" + std::to_string(k));
            if (!c) break;
            path.push_back(flat(c->position()));
        }
        // On past the last one, so the pursuit point never sits behind the car.
        const Vec2d a = path[path.size() - 2], b = path.back();
        const float d = std::max(dist(a, b), 1.0f);
        path.push_back({b.x + (b.x - a.x) / d * 30, b.z + (b.z - a.z) / d * 30});
        return path;
    }
    // Along the aisle on the far side of the bay's row, round the corner, into the bay.
    const Transform& bay = root.transform().find("Bay")->game_object().transform();
    const Vec2d b = flat(bay.position());
    const Vec2d start = path[0];
    if (std::abs(start.x - b.x) > 1) {
        const float side = b.z > 0 ? 1.0f : -1.0f;
        path.push_back({b.x - 14, -side * 2.5f});
        path.push_back({b.x, -side * 2.5f});
    }
    path.push_back(b);
    return path;
}

// Drives until the level ends; true when it ended complete.
bool Session::drive(bool parking) {
    DriveLevel* level = DriveLevel::instance.of(rt_).get();
    Input* in = rt_.module<Input>();
    if (!level || !in) return false;
    Driver::Style style;
    if (parking) {
        style.top = 4;
        style.corner = 2.5f;
        style.braking = 2.5f;
        style.lookahead = 4.5f;
        style.stop_at_end = true;
    }
    Driver d(path_of(*level, parking), style);
    const double start = simulated_;
    while (level->phase() == DriveLevel::Phase::Driving && simulated_ - start < kLevelLimit &&
           !ended_) {
        d.drive(*level->Car, *in);
        step();
    }
    in->set_axis("Horizontal", 0);
    in->set_axis("Vertical", 0);
    return level->phase() == DriveLevel::Phase::Complete;
}

bool Session::play_level(bool parking, int level, LevelReport& report) {
    report = {};
    report.parking = parking;
    report.level = level;
    const char* scene = parking ? "ParkingLevel" : "ModeTwoLevel";
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        report.attempts = attempt;
        if (!wait_until([&] { return in_scene(scene) && shown("Canvas/Instruction"); }, 20)) {
            stuck_at_ = std::string(scene) + " instructions";
            return false;
        }
        tap("Canvas/Instruction/Ok");
        if (!wait_shown("Canvas/StartButton", 60)) return false;
        const int before = coins();
        const double start = simulated_;
        tap("Canvas/StartButton");
        if (!wait_shown("Canvas/Hud", 30)) return false;
        report.won = drive(parking);
        report.seconds = simulated_ - start;
        if (report.won) {
            report.reward = coins() - before;
            return true;
        }
        if (!wait_shown("Canvas/FailPanel", 5)) return false;
        GameObject* why = find("Canvas/FailPanel/Why");
        report.why = why && why->get_component<Text>() ? why->get_component<Text>()->text() : "";
        if (!tap("Canvas/FailPanel/Restart")) return false;
        step();
    }
    return true;
}

// Every level of one list, from its first, through the completion panel's Next.
bool Session::play_list(bool parking, int count) {
    const std::string first =
        parking ? "Canvas/Lists/Parking/Level0" : "Canvas/Lists/ModeTwo/Level0";
    if (!tap(parking ? "Canvas/Lists/ParkingTab" : "Canvas/Lists/ModeTwoTab")) return false;
    // The first level is free: a press buys it, the next starts it.
    if (!tap(first) || !tap(first)) return false;
    for (int k = 0; k < count; ++k) {
        LevelReport r;
        if (!play_level(parking, k, r)) return false;
        result_.levels.push_back(r);
        line(r);
        if (!r.won) return false;
        if (!tap("Canvas/CompleteLvlPart1/Continue") || !tap("Canvas/CompleteLvlPart2/Next"))
            return false;
    }
    // Past the last level the game goes back to the level lists; the parking list's Next first
    // stores one past its last level, and the scene offers the way back.
    if (parking) {
        if (!wait_until([&] { return shown("Canvas/ListDone/Lists"); }, 20)) {
            stuck_at_ = "Canvas/ListDone";
            return false;
        }
        tap("Canvas/ListDone/Lists");
    }
    if (wait_until([&] { return in_scene("LevelSelect") && shown("Canvas/Lists"); }, 20))
        return true;
    stuck_at_ = "the level lists after the last level";
    return false;
}

void Session::line(const LevelReport& r) {
    if (opt_.quiet) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-8s %2d  %-6s %2d attempt(s) %7.1f s  reward %4d",
                  r.parking ? "parking" : "mode two", r.level + 1, r.won ? "done" : "failed",
                  r.attempts, r.seconds, r.reward);
    out_ << buf << (r.won || r.why.empty() ? "" : "  (" + r.why + ")") << "\n" << std::flush;
}

LevelsAutoplayResult Session::run() {
    const auto wall_start = std::chrono::steady_clock::now();
    game_.prepare_scenes({"Splash", "Main_Menu", "LevelSelect", "ModeTwoLevel", "ParkingLevel"});
    game_.boot();
    bool ok = wait_until([&] { return in_scene("Main_Menu"); }, 20) && to_level_lists();
    // Each list is bought as far as the coins go (the prices are the screen's), then played.
    auto prices = [&](bool parking) {
        GameObject* o = find("LevelSelect");
        LevelSelect* screen = o ? o->get_component<LevelSelect>() : nullptr;
        return screen ? (parking ? screen->LevelValueParking : screen->levelValues)
                      : std::vector<std::int32_t>{};
    };
    ok = ok && buy_levels(false, kModeTwoLevels, prices(false)) && play_list(false, kModeTwoLevels);
    ok = ok && buy_levels(true, kParkingLevels, prices(true)) && play_list(true, kParkingLevels);
    result_.stuck = !ok && !ended_;
    result_.stuck_at = stuck_at_;
    result_.ended = ended_;
    result_.simulated = simulated_;
    result_.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return std::move(result_);
}

}  // namespace

LevelsAutoplayResult run_levels_autoplay(Game& game, const LevelsAutoplayOptions& options,
                                         std::ostream& out) {
    Session s(game, options, out);
    return s.run();
}

void print_levels_summary(const LevelsAutoplayResult& r, std::ostream& out) {
    int won[2] = {0, 0}, played[2] = {0, 0}, reward = 0;
    double secs = 0;
    for (const LevelReport& l : r.levels) {
        played[l.parking] += 1;
        won[l.parking] += l.won;
        reward += l.reward;
        secs += l.seconds;
    }
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "levels: mode two %d/%d done, parking %d/%d done, %.1f s driven, %d coins won\n",
                  won[0], kModeTwoLevels, won[1], kParkingLevels, secs, reward);
    out << buf;
    std::snprintf(buf, sizeof buf, "bought %d levels for %d coins\n", r.bought, r.coins_spent);
    out << buf;
    print_speed(r.simulated, r.wall, out);
    if (r.stuck) out << "stopped early at " << r.stuck_at << "\n";
    if (r.ended) out << "stopped early: the window was closed\n";
}

}  // namespace sortie
