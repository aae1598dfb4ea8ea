// The driver's script language against a small test scene: every command's ok, a fail with its
// line, syntax errors before anything runs, and targets by field, index, child and path.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/driver.h"
#include "app/script.h"
#include "kits/ads/ad_networks.h"
#include "platform/core/event.h"
#include "platform/core/overlay.h"
#include "platform/core/test_support.h"
#include "platform/modules/device.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;

// Runs short driver scripts against small scenes and compares the printed answers, line for line,
// with what is expected. The fixtures write scene, build and asset files into a temporary
// directory. A script is then parsed whole, a new Game is created from those files with two test
// behaviours registered, and the script runs against it. The result code tells the outcomes apart:
// -1 for a script that does not parse, 1 for a command that failed while running, 0 for success.
// Scripts reach the behaviours through the names they bind, so those names, the starting values
// and the scene layout are all part of the expected texts.
struct Panelist : Behaviour {
    std::int32_t EnemiesCount = 0;
    // The starting value behind the expected answers: 1.5 less Damage 0.5 reads back as 1, and
    // less Damage 1 as 0.5. Both results are exact in a float, so they print without a rounding
    // tail.
    float speed = 1.5f;
    std::string title = "T";
    bool armed = false;
    Ref<GameObject> CompletePenal;
    std::vector<Ref<GameObject>> Levels;
    // Two elements, so that a script can change one and show that the other stays: setting index 1
    // to 7 makes the whole array print as [3, 7].
    std::vector<std::int32_t> levelEnemies{3, 5};
    Event done;
    std::vector<std::string> calls;
    // Scripts and scene files find members by these strings, not by the C++ names. A name that is
    // not bound, such as "nothing", is answered with "Panelist has no field".
    static void bind(Binder<Panelist>& b) {
        b.field("EnemiesCount", &Panelist::EnemiesCount);
        b.field("speed", &Panelist::speed);
        b.field("title", &Panelist::title);
        b.field("armed", &Panelist::armed);
        b.field("CompletePenal", &Panelist::CompletePenal);
        b.field("Levels", &Panelist::Levels);
        b.field("levelEnemies", &Panelist::levelEnemies);
        b.field("done", &Panelist::done);
        b.method("EnemyDead", &Panelist::EnemyDead);
        b.method("SelectEnv", &Panelist::SelectEnv);
        b.method("Damage", &Panelist::Damage);
        b.method("Rename", &Panelist::Rename);
        b.method("Wake", &Panelist::Wake);
    }
    void EnemyDead() { ++EnemiesCount; }
    // The int parameter matters: passing the string "x" must fail with a message that names the
    // type this method takes.
    void SelectEnv(int i) { EnemiesCount = i; }
    // Reached both by `call Panelist.Damage` and by `send /Manager Damage`. The float parameter is
    // also what makes an argument of 1e300 fail the range check before the method runs.
    void Damage(float d) { speed -= d; }
    void Rename(const std::string& s) { title = s; }
    void Wake() { log("Panelist woke"); }
    // Schedules the log line two seconds after start, which gives the wait commands something that
    // is not true yet at boot. Scripts that look for "Panelist woke" must let at least that much
    // game time pass.
    void start() override { invoke("Wake", 2.0); }
};

// Steers what the platform shows, as game code would: full-screen ads, a banner, the overlay,
// device settings, and destroying objects.
struct Stage : Behaviour {
    // Off at first, so that an overlay expectation straight after boot finds nothing. Once a
    // script sets it, a frame has to run before the label exists, because on_gui does the drawing.
    bool drawing = false;
    // Refers to another object in the scene so that targets can be followed through it, as in
    // Stage.target.child[0]. After that object is destroyed, the reference reads as empty.
    Ref<GameObject> target;
    // Kept in a field because the on_loaded callback reads it through `this`, which may happen
    // after Interstitial has returned.
    std::shared_ptr<NetworkAd> ad;
    static void bind(Binder<Stage>& b) {
        b.field("drawing", &Stage::drawing);
        b.field("target", &Stage::target);
        b.method("Drop", &Stage::Drop);
        b.method("Interstitial", &Stage::Interstitial);
        b.method("Banner", &Stage::Banner);
        b.method("Settle", &Stage::Settle);
        b.method("Say", &Stage::Say);
    }
    // Dereferences its argument, so the script has to name an object that exists. Scripts run one
    // frame after this call before they expect the object to be gone.
    void Drop(GameObject* o) { runtime().destroy(*o); }
    void Interstitial() {
        ad = runtime().module<AdNetworks>()->create_interstitial("test");
        // Set before the request is made, so that the callback is in place whenever loading
        // finishes. The ad therefore shows itself on load, and scripts wait 1.5 seconds before
        // they expect the screen to be covered.
        ad->on_loaded = [this] { ad->show_full_screen(); };
        ad->request();
    }
    // Keeps no handle to the banner it requests. Position and size are what the expectations read
    // back: "Bottom Smart" once it is shown, 1.5 seconds later in the scripts.
    void Banner() {
        runtime()
            .module<AdNetworks>()
            ->create_banner("test", BannerSize::Smart, BannerPosition::Bottom)
            ->request();
    }
    // Each value differs from what a new game reports (quality 5, pointer free, frame rate -1), so
    // an expectation that passes after this call cannot be passing on the defaults.
    void Settle() {
        Device* d = runtime().module<Device>();
        d->set_quality_level(2);
        d->set_pointer_lock(PointerLock::Locked);
        d->set_target_frame_rate(30);
    }
    void Say(const std::string& s) { log(s); }
    // Draws afresh whenever it is called with `drawing` set. The rectangle, text size and colour
    // come back unchanged in the answer to `get overlay`, so changing them here means changing
    // that expected line too.
    void on_gui(Overlay& o) override {
        if (drawing)
            o.label({10, 20, 300, 40}, "Mission complete", 24, Overlay::Align::UpperLeft,
                    Color{1, 0.5f, 0, 1});
    }
};

