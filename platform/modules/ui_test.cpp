/*
 * Checks the UI module from outside: taps, layout, controls, meshes, opacity and scene loading.
 * Most tests build a small tree under one canvas, change something, step the runtime a frame where
 * the result comes from the late pass, and compare rectangles, vertices or counters with figures
 * worked out by hand. Behaviours defined here append lines to one shared journal, so a single
 * ordered list shows which hooks and listeners ran and in what sequence. The journal is static and
 * outlives a test, so it has to be emptied before the part being checked. The last test goes
 * without the fixture and drives the same controls from a JSON scene.
 */
#include "platform/modules/ui.h"

#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sortie {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the fixtures saw, in order.
std::vector<std::string>& journal() {
    // A function-local static gives the behaviours and the tests one list without passing it
    // around. It is shared by the whole test program, so lines from an earlier test stay until
    // somebody clears them.
    static std::vector<std::string> lines;
    return lines;
}

// Stands for a game behaviour on a UI element and for the targets of scene-data listeners.
class Recorder : public Behaviour {
public:
    // These strings are the lookup keys for listener() below and for "op" and "label" in the scene
    // JSON. Renaming one here breaks those lookups at run time, not at compile time.
    static void bind(Binder<Recorder>& b) {
        b.field("label", &Recorder::label);
        b.method("Clicked", &Recorder::Clicked);
        b.method("Changed", &Recorder::Changed);
        b.method("Moved", &Recorder::Moved);
        b.method("Edited", &Recorder::Edited);
    }
    // Hooks write "down:" and listeners write "click:", so one journal shows whether a press
    // reached only the element or its button as well.
    void on_pointer_down() override { journal().push_back("down:" + label); }
    void Clicked() { journal().push_back("click:" + label); }
    void Changed(bool on) { journal().push_back(std::string("changed:") + (on ? "on" : "off")); }
    // std::to_string prints a float with six decimals, which is why the expected lines read
    // "moved:0.500000" and not "moved:0.5".
    void Moved(float v) { journal().push_back("moved:" + std::to_string(v)); }
    void Edited(const std::string& s) { journal().push_back("edited:" + s); }
    std::string label;
};

// A listener that presses another button and rewires the button that called it: an event
// raised from inside an event, and a listener list changed while it is being called.
class Rewirer : public Behaviour {
public:
    static void bind(Binder<Rewirer>& b) { b.method("Press", &Rewirer::Press); }
    // The nested tap comes first, so the other button's lines land in the journal before the
    // rewiring. The clear() then empties the very list whose call is still in progress; the
    // listeners after this one must run all the same.
    void Press() {
        journal().push_back("press");
        runtime().module<UiModule>()->tap(*other);
        own->on_click().listeners().clear();
        own->on_click().add_listener(replacement);
    }
    // Both pointers are borrowed and are dereferenced without a check, so a test has to set them,
    // and replacement, before the button is pressed.
    GameObject* other = nullptr;
    Button* own = nullptr;
    Listener replacement;
};

// Fails on purpose in the middle of a component list, to show that one bad hook stops neither the
// hooks after it nor the click.
class Thrower : public Behaviour {
public:
    void on_pointer_down() override { throw std::runtime_error("broken hook"); }
};

// Counts the rebuilds it is handed and paints every vertex, as a gradient would.
class Painter : public MeshEffect {
public:
    // The counts are taken from the mesh as handed over. Only the colour is changed in a copy of
    // each vertex, which is then written back, so positions and indices stay as the graphic built
    // them.
    void modify_mesh(UiMesh& mesh) override {
        ++calls;
        vertices = mesh.vertex_count();
        stream = mesh.index_count();
        for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
            UiVertex v = mesh.vertex(i);
            v.color = Color32{10, 20, 30, 40};
            mesh.set_vertex(i, v);
        }
    }
    // This adds up over the painter's life, so tests compare a before and an after. The two sizes
    // below are overwritten and describe the latest rebuild only.
    int calls = 0;
    std::size_t vertices = 0;
    std::size_t stream = 0;
};

// Gives each test a fresh runtime with the UI module and one root canvas, plus helpers that build
// elements and reach fields the way scene data and the driver do. Tests that don't set a screen
// rely on 1920 by 1080 at one pixel per unit, so the centre is (960, 540).
class UiTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so anything written while the runtime and the
    // canvas were being made is dropped too.
    UiTest() { journal().clear(); }

    // Returns its argument so that options() can fill the registry and take its address in one
    // expression. A class used with listener() must be listed here, because that helper looks its
    // type up.
    static TypeRegistry& make_types(TypeRegistry& t) {
        register_ui_types(t);
        t.add<Recorder>("Recorder");
        t.add<Thrower>("Thrower");
        t.add<Rewirer>("Rewirer");
        t.add<Painter, MeshEffect>("Painter");
        return t;
    }
    // Runs while rt_ is being initialised, and the options keep a pointer to types_. The registry
    // must therefore already be constructed and must outlive the runtime.
    RuntimeOptions options() {
        RuntimeOptions o;
        o.types = &make_types(types_);
        return o;
    }

    // A child element of `parent`, centred anchors, placed by its pivot.
    GameObject& element(const std::string& name, GameObject& parent, Vec2 position = {0, 0},
                        Vec2 size = {100, 100}) {
        // With both anchors at the parent's centre, the size delta is the size itself and the
        // position is an offset from that centre. For example, position (50, 0) and size (200,
        // 100) under the canvas give x 910 to 1110 and y 490 to 590.
        GameObject& o = rt_.create_object(name);
        rt_.set_parent(o.transform(), &parent.transform(), false);
        auto& r = o.add_component<RectTransform>();
        r.set_anchored_position(position);
        r.set_size_delta(size);
        return o;
    }
    // The object gets no parent, so each canvas made here is a root of its own. Two of them can
    // only be ordered against each other by their sort order.
    GameObject& make_canvas(const std::string& name) {
        GameObject& o = rt_.create_object(name);
        o.add_component<RectTransform>();
        o.add_component<Canvas>();
        return o;
    }
    Button& button(const std::string& name, GameObject& parent, Vec2 position = {0, 0},
                   Vec2 size = {100, 100}) {
        GameObject& o = element(name, parent, position, size);
        // The image gives the button a face that a tap by position can land on. An element with
        // only a Button can still be pressed through tap().
        o.add_component<Image>();
        auto& b = o.add_component<Button>();
        // The name is captured by value because the parameter is a reference that may be gone when
        // the click comes. No Recorder is added, so a plain button writes its click line and no
        // "down:" line.
        b.on_click().add_listener([name](const Arg&) { journal().push_back("click:" + name); });
        return b;
    }
    // A listener the way scene data makes one: a bound operation of a target component.
    template <class T>
    Listener listener(T& target, const std::string& op) {
        Listener l;
        l.target = &target;
        // The result of find is used unchecked, so T has to be registered in make_types, and op
        // has to be one of the strings T binds.
        l.method = types_.find<T>()->method(op);
        return l;
    }
    // One step at sixty frames a second. Meshes are rebuilt during the step, so a test that reads
    // vertices calls this after its changes.
    void frame() { rt_.step(1 / 60.f); }
    // A field written the way the driver's `set` writes it.
    template <class V>
    static void set_field(Component& c, const char* name, const V& value) {
        const FieldInfo* f = c.class_info()->field(name);
        // A fatal assertion leaves only this helper, not the test that called it. It also obliges
        // the helper to return void. Callers pass a value of the field's own type, such as true,
        // 0.1f or a Vec2.
        ASSERT_NE(f, nullptr) << name;
        f->assign(static_cast<Object*>(&c), &value);
    }
    // A reference field linked the way scene data links it.
    static void link(Component& c, const char* name, GameObject& target) {
        const FieldInfo* f = c.class_info()->field(name);
        ASSERT_NE(f, nullptr) << name;
        // A GameObject is handed over whichever component the field refers to, and the field's
        // type does the conversion. Linking "graphic" to an object, for instance, leaves the
        // toggle holding the Image on it.
        ASSERT_TRUE(f->type->assign(f->address(static_cast<Object*>(&c)), &target));
    }

    // The order of these four members matters. options() fills types_ while rt_ is being made, the
    // module is added to rt_, and the canvas needs both. Destruction runs in reverse, so the
    // registry goes last.
    TypeRegistry types_;
    Runtime rt_{options()};
    UiModule& ui_ = rt_.add_module<UiModule>();
    GameObject& canvas_ = make_canvas("Canvas");
};

