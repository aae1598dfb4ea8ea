#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/runtime.h"

namespace sortie {
namespace {

// What the modules that follow moves hear: a watched transform is listed, a layout-watched one
// counted, on every move of it or of an ancestor -- also when the ancestor moved before and its
// world placement was never asked for since (it is still dirty), which is when a change does not
// walk its subtree unless someone below listens.
class TransformWatchTest : public ::testing::Test {
protected:
    // Root > Arm > Hand, and Other beside them; nobody ever asks for a world placement, so
    // every transform stays dirty throughout.
    TransformWatchTest() {
        arm_.transform().set_parent(&root_.transform(), false);
        hand_.transform().set_parent(&arm_.transform(), false);
    }
    std::vector<const Transform*> moved() {
        std::vector<const Transform*> out;
        rt_.take_moved([&out](Transform& t) { out.push_back(&t); });
        return out;
    }

    static RuntimeOptions options(const TypeRegistry& types) {
        RuntimeOptions o;
        o.types = &types;
        return o;
    }
    TypeRegistry types_;  // a runtime reads its class list from one: empty is enough here
    Runtime rt_{options(types_)};
    GameObject& root_ = rt_.create_object("Root");
    GameObject& arm_ = rt_.create_object("Arm");
    GameObject& hand_ = rt_.create_object("Hand");
    GameObject& other_ = rt_.create_object("Other");
};

TEST_F(TransformWatchTest, AWatchedDescendantHearsEveryMoveAboveIt) {
    hand_.transform().set_watch_id(7);
    const Transform* hand = &hand_.transform();
    using Vec = std::vector<const Transform*>;
    struct Case {
        const char* name;
        std::function<void()> move;
        Vec expected;
    };
    const Case cases[] = {
        {"root moved",
         [&] {
             root_.transform().set_local_position({1, 0, 0});
         },
         Vec{hand}},
        {"root moved again",
         [&] {
             root_.transform().set_local_position({2, 0, 0});
         },
         Vec{hand}},
        {"arm turned",
         [&] {
             arm_.transform().set_local_euler_angles({0, 30, 0});
         },
         Vec{hand}},
        {"other moved",
         [&] {
             other_.transform().set_local_position({3, 0, 0});
         },
         Vec{}},
        {"arm moved under other", [&] { arm_.transform().set_parent(&other_.transform(), false); },
         Vec{hand}},
        {"old root moved",
         [&] {
             root_.transform().set_local_position({4, 0, 0});
         },
         Vec{}},
        {"new root moved",
         [&] {
             other_.transform().set_local_position({5, 0, 0});
         },
         Vec{hand}},
        {"watch off, new root moved",
         [&] {
             hand_.transform().set_watch_id(0);
             other_.transform().set_local_position({6, 0, 0});
         },
         Vec{}},
        {"watch on again, new root moved",
         [&] {
             hand_.transform().set_watch_id(8);
             other_.transform().set_local_position({7, 0, 0});
         },
         Vec{hand}},
    };
    moved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        EXPECT_EQ(moved(), c.expected);
    }
}

// Setting what a transform already holds is no move: nothing is listed and nothing below it is
// redone. Only the same bits count as the same: a zero that changed sign is a new value.
TEST_F(TransformWatchTest, SettingTheSamePlacementIsNoMove) {
    hand_.transform().set_watch_id(7);
    root_.transform().set_local_position({1, 2, 3});
    arm_.transform().set_local_euler_angles({0, 30, 0});
    const Transform* hand = &hand_.transform();
    using Vec = std::vector<const Transform*>;
    struct Case {
        const char* name;
        std::function<void()> set;
        Vec expected;
    };
    const Case cases[] = {
        {"root set where it is",
         [&] {
             root_.transform().set_local_position({1, 2, 3});
         },
         Vec{}},
        {"arm turned as it is",
         [&] {
             arm_.transform().set_local_euler_angles({0, 30, 0});
         },
         Vec{}},
        {"hand set where it is",
         [&] {
             hand_.transform().set_local_position({0, 0, 0});
         },
         Vec{}},
        {"hand's zero turned negative",
         [&] {
             hand_.transform().set_local_position({-0.0f, 0, 0});
         },
         Vec{hand}},
        {"root moved a hair",
         [&] {
             root_.transform().set_local_position({1, 2, std::nextafter(3.0f, 4.0f)});
         },
         Vec{hand}},
    };
    moved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(moved(), c.expected);
    }
}

