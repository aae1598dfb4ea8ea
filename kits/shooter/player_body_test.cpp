// The player's death by "Die" and the fail sequence that must outlive the player's object; the
// registration of the mission in play.

#include "kits/shooter/player_body.h"

#include <gtest/gtest.h>

#include "kits/shooter/shooter_test_fixture.h"
#include "platform/core/scene_library.h"

namespace sortie {
namespace {

using namespace shooter_testing;

// The game's movement controller, as far as death goes: it owns the hit points and, when they
// run out, spawns its dead-player copy and removes the player.
class Controller : public Behaviour {
public:
    static void bind(Binder<Controller>& b) { b.method("Damage", &Controller::Damage); }
    void Damage(float amount) { hitpoints -= amount; }
    void update() override {
        if (hitpoints > 0) return;
        runtime().instantiate("Deadplayer", transform().position(), transform().rotation());
        runtime().destroy(game_object());
    }
    float hitpoints = 1000;
};

// Not a mission: registering it is refused.
class Bystander : public Behaviour {};

class ShooterDeath : public ShooterWorld {
protected:
    test::TempDir dir;
    SceneLibrary library;

    void SetUp() override {
        dir.write_build({});
        dir.write("assets.json", R"({"assets": []})");
        dir.write("prefabs/Deadplayer.json",
                  R"({"name": "Deadplayer", "components": [{"class": "DeadBody"}]})");
        std::vector<SceneProblem> problems;
        library.open(dir.path(), problems);
        for (const auto& p : problems)
            ADD_FAILURE() << p.to_string();
        start_game(&library);
    }
    void TearDown() override { rt.reset(); }  // before the library it reads goes
    void add_types(TypeRegistry& t) override {
        t.add<Controller>("Controller");
        t.add<Bystander>("Bystander");
    }
};

TEST_F(ShooterDeath, DieRunsTheFailSequenceToItsEndOnTheDeadCopy) {
    GameObject& body = rt->create_object("Player");
    body.set_tag("Player");
    body.transform().set_position({4, 1, 2});
    body.add_component<PlayerBody>();
    auto& controller = body.add_component<Controller>();
    step();
    Ref<GameObject> player(&body);

    EXPECT_EQ(rt->send_message(body, "Die"), 1);
    EXPECT_LE(controller.hitpoints, 0);
    step();  // the controller spawns the copy and removes the player
    EXPECT_FALSE(player);
    GameObject* copy = rt->find("Deadplayer");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform().position(), (Vec3{4, 1, 2}));

    step();  // the copy starts
    EXPECT_EQ(take_heard(), std::vector<std::string>{"fail begins"});
    seconds(2.1f);  // the sequence stops the clock on the way
    EXPECT_EQ(rt->time().time_scale, 0);
    seconds(1);
    EXPECT_EQ(take_heard(), (std::vector<std::string>{"fail panel", "fail ends"}));
    seconds(5);
    EXPECT_TRUE(take_heard().empty());  // once
    EXPECT_TRUE(copy->get_component<DeadBody>()->fail_started());
}

TEST_F(ShooterDeath, DieWithoutAHealthPoolAndADeadBodyWithoutAMissionOnlyLog) {
    GameObject& body = rt->create_object("Player");
    body.add_component<PlayerBody>();
    rt->send_message(body, "Die");
    EXPECT_TRUE(logged("nothing on \"Player\" takes Damage"));
    EXPECT_FALSE(body.destroyed());

    rt->destroy(mission->game_object());
    GameObject* copy = rt->instantiate("Deadplayer", {0, 0, 0}, quat_identity());
    ASSERT_TRUE(copy);
    step();
    EXPECT_TRUE(logged("DeadBody: no live mission"));
    EXPECT_FALSE(copy->get_component<DeadBody>()->fail_started());
    EXPECT_TRUE(take_heard().empty());
}

TEST_F(ShooterDeath, TheLiveMissionIsTheLatestRegisteredUntilItIsDestroyed) {
    EXPECT_EQ(live_mission(*rt), mission);  // it registered itself when it woke
    GameObject& other = rt->create_object("Other");
    auto& second = other.add_component<FakeMission>();
    EXPECT_EQ(live_mission(*rt), &second);
    EXPECT_EQ(live_mission_behaviour(*rt), &second);

    auto& bystander = other.add_component<Bystander>();
    EXPECT_FALSE(set_live_mission(*rt, &bystander));
    EXPECT_EQ(live_mission(*rt), nullptr);
    EXPECT_TRUE(set_live_mission(*rt, &second));

    rt->destroy(other);  // gone as soon as its destroy is asked for
    EXPECT_EQ(live_mission(*rt), nullptr);
    step();
    EXPECT_EQ(live_mission(*rt), nullptr);

    EXPECT_TRUE(set_live_mission(*rt, mission));
    EXPECT_TRUE(set_live_mission(*rt, nullptr));
    EXPECT_EQ(live_mission(*rt), nullptr);
    set_live_mission(*rt, mission);
    // A new game forgets the old game's mission; this one only knows its own.
    start_game(&library);
    EXPECT_EQ(live_mission(*rt), mission);
}

}  // namespace
}  // namespace sortie
