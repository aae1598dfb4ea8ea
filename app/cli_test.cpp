// Exit codes of the command line: 0 done, 1 a failed check or script, 2 bad usage.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "game/game.h"
#include "platform/core/store.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

// Builds an argument vector with "sortie" as word zero, as a shell would, and returns run_cli's
// exit code. No window maker is passed, so `play` and `autoplay --watch` run through here have no
// window to open.
int run(std::initializer_list<const char*> args) {
    std::vector<std::string> storage{"sortie"};
    for (const char* a : args)
        storage.emplace_back(a);
    // Pointers are taken only once `storage` is complete. Adding to it can move its strings, and a
    // short string may keep its characters inside the object, so a pointer taken earlier could
    // dangle.
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    return run_cli(static_cast<int>(argv.size()), argv.data());
}

TEST(Cli, UsageErrorsExitTwo) {
    // The first row is the bare program name with no command. Several others use a valid option in
    // the wrong place: --fresh together with --save, --speed or --size without --watch, or a word
    // too many.
    const std::initializer_list<const char*> bad[] = {
        {},
        {"fly"},
        {"drive", "--frobnicate"},
        {"drive", "--fresh", "--save", "x.db"},
        {"drive", "--fps", "0"},
        {"save"},
        {"save", "show", "extra"},
        {"scenes", "check", "a", "b"},
        {"play", "--size", "12"},
        {"play", "--size", "0x720"},
        {"play", "--fresh", "--save", "x.db"},
        {"autoplay", "--speed", "2"},  // only with --watch
        {"autoplay", "--watch", "--speed", "0"},
        {"autoplay", "--size", "800x600"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(run(args), 2);
}

// Runs the command line with standard error captured into `err`.
int run_err(std::initializer_list<const char*> args, std::string& err) {
    std::ostringstream captured;
    // `captured` is a local, so the old buffer has to go back before this function returns, or
    // std::cerr would be left pointing at a destroyed buffer.
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    const int rc = run(args);
    std::cerr.rdbuf(old);
    err = captured.str();
    return rc;
}

// A build without a window says so, before it touches the save; a window that cannot be opened
// is said too, with the reason.
TEST(Cli, PlayAndWatchWithoutAWindowSayWhyAndExitOne) {
    test::TempDir dir;
    const std::string save = (dir / "save.db").string();
    for (auto args : {std::initializer_list<const char*>{"play", "--save", save.c_str()},
                      {"autoplay", "--watch", "--save", save.c_str()}}) {
        std::string err;
        EXPECT_EQ(run_err(args, err), 1);
        EXPECT_NE(err.find("this build has no window"), std::string::npos) << err;
        // The path is new in this temporary folder, so its absence now shows that the refusal came
        // before a save was created.
        EXPECT_FALSE(std::filesystem::exists(save));
    }
    // A maker that fails: it returns null and leaves the reason in `error`. The test expects
    // run_cli to print that reason after its own words and to exit 1.
    const WindowMaker refuse = [](const WindowOptions&, const AssetList&, std::string& error) {
        error = "no display: none here";
        return std::unique_ptr<Window>();
    };
    // Built by hand because run() has no parameter for a window maker.
    std::vector<std::string> storage{"sortie", "play", "--fresh"};
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    const int rc = run_cli(static_cast<int>(argv.size()), argv.data(), refuse);
    std::cerr.rdbuf(old);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(captured.str().find("cannot open a window: no display: none here"), std::string::npos)
        << captured.str();
}

// A refused command line says which word was wrong, so the player need not guess.
TEST(Cli, BadWordsAndNumbersExitTwoNamingThem) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* named;
    };
    // The large numbers probe overflow. 18446744073709551616 is 2^64, one past the largest 64-bit
    // seed. 4294967297 is 2^32 + 1, which cut to 32 bits would become 1, a valid mission count, so
    // it must be refused before any narrowing. Likewise 21 is just past the limit of 20.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"nope"}, "unknown command \"nope\""},
        {{"save", "nope"}, "unknown command \"nope\""},
        {{"drive", "--fresh", "--seed", "-1"}, "not \"-1\""},
        {{"drive", "--fresh", "--seed", "18446744073709551616"}, "not \"18446744073709551616\""},
        {{"drive", "--fresh", "--seed", "1.5"}, "not \"1.5\""},
        {{"autoplay", "--fresh", "--seed", "-7"}, "not \"-7\""},
        {{"autoplay", "--fresh", "--missions", "21"},
         "--missions takes 1 to 20 or all, not \"21\""},
        {{"autoplay", "--fresh", "--missions", "4294967297"}, "not \"4294967297\""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_err(c.args, err), 2) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
}

