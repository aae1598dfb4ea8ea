#pragma once
// The game over the shipped scenes, its log kept off the terminal so a benchmark's table reads
// clean.

#include <memory>
#include <utility>
#include <vector>

#include "game/game.h"

namespace sortie::bench {

inline std::unique_ptr<Game> shipped_game() {
    GameOptions go;
    go.scenes_dir = SORTIE_SCENES_DIR;
    std::vector<SceneProblem> problems;
    auto g = Game::create(std::move(go), problems);
    g->runtime().log().to_stderr(false);
    return g;
}

}  // namespace sortie::bench
