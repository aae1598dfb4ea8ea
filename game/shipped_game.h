#pragma once
// For tests of the game as it ships: the real scenes, assets and font, loaded as the executable
// loads them, with every problem the loader finds reported as a test failure.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game.h"

namespace sortie::test {

// Null (after a failure naming each problem) when the shipped data does not load cleanly.
inline std::unique_ptr<Game> shipped_game() {
    GameOptions go;
    go.scenes_dir = SORTIE_SOURCE_DIR "/scenes";
    std::vector<SceneProblem> problems;
    std::unique_ptr<Game> game = Game::create(std::move(go), problems);
    for (const SceneProblem& p : problems)
        ADD_FAILURE() << p.to_string();
    if (game) game->runtime().log().to_stderr(false);
    return game;
}

}  // namespace sortie::test