// ---- taps -----------------------------------------------------------------------------------

TEST_F(UiTest, TapRunsPointerDownHooksInComponentOrderThenTheClick) {
    // The log is kept in memory so that contains() can find the expected failure, and kept off
    // stderr so that a passing run doesn't print an error.
    rt_.log().keep_in_memory(true);
    rt_.log().to_stderr(false);
    GameObject& o = element("Play", canvas_);
    auto& first = o.add_component<Recorder>();
    first.label = "first";
    o.add_component<Thrower>();  // a failing hook is logged and the others still run
    auto& b = o.add_component<Button>();
    // Placed after the button to show that hooks on both sides of it run before the click:
    // "down:second" comes ahead of "click:first".
    auto& second = o.add_component<Recorder>();
    second.label = "second";
    b.on_click().add_listener(listener(first, "Clicked"));

    // A hook that threw does not turn the tap into a refused one.
    EXPECT_TRUE(ui_.tap(o));
    EXPECT_THAT(journal(), ElementsAre("down:first", "down:second", "click:first"));
    EXPECT_TRUE(rt_.log().contains("broken hook"));
}

// A click calls the listeners its button had when it was pressed, whatever they do to that list,
// and an event they raise calls its own.
TEST_F(UiTest, ListenersThatRaiseEventsAndRewireTheirButtonRunAsTheyStoodAtThePress) {
    GameObject& a = element("A", canvas_, {-200, 0});
    auto& ba = a.add_component<Button>();
    auto& ra = a.add_component<Recorder>();
    ra.label = "a";
    auto& rewirer = a.add_component<Rewirer>();
    GameObject& b = element("B", canvas_, {200, 0});
    auto& bb = b.add_component<Button>();
    auto& rb = b.add_component<Recorder>();
    rb.label = "b";
    auto& rc = b.add_component<Recorder>();
    rc.label = "c";
    // The same listener is added twice on purpose. Duplicates are kept and each is called, which
    // gives "click:b" two times.
    bb.on_click().add_listener(listener(rb, "Clicked"));
    bb.on_click().add_listener(listener(rb, "Clicked"));
    rewirer.other = &b;
    rewirer.own = &ba;
    rewirer.replacement = listener(rc, "Clicked");
    ba.on_click().add_listener(listener(rewirer, "Press"));
    ba.on_click().add_listener(listener(ra, "Clicked"));
    ba.on_click().add_listener(listener(ra, "Clicked"));

    ASSERT_TRUE(ui_.tap(a));
    // The press on A calls Press first. That taps B, whose two hooks and two clicks finish before
    // Press goes on to clear A's list. Both "click:a" lines still follow, since this click works
    // from the listeners as they stood at the press.
    EXPECT_THAT(journal(), ElementsAre("down:a", "press", "down:b", "down:c", "click:b", "click:b",
                                       "click:a", "click:a"));
    journal().clear();
    ASSERT_TRUE(ui_.tap(a));
    // Only the replacement is left on A's button. It targets a Recorder that sits on B, but B is
    // not tapped, so there is a "click:c" and no "down:c".
    EXPECT_THAT(journal(), ElementsAre("down:a", "click:c"));
}

// The element has neither a graphic nor a control. A tap that names the object needs no graphic,
// and with no control to refuse it the tap counts as taken.
TEST_F(UiTest, TapOnElementWithoutControlRunsItsHooks) {
    GameObject& o = element("Splash", canvas_);
    o.add_component<Recorder>().label = "splash";
    EXPECT_TRUE(ui_.tap(o));
    EXPECT_THAT(journal(), ElementsAre("down:splash"));
}

