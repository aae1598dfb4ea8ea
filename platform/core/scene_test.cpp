// Scene loading (requests, background loads, survivors) and scene files (values, references,
// events, prefabs, and the problems bad data reports).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/core/built_tree.h"
#include "platform/core/component_pool.h"
#include "platform/core/event.h"
#include "platform/core/json_file.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Recorder;
using test::TestGame;

// The enumerator names double as scene data values, as in "mode": "Patrol". Probe binds a field of
// this type, so the tests cover both a name that is listed and one that is not ("Run" in the bad
// cases).
enum class Mode { Idle, Patrol, Attack };
// Pairs each spelling in the data with its value. The parameter has no name because its type alone
// picks the overload. The order counts: the "bad enum" case expects the report to read "expected
// one of Idle, Patrol, Attack", so reordering or renaming an entry changes that text.
constexpr auto enum_names(Mode) {
    return std::array{EnumName<Mode>{"Idle", Mode::Idle}, EnumName<Mode>{"Patrol", Mode::Patrol},
                      EnumName<Mode>{"Attack", Mode::Attack}};
}

// A plain record, not a component: it gets a RecordBinder and shows up as elements of
// Probe::pairs. Its type name reaches the reports too, as in "Pair has no field \"cnt\"", so
// renaming the struct breaks the "record field" case.
struct Pair {
    std::int32_t count = 0;
    std::string label;
    static void bind(RecordBinder<Pair>& b) {
        b.field("count", &Pair::count);
        b.field("label", &Pair::label);
    }
};

// Holds one field of every kind scene data can set.
struct Probe : Behaviour {
    std::int32_t number = 0;
    float speed = 0;
    bool flag = false;
    std::string caption;
    Vec3 offset{0, 0, 0};
    Color tint;
    Mode mode = Mode::Idle;
    // After a load this leads to the manifest entry itself: the test reads clip.asset->length and
    // gets the 0.25 that SceneDir wrote for "click". The prefab field below differs, as its tests
    // read a name from it and hand that to instantiate().
    ClipRef clip;
    PrefabRef spawn;
    // The data gives a reference as a path. "Canvas/Panel" starts at a root of the scene,
    // "./Child" at the object that holds the component, ".." climbs to the parent, and a part
    // after a colon, as in "Target:Probe", picks a component.
    Ref<GameObject> panel;
    Ref<Probe> other;
    std::vector<std::int32_t> levels;
    std::vector<Ref<GameObject>> panels;
    std::vector<Pair> pairs;
    Event clicked;
    // The operations below append to this in the order they run, so a test reads from it what an
    // event or message reached and with which argument. It is left out of bind_as, so scene data
    // has no name for it.
    std::vector<std::string> calls;

    // The work sits in bind_as so that a class derived from Probe can register the same fields and
    // operations through a binder of its own type, as Wide does further down.
    static void bind(Binder<Probe>& b) { bind_as(b); }
    // Also for a class that stands in for this one under its name.
    template <class T>
    static void bind_as(Binder<T>& b) {
        // The strings are the keys the scene files use and the names the reports print, as in "O:
        // Probe.number", so they have to agree with the JSON in the tests. The member pointers are
        // those of Probe even when T is a derived class, which inherits the members.
        b.field("number", &Probe::number);
        b.field("speed", &Probe::speed);
        b.field("flag", &Probe::flag);
        b.field("caption", &Probe::caption);
        b.field("offset", &Probe::offset);
        b.field("tint", &Probe::tint);
        b.field("mode", &Probe::mode);
        b.field("clip", &Probe::clip);
        b.field("spawn", &Probe::spawn);
        b.field("panel", &Probe::panel);
        b.field("other", &Probe::other);
        b.field("levels", &Probe::levels);
        b.field("panels", &Probe::panels);
        b.field("pairs", &Probe::pairs);
        b.field("clicked", &Probe::clicked);
        // Operations are what an event listener's "op" or send_message names. The four cover no
        // argument, an int, a string and a float, so that a missing argument, one of the wrong
        // kind and an int given for a float can each be tried.
        b.method("Hello", &Probe::Hello);
        b.method("SelectLevel", &Probe::SelectLevel);
        b.method("Say", &Probe::Say);
        b.method("Damage", &Probe::Damage);
    }
    void Hello() { calls.push_back("Hello"); }
    void SelectLevel(int n) { calls.push_back("SelectLevel " + std::to_string(n)); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    // format_float keeps whole numbers short: the tests expect "Damage 2" and "Damage 5", not
    // "2.000000" as std::to_string would give.
    void Damage(float d) { calls.push_back("Damage " + detail::format_float(d)); }
};

// A scene directory written for one test.
struct SceneDir : test::TempDir {
    // The TempDir base is constructed before this member, so path() can be called here, and the
    // constructor body below can already use dir.
    const fs::path dir = path();
    SceneDir() {
        // Makes dir and its prefabs folder in one go, before the first file is written into
        // either.
        fs::create_directories(dir / "prefabs");
        // The whole stock of assets for the scene tests: one clip and one sprite. The bad cases
        // lean on this: "boom" is in neither entry, and "logo" exists but is a sprite where a clip
        // is wanted.
        write("assets.json", R"({"assets": [{"name": "click", "kind": "clip", "length": 0.25},
                                             {"name": "logo", "kind": "sprite"}]})");
    }
    // The position in the list is the scene's build index, so with {"Splash", "Menu"}
    // load_scene(0) means Splash. A name listed here without a scene file makes open() report a
    // problem, which one test uses on purpose.
    void build(std::initializer_list<const char*> names) {
        write_build(std::vector<std::string>(names.begin(), names.end()));
    }
    // A scene of one root object per name, each with a recording behaviour.
    void simple(const std::string& scene, std::initializer_list<const char*> objects) {
        // Names are pasted into the JSON as they are, so they may hold no quote or backslash. For
        // {"A", "B"} the text becomes two objects joined by ", "; the flag keeps the separator
        // away from the first one.
        std::string s = R"({"objects": [)";
        bool first = true;
        for (const char* o : objects) {
            s += std::string(first ? "" : ", ") + R"({"name": ")" + o +
                 R"(", "components": [{"class": "Recorder"}]})";
            first = false;
        }
        write(scene + ".json", s + "]}");
    }
};

// The order of the members is also their lifetime: they are destroyed last to first, so the game
// goes before the library it points to, and the library before the directory.
struct SceneTest : ::testing::Test {
    SceneDir files;
    SceneLibrary lib;
    std::unique_ptr<TestGame> game;

    // To be called after a test has written its files, since the library reads them here. A
    // problem fails the test but does not stop it. The game gets the address of lib, so a test may
    // assign a new SceneLibrary to lib later without making a new game.
    void open() {
        std::vector<SceneProblem> problems;
        lib.open(files.dir, problems);
        for (auto& p : problems)
            ADD_FAILURE() << p.to_string();
        game = std::make_unique<TestGame>(&lib);
        // Classes are looked up by name when a scene is built, not when the files are read, so
        // tests can still add further classes after open() and before the first load.
        game->types.add<Probe>("Probe");
    }
    // Gives the names in the runtime's own order, which the tests compare exactly. Survivors show
    // up here too, under a scene named "persistent".
    std::vector<std::string> loaded() {
        std::vector<std::string> out;
        for (Scene* s : game->rt.loaded_scenes())
            out.push_back(s->name());
        return out;
    }
};

// Four requests go in as Mission (additive), Menu, City, Mission (additive). City is the last that
// replaces, so the first two are dropped, and of the two Mission requests the later one alone is
// carried out.
TEST_F(SceneTest, LastReplacingRequestWinsAndOnlyLaterAdditivesFollow) {
    files.build({"Splash", "Menu", "City", "Mission"});
    files.simple("Splash", {"S"});
    files.simple("Menu", {"M"});
    files.simple("City", {"C"});
    files.simple("Mission", {"Q"});
    open();
    TestGame& g = *game;
    ASSERT_TRUE(g.rt.load_scene(0));
    g.step();
    // trace() hands back what was recorded since the last call, so each comparison covers just the
    // steps in between. Calls to it whose result is ignored clear the record for the next check.
    EXPECT_EQ(g.trace(), "S.awake S.enable S.start S.update S.late");
    g.rt.load_scene("Mission", LoadMode::Additive);  // made before the last replacing request
    g.rt.load_scene("Menu");
    g.rt.load_scene("City");
    g.rt.load_scene("Mission", LoadMode::Additive);
    EXPECT_EQ(loaded(), std::vector<std::string>{"Splash"});  // nothing until the frame ends
    g.step();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"City", "Mission"}));
    // The additive Mission is loaded after City but does not become the active scene.
    EXPECT_EQ(g.rt.active_scene()->name(), "City");
    // Made between frames, the requests apply as the next frame begins; every awake of a load
    // comes before any start.
    EXPECT_EQ(g.trace(),
              "S.disable S.destroy C.awake C.enable Q.awake Q.enable C.start Q.start C.update "
              "Q.update C.late Q.late");
    // Made during a frame (here by a scheduled call), a request waits for that frame's end.
    struct Loader : Behaviour {
        // The call is scheduled by its name, so the method has to be bound as well as defined, and
        // the class registered before the component is added.
        static void bind(Binder<Loader>& b) { b.method("Go", &Loader::Go); }
        void Go() { runtime().load_scene("Menu"); }
    };
    g.types.add<Loader>("Loader");
    auto& l = g.rt.find("C")->add_component<Loader>();
    // With no delay the call comes due within the next step, which puts the load request inside a
    // frame rather than between two.
    l.invoke("Go", 0);
    g.step();
    EXPECT_EQ(loaded(), std::vector<std::string>{"Menu"});
    // City and Mission still get their whole frame before their disable and destroy. Menu is woken
    // and enabled at the end of that same frame, but there is no M.start yet: that belongs to the
    // next one.
    EXPECT_EQ(
        g.trace(),
        "C.update Q.update C.late Q.late C.disable C.destroy Q.disable Q.destroy M.awake M.enable");
}

// A refused request must leave the scene in play as it was. Three ways to be refused are tried: a
// name with no scene file, a scene file that is not in the build list, and an index past the end
// of the list.
TEST_F(SceneTest, UnknownSceneIsLoggedAndChangesNothing) {
    files.build({"Splash"});
    files.simple("Splash", {"S"});
    files.simple("NotInBuild", {"N"});
    open();
    TestGame& g = *game;
    g.rt.load_scene(0);
    g.step();
    EXPECT_FALSE(g.rt.load_scene("Nowhere"));
    EXPECT_FALSE(g.rt.load_scene("NotInBuild"));
    EXPECT_FALSE(g.rt.load_scene(7));
    // The background form has no bool to return, so a refusal is a null pointer; callers have to
    // test it before they touch the operation.
    EXPECT_EQ(g.rt.load_scene_async("Nowhere"), nullptr);
    g.step();
    EXPECT_EQ(loaded(), std::vector<std::string>{"Splash"});
    EXPECT_TRUE(g.rt.log().contains("\"Nowhere\" couldn't be loaded"));
    EXPECT_TRUE(g.rt.log().contains("build index 7"));
}

// With activation held back, a background load climbs to 0.9 and stays there with the old scene
// still in play. The last tenth is the activation itself, which allow_activation(true) lets happen
// in the next step.
TEST_F(SceneTest, HeldBackgroundLoadStopsAtNinetyPercentUntilReleased) {
    files.build({"Splash", "Main Menu"});
    files.simple("Splash", {"S"});
    files.simple("Main Menu", {"M"});
    open();
    TestGame& g = *game;
    g.rt.load_scene(0);
    g.step();
    auto op = g.rt.load_scene_async("Main Menu");
    ASSERT_TRUE(op);
    // Set before the first step, so the load cannot finish in the meantime.
    op->allow_activation(false);
    float last = 0;
    // A hundred frames are far more than the load of a one-object scene needs, so what is seen
    // afterwards is the held state and not a load under way. Along the way progress may stand
    // still but not drop.
    for (int i = 0; i < 100; ++i) {
        g.step();
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->done());
    EXPECT_EQ(loaded(), std::vector<std::string>{"Splash"});
    op->allow_activation(true);
    g.step();
    EXPECT_TRUE(op->done());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(loaded(), std::vector<std::string>{"Main Menu"});
}

