// Lookups by type: a component is found through its own class and every class it derives from,
// exactly as a language cast would find it, and scene-wide finds return what a walk of every
// loaded scene returns, in the walk's order, whatever happened to the scene before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

using test::TestGame;

struct Marker {
    virtual ~Marker() = default;
};
struct Base : Behaviour {
    int id = 0;
};
struct Derived : Base {};
struct Other : Behaviour {};
struct Marked : Other, Marker {};
struct Loose : Base {};  // never registered
struct Plain : Component {};

void register_all(TypeRegistry& types) {
    types.add<Base>("Base");
    types.add<Derived, Base>("Derived");
    types.add<Other>("Other");
    types.add<Marked, Other>("Marked");
    types.add<Plain>("Plain");
}

// What a walk of every loaded scene finds, the way a find is defined.
template <class T>
std::vector<T*> walk(const Runtime& rt, bool include_hidden) {
    std::vector<T*> out;
    rt.for_each_object([&](GameObject& o) {
        if (!include_hidden && !o.active_in_hierarchy()) return;
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& c = o.component(i);
            if (c.destroyed()) continue;
            if (T* t = dynamic_cast<T*>(&c)) out.push_back(t);
        }
    });
    return out;
}

// How often a find disagreed with the walk, over every type and both kinds of find.
template <class T>
int disagreements_for(const Runtime& rt) {
    int bad = 0;
    for (bool hidden : {false, true}) {
        const std::vector<T*> expected = walk<T>(rt, hidden);
        T* first = expected.empty() ? nullptr : expected.front();
        if (rt.find_first<T>(hidden) != first) ++bad;
        if (rt.find_all<T>(hidden) != expected) ++bad;
    }
    return bad;
}
int disagreements(const Runtime& rt) {
    return disagreements_for<Base>(rt) + disagreements_for<Derived>(rt) +
           disagreements_for<Other>(rt) + disagreements_for<Marker>(rt) +
           disagreements_for<Loose>(rt) + disagreements_for<Plain>(rt) +
           disagreements_for<Behaviour>(rt);
}

int g_hook_disagreements = 0;
// Looks from inside the teardown, when the scene is half gone.
struct Checker : Behaviour {
    void on_destroy() override { g_hook_disagreements += disagreements(runtime()); }
};

TEST(TypedLookup, FindsThroughEveryBaseInComponentOrder) {
    TestGame g;
    register_all(g.types);
    GameObject& o = g.rt.create_object("O");
    Other& other = o.add_component<Other>();
    Derived& derived = o.add_component<Derived>();
    Base& base = o.add_component<Base>();
    Loose& loose = o.add_component<Loose>();
    Marked& marked = o.add_component<Marked>();
    Plain& plain = o.add_component<Plain>();
    // Twice: the second round reads what the first learnt.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o.get_component<Base>(), &derived);
        EXPECT_EQ(o.get_component<Derived>(), &derived);
        EXPECT_EQ(o.get_component<Loose>(), &loose);
        EXPECT_EQ(o.get_component<Other>(), &other);
        EXPECT_EQ(o.get_component<Marked>(), &marked);
        EXPECT_EQ(o.get_component<Marker>(), static_cast<Marker*>(&marked));
        EXPECT_EQ(o.get_component<Plain>(), &plain);
        EXPECT_EQ(o.get_component<Behaviour>(), &other);
        EXPECT_EQ(o.get_component<Component>(), &other);
        EXPECT_EQ(o.get_components<Base>(), (std::vector<Base*>{&derived, &base, &loose}));
        EXPECT_EQ(o.get_components<Other>(), (std::vector<Other*>{&other, &marked}));
    }
    // A class that is none of these is not found through them.
    GameObject& p = g.rt.create_object("P");
    p.add_component<Plain>();
    EXPECT_EQ(p.get_component<Base>(), nullptr);
    EXPECT_EQ(p.get_component<Marker>(), nullptr);
    EXPECT_EQ(p.get_component<Behaviour>(), nullptr);
    // Destroyed components are passed over from the moment they are doomed.
    g.rt.destroy(derived);
    EXPECT_EQ(o.get_component<Base>(), &base);
    EXPECT_EQ(g.rt.find_first<Derived>(), nullptr);
    EXPECT_EQ(g.rt.find_first<Base>(), &base);
}

TEST(TypedLookup, AGameOfItsOwnLearnsNothingWrongFromAnother) {
    // Two games on one registry share what their classes answer.
    TypeRegistry types;
    register_all(types);
    Runtime a(TestGame::options(types, nullptr));
    Runtime b(TestGame::options(types, nullptr));
    test::quiet_log(a);
    test::quiet_log(b);
    Derived& d = a.create_object("A").add_component<Derived>();
    EXPECT_EQ(a.find_first<Base>(), &d);
    EXPECT_EQ(b.find_first<Base>(), nullptr);
    Base& plain_base = b.create_object("B").add_component<Base>();
    EXPECT_EQ(b.find_first<Derived>(), nullptr);
    EXPECT_EQ(b.find_first<Base>(), &plain_base);
    EXPECT_EQ(a.find_all<Base>(), std::vector<Base*>{&d});
}