struct DriverTest : ::testing::Test {
    test::TempDir dir;
    void SetUp() override {
        // The order gives the build indices: Start is 0 and Second is 1, which is the "0 to 1"
        // that the messages about a bad index quote.
        dir.write_build({"Start", "Second"});
        // Two Panelists, one on the active Manager and one on the inactive Spare, let the tests
        // tell shown from hidden behaviours and Panelist from Panelist#2. The objects under Canvas
        // have no RectTransform, which is why clicking Level0 is an error here. "Main Panel" has a
        // space so that its path needs quotes.
        write("Start.json", R"({"objects": [
          {"name": "Canvas", "children": [
            {"name": "CompletePenal", "active": false, "children": [{"name": "Title"}, {"name": "Next"}]},
            {"name": "Level0"}, {"name": "Level1"}, {"name": "Main Panel"}]},
          {"name": "Manager", "components": [{"class": "Panelist", "CompletePenal": "Canvas/CompletePenal",
             "Levels": ["Canvas/Level0", "Canvas/Level1"],
             "done": [{"target": "Canvas/CompletePenal", "op": "SetActive", "arg": true}]}]},
          {"name": "Spare", "active": false, "components": [{"class": "Panelist", "title": "spare"}]},
          {"name": "Volume", "components": [{"class": "Slider"}]}
        ]})");
        // Has its own title, and leaves EnemiesCount at 0, so that a test can tell this Panelist
        // from the one in Start when both scenes are loaded.
        write(
            "Second.json",
            R"({"objects": [{"name": "Other", "components": [{"class": "Panelist", "title": "second"}]}]})");
    }
    // Writing a name a second time replaces the file, which is how single tests and the derived
    // fixture swap in their own scenes. Files have to be written before run(), since that creates
    // the game from them.
    void write(const std::string& n, const std::string& text) { dir.write(n, text); }

    // Runs a script; returns its output and sets `rc`. `prepare` sees the game before the script.
    std::string run(const std::string& text, int& rc, const DriveOptions& options = {},
                    const std::function<void(Game&)>& prepare = {}) {
        std::vector<Command> script;
        ScriptError err;
        std::ostringstream out;
        // The whole script is parsed before a game exists. A mistake on the last line therefore
        // leaves no "ok" from the lines before it, and the text has the same "fail LINE: message"
        // form as a failure while running.
        if (!parse_script(text, script, err)) {
            rc = -1;
            return "fail " + std::to_string(err.line) + ": " + err.message + "\n";
        }
        GameOptions go;
        go.scenes_dir = dir.path();
        // The scene files name these classes, so the types go in with the options, before the game
        // is created and a scene is loaded.
        go.extra_types = [](TypeRegistry& t) {
            t.add<Panelist>("Panelist");
            t.add<Stage>("Stage");
        };
        std::vector<SceneProblem> problems;
        auto game = Game::create(std::move(go), problems);
        // A problem in the scene data marks the test as failed but does not stop it, so the
        // script's own output can still be compared.
        for (auto& p : problems)
            ADD_FAILURE() << p.to_string();
        // Turns off the copy of the log that goes to stderr. The lines are still recorded, as the
        // `expect log` commands depend on them.
        game->runtime().log().to_stderr(false);
        // Runs before the first command, so before `boot`; a test can place saved values here that
        // the scripts then read.
        if (prepare) prepare(*game);
        rc = run_script(*game, script, options, out);
        return out.str();
    }
    // Puts the output in the failure message, so a broken script shows the line it stopped at. It
    // returns the output either way, for callers that compare it as well.
    std::string run_ok(const std::string& text) {
        int rc = 0;
        std::string out = run(text, rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
};

TEST_F(DriverTest, CommandsAnswerOkAndQueriesTheirValue) {
    // EnemiesCount goes 0, 1, 4, then 9. After Second is added to the loaded scenes, the
    // expectation of 9 also checks that a plain `Panelist` still means the one from Start, because
    // Second's holds 0. The last wait is long enough for the log line that start() schedules two
    // seconds ahead.
    const std::string out = run_ok(R"(# a comment line

boot
expect scene Start
get Panelist.EnemiesCount
call Panelist.EnemyDead
call Panelist.SelectEnv 4
call Panelist.Damage 0.5
call Panelist.Rename "a \"quoted\" name"
get Panelist.title
get Panelist.speed
set Panelist.EnemiesCount 9
set Panelist.levelEnemies[1] 7
get Panelist.levelEnemies
set Panelist.CompletePenal /Canvas/Level0
expect same Panelist.CompletePenal /Canvas/Level0
set Panelist.CompletePenal none
get Panelist.CompletePenal
pref set Coins int 5
pref set Ratio float 0.75
pref set Name string "T"
pref get Coins
pref get Ratio
pref get Name
pref get Nothing
expect pref Ratio = 0.75
expect pref Coins >= 5
expect pref Nothing absent
pref clear
expect pref Coins absent
load Second additive
frames 1
expect scene Second
expect Panelist.EnemiesCount = 9
expect Panelist.title != "x"
wait 2
expect log "Panelist woke"
expect no-log "never written"
expect timescale = 1
)");
    // One answer for each command; the comment line and the blank line at the top of the script
    // print nothing. A plain "ok" answers commands without a value, while queries add theirs:
    // strings quoted and escaped, prefs preceded by their type.
    EXPECT_EQ(
        out,
        "ok\nok\nok 0\nok\nok\nok\nok\nok \"a \\\"quoted\\\" name\"\nok 1\nok\nok\nok [3, 7]\n"
        "ok\nok\nok\nok none\nok\nok\nok\nok int 5\nok float 0.75\nok string \"T\"\nok absent\n"
        "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n");
}

TEST_F(DriverTest, TargetsByFieldIndexChildParentPathAndComponent) {
    // Child and array indices start at 0 but #N starts at 1, so Panelist#2 is the second one, on
    // Spare. The later lines separate an object's own flag from its visibility: with /Canvas
    // hidden, CompletePenal still counts as active while its child Title counts as hidden.
    run_ok(R"(boot
expect inactive Panelist.CompletePenal
expect same Panelist.Levels[1] /Canvas/Level1
expect same Panelist.CompletePenal.child[1] /Canvas/CompletePenal/Next
expect same Panelist.Levels[0].parent /Canvas
expect same Panelist.Levels[0].parent.child[0] Panelist.CompletePenal
expect same "/Canvas/Main Panel" /Canvas.child[3]
expect same /Manager:Panelist Panelist
expect same Panelist#2 /Spare:Panelist
get Panelist#2.title
show Panelist.CompletePenal
expect shown /Canvas/CompletePenal/Title
hide /Canvas
expect hidden /Canvas/CompletePenal/Title
expect active /Canvas/CompletePenal
set /Manager.position "1, 2.5, -3"
expect /Manager.position.y = 2.5
expect /Manager.position.z < -2
expect /Manager.position.x >= 1
)");
}

TEST_F(DriverTest, HiddenBehavioursAreFoundWhenNoneIsShown) {
    // Shown behaviours are numbered before hidden ones. With Manager hidden neither Panelist is
    // shown, so scene order decides and Manager's comes first. Showing Spare moves its Panelist to
    // the front, and Manager's becomes #2.
    run_ok(R"(boot
hide /Manager
expect Panelist.title = "T"
expect Panelist#2.title = "spare"
show /Spare
expect Panelist.title = "spare"
expect Panelist#2.title = "T"
)");
}

TEST_F(DriverTest, MessagesAndEventsReachTheGame) {
    // Damage takes the speed from 1.5 to 0.5. A message that no behaviour handles is still
    // answered with ok, unlike `call`, whose target has to resolve. The last call goes through a
    // field to a method of the object it refers to.
    run_ok(R"(boot
send /Manager Damage 1
expect Panelist.speed = 0.5
send /Manager NoSuchMessage
call Panelist.CompletePenal.SetActive true
expect shown /Canvas/CompletePenal
)");
}

TEST_F(DriverTest, FirstFailureStopsWithItsLineAndTheActualValue) {
    struct Case {
        const char* script;
        const char* last_line;
    };
    // The first case has a valid command after the failing one: were it to run, the last line
    // would be "ok" and not the failure. The others each fail on their last line, and the messages
    // quote the target as the script wrote it or the value that was found.
    const Case cases[] = {
        {"boot\nexpect Panelist.EnemiesCount = 3\nboot\n", "fail 2: Panelist.EnemiesCount is 0"},
        {"boot\nget Nobody.x\n", "fail 2: no class \"Nobody\""},
        {"get Panelist.title\n", "fail 1: no Panelist in the loaded scenes"},
        {"boot\nget Panelist.nothing\n",
         "fail 2: \"Panelist.nothing\": Panelist has no field \"nothing\""},
        {"boot\nget Panelist.Levels[5]\n",
         "fail 2: \"Panelist.Levels[5]\": index 5 is outside the array of 2"},
        {"boot\nget Panelist.CompletePenal.child[9]\n",
         "fail 2: \"Panelist.CompletePenal.child[9]\": \"CompletePenal\" has 2 children"},
        {"boot\nexpect shown /Canvas/Nowhere\n",
         "fail 2: no object at \"/Canvas/Nowhere\" in the loaded scenes"},
        {"boot\nexpect shown Panelist.CompletePenal\n",
         "fail 2: \"Panelist.CompletePenal\" is hidden"},
        {"boot\ncall Panelist.SelectEnv \"x\"\n",
         "fail 2: Panelist.SelectEnv takes an int, not the string \"x\""},
        {"boot\nset Panelist.EnemiesCount many\n", "fail 2: \"many\" is not a 32-bit integer"},
        {"boot\nload Nowhere\n", "fail 2: no scene \"Nowhere\" in the build list"},
        {"boot\nwait-until pref Done = 1 0.5\n",
         "fail 2: timed out after 0.5 s: pref Done is absent"},
        {"boot\nexpect log \"never\"\n", "fail 2: no log line has \"never\""},
        {"boot\nclick /Canvas/Level0\n", "fail 2: \"/Canvas/Level0\" has no RectTransform"},
        {"boot\ntap 10 high\n",
         "fail 2: a pixel of this 1920 x 1080 screen is X from 0 to 1920 and Y from 0 to 1080, "
         "not 10, high"},
        {"boot\nset /Manager.position.y 3\n",
         "fail 2: \"/Manager.position.y\" is part of a vector: set the whole vector"},
        {"boot\nget /Manager.position.w\n",
         "fail 2: \"/Manager.position.w\": a vec3 has no field \"w\""},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = run(c.script, rc);
        EXPECT_EQ(rc, 1) << c.script;
        // Taking the last character off an empty string is undefined, so the case has to end here
        // when nothing was printed.
        ASSERT_FALSE(out.empty()) << c.script;
        // Drops the final newline so that the search finds the one before the last line. In
        // "ok\nfail 2: x\n" it is found at 2 and the text from 3 is kept. With a single line
        // nothing is found, and npos + 1 wraps to 0, which keeps the whole string.
        out.pop_back();
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.last_line) << c.script;
    }
}

