// The frame loop's dispatch cost and its heap traffic in steady state.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {
namespace {

// Measures what a runtime step costs with many small behaviours, alone and with timers and
// coroutines added, and how often it allocates. Game registers the two behaviour types and owns
// the runtime. Each benchmark fills it with objects, steps past the start-up work, samples the
// allocation counter and then times further steps.
struct Tick : Behaviour {
    int n = 0;
    void update() override { ++n; }
};

struct Timer : Behaviour {
    int fired = 0;
    // Binding gives the method the name by which invoke("Fire", ...) below refers to it.
    static void bind(Binder<Timer>& b) { b.method("Fire", &Timer::Fire); }
    void Fire() { ++fired; }
    // The loop has no exit, so the sequence stays alive between waits. It writes to a member after
    // each one, so it must not outlive its Timer.
    Sequence pulse() {
        for (;;) {
            co_await game_seconds(0.25);
            ++fired;
        }
    }
};

struct Game {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Game() {
        types.add<Tick>("Tick");
        types.add<Timer>("Timer");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
    }
};

std::string name(const char* base, int i) {
    std::string s(base);
    s += std::to_string(i);
    return s;
}

// The counter is read in here, so call this straight after the timed loop, or later allocations
// are charged to the frames.
void report_allocations(benchmark::State& state, long long before, std::int64_t frames) {
    state.counters["allocs/frame"] =
        static_cast<double>(bench::g_allocations.load() - before) / static_cast<double>(frames);
}

void BM_Frame_Behaviours(benchmark::State& state) {
    Game g;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        g.rt->create_object(name("t", i)).add_component<Tick>();
    for (int i = 0; i < 10; ++i)
        g.rt->step(1 / 60.0f);  // past the starts and list growth
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        g.rt->step(1 / 60.0f);
    report_allocations(state, before, state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per behaviour per frame, shown with a time suffix.
    state.counters["per_behaviour"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame_Behaviours)->Arg(10000);

void BM_Frame_WithTimedWork(benchmark::State& state) {
    Game g;
    for (int i = 0; i < 10000; ++i)
        g.rt->create_object(name("t", i)).add_component<Tick>();
    std::vector<Timer*> timers;
    for (int i = 0; i < 1000; ++i) {
        auto& t = g.rt->create_object(name("timer", i)).add_component<Timer>();
        // Spread over the frames, so that every frame has some due and most are waiting.
        t.invoke("Fire", 0.01 * (i % 50), 0.5);
        // Unlike the invokes, these all start together with the same wait, so they come due
        // together, about every 15 frames.
        t.start_sequence(t.pulse(), "pulse");
        timers.push_back(&t);
    }
    // 120 frames are two seconds, well past the longest first delay of 0.49.
    for (int i = 0; i < 120; ++i)
        g.rt->step(1 / 60.0f);
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        g.rt->step(1 / 60.0f);
    report_allocations(state, before, state.iterations());
    state.counters["invokes"] = static_cast<double>(g.rt->pending_invokes());
    state.counters["sequences"] = static_cast<double>(g.rt->running_sequences());
}
BENCHMARK(BM_Frame_WithTimedWork);

}  // namespace
}  // namespace sortie
