// The lifecycle contract every game class relies on: which hooks run, in which order, when.

#include <gtest/gtest.h>

#include "platform/core/runtime.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

using test::Recorder;
using test::TestGame;

TEST(Lifecycle, HooksRunInOrderAcrossObjects) {
    TestGame g;
    GameObject& a = g.rt.create_object("A");
    GameObject& b = g.rt.create_object("B");
    a.add_component<Recorder>();
    b.add_component<Recorder>();
    // Created in code: woken at once, started at the next frame, before its first update.
    EXPECT_EQ(g.trace(), "A.awake A.enable B.awake B.enable");
    g.step();
    EXPECT_EQ(g.trace(), "A.start B.start A.update B.update A.late B.late");
    g.step();
    EXPECT_EQ(g.trace(), "A.update B.update A.late B.late");
}

TEST(Lifecycle, ObjectShownLaterWakesWhenFirstShown) {
    TestGame g;
    GameObject& parent = g.rt.create_object("P");
    parent.set_active(false);
    GameObject& child = g.rt.create_child("C", &parent, parent.scene());
    child.add_component<Recorder>();
    g.step();
    EXPECT_EQ(g.trace(), "");
    parent.set_active(true);
    EXPECT_EQ(g.trace(), "C.awake C.enable");
    g.step();
    EXPECT_EQ(g.trace(), "C.start C.update C.late");
}

TEST(Lifecycle, DisabledBehaviourAwakesButStartsOnlyWhenEnabled) {
    TestGame g;
    GameObject& o = g.rt.create_object("O");
    o.set_active(false);
    auto& r = o.add_component<Recorder>();
    r.set_enabled(false);
    o.set_active(true);
    EXPECT_EQ(g.trace(), "O.awake");
    g.step(3);
    EXPECT_EQ(g.trace(), "");
    r.set_enabled(true);
    EXPECT_EQ(g.trace(), "O.enable");
    g.step();
    EXPECT_EQ(g.trace(), "O.start O.update O.late");
    r.set_enabled(false);
    r.set_enabled(true);
    g.step();
    // Start runs once in a behaviour's life.
    EXPECT_EQ(g.trace(), "O.disable O.enable O.update O.late");
}

TEST(Lifecycle, HidingRunsDisableHooksOfEverythingBelow) {
    TestGame g;
    GameObject& root = g.rt.create_object("R");
    GameObject& mid = g.rt.create_child("M", &root, root.scene());
    GameObject& leaf = g.rt.create_child("L", &mid, root.scene());
    g.rt.wake_tree(root);
    root.add_component<Recorder>();
    mid.add_component<Recorder>();
    leaf.add_component<Recorder>();
    g.step();
    g.trace();
    root.set_active(false);
    EXPECT_EQ(g.trace(), "R.disable M.disable L.disable");
    EXPECT_FALSE(leaf.active_in_hierarchy());
    EXPECT_TRUE(leaf.active_self());
    g.step();
    EXPECT_EQ(g.trace(), "");
    // A child hidden on its own stays hidden when its parent shows again.
    mid.set_active(false);
    root.set_active(true);
    EXPECT_EQ(g.trace(), "R.enable");
}

// Hidden branches inside hidden branches: what is below wakes only once the whole chain above it
// is shown, hides with any link of it, and is let go of with the rest however hidden it was.
TEST(Lifecycle, ABranchHiddenInsideAHiddenBranchWakesOnlyWithTheWholeChain) {
    TestGame g;
    GameObject& root = g.rt.create_object("R");
    root.set_active(false);
    GameObject& mid = g.rt.create_child("M", &root, root.scene());
    mid.set_active(false);
    GameObject& leaf = g.rt.create_child("L", &mid, root.scene());
    GameObject& side = g.rt.create_child("K", &root, root.scene());
    leaf.add_component<Recorder>();
    side.add_component<Recorder>();
    GameObject& other = g.rt.create_object("O");  // shown, then moved under the hidden branch
    other.add_component<Recorder>();
    g.step();
    g.trace();
    root.set_active(true);
    EXPECT_EQ(g.trace(), "K.awake K.enable");
    EXPECT_FALSE(leaf.active_in_hierarchy());
    mid.set_active(true);
    EXPECT_EQ(g.trace(), "L.awake L.enable");
    root.set_active(false);
    EXPECT_EQ(g.trace(), "L.disable K.disable");
    mid.set_active(false);
    root.set_active(true);
    EXPECT_EQ(g.trace(), "K.enable");
    other.transform().set_parent(&mid.transform());
    EXPECT_EQ(g.trace(), "O.disable");
    EXPECT_FALSE(other.active_in_hierarchy());
    mid.set_active(true);
    EXPECT_EQ(g.trace(), "L.enable O.enable");
    EXPECT_TRUE(other.active_in_hierarchy());
    mid.set_active(false);
    g.trace();
    g.rt.unload_scene(*root.scene());
    EXPECT_EQ(g.trace(), "K.disable L.destroy O.destroy K.destroy");
}

