#pragma once
// `sortie autoplay --family levels`: a bot plays the level-select family from launch -- it takes
// the menu's free coins, goes to the level lists, buys what the coins allow, and drives every
// mode-two level and every parking level to its end, acting only through taps and the input
// axes, and reports each level.

#include <iosfwd>
#include <string>
#include <vector>

#include "game/game.h"

namespace sortie {

struct LevelsAutoplayOptions {
    int fps = 60;
    bool quiet = false;
    // Called after every frame with its simulated seconds (a window showing the run); false
    // ends the run there.
    std::function<bool(double)> after_frame;
};

struct LevelReport {
    bool parking = false;
    int level = 0;  // 0-based index in its list
    bool won = false;
    int attempts = 0;
    double seconds = 0;  // simulated, from the start button to the end panel of the last attempt
    int reward = 0;
    std::string why;  // what ended the last failed attempt
};

struct LevelsAutoplayResult {
    std::vector<LevelReport> levels;
    int bought = 0;       // levels bought on the list screen
    int coins_spent = 0;  // on them
    double simulated = 0;
    double wall = 0;
    bool stuck = false;  // the game did not answer: the run stopped early
    bool ended = false;  // after_frame ended it
    std::string stuck_at;
};

// Plays on a created (not yet booted) game. A line per level goes to `out` unless quiet.
LevelsAutoplayResult run_levels_autoplay(Game& game, const LevelsAutoplayOptions& options,
                                         std::ostream& out);
void print_levels_summary(const LevelsAutoplayResult& r, std::ostream& out);

}  // namespace sortie
