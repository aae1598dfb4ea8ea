// The driver's script language against a small test scene: every command's ok, a fail with its
// line, syntax errors before anything runs, and targets by field, index, child and path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/driver.h"
#include "app/script.h"
#include "platform/event.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;

struct Panelist : Behaviour {
    std::int32_t EnemiesCount = 0;
    float speed = 1.5f;
    std::string title = "T";
    bool armed = false;
    Ref<GameObject> CompletePenal;
    std::vector<Ref<GameObject>> Levels;
    std::vector<std::int32_t> levelEnemies{3, 5};
    Event done;
    std::vector<std::string> calls;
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
    void SelectEnv(int i) { EnemiesCount = i; }
    void Damage(float d) { speed -= d; }
    void Rename(const std::string& s) { title = s; }
    void Wake() { log("Panelist woke"); }
    void start() override { invoke("Wake", 2.0); }
};

struct DriverTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("sortie-drive-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        write("build.json", R"({"scenes": ["Start", "Second"]})");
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
        write(
            "Second.json",
            R"({"objects": [{"name": "Other", "components": [{"class": "Panelist", "title": "second"}]}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& n, const std::string& text) { std::ofstream(dir / n) << text; }

    // Runs a script; returns its output and sets `rc`. `prepare` sees the game before the script.
    std::string run(const std::string& text, int& rc, const DriveOptions& options = {},
                    const std::function<void(Game&)>& prepare = {}) {
        std::vector<Command> script;
        ScriptError err;
        std::ostringstream out;
        if (!parse_script(text, script, err)) {
            rc = -1;
            return "fail " + std::to_string(err.line) + ": " + err.message + "\n";
        }
        GameOptions go;
        go.scenes_dir = dir;
        go.extra_types = [](TypeRegistry& t) { t.add<Panelist>("Panelist"); };
        std::vector<SceneProblem> problems;
        auto game = Game::create(std::move(go), problems);
        for (auto& p : problems)
            ADD_FAILURE() << p.to_string();
        game->runtime().log().to_stderr(false);
        if (prepare) prepare(*game);
        rc = run_script(*game, script, options, out);
        return out.str();
    }
    std::string run_ok(const std::string& text) {
        int rc = 0;
        std::string out = run(text, rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
};

TEST_F(DriverTest, CommandsAnswerOkAndQueriesTheirValue) {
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
    EXPECT_EQ(
        out,
        "ok\nok\nok 0\nok\nok\nok\nok\nok \"a \\\"quoted\\\" name\"\nok 1\nok\nok\nok [3, 7]\n"
        "ok\nok\nok\nok none\nok\nok\nok\nok int 5\nok float 0.75\nok string \"T\"\nok absent\n"
        "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n");
}

TEST_F(DriverTest, TargetsByFieldIndexChildParentPathAndComponent) {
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
        {"boot\ntap-at /Canvas/Level0\n", "fail 2: \"/Canvas/Level0\" has no RectTransform"},
        {"boot\ntap-at 10 high\n", "fail 2: tap-at takes a target or two pixel numbers"},
        {"boot\nset /Manager.position.y 3\n",
         "fail 2: \"/Manager.position.y\" is part of a vector: set the whole vector"},
        {"boot\nget /Manager.position.w\n",
         "fail 2: \"/Manager.position.w\": a vec3 has no field \"w\""},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = run(c.script, rc);
        EXPECT_EQ(rc, 1) << c.script;
        ASSERT_FALSE(out.empty()) << c.script;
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
        EXPECT_EQ(rc, 1) << c.script << out;
        ASSERT_FALSE(out.empty()) << c.script;
        out.pop_back();
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.last_line) << c.script;
    }
}

TEST_F(DriverTest, ACountOfAdsOutsideItsRangeIsASyntaxError) {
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
    const auto save = [](Game& g) { g.runtime().store().set_string("Name", "x\r\ny\u0007"); };
    int rc = 0;
    const std::string out = run(R"(boot
load Second additive
frames 1
get Panelist#2.title
pref get Name
dump Panelist#2
expect Panelist#2.title = "plain"
)",
                                rc, {}, save);
    EXPECT_EQ(out,
              "ok\nok\nok\n"
              "ok \"two\\nlines\\x1b[31m\\\\n\"\n"
              "ok string \"x\\r\\ny\\x07\"\n"
              "ok\nOther\\nRow (shown) : Panelist\n  a\\tb (shown)\n"
              "fail 7: Panelist#2.title is \"two\\nlines\\x1b[31m\\\\n\"\n");
}

TEST_F(DriverTest, SyntaxErrorsFailBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"boot\nfly away\n", "fail 2: unknown command \"fly\""},
        {"boot\nboot\ncall \"unterminated\n", "fail 3: unterminated quoted word"},
        {"frames\n", "fail 1: usage: frames N"},
        {"toggle X maybe\n", "fail 1: usage: toggle TARGET on|off"},
        {"pref set K long 5\n", "fail 1: usage: pref set KEY int|float|string VALUE"},
        {"expect banner waving\n", "fail 1: usage: expect banner shown|hidden|none"},
        {"expect Panelist.x ~ 3\n", "fail 1: unknown expectation \"Panelist.x\""},
        {"wait-until\n", "fail 1: usage: wait-until CONDITION [TIMEOUT]"},
        {"tap-at\n", "fail 1: usage: tap-at TARGET | tap-at X Y"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = run(c.script, rc);
        EXPECT_EQ(rc, -1) << c.script;
        EXPECT_EQ(out, std::string(c.message) + "\n");
    }
}

TEST_F(DriverTest, WaitUntilStepsUntilTheConditionHolds) {
    run_ok(R"(boot
wait-until log "Panelist woke" 5
expect log "Panelist woke"
)");
}

TEST_F(DriverTest, DumpPrintsTheTreeAfterItsOk) {
    const std::string out = run_ok("boot\ndump Panelist.CompletePenal\nexpect scene Start\n");
    EXPECT_EQ(out, "ok\nok\nCompletePenal (hidden)\n  Title (hidden)\n  Next (hidden)\nok\n");
}

}  // namespace
}  // namespace sortie
