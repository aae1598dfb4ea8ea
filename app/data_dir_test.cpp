// Where the executable finds the game's data: what is named on purpose wins and is never passed
// over; the installed data beside the executable comes next; the source tree only for an
// executable still in its build tree.

#include "app/data_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;

// A prefix with the game installed (prefix/bin, prefix/share/sortie/scenes), a build tree and a
// source tree with its scenes/, and a folder holding only a copy of the executable.
struct Layout {
    test::TempDir root;
    fs::path prefix = root / "prefix";
    fs::path installed = prefix / "share" / "sortie" / "scenes";
    fs::path build = root / "build";
    fs::path source_scenes = root / "src" / "scenes";
    fs::path lone = root / "lone";
    fs::path other_data = root / "data";

    Layout() {
        for (const fs::path& d :
             {installed, build, source_scenes, lone, other_data / "scenes", prefix / "bin"})
            fs::create_directories(d);
    }
    DataSearch search(const fs::path& exe_dir) const {
        DataSearch s;
        s.exe = exe_dir / "sortie";
        s.data_from_exe = "../share/sortie";
        s.build_dir = build;
        s.source_scenes = source_scenes;
        return s;
    }
};

TEST(DataDir, FirstPlaceThatAppliesWins) {
    Layout l;
    struct Case {
        const char* what;
        fs::path exe_dir;
        std::string given, scenes_env, data_env;
        fs::path expected;
    };
    const std::string other = l.other_data.string();
    const Case cases[] = {
        {"installed", l.prefix / "bin", "", "", "", l.installed},
        {"the command line over everything", l.prefix / "bin", "/given", "/env-scenes", other,
         "/given"},
        {"SORTIE_SCENES over SORTIE_DATA", l.prefix / "bin", "", "/env-scenes", other,
         "/env-scenes"},
        {"SORTIE_DATA over the installed data", l.prefix / "bin", "", "", other,
         l.other_data / "scenes"},
        {"the source tree from the build tree", l.build, "", "", "", l.source_scenes},
        {"SORTIE_DATA from the build tree", l.build, "", "", other, l.other_data / "scenes"},
    };
    for (const Case& c : cases) {
        DataSearch s = l.search(c.exe_dir);
        s.given = c.given;
        s.scenes_env = c.scenes_env;
        s.data_env = c.data_env;
        const DataFound f = find_scenes(s);
        EXPECT_TRUE(f.found) << c.what;
        EXPECT_EQ(f.scenes, c.expected) << c.what;
    }
}

TEST(DataDir, InstalledDataBeatsTheSourceTreeInABuildTree) {
    // A build tree that also holds an install (prefix == build): what was installed is played.
    Layout l;
    fs::create_directories(l.build / "share" / "sortie" / "scenes");
    DataSearch s = l.search(l.build / "bin");
    s.build_dir = l.build / "bin";
    const DataFound f = find_scenes(s);
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.scenes, l.build / "share" / "sortie" / "scenes");
}

TEST(DataDir, NothingFoundSaysWhereItLooked) {
    Layout l;
    struct Case {
        const char* what;
        DataSearch search;
        std::vector<std::string> looked;
    };
    DataSearch lone = l.search(l.lone);
    DataSearch bare_build = l.search(l.build);
    fs::remove_all(l.source_scenes);
    // Named on purpose but empty: not passed over for the installed data.
    DataSearch data_without_scenes = l.search(l.prefix / "bin");
    data_without_scenes.data_env = (l.root / "nothing").string();
    DataSearch unknown_exe = l.search(l.prefix / "bin");
    unknown_exe.exe.clear();
    const Case cases[] = {
        {"a copied executable never reaches the source tree",
         lone,
         {(l.root / "share/sortie/scenes").string() + " (installed beside the executable)"}},
        {"a build tree without its source",
         bare_build,
         {(l.root / "share/sortie/scenes").string() + " (installed beside the executable)",
          l.source_scenes.string() + " (the source tree of this build)"}},
        {"SORTIE_DATA without scenes",
         data_without_scenes,
         {(l.root / "nothing/scenes").string() + " (from SORTIE_DATA)"}},
        {"no location of its own",
         unknown_exe,
         {"no place beside the executable (its own location is unknown)"}},
    };
    for (const Case& c : cases) {
        const DataFound f = find_scenes(c.search);
        EXPECT_FALSE(f.found) << c.what << ": found " << f.scenes;
        EXPECT_EQ(f.looked, c.looked) << c.what;
    }
    const std::string message = no_data_message(find_scenes(bare_build));
    EXPECT_EQ(message.rfind("sortie: no game data found; looked in " +
                                (l.root / "share/sortie/scenes").string() + " (",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("SORTIE_DATA"), std::string::npos) << message;
    EXPECT_NE(message.find("--scenes"), std::string::npos) << message;
}

}  // namespace
}  // namespace sortie
