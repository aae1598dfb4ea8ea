#pragma once
// One running game as the application starts it: the class registry, the scene library, the
// save, and a runtime with every platform module in place.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/core/scene_library.h"

namespace sortie {

struct GameOptions {
    std::filesystem::path scenes_dir;
    std::unique_ptr<Store> store;  // default: an in-memory store
    std::uint64_t seed = 1;
    // Classes beyond the game's own (test fixtures).
    std::function<void(TypeRegistry&)> extra_types;
};

class Game {
public:
    // Fails (returns nullptr and fills `problems`) when the scene directory cannot be read.
    static std::unique_ptr<Game> create(GameOptions options, std::vector<SceneProblem>& problems);

    TypeRegistry& types() { return *types_; }
    SceneLibrary& scenes() { return *scenes_; }
    Runtime& runtime() { return *runtime_; }

    // Starts the game as the application does: the scene at build index 0.
    bool boot();

private:
    Game() = default;
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<SceneLibrary> scenes_;
    std::unique_ptr<Runtime> runtime_;
};

// A runtime over these classes and scenes with every platform module in place, as the
// application builds it (an empty in-memory save when `store` is null).
std::unique_ptr<Runtime> make_game_runtime(const TypeRegistry& types, const SceneLibrary* scenes,
                                           std::unique_ptr<Store> store = nullptr,
                                           std::uint64_t seed = 1);

// Where the player's own save lives: $XDG_DATA_HOME/sortie/save.db, else
// $HOME/.local/share/sortie/save.db. A relative value counts as unset, as the desktop rules say.
// nullopt when neither names a folder: guessing (the current folder, say) would scatter saves.
std::optional<std::filesystem::path> default_save_path();

}  // namespace sortie