// A finger that lands on a button the button refuses still lands: the element's other
// behaviours hear the pointer go down (a locked button's click sound), only the click is missing.
// Where no finger can land (hidden, shrunk away) nothing at all happens.
TEST_F(UiTest, TapOnButtonThatCannotBePressedRunsHooksButNoClick) {
    // HooksOnly still expects tap() to return false, because there is a button and it refused.
    // That differs from an element without any control, where running the hooks is enough for
    // true.
    enum Reach { Nothing, HooksOnly, Click };
    struct Case {
        const char* name;
        std::function<void(GameObject& panel, GameObject& btn)> setup;
        Reach reach;
    };
    const Case cases[] = {
        {"button behaviour disabled",
         [](GameObject&, GameObject& b) { b.get_component<Button>()->set_enabled(false); },
         HooksOnly},
        {"not interactable",
         [](GameObject&, GameObject& b) { b.get_component<Button>()->set_interactable(false); },
         HooksOnly},
        {"button hidden", [](GameObject&, GameObject& b) { b.set_active(false); }, Nothing},
        {"panel above hidden", [](GameObject& p, GameObject&) { p.set_active(false); }, Nothing},
        {"panel above shrunk to nothing",
         [](GameObject& p, GameObject&) {
             // Zero in x and y leaves no area to touch, so this counts as hidden although both
             // objects are still active.
             p.transform().set_local_scale({0, 0, 1});
         },
         Nothing},
        {"group above not interactable",
         [](GameObject& p, GameObject&) { p.add_component<CanvasGroup>().set_interactable(false); },
         HooksOnly},
        {"disabled group above does not block",
         [](GameObject& p, GameObject&) {
             // The group is made to block first and disabled afterwards, so a click can only get
             // through if a disabled group is ignored altogether.
             auto& g = p.add_component<CanvasGroup>();
             g.set_interactable(false);
             g.set_enabled(false);
         },
         Click},
        {"interactable group above",
         [](GameObject& p, GameObject&) { p.add_component<CanvasGroup>(); }, Click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        GameObject& panel = element("Panel", canvas_);
        Button& b = button("Buy", panel);
        // The hook's label is lower case and the button's name is not, so "down:buy" and
        // "click:Buy" can't be mistaken for each other.
        b.game_object().add_component<Recorder>().label = "buy";
        c.setup(panel, b.game_object());
        EXPECT_EQ(ui_.tap(b.game_object()), c.reach == Click);
        switch (c.reach) {
            case Nothing:
                EXPECT_THAT(journal(), IsEmpty());
                break;
            case HooksOnly:
                EXPECT_THAT(journal(), ElementsAre("down:buy"));
                break;
            case Click:
                EXPECT_THAT(journal(), ElementsAre("down:buy", "click:Buy"));
                break;
        }
        // Each round builds its own panel. Destroying it and stepping a frame keeps one case's
        // hidden, scaled or blocked panel out of the next.
        rt_.destroy(panel);
        frame();
    }
}

// A full-screen ad takes every tap and every player change while it is up.
TEST_F(UiTest, ScreenCoverTakesEveryTapWhileItIsUp) {
    // The flag is read whenever the module asks, so a test can raise and lower the cover without
    // registering it again.
    struct Cover : ScreenCover {
        bool up = false;
        bool covers_screen() const override { return up; }
    } cover;
    ui_.add_cover(cover);
    Button& b = button("Pause", canvas_, {0, 0}, {200, 100});
    b.game_object().add_component<Recorder>().label = "pause";
    // The toggle spans x 1310 to 1410 and the button 860 to 1060, so a tap at the centre can only
    // concern the button.
    Toggle& t = element("Auto", canvas_, {400, 0}, {100, 100}).add_component<Toggle>();
    frame();
    const Vec2 centre{960, 540};

    const bool was_on = t.on();
    cover.up = true;
    // While covered, even a tap that names the object is refused before any hook runs. A button
    // that is merely not interactable would still have written "down:pause".
    EXPECT_FALSE(ui_.tap(b.game_object()));
    EXPECT_FALSE(ui_.tap_at(centre));
    EXPECT_FALSE(b.can_press());
    EXPECT_FALSE(t.set_by_player(!was_on));
    // The starting state is read and not assumed, so these checks hold whichever way a new toggle
    // starts.
    EXPECT_EQ(t.on(), was_on);
    EXPECT_THAT(journal(), IsEmpty());

    cover.up = false;
    EXPECT_TRUE(ui_.tap_at(centre));
    EXPECT_TRUE(t.set_by_player(!was_on));
    EXPECT_EQ(t.on(), !was_on);
    EXPECT_THAT(journal(), ElementsAre("down:pause", "click:Pause"));
    // The cover is a local of this test while ui_ belongs to the fixture and lives longer, so it
    // must be taken out before the function ends.
    ui_.remove_cover(cover);
}

// On the x axis A covers 810 to 1010 and B covers 910 to 1110, so the screen centre at 960 is in
// both and B, added later under the same parent, wins.
TEST_F(UiTest, TapByPositionReachesTopmostShownElement) {
    // A below B (drawn later, so on top) where they overlap; A's label bubbles to A.
    Button& a = button("A", canvas_, {-50, 0}, {200, 100});
    Button& b = button("B", canvas_, {50, 0}, {200, 100});
    // The label spans x 815 to 855 inside A and has a graphic but no control, so a tap on it has
    // to climb to the parent's button.
    GameObject& label = element("Label", a.game_object(), {-75, 0}, {40, 40});
    label.add_component<Text>();
    // A canvas sorted below the main one: its full-screen button never covers A or B.
    GameObject& back = make_canvas("Back");
    // Sort order decides before creation order: this canvas is made last, yet it lies under the
    // main one because -1 is below the default.
    back.get_component<Canvas>()->set_sort_order(-1);
    GameObject& cover = button("Cover", back, {0, 0}, {1920, 1080}).game_object();
    (void)cover;
    frame();

    const Vec2 centre{960, 540};
    EXPECT_TRUE(ui_.tap_at(centre));                  // overlap
    EXPECT_TRUE(ui_.tap_at(centre + Vec2(-140, 0)));  // A only
    EXPECT_TRUE(ui_.tap_at(centre + Vec2(-125, 0)));  // A's label
    // No frame is stepped between hiding B and tapping again, so hit tests must leave out a hidden
    // element at once.
    b.game_object().set_active(false);
    EXPECT_TRUE(ui_.tap_at(centre));  // B hidden: A is there
    EXPECT_TRUE(ui_.tap_at({5, 5}));  // only the back canvas there
    EXPECT_THAT(journal(), ElementsAre("click:B", "click:A", "click:A", "click:A", "click:Cover"));

    back.set_active(false);
    journal().clear();
    EXPECT_FALSE(ui_.tap_at({5, 5}));
    EXPECT_EQ(ui_.hit_test({5, 5}), nullptr);
    EXPECT_THAT(journal(), IsEmpty());
}

// At two pixels per unit the 100-unit button, at canvas 910 to 1010, covers pixels 1820 to 2020
// across and 980 to 1180 up. The first tap is 10 pixels inside its left edge and the second 10
// pixels outside.
TEST_F(UiTest, TapByPositionUsesScreenPixels) {
    ui_.set_screen(UiScreen{3840, 2160, 0});  // twice the reference: 2 pixels per unit
    EXPECT_FLOAT_EQ(ui_.scale_factor(), 2.0f);
    Button& b = button("B", canvas_, {0, 0}, {100, 100});
    EXPECT_EQ(b.get_component<RectTransform>()->screen_rect(), (UiRect{1820, 980, 200, 200}));
    EXPECT_TRUE(ui_.tap_at({1830, 990}));
    EXPECT_FALSE(ui_.tap_at({1810, 990}));
    EXPECT_THAT(journal(), ElementsAre("click:B"));
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndSize) {
    // The size is the anchors' span of the parent plus the size delta, and the pivot point of the
    // rectangle lands on the anchor plus the position. In the top-right case the pivot comes to
    // (1915, 1075); a pivot of (1, 1) is the far corner, so a 100 by 50 rectangle starts at (1815,
    // 1025).
    struct Case {
        const char* name;
        Vec2 anchor_min, anchor_max, pivot, position, size;
        UiRect expected;
    };
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {910, 490, 100, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}, {10, 20, 50, 60}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -20},
         {10, 10, 1900, 1060}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50}, {1815, 1025, 100, 50}},
        {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {0, 80}, {0, 10, 1920, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = element("E", canvas_);
        auto* r = o.get_component<RectTransform>();
        r->set_anchor_min(c.anchor_min);
        r->set_anchor_max(c.anchor_max);
        r->set_pivot(c.pivot);
        r->set_anchored_position(c.position);
        r->set_size_delta(c.size);
        // Read with no frame after the setters, so the rectangle has to be up to date as soon as
        // it is asked for.
        EXPECT_EQ(r->canvas_rect(), c.expected);
        rt_.destroy(o);
    }
}

