/*
 * Opens a scene directory, gathers the problems found by opening it, checking it against the
 * game's types and loading its fonts, then prints either those problems or a one-line summary.
 */
#include "app/scenes_check.h"

#include "game/game.h"
#include "game/registry.h"
#include "platform/core/scene_library.h"

namespace sortie {

int scenes_check(const std::string& dir, std::ostream& out, std::ostream& err) {
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    // Problems found here do not end the run: the later stages add to the same list, so one run
    // reports them together.
    lib.open(dir, problems);
    TypeRegistry types;
    register_game_types(types);
    for (SceneProblem& p : lib.check(types))
        problems.push_back(std::move(p));
    // The game refuses to start on a font it cannot read, so the check says so first.
    GameFonts fonts;
    load_fonts(lib, fonts, problems);
    for (const SceneProblem& p : problems)
        err << p.to_string() << "\n";
    if (!problems.empty()) {
        err << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in " << dir
            << "\n";
        return 1;
    }
    out << "scenes ok: " << lib.build_list().size() << " in the build, " << lib.scene_names().size()
        << " scene files, " << lib.assets().size() << " assets (" << dir << ")\n";
    return 0;
}

}  // namespace sortie