// A module that took up a move itself takes its listing back; only the last listing can go, since
// one made before others may stand for moves the module has not seen.
TEST_F(TransformWatchTest, OnlyTheLastListingIsTakenBackAndTheNextMoveListsAgain) {
    hand_.transform().set_watch_id(7);
    other_.transform().set_watch_id(3);
    const Transform* hand = &hand_.transform();
    const Transform* other = &other_.transform();
    using Vec = std::vector<const Transform*>;
    struct Case {
        const char* name;
        std::function<void()> moves;
        Transform* forget;
        bool taken_back;
        Vec left;
    };
    const Case cases[] = {
        {"the one listing",
         [&] {
             other_.transform().set_local_position({10, 0, 0});
         },
         &other_.transform(), true, Vec{}},
        {"the last of two",
         [&] {
             other_.transform().set_local_position({20, 0, 0});
             root_.transform().set_local_position({20, 0, 0});
         },
         &hand_.transform(), true, Vec{other}},
        {"listed before another",
         [&] {
             other_.transform().set_local_position({30, 0, 0});
             root_.transform().set_local_position({30, 0, 0});
         },
         &other_.transform(), false, Vec{other, hand}},
        {"never listed", [] {}, &other_.transform(), false, Vec{}},
    };
    moved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.moves();
        EXPECT_EQ(rt_.forget_moved(*c.forget), c.taken_back);
        EXPECT_EQ(moved(), c.left);
        // Taken back or taken up, its next move lists it once again.
        c.forget->set_local_position(c.forget->local_position() + Vec3(1, 0, 0));
        EXPECT_EQ(moved(), Vec{c.forget});
    }
}

TEST_F(TransformWatchTest, LayoutWatchedDescendantsCountEveryMoveAboveThem) {
    hand_.transform().set_layout_watched();
    std::uint64_t seen = rt_.layout_moves();
    const auto counted = [&] {
        const bool moved = rt_.layout_moves() != seen;
        seen = rt_.layout_moves();
        return moved;
    };
    root_.transform().set_local_scale({2, 2, 2});
    EXPECT_TRUE(counted());
    root_.transform().set_local_scale({3, 3, 3});
    EXPECT_TRUE(counted()) << "a second move of a dirty ancestor went unheard";
    other_.transform().set_local_scale({3, 3, 3});
    EXPECT_FALSE(counted());
    // A watched child that leaves takes its listening with it; one that is destroyed too.
    GameObject& finger = rt_.create_object("Finger");
    finger.transform().set_parent(&other_.transform(), false);
    finger.transform().set_layout_watched();
    other_.transform().set_local_scale({4, 4, 4});
    EXPECT_TRUE(counted());
    rt_.destroy(finger);
    rt_.step(1 / 60.f);
    other_.transform().set_local_scale({5, 5, 5});
    EXPECT_FALSE(counted());
    root_.transform().set_local_scale({6, 6, 6});
    EXPECT_TRUE(counted());
}

// World matrices are built the short way for unscaled transforms; they must be the very bits the
// full product translate * rotate * scale gives, signed zeros and all, for roots and children,
// and the long way must still serve scales and non-finite placements.
using TransformWorldTest = TransformWatchTest;

