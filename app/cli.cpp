#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/scenes_check.h"

namespace sortie {

namespace {

std::string default_scenes_dir() {
    if (const char* env = std::getenv("SORTIE_SCENES"); env && *env) return env;
    return SORTIE_SCENES_DIR;
}

}  // namespace

int run_cli(int argc, char** argv) {
    CLI::App app{"sortie: a first-person mission shooter on a headless, deterministic runtime"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Print help for every command");

    auto* scenes = app.add_subcommand("scenes", "Scene data tools");
    scenes->require_subcommand(1);
    std::string check_dir = default_scenes_dir();
    auto* check = scenes->add_subcommand(
        "check", "Validate every scene file, prefab, the asset list and the build list");
    check->add_option("DIR", check_dir, "Scene directory")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Usage errors are exit 2 with a usage line, whatever CLI11's own code would be.
        std::cerr << "sortie: " << e.what() << "\n";
        CLI::App* failed = &app;
        for (CLI::App* sub : app.get_subcommands()) {
            failed = sub;
            for (CLI::App* subsub : sub->get_subcommands())
                failed = subsub;
        }
        std::cerr << "usage: " << failed->get_display_name(true) << " [--help]\n";
        return 2;
    }
    if (*check) return scenes_check(check_dir, std::cout, std::cerr);
    return 2;
}

}  // namespace sortie