TEST_F(SceneTest, SurvivorsStayAcrossReplacingLoads) {
    struct Keeper : Recorder {
        // Calls the base first so that the awake still lands in the trace, then asks for the
        // object to be kept while its scene is still loading.
        void awake() override {
            Recorder::awake();
            runtime().keep_across_loads(game_object());
        }
    };
    files.build({"Splash", "Menu"});
    // Written by hand because simple() can give an object neither a child nor another class.
    // Banner shows that children go along with a kept object, and Logo that its neighbours in the
    // scene do not.
    files.write("Splash.json", R"({"objects": [{"name": "Ads", "components": [{"class": "Keeper"}],
                                              "children": [{"name": "Banner"}]},
                                             {"name": "Logo"}]})");
    files.simple("Menu", {"M"});
    open();
    TestGame& g = *game;
    // Has to come before the first load: Splash.json names this class, and an unknown class would
    // be reported and skipped.
    g.types.add<Keeper>("Keeper");
    g.rt.load_scene(0);
    g.step();
    g.rt.load_scene("Menu");
    g.step();
    // A second replacing load, of the same scene, shows that Ads is kept for good and not just
    // past the first change.
    g.rt.load_scene("Menu");
    g.step();
    EXPECT_NE(g.rt.find("Ads"), nullptr);
    EXPECT_NE(g.rt.find("Ads/Banner"), nullptr);
    EXPECT_EQ(g.rt.find("Logo"), nullptr);
    // The kept object has moved out of Splash into the scene "persistent", which is listed ahead
    // of the loaded one.
    EXPECT_EQ(loaded(), (std::vector<std::string>{"persistent", "Menu"}));
    // Looking up Ads would also succeed for a copy made anew, so the trace is searched for a
    // destroy to show it was left alone throughout.
    const std::string t = g.trace();
    EXPECT_EQ(t.find("Ads.destroy"), std::string::npos) << t;
}

// Loads one Probe with a value for each of its bound fields, then reads them back. The references
// point at objects listed before the holder, at its own child and at nothing (null).
TEST_F(SceneTest, FieldsOfEveryKindLoadFromSceneData) {
    files.build({"Test"});
    files.write("prefabs/Crate.json",
                R"({"name": "Crate", "components": [{"class": "Probe", "number": 1}]})");
    files.write("Test.json", R"({"objects": [
      {"name": "Canvas", "children": [{"name": "Panel", "active": false}, {"name": "Other",
        "components": [{"class": "Probe", "caption": "other"}]}]},
      {"name": "Holder", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"class": "Probe", "number": 7, "speed": 2.5, "flag": true,
         "caption": "say \"hi\"", "offset": [0.5, 0, -1], "tint": "#FF000080", "mode": "Patrol",
         "clip": "click", "spawn": "Crate", "panel": "Canvas/Panel", "other": "Canvas/Other",
         "levels": [3, 1, 4], "panels": ["Canvas/Panel", "./Child", null],
         "pairs": [{"count": 2, "label": "a"}],
         "clicked": [{"target": "Canvas/Other:Probe", "op": "SelectLevel", "arg": 3},
                     {"target": "Canvas/Other:Probe", "op": "Damage", "arg": 2},
                     {"target": "Canvas/Panel", "op": "SetActive", "arg": true}]}],
       "children": [{"name": "Child"}]}
    ]})");
    open();
    TestGame& g = *game;
    g.rt.load_scene("Test");
    g.step();
    // Problems of a load go to the log and do not stop it, so an empty log is what shows that the
    // data was taken whole. The other tests loop over the log for the same reason.
    for (const auto& l : g.rt.log().lines())
        ADD_FAILURE() << l.text;
    GameObject* holder = g.rt.find("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->tag(), "Player");
    EXPECT_EQ(holder->layer(), 3);
    // Rotation is given in degrees about x, y and z: a quarter turn about y swings forward onto
    // the +x axis. The tolerance covers the rounding of the sine and cosine.
    EXPECT_NEAR(holder->transform().forward().x, 1.0f, 1e-5);
    auto* p = holder->get_component<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->number, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->caption, "say \"hi\"");
    EXPECT_EQ(p->offset, Vec3(0.5f, 0, -1));
    // The last two digits of "#FF000080" are the alpha: 0x80 is 128, so the value is 128 / 255,
    // about 0.502.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(p->mode, Mode::Patrol);
    EXPECT_FLOAT_EQ(p->clip.asset->length, 0.25f);
    EXPECT_EQ(p->spawn.name, "Crate");
    EXPECT_EQ(p->panel.get()->name(), "Panel");
    EXPECT_EQ(p->other.get()->caption, "other");
    EXPECT_EQ(p->levels, (std::vector<std::int32_t>{3, 1, 4}));
    ASSERT_EQ(p->panels.size(), 3u);
    EXPECT_EQ(p->panels[1].get()->name(), "Child");
    // A null in the list still takes up an element: the size is 3 and the last reference is empty,
    // so the positions match the data.
    EXPECT_FALSE(p->panels[2]);
    EXPECT_EQ(p->pairs[0].count, 2);
    // Runs the three listeners in the order of the data. The first two leave their mark in the
    // calls of the other Probe, and the third switches on the Panel that the data made inactive.
    // The 2 given to Damage is an int in the data and arrives as a float.
    p->clicked.invoke(g.rt);
    EXPECT_EQ(p->other->calls, (std::vector<std::string>{"SelectLevel 3", "Damage 2"}));
    EXPECT_TRUE(p->panel->active_self());
    // The field holds the prefab's name, so code makes an instance by passing that name on.
    GameObject* crate = g.rt.instantiate(p->spawn.name, {0, 1, 0}, quat_identity());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->get_component<Probe>()->number, 1);
    EXPECT_TRUE(crate->active_in_hierarchy());
}

// The keys of "set" read path, colon, class, dot, field. An empty path, as in ":Probe.number",
// means the root of the instance; "Head:Probe.speed" means its child Head. The instance beside it,
// without a "set", shows that the prefab's own values stay untouched.
TEST_F(SceneTest, PrefabInstancesTakeOverrides) {
    files.build({"Test"});
    files.write("prefabs/Enemy.json",
                R"({"name": "Enemy", "components": [{"class": "Probe", "number": 100,
        "panel": "./Head"}], "children": [{"name": "Head", "components": [{"class": "Probe", "speed": 2}]}]})");
    files.write("Test.json", R"({"objects": [
      {"name": "Target"},
      {"prefab": "Enemy", "name": "Boss", "position": [5, 0, 0],
       "set": {":Probe.number": 500, "Head:Probe.speed": 3, ":Probe.other": "Target:Probe"}},
      {"prefab": "Enemy"}
    ]})");
    files.write("Target.json", "{}");
    open();
    TestGame& g = *game;
    // Overrides may reference scene objects: give Target a Probe through another prefab-free path.
    files.write("Test.json", R"({"objects": [
      {"name": "Target", "components": [{"class": "Probe", "caption": "target"}]},
      {"prefab": "Enemy", "name": "Boss", "position": [5, 0, 0],
       "set": {":Probe.number": 500, "Head:Probe.speed": 3, ":Probe.other": "Target:Probe"}},
      {"prefab": "Enemy"}
    ]})");
    // The library reads its files in open(), so the rewritten Test.json counts only after a fresh
    // one is opened. The assignment keeps the object at its address, which the game made above
    // points to.
    lib = SceneLibrary();
    std::vector<SceneProblem> problems;
    lib.open(files.dir, problems);
    g.rt.load_scene("Test");
    g.step();
    for (const auto& l : g.rt.log().lines())
        ADD_FAILURE() << l.text;
    auto* boss = g.rt.find("Boss")->get_component<Probe>();
    // An instance that is given no name of its own goes by the prefab's, here "Enemy".
    auto* plain = g.rt.find("Enemy")->get_component<Probe>();
    EXPECT_EQ(boss->number, 500);
    EXPECT_EQ(plain->number, 100);
    EXPECT_EQ(boss->other.get()->caption, "target");
    // "./Head" in the prefab has to mean the Head of this very instance, though the other instance
    // has a child of the same name.
    EXPECT_EQ(boss->panel.get(), &g.rt.find("Boss/Head")->transform().game_object());
    EXPECT_FLOAT_EQ(g.rt.find("Boss/Head")->get_component<Probe>()->speed, 3);
    EXPECT_FLOAT_EQ(g.rt.find("Enemy/Head")->get_component<Probe>()->speed, 2);
    EXPECT_EQ(g.rt.find("Boss")->transform().position(), Vec3(5, 0, 0));
}

// The return value counts the behaviours that took the message. Arm has a Probe and a Recorder but
// "Damage" reaches the Probe alone, so 1; sent upwards, "Say" reaches the Probes of Arm and Body,
// so 2.
TEST_F(SceneTest, MessagesReachBehavioursOfAnObjectAndItsAncestors) {
    files.build({"Test"});
    files.write("Test.json", R"({"objects": [{"name": "Body", "components": [{"class": "Probe"}],
        "children": [{"name": "Arm", "components": [{"class": "Probe"}, {"class": "Recorder"}]}]}]})");
    open();
    TestGame& g = *game;
    g.rt.load_scene("Test");
    g.step();
    GameObject& arm = *g.rt.find("Body/Arm");
    EXPECT_EQ(g.rt.send_message(arm, "Damage", Arg::of(5)), 1);  // an int stands in for a float
    EXPECT_EQ(g.rt.send_message(arm, "Nobody"), 0);              // no receiver is fine
    EXPECT_EQ(g.rt.send_message_upwards(arm, "Say", Arg::of("up")), 2);
    EXPECT_EQ(arm.get_component<Probe>()->calls, (std::vector<std::string>{"Damage 5", "Say up"}));
    // Body got "Say" but no "Damage": a plain send stays on its object.
    EXPECT_EQ(g.rt.find("Body")->get_component<Probe>()->calls, std::vector<std::string>{"Say up"});
    // A message of the wrong kind is refused and logged, not half applied.
    g.rt.send_message(arm, "SelectLevel", Arg::of("three"));
    EXPECT_TRUE(g.rt.log().contains("Probe.SelectLevel takes an int"))
        << (g.rt.log().lines().empty() ? "" : g.rt.log().lines().back().text);
}

// The first of the two objects named A is inactive. The finds pass over it and give number 2,
// unless the argument true asks for hidden objects as well; then it is met first and gives number
// 1.
TEST_F(SceneTest, FindsByNameTagAndType) {
    files.build({"Test"});
    files.write("Test.json", R"({"objects": [
      {"name": "A", "tag": "Player", "active": false, "components": [{"class": "Probe", "number": 1}]},
      {"name": "A", "tag": "Player", "components": [{"class": "Probe", "number": 2}]},
      {"name": "B", "children": [{"name": "C", "tag": "Flesh"}]}]})");
    open();
    TestGame& g = *game;
    g.rt.load_scene("Test");
    g.step();
    EXPECT_EQ(g.rt.find("A")->get_component<Probe>()->number, 2);  // hidden objects are skipped
    EXPECT_EQ(g.rt.find("B/C")->tag(), "Flesh");
    EXPECT_EQ(g.rt.find_all_with_tag("Player").size(), 1u);
    EXPECT_EQ(g.rt.find_first<Probe>()->number, 2);
    EXPECT_EQ(g.rt.find_first<Probe>(true)->number, 1);
    EXPECT_EQ(g.rt.find_all<Probe>(true).size(), 2u);
}