// Every number the driver converts is checked against the range of what it becomes, so a huge
// index, count or duration fails naming that range instead of wrapping, truncating or hanging.
TEST_F(DriverTest, NumbersOutsideTheirRangeFailNamingTheRange) {
    struct Case {
        const char* script;
        const char* last_line;
    };
    // The first two numbers are 2^32 + 1 and 2^32, which would become 1 and 0 in 32 bits. They are
    // still valid whole numbers, so the answer is that there are just 2 Panelists, while twenty
    // nines do not parse as #N at all. The upper limits are one day in seconds (86400) and a
    // thousand times that in frames. 2147483648 is 2^31, one more than a signed 32-bit integer
    // holds.
    const Case cases[] = {
        // #N past 32 bits once wrapped to the first behaviour, or to before the first.
        {"boot\nget Panelist#4294967297.title\n", "fail 2: only 2 Panelist in the loaded scenes"},
        {"boot\nget Panelist#4294967296.title\n", "fail 2: only 2 Panelist in the loaded scenes"},
        {"boot\nget Panelist#99999999999999999999.title\n",
         "fail 2: \"Panelist#99999999999999999999\": N in #N is a whole number of at least 1"},
        {"boot\nget Panelist#0.title\n",
         "fail 2: \"Panelist#0\": N in #N is a whole number of at least 1"},
        // A build index past 32 bits once loaded scene 0.
        {"boot\nload 4294967296\n",
         "fail 2: no scene at build index 4294967296; the build list holds 0 to 1"},
        {"boot\nload -1 additive\n",
         "fail 2: no scene at build index -1; the build list holds 0 to 1"},
        // A wait too long for any frame count did nothing.
        {"boot\nwait 1e300\n", "fail 2: wait takes 0 to 86400 seconds"},
        {"boot\nwait -0.5\n", "fail 2: wait takes 0 to 86400 seconds"},
        {"boot\nwait-until pref Done = 1 1e300\n",
         "fail 2: a wait-until timeout is 0 to 86400 seconds, not \"1e300\""},
        {"boot\nwait-until shown /Canvas soon\n",
         "fail 2: a wait-until timeout is 0 to 86400 seconds, not \"soon\""},
        {"boot\nframes 9223372036854775807\n",
         "fail 2: frames takes a whole number from 0 to 86400000"},
        // Floats: a double past a float's range is no float at all.
        {"boot\ncall Panelist.Damage 1e300\n",
         "fail 2: \"1e300\" is beyond a float's range (-3.4e38 to 3.4e38)"},
        {"boot\npref set Ratio float -1e39\n",
         "fail 2: \"-1e39\" is beyond a float's range (-3.4e38 to 3.4e38)"},
        {"boot\ninput axis Horizontal 1e300\n",
         "fail 2: \"1e300\" is beyond a float's range (-3.4e38 to 3.4e38)"},
        {"boot\nslide /Volume 1e39\n",
         "fail 2: \"1e39\" is beyond a float's range (-3.4e38 to 3.4e38)"},
        {"boot\npref set Coins int 2147483648\n", "fail 2: \"2147483648\" is not a 32-bit integer"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = run(c.script, rc);
        // The script is part of the message because all cases share this line, and the output
        // shows how far the case got.
        EXPECT_EQ(rc, 1) << c.script << out;
        ASSERT_FALSE(out.empty()) << c.script;
        out.pop_back();
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.last_line) << c.script;
    }
}

