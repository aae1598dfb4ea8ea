/*
 * Runs a small level from JSON files through the real scene library, the type registry and the
 * runtime with the service modules added. It first checks what the scene data set up after one
 * frame, then steps half a second and checks that the animation event reached a behaviour on the
 * same object and that the looping sound wrapped round.
 */
#include "platform/modules/services.h"

#include <gtest/gtest.h>

#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

// Bound by name, so that the event in the scene data can reach the method by the string
// DisableThis.
class Hider : public Behaviour {
public:
    static void bind(Binder<Hider>& b) { b.method("DisableThis", &Hider::DisableThis); }
    void DisableThis() { game_object().set_active(false); }
};

// Scene data drives the services as a level would: an animator whose state hides its object by
// an event, a looping sound that plays on awake, with the clip's length from the manifest.
TEST(ServicesScene, SceneDataSetsUpAnimatorsAndSources) {
    test::TempDir dir;
    dir.write_build({"Level"});
    dir.write("assets.json", R"({"assets": [{"name": "tick", "kind": "clip", "length": 0.5}]})");
    dir.write("Level.json", R"({"objects": [
        {"name": "Flash", "components": [
            {"class": "Animator", "defaultState": "Blink",
             "parameters": [{"name": "grounded", "type": "Bool", "value": 1}],
             "states": [{"name": "Idle", "length": 1, "loop": true},
                        {"name": "Blink", "length": 0.5,
                         "events": [{"time": 0.25, "function": "DisableThis"}]}]},
            {"class": "Hider"}]},
        {"name": "Clock", "components": [{"class": "AudioSource", "clip": "tick", "loop": true}]}
    ]})");
    SceneLibrary library;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(library.open(dir.path(), problems));

    TypeRegistry types;
    register_services_types(types);
    types.add<Hider>("Hider");
    EXPECT_TRUE(library.check(types).empty());
    RuntimeOptions o;
    o.types = &types;
    o.scenes = &library;
    Runtime rt(std::move(o));
    test::quiet_log(rt);
    add_service_modules(rt);
    ASSERT_TRUE(rt.load_scene("Level"));
    rt.step(1.0f / 60);

    GameObject* flash = rt.find("Flash");
    ASSERT_TRUE(flash);
    Animator* animator = flash->get_component<Animator>();
    // Blink is second in the list of states, so this fails if the first state were taken instead
    // of defaultState.
    EXPECT_EQ(animator->current_state(), "Blink");
    EXPECT_TRUE(animator->get_bool("grounded"));
    AudioSource* tick = rt.find("Clock")->get_component<AudioSource>();
    EXPECT_TRUE(tick->is_playing());
    EXPECT_EQ(rt.module<Audio>()->audible().size(), 1u);

    // Thirty steps of 1/60 s add 0.5 s: that passes the event at 0.25 s and is one whole length of
    // the clip, so the sound's time is back near 0.
    for (int i = 0; i < 30; ++i)
        rt.step(1.0f / 60);
    EXPECT_FALSE(flash->active_self());
    EXPECT_TRUE(tick->is_playing());  // 0.5 s in, looped
    EXPECT_NEAR(tick->time(), 0.0, 1e-4);
    // Nothing may have been logged during the load or the 31 steps.
    EXPECT_TRUE(rt.log().lines().empty());
}

}  // namespace
}  // namespace sortie
