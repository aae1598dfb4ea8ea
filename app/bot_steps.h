#pragma once
// What every menu-driving bot does the same way: runs the game a frame at a time at its own
// rate, waits for the game to answer, and taps as a player would (never under a full-screen
// ad, which covers everything beneath it).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/runtime.h"

namespace sortie {

// An object found by path as Runtime::find finds it (the first shown one, scenes in load order),
// held by handle between lookups: found again only after a scene has been built or when an
// object it holds is gone. The game builds its panels and buttons with their scenes and never
// moves or renames them, so a bot that asks every frame walks no names for it.
class HeldObject {
public:
    explicit HeldObject(std::string path)
        : path_(std::move(path)), by_name_(path_.find('/') == std::string::npos) {}
    GameObject* get(const Runtime& rt);

private:
    void find_candidates(const Runtime& rt);

    std::string path_;
    bool by_name_;  // a name, not a path: found anywhere, by the runtime itself
    bool found_ = false;
    std::uint64_t built_ = 0;  // scenes_built() when the candidates were found
    // The object the path names under each root of that name, in the order find tries them.
    std::vector<Ref<GameObject>> candidates_;
};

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