// Every file a tool writes names the tool at its top; the game reads past the mark.
TEST_F(SceneTest, FilesMarkedByTheirGeneratorLoad) {
    // Ends in a comma and a space so that it can be pasted right after the opening brace. The mark
    // goes into each of the four kinds of file: build list, asset list, scene and prefab.
    const std::string mark = R"("generated_by": "tools/scenegen.py", )";
    files.write("build.json", "{" + mark + R"("scenes": ["Main"]})");
    files.write("assets.json", "{" + mark + R"("assets": [{"name": "logo", "kind": "sprite"}]})");
    files.write("Main.json", "{" + mark + R"("objects": [{"prefab": "Crate", "name": "C"}]})");
    files.write(
        "prefabs/Crate.json",
        "{" + mark + R"("name": "Crate", "components": [{"class": "Probe", "number": 4}]})");
    open();
    EXPECT_EQ(lib.build_list(), std::vector<std::string>{"Main"});
    EXPECT_NE(lib.assets().find("logo"), nullptr);
    // Builds the scene and the prefab in a scratch game, so a mark taken for an unknown key would
    // be reported here.
    for (const SceneProblem& p : lib.check(game->types))
        ADD_FAILURE() << p.to_string();
    ASSERT_TRUE(game->rt.load_scene("Main"));
    game->step();
    ASSERT_NE(game->rt.find("C"), nullptr);
    EXPECT_EQ(game->rt.find("C")->get_component<Probe>()->number, 4);
}

// ---- problems in scene data ------------------------------------------------------------------

struct BadCase {
    // Turned into the test's name with an underscore for each character that is no letter or
    // digit, so two names must still differ after that change.
    const char* name;
    const char* scene;             // contents of Bad.json
    const char* message;           // a fragment the report must contain
    // Compared in full with the object path, then ": " and the field if there is one. An empty
    // string means the place is not checked.
    const char* where;             // object path and field, as reported
    // The default lets the other entries leave it out; no Extra.json is written for them.
    const char* prefab = nullptr;  // contents of prefabs/Extra.json, for the cases that need it
};

// One fault to an entry. The numbers are chosen to lie just past a type: 9999999999 is over the
// 2147483647 an int32 can hold, 4294967296 is 2 to the 32nd, 1e39 is over a float's largest value
// of about 3.4e38, and 1e400 over a double's of about 1.8e308. Positions in brackets count from 0,
// so the "x" in [1, "x"] is at levels[1].
const BadCase kBadCases[] = {
    {"not json", "{\"objects\": [", "is not valid JSON", ""},
    {"not an object", "[1, 2]", "a scene file holds an object", ""},
    {"objects not array", R"({"objects": 3})", "\"objects\" must be an array", ""},
    {"unknown top key", R"({"objects": [], "extra": 1})", "unknown key \"extra\"", ""},
    {"nameless", R"({"objects": [{"tag": "x"}]})", "needs a non-empty string \"name\"", "?"},
    {"bad name", R"({"objects": [{"name": "a/b"}]})", "may not contain", "a/b"},
    {"unknown key", R"({"objects": [{"name": "O", "colour": 1}]})", "unknown key \"colour\"", "O"},
    {"bad layer", R"({"objects": [{"name": "O", "layer": 40}]})", "\"layer\" must be an integer",
     "O"},
    {"bad position", R"({"objects": [{"name": "O", "position": [1, 2]}]})", "array of 3 numbers",
     "O"},
    {"unknown class", R"({"objects": [{"name": "O", "components": [{"class": "Nope"}]}]})",
     "unknown class \"Nope\"", "O"},
    {"classless", R"({"objects": [{"name": "O", "components": [{"number": 1}]}]})",
     "needs a string \"class\"", "O"},
    {"unknown field",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "numbr": 1}]}]})",
     "Probe has no field \"numbr\"", "O: Probe.numbr"},
    {"int as string",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "number": "7"}]}]})",
     "expected an integer, got a string", "O: Probe.number"},
    {"int too big",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "number": 9999999999}]}]})",
     "does not fit in 32 bits", "O: Probe.number"},
    {"fraction for int",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "number": 1.5}]}]})",
     "expected an integer", "O: Probe.number"},
    {"bool as int",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "flag": 1}]}]})",
     "expected true or false", "O: Probe.flag"},
    {"bad enum",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "mode": "Run"}]}]})",
     "expected one of Idle, Patrol, Attack", "O: Probe.mode"},
    {"bad colour",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "tint": "#GG0000"}]}]})",
     "expected a colour", "O: Probe.tint"},
    {"unknown asset",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "clip": "boom"}]}]})",
     "no clip named \"boom\"", "O: Probe.clip"},
    {"asset of wrong kind",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "clip": "logo"}]}]})",
     "is a sprite, not a clip", "O: Probe.clip"},
    {"unknown prefab",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "spawn": "Ghost"}]}]})",
     "no prefab named \"Ghost\"", "O: Probe.spawn"},
    {"array element",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "levels": [1, "x"]}]}]})",
     "expected an integer, got a string", "O: Probe.levels[1]"},
    {"record field",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "pairs": [{"cnt": 1}]}]}]})",
     "Pair has no field \"cnt\"", "O: Probe.pairs[0]"},
    {"unresolved path",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "panel": "Canvas/Gone"}]}]})",
     "no root object \"Canvas\"", "O: Probe.panel"},
    {"missing child",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "panel": "./Gone"}]}]})",
     "has no child \"Gone\"", "O: Probe.panel"},
    {"ambiguous path", R"({"objects": [{"name": "P", "children": [{"name": "X"}, {"name": "X"}]},
        {"name": "O", "components": [{"class": "Probe", "panel": "P/X"}]}]})",
     "more than one child named \"X\"", "O: Probe.panel"},
    {"ambiguous root", R"({"objects": [{"name": "X"}, {"name": "X"},
        {"name": "O", "components": [{"class": "Probe", "panel": "X"}]}]})",
     "more than one root object named \"X\"", "O: Probe.panel"},
    {"wrong component",
     R"({"objects": [{"name": "T"}, {"name": "O", "components": [{"class": "Probe", "other": "T"}]}]})",
     "\"T\" is not a Probe", "O: Probe.other"},
    {"missing component",
     R"({"objects": [{"name": "T"}, {"name": "O", "components": [{"class": "Probe", "other": "T:Probe"}]}]})",
     "\"T\" has no Probe", "O: Probe.other"},
    {"unknown operation", R"({"objects": [{"name": "O", "components": [{"class": "Probe",
        "clicked": [{"target": "O:Probe", "op": "Jump"}]}]}]})",
     "Probe has no operation \"Jump\"", "O: Probe.clicked[0]"},
    {"wrong argument", R"({"objects": [{"name": "O", "components": [{"class": "Probe",
        "clicked": [{"target": "O:Probe", "op": "SelectLevel", "arg": "x"}]}]}]})",
     "Probe.SelectLevel takes an int, not a string", "O: Probe.clicked[0]"},
    {"missing argument", R"({"objects": [{"name": "O", "components": [{"class": "Probe",
        "clicked": [{"target": "O:Probe", "op": "Say"}]}]}]})",
     "give the listener an \"arg\"", "O: Probe.clicked[0]"},
    {"listener without op", R"({"objects": [{"name": "O", "components": [{"class": "Probe",
        "clicked": [{"target": "O:Probe"}]}]}]})",
     "needs a string \"target\" and a string \"op\"", "O: Probe.clicked[0]"},
    {"self-containing prefab", R"({"objects": [{"prefab": "Loop"}]})", "contains itself", ""},
    {"bad override", R"({"objects": [{"prefab": "Box", "set": {"Lid:Probe.number": 1}}]})",
     "no object \"Lid\" in the prefab", "Box"},
    {"absolute path in prefab", R"({"objects": [{"prefab": "Leaky"}]})",
     "paths inside a prefab are relative", "Leaky: Probe.panel"},
    // Numbers beyond a double's range reach the field they were meant for; so do numbers
    // beyond a float's.
    {"float beyond double",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "speed": 1e400}]}]})",
     "the number is beyond the range of a double", "O: Probe.speed"},
    {"int beyond double",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "number": -1e400}]}]})",
     "the number is beyond the range of a double", "O: Probe.number"},
    {"vector beyond double",
     R"({"objects": [{"name": "O", "components": [{"class": "Probe", "offset": [0, 1e400, 0]}]}]})",
     "element 1: the number is beyond the range of a double", "O: Probe.offset"},
    {"position beyond float", R"({"objects": [{"name": "O", "position": [1e39, 0, 0]}]})",
     "\"position\"[0]: the number 1e+39 is out of range for a float", "O"},
    {"scale beyond double", R"({"objects": [{"name": "O", "scale": [1, 1, -1e999]}]})",
     "\"scale\"[2]: the number is beyond the range of a double", "O"},
    {"listener argument beyond double", R"({"objects": [{"name": "O", "components": [{"class":
        "Probe", "clicked": [{"target": "O:Probe", "op": "Damage", "arg": 1e400}]}]}]})",
     "the number is beyond the range of a double", "O: Probe.clicked[0]"},
    {"listener argument beyond int", R"({"objects": [{"name": "O", "components": [{"class":
        "Probe", "clicked": [{"target": "O:Probe", "op": "SelectLevel", "arg": 4294967296}]}]}]})",
     "4294967296 does not fit in 32 bits", "O: Probe.clicked[0]"},
    // The generator's mark is taken at the top of a file only, and only naming the tool.
    {"mark not a string", R"({"generated_by": true, "objects": []})",
     "\"generated_by\" must be a string", ""},
    {"mark on an object", R"({"objects": [{"name": "O", "generated_by": "tools/x.py"}]})",
     "unknown key \"generated_by\"", "O"},
    {"mark inside a prefab", R"({"objects": [{"prefab": "Extra"}]})",
     "unknown key \"generated_by\"", "Extra/Lid",
     R"({"generated_by": "tools/x.py", "name": "Extra",
         "children": [{"name": "Lid", "generated_by": "tools/x.py"}]})"},
    {"number beyond double in a prefab", R"({"objects": [{"prefab": "Extra"}]})",
     "the number is beyond the range of a double", "Extra/Lid: Probe.speed",
     R"({"name": "Extra", "children": [{"name": "Lid",
         "components": [{"class": "Probe", "speed": 1e400}]}]})"},
};

// TEST_P needs a class that carries the parameter. It holds nothing, since the test makes its own
// directory and library.
struct BadSceneTest : ::testing::TestWithParam<BadCase> {};

TEST_P(BadSceneTest, ReportsWhereAndWhat) {
    const BadCase& c = GetParam();
    SceneDir files;
    files.build({"Bad"});
    files.write("Bad.json", c.scene);
    // These prefabs are there for each case, and Loop and Leaky are faulty in themselves. check()
    // builds prefabs as well as scenes, so their problems turn up beside the one a case is about;
    // that is why the test searches for its message and does not count.
    files.write("prefabs/Loop.json", R"({"name": "Loop", "children": [{"prefab": "Loop"}]})");
    files.write("prefabs/Box.json", R"({"name": "Box", "components": [{"class": "Probe"}]})");
    files.write("prefabs/Leaky.json",
                R"({"name": "Leaky", "components": [{"class": "Probe", "panel": "Canvas"}]})");
    if (c.prefab) files.write("prefabs/Extra.json", c.prefab);
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    // What open() and check() find goes into one list, so a case need not say whether its fault
    // shows when the files are read or when the scene is built.
    lib.open(files.dir, problems);
    TypeRegistry types;
    types.add<Probe>("Probe");
    types.add<Recorder>("Recorder");
    for (const SceneProblem& p : lib.check(types))
        problems.push_back(p);
    bool found = false;
    std::string all;
    for (const SceneProblem& p : problems) {
        const std::string line = p.to_string();
        all += line + "\n";
        // Other problems are expected and passed over. From here on the line holds the wanted
        // message, and each such line has to name the right place and a .json file.
        if (line.find(c.message) == std::string::npos) continue;
        found = true;
        // Rebuilds the form used in the table: "O" for a fault of the object itself, "O:
        // Probe.levels[1]" for a fault in a field.
        std::string where = p.object;
        if (!p.field.empty()) where += ": " + p.field;
        // Looks at the first character, so an empty string skips the comparison.
        if (*c.where) {
            EXPECT_EQ(where, c.where) << line;
        }
        EXPECT_NE(p.file.find(".json"), std::string::npos) << line;
    }
    // Prints the whole list on failure, so that a message that was merely reworded can be told
    // from one that is gone.
    EXPECT_TRUE(found) << "expected \"" << c.message << "\" among:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Loader, BadSceneTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so "not json"
                             // becomes "not_json". The cast matters because isalnum is undefined
                             // for a negative char.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// One fault must not hide the next, neither within a component nor across objects, and a missing
// scene file must not keep the others from being checked.
TEST(Loader, ReportsEveryProblemOfAFileAtOnce) {
    SceneDir files;
    files.build({"Bad", "Missing"});
    files.write("Bad.json", R"({"objects": [
        {"name": "A", "components": [{"class": "Probe", "number": "x", "flag": 2}]},
        {"name": "B", "components": [{"class": "Nope"}]}]})");
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    EXPECT_FALSE(lib.open(files.dir, problems));
    // Reading the files finds just the missing scene. The wrong values in Bad.json are valid JSON
    // and come to light when the scene is built.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("no scene file \"Missing.json\""), std::string::npos);
    TypeRegistry types;
    types.add<Probe>("Probe");
    // The three are the string given for "number", the 2 given for "flag" and the class Nope.
    EXPECT_EQ(lib.check(types).size(), 3u);
}

