// The analytics stand-in: events kept in order, written a JSON line each, flushed as they go.

#include "kits/analytics/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

struct AnalyticsTest : ::testing::Test {
    test::TestGame game;
    Analytics& a = game.rt.add_module<Analytics>();
    test::TempDir dir;

    // The file as it is on disk now, a parsed line each.
    std::vector<nlohmann::json> lines(const std::filesystem::path& p) const {
        std::ifstream in(p);
        std::vector<nlohmann::json> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(AnalyticsTest, EventsAreKeptInOrderAndCounted) {
    a.custom_event("Mode2Level01");
    game.step(60);
    a.custom_event("Mode3Level121");
    a.custom_event("Mode2Level01");
    ASSERT_EQ(a.events().size(), 3u);
    EXPECT_EQ(a.events()[1].name, "Mode3Level121");
    EXPECT_EQ(a.count("Mode2Level01"), 2);
    EXPECT_EQ(a.count("Mode2Level1"), 0);
    EXPECT_EQ(a.events()[0].t, 0);
    EXPECT_NEAR(a.events()[1].t, 1.0, 1e-6);
}

// Each line is on disk before the next event is sent: a crash loses nothing already sent. The
// clock is the real one, so a paused game still moves it.
TEST_F(AnalyticsTest, EachEventIsALineOnDiskAtOnce) {
    const auto path = dir / "data" / "analytics.jsonl";
    ASSERT_TRUE(a.set_output(path));
    a.custom_event("Mode2Level01");
    auto got = lines(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], nlohmann::json::parse(R"({"t": 0.0, "event": "Mode2Level01"})"));
    game.rt.set_time_scale(0);
    game.step(30);
    a.custom_event("Mode3Level01");
    got = lines(path);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1]["t"].get<double>(), 0.5, 1e-6);
}

// A name is data: quotes, backslashes, new lines and bytes that are not UTF-8 stay inside their
// line and read back as the name (the broken bytes as replacement characters).
TEST_F(AnalyticsTest, AnyNameStaysOneLineOfJson) {
    const auto path = dir / "analytics.jsonl";
    ASSERT_TRUE(a.set_output(path));
    const std::string names[] = {"a\"b", "back\\slash", "two\nlines", "tab\there", "\xff\xfe"};
    for (const std::string& n : names)
        a.custom_event(n);
    const auto got = lines(path);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i]["event"], names[i]);
    EXPECT_EQ(got[4]["event"], "\xef\xbf\xbd\xef\xbf\xbd");
}

// A new run appends to the file the last one wrote.
TEST_F(AnalyticsTest, ALaterRunAppends) {
    const auto path = dir / "analytics.jsonl";
    ASSERT_TRUE(a.set_output(path));
    a.custom_event("First");
    {
        test::TestGame other;
        Analytics& b = other.rt.add_module<Analytics>();
        ASSERT_TRUE(b.set_output(path));
        b.custom_event("Second");
    }
    const auto got = lines(path);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]["event"], "Second");
}

TEST_F(AnalyticsTest, AFileThatCannotBeOpenedIsLoggedAndEventsStayInMemory) {
    dir.write("taken", "a file where a folder should be");
    EXPECT_FALSE(a.set_output(dir / "taken" / "analytics.jsonl"));
    EXPECT_EQ(test::count_logged(game.rt, "Analytics: cannot open"), 1);
    a.custom_event("Still");
    EXPECT_EQ(a.count("Still"), 1);
}

}  // namespace
}  // namespace sortie
