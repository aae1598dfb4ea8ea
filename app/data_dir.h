#pragma once
// Where the executable finds the game's data (the scene files, the build list, the asset list and
// the prefabs): a built or installed binary must start wherever it is run from.

#include <filesystem>
#include <string>
#include <vector>

namespace sortie {

// What the search may consult; filled from this process by `this_process_search`.
struct DataSearch {
    std::string given;                    // a folder named on the command line; empty when none
    std::string scenes_env;               // $SORTIE_SCENES: the scene folder itself
    std::string data_env;                 // $SORTIE_DATA: the data folder, holding scenes/
    std::filesystem::path exe;            // this executable; empty when unknown
    std::filesystem::path data_from_exe;  // the data folder relative to the executable's folder
    std::filesystem::path build_dir;      // the build tree this executable was built in
    std::filesystem::path source_scenes;  // the source tree's scenes/
};

struct DataFound {
    bool found = false;
    std::filesystem::path scenes;     // when found
    std::vector<std::string> looked;  // when not: each place tried, with why it was tried
};

// In order: the folder the command line names, $SORTIE_SCENES, $SORTIE_DATA/scenes (a folder named
// on purpose is taken as it is, or refused, never passed over), the data installed beside the
// executable, and last the source tree, only for an executable still in its build tree (a copied
// binary must not quietly play on a checkout that happens to be there).
DataFound find_scenes(const DataSearch& search);

// The search for this process: its environment, its own location and the paths of its build.
DataSearch this_process_search(std::string given);

// "sortie: no game data found; looked in ..." with what to do about it, one line.
std::string no_data_message(const DataFound& found);

}  // namespace sortie