TEST_F(DriverTest, ACountOfAdsOutsideItsRangeIsASyntaxError) {
    // These counts are rejected by the parser, hence -1 and no "ok" before the message. In the
    // wait-until case 1.5 is the count and 3 the timeout, and the usage shown is still that of
    // `expect`.
    for (const char* script :
         {"expect ad-shown video 1e300\n", "expect ad-shown video -1\n",
          "expect ad-shown video 2147483648\n", "wait-until ad-shown video 1.5 3\n"}) {
        int rc = 0;
        EXPECT_EQ(run(script, rc),
                  "fail 1: usage: expect ad-shown interstitial|video|rewarded N (N from 0 to "
                  "2147483647)\n")
            << script;
        EXPECT_EQ(rc, -1) << script;
    }
    // Zero is the low end of the range and is accepted. No ad has been shown, so both conditions
    // hold at once and the timeout of 1 second is not needed.
    run_ok("boot\nexpect ad-shown video 0\nwait-until ad-shown interstitial 0 1\n");
}

TEST_F(DriverTest, AFrameBudgetStopsTheScriptWhereItIsSpent) {
    DriveOptions budget;
    budget.frame_budget = 10;
    int rc = 0;
    EXPECT_EQ(run("boot\nframes 4\nframes 6\nwait 1\nframes 1\n", rc, budget),
              "ok\nok\nok\nfail 4: the frame budget of 10 frames is spent\n");
    EXPECT_EQ(rc, 1);
}

// Whatever the scene or the save holds, one command answers with one line that carries no
// control characters to the terminal.
TEST_F(DriverTest, AnswersEscapeNewlinesAndControlCharacters) {
    write("Second.json", R"({"objects": [{"name": "Other\nRow", "children": [{"name": "a\tb"}],
        "components": [{"class": "Panelist", "title": "two\nlines\u001b[31m\\n"}]}]})");
    // Also the C1 control CSI (U+009B, an escape sequence's introducer) and a byte that is no
    // UTF-8.
    const auto save = [](Game& g) {
        g.runtime().store().set_string("Name", "x\r\ny\u0007");
        // The literal is split because a hex escape takes every hex digit that follows, and the
        // "b" after \x9b is one. The bytes c2 9b are U+009B in UTF-8, whereas ff cannot occur in
        // UTF-8 at all.
        g.runtime().store().set_string("Odd",
                                       "a\xc2\x9b"
                                       "b\xff");
    };
    int rc = 0;
    // Panelist#2 is the one in Second here: it is shown, so it is numbered before the hidden one
    // on Spare. The last expectation is meant to fail, to check that failure messages are escaped
    // in the same way as answers.
    const std::string out = run(R"(boot
load Second additive
frames 1
get Panelist#2.title
pref get Name
pref get Odd
dump Panelist#2
expect Panelist#2.title = "plain"
)",
                                rc, {}, save);
    EXPECT_EQ(out,
              "ok\nok\nok\n"
              "ok \"two\\nlines\\x1b[31m\\\\n\"\n"
              "ok string \"x\\r\\ny\\x07\"\n"
              "ok string \"a\\u009bb\\xff\"\n"
              "ok\nOther\\nRow (shown) : Panelist\n  a\\tb (shown)\n"
              "fail 8: Panelist#2.title is \"two\\nlines\\x1b[31m\\\\n\"\n");
}