// Takes both ends of the unsigned 64-bit range, 0 and 2^64 - 1; the table above refuses the next
// number up. The script is empty, so nothing in it can fail the run and the exit code depends on
// the seed being accepted.
TEST(Cli, TheWholeSeedRangeIsTaken) {
    test::TempDir dir;
    dir.write("empty.drive", "");
    const auto empty = dir / "empty.drive";
    for (const char* seed : {"0", "18446744073709551615"})
        EXPECT_EQ(run({"drive", "--fresh", "--seed", seed, empty.c_str()}), 0) << seed;
}

// A script path that cannot be read is a failed run with a message, never an abort.
TEST(Cli, AScriptThatCannotBeReadFailsWithAMessage) {
    test::TempDir folder;
    const auto& dir = folder.path();
    const std::string missing = (dir / "no-such-script.drive").string();
    struct Case {
        std::string path;
        const char* why;
    };
    // A folder is a case of its own because on Linux opening one for reading can succeed, with
    // only the read failing. Both cases exit 1, not 2: the command line was well formed and the
    // run failed.
    const Case cases[] = {{dir.string(), "is a folder, not a script"},
                          {missing, "cannot be opened"}};
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_err({"drive", "--fresh", c.path.c_str()}, err), 1) << c.path;
        EXPECT_NE(err.find(c.path + " " + c.why), std::string::npos) << err;
    }
}

// No save exists when the test starts, so `path` and `show` must both succeed without one.
TEST(Cli, SaveCommandsWorkOnTheGivenFile) {
    test::TempDir dir;
    const auto file = dir / "save.db";
    EXPECT_EQ(run({"save", "path", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "show", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "reset", "--yes", "--save", file.c_str()}), 0);
}

TEST(Cli, ScenesCheckFailsOnABadDirectory) {
    // A folder that is not there counts as a failed check, 1, not as bad usage, 2. The last run
    // names no folder and must still pass.
    EXPECT_EQ(run({"scenes", "check", "/nonexistent-sortie-dir"}), 1);
    EXPECT_EQ(run({"scenes", "check", SORTIE_SOURCE_DIR "/tests/scenes"}), 0);
    EXPECT_EQ(run({"scenes", "check"}), 0);
}

// What a run prints, both streams.
struct Printed {
    int code = 0;
    std::string out;
    std::string err;
};

// Swaps both streams at once, so a test can tell which one a message went to. Only text written
// through std::cout and std::cerr is caught, not output from printf.
Printed run_printing(std::initializer_list<const char*> args) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
    std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
    const int code = run(args);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    return {code, out.str(), err.str()};
}

// A directory iterator gives names in no set order, so they are sorted before being compared with
// a fixed list. Every entry is returned, so a side file left next to the save would show up too.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Cli, SavedTextIsPrintedSoItCanNeitherForgeALineNorDriveTheTerminal) {
    const struct {
        std::string raw;
        const char* key;
        const char* string;
    } cases[] = {
        {"TotalCoins", "TotalCoins", "\"TotalCoins\""},
        {"", "\"\"", "\"\""},
        {"two words", "\"two words\"", "\"two words\""},
        {"a\nTotalCoins int 99999", "\"a\\nTotalCoins int 99999\"", "\"a\\nTotalCoins int 99999\""},
        {"cr\rtab\t", "\"cr\\rtab\\t\"", "\"cr\\rtab\\t\""},
        {"\x1b[2J\x1b]0;owned\x07", "\"\\x1b[2J\\x1b]0;owned\\x07\"",
         "\"\\x1b[2J\\x1b]0;owned\\x07\""},
        {"del\x7f", "\"del\\x7f\"", "\"del\\x7f\""},
        {"c1 \xc2\x9b"
         "31m",
         "\"c1 \\u009b31m\"", "\"c1 \\u009b31m\""},
        {"bad \xff\xc3", "\"bad \\xff\\xc3\"", "\"bad \\xff\\xc3\""},
        {"overlong \xc0\xaf", "\"overlong \\xc0\\xaf\"", "\"overlong \\xc0\\xaf\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\"", "\"say \\\"hi\\\" \\\\o/\""},
        {"héros—勇者🚀", "héros—勇者🚀", "\"héros—勇者🚀\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(printable_key(c.raw), c.key);
        EXPECT_EQ(printable_string(c.raw), c.string);
    }
}

