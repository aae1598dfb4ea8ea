#pragma once
// `sortie drive`: runs a script against a game, one output line per command.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/script.h"
#include "game/game.h"

namespace sortie {

struct DriveOptions {
    static constexpr int kMaxFps = 1000;
    int fps = 60;
    // Frames the whole script may step; 0 for no limit. Past it the command fails.
    long long frame_budget = 0;
};

// Runs the commands in order; prints "ok", "ok VALUE" or "fail LINE: MESSAGE" for each and stops
// at the first failure. Returns 0 when every command passed, 1 otherwise.
int run_script(Game& game, const std::vector<Command>& script, const DriveOptions& options,
               std::ostream& out);

}  // namespace sortie