// A destroy hook that looks through a reference at the moment it runs.
struct Peek : Behaviour {
    Ref<Recorder> target;
    int* seen = nullptr;  // 1 when the target read alive in the hook, 0 when empty
    void on_destroy() override {
        if (seen) *seen = target.get() != nullptr;
    }
};

// An unload lets the branches that were never shown go without walking them in its frame. For the
// game it must be as if they went with everything else: references read empty and finds pass
// them over from the end of the unload; destroy hooks still reach them while the unload runs; a
// branch shown once (even elsewhere, then moved in) still hears its hooks; and a never shown
// branch moved out to what stays is kept.
TEST(Lifecycle, BranchesNeverShownGoWithTheirSceneAsIfWalked) {
    TestGame g;
    g.types.add<Peek>("Peek");
    GameObject& keep = g.rt.create_object("Keep");
    g.rt.keep_across_loads(keep);
    GameObject& root = g.rt.create_object("R");
    Scene& scene = *root.scene();
    GameObject& hidden = g.rt.create_child("H", &root, &scene);
    hidden.set_active(false);
    GameObject& deep = g.rt.create_child("H1", &hidden, &scene);
    Recorder& deep_rec = deep.add_component<Recorder>();
    GameObject& moved = g.rt.create_object("M");  // shown, then moved under the hidden branch
    moved.add_component<Recorder>();
    GameObject& lone = g.rt.create_object("Q");  // a root never shown
    lone.set_active(false);
    Recorder& lone_rec = g.rt.create_child("Q1", &lone, &scene).add_component<Recorder>();
    GameObject& out = g.rt.create_child("Out", &hidden, &scene);  // moved to what stays
    out.set_active(false);
    Recorder& out_rec = g.rt.create_child("O1", &out, &scene).add_component<Recorder>();
    int seen = -1;
    Peek& peek = root.add_component<Peek>();
    peek.target = Ref<Recorder>(&deep_rec);
    peek.seen = &seen;
    g.step();
    moved.transform().set_parent(&hidden.transform());
    out.transform().set_parent(&keep.transform());
    g.trace();

    const Ref<Recorder> to_deep(&deep_rec), to_lone(&lone_rec), to_out(&out_rec);
    const Ref<GameObject> to_hidden(&hidden), to_root_lone(&lone), to_keep(&keep);
    g.rt.unload_scene(scene);
    // The shown one heard its hooks; nothing that never woke did.
    EXPECT_EQ(g.trace(), "M.destroy");
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(to_deep);
    EXPECT_FALSE(to_lone);
    EXPECT_FALSE(to_hidden);
    EXPECT_FALSE(to_root_lone);
    const std::vector<Recorder*> all = g.rt.find_all<Recorder>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], &out_rec);
    EXPECT_TRUE(to_out);
    EXPECT_TRUE(to_keep);
    EXPECT_EQ(g.rt.find_first<Recorder>(true), &out_rec);
    // Frames after let the branches' memory go; what stays is untouched, and what is made next
    // takes the freed places without mistaking them for the old tenants.
    g.step(3);
    EXPECT_TRUE(to_out);
    EXPECT_FALSE(to_deep);
    GameObject& fresh = g.rt.create_object("Fresh");
    const Ref<Recorder> to_fresh(&fresh.add_component<Recorder>());
    EXPECT_TRUE(to_fresh);
    EXPECT_FALSE(to_deep);
    EXPECT_EQ(g.rt.find_all<Recorder>(true).size(), 2u);
    out.set_active(true);
    EXPECT_EQ(g.trace(), "Fresh.awake Fresh.enable O1.awake O1.enable");
}