TEST_F(UiTest, ChildRectanglesFollowParentAndScale) {
    // The panel covers 760 to 1160 by 440 to 640. The stretched child is 40 smaller each way,
    // which gives 360 by 160 starting at (780, 460). Its local rectangle is measured from its own
    // pivot and so starts at minus half its size.
    GameObject& panel = element("Panel", canvas_, {0, 0}, {400, 200});
    GameObject& child = element("Child", panel);
    auto* r = child.get_component<RectTransform>();
    r->set_anchor_min({0, 0});
    r->set_anchor_max({1, 1});
    r->set_size_delta({-40, -40});
    EXPECT_EQ(r->canvas_rect(), (UiRect{780, 460, 360, 160}));
    EXPECT_EQ(r->rect(), (UiRect{-180, -80, 360, 160}));

    // Half scale on the panel: the child shrinks about the panel's pivot, its local rect stays.
    panel.transform().set_local_scale({0.5f, 0.5f, 1});
    EXPECT_EQ(r->canvas_rect(), (UiRect{870, 500, 180, 80}));
    EXPECT_EQ(r->rect(), (UiRect{-180, -80, 360, 160}));

    // A zero scale (controls shrunk away) leaves nothing to tap.
    panel.transform().set_local_scale({0, 0, 1});
    // A graphic and a button are added now, so that the tap misses because of the zero scale and
    // not because there was nothing to hit.
    child.add_component<Image>();
    child.add_component<Button>();
    frame();
    EXPECT_FALSE(ui_.tap_at({960, 540}));
}

TEST_F(UiTest, CanvasFollowsScreenSize) {
    // Held upright, this screen still has one pixel per unit. A scale taken from the height alone
    // would be 1920 / 1080, about 1.78, and the canvas would not match the pixel size.
    ui_.set_screen(UiScreen{1080, 1920, 1});
    EXPECT_EQ(ui_.canvas_size(), Vec2(1080, 1920));
    EXPECT_EQ(canvas_.get_component<RectTransform>()->canvas_rect(), (UiRect{0, 0, 1080, 1920}));
    ui_.set_screen(UiScreen{2400, 1080, 0});  // a wide phone keeps the reference height
    EXPECT_EQ(ui_.canvas_size(), Vec2(2400, 1080));
    ui_.set_screen(UiScreen{1280, 720, 0});
    // 720 pixels stand for 1080 units, a scale of about 0.667, so layouts made for the reference
    // height still fit on a smaller screen.
    EXPECT_FLOAT_EQ(ui_.scale_factor(), 720.0f / 1080.0f);
    EXPECT_FLOAT_EQ(ui_.canvas_size().y, 1080.0f);
}

