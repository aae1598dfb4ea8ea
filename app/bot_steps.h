#pragma once
// What every menu-driving bot does the same way: runs the game a frame at a time at its own
// rate, waits for the game to answer, and taps as a player would (never under a full-screen
// ad, which covers everything beneath it).

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/core/runtime.h"

namespace sortie {

// Simulated seconds: longer than any full-screen ad runs.
constexpr double kAdWait = 60;

class BotSteps {
public:
    // `after_frame` (may be empty) is told each frame's simulated seconds; false ends the run.
    BotSteps(Runtime& rt, int fps, std::function<bool(double)> after_frame);
    virtual ~BotSteps() = default;
    BotSteps(const BotSteps&) = delete;
    BotSteps& operator=(const BotSteps&) = delete;

protected:
    // One frame, unless the run has ended.
    void step();
    // Steps until `done` holds; false when `seconds` of simulated time pass first or the run ends.
    bool wait_until(const std::function<bool()>& done, double seconds);
    // wait_until the object at `path` is shown; when it never is, the run is stuck there.
    bool wait_shown(const std::string& path, double seconds);
    // Looked up every frame while a level runs: no string is built for it.
    GameObject* find(std::string_view path) { return rt_.find(path); }
    bool shown(std::string_view path) { return find(path) != nullptr; }
    bool in_scene(const char* name) { return rt_.find_scene(name) != nullptr; }
    bool ad_on_screen();
    int coins();
    // Waits out a full-screen ad, then taps the object at `path`; false when it is not there or
    // did not take the tap.
    bool press(const std::string& path);
    // press, then one frame for the game to answer; a tap that fails is where the run is stuck.
    bool tap(const std::string& path);

    // Around every frame and every tap, for a bot that acts or watches there.
    virtual void before_frame() {}
    virtual void after_frame() {}
    virtual void before_input() {}
    virtual void after_input() {}

    Runtime& rt_;
    double simulated_ = 0;
    bool ended_ = false;
    std::string stuck_at_;

private:
    int fps_;
    std::function<bool(double)> after_frame_;
};

// The closing line of a run: simulated seconds against wall seconds.
void print_speed(double simulated, double wall, std::ostream& out);

}  // namespace sortie