// A crowd that mostly goes (one at a time, then a whole branch): the few left are found, in order,
// and the next to go is not.
TEST(SceneFinds, AFewLeftOfACrowdAreFoundInOrder) {
    TestGame g;
    register_all(g.types);
    GameObject& branch = g.rt.create_object("Branch");
    std::vector<Ref<GameObject>> crowd;
    for (int i = 0; i < 120; ++i) {
        GameObject& o = i % 2 ? g.rt.create_object("o" + std::to_string(i))
                              : g.rt.create_child("o" + std::to_string(i), &branch, branch.scene());
        o.add_component<Base>().id = i;
        if (i % 2 == 0) g.rt.wake_tree(o);
        crowd.push_back(Ref<GameObject>(&o));
    }
    for (int i = 0; i < 120; ++i)
        if (i % 2 && i % 20 != 1) g.rt.destroy(*crowd[static_cast<std::size_t>(i)]);
    g.step();
    EXPECT_EQ(disagreements(g.rt), 0);
    std::vector<int> ids;
    for (Base* b : g.rt.find_all<Base>())
        if (!b->game_object().transform().parent()) ids.push_back(b->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 21, 41, 61, 81, 101}));
    g.rt.destroy_immediate(branch);
    EXPECT_EQ(disagreements(g.rt), 0);
    g.rt.destroy(*crowd[41]);
    EXPECT_EQ(disagreements(g.rt), 0);
    g.step();
    ASSERT_NE(g.rt.find_first<Base>(), nullptr);
    EXPECT_EQ(g.rt.find_first<Base>()->id, 1);
    std::vector<int> left;
    for (Base* b : g.rt.find_all<Base>())
        left.push_back(b->id);
    EXPECT_EQ(left, (std::vector<int>{1, 21, 61, 81, 101}));
    EXPECT_EQ(disagreements(g.rt), 0);
}

// Random scenes under random changes: hiding, reparenting, reordering, deferred and immediate
// destroys, survivors; small ones (a few candidates, placed one by one) and big ones (many, where
// the walk answers).
TEST(SceneFinds, AgreeWithTheWalkWhateverTheSceneWentThrough) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        g_hook_disagreements = 0;
        {
            TestGame g;
            register_all(g.types);
            Random rnd(seed);
            const int count = seed % 3 == 0 ? 80 : 4 + static_cast<int>(seed % 12);
            std::vector<Ref<GameObject>> objects;
            auto pick = [&]() -> GameObject* {
                if (objects.empty()) return nullptr;
                return objects[static_cast<std::size_t>(
                                   rnd.range(0, static_cast<int>(objects.size())))]
                    .get();
            };
            auto add_some = [&](GameObject& o) {
                const int n = rnd.range(0, 3);
                for (int k = 0; k < n; ++k) {
                    switch (rnd.range(0, 7)) {
                        case 0:
                            o.add_component<Base>();
                            break;
                        case 1:
                            o.add_component<Derived>();
                            break;
                        case 2:
                            o.add_component<Other>();
                            break;
                        case 3:
                            o.add_component<Marked>();
                            break;
                        case 4:
                            o.add_component<Loose>();
                            break;
                        case 5:
                            o.add_component<Plain>();
                            break;
                        default:
                            o.add_component<Checker>();
                            break;
                    }
                }
            };
            for (int i = 0; i < count; ++i) {
                GameObject* parent = rnd.range(0, 4) == 0 ? nullptr : pick();
                GameObject& o =
                    parent ? g.rt.create_child("o" + std::to_string(i), parent, parent->scene())
                           : g.rt.create_object("o" + std::to_string(i));
                add_some(o);
                if (parent) g.rt.wake_tree(o);
                objects.push_back(Ref<GameObject>(&o));
            }
            EXPECT_EQ(disagreements(g.rt), 0);
            for (int round = 0; round < 3; ++round) {
                for (int k = 0; k < count / 2; ++k) {
                    GameObject* o = pick();
                    if (!o) continue;
                    switch (rnd.range(0, 9)) {
                        case 0:
                            o->set_active(!o->active_self());
                            break;
                        case 1:
                            if (GameObject* p = pick(); p && !p->destroyed())
                                o->transform().set_parent(&p->transform());
                            break;
                        case 2:
                            o->transform().set_parent(nullptr);
                            break;
                        case 3:
                            o->transform().set_sibling_index(
                                static_cast<std::size_t>(rnd.range(0, 4)));
                            break;
                        case 4:
                            g.rt.destroy(*o);
                            break;
                        case 5:
                            if (o->component_count() > 0)
                                g.rt.destroy(o->component(static_cast<std::size_t>(
                                    rnd.range(0, static_cast<int>(o->component_count())))));
                            break;
                        case 6:
                            g.rt.keep_across_loads(*o);
                            break;
                        case 7:
                            add_some(*o);
                            break;
                        default:
                            g.rt.destroy_immediate(*o);
                            break;
                    }
                }
                // Mid-frame, with destroys pending, and after they went.
                EXPECT_EQ(disagreements(g.rt), 0);
                g.step();
                std::erase_if(objects, [](const Ref<GameObject>& r) { return !r; });
                EXPECT_EQ(disagreements(g.rt), 0);
            }
        }
        EXPECT_EQ(g_hook_disagreements, 0);
    }
}

}  // namespace
}  // namespace sortie