TEST_F(DriverTest, SyntaxErrorsFailBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Several cases have valid lines before the bad one, to show that those do not run. The rest
    // leave out a word, add one too many, or give a value outside the allowed set, and are
    // answered with the usage of that very command.
    const Case cases[] = {
        {"boot\nfly away\n", "fail 2: unknown command \"fly\""},
        {"boot\nboot\ncall \"unterminated\n", "fail 3: unterminated quoted word"},
        {"frames\n", "fail 1: usage: frames N"},
        {"toggle X maybe\n", "fail 1: usage: toggle TARGET on|off"},
        {"pref set K long 5\n", "fail 1: usage: pref set KEY int|float|string VALUE"},
        {"expect banner waving\n",
         "fail 1: usage: expect banner shown|hidden|none | expect banner shown POSITION [SIZE] "
         "(POSITION: Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight; SIZE: Standard, "
         "MediumRectangle, Smart)"},
        {"expect Panelist.x ~ 3\n", "fail 1: unknown expectation \"Panelist.x\""},
        {"wait-until\n", "fail 1: usage: wait-until CONDITION [TIMEOUT]"},
        {"tap 5\n", "fail 1: usage: tap | tap X Y"},
        {"log forget\n", "fail 1: usage: log clear"},
        {"expect pressable\n", "fail 1: usage: expect pressable TARGET"},
        {"expect gone A B\n", "fail 1: usage: expect gone TARGET"},
        {"expect hit 1 2\n", "fail 1: usage: expect hit X Y TARGET"},
        {"expect text X ~ \"a\"\n", "fail 1: usage: expect text TARGET =|!= \"TEXT\""},
        {"expect alpha X 0.5\n", "fail 1: usage: expect alpha TARGET OP VALUE"},
        {"expect count Enemy\n", "fail 1: usage: expect count CLASS OP VALUE"},
        {"expect quality 2\n", "fail 1: usage: expect quality OP VALUE"},
        {"expect fps-target = \n", "fail 1: usage: expect fps-target OP VALUE"},
        {"expect pointer hidden\n", "fail 1: usage: expect pointer locked|confined|free"},
        {"expect audible\n", "fail 1: usage: expect audible CLIP [left|right|centre]"},
        {"expect audible theme up\n", "fail 1: usage: expect audible CLIP [left|right|centre]"},
        {"expect inaudible\n", "fail 1: usage: expect inaudible CLIP"},
        {"expect overlay a b\n", "fail 1: usage: expect overlay \"TEXT\""},
        {"expect log \"x\" -1\n",
         "fail 1: usage: expect log \"TEXT\" [N] (N from 0 to 2147483647)"},
        {"expect log \"x\" 1e300\n",
         "fail 1: usage: expect log \"TEXT\" [N] (N from 0 to 2147483647)"},
        {"expect banner shown Middle\n",
         "fail 1: usage: expect banner shown|hidden|none | expect banner shown POSITION [SIZE] "
         "(POSITION: Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight; SIZE: Standard, "
         "MediumRectangle, Smart)"},
        {"tap-at 5 5\n", "fail 1: unknown command \"tap-at\": click TARGET or tap X Y"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = run(c.script, rc);
        EXPECT_EQ(rc, -1) << c.script;
        // Compares the whole output and not just its last line, so an "ok" from an earlier command
        // would fail the test.
        EXPECT_EQ(out, std::string(c.message) + "\n");
    }
}

TEST_F(DriverTest, WaitUntilStepsUntilTheConditionHolds) {
    // The line is logged two seconds after start, so the condition is false at first and frames
    // have to be stepped until it holds, well within the 5 second timeout. The second command
    // checks that waiting left the line in the log.
    run_ok(R"(boot
wait-until log "Panelist woke" 5
expect log "Panelist woke"
)");
}

TEST_F(DriverTest, DumpPrintsTheTreeAfterItsOk) {
    // The tree comes after the "ok" line, indented by two spaces for each level. Title and Next
    // are not switched off themselves; they read as hidden because their parent is inactive.
    const std::string out = run_ok("boot\ndump Panelist.CompletePenal\nexpect scene Start\n");
    EXPECT_EQ(out, "ok\nok\nCompletePenal (hidden)\n  Title (hidden)\n  Next (hidden)\nok\n");
}

// The last line a script printed.
std::string last_line(std::string out) {
    // Taken by value, so trimming leaves the caller's output as it was. The check lets an empty
    // output through as an empty line, which then shows up as a plain mismatch.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.rfind('\n') + 1);
}

// A screen of controls where each is out of a finger's reach for its own reason, a speaker, and
// an object turned and scaled, on a 1920 x 1080 canvas at scale 1.
struct ScreenTest : DriverTest {
    void SetUp() override {
        // Has to come first: it writes the two-scene build list, and the build.json written next
        // replaces that with Screen alone. In the other order the scripts would boot Start.
        DriverTest::SetUp();
        write("build.json", R"({"scenes": ["Screen"]})");
        // Both sprites exist so that a field can be changed from one to the other, and the clips
        // so that one can be heard while the other is silent. Names missing from this list are
        // script errors, which the failure tables rely on.
        write("assets.json", R"({"assets": [
          {"name": "logo", "kind": "sprite", "width": 64, "height": 64},
          {"name": "sound_off", "kind": "sprite", "width": 64, "height": 64},
          {"name": "theme", "kind": "clip", "length": 10},
          {"name": "click", "kind": "clip", "length": 0.2}]})");
        // Positions are offsets from the centre of the parent, and pixel Y grows upward: Play at
        // (0, 300) lies at 960 + 0, 540 + 300 = 960, 840. Popup is 600 x 300 around the same point
        // and comes later among its siblings, so it covers Play when shown. Its Close button is
        // 100 lower, at 960, 740, below Play's bottom edge at 790. Bare has a Button but no
        // graphic that could take a tap.
        write("Screen.json", R"({"objects": [
          {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
            {"name": "Play", "components": [
              {"class": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [200, 100]},
              {"class": "Image", "sprite": "logo"},
              {"class": "Button", "onClick": [{"target": "Canvas/Played", "op": "SetActive", "arg": true}]}],
             "children": [{"name": "Caption", "components": [
               {"class": "RectTransform", "sizeDelta": [100, 40]}, {"class": "Text", "text": "Play"}]}]},
            {"name": "Played", "active": false},
            {"name": "Locked", "components": [
              {"class": "RectTransform", "anchoredPosition": [-400, 0]}, {"class": "Image"},
              {"class": "Button", "enabled": false,
               "onClick": [{"target": "Canvas/Played", "op": "SetActive", "arg": true}]}]},
            {"name": "Off", "components": [
              {"class": "RectTransform", "anchoredPosition": [400, 0]}, {"class": "Image"},
              {"class": "Button", "interactable": false}]},
            {"name": "Group", "components": [
              {"class": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [300, 100]},
              {"class": "CanvasGroup", "alpha": 0.5, "interactable": false}],
             "children": [{"name": "Inner", "components": [{"class": "RectTransform"},
               {"class": "Image", "color": [1, 1, 1, 0.5]}, {"class": "Button"}]}]},
            {"name": "Bare", "components": [
              {"class": "RectTransform", "anchoredPosition": [-400, 300]}, {"class": "Button"}]},
            {"name": "Popup", "active": false, "components": [
              {"class": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [600, 300]},
              {"class": "Image"}],
             "children": [{"name": "Close", "components": [
               {"class": "RectTransform", "anchoredPosition": [0, -100]}, {"class": "Image"},
               {"class": "Button", "onClick": [{"target": "Canvas/Popup", "op": "SetActive", "arg": false}]}]}]}
          ]},
          {"name": "Speaker", "components": [{"class": "AudioSource", "clip": "theme", "loop": true}]},
          {"name": "Quiet", "components": [{"class": "AudioSource", "clip": "click", "playOnAwake": false}]},
          {"name": "Mover", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
           "children": [{"name": "Arm", "position": [0, 0, 1]}]},
          {"name": "Stage", "components": [{"class": "Stage", "target": "Mover"}]}
        ]})");
    }

    // Each script's last line is its failure.
    struct Case {
        const char* script;
        const char* last_line;
    };
    // Each case gets a game of its own, so what one script shows, hides or destroys cannot affect
    // the next. Just the last line is compared; the answers before it appear in the message if the
    // result code is wrong.
    void expect_failures(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            int rc = 0;
            const std::string out = run(c.script, rc);
            EXPECT_EQ(rc, 1) << c.script << out;
            EXPECT_EQ(last_line(out), c.last_line) << c.script;
        }
    }
};