// An instance's "set" over a list, an event or a reference that its prefab already filled:
// what counts is the instance's value alone, whatever the prefab's value had still pending.
TEST_F(SceneTest, OverridesReplaceWhatThePrefabFilled) {
    files.build({"Test"});
    // The prefab fills a single reference of each kind, a list of two and an event, all leading to
    // its child A. An override that leads to B can then be told apart from a prefab value that was
    // wrongly left in place.
    files.write("prefabs/Rack.json", R"({"name": "Rack",
      "children": [{"name": "A", "components": [{"class": "Probe"}]},
                   {"name": "B", "components": [{"class": "Probe"}]}],
      "components": [{"class": "Probe", "panel": "./A", "other": "./A", "panels": ["./A", "./A"],
                      "clicked": [{"target": "./A:Probe", "op": "Say", "arg": "prefab"}]}]})");
    // Four instances: one as it is, one whose list grows from two elements to nine and its event
    // from one listener to three, one that is emptied, and one whose listener names a child that
    // is not there.
    files.write("Test.json", R"({"objects": [
      {"prefab": "Rack"},
      {"prefab": "Rack", "name": "Grown", "set": {
        ":Probe.panels": ["./B", "./B", "./B", "./B", "./B", "./B", "./B", "./B", "./B"],
        ":Probe.clicked": [{"target": "./B:Probe", "op": "Say", "arg": "one"},
                           {"target": "./B:Probe", "op": "Say", "arg": "two"},
                           {"target": "./B:Probe", "op": "Say", "arg": "three"}]}},
      {"prefab": "Rack", "name": "Emptied", "set": {
        ":Probe.panels": [null], ":Probe.clicked": [], ":Probe.panel": null, ":Probe.other": null}},
      {"prefab": "Rack", "name": "Lost", "set": {
        ":Probe.clicked": [{"target": "./Gone:Probe", "op": "Say", "arg": "lost"}]}}]})");
    open();
    TestGame& g = *game;
    std::vector<std::string> problems;
    for (const SceneProblem& p : lib.check(g.types))
        problems.push_back(p.object + ": " + p.field + ": " + p.message);
    // Exactly one problem, although "Emptied" drops references and "Lost" replaces a good
    // listener. The message also shows that "./" in an override starts at the instance's root,
    // which bears the instance's name by then.
    EXPECT_EQ(problems, std::vector<std::string>{
                            "Lost: Probe.clicked[0]: reference \"./Gone:Probe\" is unresolved: "
                            "\"Lost\" has no child \"Gone\""});
    g.rt.load_scene("Test");
    g.step();
    auto probe = [&](const std::string& path) { return g.rt.find(path)->get_component<Probe>(); };
    // What a click on the rack's event reaches, as "A: calls; B: calls".
    auto click = [&](const std::string& rack) {
        // Clears the calls of both children first, so the string tells of this click alone and not
        // of earlier ones.
        for (const char* child : {"/A", "/B"})
            probe(rack + child)->calls.clear();
        probe(rack)->clicked.invoke(g.rt);
        std::string out;
        for (const char* child : {"/A", "/B"}) {
            // child + 1 skips the slash that the path needs, leaving "A" or "B". A child that was
            // not reached still gets its "A:", so silence is compared as well.
            out += std::string(out.empty() ? "" : "; ") + (child + 1) + ":";
            for (const std::string& call : probe(rack + child)->calls)
                out += " " + call;
        }
        return out;
    };

    Probe& plain = *probe("Rack");
    ASSERT_EQ(plain.panels.size(), 2u);
    EXPECT_EQ(plain.panels[1].get(), g.rt.find("Rack/A"));
    EXPECT_EQ(plain.panel.get(), g.rt.find("Rack/A"));
    // The untouched instance keeps its list of two and its one listener, so what the overrides did
    // stayed with their own instances.
    EXPECT_EQ(click("Rack"), "A: Say prefab; B:");

    Probe& grown = *probe("Grown");
    ASSERT_EQ(grown.panels.size(), 9u);
    for (const Ref<GameObject>& r : grown.panels)
        EXPECT_EQ(r.get(), g.rt.find("Grown/B"));
    EXPECT_EQ(click("Grown"), "A:; B: Say one Say two Say three");

    Probe& emptied = *probe("Emptied");
    // [null] is a list of one empty reference, not an empty list, and it replaces both of the
    // prefab's elements.
    ASSERT_EQ(emptied.panels.size(), 1u);
    EXPECT_FALSE(emptied.panels[0]);
    EXPECT_FALSE(emptied.panel);
    EXPECT_FALSE(emptied.other);
    EXPECT_EQ(click("Emptied"), "A:; B:");

    // The listener that failed to resolve stays without a target; the prefab's does not return.
    EXPECT_EQ(click("Lost"), "A:; B:");
}

// A prefab nesting another, overrides that load a field again (so that some references of the
// first load are dropped), references into the scene from an override, events with object
// arguments and records: everything a plan has to get right.
void write_plan_fixture(SceneDir& files) {
    files.build({"Test"});
    // "..:Probe" climbs from Head to whatever holds it and takes the Probe there. Nested in Enemy,
    // that is the Probe of the enemy's root, a reference that crosses from one prefab into the one
    // around it.
    files.write("prefabs/Head.json", R"({"name": "Head", "components": [{"class": "Probe",
      "speed": 2, "other": "..:Probe", "pairs": [{"count": 1, "label": "head"}]}]})");
    // The nested Head is reached by "./Head" like a plain child, for references, list elements and
    // event targets alike.
    files.write("prefabs/Enemy.json", R"({"name": "Enemy", "tag": "Enemy", "layer": 4,
      "components": [{"class": "Probe", "number": 100, "panel": "./Head", "panels": ["./Head"],
        "clicked": [{"target": "./Head:Probe", "op": "Say", "arg": "enemy"}]}],
      "children": [{"prefab": "Head", "position": [0, 1.5, 0]}]})");
    // Boss overrides fields the prefab had filled, with references into its own tree ("./Extra")
    // and out into the scene ("Target"). Target is inactive, so a reference to a hidden object has
    // to resolve too, and Canvas refers to itself and, through an event argument, to a child of
    // Boss.
    files.write("Test.json", R"({"objects": [
      {"name": "Target", "active": false, "components": [{"class": "Probe", "caption": "t"}]},
      {"prefab": "Enemy", "name": "Boss", "position": [5, 0, 0], "rotation": [0, 45, 0],
       "scale": [2, 2, 2], "components": [{"class": "Probe", "mode": "Attack"}],
       "children": [{"name": "Extra", "tag": "Loot"}],
       "set": {":Probe.number": 500, "Head:Probe.speed": 3, ":Probe.other": "Target:Probe",
               ":Probe.panels": ["./Head", "./Extra", "Target"],
               ":Probe.clicked": [{"target": "Target:Probe", "op": "SelectLevel", "arg": 2},
                                  {"target": "Target", "op": "SetActive", "arg": true}],
               "Head:Probe.pairs": [{"label": "boss"}]}},
      {"prefab": "Enemy"},
      {"name": "Canvas", "components": [{"class": "Probe", "tint": [1, 0, 0], "clip": "click",
        "spawn": "Enemy", "levels": [3, 1], "offset": [1, 2, 3],
        "clicked": [{"target": "Canvas:Probe", "op": "Hello", "arg": {"object": "Boss/Head"}}]}]}
    ]})");
}

TEST_F(SceneTest, LoadsAfterTheFirstReplayItsPlanAndBuildTheSame) {
    write_plan_fixture(files);
    open();
    TestGame& g = *game;
    // Loads the scene with plans on or off and gives a printed tree of what was built. Comparing
    // two such trees compares two ways of building; a logged line fails the test even when the
    // trees agree.
    auto load = [&](bool plans) {
        lib.use_build_plans(plans);
        g.rt.load_scene("Test");
        g.step();
        for (const auto& l : g.rt.log().lines())
            ADD_FAILURE() << l.text;
        return test::built_tree(*g.rt.active_scene());
    };
    // Read straight from the scene data with plans off: the yardstick for the builds that follow.
    const std::vector<std::string> fresh = load(false);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(load(true), fresh);
    // The first build with plans on still reads the data, as that is the one that makes the plan.
    // The two loads after it replay, hence the 2 further down.
    EXPECT_EQ(lib.replayed_builds(), 0u);
    EXPECT_EQ(load(true), fresh);
    EXPECT_EQ(load(true), fresh);
    EXPECT_EQ(lib.replayed_builds(), 2u);
    // What the plan's references reach works as the data says.
    Probe& boss = *g.rt.find("Boss")->get_component<Probe>();
    GameObject* target = g.rt.active_scene()->roots().front();  // hidden: find() skips it
    EXPECT_EQ(boss.other.get(), target->get_component<Probe>());
    // The event has two listeners, but SetActive goes to the object and not to its Probe, so the
    // Probe's calls hold a single entry.
    boss.clicked.invoke(g.rt);
    EXPECT_EQ(boss.other->calls, std::vector<std::string>{"SelectLevel 2"});
    // Instances made by code replay too, each its own.
    GameObject* a = g.rt.instantiate("Enemy", {0, 0, 0}, quat_identity());
    GameObject* b = g.rt.instantiate("Enemy", {1, 0, 0}, quat_identity());
    ASSERT_TRUE(a && b);
    // The first instance made by code builds Enemy's own plan and the second replays it: 2 + 1 =
    // 3. The scene's plan, which holds two enemies already, does not stand in for it.
    EXPECT_EQ(lib.replayed_builds(), 3u);
    GameObject& head = b->transform().child(0).game_object();
    // A replay must find its references among the objects it has just made. Had it kept those of
    // the build that made the plan, b would point at the head of a.
    EXPECT_EQ(b->get_component<Probe>()->panel.get(), &head);
    EXPECT_EQ(head.get_component<Probe>()->other.get(), b->get_component<Probe>());
}

// Bad data is reported at each load and not just the first. The log keeps growing, so after load
// number n the message must be there n times; fewer would mean that a later build was silent.
TEST_F(SceneTest, AFaultySceneReportsItsProblemsAtEveryLoad) {
    files.build({"Test"});
    files.write("Test.json", R"({"objects": [{"name": "A", "components": [
      {"class": "Probe", "number": "seven", "panel": "Nowhere"}]}]})");
    open();
    TestGame& g = *game;
    for (int load = 1; load <= 3; ++load) {
        g.rt.load_scene("Test");
        g.step();
        EXPECT_EQ(test::count_logged(g.rt, "A: Probe.number: expected an integer"), load);
        EXPECT_EQ(test::count_logged(g.rt, "A: Probe.panel: reference \"Nowhere\" is unresolved"),
                  load);
    }
    // A build with a problem leaves no plan behind, so the three loads have all read the data
    // afresh.
    EXPECT_EQ(lib.replayed_builds(), 0u);
}

