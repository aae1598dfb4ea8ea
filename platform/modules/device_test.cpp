/*
 * Tests the device module through a real runtime: links, quality levels, memory size, the overlay
 * and the quit flag. The fixture builds a runtime with a registered drawing component, and each
 * test adds a device with the options it needs. Link tests replace the system opener with a small
 * script that writes its arguments to a file, so what the child process received can be compared
 * byte for byte. They wait for the opener before reading that file, since it runs alongside the
 * test.
 */
#include "platform/modules/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Draws what the frame-time overlay draws: one label across the top of the screen.
class Hud : public Behaviour {
public:
    // Counts the call before it may throw, so a failing draw is counted too. It also has to work
    // with no Device added: the label then gets zero width and a height of 10.
    void on_gui(Overlay& overlay) override {
        ++calls;
        if (fail) throw std::runtime_error("no font");
        const Device* d = runtime().module<Device>();
        const int h = d ? d->screen_height() * 2 / 100 : 10;
        overlay.label({0, 0, d ? static_cast<float>(d->screen_width()) : 0, static_cast<float>(h)},
                      "16.7 ms (60 fps) frame " + std::to_string(runtime().time().frame), h,
                      Overlay::Align::UpperLeft, Color{236 / 255.0f, 0, 220 / 255.0f, 1});
    }
    int calls = 0;
    bool fail = false;
};

class DeviceTest : public ::testing::Test {
protected:
    // No device is added here, so a test can choose its options or run without one.
    DeviceTest() {
        types_.add<Hud>("Hud");
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
    }
    Device& device(DeviceOptions options = {}) {
        // A negative size would make the device read the machine's own memory; a fixed 3000 keeps
        // the tests independent of where they run.
        if (options.system_memory_mb < 0) options.system_memory_mb = 3000;
        return rt_->add_module<Device>(std::move(options));
    }
    // A stand-in for the system opener that writes how many arguments it got, then the first.
    fs::path stand_in_opener() {
        const fs::path script = dir_ / "opener";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. That matters because Linux refuses to execute a file that is still open for
        // writing. The second printf adds no newline, so the output ends exactly where the
        // argument does.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << (dir_ / "argv").string()
                              << "'\nprintf '%s' \"$1\" >> '" << (dir_ / "argv").string() << "'\n";
        // The opener is started as a program, which needs the execute permission.
        chmod(script.c_str(), 0755);
        return script;
    }

    RuntimeOptions options() {
        RuntimeOptions o;
        o.types = &types_;
        return o;
    }

    TempDir dir_;
    // Declared before rt_, which is given a pointer to it: members are destroyed in reverse order,
    // so the registry outlives the runtime.
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
};

TEST_F(DeviceTest, LinkReachesTheOpenerAsOneUnchangedArgument) {
    DeviceOptions o;
    o.start_url_opener = true;
    o.url_opener = stand_in_opener().string();
    Device& d = device(o);
    // Several links below contain commands that would create this file if a shell ever interpreted
    // them.
    const std::string canary = (dir_ / "pwned").string();
    const std::string links[] = {
        R"(https://x.test/a b?q="1";rm -rf ~&$(id))",
        "https://x.test/'single' `touch " + canary + "` | > " + canary,
        "$(touch " + canary + ")",
        "https://x.test/two\nlines\tand\\backslash",
        "-n",
    };
    for (const std::string& url : links) {
        SCOPED_TRACE(url);
        // Removes the previous link's result, so an opener that did not run cannot pass on old
        // output.
        fs::remove(dir_ / "argv");
        d.open_url(url);
        d.wait_for_openers();
        // The first line is the argument count and the rest is the link. A link split at its
        // spaces would show a count above 1, and the link with a newline must come back with that
        // newline in place.
        EXPECT_EQ(read_file(dir_ / "argv"), "1\n" + url);
        EXPECT_EQ(d.last_url(), url);
    }
    EXPECT_FALSE(fs::exists(canary));
    EXPECT_EQ(d.opened_urls().size(), std::size(links));
}

TEST_F(DeviceTest, LinksAreOnlyRecordedUnlessTheOpenerIsAllowed) {
    DeviceOptions o;
    o.url_opener = stand_in_opener().string();
    Device& d = device(o);
    d.open_url("https://x.test/store");
    d.wait_for_openers();
    EXPECT_EQ(d.last_url(), "https://x.test/store");
    EXPECT_FALSE(fs::exists(dir_ / "argv"));
}

TEST_F(DeviceTest, MissingOpenerIsLogged) {
    DeviceOptions o;
    o.start_url_opener = true;
    o.url_opener = (dir_ / "no-such-opener").string();
    Device& d = device(o);
    d.open_url("https://x.test/");
    // Only the start of the message is compared, because the rest holds the path and the system's
    // own error text.
    EXPECT_TRUE(rt_->log().contains("Cannot open \"https://x.test/\": starting"));
    EXPECT_EQ(d.opened_urls().size(), 1u);
}

