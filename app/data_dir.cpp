/*
 * Chooses the folder of scene files to run with. this_process_search gathers the candidates from
 * the command line, the environment, the executable's own path and paths set at build time;
 * find_scenes then tries them in order and reads no environment itself, so a search can also be
 * filled by hand. Places that fail are collected in `looked`, which no_data_message joins into one
 * line.
 */
#include "app/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace sortie {

namespace fs = std::filesystem;

namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The error_code form does not throw, so a folder that cannot be examined counts as absent.
bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Compares the folders on disk, not their spelling, so a path through a symbolic link still
    // matches. An error gives false.
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

}  // namespace

DataFound find_scenes(const DataSearch& s) {
    DataFound out;
    auto take = [&](fs::path p) {
        out.found = true;
        out.scenes = std::move(p);
        return out;
    };
    // Named on purpose: the loader says what is wrong with a folder that holds no scenes.
    if (!s.given.empty()) return take(s.given);
    if (!s.scenes_env.empty()) return take(s.scenes_env);
    if (!s.data_env.empty()) {
        const fs::path scenes = fs::path(s.data_env) / "scenes";
        if (is_folder(scenes)) return take(scenes);
        out.looked.push_back(scenes.string() + " (from SORTIE_DATA)");
        return out;
    }
    if (!s.exe.empty()) {
        const fs::path dir = s.exe.parent_path();
        // For example, /opt/bin with ../share/sortie gives /opt/share/sortie/scenes. The tidying
        // works on the text alone, so the path need not exist.
        const fs::path scenes = (dir / s.data_from_exe / "scenes").lexically_normal();
        if (is_folder(scenes)) return take(scenes);
        out.looked.push_back(scenes.string() + " (installed beside the executable)");
        if (same_folder(dir, s.build_dir)) {
            if (is_folder(s.source_scenes)) return take(s.source_scenes);
            out.looked.push_back(s.source_scenes.string() + " (the source tree of this build)");
        }
    } else {
        out.looked.push_back("no place beside the executable (its own location is unknown)");
    }
    return out;
}

DataSearch this_process_search(std::string given) {
    DataSearch s;
    s.given = std::move(given);
    s.scenes_env = env_or_empty("SORTIE_SCENES");
    s.data_env = env_or_empty("SORTIE_DATA");
    std::error_code ec;
    s.exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) s.exe.clear();
    s.data_from_exe = SORTIE_DATA_FROM_BIN;
    s.build_dir = SORTIE_BUILD_DIR;
    s.source_scenes = SORTIE_SCENES_DIR;
    return s;
}

std::string no_data_message(const DataFound& found) {
    std::string places;
    for (const std::string& p : found.looked)
        places += (places.empty() ? "" : ", ") + p;
    return "sortie: no game data found; looked in " + places +
           "; install the game (cmake --install), set SORTIE_DATA to the folder holding scenes/, "
           "or pass --scenes DIR";
}

}  // namespace sortie