TEST_F(SceneTest, APrefabReachingOutOfItselfResolvesAfreshUnderEachParent) {
    files.build({"Test"});
    // "../Anchor" climbs out of the instance to a sibling under its parent; "../Pointer/Tip"
    // climbs out and back in, which holds only while the parent has one child named Pointer.
    files.write("prefabs/Marker.json",
                R"({"name": "Marker", "components": [{"class": "Probe", "panel": "../Anchor"}]})");
    files.write("prefabs/Pointer.json", R"({"name": "Pointer", "children": [{"name": "Tip"}],
      "components": [{"class": "Probe", "panels": ["../Pointer/Tip"]}]})");
    // Both parents have a child named Anchor, so a reference that was remembered from another
    // place would still look valid and just lead to the wrong one.
    files.write("Test.json", R"({"objects": [
      {"name": "A", "children": [{"name": "Anchor"}]},
      {"name": "B", "children": [{"name": "Anchor"}]}]})");
    open();
    TestGame& g = *game;
    g.rt.load_scene("Test");
    g.step();
    // Makes an instance under the named object. The reference in the prefab can be resolved only
    // with that parent known.
    auto place = [&](const char* prefab, const char* parent) {
        return g.rt.instantiate(prefab, {0, 0, 0}, quat_identity(),
                                &g.rt.find(parent)->transform());
    };
    // A, then B, then A again: a plan kept from the first would give B the anchor of A, and one
    // kept from the second would do the reverse in the third round.
    for (const char* parent : {"A", "B", "A"}) {
        SCOPED_TRACE(parent);
        GameObject* m = place("Marker", parent);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->get_component<Probe>()->panel.get(),
                  g.rt.find(std::string(parent) + "/Anchor"));
    }
    GameObject* first = place("Pointer", "A");
    ASSERT_NE(first, nullptr);
    // The path climbs to A and comes back down by name, which finds this very instance as long as
    // it is the one Pointer there.
    EXPECT_EQ(first->get_component<Probe>()->panels.at(0).get(), g.rt.find("A/Pointer/Tip"));
    EXPECT_TRUE(g.rt.log().lines().empty());
    // A second Pointer under A: its way back in is now ambiguous, and says so.
    place("Pointer", "A");
    EXPECT_EQ(test::count_logged(g.rt, "\"A\" has more than one child named \"Pointer\""), 1);
    // Five instances were made and none came from a plan: a prefab whose references leave it is
    // built from its data each time, even when the build went well.
    EXPECT_EQ(lib.replayed_builds(), 0u);
}

TEST_F(SceneTest, AnotherGameOverTheSameScenesBuildsWithItsOwnClasses) {
    write_plan_fixture(files);
    open();
    game->rt.load_scene("Test");
    game->step();
    game->rt.load_scene("Test");
    game->step();
    // The first load made the plan and the second replayed it, so the library now holds a plan
    // tied to the first game's classes.
    ASSERT_EQ(lib.replayed_builds(), 1u);
    // The next game registers another class under the same name: a plan of the first game's
    // classes must not build it.
    struct Wide : Probe {
        // Binds the same names as Probe but through Binder<Wide>, so the scene data fits both
        // classes and just the type of the component that gets made tells them apart.
        static void bind(Binder<Wide>& b) { bind_as(b); }
    };
    // Ends the first game before the next one is made; a plain assignment would have both alive
    // for a moment.
    game.reset();
    game = std::make_unique<TestGame>(&lib);
    game->types.add<Wide>("Probe");
    // Builds once with plans off to get the tree that the new game's classes should give, whatever
    // plan the library still holds.
    const std::vector<std::string> before = [&] {
        lib.use_build_plans(false);
        game->rt.load_scene("Test");
        game->step();
        return test::built_tree(*game->rt.active_scene());
    }();
    lib.use_build_plans(true);
    // The first round finds a plan for other classes and must build afresh; the second replays the
    // plan made by the first. Together with the one replay of the first game that gives the 2
    // below.
    for (int load = 0; load < 2; ++load) {
        game->rt.load_scene("Test");
        game->step();
        // Null if the component was made as a plain Probe, which is what a replay of the old plan
        // would produce.
        Wide* boss = game->rt.find("Boss")->get_component<Wide>();
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->number, 500);
        EXPECT_EQ(test::built_tree(*game->rt.active_scene()), before);
    }
    EXPECT_EQ(lib.replayed_builds(), 2u);
    EXPECT_TRUE(game->rt.log().lines().empty());
}

// The six-level fan-out of forty children each: stopped at the budget, told once, with the chain
// of prefabs that led there.
TEST(Loader, PrefabFanOutStopsAtTheBudget) {
    SceneDir files;
    files.build({"Fan"});
    // Each level holds forty of the next, and F5 holds none. Built in full, the last level alone
    // would have 40 to the 5th power, about 102 million instances, so without a budget the load
    // would not end in any useful time.
    for (int level = 0; level < 6; ++level) {
        std::string kids;
        for (int i = 0; level < 5 && i < 40; ++i)
            kids +=
                std::string(i ? ", " : "") + R"({"prefab": "F)" + std::to_string(level + 1) + "\"}";
        files.write("prefabs/F" + std::to_string(level) + ".json",
                    R"({"name": "F)" + std::to_string(level) + R"(", "children": [)" + kids + "]}");
    }
    files.write("Fan.json", R"({"objects": [{"prefab": "F0"}, {"name": "After"}]})");
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    // The files are sound one by one, so opening them succeeds; the size shows when the scene is
    // built.
    ASSERT_TRUE(lib.open(files.dir, problems));
    TestGame g(&lib);
    ASSERT_TRUE(g.rt.load_scene("Fan"));
    g.step();
    std::vector<std::string> lines;
    for (const auto& l : g.rt.log().lines())
        lines.push_back(l.text);
    // The whole log is compared, so this is also the check that the message comes once and is not
    // repeated for each child left out. Children are built before the next sibling, which is why
    // the chain is already six prefabs deep when the count runs out.
    EXPECT_EQ(lines, std::vector<std::string>{
                         (files.dir / "Fan.json").string() +
                         ": F0/F1/F2/F3/F4/F5: more than 5000 prefab instances in one build; the "
                         "rest is not built (prefab chain F0 > F1 > F2 > F3 > F4 > F5)"});
    EXPECT_EQ(g.rt.find("After"), nullptr);  // the build stopped there
    EXPECT_NE(g.rt.find("F0/F1/F2/F3/F4/F5"), nullptr);
}

TEST(Loader, ObjectsPerBuildHaveABudgetToo) {
    SceneDir files;
    files.build({"Rows"});
    std::string children;
    // 200 rows of 301 objects, the row and its 300 children, would make 60200 objects, past the
    // budget for objects. The 200 prefab instances stay far below the 5000 allowed, so it is the
    // other budget that is met here.
    for (int i = 0; i < 300; ++i)
        children += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) + "\"}";
    files.write("prefabs/Row.json", R"({"name": "Row", "children": [)" + children + "]}");
    std::string rows;
    for (int i = 0; i < 200; ++i)
        rows += std::string(i ? ", " : "") + R"({"prefab": "Row", "name": "R)" + std::to_string(i) +
                "\"}";
    files.write("Rows.json", R"({"objects": [)" + rows + "]}");
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(lib.open(files.dir, problems));
    TypeRegistry types;
    problems = lib.check(types);
    // 166 * 301 = 49966, which leaves room for 34 objects: R166 itself and C0 to C32. C33 would be
    // number 50001. That it is the sole problem shows that the remaining rows are not reported one
    // after another.
    ASSERT_EQ(problems.size(), 1u);
    // 166 rows of 301 objects fit in 50000; the 167th row stops at its 34th child.
    EXPECT_EQ(problems[0].object, "R166/C33");
    EXPECT_EQ(problems[0].message,
              "more than 50000 objects in one build; the rest is not built (prefab chain Row)");
}

TEST(Loader, PrefabNestingReportsOnlyRealLoopsAndEachOnce) {
    SceneDir files;
    files.build({"Deep", "Looped"});
    // Twelve prefabs deep, each one level further in: deep, but no loop.
    for (int i = 0; i < 12; ++i)
        files.write("prefabs/D" + std::to_string(i) + ".json",
                    R"({"name": "D)" + std::to_string(i) + R"(", "children": [{"name": "Inner",
                        "children": [)" +
                        (i < 11 ? R"({"prefab": "D)" + std::to_string(i + 1) + "\"}" : "") +
                        "]}]}");
    // One reference starts the chain from D0 down to D11. With an "Inner" object between each
    // prefab and the next, the tree is twice as deep as the chain of prefabs, and no prefab meets
    // itself.
    files.write("Deep.json", R"({"objects": [{"prefab": "D0"}]})");
    // L0 holds two L1, each two L2, each two L0 again: one loop, met by many instances.
    files.write("prefabs/L0.json",
                R"({"name": "L0", "children": [{"prefab": "L1"}, {"prefab": "L1"}]})");
    files.write("prefabs/L1.json",
                R"({"name": "L1", "children": [{"prefab": "L2"}, {"prefab": "L2"}]})");
    files.write("prefabs/L2.json",
                R"({"name": "L2", "children": [{"prefab": "L0"}, {"prefab": "L0"}]})");
    // Enters the loop at two different places, so the same loop is met as L0 > L1 > L2 > L0 and as
    // L1 > L2 > L0 > L1.
    files.write("Looped.json", R"({"objects": [{"prefab": "L0"}, {"prefab": "L1"}]})");
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(lib.open(files.dir, problems));
    TypeRegistry types;
    std::vector<std::string> lines;
    // Cuts the path down to the file name, as the directory differs from run to run.
    for (const SceneProblem& p : lib.check(types))
        lines.push_back(fs::path(p.file).filename().string() + ": " + p.object + ": " + p.message);
    // The file named is L2.json, the one that holds the reference closing the loop. There is no
    // line for Deep, and none for the other instances or starting points that run into the same
    // loop.
    EXPECT_EQ(lines,
              std::vector<std::string>{
                  "L2.json: L0/L1/L2/L0: prefab \"L0\" contains itself (L0 > L1 > L2 > L0)"});

    // A game loading the scene hears of it once as well.
    TestGame g(&lib);
    ASSERT_TRUE(g.rt.load_scene("Looped"));
    g.step();
    EXPECT_EQ(g.rt.log().lines().size(), 1u);  // L1 > L2 > L0 > L1 is the same loop
}

TEST(JsonFile, NumbersBeyondDoubleRangeBecomeInfinitiesInTheirPlace) {
    json doc;
    std::string error;
    // The string value holds what looks like such numbers, with an escaped quote between them, and
    // must come through unchanged. Among the numbers are a capital E with a plus sign, one too
    // small for a double, an integer too long for 64 bits and one of 400 digits without an
    // exponent.
    ASSERT_TRUE(parse_json_text(R"({"s": "1e400 \" -1e400", "a": [1e400, -1E+999, 2, 1e-400,
        12345678901234567890123], "n": {"x": 1e400}, "long": )" +
                                    std::string(400, '9') + "}",
                                doc, error))
        << error;
    EXPECT_EQ(doc["s"], "1e400 \" -1e400");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(doc["a"][0].get<double>(), inf);
    EXPECT_EQ(doc["a"][1].get<double>(), -inf);
    EXPECT_EQ(doc["a"][2].get<int>(), 2);
    // Too small is not too large: 1e-400 becomes 0 and no error.
    EXPECT_EQ(doc["a"][3].get<double>(), 0.0);
    // Doubles of this size lie 2 to the 21st apart, about 2 million, so the tolerance of 1e7
    // allows for a few steps of rounding.
    EXPECT_NEAR(doc["a"][4].get<double>(), 1.2345678901234568e22, 1e7);
    EXPECT_EQ(doc["n"]["x"].get<double>(), inf);
    EXPECT_EQ(doc["long"].get<double>(), inf);
    // A syntax error after such a number is placed where it is in the file.
    EXPECT_FALSE(parse_json_text("{\"a\": [1e400,\n  1e400 x]}", doc, error));
    // In the second line two spaces, "1e400" and another space take up columns 1 to 8, so the
    // stray x is at column 9, counted from 1. Whatever is done about the numbers before it must
    // not shift the position that is reported.
    EXPECT_NE(error.find("line 2, column 9"), std::string::npos) << error;
}

