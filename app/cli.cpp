#include "app/cli.h"
#include "platform/core/binding.h"

#include <unistd.h>
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "app/autoplay.h"
#include "app/data_dir.h"
#include "app/drive_autoplay.h"
#include "app/driver.h"
#include "app/levels_autoplay.h"
#include "app/play.h"
#include "app/scenes_check.h"
#include "app/script.h"
#include "game/game.h"
#include "kits/analytics/analytics.h"
#include "platform/core/text_file.h"

namespace sortie {

namespace {

const char* const kScenesHelp =
    "Scene directory (default: $SORTIE_SCENES, else $SORTIE_DATA/scenes, else the data installed "
    "beside the executable, else the source tree for an executable in its build tree)";

// The scene folder a command plays on or checks: the one it was given, else the first place the
// game's data is found; nullopt, said on standard error, when there is none.
std::optional<std::string> scenes_folder(const std::string& given) {
    const DataFound found = find_scenes(this_process_search(given));
    if (found.found) return found.scenes.string();
    std::cerr << no_data_message(found) << "\n";
    return std::nullopt;
}

// How big a window may be asked for, in pixels a side.
constexpr int kLargestWindowSide = 16384;

// The window a command opens: --size WxH and --fullscreen.
struct WindowArgs {
    std::string size = "1280x720";
    bool fullscreen = false;
};

struct DriveArgs {
    std::string save;
    bool fresh = false;
    int fps = 60;
    std::uint64_t seed = 1;
    std::string scenes;
    std::string script;
};

struct AutoplayArgs {
    std::string save;
    bool fresh = false;
    int fps = 60;
    std::uint64_t seed = 1;
    std::string missions = "all";
    std::string family = "missions";
    bool quiet = false;
    bool log = false;
    bool require_win = false;
    bool fail_first = false;
    std::string scenes;
    bool watch = false;
    double speed = 1;
    WindowArgs window;
};

struct PlayArgs {
    std::string save;
    bool fresh = false;
    std::optional<std::uint64_t> seed;
    std::string scenes;
    WindowArgs window;
};

struct SaveArgs {
    std::string file;
    bool yes = false;
};

std::unique_ptr<Store> open_save(const std::filesystem::path& path) {
    return open_file_store(path,
                           [](const std::string& line) { std::cerr << "save: " << line << "\n"; });
}

// The save the command line names (--save), or the player's own; nullopt, said on standard
// error, when there is no place for the player's own.
std::optional<std::filesystem::path> save_location(const std::string& given) {
    if (!given.empty()) return std::filesystem::path(given);
    if (auto path = default_save_path()) return path;
    std::cerr << "sortie: no place for the save: neither XDG_DATA_HOME nor HOME names an "
                 "absolute folder; set one, or pass --save FILE (or --fresh to save nothing)\n";
    return std::nullopt;
}

// The game on the save the command line names: an empty in-memory one (--fresh), the given file
// (--save) or the player's own. Problems with the scene data go to standard error.
std::unique_ptr<Game> start_game(const std::string& scenes, std::uint64_t seed,
                                 std::unique_ptr<Store> store) {
    GameOptions go;
    go.scenes_dir = scenes;
    go.seed = seed;
    go.store = std::move(store);
    std::vector<SceneProblem> problems;
    std::unique_ptr<Game> game = Game::create(std::move(go), problems);
    for (const SceneProblem& p : problems)
        std::cerr << p.to_string() << "\n";
    return game;
}

// CLI11 reads "-1" into an unsigned number as 2^64-1; a seed is read here, whole or not at all.
const CLI::Validator kSeedRange(
    [](std::string& word) -> std::string {
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (!word.empty() && ec == std::errc() && p == word.data() + word.size()) return {};
        return "a seed is a whole number from 0 to 18446744073709551615, not \"" + word + "\"";
    },
    "0..2^64-1");

// The whole of a script file, or false with the reason (a missing file, a folder, a read error),
// in the words of a script.
bool read_script(const std::string& path, std::string& text, std::string& why) {
    if (read_text_file(path, text, why)) return true;
    if (why == "is a directory, not a file") why = "is a folder, not a script";
    if (why == "does not exist") why = "cannot be opened: it does not exist";
    return false;
}

// The store the game plays on; nullptr when the player's own save has no place.
std::unique_ptr<Store> game_store(bool fresh, const std::string& save) {
    if (fresh) return make_memory_store();
    auto path = save_location(save);
    return path ? open_save(*path) : nullptr;
}

int run_drive(const DriveArgs& a) {
    std::string text;
    if (a.script.empty()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (std::string why; !read_script(a.script, text, why)) {
        std::cerr << "sortie drive: " << a.script << " " << why << "\n";
        return 1;
    }
    std::vector<Command> script;
    ScriptError error;
    if (!parse_script(text, script, error)) {
        std::cout << "fail " << error.line << ": " << one_line(error.message) << "\n";
        return 1;
    }
    const std::optional<std::string> scenes = scenes_folder(a.scenes);
    if (!scenes) return 1;
    std::unique_ptr<Store> store = game_store(a.fresh, a.save);
    if (!store) return 2;
    std::unique_ptr<Game> game = start_game(*scenes, a.seed, std::move(store));
    if (!game) return 1;
    DriveOptions opt;
    opt.fps = a.fps;
    return run_script(*game, script, opt, std::cout);
}

// Where a bot run's game log goes: the screen with --log; else a file in the data folder, beside
// the player's save, holding the last run's log (the screen is the bot's own); --quiet keeps the
// log out altogether. Returns the file's path, or empty when there is none.
std::string route_autoplay_log(Log& log, const AutoplayArgs& a) {
    if (a.log) return {};
    if (a.quiet) {
        log.to_stderr(false);
        return {};
    }
    // Without a data folder there is no place for the file: the log stays on the screen.
    const std::optional<std::filesystem::path> save = default_save_path();
    if (!save) return {};
    log.to_stderr(false);
    const std::filesystem::path path = save->parent_path() / "autoplay.log";
    std::error_code ec;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
    { std::ofstream truncate(path, std::ios::trunc); }
    if (!log.to_file(path)) {
        std::cerr << "sortie autoplay: cannot write the game's log to " << path.string()
                  << "; the run goes on without it\n";
        return {};
    }
    return path.string();
}

// "WxH" as two whole numbers of pixels, 1 to kLargestWindowSide each.
bool parse_size(const std::string& word, int& width, int& height) {
    const std::size_t x = word.find('x');
    if (x == std::string::npos) return false;
    auto whole = [](std::string_view s, int& out) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return !s.empty() && ec == std::errc() && p == s.data() + s.size() && out >= 1 &&
               out <= kLargestWindowSide;
    };
    const std::string_view all(word);
    return whole(all.substr(0, x), width) && whole(all.substr(x + 1), height);
}

// The window's options from the command line; false (said on standard error) for a bad size.
bool window_options(const char* command, const WindowArgs& a, WindowOptions& out) {
    if (!parse_size(a.size, out.width, out.height)) {
        std::cerr << "sortie " << command << ": --size takes WIDTHxHEIGHT in pixels, 1 to "
                  << kLargestWindowSide << " each (e.g. 1280x720), not \"" << a.size << "\"\n"
                  << "usage: sortie " << command << " [--help]\n";
        return false;
    }
    out.fullscreen = a.fullscreen;
    return true;
}

const char* const kNoWindow =
    "this build has no window: it was built without SDL2 and OpenGL ES (install libsdl2-dev "
    "and libgles-dev, or run scripts/setup.sh, and build again); `sortie autoplay` runs the bot "
    "without one";

std::unique_ptr<Window> open_window(const char* command, const WindowMaker& make,
                                    const WindowOptions& options, const AssetList& assets) {
    std::string error;
    std::unique_ptr<Window> w = make(options, assets, error);
    if (!w) std::cerr << "sortie " << command << ": cannot open a window: " << error << "\n";
    return w;
}

// A seed of its own for every game a person plays, unless the command line fixes one.
std::uint64_t play_seed(const std::optional<std::uint64_t>& given) {
    if (given) return *given;
    return static_cast<std::uint64_t>(steady_seconds() * 1e6);
}

// The player's own sessions send their analytics to a file in the data folder, beside the
// player's save (`analytics.jsonl`, appended to); a bot's runs and driven scripts keep their
// events in memory, where the driver's `expect event` reads them.
void route_analytics(Game& game) {
    Analytics* a = analytics(game.runtime());
    const std::optional<std::filesystem::path> save = default_save_path();
    if (a && save) a->set_output(save->parent_path() / "analytics.jsonl");
}

int run_play(const PlayArgs& a, const WindowMaker& make_window) {
    WindowOptions wo;
    if (!window_options("play", a.window, wo)) return 2;
    if (!make_window) {
        std::cerr << "sortie play: " << kNoWindow << "\n";
        return 1;
    }
    const std::optional<std::string> scenes = scenes_folder(a.scenes);
    if (!scenes) return 1;
    std::unique_ptr<Store> store = game_store(a.fresh, a.save);
    if (!store) return 2;
    std::unique_ptr<Game> game = start_game(*scenes, play_seed(a.seed), std::move(store));
    if (!game) return 1;
    std::unique_ptr<Window> window = open_window("play", make_window, wo, game->scenes().assets());
    if (!window) return 1;
    route_analytics(*game);
    play_in_window(*game, *window);
    return 0;
}

// A car bot's run from the command line: its summary, then where the game's log went; a run
// that got stuck exits non-zero.
template <class Options, class Result>
int run_car_bot(Game& game, const AutoplayArgs& a, const std::function<bool(double)>& after_frame,
                const std::string& log_file, Result (*run)(Game&, const Options&, std::ostream&),
                void (*print)(const Result&, std::ostream&)) {
    Options o;
    o.fps = a.fps;
    o.quiet = a.quiet;
    o.after_frame = after_frame;
    const Result r = run(game, o, std::cout);
    print(r, std::cout);
    if (!log_file.empty()) std::cout << "game log: " << log_file << "\n";
    return r.stuck ? 1 : 0;
}

int run_autoplay_command(const AutoplayArgs& a, const WindowMaker& make_window) {
    AutoplayOptions opt;
    opt.fps = a.fps;
    opt.quiet = a.quiet;
    opt.require_win = a.require_win;
    opt.fail_first = a.fail_first;
    opt.progress_to_terminal = isatty(STDOUT_FILENO) != 0;
    if (a.missions != "all") {
        const std::string& m = a.missions;
        auto [p, ec] = std::from_chars(m.data(), m.data() + m.size(), opt.missions);
        if (m.empty() || ec != std::errc() || p != m.data() + m.size() || opt.missions < 1 ||
            opt.missions > kCampaignMissions) {
            std::cerr << "sortie autoplay: --missions takes 1 to " << kCampaignMissions
                      << " or all, not \"" << m << "\"\n"
                      << "usage: sortie autoplay [--help]\n";
            return 2;
        }
    }
    WindowOptions wo;
    if (a.watch) {
        if (!window_options("autoplay", a.window, wo)) return 2;
        wo.player_input = false;
        if (!make_window) {
            std::cerr << "sortie autoplay --watch: " << kNoWindow << "\n";
            return 1;
        }
    }
    const std::optional<std::string> scenes = scenes_folder(a.scenes);
    if (!scenes) return 1;
    std::unique_ptr<Store> store = game_store(a.fresh, a.save);
    if (!store) return 2;
    std::unique_ptr<Game> game = start_game(*scenes, a.seed, std::move(store));
    if (!game) return 1;
    std::unique_ptr<Window> window;
    std::unique_ptr<WatchedRun> watched;
    if (a.watch) {
        window = open_window("autoplay", make_window, wo, game->scenes().assets());
        if (!window) return 1;
        watched = std::make_unique<WatchedRun>(game->runtime(), *window, a.speed);
        opt.after_frame = [&](double seconds) { return watched->after_frame(seconds); };
    }
    const std::string log_file = route_autoplay_log(game->runtime().log(), a);
    if (a.family == "drive")
        return run_car_bot(*game, a, opt.after_frame, log_file, run_drive_autoplay,
                           print_drive_summary);
    if (a.family == "levels")
        return run_car_bot(*game, a, opt.after_frame, log_file, run_levels_autoplay,
                           print_levels_summary);
    AutoplayResult r = run_autoplay(*game, opt, std::cout);
    r.log_file = log_file;
    print_summary(r, std::cout);
    if (r.stuck) return 1;
    if (opt.require_win)
        for (const MissionReport& m : r.missions)
            if (!m.won && !m.played_to_fail) return 1;
    return 0;
}

}  // namespace

std::string printable_string(std::string_view s) {
    std::string out = "\"";
    escape_for_terminal(s, out, true);
    return out + "\"";
}

std::string printable_key(std::string_view key) {
    std::string body;
    const bool escaped = escape_for_terminal(key, body, true);
    // Bare when that reads back unambiguously, so `save show` stays easy to read and to split.
    if (!escaped && !body.empty() && body.find(' ') == std::string::npos) return body;
    return "\"" + body + "\"";
}

namespace {

const char* type_word(StoreType t) {
    switch (t) {
        case StoreType::Int:
            return "int";
        case StoreType::Float:
            return "float";
        case StoreType::String:
            return "string";
    }
    return "?";
}

void print_entries(const std::vector<StoreEntry>& entries, std::ostream& out) {
    for (const StoreEntry& e : entries) {
        out << printable_key(e.key) << " " << type_word(e.type) << " ";
        switch (e.type) {
            case StoreType::Int:
                out << e.i;
                break;
            case StoreType::Float:
                out << detail::format_float(e.f);
                break;
            case StoreType::String:
                out << printable_string(e.s);
                break;
        }
        out << "\n";
    }
}

// Looks and never touches: no save is created, renamed or repaired by looking at it.
int show_save(const std::filesystem::path& file) {
    const SaveSnapshot seen = read_save(file);
    for (const std::string& note : seen.notes)
        std::cerr << "save: " << note << "\n";
    switch (seen.state) {
        case SaveSnapshot::State::Missing:
            std::cerr << "save: no save at " << file.string() << "\n";
            return 0;
        case SaveSnapshot::State::Read:
            print_entries(seen.entries, std::cout);
            return 0;
        case SaveSnapshot::State::Damaged:
        case SaveSnapshot::State::Unreadable:
            return 1;
    }
    return 1;
}

int reset_save(const std::filesystem::path& file, bool yes) {
    if (!yes) {
        std::cerr << "Delete every saved key in " << file.string() << "? Type yes: ";
        std::string answer;
        if (!std::getline(std::cin, answer) || answer != "yes") {
            std::cerr << "nothing changed\n";
            return 1;
        }
    }
    open_save(file)->clear();
    // A save that cannot be written takes the reset in memory only; say so rather than claim it.
    if (!read_save(file).entries.empty()) {
        std::cerr << "save reset failed: " << file.string() << " could not be written\n";
        return 1;
    }
    std::cout << "save reset: " << file.string() << "\n";
    return 0;
}

int run_save(const SaveArgs& a, bool show, bool path, bool reset) {
    const std::optional<std::filesystem::path> file = save_location(a.file);
    if (!file) return 2;
    if (path) {
        std::cout << file->string() << "\n";
        return 0;
    }
    if (show) return show_save(*file);
    if (reset) return reset_save(*file, a.yes);
    return 2;
}

}  // namespace

namespace {

// --size and --fullscreen of a command that opens a window; `needs`: the flag they go with.
void add_window_options(CLI::App* cmd, WindowArgs& w, CLI::Option* needs = nullptr) {
    auto* size = cmd->add_option("--size", w.size, "Window size in pixels, WIDTHxHEIGHT")
                     ->capture_default_str();
    auto* full =
        cmd->add_flag("--fullscreen", w.fullscreen, "Fill the screen instead of opening a window");
    if (needs) {
        size->needs(needs);
        full->needs(needs);
    }
}

}  // namespace

int run_cli(int argc, char** argv, const WindowMaker& make_window) {
    CLI::App app{"sortie: a first-person mission shooter on a headless, deterministic runtime"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Print help for every command");

    auto* scenes = app.add_subcommand("scenes", "Scene data tools");
    scenes->require_subcommand(1);
    std::string check_dir;
    auto* check = scenes->add_subcommand(
        "check", "Validate every scene file, prefab, the asset list and the build list");
    check->add_option("DIR", check_dir, kScenesHelp);

    DriveArgs drive_args;
    auto* drive = app.add_subcommand("drive", "Run a driver script against the game");
    auto* save_file = drive->add_option("--save", drive_args.save, "Save file to use");
    drive->add_flag("--fresh", drive_args.fresh, "Use an empty in-memory save")
        ->excludes(save_file);
    drive->add_option("--fps", drive_args.fps, "Frames per second of simulated real time")
        ->check(CLI::Range(1, DriveOptions::kMaxFps))
        ->capture_default_str();
    drive->add_option("--seed", drive_args.seed, "Seed of the game's random source")
        ->check(kSeedRange)
        ->capture_default_str();
    drive->add_option("--scenes", drive_args.scenes, kScenesHelp);
    drive->add_option("SCRIPT", drive_args.script, "Script file (default: standard input)");

    AutoplayArgs ap;
    auto* autoplay = app.add_subcommand("autoplay", "A bot plays the campaign through input");
    auto* ap_save = autoplay->add_option("--save", ap.save, "Save file to use");
    autoplay->add_flag("--fresh", ap.fresh, "Use an empty in-memory save")->excludes(ap_save);
    autoplay
        ->add_option(
            "--missions", ap.missions,
            "How many missions to play: 1 to " + std::to_string(kCampaignMissions) + ", or all")
        ->capture_default_str();
    autoplay
        ->add_option("--family", ap.family,
                     "What the bot plays: the missions, the levels of the level lists, or the "
                     "vehicle menus' drives")
        ->check(CLI::IsMember({"missions", "levels", "drive"}))
        ->capture_default_str();
    autoplay->add_option("--seed", ap.seed, "Seed of the game's random source")
        ->check(kSeedRange)
        ->capture_default_str();
    autoplay->add_option("--fps", ap.fps, "Frames per second of simulated real time")
        ->check(CLI::Range(1, DriveOptions::kMaxFps))
        ->capture_default_str();
    autoplay->add_flag("--quiet", ap.quiet, "Print only the summary");
    autoplay->add_flag("--log", ap.log,
                       "Print the game's log on standard error (by default it goes to "
                       "autoplay.log beside the player's save)");
    autoplay->add_flag("--require-win", ap.require_win, "Exit 1 when any mission failed");
    autoplay->add_flag("--fail-first", ap.fail_first,
                       "Play each mission with a countdown to fail first (standing still), "
                       "then restart it from its failed panel and play it to win");
    autoplay->add_option("--scenes", ap.scenes, kScenesHelp);
    auto* watch = autoplay->add_flag("--watch", ap.watch, "Show the bot's run in a window");
    autoplay
        ->add_option("--speed", ap.speed,
                     "With --watch: times real speed the run is shown at (0.1 to 1000)")
        ->check(CLI::Range(0.1, 1000.0))
        ->needs(watch)
        ->capture_default_str();
    add_window_options(autoplay, ap.window, watch);

    PlayArgs play_args;
    auto* play = app.add_subcommand("play", "Play the game in a window with mouse and keyboard");
    auto* play_save = play->add_option("--save", play_args.save, "Save file to use");
    play->add_flag("--fresh", play_args.fresh, "Use an empty in-memory save")->excludes(play_save);
    play->add_option("--seed", play_args.seed,
                     "Seed of the game's random source (default: a new one each game)")
        ->check(kSeedRange);
    play->add_option("--scenes", play_args.scenes, kScenesHelp);
    add_window_options(play, play_args.window);

    SaveArgs save_args;
    auto* save = app.add_subcommand("save", "Inspect or reset the saved data");
    save->require_subcommand(1);
    auto* save_show = save->add_subcommand("show", "List the saved keys with types and values");
    auto* save_path = save->add_subcommand("path", "Print where the save lives");
    auto* save_reset = save->add_subcommand("reset", "Delete every saved key");
    for (CLI::App* sub : {save_show, save_path, save_reset})
        sub->add_option("--save", save_args.file, "Save file (default: the player's own)");
    save_reset->add_flag("--yes", save_args.yes, "Do not ask for confirmation");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Usage errors are exit 2 with a usage line, whatever CLI11's own code would be.
        CLI::App* failed = &app;
        for (CLI::App* sub : app.get_subcommands()) {
            failed = sub;
            for (CLI::App* subsub : sub->get_subcommands())
                failed = subsub;
        }
        // A missing command is reported before a stray word; the stray word is the real fault.
        const std::vector<std::string> stray = failed->remaining();
        if (dynamic_cast<const CLI::RequiredError*>(&e) && !stray.empty()) {
            const std::string& word = stray.front();
            std::cerr << "sortie: "
                      << (word.rfind('-', 0) == 0 ? "unknown option" : "unknown command") << " \""
                      << word << "\"\n";
        } else {
            std::cerr << "sortie: " << e.what() << "\n";
        }
        std::cerr << "usage: " << failed->get_display_name(true) << " [--help]\n";
        return 2;
    }
    if (*check) {
        const std::optional<std::string> dir = scenes_folder(check_dir);
        return dir ? scenes_check(*dir, std::cout, std::cerr) : 1;
    }
    if (*drive) return run_drive(drive_args);
    if (*autoplay) return run_autoplay_command(ap, make_window);
    if (*play) return run_play(play_args, make_window);
    if (*save)
        return run_save(save_args, save_show->parsed(), save_path->parsed(), save_reset->parsed());
    return 2;
}

}  // namespace sortie