TEST_F(TransformWorldTest, WorldMatricesAreTheFullProductToTheBit) {
    auto local = [](const Transform& t) {
        return glm::translate(Mat4(1.0f), t.local_position()) * glm::mat4_cast(t.local_rotation()) *
               glm::scale(Mat4(1.0f), t.local_scale());
    };
    // Entry by entry; a NaN's payload depends on which operand the compiler put first, so any
    // NaN matches any NaN.
    auto same_bits = [](const Mat4& a, const Mat4& b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                const float x = a[c][r];
                const float y = b[c][r];
                if (std::isnan(x) != std::isnan(y)) return false;
                if (!std::isnan(x) && std::memcmp(&x, &y, sizeof x) != 0) return false;
            }
        return true;
    };
    const float z = 0.0f;
    const float nz = -0.0f;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Vec3> positions = {{z, z, z},   {nz, nz, nz},    {nz, 3, z},
                                   {-2, nz, 5}, {1e-30f, -7, 0}, {inf, 1, 2}};
    std::vector<Quat> rotations;
    // Turns of 0 and 180 degrees about the axes, with every sign of zero: their matrices hold
    // exact zeros of both signs, which is where a shortcut could differ.
    for (int signs = 0; signs < 8; ++signs) {
        const float a = signs & 1 ? nz : z;
        const float b = signs & 2 ? nz : z;
        const float c = signs & 4 ? nz : z;
        rotations.push_back(Quat(1, a, b, c));
        rotations.push_back(Quat(a, 1, b, c));
        rotations.push_back(Quat(a, b, 1, c));
        rotations.push_back(Quat(a, b, c, -1));
    }
    Random rng(11);
    for (int i = 0; i < 40; ++i) {
        rotations.push_back(euler_to_quat(
            {rng.range(-360.0f, 360.0f), rng.range(-360.0f, 360.0f), rng.range(-360.0f, 360.0f)}));
        positions.push_back({rng.range(-50.0f, 50.0f), rng.range(-50.0f, 50.0f), 0});
    }
    rotations.push_back(Quat(std::nanf(""), 0, 0, 1));
    const Vec3 scales[] = {{1, 1, 1}, {-1, 1, 1}, {2, 0, 1}, {1, 1, nz}};

    Transform& parent = root_.transform();
    Transform& child = arm_.transform();
    std::size_t n = 0;
    for (const Vec3& s : scales) {
        for (std::size_t i = 0; i < rotations.size(); ++i, ++n) {
            SCOPED_TRACE(testing::Message() << "case " << n);
            parent.set_local_position(positions[n % positions.size()]);
            parent.set_local_rotation(rotations[i]);
            parent.set_local_scale(n % 3 ? Vec3(1) : s);
            child.set_local_position(positions[(n + 1) % positions.size()]);
            child.set_local_rotation(rotations[(i * 7 + 3) % rotations.size()]);
            child.set_local_scale(s);
            const Mat4 want_parent = local(parent);
            const Mat4 want_child = want_parent * local(child);
            EXPECT_TRUE(same_bits(parent.local_to_world(), want_parent));
            EXPECT_TRUE(same_bits(child.local_to_world(), want_child));
        }
    }
}

// Placing a child by world position goes through its parent's inverse, which is kept between
// asks while the parent stands still: every answer must be the inverse of the parent as it is
// now, whichever parent was asked last and however little it moved.
TEST_F(TransformWorldTest, AChildPlacedByWorldPositionFollowsItsParentAsItIsNow) {
    GameObject& other_child = rt_.create_object("OtherChild");
    other_child.transform().set_parent(&other_.transform(), false);
    root_.transform().set_local_position({1, 2, 3});
    root_.transform().set_local_rotation(euler_to_quat({10, 20, 30}));
    other_.transform().set_local_scale({2, 0.5f, 1});
    const Vec3 target{4, -5, 6};
    auto expect_placed = [&](GameObject& child, GameObject& parent, const char* when) {
        child.transform().set_position(target);
        const Vec3 want = Vec3(glm::inverse(parent.transform().local_to_world()) * Vec4(target, 1));
        const Vec3 got = child.transform().local_position();
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << when;
    };
    expect_placed(arm_, root_, "first ask");
    expect_placed(other_child, other_, "another parent");
    expect_placed(arm_, root_, "back to the first");
    root_.transform().set_local_position({1, 2, 3.0001f});
    expect_placed(arm_, root_, "after a small move");
    root_.transform().set_local_rotation(euler_to_quat({10, 20, 31}));
    expect_placed(arm_, root_, "after a turn");
    other_.transform().set_local_scale({2, 0.5f, 1.5f});
    expect_placed(other_child, other_, "after a new scale");
    // More parents in turn than inverses are kept, twice round, and one moved back to where it
    // stood: each is answered as it is now.
    std::vector<GameObject*> parents;
    std::vector<GameObject*> children;
    for (int i = 0; i < 7; ++i) {
        GameObject& p = rt_.create_object("Parent");
        p.transform().set_local_position({float(i), 1, -float(i)});
        p.transform().set_local_rotation(euler_to_quat({0, 15.0f * float(i), 5}));
        GameObject& c = rt_.create_object("Child");
        c.transform().set_parent(&p.transform(), false);
        parents.push_back(&p);
        children.push_back(&c);
    }
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < parents.size(); ++i)
            expect_placed(*children[i], *parents[i], "in turn");
    parents[0]->transform().set_local_position({0, 1, 0.5f});
    expect_placed(*children[0], *parents[0], "moved away");
    parents[0]->transform().set_local_position({0, 1, 0});
    expect_placed(*children[0], *parents[0], "moved back");
}

}  // namespace
}  // namespace sortie
