#pragma once
// `sortie autoplay`: a bot plays the campaign from launch through the menu and the missions,
// acting only through taps and input, and reports every mission.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/game.h"
#include "shell/game_names.h"

namespace sortie {

// Missions in the campaign: the most one run plays.
constexpr int kCampaignMissions = keys::kMissionCount;

// What a frame of the campaign showed: the menu (with the splash and the loading between
// scenes), a mission in play once its instructions are closed, or a mission's end panel.
enum class FrameKind { Menu, Mission, CompletionPanel, FailedPanel };
constexpr int kFrameKinds = 4;
const char* frame_kind_name(FrameKind k);

// Told around every frame the campaign runs, for measuring it; the bot's own work for the
// frame is done before before_frame(). The game's handling of a tap the bot makes between two
// frames comes between before_input() and after_input(): it is work of the frame that follows.
class FrameWatch {
public:
    virtual ~FrameWatch() = default;
    virtual void before_frame() {}
    virtual void after_frame(FrameKind kind) = 0;
    virtual void before_input() {}
    virtual void after_input() {}
};

struct AutoplayOptions {
    FrameWatch* frame_watch = nullptr;  // measuring, not the window's --watch
    int missions = -1;  // how many to play, 1 to kCampaignMissions; -1: the whole campaign
    int fps = 60;
    bool quiet = false;
    bool require_win = false;
    // Each mission with a countdown is first played to fail (the bot stands still until the
    // clock runs out), its failed panel looked at, then restarted from that panel and played
    // to win: a campaign that shows failed panels, for measuring them.
    bool fail_first = false;
    bool progress_to_terminal = false;
    // Called after every frame with its simulated seconds (a window showing the run); false
    // ends the run there.
    std::function<bool(double)> after_frame;
};

struct MissionReport {
    int mission = 0;
    std::string environment;
    bool won = false;
    double seconds = 0;  // simulated, from OK on the instructions to the end panel
    int kills = 0;
    int head_shots = 0;
    int cameras = 0;
    int reward = 0;  // paid into the coins, the doubled video included
    int coins_after = 0;
    bool played_to_fail = false;  // a fail_first attempt at a mission with a countdown
};

struct AutoplayResult {
    std::vector<MissionReport> missions;  // with fail_first, each failed attempt as well
    int guns_bought = 0;                  // coins spent
    // Free coins taken: what the balance rose by, which passes 32 bits when a balance far below
    // zero is raised to the grant.
    std::int64_t grants = 0;
    double simulated = 0;
    double wall = 0;
    bool stuck = false;    // the menu did not answer: the run stopped early
    bool ended = false;    // after_frame ended it (the window showing it was closed)
    std::string log_file;  // where the game's log went; empty: the screen or nowhere
};

// Plays on a created (not yet booted) game. Progress lines go to `out` unless quiet.
AutoplayResult run_autoplay(Game& game, const AutoplayOptions& options, std::ostream& out);
// The summary table, the totals and the speed.
void print_summary(const AutoplayResult& r, std::ostream& out);

}  // namespace sortie
