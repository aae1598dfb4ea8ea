// The driver under a fuzzer. Each input is parsed (and so checked) as a script; one that parses
// runs against the small test scenes on an empty in-memory save, under a frame budget, so that
// no input runs long however long it waits. Whatever it does, every line the driver prints must
// be free of control characters: a script's answers are one line each.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/script.h"
#include "game/game.h"

namespace {

// Ten seconds of play at the default rate: enough to reach every command's effects, and a
// whole input stays within milliseconds.
constexpr long long kFrameBudget = 600;

bool has_control_characters(const std::string& out) {
    for (const char c : out)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sortie::Command> script;
    sortie::ScriptError error;
    if (!sortie::parse_script(text, script, error)) return 0;

    sortie::GameOptions go;
    go.scenes_dir = SORTIE_SOURCE_DIR "/tests/scenes";
    std::vector<sortie::SceneProblem> problems;
    std::unique_ptr<sortie::Game> game = sortie::Game::create(std::move(go), problems);
    if (!game || !problems.empty()) __builtin_trap();  // the fixture itself is broken
    game->runtime().log().to_stderr(false);

    sortie::DriveOptions options;
    options.frame_budget = kFrameBudget;
    std::ostringstream out;
    sortie::run_script(*game, script, options, out);
    if (has_control_characters(out.str())) __builtin_trap();
    return 0;
}