TEST(Cli, SaveShowInspectsWithoutCreatingOrMovingAnything) {
    test::TempDir dir;
    const auto file = dir / "save.db";

    // A missing save is not a failure: exit 0, nothing on standard output, and the notice on
    // standard error, so a reader of the output sees just an empty save.
    const Printed missing = run_printing({"save", "show", "--save", file.c_str()});
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no save"), std::string::npos) << missing.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});

    {
        // The inner block ends the store's life before `save show` opens the same file.
        auto store = open_file_store(file, {});
        store->set_int("TotalCoins", 5);
        store->set_string("Name", "x\nTotalCoins int 99999\x1b[31m");
        store->set_float("key with spaces", 0.5f);
    }
    const Printed shown = run_printing({"save", "show", "--save", file.c_str()});
    EXPECT_EQ(shown.code, 0);
    // The lines come in byte order of the keys, not in the order they were set: "N" before "T",
    // and capitals before the small "k". The line break saved in Name stays an escape, so the
    // false TotalCoins entry does not get a line to itself.
    EXPECT_EQ(shown.out,
              "Name string \"x\\nTotalCoins int 99999\\x1b[31m\"\n"
              "TotalCoins int 5\n"
              "\"key with spaces\" float 0.5\n");
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});

    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the next command reads it.
    std::ofstream(file, std::ios::trunc) << "not a database, not even close; "
                                            "long enough to be taken for one's header";
    const Printed damaged = run_printing({"save", "show", "--save", file.c_str()});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.err.find("damaged"), std::string::npos) << damaged.err;
    // The damaged file stays under its own name, neither moved aside nor joined by a new one.
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
}

// Sets environment variables for one scope and puts the old values back.
class Env {
public:
    // A null value means the variable is to be unset. List each name once: the destructor restores
    // in the order saved, so a second entry for the same name would put back the value set by the
    // first.
    Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            // The old value is copied before the change, since setenv or unsetenv may invalidate
            // the pointer from getenv. An empty optional marks a variable that was unset, which
            // differs from one set to "".
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~Env() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A copy would restore the same variables a second time, possibly after another Env had
    // changed them.
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Cli, TheSaveGoesWhereTheDesktopRulesSayOrNowhere) {
    // An absolute XDG_DATA_HOME wins, even without HOME. A relative, empty or unset one is passed
    // over for HOME/.local/share, and HOME in turn must be absolute. With neither usable there is
    // no path.
    const struct {
        const char* xdg;
        const char* home;
        std::optional<std::string> path;
    } cases[] = {
        {"/data", "/home/p", "/data/sortie/save.db"},
        {"relative/data", "/home/p", "/home/p/.local/share/sortie/save.db"},
        {"", "/home/p", "/home/p/.local/share/sortie/save.db"},
        {nullptr, "/home/p", "/home/p/.local/share/sortie/save.db"},
        {"/data", nullptr, "/data/sortie/save.db"},
        {nullptr, nullptr, std::nullopt},
        {"relative", "also/relative", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Lives to the end of the loop body, so the commands run below see the same environment as
        // default_save_path.
        Env env{{"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}};
        const auto path = default_save_path();
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path);
        if (c.path) continue;
        // Nowhere to save: every command that needs the player's save refuses, saying why.
        for (const auto& args : {std::initializer_list<const char*>{"save", "path"},
                                 std::initializer_list<const char*>{"save", "show"},
                                 std::initializer_list<const char*>{"drive", "/dev/null"}}) {
            // /dev/null reads as an empty script, so the failure of `drive` comes from having
            // nowhere to save and not from the script. The message must name --save, the player's
            // way out.
            const Printed p = run_printing(args);
            EXPECT_EQ(p.code, 2);
            EXPECT_NE(p.err.find("--save"), std::string::npos) << p.err;
        }
    }
}

}  // namespace
}  // namespace sortie