// Set-aside branches still waiting when the next load comes in the very next frame go then, and
// those waiting when the game ends go with it (the sanitized suite watches that no freed parent
// is read on the way).
TEST(Lifecycle, SetAsideBranchesGoAtTheNextLoadOrAtTheEnd) {
    for (const bool end_now : {true, false}) {
        SCOPED_TRACE(end_now ? "game ends" : "next load");
        TestGame g;
        GameObject& root = g.rt.create_object("R");
        root.add_component<Recorder>();
        Scene& first = *root.scene();
        GameObject& hidden = g.rt.create_child("H", &root, &first);
        hidden.set_active(false);
        // More than one frame's share of letting go, so that some is still waiting below.
        std::vector<Ref<Recorder>> below;
        for (int i = 0; i < 700; ++i)
            below.emplace_back(&g.rt.create_child("C", &hidden, &first).add_component<Recorder>());
        g.step();
        g.trace();
        g.rt.unload_scene(first);
        EXPECT_EQ(g.trace(), "R.disable R.destroy");
        for (const Ref<Recorder>& r : below)
            EXPECT_FALSE(r);
        if (end_now) continue;
        g.step();
        GameObject& next = g.rt.create_object("N");
        const Ref<Recorder> kept(&next.add_component<Recorder>());
        g.rt.unload_scene(*next.scene());
        EXPECT_EQ(g.trace(), "N.awake N.enable N.disable N.destroy");
        EXPECT_FALSE(kept);
        EXPECT_TRUE(g.rt.find_all<Recorder>(true).empty());
    }
}

TEST(Lifecycle, DestroyIsDeferredToFrameEnd) {
    TestGame g;
    GameObject& o = g.rt.create_object("O");
    GameObject& c = g.rt.create_child("C", &o, o.scene());
    g.rt.wake_tree(c);
    c.add_component<Recorder>();
    o.add_component<Recorder>();
    g.step();
    g.trace();
    Ref<GameObject> ref(&c);
    g.rt.destroy(o);
    EXPECT_TRUE(ref);  // still there for the rest of this frame
    g.step();
    // Updates still run in the frame of the request; hooks come at its end, parents first.
    EXPECT_EQ(g.trace(), "C.update O.update C.late O.late O.disable C.disable O.destroy C.destroy");
    EXPECT_FALSE(ref);
    EXPECT_EQ(g.rt.find("C"), nullptr);
}

TEST(Lifecycle, DestroyingAComponentRemovesJustIt) {
    TestGame g;
    GameObject& o = g.rt.create_object("O");
    auto& first = o.add_component<Recorder>();
    auto& second = o.add_component<Recorder>();
    second.label = "second";
    g.step();
    g.trace();
    g.rt.destroy(first);
    g.step();
    EXPECT_EQ(g.trace(), "O.update second.update O.late second.late O.disable O.destroy");
    ASSERT_EQ(o.component_count(), 1u);
    EXPECT_EQ(o.get_component<Recorder>(), &second);
    g.step();
    EXPECT_EQ(g.trace(), "second.update second.late");
}

TEST(Lifecycle, ImmediateDestroyRunsHooksNowAndIsSafeFromOwnCallback) {
    // A duplicate destroys itself while waking: its memory must outlive the callback.
    struct SelfDestroyer : Recorder {
        void awake() override {
            Recorder::awake();
            runtime().destroy_immediate(game_object());
        }
    };
    TestGame g;
    g.types.add<SelfDestroyer>("SelfDestroyer");
    GameObject& o = g.rt.create_object("Dup");
    o.add_component<SelfDestroyer>();
    EXPECT_EQ(g.trace(), "Dup.awake Dup.destroy");
    EXPECT_EQ(g.rt.find("Dup"), nullptr);
    g.step();
    EXPECT_EQ(g.trace(), "");
}