TEST_F(ScreenTest, ClicksAndTapsGoWhereAFingerLands) {
    // Played is the witness: Play's button switches it on, so its state tells whether a tap got
    // through. Clicking Caption works because the tap goes up to the button it sits in. With Popup
    // open the same spot belongs to Popup, and the click leaves Played hidden until 960, 740 has
    // closed it.
    const std::string out = run_ok(R"(boot
expect pressable /Canvas/Play
click /Canvas/Play/Caption
expect shown /Canvas/Played
hide /Canvas/Played
show /Canvas/Popup
expect not-pressable /Canvas/Play
expect hit 960 840 /Canvas/Popup
click /Canvas/Play
expect hidden /Canvas/Played
tap 960 740
expect hidden /Canvas/Popup
tap 960 840
expect shown /Canvas/Played
click /Canvas/Locked
click /Canvas/Bare
tap 5 5
tap 560 540
hide /Canvas
click /Canvas/Play
)");
    // A tap that reaches nothing useful is still "ok", with the reason after "ignored", so the
    // script goes on. `click` speaks of the element it was given, as in "not interactable", while
    // `tap` has just a pixel and so names the control it found there, /Canvas/Locked.
    EXPECT_EQ(out,
              "ok\nok\nok\nok\nok\nok\nok\nok\nok ignored: covered by /Canvas/Popup\nok\nok\nok\n"
              "ok\nok\nok ignored: not interactable\nok ignored: nothing at its centre takes "
              "taps\nok ignored: nothing takes taps there\nok ignored: /Canvas/Locked is not "
              "interactable\nok\nok ignored: not shown\n");
}

// Interactable is the control's own state: a disabled behaviour or a switched-off group refuses
// even while its panel is hidden, which is what a locked chapter button reads as.
TEST_F(ScreenTest, InteractableIsWhatTheControlWouldTake) {
    // The three refusals have different causes: Locked's behaviour is disabled, Off's own flag is
    // false, and Inner is refused by the CanvasGroup on its parent. Close is accepted although
    // Popup is inactive. Hiding the canvas changes neither answer for Locked and Play, but it does
    // make Play not pressable.
    run_ok(R"(boot
expect interactable /Canvas/Play
expect not-interactable /Canvas/Locked
expect not-interactable /Canvas/Off
expect not-interactable /Canvas/Group/Inner
expect interactable /Canvas/Popup/Close
hide /Canvas
expect not-interactable /Canvas/Locked
expect interactable /Canvas/Play
expect not-pressable /Canvas/Play
)");
}

TEST_F(ScreenTest, TheScreenAndTheSpeakerAreRead) {
    // Inner's alpha is its image's 0.5 times its group's 0.5, so 0.25. The frame after setting
    // `drawing` is needed for the label to be drawn, and each ad gets 1.5 seconds to load. At the
    // end the interstitial covers the screen, so both the click and the tap on Play are ignored
    // and Played stays hidden.
    const std::string out = run_ok(R"(boot
expect playing /Speaker
expect not-playing /Quiet
expect audible theme
expect audible theme centre
expect inaudible click
expect alpha /Canvas/Group/Inner = 0.25
expect alpha /Canvas/Play >= 1
set Stage.drawing true
frames 1
expect overlay "complete"
get overlay
call Stage.Settle
expect quality = 2
expect quality = Medium
expect quality < 3
expect pointer locked
expect fps-target = 30
call Stage.Banner
wait 1.5
expect banner shown Bottom
expect banner shown Bottom Smart
call Stage.Interstitial
wait 1.5
expect not-pressable /Canvas/Play
click /Canvas/Play
tap 960 840
expect hidden /Canvas/Played
)");
    // The last three answers show that a full-screen ad is reported in the same words for an
    // element and for a pixel, and that being blocked by it is not a failure.
    EXPECT_EQ(out,
              "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n"
              "ok \"Mission complete\" at (10, 20, 300, 40) size 24 colour (1, 0.5, 0, 1)\n"
              "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n"
              "ok ignored: under an ad\nok ignored: under an ad\nok\n");
}

