#pragma once
// For tests of the game as it ships: the real scenes, assets and font, loaded as the executable
// loads them, with every problem the loader finds reported as a test failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The shipped scenes from a copy in `dir`, with `extra` scene files (shipped, not yet in the build
// list) added at the end of its build list, so that a test can load them by name. The copy's
// assets are the shipped ones.
inline std::unique_ptr<Game> shipped_game_with(const std::filesystem::path& dir,
                                               const std::vector<std::string>& extra) {
    namespace fs = std::filesystem;
    fs::copy(SORTIE_SOURCE_DIR "/scenes", dir / "scenes", fs::copy_options::recursive);
    fs::create_directory_symlink(SORTIE_SOURCE_DIR "/assets", dir / "assets");
    std::ifstream in(dir / "scenes/build.json");
    nlohmann::json build = nlohmann::json::parse(in);
    for (const std::string& s : extra)
        build["scenes"].push_back(s);
    std::ofstream(dir / "scenes/build.json", std::ios::trunc) << build.dump();
    GameOptions go;
    go.scenes_dir = dir / "scenes";
    std::vector<SceneProblem> problems;
    std::unique_ptr<Game> game = Game::create(std::move(go), problems);
    for (const SceneProblem& p : problems)
        ADD_FAILURE() << p.to_string();
    if (game) game->runtime().log().to_stderr(false);
    return game;
}

}  // namespace sortie::test
