// A level of the level lists as the game plays it: one frame of the longest mode-two level and
// of the fullest parking lot at night, after the opening has handed over.

#include <benchmark/benchmark.h>

#include "bench/frame_bench.h"
#include "kits/vehicle/car_controller.h"
#include "missions/drive_level.h"
#include "missions/lerp_camera_animation.h"
#include "platform/modules/input.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

void BM_Level_Frame(benchmark::State& state) {
    const bool parking = state.range(0) != 0;
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    // The longest course and the fullest lot, at night: every lamp lit.
    rt.store().set_int(parking ? keys::MyLevel : keys::Level_1, parking ? 29 : 20);
    rt.store().set_int(keys::NightMode, keys::kSwitchOn);
    rt.load_scene(parking ? "ParkingLevel" : "ModeTwoLevel");
    rt.apply_scene_requests_now();
    rt.step(1 / 60.0f);
    // Past the opening, as OK and START would.
    rt.set_time_scale(1);
    auto* opening = rt.find_first<LerpCameraAnimation>(true);
    for (int i = 0; i < 6000 && opening->enabled(); ++i)
        rt.step(1 / 60.0f);
    opening->SetRccCam();
    DriveLevel* level = DriveLevel::instance.of(rt).get();
    for (int i = 0; i < 6000 && level->phase() == DriveLevel::Phase::Opening; ++i)
        rt.step(1 / 60.0f);
    // In the lot the car runs in a circle clear of everything; on the streets, too narrow
    // for that circle, it stands at its start with the clock running. 40 s of frames are well
    // inside the longest course's clock, so every measured frame is one of play ("driving").
    if (parking) {
        Input* in = rt.module<Input>();
        in->set_axis("Vertical", 0.12f);
        in->set_axis("Horizontal", 1);
    }
    // Up to speed first: the frames that first meet a faster car grow the physics' lists once.
    bench::step_frames(rt, 1200);
    bench::measure_frames(state, rt);
    state.counters["driving"] = level->phase() == DriveLevel::Phase::Driving;
    state.counters["speed"] = level->Car->forward_speed();
    state.counters["hits"] = level->Car->hits();
}
BENCHMARK(BM_Level_Frame)->Arg(0)->Arg(1)->Iterations(1200)->Repetitions(5);

}  // namespace
}  // namespace sortie
