#pragma once
// `sortie autoplay --family drive`: a bot plays the vehicle menus' drives from launch -- it takes
// the menu's free coins, opens the vehicle menu from the main menu, and drives every checkpoint
// level, every radar level and a stretch of free roam, each chosen on the menu and driven to its
// end through taps and the input axes only, and reports each drive.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/game.h"

namespace sortie {

struct DriveAutoplayOptions {
    int fps = 60;
    bool quiet = false;
    std::function<bool(double)> after_frame;  // false ends the run there
};

struct DriveReport {
    int mode = 0;   // 0 free, 1 checkpoint, 2 radar
    int level = 0;  // 0-based
    bool won = false;
    double seconds = 0;  // simulated, from the hand-over to the end panel
    int reward = 0;      // coins the drive left in the balance (reward less fines)
    int fines = 0;
};

struct DriveAutoplayResult {
    std::vector<DriveReport> drives;
    double simulated = 0;
    double wall = 0;
    bool stuck = false;
    bool ended = false;
    std::string stuck_at;
};

DriveAutoplayResult run_drive_autoplay(Game& game, const DriveAutoplayOptions& options,
                                       std::ostream& out);
void print_drive_summary(const DriveAutoplayResult& r, std::ostream& out);

}  // namespace sortie