// Placements are kept from frame to frame. Whatever a child's placement rests on -- its
// parent's fields (set or written in place), scale, activation, its own parent, a canvas, the
// screen -- a change of it shows in the child's rectangle, its hit test and its mesh after the
// next late pass.
TEST_F(UiTest, ChildFollowsEveryChangeAboveIt) {
    struct Tree {
        GameObject *panel, *other, *child;
        RectTransform* panel_rect;
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        UiRect expected;  // the child's rectangle on the screen after the change
    };
    const Case cases[] = {
        {"parent moved",
         [](Tree& t) {
             t.panel_rect->set_anchored_position({100, 50});
         },
         {880, 510, 360, 160}},
        {"parent resized",
         [](Tree& t) {
             t.panel_rect->set_size_delta({600, 300});
         },
         {680, 410, 560, 260}},
        {"parent's anchors stretched",
         [](Tree& t) {
             // The panel keeps its size delta of 400 by 200 on top of the full canvas span. It
             // becomes 2320 by 1280 and hangs over the edges, which is where the negative corner
             // comes from.
             t.panel_rect->set_anchor_min({0, 0});
             t.panel_rect->set_anchor_max({1, 1});
         },
         {-180, -80, 2280, 1240}},
        {"parent's pivot written in place",
         [](Tree& t) {
             // Goes through the field information and not through the setter, so the change has to
             // be noticed without a call to set_pivot. With the pivot at its lower-left corner the
             // panel starts at (960, 540) and the child 20 further in.
             set_field(*t.panel_rect, "pivot", Vec2{0, 0});
         },
         {980, 560, 360, 160}},
        {"parent scaled",
         [](Tree& t) {
             t.panel->transform().set_local_scale({.5f, .5f, 1});
         },
         {870, 500, 180, 80}},
        {"parent resized while hidden",
         [this](Tree& t) {
             // A frame passes while the panel is hidden and the resize happens before it is shown
             // again. A placement kept from before the hiding would still give 360 by 160.
             rt_.set_active(*t.panel, false);
             frame();
             t.panel_rect->set_size_delta({600, 300});
             rt_.set_active(*t.panel, true);
         },
         {680, 410, 560, 260}},
        {"reparented",
         [this](Tree& t) { rt_.set_parent(t.child->transform(), &t.other->transform(), false); },
         {380, 460, 160, 160}},
        {"screen turned",
         [this](Tree&) {
             ui_.set_screen(UiScreen{1080, 1920, 1});
         },
         {360, 880, 360, 160}},
        {"a canvas comes on the parent at the root",
         [this](Tree& t) {
             // At the root with its own canvas, the panel takes the full screen in place of its
             // 400 by 200, and the child keeps its margin of 20 on each side.
             rt_.set_parent(t.panel->transform(), nullptr, false);
             frame();
             t.panel->add_component<Canvas>();
         },
         {20, 20, 1880, 1040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that turns the screen would otherwise leave its size behind for the next round.
        ui_.set_screen(UiScreen{1920, 1080, 1});
        Tree t;
        t.panel = &element("Panel", canvas_, {0, 0}, {400, 200});
        t.other = &element("Other", canvas_, {-500, 0}, {200, 200});
        t.child = &element("Child", *t.panel);
        t.panel_rect = t.panel->get_component<RectTransform>();
        auto* r = t.child->get_component<RectTransform>();
        r->set_anchor_min({0, 0});
        r->set_anchor_max({1, 1});
        r->set_size_delta({-40, -40});
        auto& image = t.child->add_component<Image>();
        // This frame is what makes the test meaningful: placements and meshes are settled for the
        // old state first, so a change that failed to reach the child would show up as the old
        // rectangle.
        frame();
        ASSERT_EQ(r->screen_rect(), (UiRect{780, 460, 360, 160}));

        c.change(t);
        frame();
        // The screen has one pixel per unit in each of these cases, so the same expected figures
        // serve for the screen rectangle, the canvas placement and the point given to the hit
        // test.
        EXPECT_EQ(r->screen_rect(), c.expected);
        const UiRect drawn = image.placement().canvas();
        EXPECT_EQ(drawn, c.expected);
        EXPECT_EQ(ui_.hit_test(drawn.center()), &image);
        // The mesh was built for the rectangle it has now.
        const UiRect local = r->rect();
        ASSERT_EQ(image.mesh().vertex_count(), 4u);
        // Vertex 0 is the lower-left corner and vertex 2 the upper-right, both in the element's
        // local space, so they are compared with rect() and not with the screen rectangle.
        EXPECT_EQ(image.mesh().vertex(0).position, local.min());
        EXPECT_EQ(image.mesh().vertex(2).position, local.max());
        // Some cases move the child under Other or the panel to the root, so both are destroyed by
        // name; the child is under one of them in each case.
        rt_.destroy(*t.panel);
        rt_.destroy(*t.other);
        frame();
    }
}

// A change two levels up reaches a graphic through an element that did not change itself, and an
// element beside the change keeps its placement and its mesh.
TEST_F(UiTest, AChangeReachesEveryGraphicBelowItAndNoneBeside) {
    struct Tree {
        GameObject *panel, *middle, *other;
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        UiRect expected;  // the leaf's rectangle on the screen after the change
    };
    auto stretch = [](GameObject& o, Vec2 size_delta) {
        // Anchors at opposite corners make the object fill its parent, so the size delta becomes a
        // margin: -40 leaves 20 on each side.
        auto* r = o.get_component<RectTransform>();
        r->set_anchor_min({0, 0});
        r->set_anchor_max({1, 1});
        r->set_size_delta(size_delta);
    };
    const Case cases[] = {
        {"panel resized",
         [](Tree& t) {
             t.panel->get_component<RectTransform>()->set_size_delta({600, 300});
         },
         {680, 410, 560, 260}},
        {"panel moved",
         [](Tree& t) {
             t.panel->get_component<RectTransform>()->set_anchored_position({100, 50});
         },
         {880, 510, 360, 160}},
        {"middle shrunk",
         [&stretch](Tree& t) {
             // The middle becomes 300 by 100 inside the 400 by 200 panel, and the leaf loses
             // another 40 each way: 260 by 60, starting at (830, 510).
             stretch(*t.middle, {-100, -100});
         },
         {830, 510, 260, 60}},
        {"middle moved to the other panel",
         [this](Tree& t) { rt_.set_parent(t.middle->transform(), &t.other->transform(), false); },
         {380, 460, 160, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.panel = &element("Panel", canvas_, {0, 0}, {400, 200});
        t.middle = &element("Middle", *t.panel);
        // With no margin the middle has the panel's exact rectangle, so the leaf starts out with
        // the numbers of a direct child.
        stretch(*t.middle, {0, 0});
        GameObject& leaf = element("Leaf", *t.middle);
        stretch(leaf, {-40, -40});
        auto& image = leaf.add_component<Image>();
        t.other = &element("Other", canvas_, {-500, 0}, {200, 200});
        // Steady sits under the panel that is not changed. In the last case the middle becomes its
        // sibling, which must not move it either.
        GameObject& steady = element("Steady", *t.other, {0, 0}, {50, 50});
        auto& steady_image = steady.add_component<Image>();
        frame();
        ASSERT_EQ(image.placement().canvas(), (UiRect{780, 460, 360, 160}));
        const UiRect steady_rect = steady_image.placement().canvas();

        c.change(t);
        frame();
        EXPECT_EQ(leaf.get_component<RectTransform>()->screen_rect(), c.expected);
        EXPECT_EQ(image.placement().canvas(), c.expected);
        const UiRect local = leaf.get_component<RectTransform>()->rect();
        ASSERT_EQ(image.mesh().vertex_count(), 4u);
        EXPECT_EQ(image.mesh().vertex(0).position, local.min());
        EXPECT_EQ(image.mesh().vertex(2).position, local.max());
        EXPECT_EQ(steady_image.placement().canvas(), steady_rect);
        EXPECT_EQ(steady_image.mesh().vertex(2).position,
                  steady.get_component<RectTransform>()->rect().max());
        rt_.destroy(*t.panel);
        rt_.destroy(*t.other);
        frame();
    }
}

// ---- toggles, sliders, input fields -----------------------------------------------------------

TEST_F(UiTest, ToggleFiresOnChangeOnlyFromPlayerAndCode) {
    GameObject& o = element("Music", canvas_);
    auto& t = o.add_component<Toggle>();
    // The listener's target is on an object of its own, so tapping the toggle puts no "down:" line
    // in the journal.
    auto& target = rt_.create_object("Settings").add_component<Recorder>();
    t.on_value_changed().add_listener(listener(target, "Changed"));
    ASSERT_TRUE(t.on());

    // The return value says whether the player was allowed to act, not whether the state changed,
    // so setting the state it already has is true and silent.
    EXPECT_TRUE(t.set_by_player(true));  // no change
    EXPECT_TRUE(t.set_by_player(false));
    t.set_on(false);  // no change
    t.set_on(true);
    EXPECT_TRUE(ui_.tap(o));   // a tap flips it
    set_field(t, "on", true);  // the driver's set
    set_field(t, "on", true);
    EXPECT_TRUE(t.on());
    EXPECT_THAT(journal(), ElementsAre("changed:off", "changed:on", "changed:off", "changed:on"));

    journal().clear();
    t.set_interactable(false);
    EXPECT_FALSE(t.set_by_player(false));
    // A refused tap leaves the toggle as it was. The set_on(false) that follows still fires,
    // because only the player's way in looks at interactable.
    EXPECT_FALSE(ui_.tap(o));
    EXPECT_TRUE(t.on());
    t.set_on(false);  // code is not refused
    EXPECT_THAT(journal(), ElementsAre("changed:off"));
}

// The graphic follows the state whoever changes it, is never what a tap lands on, and a toggle
// whose graphic is gone goes on working.
TEST_F(UiTest, AToggleShowsItsGraphicOnlyWhileOn) {
    GameObject& o = element("Sound", canvas_, {0, 0}, {100, 100});
    o.add_component<Image>();
    // The mark covers the face exactly and lies on top of it, so a tap at the centre would find
    // the mark first if it could be hit.
    GameObject& mark = element("Mark", o, {0, 0}, {100, 100});
    Image& check = mark.add_component<Image>();
    auto& t = o.add_component<Toggle>();
    link(t, "graphic", mark);
    frame();
    ASSERT_TRUE(t.on());
    EXPECT_TRUE(check.enabled());
    EXPECT_TRUE(ui_.tap(o));
    EXPECT_FALSE(check.enabled());
    EXPECT_TRUE(ui_.tap_at(o.get_component<RectTransform>()->screen_rect().center()))
        << "the unlit face is still the toggle's";
    EXPECT_TRUE(check.enabled());
    t.set_on(false);
    EXPECT_FALSE(check.enabled());
    // From here on, check refers to a component on a destroyed object and must not be read. The
    // toggle's own link has to cope with its target being gone when set_on runs.
    rt_.destroy(mark);
    frame();
    t.set_on(true);
    EXPECT_TRUE(t.on());
}

TEST_F(UiTest, SliderClampsAndRounds) {
    struct Case {
        float min, max;
        bool whole;
        float input, expected;
    };
    // Halves round to the even neighbour: 0.5 goes to 0 and 1.5 to 2. A minimum above the maximum
    // is read as the same range turned round, so 12 in 10..0 becomes 10. In 0.2..2.8 the input 0
    // is clamped to 0.2, whose nearest whole number lies outside the range, so the answer is 1.
    // NaN is turned away and the old value stays.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 1.5f, 1},   {0, 1, false, -2, 0},
        {0, 2, true, 1.4f, 1},       {0, 2, true, 1.6f, 2},    {0, 2, true, 0.5f, 0},  // halves
        {0, 2, true, 1.5f, 2},       {0, 100, true, 150, 100}, {10, 0, false, 5, 5},
        {10, 0, false, 12, 10},      {0.2f, 2.8f, true, 0, 1}, {0, 1, false, NAN, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.input);
        GameObject& o = element("S", canvas_);
        auto& s = o.add_component<Slider>();
        s.set_min(c.min);
        s.set_max(c.max);
        s.set_whole_numbers(c.whole);
        // Gives the slider a known value before the input. The NaN row expects exactly this 0.5 to
        // survive.
        s.set_value(0.5f);
        s.set_value(c.input);
        EXPECT_FLOAT_EQ(s.value(), c.expected);
        rt_.destroy(o);
    }
}

// The listener is called when the stored value changes, after clamping, and not for each call.
// Thus 7 is stored as 1 and fires, while 9 is stored as 1 again and does not.
TEST_F(UiTest, SliderFiresOnChangeOnly) {
    GameObject& o = element("Sensitivity", canvas_);
    auto& s = o.add_component<Slider>();
    auto& target = o.add_component<Recorder>();
    s.on_value_changed().add_listener(listener(target, "Moved"));

    s.set_value(0.5f);
    s.set_value(0.5f);
    s.set_value(7);  // clamped to 1
    s.set_value(9);  // still 1
    EXPECT_TRUE(s.set_by_player(0.25f));
    EXPECT_TRUE(s.set_by_player(0.25f));
    // The value 0.25 no longer fits under 0.2, so narrowing the range moves it and fires
    // "moved:0.200000" although nobody set the value.
    s.set_max(0.2f);  // the range moves under the value
    set_field(s, "value", 0.1f);
    EXPECT_THAT(journal(), ElementsAre("moved:0.500000", "moved:1.000000", "moved:0.250000",
                                       "moved:0.200000", "moved:0.100000"));

    journal().clear();
    s.set_interactable(false);
    EXPECT_FALSE(s.set_by_player(0));
    // Made interactable again so that the next refusal can only come from the object being hidden.
    o.get_component<Slider>()->set_interactable(true);
    o.set_active(false);
    EXPECT_FALSE(s.set_by_player(0));
    EXPECT_FLOAT_EQ(s.value(), 0.1f);
    EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(UiTest, SliderStretchesItsFill) {
    GameObject& bar = element("Bar", canvas_, {0, 0}, {200, 20});
    GameObject& fill = element("Fill", bar);
    auto& s = bar.add_component<Slider>();
    RectTransform* fill_rect = fill.get_component<RectTransform>();
    fill_rect->set_anchor_min({0, 0});
    fill_rect->set_anchor_max({1, 1});
    fill_rect->set_size_delta({0, 0});
    link(s, "fillRect", fill);
    // The maximum has to be raised first. With the default range the value 25 would be clamped to
    // 1.
    s.set_max(100);
    s.set_value(25);
    // 25 of 100 is a quarter, and a quarter of the 200-unit bar, which starts at 860, is 50 units
    // from its left edge.
    EXPECT_EQ(fill_rect->canvas_rect(), (UiRect{860, 530, 50, 20}));
}

TEST_F(UiTest, InputFieldEndEditCarriesTheText) {
    GameObject& o = element("Plate", canvas_);
    GameObject& shown = element("Shown", o);
    auto& label = shown.add_component<Text>();
    auto& field = o.add_component<InputField>();
    link(field, "textComponent", shown);
    auto& target = o.add_component<Recorder>();
    field.on_end_edit().add_listener(listener(target, "Edited"));

    field.set_text("AB 123");  // from code: shown, no event
    EXPECT_EQ(label.text(), "AB 123");
    EXPECT_TRUE(field.edit_by_player("XY 987"));
    EXPECT_TRUE(field.edit_by_player("XY 987"));  // ending an edit fires even unchanged
    field.set_interactable(false);
    // A refused edit changes neither the stored text nor the one shown, and it fires nothing, so
    // the journal keeps its two lines.
    EXPECT_FALSE(field.edit_by_player("nope"));
    EXPECT_EQ(field.text(), "XY 987");
    EXPECT_EQ(label.text(), "XY 987");
    EXPECT_THAT(journal(), ElementsAre("edited:XY 987", "edited:XY 987"));
}

// ---- geometry and mesh effects ------------------------------------------------------------------

// A panel's caption that changes to another that fits finds its mesh's room as it is; a text
// that outgrows the room gets twice its length, and a shorter one keeps what was made.
TEST_F(UiTest, TextMakesRoomOnlyWhenItNoLongerFits) {
    auto& t = element("Caption", canvas_, {0, 0}, {800, 100}).add_component<Text>();
    const std::size_t room = t.mesh().quad_capacity();
    // There is room for the minimum before any text is set, so short captions never have to ask
    // for more.
    ASSERT_GE(room, Text::kMinQuads);
    t.set_text(std::string(Text::kMinQuads * 3 / 4, 'x'));
    frame();
    EXPECT_EQ(t.mesh().quad_capacity(), room);
    // Exactly the minimum is the boundary and still has to fit without growing.
    t.set_text(std::string(Text::kMinQuads, 'y'));
    EXPECT_EQ(t.mesh().quad_capacity(), room);
    const std::size_t longer = Text::kMinQuads + 8;
    t.set_text(std::string(longer, 'z'));
    // Read without a frame in between: the room is made when the text is set, not when the mesh is
    // rebuilt.
    EXPECT_GE(t.mesh().quad_capacity(), 2 * longer);
    const std::size_t grown = t.mesh().quad_capacity();
    t.set_text("short");
    frame();
    EXPECT_EQ(t.mesh().quad_capacity(), grown);
    EXPECT_EQ(t.mesh().vertex_count(), 5u * 4);
}

TEST_F(UiTest, TextMakesOneQuadPerVisibleGlyph) {
    GameObject& o = element("Label", canvas_, {0, 0}, {200, 100});
    auto& t = o.add_component<Text>();
    t.set_font_size(20);
    t.set_color(Color::red());
    t.set_text("AB C\nD\xC3\xA9");  // the space makes no quad; the two-byte é is one glyph
    frame();
    // A reference to the text's own mesh, not a copy, so the quad helper below reads the new
    // layout after the later set_text and set_alignment calls.
    const UiMesh& m = t.mesh();
    ASSERT_EQ(m.vertex_count(), 5u * 4u);
    ASSERT_EQ(m.index_count(), 5u * 6u);
    // Rect (-100, -50) to (100, 50); glyphs 10 wide, 20 high, from the top-left corner.
    const auto quad = [&m](std::size_t q) {
        return UiRect{m.vertex(q * 4).position.x, m.vertex(q * 4).position.y,
                      m.vertex(q * 4 + 2).position.x - m.vertex(q * 4).position.x,
                      m.vertex(q * 4 + 2).position.y - m.vertex(q * 4).position.y};
    };
    // At font size 20 the first line hangs from the top edge at y 50, so its quads start at 30 and
    // the second line's at 10. C is the fourth character, so three advances of 10 put it at -100 +
    // 30 = -70.
    EXPECT_EQ(quad(0), (UiRect{-100, 30, 10, 20}));  // A
    EXPECT_EQ(quad(2), (UiRect{-70, 30, 10, 20}));   // C, after the space's advance
    EXPECT_EQ(quad(3), (UiRect{-100, 10, 10, 20}));  // D, second line
    EXPECT_EQ(quad(4), (UiRect{-90, 10, 10, 20}));   // é
    for (const UiVertex& v : m.vertices())
        EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
    // The triangle list, as an effect copies it: six entries per quad.
    PoolVector<UiVertex> stream;
    m.copy_stream(stream);
    ASSERT_EQ(stream.size(), 30u);
    // Entries 3 and 5 are the first and last corner of the second triangle, which shares vertices
    // 2 and 0 with the first one.
    EXPECT_EQ(stream[3].position, m.vertex(2).position);
    EXPECT_EQ(stream[5].position, m.vertex(0).position);
    // Triangles (0, 1, 2) and (2, 3, 0) per quad.
    EXPECT_THAT(std::vector<std::uint32_t>(m.indices().begin() + 6, m.indices().begin() + 12),
                ElementsAre(4, 5, 6, 6, 7, 4));

    t.set_alignment(TextAnchor::MiddleCenter);
    t.set_text("AB");
    frame();
    // The block "AB" is 20 wide and 20 high, so centred on the pivot it starts at (-10, -10).
    // Aligned to the lower right, B is the last glyph and takes x 90 to 100 on the bottom edge.
    EXPECT_EQ(quad(0), (UiRect{-10, -10, 10, 20}));
    t.set_alignment(TextAnchor::LowerRight);
    frame();
    EXPECT_EQ(quad(1), (UiRect{90, -50, 10, 20}));
}

TEST_F(UiTest, ImageFillCropsFromTheLeft) {
    GameObject& o = element("Loading", canvas_, {0, 0}, {100, 10});
    auto& img = o.add_component<Image>();
    img.set_fill(0.5f);
    frame();
    ASSERT_EQ(img.mesh().vertex_count(), 4u);
    // The image runs from -50 to 50. Half filled, the left edge stays and the right edge comes in
    // to 0.
    EXPECT_FLOAT_EQ(img.mesh().vertex(0).position.x, -50);
    EXPECT_FLOAT_EQ(img.mesh().vertex(2).position.x, 0);
    img.set_fill(3);
    EXPECT_FLOAT_EQ(img.fill(), 1);
    img.set_fill(-1);
    frame();
    // A fill below zero is held at zero, and an empty image makes no quad at all, not one of zero
    // width.
    EXPECT_EQ(img.mesh().vertex_count(), 0u);
}

TEST_F(UiTest, MeshEffectSeesEachRebuildOncePerFrame) {
    GameObject& panel = element("Panel", canvas_, {0, 0}, {400, 200});
    GameObject& o = element("Title", panel);
    auto* rect = o.get_component<RectTransform>();
    rect->set_anchor_min({0, 0});
    rect->set_anchor_max({1, 1});
    rect->set_size_delta({0, 0});
    auto& t = o.add_component<Text>();
    t.set_text("GO");
    auto& fx = o.add_component<Painter>();
    // A graphic without an effect beside it, which nothing but its own state rebuilds.
    auto& plain = element("Frame", panel).add_component<Image>();

    const auto rebuilds_in_frame = [&](const std::function<void()>& change) {
        // The counter is never reset, so each figure is a difference. The change runs before the
        // frame, which lets several changes gather into one rebuild.
        const int before = fx.calls;
        change();
        frame();
        return fx.calls - before;
    };
    EXPECT_EQ(rebuilds_in_frame([] {}), 1);  // first showing
    // "GO" has two glyphs of four vertices and six indices each. Later "WIN!" gives 4 x 4 = 16
    // vertices, and the "MISSION" set just before it never reaches the effect.
    EXPECT_EQ(fx.vertices, 8u);
    EXPECT_EQ(fx.stream, 12u);
    EXPECT_EQ(rebuilds_in_frame([] {}), 0);
    EXPECT_EQ(rebuilds_in_frame([&] {
                  t.set_text("MISSION");
                  t.set_text("WIN!");
              }),
              1);
    EXPECT_EQ(fx.vertices, 16u);
    EXPECT_EQ(rebuilds_in_frame([&] { t.set_text("WIN!"); }), 0);
    // Resized through its parent; moved only (no resize): no rebuild.
    EXPECT_EQ(rebuilds_in_frame([&] {
                  // The title is stretched over the panel, so the panel's new width changes the
                  // title's own rectangle. Moving the panel leaves that local rectangle, and so
                  // the mesh, as it was.
                  panel.get_component<RectTransform>()->set_size_delta({500, 200});
              }),
              1);
    EXPECT_EQ(rebuilds_in_frame([&] {
                  panel.get_component<RectTransform>()->set_anchored_position({300, 0});
              }),
              0);
    const std::uint64_t plain_built = plain.rebuild_count();
    EXPECT_EQ(rebuilds_in_frame([&] {
                  // Hidden and shown within one frame, the panel ends as it began, yet both
                  // graphics under it are rebuilt, once each. Title and Frame are the 2 that the
                  // module reports.
                  panel.set_active(false);
                  panel.set_active(true);
              }),
              1);
    EXPECT_EQ(plain.rebuild_count(), plain_built + 1);
    EXPECT_EQ(ui_.rebuilds_last_frame(), 2u);
    EXPECT_EQ(rebuilds_in_frame([&] { o.set_active(false); }), 0);
    EXPECT_EQ(rebuilds_in_frame([&] { o.set_active(true); }), 1);
    // The effect's colours are what a front end draws.
    for (const UiVertex& v : t.mesh().vertices())
        EXPECT_EQ(v.color, (Color32{10, 20, 30, 40}));

    // A disabled effect is left out and the plain geometry is drawn; enabling it rebuilds.
    const std::uint64_t built = t.rebuild_count();
    // The effect sees nothing because it is disabled, but the text is rebuilt without it, so the
    // two counters differ here. The old painted colours would stay on screen otherwise.
    EXPECT_EQ(rebuilds_in_frame([&] { fx.set_enabled(false); }), 0);
    EXPECT_EQ(t.rebuild_count(), built + 1);
    EXPECT_EQ(t.mesh().vertex(0).color, (Color32{255, 255, 255, 255}));
    EXPECT_EQ(rebuilds_in_frame([&] { fx.set_enabled(true); }), 1);
}

// ---- opacity --------------------------------------------------------------------------------

TEST_F(UiTest, GroupsMultiplyAndCrossFadesRunInGameOrRealTime) {
    GameObject& outer = element("Outer", canvas_);
    GameObject& inner = element("Inner", outer);
    GameObject& o = element("Flash", inner);
    auto& img = o.add_component<Image>();
    outer.add_component<CanvasGroup>().set_alpha(0.5f);
    auto& g = inner.add_component<CanvasGroup>();
    g.set_alpha(0.4f);
    // Enabled groups above a graphic multiply: 0.5 x 0.4 = 0.2. Once the inner group is disabled
    // it drops out of the product and only the outer 0.5 counts.
    EXPECT_FLOAT_EQ(img.drawn_alpha(), 0.2f);
    g.set_alpha(7);
    EXPECT_FLOAT_EQ(g.alpha(), 1);
    g.set_enabled(false);
    EXPECT_FLOAT_EQ(img.drawn_alpha(), 0.5f);

    // Uses up the first build, so that the count taken next stays the same unless the fades cause
    // a rebuild.
    frame();
    const std::uint64_t built = img.rebuild_count();
    img.cross_fade_alpha(0, 0.5f);
    rt_.step(0.25f);
    // Half of the half-second fade from 1 to 0 has passed, so the value is 0.5.
    EXPECT_NEAR(img.fade_alpha(), 0.5f, 1e-5);
    rt_.set_time_scale(0);  // a game-time fade stands still while the clock is paused
    rt_.step(0.25f);
    EXPECT_NEAR(img.fade_alpha(), 0.5f, 1e-5);
    img.cross_fade_alpha(1, 0.5f, true);  // restarted from where it is, in real time
    // The clock is still paused, so only a real-time fade can move. It starts from 0.5, and
    // halfway to 1 is 0.75. The long step after it must stop at 1 and not run past.
    rt_.step(0.25f);
    EXPECT_NEAR(img.fade_alpha(), 0.75f, 1e-5);
    rt_.step(1);
    EXPECT_FLOAT_EQ(img.fade_alpha(), 1);
    EXPECT_EQ(img.rebuild_count(), built);  // opacity never rebuilds
}

// ---- scene data -------------------------------------------------------------------------------

// The names scene files use, end to end: fields load, listeners bind with the events' value
// kinds, and the loaded controls behave.
TEST(UiSceneData, ControlsLoadAndFireIntoSceneListeners) {
    test::TempDir dir;
    dir.write_build({"Menu"});
    // A listener's target is written as an object path, a colon and a class, and "op" is a name
    // bound by that class. Recorder sits outside the canvas under "Settings", so pressing controls
    // adds only listener lines, and a click reads "click:s".
    dir.write("Menu.json", R"({"objects": [
      {"name": "Settings", "components": [{"class": "Recorder", "label": "s"}]},
      {"name": "Canvas", "components": [{"class": "RectTransform"},
                                        {"class": "Canvas", "sortOrder": 2}],
       "children": [
        {"name": "Music", "components": [
          {"class": "RectTransform", "anchoredPosition": [10, 20], "sizeDelta": [50, 40]},
          {"class": "Toggle", "on": false, "interactable": true, "graphic": "Canvas/Music/Lit:Image",
           "onValueChanged": [{"target": "Settings:Recorder", "op": "Changed"}]}],
         "children": [{"name": "Lit", "components": [{"class": "RectTransform"},
                                                     {"class": "Image", "raycastTarget": false}]}]},
        {"name": "View", "components": [
          {"class": "RectTransform"},
          {"class": "Slider", "min": 0, "max": 2, "wholeNumbers": true, "value": 1,
           "onValueChanged": [{"target": "Settings:Recorder", "op": "Moved"}]}]},
        {"name": "Play", "components": [
          {"class": "RectTransform"},
          {"class": "Image", "fill": 0.5, "color": [1, 0, 0, 1], "raycastTarget": false},
          {"class": "Button", "onClick": [{"target": "Settings:Recorder", "op": "Clicked"}]}]},
        {"name": "Title", "components": [
          {"class": "RectTransform"},
          {"class": "Text", "text": "HELLO", "fontSize": 30, "alignment": "MiddleCenter",
           "raycastTarget": false}]},
        {"name": "Group", "components": [
          {"class": "CanvasGroup", "alpha": 0.5, "interactable": false}]},
        {"name": "Plate", "components": [
          {"class": "InputField", "text": "AB",
           "onEndEdit": [{"target": "Settings:Recorder", "op": "Edited"}]}]}
       ]}
    ]})");
    // The library and the registry are declared before the runtime because its options hold
    // pointers to both, so they have to be alive until it is gone.
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(lib.open(dir.path(), problems));
    TypeRegistry types;
    register_ui_types(types);
    types.add<Recorder>("Recorder");
    RuntimeOptions o;
    o.types = &types;
    o.scenes = &lib;
    Runtime rt(std::move(o));
    UiModule& ui = rt.add_module<UiModule>();
    rt.check_scene("Menu", problems);
    // Problems are reported one by one as non-fatal failures, so a broken scene shows its whole
    // list before the load is tried.
    for (const SceneProblem& p : problems)
        ADD_FAILURE() << p.to_string();
    ASSERT_TRUE(rt.load_scene("Menu"));
    rt.step(1 / 60.f);
    // This test has no fixture to empty the journal, so lines left by other tests go here,
    // together with whatever loading wrote.
    journal().clear();

    auto& toggle = *rt.find("Canvas/Music")->get_component<Toggle>();
    EXPECT_FALSE(toggle.on());
    auto& lit = *rt.find("Canvas/Music/Lit")->get_component<Image>();
    EXPECT_FALSE(lit.enabled()) << "an off toggle loads with its graphic unlit";
    // The centre is at (960 + 10, 540 + 20), and half of 50 by 40 taken off gives (945, 540).
    EXPECT_EQ(toggle.get_component<RectTransform>()->canvas_rect(), (UiRect{945, 540, 50, 40}));
    EXPECT_TRUE(toggle.set_by_player(true));
    EXPECT_TRUE(lit.enabled());
    auto& slider = *rt.find("Canvas/View")->get_component<Slider>();
    EXPECT_FLOAT_EQ(slider.value(), 1);
    // With whole numbers in 0..2, the player's 1.7 becomes 2 before the listener hears of it,
    // hence "moved:2.000000".
    EXPECT_TRUE(slider.set_by_player(1.7f));
    GameObject& play = *rt.find("Canvas/Play");
    EXPECT_FLOAT_EQ(play.get_component<Image>()->fill(), 0.5f);
    EXPECT_EQ(play.get_component<Image>()->mesh().vertex(0).color, (Color32{255, 0, 0, 255}));
    EXPECT_FALSE(ui.tap_at({960, 540}));  // neither graphic there is a raycast target
    // Naming the object doesn't depend on a raycast target, so the same button that a tap by
    // position misses can still be pressed.
    EXPECT_TRUE(ui.tap(play));
    auto& title = *rt.find("Canvas/Title")->get_component<Text>();
    EXPECT_EQ(title.mesh().vertex_count(), 5u * 4u);
    EXPECT_EQ(title.alignment(), TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(rt.find("Canvas/Group")->get_component<CanvasGroup>()->alpha(), 0.5f);
    auto& plate = *rt.find("Canvas/Plate")->get_component<InputField>();
    EXPECT_EQ(plate.text(), "AB");
    EXPECT_TRUE(plate.edit_by_player("XY"));
    EXPECT_THAT(journal(), ElementsAre("changed:on", "moved:2.000000", "click:s", "edited:XY"));
}

}  // namespace
}  // namespace sortie