TEST(Lifecycle, HookThatChangesStateMidCascadeIsConsistent) {
    // A behaviour that hides its own object while being enabled must not end up updating.
    struct HideOnEnable : Recorder {
        void on_enable() override {
            Recorder::on_enable();
            game_object().set_active(false);
        }
    };
    TestGame g;
    g.types.add<HideOnEnable>("HideOnEnable");
    GameObject& o = g.rt.create_object("H");
    o.add_component<HideOnEnable>();
    EXPECT_EQ(g.trace(), "H.awake H.enable H.disable");
    g.step();
    EXPECT_EQ(g.trace(), "");
    EXPECT_FALSE(o.active_in_hierarchy());
}

TEST(Lifecycle, ReferencesReadEmptyAfterDestroy) {
    TestGame g;
    GameObject& o = g.rt.create_object("O");
    auto& r = o.add_component<Recorder>();
    Ref<GameObject> obj(&o);
    Ref<Recorder> comp(&r);
    Ref<Behaviour> base = comp;
    g.rt.destroy(o);
    g.step();
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(base);
    EXPECT_TRUE(obj.assigned());
    EXPECT_THROW(obj->name(), MissingReference);
    // A new object reusing the slot is not reached through the old handle.
    GameObject& n = g.rt.create_object("N");
    EXPECT_FALSE(obj);
    EXPECT_TRUE(Ref<GameObject>(&n));
}

TEST(Lifecycle, EmptyReferenceStopsOneCallbackAndIsLoggedOnce) {
    struct UsesPanel : Recorder {
        Ref<GameObject> panel;
        static void bind(Binder<UsesPanel>& b) { b.field("panel", &UsesPanel::panel); }
        void update() override {
            Recorder::update();
            panel->set_active(true);
            label = "unreachable";
        }
    };
    TestGame g;
    g.types.add<UsesPanel>("UsesPanel");
    GameObject& panel = g.rt.create_object("Panel");
    GameObject& o = g.rt.create_object("User");
    auto& user = o.add_component<UsesPanel>();
    user.panel = &panel;
    GameObject& next = g.rt.create_object("Next");
    next.add_component<Recorder>();
    g.rt.destroy_immediate(panel);
    g.trace();
    g.step(3);
    EXPECT_EQ(user.label, "User");
    EXPECT_EQ(g.trace(),
              "User.start Next.start User.update Next.update User.late Next.late User.update "
              "Next.update User.late Next.late User.update Next.update User.late Next.late");
    int lines = 0;
    for (const auto& l : g.rt.log().lines()) {
        if (l.text.find("missing reference") == std::string::npos) continue;
        ++lines;
        EXPECT_NE(l.text.find("UsesPanel.Update"), std::string::npos) << l.text;
        EXPECT_NE(l.text.find("\"panel\""), std::string::npos) << l.text;
    }
    EXPECT_EQ(lines, 1);
}

TEST(Lifecycle, ClassWideStateStartsCleanInEachGame) {
    static ClassWide<int> counter;
    {
        TestGame g;
        counter.of(g.rt) += 5;
        EXPECT_EQ(counter.of(g.rt), 5);
    }
    TestGame next;
    EXPECT_EQ(counter.of(next.rt), 0);
}

// Two games in one process (tests side by side, a bot beside a window) keep their own class-wide
// values: creating and destroying a third game used to clear what the first had stored.
TEST(Lifecycle, TwoGamesSideBySideKeepTheirOwnClassWideValues) {
    static ClassWide<int> counter;
    static ClassWide<Ref<GameObject>> chosen;
    TestGame a;
    TestGame b;
    counter.of(a.rt) = 5;
    counter.of(b.rt) = 7;
    chosen.of(a.rt) = Ref<GameObject>(&a.rt.create_object("InA"));
    {
        TestGame c;
        counter.of(c.rt) = 9;
    }
    a.step();
    b.step();
    EXPECT_EQ(counter.of(a.rt), 5);
    EXPECT_EQ(counter.of(b.rt), 7);
    ASSERT_TRUE(chosen.of(a.rt).get());
    EXPECT_EQ(chosen.of(a.rt)->name(), "InA");
    EXPECT_FALSE(chosen.of(b.rt).get());
}

