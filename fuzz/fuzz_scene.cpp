// The scene loader under a fuzzer. Each input becomes a scene file and a prefab of a scratch
// scene folder, beside the game's own prefabs and asset list, and the folder is checked exactly
// as `sortie scenes check` checks one: every scene and prefab built in a scratch game whose
// behaviours never wake. The problems the check reports are the loader doing its job; a crash,
// a sanitizer report or a slow input is a fault.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "app/scenes_check.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch;
fs::path scenes;  // inside scratch, beside a link to the game's assets folder

void remove_scratch() {
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

// The input is both, so a scene may place the prefab and the prefab may place itself.
void write_input(const std::uint8_t* data, std::size_t size) {
    for (const fs::path& p : {scenes / "Fuzz.json", scenes / "prefabs" / "Fuzz.json"}) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One folder per process: libFuzzer's -jobs and -fork run several side by side.
    scratch = fs::temp_directory_path() / ("sortie-fuzz-scene-" + std::to_string(getpid()));
    scenes = scratch / "scenes";
    remove_scratch();
    fs::create_directories(scenes / "prefabs");
    const fs::path game = SORTIE_SOURCE_DIR "/scenes";
    // The asset list names files under <scenes>/../assets: linked, so they are found and every
    // input is not drowned in reports of missing pictures.
    fs::create_directory_symlink(SORTIE_SOURCE_DIR "/assets", scratch / "assets");
    fs::copy_file(game / "assets.json", scenes / "assets.json");
    for (const fs::directory_entry& e : fs::directory_iterator(game / "prefabs"))
        if (e.path().extension() == ".json")
            fs::copy_file(e.path(), scenes / "prefabs" / e.path().filename());
    std::ofstream(scenes / "build.json") << R"({"scenes": ["Fuzz"]})";
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_input(data, size);
    std::ostream discard(nullptr);
    sortie::scenes_check(scenes.string(), discard, discard);
    return 0;
}
