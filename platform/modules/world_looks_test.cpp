// What the world shows beyond its models' colours: a texture given to a shared material, a
// picture standing in the world, and a burst of sparks replayed at each showing.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/particle_burst.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

// The three assets belong to the fixture and not to a game, so one MaterialRef names the same
// material before and after start_game(), which the restart test relies on.
class WorldLooks : public ::testing::Test {
protected:
    WorldLooks() {
        register_visual_types(types_);
        start_game();
        body_.name = "Body";
        body_.kind = "material";
        red_.name = "Red";
        red_.kind = "texture";
        blue_.name = "Blue";
        blue_.kind = "texture";
    }
    // Replaces the running game. The old runtime is destroyed before the new one is built, and
    // visuals_ is set again because the module it pointed at went with that runtime.
    void start_game() {
        rt_.reset();
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        visuals_ = &rt_->add_module<Visuals>();
    }

    // Each runtime gets this by pointer, so it is declared before rt_: members are destroyed from
    // last to first, and the registry outlives the game that reads it.
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Visuals* visuals_ = nullptr;
    Asset body_, red_, blue_;
};

TEST_F(WorldLooks, AMaterialsTextureLastsForTheGameOnlyOneSlotAtATime) {
    const MaterialRef body{&body_};
    EXPECT_FALSE(visuals_->material_texture(body, "_MainTex"));
    visuals_->set_material_texture(body, "_MainTex", TextureRef{&red_});
    visuals_->set_material_texture(body, "_MainTex", TextureRef{&blue_});  // the later one holds
    EXPECT_EQ(visuals_->material_texture(body, "_MainTex").name(), "Blue");
    EXPECT_FALSE(visuals_->material_texture(body, "_BumpMap"));  // slots are apart
    // Asking with a ref to no material gives an empty texture.
    EXPECT_FALSE(visuals_->material_texture(MaterialRef{}, "_MainTex"));

    visuals_->set_material_texture(body, "_MainTex", TextureRef{});
    EXPECT_FALSE(visuals_->material_texture(body, "_MainTex"));  // the list's own picture again

    // Set once more, so that the empty answer after the restart comes from the new game and not
    // from the clearing above.
    visuals_->set_material_texture(body, "_MainTex", TextureRef{&red_});
    start_game();  // a new game reads the asset list afresh
    EXPECT_FALSE(visuals_->material_texture(body, "_MainTex"));
}

TEST_F(WorldLooks, ABurstPlaysAtEachShowingAndSpreadsAsItFades) {
    GameObject& o = rt_->create_object("Magic");
    o.transform().set_position({1, 2, 3});
    auto& burst = o.add_component<ParticleBurst>();
    // No step has run yet: adding the component to a shown object is enough to start the first
    // burst.
    EXPECT_EQ(burst.bursts(), 1u);
    ASSERT_TRUE(burst.playing());
    ASSERT_EQ(burst.sparks().size(), static_cast<std::size_t>(burst.count()));
    for (const auto& s : burst.sparks())
        EXPECT_EQ(s.position, Vec3(1, 2, 3));  // all leave from the object

    test::step(*rt_, 20);
    float farthest = 0;
    for (const auto& s : burst.sparks()) {
        farthest = std::max(farthest, glm::distance(s.position, Vec3(1, 2, 3)));
        EXPECT_LT(s.alpha, 1.0f);
        EXPECT_GE(s.position.y, 2.0f);  // upwards and outwards, never into the floor
    }
    EXPECT_GT(farthest, 0.2f);

    // No step runs between hiding and showing, so the new count and the age of 0 come from the
    // showing itself and not from an update.
    o.set_active(false);  // hidden and shown at once: from the start again
    o.set_active(true);
    EXPECT_EQ(burst.bursts(), 2u);
    EXPECT_FLOAT_EQ(burst.age(), 0);

    // A tenth of a second past the end, so that the length of a step does not decide whether the
    // burst is over.
    test::run_seconds(*rt_, burst.duration() + 0.1);
    EXPECT_FALSE(burst.playing());
    EXPECT_TRUE(burst.sparks().empty());
    EXPECT_EQ(burst.bursts(), 2u);  // an update alone never starts one
}

TEST_F(WorldLooks, ScenesNameAStandingPicturesSpriteAndABurstsLook) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "prefabs");
    dir.write("assets.json", R"({"assets": [{"name": "Rim2", "kind": "sprite", "width": 8,
                                              "height": 8}]})");
    dir.write_build({"S"});
    dir.write("S.json", R"({"objects": [
        {"name": "Rim", "components": [{"class": "SpriteRenderer", "sprite": "Rim2"}]},
        {"name": "Magic", "components": [{"class": "ParticleBurst", "count": 5,
                                          "duration": 2}]}]})");
    SceneLibrary lib;
    std::vector<SceneProblem> problems;
    lib.open(dir.path(), problems);
    // Stops here when the folder did not open without problems; the check below goes on after a
    // failure, so one run lists each problem it finds.
    ASSERT_TRUE(problems.empty()) << problems.front().to_string();
    for (const SceneProblem& p : lib.check(types_))
        ADD_FAILURE() << p.to_string();
    // The fixture's runtime has no scene library, so this test makes its own. It is declared after
    // lib and thus destroyed before the library it points at.
    RuntimeOptions o;
    o.types = &types_;
    o.scenes = &lib;
    Runtime rt(std::move(o));
    test::quiet_log(rt);
    rt.add_module<Visuals>();
    rt.load_scene("S");
    test::step(rt);
    EXPECT_EQ(test::object_at_or_throw(rt, "Rim").get_component<SpriteRenderer>()->sprite().name(),
              "Rim2");
    auto* burst = test::object_at_or_throw(rt, "Magic").get_component<ParticleBurst>();
    // The scene's count of 5, read after one step, while the burst of 2 seconds is still playing.
    EXPECT_EQ(burst->sparks().size(), 5u);
    EXPECT_FLOAT_EQ(burst->duration(), 2);
}

}  // namespace
}  // namespace sortie