// The build list and the asset list: a game cannot start without reading them whole.
TEST(Loader, ProjectFilesThatCannotBeReadAreReported) {
    struct Case {
        const char* file;
        const char* contents;  // nullptr: a directory in its place
        const char* message;
        // Whether the file is lost as a whole, so that project_files_ok() turns false. One bad
        // entry or a bad mark still makes open() return false, but the rest of the file is kept
        // and a game could start.
        bool fatal;
    };
    const Case cases[] = {
        {"build.json", nullptr, "build.json: is a directory, not a file", true},
        {"assets.json", nullptr, "assets.json: is a directory, not a file", true},
        {"build.json", "{\"scenes\": [", "build.json: is not valid JSON", true},
        {"assets.json", "{\"assets\": 1e400}",
         "assets.json: needs an object with an \"assets\" array", true},
        {"build.json", R"({"scenes": ["Main", 1e400]})",
         "build.json: scenes[1]: must be a scene name", false},
        {"assets.json", R"({"assets": [{"name": "a", "kind": "clip", "length": 1e400}]})",
         "assets.json: assets[0]: \"length\" must be a number of at least 0 (the number is beyond "
         "the range of a double)",
         false},
        {"Other.json", nullptr, "Other.json: is a directory, not a file", false},
        {"build.json", R"({"generated_by": 1, "scenes": ["Main"]})",
         "build.json: \"generated_by\" must be a string", false},
        {"assets.json", R"({"generated_by": null, "assets": []})",
         "assets.json: \"generated_by\" must be a string", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.contents ? c.contents : "(directory)"));
        SceneDir files;
        // Starts from a sound directory and then spoils the one file the case names, so a problem
        // can come from nowhere else. For Other.json there is nothing to remove yet, which
        // fs::remove does not treat as an error.
        files.build({"Main"});
        files.write("Main.json", R"({"objects": []})");
        fs::remove(files.dir / c.file);
        if (c.contents)
            files.write(c.file, c.contents);
        else
            fs::create_directories(files.dir / c.file / "inside");
        SceneLibrary lib;
        std::vector<SceneProblem> problems;
        EXPECT_FALSE(lib.open(files.dir, problems));
        // open() is false in each case, since any problem makes it so; this is what separates the
        // fatal ones.
        EXPECT_EQ(lib.project_files_ok(), !c.fatal);
        ASSERT_FALSE(problems.empty());
        const std::string line = problems[0].to_string();
        // The line must begin with the full path of the directory, so that a reader can find the
        // file. The +1 is for the slash after it.
        EXPECT_EQ(line.substr(0, files.dir.string().size() + 1), files.dir.string() + "/");
        // Compares just as many characters as the expected message has, so a case may stop before
        // the part of the text that depends on the JSON library.
        EXPECT_EQ(line.substr(files.dir.string().size() + 1, std::strlen(c.message)), c.message);
    }
}

// What the front ends open comes from the manifest, so its paths stay inside the assets folder
// and its colours and pictures are checked where they are read.
TEST(Loader, AssetFilesColoursAndPictures) {
    struct Case {
        // One manifest entry as JSON text, pasted in as the third after a sprite "logo" and a clip
        // "click", which the "picture" cases refer to.
        const char* entry;
        const char* message;  // nullptr: accepted
    };
    // Paths are refused when they climb out, be it at once or after starting inside
    // ("sprites/../../x"), when they are absolute and when they are no string. A colour has three
    // or four numbers from 0 to 1, and a picture must name a sprite or texture of the same
    // manifest.
    const Case cases[] = {
        {R"({"name": "a", "kind": "sprite", "file": "sprites/a.png"})", nullptr},
        {R"({"name": "a", "kind": "sprite", "file": "sprites/none.png"})", "no file"},
        {R"({"name": "a", "kind": "sprite", "file": "../secret.png"})",
         "\"file\" must be a path inside the assets folder"},
        {R"({"name": "a", "kind": "sprite", "file": "/etc/passwd"})",
         "\"file\" must be a path inside the assets folder"},
        {R"({"name": "a", "kind": "sprite", "file": "sprites/../../x"})",
         "\"file\" must be a path inside the assets folder"},
        {R"({"name": "a", "kind": "sprite", "file": 3})",
         "\"file\" must be a path inside the assets folder"},
        {R"({"name": "m", "kind": "material", "color": [1, 0.5, 0]})", nullptr},
        {R"({"name": "m", "kind": "material", "color": [1, 0.5, 0, 0.5], "picture": "logo"})",
         nullptr},
        {R"({"name": "m", "kind": "material", "color": [2, 0, 0]})", "\"color\" must be"},
        {R"({"name": "m", "kind": "material", "color": [1, 0]})", "\"color\" must be"},
        {R"({"name": "m", "kind": "material", "color": "red"})", "\"color\" must be"},
        {R"({"name": "m", "kind": "material", "picture": "click"})",
         "picture \"click\" is no sprite or texture"},
        {R"({"name": "m", "kind": "material", "picture": "nothing"})",
         "picture \"nothing\" is no sprite or texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        test::TempDir root;
        // The files sit in "assets" beside the folder that holds the manifest; the list works that
        // out from the manifest's path, so the test has to lay out both folders.
        const fs::path manifest = root.path() / "scenes" / "assets.json";
        fs::create_directories(manifest.parent_path());
        fs::create_directories(root.path() / "assets" / "sprites");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the list is loaded. The same goes for the manifest below.
        std::ofstream(root.path() / "assets" / "sprites" / "a.png") << "png";
        std::ofstream(manifest) << R"({"assets": [{"name": "logo", "kind": "sprite"},
                                                 {"name": "click", "kind": "clip"}, )"
                                << c.entry << "]}";
        AssetList list;
        std::vector<std::string> errors;
        // Loading succeeds even when an entry is at fault: the return value speaks for the file,
        // the errors for its entries.
        ASSERT_TRUE(list.load(manifest, errors));
        if (!c.message) {
            // The streamed part is evaluated only when the check fails, so errors[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(errors.empty()) << errors[0];
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
    // What was read is there to use.
    test::TempDir root;
    fs::create_directories(root.path() / "scenes");
    fs::create_directories(root.path() / "assets" / "sounds");
    std::ofstream(root.path() / "assets" / "sounds" / "shot.wav") << "RIFF";
    std::ofstream(root.path() / "scenes" / "assets.json")
        << R"({"assets": [{"name": "shot", "kind": "clip", "file": "sounds/shot.wav"},
                          {"name": "wall", "kind": "material", "color": [0.25, 0.5, 1]}]})";
    AssetList list;
    std::vector<std::string> errors;
    ASSERT_TRUE(list.load(root.path() / "scenes" / "assets.json", errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(list.path_of(*list.find("shot")), root.path() / "assets" / "sounds" / "shot.wav");
    // The manifest gives three numbers; the fourth, alpha, is filled in as 1.
    EXPECT_EQ(list.find("wall")->color, (Color{0.25f, 0.5f, 1, 1}));
    ASSERT_EQ(list.of_kind("material").size(), 1u);
}

TEST(Loader, GarbageNeverCrashesTheLoader) {
    // Random bytes and truncated copies of a valid scene.
    const std::string valid = R"({"objects": [{"name": "O", "position": [1, 2, 3], "components": [
        {"class": "Probe", "number": 7, "levels": [1, 2], "panel": "./C", "pairs": [{"count": 1}],
         "clicked": [{"target": "O:Probe", "op": "SelectLevel", "arg": 1}]}],
        "children": [{"name": "C"}, {"prefab": "Box", "set": {":Probe.number": 2}}]}]})";
    SceneDir files;
    files.build({"Bad"});
    files.write("prefabs/Box.json", R"({"name": "Box", "components": [{"class": "Probe"}]})");
    TypeRegistry types;
    types.add<Probe>("Probe");
    // A fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    Random rng(42);
    for (int i = 0; i < 300; ++i) {
        std::string text = valid;
        // Every third text is the valid scene cut off at a random place; the other two have four
        // random positions overwritten, which often leaves them close enough to valid to get past
        // the parser and on to the checks behind it.
        const int kind = i % 3;
        if (kind == 0) {
            text = valid.substr(
                0, static_cast<std::size_t>(rng.range(0, static_cast<int>(valid.size()))));
        } else {
            // The replacements are mostly characters with a meaning in JSON. The literal has 14 of
            // them and index 14 is its terminating zero, so a zero byte can land in the text as
            // well.
            for (int k = 0; k < 4; ++k)
                text[static_cast<std::size_t>(rng.range(0, static_cast<int>(text.size())))] =
                    "{}[]\",:01 -ax."[rng.range(0, 15)];
        }
        files.write("Bad.json", text);
        SceneLibrary lib;
        std::vector<SceneProblem> problems;
        // The result is ignored on purpose, as some of the texts may still be valid. check()
        // follows regardless of it, so a library that found problems has to cope with being built
        // from.
        lib.open(files.dir, problems);
        (void)lib.check(types);
    }
    // There is nothing to compare: getting here without a crash is the result.
    SUCCEED();
}

// ---- building ahead ----------------------------------------------------------------------------

// Few of a kind: finds by type go by the lists of live components.
struct Marker : Behaviour {};

// "Base" is what plays; "Ahead" is big enough that building it ahead takes several frames: a
// shown root with a recorder, a hidden one, and many children with fields and references.
struct AheadTest : SceneTest {
    // The default order matters to the tests that go by build index: "Ahead" is number 1.
    void write_scenes(std::initializer_list<const char*> build = {"Base", "Ahead", "Other"}) {
        files.build(build);
        files.simple("Base", {"B"});
        files.simple("Other", {"O"});
        std::string children;
        // Each child refers to the root above it and to the Probe of Hidden, which stands after it
        // in the file. Those references cannot be resolved until the whole scene has been made.
        for (int i = 0; i < 200; ++i)
            children += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) +
                        R"(", "tag": "Staged", "components": [{"class": "Probe", "number": )" +
                        std::to_string(i) + R"(, "panel": "Holder", "other": "Hidden:Probe"}]})";
        // The counts used by the tests come from here: 200 Probes on the children and one on
        // Hidden make 201, and Holder and Hidden have one Marker each. Holder, R and Hidden carry
        // a Recorder, so a hook that ran too early would show in the trace.
        files.write("Ahead.json", R"({"objects": [
          {"name": "Holder", "tag": "Staged", "components": [{"class": "Recorder"},
                                                            {"class": "Marker"}],
           "children": [)" + children +
                                      R"(, {"name": "R", "components": [{"class": "Recorder"}]}]},
          {"name": "Hidden", "active": false, "components": [{"class": "Probe", "caption": "h"},
                                                           {"class": "Recorder"},
                                                           {"class": "Marker"}]}]})");
    }
    // Ahead.json names Marker, so the class has to be registered before that scene is first
    // checked or loaded.
    void open_all() {
        open();
        game->types.add<Marker>("Marker");
    }
    // Opens the scenes, plays Base and makes the plans a build ahead replays.
    void start() {
        open_all();
        std::vector<SceneProblem> problems;
        // A hint is turned down for a scene without a clean plan, and checking a scene builds it
        // once without putting it in play. Base is not checked, since start() loads it in the
        // plain way.
        for (const char* name : {"Ahead", "Other"})
            game->rt.check_scene(name, problems);
        for (auto& p : problems)
            ADD_FAILURE() << p.to_string();
        game->rt.load_scene("Base");
        game->step();
        game->trace();
    }
    // The trace of the load frame and the next, and the loaded scene's objects.
    std::pair<std::string, std::vector<std::string>> load(const char* name,
                                                          LoadMode mode = LoadMode::Single) {
        game->rt.load_scene(name, mode);
        game->step(2);
        Scene* s = game->rt.find_scene(name);
        // An empty tree stands for a scene that did not load, so the comparison fails instead of
        // following a null pointer.
        return {game->trace(), s ? test::built_tree(*s) : std::vector<std::string>{}};
    }
};