TEST_F(DeviceTest, AFrontEndsLinkHandlerTakesEveryLinkInsteadOfTheOpener) {
    DeviceOptions o;
    o.start_url_opener = true;
    o.url_opener = stand_in_opener().string();
    Device& d = device(o);
    std::vector<std::string> handed;
    d.set_url_handler([&](const std::string& url) { handed.push_back(url); });
    d.open_url("https://x.test/a b");
    d.open_url("");
    d.wait_for_openers();
    // The empty link is recorded, but open_url returns before it reaches the handler.
    EXPECT_EQ(handed, std::vector<std::string>{"https://x.test/a b"});
    EXPECT_FALSE(fs::exists(dir_ / "argv")) << "no opener started";
    EXPECT_EQ(d.opened_urls().size(), 2u) << "both still recorded";
    d.set_url_handler(nullptr);
    d.open_url("https://x.test/back");
    d.wait_for_openers();
    EXPECT_EQ(read_file(dir_ / "argv"), "1\nhttps://x.test/back") << "the opener again";
}

TEST_F(DeviceTest, QualityLevelIsSetByIndexOfTheProjectsList) {
    Device& d = device();
    ASSERT_EQ(d.quality_names().size(), 6u);
    EXPECT_EQ(d.quality_level(), 5);  // the highest, unless the project says otherwise
    d.set_quality_level(2, false);
    EXPECT_EQ(d.quality_level(), 2);
    EXPECT_EQ(d.quality_name(), "Medium");
    EXPECT_FALSE(d.last_quality_change_was_expensive());
    d.set_quality_level(0);
    EXPECT_TRUE(d.last_quality_change_was_expensive());
    // 6 is one past the last index and -1 is below the first. Both leave level 0 in place and are
    // not counted, so the total below is 2, from the two valid calls.
    for (int bad : {6, -1}) {
        d.set_quality_level(bad);
        EXPECT_EQ(d.quality_level(), 0);
    }
    EXPECT_TRUE(rt_->log().contains("Quality level 6 does not exist (levels 0 to 5); keeping 0"));
    EXPECT_EQ(d.quality_changes(), 2);

    DeviceOptions o;
    o.quality_names = {"Fast", "Fancy"};
    o.quality_level = 0;
    Runtime other(options());
    Device& custom = other.add_module<Device>(o);
    EXPECT_EQ(custom.quality_name(), "Fast");
}

TEST_F(DeviceTest, MemorySizeComesFromMeminfoInMegabytes) {
    // MemTotal is put second to show that other lines are skipped: 4096000 / 1024 = 4000.
    std::ofstream(dir_ / "meminfo") << "MemFree:  1024 kB\nMemTotal:       4096000 kB\n";
    EXPECT_EQ(read_system_memory_mb((dir_ / "meminfo").string()), 4000);
    EXPECT_EQ(read_system_memory_mb((dir_ / "missing").string()), 0);
    EXPECT_EQ(device().system_memory_mb(), 3000);
    Runtime other(options());
    other.log().to_stderr(false);
    // Added without the fixture's helper, so the default of -1 applies and /proc/meminfo is read;
    // the test needs a system that provides it.
    EXPECT_GT(other.add_module<Device>().system_memory_mb(), 0);  // this machine's own
}

TEST_F(DeviceTest, OverlayHoldsOnlyThisFramesLabels) {
    Device& d = device();
    d.set_screen_size(1920, 1080);
    rt_->create_object("Hud").add_component<Hud>();
    rt_->step(1.0f / 60);
    // The second step is the point of the test: without the clearing in gui_begin() there would be
    // two labels, one from each frame.
    rt_->step(1.0f / 60);
    ASSERT_EQ(d.overlay().labels().size(), 1u);
    const Overlay::Label& l = d.overlay().labels()[0];
    EXPECT_EQ(l.text, "16.7 ms (60 fps) frame 2");
    // 1080 * 2 / 100 is 21.6, which integer division cuts to 21.
    EXPECT_EQ(l.font_size, 21);
    EXPECT_EQ(l.rect, (Overlay::Rect{0, 0, 1920, 21}));
    EXPECT_EQ(l.align, Overlay::Align::UpperLeft);
    EXPECT_NE(d.overlay().find("60 fps"), nullptr);
}

TEST_F(DeviceTest, WithoutADeviceHooksDrawOnANullOverlayAndFailuresAreLogged) {
    Hud& hud = rt_->create_object("Hud").add_component<Hud>();
    rt_->step(1.0f / 60);
    rt_->step(1.0f / 60);
    EXPECT_EQ(hud.calls, 2);
    hud.fail = true;
    // The exception must not leave step(): it is caught on the way and ends up as a log line
    // naming the component and hook.
    rt_->step(1.0f / 60);
    EXPECT_TRUE(rt_->log().contains("Error in Hud.OnGUI: no font"));
}

TEST_F(DeviceTest, QuitIsAFlagForTheFrontEnd) {
    Device& d = device();
    EXPECT_FALSE(d.quit_requested());
    d.quit();
    // The step shows that a quit request neither stops the runtime nor is cleared by a frame.
    rt_->step(1.0f / 60);
    EXPECT_TRUE(d.quit_requested());
}

}  // namespace
}  // namespace sortie
