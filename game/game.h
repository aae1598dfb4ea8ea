#pragma once
// One running game as the application starts it: the class registry, the scene library, the
// save, and a runtime with every platform module in place.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/core/scene_library.h"

namespace sortie {

class Font;

// The fonts of a scene library's manifest, each with its entry, loaded once for a game: every
// runtime it makes lays texts out with them, as the window draws them.
using GameFonts = std::vector<std::pair<const Asset*, std::shared_ptr<const Font>>>;

// Loads every font the manifest lists. A font entry without a usable file, or a file that is no
// readable font, adds a problem (against assets.json) and makes it false; the good ones are kept.
bool load_fonts(const SceneLibrary& scenes, GameFonts& fonts, std::vector<SceneProblem>& problems);

struct GameOptions {
    std::filesystem::path scenes_dir;
    std::unique_ptr<Store> store;  // default: an in-memory store
    std::uint64_t seed = 1;
    // Classes beyond the game's own (test fixtures).
    std::function<void(TypeRegistry&)> extra_types;
};

class Game {
public:
    // Fails (returns nullptr and fills `problems`) when the scene directory or a font of its
    // manifest cannot be read.
    static std::unique_ptr<Game> create(GameOptions options, std::vector<SceneProblem>& problems);

    TypeRegistry& types() { return *types_; }
    SceneLibrary& scenes() { return *scenes_; }
    Runtime& runtime() { return *runtime_; }
    const GameFonts& fonts() const { return fonts_; }

    // Starts the game as the application does: the scene at build index 0.
    bool boot();
    // Builds every scene of the build list once, hidden and never woken, and takes it down
    // again, so that the library keeps each one's plan: the first load of a scene in play then
    // costs what every later one does, instead of a hitch when a mission first starts. Costs a
    // few tens of milliseconds at start-up natively (far more in a browser); nothing in the game
    // sees it (no hook runs).
    void prepare_scenes();
    // The same for the named scenes only (a run that knows where it goes); unknown names are
    // passed over.
    void prepare_scenes(const std::vector<std::string_view>& names);

private:
    Game() = default;
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<SceneLibrary> scenes_;
    GameFonts fonts_;
    std::unique_ptr<Runtime> runtime_;
};

// A runtime over these classes and scenes with every platform module in place, as the
// application builds it (an empty in-memory save when `store` is null). Without `fonts` its texts
// are laid out at the fixed advance.
std::unique_ptr<Runtime> make_game_runtime(const TypeRegistry& types, const SceneLibrary* scenes,
                                           std::unique_ptr<Store> store = nullptr,
                                           std::uint64_t seed = 1,
                                           const GameFonts* fonts = nullptr);

// Where the player's own save lives: $XDG_DATA_HOME/sortie/save.db, else
// $HOME/.local/share/sortie/save.db. A relative value counts as unset, as the desktop rules say.
// nullopt when neither names a folder: guessing (the current folder, say) would scatter saves.
std::optional<std::filesystem::path> default_save_path();

}  // namespace sortie