TEST_F(AheadTest, AStagedSceneIsInvisibleUntilItsLoadThenLoadsAsAPlainLoadWould) {
    write_scenes();
    start();
    // What a load without a hint gives, trace and tree together. The load from the staged build
    // further down has to equal both.
    const auto plain = load("Ahead");
    ASSERT_GT(plain.second.size(), 400u);
    // The 33 characters are exactly "B.disable B.destroy Holder.awake " with the last space: the
    // old scene is gone before the new one wakes.
    EXPECT_EQ(plain.first.substr(0, 33), "B.disable B.destroy Holder.awake ");
    load("Base");

    Runtime& rt = game->rt;
    ASSERT_TRUE(rt.build_ahead(1));  // by build index: "Ahead"
    const std::uint64_t ahead_before = rt.ahead_frames();
    int frames = 0;
    for (; frames < 20; ++frames) {
        const std::uint64_t work = rt.ahead_frames();
        game->step();
        // ahead_frames() counts the frames in which some building ahead was done, so a frame that
        // leaves it alone means the build is whole. That frame is not counted in `frames`, and its
        // trace stays unread until it is cleared after the loop.
        if (rt.ahead_frames() == work) break;
        SCOPED_TRACE("frame " + std::to_string(frames));
        // Only Base's recorder runs; nothing of the staged build is found by any means.
        EXPECT_EQ(game->trace(), "B.update B.late");
        EXPECT_EQ(loaded(), std::vector<std::string>{"Base"});
        EXPECT_EQ(rt.find_scene("Ahead"), nullptr);
        for (const char* what : {"Holder", "Holder/C3", "C3", "Hidden", "R"})
            EXPECT_EQ(rt.find(what), nullptr) << what;
        EXPECT_EQ(rt.find_with_tag("Staged"), nullptr);
        EXPECT_TRUE(rt.find_all_with_tag("Staged").empty());
        EXPECT_EQ(rt.find_first<Probe>(true), nullptr);
        EXPECT_TRUE(rt.find_all<Probe>(true).empty());
        // The one Recorder is that of B. Hidden components are asked for as well, so a staged
        // object cannot pass merely by counting as inactive.
        EXPECT_EQ(rt.find_all<Recorder>(true).size(), 1u);
        EXPECT_EQ(rt.find_first<Marker>(true), nullptr);
        int objects = 0;
        // Walks the objects themselves and not the lists by type or tag; Base has a single one.
        rt.for_each_object([&](GameObject&) { ++objects; });
        EXPECT_EQ(objects, 1);
    }
    EXPECT_GE(frames, 2) << "a slice a frame, not the whole scene at once";
    EXPECT_EQ(rt.ahead_frames(), ahead_before + static_cast<std::uint64_t>(frames));
    game->trace();
    game->step(3);  // a whole staged build costs no more frames
    EXPECT_EQ(rt.ahead_frames(), ahead_before + static_cast<std::uint64_t>(frames));
    EXPECT_EQ(game->trace(), "B.update B.late B.update B.late B.update B.late");

    // Read after the staging is finished, so a change seen after the load could come from the load
    // alone.
    const std::uint64_t replays = lib.replayed_builds();
    EXPECT_EQ(load("Ahead"), plain);
    EXPECT_EQ(lib.replayed_builds(), replays) << "the staged build was taken, not built again";
    EXPECT_EQ(rt.find_all<Probe>(true).size(), 201u);
    EXPECT_EQ(rt.find_all<Marker>(true).size(), 2u);
    // Two Markers are live, but without the argument true the hidden one does not count, which
    // leaves Holder's.
    EXPECT_EQ(rt.find_first<Marker>(), rt.find("Holder")->get_component<Marker>());
    // The Probes come in the order of the scene, so C0's is ahead of the one on Hidden, though the
    // latter was put off by nothing and is a root.
    EXPECT_EQ(rt.find_first<Probe>(true), rt.find("Holder/C0")->get_component<Probe>());
    EXPECT_EQ(rt.find("Holder/C7")->get_component<Probe>()->other.get(),
              rt.active_scene()->roots()[1]->get_component<Probe>());
}

// Frames with nothing left to build ask no staged build for work; a hint that comes after
// every earlier build has finished is built all the same.
TEST_F(AheadTest, AHintAfterEveryStagedBuildHasFinishedIsBuilt) {
    write_scenes();
    start();
    const auto plain = load("Other");
    load("Base");
    Runtime& rt = game->rt;
    // Steps until a frame does no building and returns how many did. The limit of 30 keeps a
    // counter that never rests from hanging the test.
    auto build_until_done = [&] {
        int frames = 0;
        for (std::uint64_t work = rt.ahead_frames(); frames < 30; ++frames) {
            game->step();
            if (rt.ahead_frames() == work) break;
            work = rt.ahead_frames();
        }
        return frames;
    };
    ASSERT_TRUE(rt.build_ahead("Ahead"));
    EXPECT_GE(build_until_done(), 2);
    // The second call starts with everything built, so its very first frame already breaks the
    // loop.
    EXPECT_EQ(build_until_done(), 0) << "nothing left to build";
    ASSERT_TRUE(rt.build_ahead("Other"));
    // "Other" is a single object, so one slice can be enough; it is the answer 0 that would mean
    // the hint was overlooked.
    EXPECT_GE(build_until_done(), 1);
    game->trace();
    const std::uint64_t replays = lib.replayed_builds();
    EXPECT_EQ(load("Other"), plain);
    EXPECT_EQ(lib.replayed_builds(), replays) << "the staged build was taken, not built again";
}

// A load taken half way through its build finishes it, and what no load takes waits unseen, so
// that the game sees exactly what it would without the hints.
TEST_F(AheadTest, HintsChangeNothingTheGameSees) {
    struct Case {
        const char* what;
        // Given in this order and all before the first frame, as a game might guess at more than
        // one next scene.
        std::vector<const char*> hints;
        // Zero means that the load is asked for before a frame could build anything.
        int frames_between;                                   // between the hints and the loads
        std::vector<std::pair<const char*, LoadMode>> loads;  // in one frame
        bool async = false;
    };
    const Case cases[] = {
        {"taken before its build is whole", {"Ahead"}, 0, {{"Ahead", LoadMode::Single}}},
        {"taken after one slice", {"Ahead"}, 1, {{"Ahead", LoadMode::Single}}},
        {"hinted twice", {"Ahead", "Ahead"}, 5, {{"Ahead", LoadMode::Single}}},
        {"another scene loads", {"Ahead"}, 1, {{"Other", LoadMode::Single}}},
        {"loaded additively", {"Other", "Ahead"}, 5, {{"Ahead", LoadMode::Additive}}},
        {"the last replacing load wins",
         {"Other", "Ahead"},
         5,
         {{"Ahead", LoadMode::Single}, {"Other", LoadMode::Single}, {"Ahead", LoadMode::Additive}}},
        {"loaded in the background", {"Ahead"}, 2, {{"Ahead", LoadMode::Single}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plays the same session with or without the hints and writes down what a game could
        // notice: trace, scenes, trees, number of Probes and log. Two equal lists mean the hints
        // changed nothing.
        auto play = [&](bool hinted) {
            write_scenes();
            // A new library drops the plans of the pass before, so both passes begin with the same
            // work behind them.
            lib = SceneLibrary();
            start();
            Runtime& rt = game->rt;
            if (hinted) {
                for (const char* h : c.hints)
                    EXPECT_TRUE(rt.build_ahead(h));
            }
            game->step(c.frames_between);
            std::shared_ptr<AsyncLoad> op;
            for (const auto& [name, mode] : c.loads) {
                if (c.async)
                    op = rt.load_scene_async(name, mode);
                else
                    rt.load_scene(name, mode);
            }
            // A background load takes its time over several frames, so it gets 40; the others are
            // carried out in the first of their three.
            game->step(c.async ? 40 : 3);
            if (op) {
                EXPECT_TRUE(op->done());
            }
            // Whatever was let go is gone in a few frames, and nothing of it shows.
            std::vector<std::string> out{game->trace()};
            for (Scene* s : rt.loaded_scenes()) {
                out.push_back("scene " + s->name());
                for (const std::string& line : test::built_tree(*s))
                    out.push_back(line);
            }
            out.push_back(std::to_string(rt.find_all<Probe>(true).size()) + " probes");
            for (const auto& l : rt.log().lines())
                out.push_back(l.text);
            return out;
        };
        const std::vector<std::string> plain = play(false);
        // play() leaves its game in the fixture, so this reads the counter of the pass without
        // hints. It has to be read before the next call replaces that game.
        const std::uint64_t plain_ahead = game->rt.ahead_frames();
        EXPECT_EQ(plain_ahead, 0u);
        EXPECT_EQ(play(true), plain);
        // Without a frame in between there was no chance to build ahead. In the other cases the
        // counter shows that something was staged, so the equality above was not won by ignoring
        // the hints.
        if (c.frames_between > 0) {
            EXPECT_GT(game->rt.ahead_frames(), 0u);
        }
    }
}

TEST_F(AheadTest, AHintMadeByASceneJustWokenIsForTheNextLoad) {
    struct Hinter : Behaviour {
        // Runs in the middle of the load of Base, at a moment when that load is still settling
        // what to do with older staged builds. The answer is kept so the test can tell a refused
        // hint from one that was lost.
        void awake() override { staged = runtime().build_ahead("Ahead"); }
        bool staged = false;
    };
    write_scenes();
    // Replaces the Base.json that write_scenes() has just written, so that B carries the Hinter in
    // place of a Recorder.
    files.write("Base.json",
                R"({"objects": [{"name": "B", "components": [{"class": "Hinter"}]}]})");
    game.reset();
    open_all();
    game->types.add<Hinter>("Hinter");
    std::vector<SceneProblem> problems;
    // Gives Ahead its plan; without one the hint in awake would be turned down.
    game->rt.check_scene("Ahead", problems);
    game->rt.load_scene("Other");
    game->step();
    // Accepted because the load of Other just above has made its plan. It leaves an unrelated
    // staged build waiting when Base is loaded.
    game->rt.build_ahead("Other");  // a guess the next load misses
    game->rt.load_scene("Base");
    game->step();
    ASSERT_TRUE(game->rt.find("B")->get_component<Hinter>()->staged);
    game->step(10);
    const std::uint64_t replays = lib.replayed_builds();
    game->rt.load_scene("Ahead");
    game->step();
    // An unchanged count means that the load took the staged build; a lost hint would have led to
    // one more replay.
    EXPECT_EQ(lib.replayed_builds(), replays) << "the hint outlived the load that woke it";
    EXPECT_NE(game->rt.find("Holder/R"), nullptr);
}

// What a staged build puts off until its load (long names and tags, strings, lists, records,
// events and every reference, an instance's values over its prefab's) is written at the load as
// a plain load writes it.
TEST_F(AheadTest, WhatAStagedBuildPutsOffItsLoadWritesAsAPlainLoadWould) {
    files.build({"Base", "Heavy"});
    files.simple("Base", {"B"});
    files.write("prefabs/Rack.json", R"({"name": "Rack",
      "children": [{"name": "A", "components": [{"class": "Probe"}]},
                   {"name": "B", "components": [{"class": "Probe"}]}],
      "components": [{"class": "Probe", "panel": "./A", "other": "./A", "panels": ["./A", "./A"],
                      "caption": "the prefab's caption, too long to be short",
                      "clicked": [{"target": "./A:Probe", "op": "Say", "arg": "prefab"}]}]})");
    // "Later" stands last, so the first object refers forward to something not made yet. The two
    // Racks have values from the prefab and from "set" for the same fields, some of them put off
    // and some not (number), so the order in which they are written at the load matters.
    files.write("Heavy.json", R"({"objects": [
      {"name": "AnObjectWithAVeryLongName", "tag": "ATagLongerThanFifteen", "components": [
        {"class": "Probe", "number": 3, "speed": 1.5, "flag": true, "offset": [1, 2, 3],
         "caption": "a caption longer than any short string", "levels": [4, 5, 6],
         "panel": "Later", "other": "Later:Probe", "panels": ["Later", "AnObjectWithAVeryLongName"],
         "pairs": [{"count": 2, "label": "a label longer than fifteen"}],
         "clicked": [{"target": "Later:Probe", "op": "Say", "arg": "an argument long enough"},
                     {"target": "Later:Probe", "op": "SelectLevel", "arg": 4}]}]},
      {"prefab": "Rack", "name": "Grown", "set": {
        ":Probe.panels": ["./B", "./B", "./B"], ":Probe.number": 7, ":Probe.caption": "short",
        ":Probe.clicked": [{"target": "./B:Probe", "op": "Say", "arg": "one"}]}},
      {"prefab": "Rack", "name": "Emptied", "set": {
        ":Probe.panels": [null], ":Probe.clicked": [], ":Probe.panel": null}},
      {"name": "Later", "components": [{"class": "Probe", "caption": "short", "number": 9}]}]})");
    open_all();
    for (const SceneProblem& p : lib.check(game->types))
        ADD_FAILURE() << p.to_string();
    game->rt.load_scene("Heavy");
    game->step();  // the first build makes the plan
    load("Base");
    game->trace();
    // This load already replays the plan made by the first, so the comparison below is between a
    // replay in one go and a replay in slices.
    const auto plain = load("Heavy");
    ASSERT_GT(plain.second.size(), 20u);
    load("Base");
    Runtime& rt = game->rt;
    ASSERT_TRUE(rt.build_ahead("Heavy"));
    game->step(3);
    game->trace();
    EXPECT_EQ(load("Heavy"), plain);
    Probe& grown = *rt.find("Grown")->get_component<Probe>();
    // The tree shows what an event holds; calling it shows that its target was resolved to this
    // instance's own child and that the prefab's listener did not come back.
    grown.clicked.invoke(rt);
    EXPECT_EQ(rt.find("Grown/B")->get_component<Probe>()->calls,
              std::vector<std::string>{"Say one"});
    EXPECT_EQ(grown.number, 7);
    EXPECT_EQ(grown.caption, "short") << "the instance's value, written after its prefab's";
}