TEST_F(ScreenTest, ScreenExpectationsNameWhatIsThere) {
    // At 960, 840 the topmost target is Caption and not Play, since a child lies over its parent's
    // image. Pixels run up to and including 1920 and 1080, so 1921 is refused. An unknown clip is
    // an error even for `inaudible`, which a misspelt name would otherwise satisfy, and an unknown
    // quality name is an error too, not a comparison that fails.
    expect_failures({
        {"boot\nexpect interactable /Canvas/Locked\n",
         "fail 2: \"/Canvas/Locked\" is not interactable: its Button is disabled"},
        {"boot\nexpect interactable /Canvas/Off\n",
         "fail 2: \"/Canvas/Off\" is not interactable: its Button is not interactable"},
        {"boot\nexpect interactable /Canvas/Group/Inner\n",
         "fail 2: \"/Canvas/Group/Inner\" is not interactable: the CanvasGroup on /Canvas/Group "
         "is not interactable"},
        {"boot\nexpect not-interactable /Canvas/Play\n",
         "fail 2: \"/Canvas/Play\" is interactable"},
        {"boot\nexpect interactable /Speaker\n",
         "fail 2: \"/Speaker\" has no Button, Toggle, Slider or InputField"},
        {"boot\nshow /Canvas/Popup\nexpect pressable /Canvas/Play\n",
         "fail 3: \"/Canvas/Play\" is not pressable: covered by /Canvas/Popup"},
        {"boot\nexpect pressable /Canvas/Popup/Close\n",
         "fail 2: \"/Canvas/Popup/Close\" is not pressable: not shown"},
        {"boot\nexpect pressable /Canvas/Bare\n",
         "fail 2: \"/Canvas/Bare\" is not pressable: nothing at its centre takes taps"},
        {"boot\nexpect pressable /Canvas/Off\n",
         "fail 2: \"/Canvas/Off\" is not pressable: not interactable (its Button is not "
         "interactable)"},
        {"boot\nexpect not-pressable /Canvas/Play\n",
         "fail 2: \"/Canvas/Play\" is pressable at 960, 840"},
        {"boot\ncall Stage.Interstitial\nwait 1.5\nexpect pressable /Canvas/Play\n",
         "fail 4: \"/Canvas/Play\" is not pressable: under an ad"},
        {"boot\nexpect pressable /Speaker\n", "fail 2: \"/Speaker\" has no RectTransform"},
        {"boot\nexpect hit 960 840 /Canvas/Locked\n",
         "fail 2: the topmost raycast target at 960, 840 is /Canvas/Play/Caption"},
        {"boot\nexpect hit 5 5 /Canvas/Play\n", "fail 2: no raycast target at 5, 5"},
        {"boot\nexpect hit 1921 5 /Canvas/Play\n",
         "fail 2: a pixel of this 1920 x 1080 screen is X from 0 to 1920 and Y from 0 to 1080, "
         "not 1921, 5"},
        {"boot\ntap -1 5\n",
         "fail 2: a pixel of this 1920 x 1080 screen is X from 0 to 1920 and Y from 0 to 1080, "
         "not -1, 5"},
        {"boot\nexpect alpha /Canvas/Group/Inner = 0.5\n",
         "fail 2: the alpha of \"/Canvas/Group/Inner\" is 0.25"},
        {"boot\nexpect alpha /Speaker = 1\n", "fail 2: \"/Speaker\" has no Text or Image"},
        {"boot\nexpect playing /Quiet\n", "fail 2: \"/Quiet\" is not playing \"click\""},
        {"boot\nexpect not-playing /Speaker\n", "fail 2: \"/Speaker\" is playing \"theme\""},
        {"boot\nexpect audible click\n", "fail 2: audible: theme"},
        {"boot\nexpect audible theme left\n", "fail 2: \"theme\" is heard centre (pan 0)"},
        {"boot\nexpect inaudible theme\n", "fail 2: \"theme\" is audible"},
        {"boot\nexpect inaudible nosuch\n", "fail 2: no clip \"nosuch\" in the asset list"},
        {"boot\nexpect audible nosuch\n", "fail 2: no clip \"nosuch\" in the asset list"},
        {"boot\nexpect overlay \"Paused\"\n",
         "fail 2: no overlay text has \"Paused\"; the overlay shows nothing"},
        {"boot\nexpect quality = 2\n", "fail 2: the quality level is 5 (\"Ultra\")"},
        {"boot\nexpect quality = Medium\n", "fail 2: the quality level is 5 (\"Ultra\")"},
        {"boot\nexpect quality = Fancy\n", "fail 2: no quality level is named \"Fancy\""},
        {"boot\nexpect pointer locked\n", "fail 2: the pointer is free"},
        {"boot\nexpect fps-target = 30\n", "fail 2: the target frame rate is -1"},
        {"boot\nexpect banner shown Bottom\n", "fail 2: banner is none"},
        {"boot\ncall Stage.Banner\nwait 1.5\nexpect banner shown Top\n",
         "fail 4: the banner shown is Bottom Smart"},
        {"boot\ncall Stage.Banner\nwait 1.5\nexpect banner shown Bottom Standard\n",
         "fail 4: the banner shown is Bottom Smart"},
    });
}

TEST_F(ScreenTest, ComparisonsWorkOnEveryValue) {
    // `same` compares objects as soon as one side names an object, so Play equals its own Button;
    // with a component on both sides the components themselves must match. Asset names may be
    // quoted or bare. A missing pref differs from every value here, so != holds for it, while =
    // fails as "absent" in the cases below.
    const std::string out = run_ok(R"(boot
expect same /Canvas/Play /Canvas/Play:Button
expect same /Canvas/Play:Image /Canvas/Play
expect text /Canvas/Play/Caption != "Stop"
expect /Canvas/Play:Image.sprite = logo
expect /Canvas/Play:Image.sprite = "logo"
expect /Canvas/Play:Image.sprite != sound_off
set /Canvas/Play:Image.sprite sound_off
expect /Canvas/Play:Image.sprite = sound_off
set /Canvas/Play:Image.sprite none
expect /Canvas/Play:Image.sprite = none
expect /Speaker:AudioSource.clip = theme
set /Canvas/Play/Caption:Text.text "two\nlines\tand \\ \"quotes\""
get /Canvas/Play/Caption:Text.text
expect text /Canvas/Play/Caption = "two\nlines\tand \\ \"quotes\""
call Stage.Say "a\tb"
expect log "a\tb"
expect pref Missing != 3
expect pref Missing != "x"
)");
    EXPECT_EQ(last_line(out), "ok");
    // The script's escapes are decoded when the text is set and written again when it is read, so
    // the answer has the same form as the script line. The search covers the whole output because
    // this answer is in the middle of it.
    EXPECT_NE(out.find("ok \"two\\nlines\\tand \\\\ \\\"quotes\\\"\"\n"), std::string::npos) << out;
    expect_failures({
        {"boot\nexpect same /Canvas/Play /Canvas/Off:Button\n",
         "fail 2: object \"Canvas/Play\" is not object \"Canvas/Off\""},
        {"boot\nexpect same /Canvas/Play:Image /Canvas/Play:Button\n",
         "fail 2: component \"Canvas/Play:Image\" is not component \"Canvas/Play:Button\""},
        {"boot\nexpect text /Canvas/Play/Caption != \"Play\"\n", "fail 2: text is \"Play\""},
        {"boot\nexpect /Canvas/Play:Image.sprite = sound_off\n",
         "fail 2: /Canvas/Play:Image.sprite is \"logo\""},
        // A misspelt asset would pass every != comparison.
        {"boot\nexpect /Canvas/Play:Image.sprite != sound_of\n",
         "fail 2: no sprite \"sound_of\" in the asset list"},
        {"boot\nexpect /Canvas/Play:Image.sprite = theme\n",
         "fail 2: no sprite \"theme\" in the asset list"},
        {"boot\nset /Canvas/Play:Image.sprite theme\n",
         "fail 2: no sprite \"theme\" in the asset list"},
        {"boot\nexpect pref Missing = 3\n", "fail 2: pref Missing is absent"},
    });
}

