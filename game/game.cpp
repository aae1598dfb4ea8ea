/*
 * Puts a game together from the bottom up: classes first, then the scene library, then the fonts,
 * and last a runtime that is handed all three. Each stage that can fail appends to the caller's
 * problem list and ends the start with a null game, so a returned game has a runtime and a build
 * list with at least one scene. Booting and preparing scenes both work through that runtime. The
 * save path is worked out apart from this, from the environment.
 */
#include "game/game.h"

#include <cstdlib>

#include "game/registry.h"
#include "platform/modules/ui.h"
#include "platform/modules/ui_font.h"

namespace sortie {

std::unique_ptr<Game> Game::create(GameOptions options, std::vector<SceneProblem>& problems) {
    std::unique_ptr<Game> g(new Game());
    g->types_ = std::make_unique<TypeRegistry>();
    register_game_types(*g->types_);
    if (options.extra_types) options.extra_types(*g->types_);
    g->scenes_ = std::make_unique<SceneLibrary>();
    // The caller's list may already hold entries, so failure is judged by growth: with 2 on entry,
    // a size still 2 below means the library gave no reason itself and one is added.
    const std::size_t before = problems.size();
    g->scenes_->open(options.scenes_dir, problems);
    // A directory without a readable build list and asset list cannot start; problems inside
    // scene files show at load.
    if (!g->scenes_->project_files_ok()) return nullptr;
    if (g->scenes_->build_list().empty()) {
        if (problems.size() == before)
            problems.push_back({options.scenes_dir.string(), "", "", "the build list is empty"});
        return nullptr;
    }
    // Texts laid out without the font the window draws would not sit where they are drawn.
    if (!load_fonts(*g->scenes_, g->fonts_, problems)) return nullptr;
    // The runtime gets plain pointers to the registry and library. The game keeps owning them and
    // declares the runtime last, so it is destroyed first.
    g->runtime_ = make_game_runtime(*g->types_, g->scenes_.get(), std::move(options.store),
                                    options.seed, &g->fonts_);
    return g;
}

bool load_fonts(const SceneLibrary& scenes, GameFonts& fonts, std::vector<SceneProblem>& problems) {
    const std::string manifest = (scenes.directory() / "assets.json").string();
    bool ok = true;
    for (const Asset* a : scenes.assets().of_kind("font")) {
        const auto problem = [&](const std::string& why) {
            problems.push_back({manifest, "", "", "font \"" + a->name + "\": " + why});
            ok = false;
        };
        // A bad entry is noted and the loop goes on, so one start reports every faulty font.
        if (a->file.empty()) {
            problem("needs a \"file\" to lay texts out with");
            continue;
        }
        std::string error;
        std::shared_ptr<const Font> font = Font::load(scenes.assets().path_of(*a), error);
        if (!font) {
            problem(error);
            continue;
        }
        fonts.emplace_back(a, std::move(font));
    }
    return ok;
}

std::unique_ptr<Runtime> make_game_runtime(const TypeRegistry& types, const SceneLibrary* scenes,
                                           std::unique_ptr<Store> store, std::uint64_t seed,
                                           const GameFonts* fonts) {
    RuntimeOptions ro;
    ro.types = &types;
    ro.scenes = scenes;
    ro.store = std::move(store);
    ro.seed = seed;
    auto rt = std::make_unique<Runtime>(std::move(ro));
    add_game_modules(*rt);
    if (fonts)
        for (const auto& [asset, font] : *fonts)
            rt->module<UiModule>()->add_font(*asset, font);
    return rt;
}

bool Game::boot() {
    // Index 0 exists because create refuses an empty build list.
    return runtime_->load_scene(0);
}

void Game::prepare_scenes() {
    prepare_scenes(
        std::vector<std::string_view>(scenes_->build_list().begin(), scenes_->build_list().end()));
}

void Game::prepare_scenes(const std::vector<std::string_view>& names) {
    // A scene with problems keeps no plan and reports them when it loads, as it always has.
    std::vector<SceneProblem> ignored;
    for (std::string_view name : names) {
        if (!scenes_->has_scene(name)) continue;
        runtime_->check_scene(name, ignored);
        // Emptied after each name so that discarded problems don't pile up.
        ignored.clear();
    }
}

std::optional<std::filesystem::path> default_save_path() {
    namespace fs = std::filesystem;
    auto absolute_env = [](const char* name) -> std::optional<fs::path> {
        const char* v = std::getenv(name);
        // Unset, empty and relative values are treated alike: with XDG_DATA_HOME=data and
        // HOME=/home/player, the first is passed over and the save is
        // /home/player/.local/share/sortie/save.db.
        if (!v || !*v || !fs::path(v).is_absolute()) return std::nullopt;
        return fs::path(v);
    };
    if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg / "sortie" / "save.db";
    if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / "sortie" / "save.db";
    return std::nullopt;
}

}  // namespace sortie
