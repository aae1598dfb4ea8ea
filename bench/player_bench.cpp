// The player body's frame: walking with footsteps, jumping, a health text and a pain flash, and
// the heap traffic of that frame in steady state.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/alloc_counter.h"
#include "missions/player_types.h"
#include "missions/playercontroller.h"
#include "platform/modules/services.h"

namespace sortie {
namespace {

// Times one frame of a player walking to and fro on flat ground and counts the heap allocations
// that frame makes. Arena builds the world: type registry, runtime and modules, ground, a small
// HUD and the player with its camera, all wired into the playercontroller. BM_PlayerFrame then
// steers through the Input module, setting the axis before each step, and samples the allocation
// counter after a warm-up. A final position check turns a run in which the player strayed into an
// error.
struct Arena {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    // The controller's ClipRefs point at these members, so an Arena has to stay at the address
    // where it was built.
    Asset walk = Asset::clip("walk", 1), jump = Asset::clip("jump", 0.5f),
          land = Asset::clip("land", 0.3f);

    Arena() {
        register_physics_types(types);
        register_services_types(types);
        register_ui_types(types);
        register_weapon_kit_types(types);
        register_missions_player_types(types);
        RuntimeOptions o;
        // Only the address is handed over. types is declared ahead of rt, so it is destroyed after
        // the runtime that uses it.
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        add_service_modules(*rt);
        rt->add_module<Physics>();
        rt->add_module<UiModule>();

        GameObject& ground = rt->create_object("Ground");
        // Half the box's height of 1 below zero puts its top at y = 0, the level from which
        // BM_PlayerFrame judges the player's height.
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().set_size({400, 1, 400});
        GameObject& hud = rt->create_object("Hud");
        hud.add_component<Canvas>();
        GameObject& health = rt->create_child("Health", &hud, hud.scene());
        GameObject& flash = rt->create_child("Flash", &hud, hud.scene());
        rt->wake_tree(health);
        rt->wake_tree(flash);
        auto& text = health.add_component<Text>();
        auto& image = flash.add_component<Image>();

        GameObject& player = rt->create_object("Player");
        player.set_tag("Player");
        player.set_layer(8);
        player.add_component<CharacterController>().set_center({0, 1, 0});
        GameObject& cam = rt->create_child("Camera", &player, player.scene());
        rt->wake_tree(cam);
        cam.transform().set_local_position({0, 1.75f, 0});
        cam.add_component<CameraRotation>();
        auto& anim = cam.add_component<Animator>();
        anim.add_parameter("jump", AnimatorParameterType::Bool);
        anim.add_parameter("grounded", AnimatorParameterType::Bool);
        anim.add_parameter("speed", AnimatorParameterType::Float);
        player.add_component<WeaponSelector>();
        player.add_component<LookScript>();
        auto& feet = player.add_component<AudioSource>();
        feet.set_play_on_awake(false);
        auto& voice = player.add_component<AudioSource>();
        voice.set_play_on_awake(false);
        auto& pc = player.add_component<playercontroller>();
        pc.mycamera = &cam;
        pc.weaponroot = &cam;
        pc.recoilCamera = &cam;
        pc.healthtext = &text;
        pc.painflashtexture = &image;
        pc.myAudioSource = &feet;
        pc.myAudioSource2 = &voice;
        pc.walkloop = ClipRef{&walk};
        pc.jumpclip = ClipRef{&jump};
        pc.landclip = ClipRef{&land};
        pc.hitpoints = 500;
        pc.regen = 0.01f;  // the text and the flash change every frame
    }
};

void BM_PlayerFrame(benchmark::State& state) {
    Arena a;
    Input& in = *a.rt->module<Input>();
    in.press_button("Jump");
    // To and fro over the same ground, turning every second.
    int frame = 0;
    auto step = [&] {
        // Frames 0 to 59 divide to 0, which is even, so the axis is 1; frames 60 to 119 divide to
        // 1, so it is -1.
        in.set_axis("Vertical", (frame++ / 60) % 2 ? -1.0f : 1.0f);
        a.rt->step(1 / 60.0f);
    };
    // 600 frames are ten seconds, or five full cycles out and back, so the timed part starts on a
    // fresh outward leg.
    for (int i = 0; i < 600; ++i)
        step();  // past the starts, a few jumps and every list's growth
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        step();
    // Only the position after the last step is checked. The ground reaches 200 units each way, so
    // the limit on z catches drift long before an edge.
    const Vec3 p = a.rt->find("Player")->transform().position();
    if (std::abs(p.z) > 10 || std::abs(p.y) > 1) state.SkipWithError("the player left the arena");
    state.counters["allocs/frame"] = static_cast<double>(bench::g_allocations.load() - before) /
                                     static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerFrame);

}  // namespace
}  // namespace sortie
