// Exit codes of the command line: 0 done, 1 a failed check or script, 2 bad usage.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/cli.h"

namespace sortie {
namespace {

int run(std::initializer_list<const char*> args) {
    std::vector<std::string> storage{"sortie"};
    for (const char* a : args)
        storage.emplace_back(a);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    return run_cli(static_cast<int>(argv.size()), argv.data());
}

TEST(Cli, UsageErrorsExitTwo) {
    const std::initializer_list<const char*> bad[] = {
        {},
        {"fly"},
        {"drive", "--frobnicate"},
        {"drive", "--fresh", "--save", "x.db"},
        {"drive", "--fps", "0"},
        {"save"},
        {"save", "show", "extra"},
        {"scenes", "check", "a", "b"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(run(args), 2);
}

TEST(Cli, SaveCommandsWorkOnTheGivenFile) {
    const auto file = std::filesystem::temp_directory_path() / "sortie-cli-test.db";
    std::filesystem::remove(file);
    EXPECT_EQ(run({"save", "path", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "show", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "reset", "--yes", "--save", file.c_str()}), 0);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
}

TEST(Cli, ScenesCheckFailsOnABadDirectory) {
    EXPECT_EQ(run({"scenes", "check", "/nonexistent-sortie-dir"}), 1);
    EXPECT_EQ(run({"scenes", "check", SORTIE_SOURCE_DIR "/tests/scenes"}), 0);
    EXPECT_EQ(run({"scenes", "check"}), 0);
}

}  // namespace
}  // namespace sortie