TEST(Lifecycle, UnloadingRunsDestroyHooks) {
    std::string trace;
    {
        TestGame g;
        GameObject& o = g.rt.create_object("O");
        o.add_component<Recorder>();
        g.step();
        g.trace();
        g.rt.unload_scene(*o.scene());
        trace = g.trace();
    }
    EXPECT_EQ(trace, "O.disable O.destroy");
}

}  // namespace
}  // namespace sortie

namespace sortie {
namespace {

TEST(Lifecycle, DestroyMarksTheWholeSubtreeDoomedAtOnce) {
    test::TestGame g;
    GameObject& o = g.rt.create_object("O");
    GameObject& c = g.rt.create_child("C", &o, o.scene());
    g.rt.wake_tree(c);
    auto& r = c.add_component<test::Recorder>();
    g.rt.destroy(o);
    EXPECT_TRUE(c.destroyed());
    EXPECT_TRUE(r.destroyed());
    EXPECT_EQ(c.get_component<test::Recorder>(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(&c).get() == nullptr);  // no new handles to what is going
    g.step();
    EXPECT_EQ(g.trace(), "C.awake C.enable C.start C.update C.late C.disable C.destroy");
}

}  // namespace
}  // namespace sortie

namespace sortie {
namespace {

// Notes, as it goes, which objects a walk of the scene still finds.
struct WalkOnDestroy : Behaviour {
    std::string* seen = nullptr;
    void on_destroy() override {
        runtime().for_each_object([&](GameObject& o) { *seen += o.name() + " "; });
        *seen += "| ";
    }
};

std::string names(const Transform::Children& list) {
    std::string out;
    for (Transform* t : list)
        out += t->game_object().name() + " ";
    return out;
}

std::string names(const std::vector<GameObject*>& list) {
    std::string out;
    for (GameObject* o : list)
        out += o->name() + " ";
    return out;
}

// Many destroyed in one frame leave in one sweep of each list: what stays keeps its order, and
// a destroy hook never finds an object whose own hooks already ran.
TEST(Lifecycle, DestroyingManyInOneFrameLeavesTheRestInOrder) {
    test::TestGame g;
    std::string seen;
    GameObject& p = g.rt.create_object("P");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 6; ++i) {
        GameObject& c = g.rt.create_child("C" + std::to_string(i), &p, p.scene());
        g.rt.wake_tree(c);
        c.add_component<test::Recorder>();
        kids.push_back(&c);
    }
    std::vector<GameObject*> roots;
    for (int i = 0; i < 4; ++i) {
        GameObject& r = g.rt.create_object("R" + std::to_string(i));
        r.add_component<WalkOnDestroy>().seen = &seen;
        roots.push_back(&r);
    }
    g.step();
    g.trace();
    for (int i : {1, 3, 4})
        g.rt.destroy(*kids[static_cast<std::size_t>(i)]);
    g.rt.destroy(*roots[0]);
    g.rt.destroy(*roots[2]);
    g.step();
    EXPECT_EQ(g.trace(),
              "C0.update C1.update C2.update C3.update C4.update C5.update C0.late C1.late "
              "C2.late C3.late C4.late C5.late C1.disable C1.destroy C3.disable C3.destroy "
              "C4.disable C4.destroy");
    EXPECT_EQ(seen, "P C0 C2 C5 R0 R1 R2 R3 | P C0 C2 C5 R1 R2 R3 | ");
    EXPECT_EQ(names(p.transform().children()), "C0 C2 C5 ");
    EXPECT_EQ(names(p.scene()->roots()), "P R1 R3 ");
    for (int i : {0, 2, 5})
        EXPECT_EQ(&kids[static_cast<std::size_t>(i)]->transform().parent()->game_object(), &p);
    g.step();
    EXPECT_EQ(g.trace(), "C0.update C2.update C5.update C0.late C2.late C5.late");
    // Unloading goes last root first; each hook finds itself and what has not gone yet.
    seen.clear();
    g.rt.unload_scene(*p.scene());
    EXPECT_EQ(seen, "P C0 C2 C5 R1 R3 | P C0 C2 C5 R1 | ");
}

}  // namespace
}  // namespace sortie