// Components of sizes nothing else here uses, so that no block of them is free to start with.
template <int N>
struct Bulky : Behaviour {
    // Makes the component at least N bytes big. The tests use 3000 and 2600, so that blocks left
    // over from one cannot quietly serve the other.
    char pad[N] = {};
};

// Room made ready at a load: a build ahead of a scene as big as the one in play, hinted in a
// later frame, takes no memory from the system in the frames that build it. Without it the
// same build has to.
TEST_F(AheadTest, ABuildMadeReadyAtALoadTakesNoNewMemoryInTheFramesThatBuildIt) {
    if (!component_pool::pooled()) GTEST_SKIP() << "this build gives every block from the heap";
    struct Readier : Behaviour {
        // Runs while the scene is being loaded, which is when asking for memory does no harm, and
        // names the same scene that it is part of.
        void awake() override { runtime().prepare_ahead("Ready"); }
    };
    files.build({"Base", "Ready", "Unready"});
    files.simple("Base", {"B"});
    // 300 objects with one component of the given class each, enough that the pool cannot serve a
    // second scene from what happens to be left over.
    auto bulk = [](const char* cls) {
        std::string out;
        for (int i = 0; i < 300; ++i)
            out += std::string(i ? ", " : "") + R"({"name": "K", "components": [{"class": ")" +
                   cls + R"("}]})";
        return out;
    };
    // The scene is 301 objects with the Readier on top. Unready.json has the same bulk without it,
    // so the call to prepare_ahead is what the two runs differ by.
    files.write("Ready.json",
                R"({"objects": [{"name": "R", "components": [{"class": "Readier"}]}, )" +
                    bulk("Bulky") + "]}");
    files.write("Unready.json", R"({"objects": [)" + bulk("Bulkier") + "]}");
    open_all();
    game->types.add<Bulky<3000>>("Bulky");
    game->types.add<Bulky<2600>>("Bulkier");
    game->types.add<Readier>("Readier");
    // Static, so that the hook below can count in it without capturing anything.
    static long long slabs = 0;
    component_pool::on_system_memory([](std::size_t) { ++slabs; });
    // Takes the hook off however the test ends, also after a failed assertion; it is global to the
    // pool and would otherwise go on counting for the tests that follow.
    struct Unhook {
        ~Unhook() { component_pool::on_system_memory(nullptr); }
    } unhook;
    Runtime& rt = game->rt;
    // Each scene stays in play while the same scene is built ahead, as a mission's restart is.
    auto build_ahead_of_itself = [&](const char* name) {
        rt.load_scene(name);
        game->step(2);  // the first build makes the plan, which knows what a build takes
        // Taken after the scene is in play, so the memory for the load itself and for what
        // prepare_ahead set aside is not counted.
        const long long before = slabs;
        EXPECT_TRUE(rt.build_ahead(name));
        for (int f = 0; f < 10; ++f)
            game->step();
        int objects = 0;
        rt.for_each_object([&](GameObject&) { ++objects; });
        // 301 is the size of the larger scene. With the staged copy showing as well there would be
        // about twice as many.
        EXPECT_LE(objects, 301) << "only the scene in play is found";
        return slabs - before;
    };
    EXPECT_EQ(build_ahead_of_itself("Ready"), 0);
    // The counterpart that gives the 0 above its meaning: were the pool big enough anyway, the
    // first result would prove nothing.
    EXPECT_GT(build_ahead_of_itself("Unready"), 0) << "the build needs new memory at all";
}

// Staged builds no load took wait for later loads; beyond a few, the least lately hinted goes,
// over frames and without a hook, and its next load builds it afresh.
TEST_F(AheadTest, StagedBuildsBeyondAFewAreLetGoWithoutAHook) {
    // With K for kStagedScenes, the loop adds K - 1 names to Ahead and Other, which makes K + 1
    // scenes to stage. Base stays in play and is not staged.
    std::vector<std::string> names{"Base", "Ahead", "Other"};
    // Ahead, Other and as many more as make one too many.
    for (std::size_t i = 0; i + 1 < Runtime::kStagedScenes; ++i)
        names.push_back("S" + std::to_string(i));
    // Writes the scene files with an empty build list, which the next line replaces by the full
    // one.
    write_scenes({});
    files.write_build(names);
    for (std::size_t i = 3; i < names.size(); ++i)
        files.simple(names[i], {names[i].c_str()});
    start();
    Runtime& rt = game->rt;
    std::vector<SceneProblem> problems;
    // start() makes plans for Ahead and Other alone; these need theirs before they can be hinted.
    for (std::size_t i = 3; i < names.size(); ++i)
        rt.check_scene(names[i], problems);
    ASSERT_TRUE(rt.build_ahead("Ahead"));
    ASSERT_TRUE(rt.build_ahead("Other"));
    game->step(10);
    ASSERT_TRUE(rt.build_ahead("Ahead"));  // hinted again: Other is now the least lately hinted
    // Leaves out the last name. At this point Ahead, Other and K - 2 more are staged, exactly as
    // many as are kept.
    for (std::size_t i = 3; i + 1 < names.size(); ++i)
        ASSERT_TRUE(rt.build_ahead(names[i]));
    game->step(10);
    const std::uint64_t work = rt.ahead_frames();
    ASSERT_TRUE(rt.build_ahead(names.back()));  // one too many: Other goes
    game->step(3);
    EXPECT_GT(rt.ahead_frames(), work);
    std::string only_base;
    // 10 + 10 + 3 = 23 frames have passed since start() cleared the trace. Base's updates are all
    // there is, so letting Other go ran no disable or destroy.
    for (int frame = 0; frame < 23; ++frame)
        only_base += frame ? " B.update B.late" : "B.update B.late";
    EXPECT_EQ(game->trace(), only_base);
    const std::uint64_t replays = lib.replayed_builds();
    load("Ahead");
    EXPECT_EQ(lib.replayed_builds(), replays) << "still staged";
    load("Other");
    EXPECT_EQ(lib.replayed_builds(), replays + 1) << "let go, so built afresh";
    // The first of the added scenes has sat through the loads of Ahead and Other and is still
    // taken as it was staged, so the count does not move again.
    load(names[3].c_str());
    EXPECT_EQ(lib.replayed_builds(), replays + 1) << "kept across the loads it missed";
}

TEST_F(AheadTest, NoHintForAFaultySceneOrOneWithoutAPlanYet) {
    write_scenes({"Base", "Ahead", "Other", "Faulty"});
    files.write("Faulty.json", R"({"objects": [{"name": "A", "components": [
      {"class": "Probe", "number": "seven"}]}]})");
    open_all();
    Runtime& rt = game->rt;
    // The scene itself is sound. The same hint is accepted in the other tests, where start() has
    // checked it first.
    EXPECT_FALSE(rt.build_ahead("Ahead")) << "never built: no plan yet";
    EXPECT_FALSE(rt.build_ahead("Nowhere"));
    EXPECT_FALSE(rt.build_ahead(99));
    // Loading the faulty scene does not make it fit for a hint, so the second round must be
    // refused as well, and the load must report the fault again.
    for (int load = 1; load <= 2; ++load) {
        EXPECT_FALSE(rt.build_ahead("Faulty"));
        rt.load_scene("Faulty");
        game->step();
        EXPECT_EQ(test::count_logged(rt, "A: Probe.number: expected an integer"), load);
    }
    EXPECT_EQ(rt.ahead_frames(), 0u);
}

// Class-wide state goes with its game: these hooks write where the test reads after it.
std::string g_loud_hooks;
struct Loud : Behaviour {
    void awake() override { g_loud_hooks += game_object().name() + ".awake "; }
    void on_disable() override { g_loud_hooks += game_object().name() + ".disable "; }
    void on_destroy() override { g_loud_hooks += game_object().name() + ".destroy "; }
};

TEST_F(AheadTest, AGameTornDownWithStagedBuildsRunsNoHookOfThem) {
    write_scenes({"Base", "Ahead", "Other", "Loud"});
    // 300 objects are too many for one slice, so a single step leaves the build unfinished, the
    // harder state to tear down.
    std::string objects;
    for (int i = 0; i < 300; ++i)
        objects += std::string(i ? ", " : "") + R"({"name": "L)" + std::to_string(i) +
                   R"(", "components": [{"class": "Loud"}]})";
    files.write("Loud.json", R"({"objects": [)" + objects + "]}");
    open_all();
    game->types.add<Loud>("Loud");
    // The string is global and outlives the test, so a repeated run would find the hooks of the
    // one before.
    g_loud_hooks.clear();
    {
        // A runtime of its own in an inner block, so that its destructor has run by the time the
        // string is read. It borrows the class registry of the fixture's game.
        Runtime rt(TestGame::options(game->types, &lib));
        test::quiet_log(rt);
        std::vector<SceneProblem> problems;
        rt.check_scene("Loud", problems);
        // A live object of the same class: its disable and destroy show that the teardown does run
        // hooks, so the silence of the staged ones means something.
        rt.create_object("Live").add_component<Loud>();
        ASSERT_TRUE(rt.build_ahead("Loud"));
        rt.step(1 / 60.0f);  // half built
        ASSERT_EQ(rt.ahead_frames(), 1u);
    }
    // The exact string also rules out an awake from the check or from the staged objects, whose
    // names begin with "L" and a number.
    EXPECT_EQ(g_loud_hooks, "Live.awake Live.disable Live.destroy ");
}

}  // namespace
}  // namespace sortie
