#pragma once
// One steady-state frame of a scene, timed, with the heap allocations it makes. Counts the
// whole process's allocations (through alloc_counter.h): include in one translation unit.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "bench/shipped_game.h"
#include "platform/core/runtime.h"

namespace sortie::bench {

inline void step_frames(Runtime& rt, int frames) {
    for (int i = 0; i < frames; ++i)
        rt.step(1 / 60.0f);
}

// Times one 60 Hz frame per iteration and reports the allocations per frame.
inline void measure_frames(benchmark::State& state, Runtime& rt) {
    const long long before = g_allocations.load();
    for (auto _ : state)
        rt.step(1 / 60.0f);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(state.iterations());
}

}  // namespace sortie::bench
