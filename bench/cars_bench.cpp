// The vehicle scenes as the game plays them: one frame of the drive in each of its modes after
// the fly-in has handed over to the car, and one frame of the garage with the car view orbiting.
// Goals: a drive frame within 20 us, a garage frame within 10 us, no heap allocation in either.

#include <benchmark/benchmark.h>

#include "bench/frame_bench.h"
#include "garage/drive_scene.h"
#include "kits/vehicle/car_controller.h"
#include "platform/modules/input.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// Arg: the mode (0 free, 1 checkpoint, 2 radar), each on its longest course. In free roam the
// car circles slowly; on the courses it stands at its start with the clock and the speed
// cameras watching, well inside the longest clock for every measured frame ("driving").
void BM_Drive_Frame(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    rt.store().set_int(keys::Mood, mode);
    rt.store().set_int(keys::Level, 4);
    rt.store().set_int(keys::Vehicle, 2);
    rt.load_scene("Drive");
    rt.apply_scene_requests_now();
    rt.step(1 / 60.0f);
    DriveScene* drive = DriveScene::instance.of(rt).get();
    for (int i = 0; i < 6000 && drive->phase() == DriveScene::Phase::Opening; ++i)
        rt.step(1 / 60.0f);
    if (mode == 0) {
        Input* in = rt.module<Input>();
        in->set_axis("Vertical", 0.12f);
        in->set_axis("Horizontal", 1);
    }
    // Up to speed first: the frames that first meet a faster car grow the physics' lists once.
    bench::step_frames(rt, 600);
    bench::measure_frames(state, rt);
    state.counters["driving"] = drive->phase() == DriveScene::Phase::Driving;
}
BENCHMARK(BM_Drive_Frame)->Arg(0)->Arg(1)->Arg(2)->Iterations(1200)->Repetitions(3);

// The garage at rest, its car view orbiting the turntable by itself.
void BM_Garage_Frame(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    rt.load_scene("Garage");
    rt.apply_scene_requests_now();
    bench::step_frames(rt, 120);
    bench::measure_frames(state, rt);
}
BENCHMARK(BM_Garage_Frame)->Iterations(2000)->Repetitions(3);

}  // namespace
}  // namespace sortie
