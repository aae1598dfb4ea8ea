// The bot's whole campaign with every frame watched: per kind of frame (menu, mission in play,
// completion panel, failed panel) how many frames ran, how many of them touched the heap and how
// often, and the slowest. A mission's frames must not allocate once its load is done; the menu's
// frames load scenes and may.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "app/autoplay.h"
#include "bench/alloc_counter.h"
#include "game/game.h"

namespace sortie {
namespace {

class Counter : public FrameWatch {
public:
    struct Kind {
        long long frames = 0;
        long long allocating = 0;
        long long allocations = 0;
        long long most = 0;  // in one frame
        double worst_us = 0;
    };
    Kind kinds[kFrameKinds];

    void before_frame() override {
        allocations_ = bench::g_allocations.load();
        start_ = std::chrono::steady_clock::now();
    }
    void after_frame(FrameKind kind) override {
        const auto end = std::chrono::steady_clock::now();
        const long long n = bench::g_allocations.load() - allocations_;
        Kind& k = kinds[static_cast<int>(kind)];
        ++k.frames;
        k.allocating += n > 0;
        k.allocations += n;
        k.most = std::max(k.most, n);
        k.worst_us =
            std::max(k.worst_us, std::chrono::duration<double, std::micro>(end - start_).count());
    }

private:
    long long allocations_ = 0;
    std::chrono::steady_clock::time_point start_;
};

void BM_CampaignFrames(benchmark::State& state) {
    Counter counter;
    double simulated = 0, wall = 0;
    int won = 0, played = 0;
    for (auto _ : state) {
        GameOptions go;
        go.scenes_dir = SORTIE_SCENES_DIR;
        go.seed = 7;
        std::vector<SceneProblem> problems;
        auto g = Game::create(std::move(go), problems);
        g->runtime().log().to_stderr(false);
        AutoplayOptions o;
        o.quiet = true;
        o.frame_watch = &counter;
        std::ostringstream out;
        const AutoplayResult r = run_autoplay(*g, o, out);
        simulated += r.simulated;
        wall += r.wall;
        for (const MissionReport& m : r.missions)
            won += m.won;
        played += static_cast<int>(r.missions.size());
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    state.counters["won"] = won;
    state.counters["played"] = played;
    for (int i = 0; i < kFrameKinds; ++i) {
        const Counter::Kind& k = counter.kinds[i];
        std::printf(
            "%-17s frames %8lld  allocating %6lld  allocations %8lld  most in one %5lld  "
            "slowest %8.1f us\n",
            frame_kind_name(static_cast<FrameKind>(i)), k.frames, k.allocating, k.allocations,
            k.most, k.worst_us);
    }
}
BENCHMARK(BM_CampaignFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sortie