TEST_F(ScreenTest, VectorsComparePerComponentAndFollowReferences) {
    // Vectors allow more slack than single numbers: 1.0004 passes for 1, but 1.01 does not. Angles
    // match modulo 360, so -270 equals 90. Mover's quarter turn about Y points its forward along
    // +X, and with scale 2 Arm's local (0, 0, 1) lands at (1 + 2, 2, 3). With the rotation cleared
    // it is at 6 + 2 = 8 on Z, and at 7 once the scale is 1.
    run_ok(R"(boot
expect /Mover.position = "1, 2, 3"
expect /Mover.position = "1.0004, 2, 2.9996"
expect /Mover.position != "1.01, 2, 3"
expect /Mover/Arm.position = "3, 2, 3"
expect /Mover/Arm.local_position = "0, 0, 1"
expect /Mover.rotation = "0, 90, 0"
expect /Mover.rotation = "360, -270, 0"
expect /Mover.rotation.y > 89
expect /Mover.forward = "1, 0, 0"
expect /Mover.scale = "2, 2, 2"
expect Stage.target.position = "1, 2, 3"
expect Stage.target.child[0].position.x = 3
expect Stage.position = "0, 0, 0"
expect /Mover/Arm.position != /Mover
set Stage.target.position "4, 5, 6"
expect /Mover.position = "4, 5, 6"
set /Mover.rotation "0, 0, 0"
expect /Mover/Arm.position = "4, 5, 8"
set /Mover.scale "1, 1, 1"
expect /Mover/Arm.position = "4, 5, 7"
set /Mover/Arm.position /Mover
expect /Mover/Arm.position = /Mover
expect /Mover/Arm.local_position = "0, 0, 0"
expect /Canvas/Play:RectTransform.anchoredPosition = "0, 300"
expect /Canvas/Play:RectTransform.anchoredPosition.y >= 300
)");
    // -90 and 90 are half a turn apart, so they do not match the way -270 and 90 do. Ordering is
    // refused for whole vectors, and so is setting a single part or `forward`, which is computed
    // from the rotation.
    expect_failures({
        {"boot\nexpect /Mover.position = \"1, 2, 3.01\"\n", "fail 2: /Mover.position is (1, 2, 3)"},
        {"boot\nexpect /Mover.rotation = \"0, -90, 0\"\n", "fail 2: /Mover.rotation is (0, 90, 0)"},
        {"boot\nexpect /Mover.position < \"1, 2, 3\"\n",
         "fail 2: only = and != compare vectors; compare one part (.x, .y, .z) for the others"},
        {"boot\nset /Mover.forward \"1, 0, 0\"\n",
         "fail 2: \"/Mover.forward\" follows the rotation: set the rotation instead"},
        {"boot\nset /Mover.position \"1, 2\"\n", "fail 2: expected 3 numbers"},
        {"boot\nset /Mover.scale.x 3\n",
         "fail 2: \"/Mover.scale.x\" is part of a vector: set the whole vector"},
    });
}

// A mistake in the script inside a wait-until (a clip the asset list does not have, a pixel off
// the screen) fails at once, naming itself, instead of waiting out the timeout as if the
// expectation did not hold yet.
TEST_F(ScreenTest, AScriptErrorInAWaitFailsAtOnce) {
    DriveOptions few_frames;
    // Far too few frames for the 30 second timeouts below. If the mistake were taken for a
    // condition that does not hold yet, the run would end with the message about the spent budget
    // and the comparison would fail.
    few_frames.frame_budget = 10;
    struct Case {
        const char* script;
        const char* last_line;
    };
    const Case cases[] = {
        {"boot\nwait-until audible nosuch 30\n", "fail 2: no clip \"nosuch\" in the asset list"},
        {"boot\nwait-until hit 5000 5 /Canvas/Play 30\n",
         "fail 2: a pixel of this 1920 x 1080 screen is X from 0 to 1920 and Y from 0 to 1080, "
         "not 5000, 5"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        const std::string out = run(c.script, rc, few_frames);
        EXPECT_EQ(rc, 1) << c.script << out;
        EXPECT_EQ(last_line(out), c.last_line) << c.script;
    }
}

TEST_F(ScreenTest, ObjectsComeAndGoAndTheLogIsCounted) {
    // A class that is registered but has no instance counts as gone, and so does a child index
    // past the end. The six Buttons include Close, which sits in the inactive Popup, so hidden
    // ones are counted; they also count as Selectable. Dropping Mover takes Arm with it and
    // empties Stage.target. The log search matches parts of lines, so "hello" is found in both
    // messages.
    run_ok(R"(boot
expect exists /Mover
expect exists Stage.target
expect gone /Nowhere
expect gone Panelist
expect gone /Mover.child[4]
expect count Stage = 1
expect count Panelist = 0
expect count Button = 6
expect count Selectable > 5
call Stage.Drop /Mover
frames 1
expect gone /Mover
expect gone Stage.target
expect gone /Mover/Arm
call Stage.Say "hello"
call Stage.Say "hello again"
expect log "hello" 2
log clear
expect log "hello" 0
expect no-log "hello"
call Stage.Say "hello"
wait-until log "hello" 1 2
)");
    // Separates a target that is absent from one that is wrong: an unknown class or field fails
    // even under `gone` or a count of 0, where a misspelling would otherwise pass. When `exists`
    // fails, the message says whether the path led to no object or a reference was empty.
    expect_failures({
        {"boot\nexpect gone /Mover\n", "fail 2: \"/Mover\" exists: object \"Mover\""},
        {"boot\nexpect exists /Nowhere\n",
         "fail 2: gone: no object at \"/Nowhere\" in the loaded scenes"},
        {"boot\ncall Stage.Drop /Mover\nframes 1\nexpect exists Stage.target\n",
         "fail 4: gone: \"Stage.target\" is empty"},
        // A target written wrong is no proof that something is gone.
        {"boot\nexpect gone Nobody\n", "fail 2: no class \"Nobody\""},
        {"boot\nexpect gone /Mover:Nobody\n", "fail 2: \"/Mover:Nobody\": no class \"Nobody\""},
        {"boot\nexpect gone Stage.nothing\n",
         "fail 2: \"Stage.nothing\": Stage has no field \"nothing\""},
        {"boot\nexpect count Stage = 2\n", "fail 2: the count of Stage is 1"},
        {"boot\nexpect count Nobody = 0\n", "fail 2: no class \"Nobody\""},
        {"boot\ncall Stage.Say \"x\"\nexpect log \"x\" 2\n", "fail 3: 1 log line has \"x\""},
    });
}

}  // namespace
}  // namespace sortie
