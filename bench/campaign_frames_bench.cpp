// The bot's whole campaign with every frame watched: per kind of frame (menu, mission in play,
// completion panel, failed panel) how many frames ran, how many of them touched the heap and how
// often, and the slowest. A mission's frames must not allocate once its load is done; the menu's
// frames load scenes and may. Frames of a mission that build ahead of a load (or let go of such a
// build) are counted in their kind's row and in a row of their own as well. With SORTIE_LIST_LOADS
// set, every frame that builds a scene is listed as well.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/autoplay.h"
#include "bench/alloc_counter.h"
#include "game/game.h"
#include "platform/core/scene.h"

namespace sortie {
namespace {

// With SORTIE_ALLOC_TRACE set, the call stacks of the allocations made in frames that must not
// allocate (every kind but the menu's) are gathered and printed at the end as module+offset
// lines, for `addr2line -Cfpie MODULE`. Fixed tables: the hook runs inside operator new.
class AllocTrace {
public:
    static constexpr int kDepth = 24;
    static constexpr int kPerFrame = 64;
    static constexpr int kDistinct = 256;

    static AllocTrace* enabled() {
        static AllocTrace* t = std::getenv("SORTIE_ALLOC_TRACE") ? new AllocTrace : nullptr;
        return t;
    }
    // `fresh`: this frame's list starts empty (else it goes on from a tap's handling).
    void arm(bool fresh) {
        if (fresh) pending_ = 0;
        current() = this;
        bench::g_on_allocation = &AllocTrace::hook;
    }
    void pause() { bench::g_on_allocation = nullptr; }
    void disarm(FrameKind kind) {
        bench::g_on_allocation = nullptr;
        if (kind == FrameKind::Menu) return;
        for (int i = 0; i < std::min(pending_, kPerFrame); ++i)
            keep(kind, frames_[i]);
    }
    void print() const {
        for (int i = 0; i < distinct_; ++i) {
            const Stack& s = stacks_[i];
            std::printf("== %lld allocations in %s frames (%zu bytes the first)\n", s.count,
                        frame_kind_name(s.kind), s.bytes);
            for (int d = 0; d < s.depth; ++d) {
                Dl_info info{};
                if (dladdr(s.at[d], &info) && info.dli_fname)
                    std::printf("  %s 0x%zx\n", info.dli_fname,
                                static_cast<std::size_t>(static_cast<char*>(s.at[d]) -
                                                         static_cast<char*>(info.dli_fbase)) -
                                    1);
            }
        }
    }

private:
    struct Stack {
        void* at[kDepth];
        int depth = 0;
        std::size_t bytes = 0;
        FrameKind kind = FrameKind::Menu;
        long long count = 0;
    };
    AllocTrace() {
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder now, not inside the hook
    }
    static AllocTrace*& current() {
        static AllocTrace* c = nullptr;
        return c;
    }
    static void hook(std::size_t bytes) {
        AllocTrace* t = current();
        if (t->pending_ < kPerFrame) {
            Stack& s = t->frames_[t->pending_];
            s.depth = backtrace(s.at, kDepth);
            s.bytes = bytes;
        }
        ++t->pending_;
    }
    void keep(FrameKind kind, const Stack& s) {
        for (int i = 0; i < distinct_; ++i) {
            Stack& k = stacks_[i];
            if (k.kind == kind && k.depth == s.depth &&
                std::memcmp(k.at, s.at, sizeof(void*) * static_cast<std::size_t>(s.depth)) == 0) {
                ++k.count;
                return;
            }
        }
        if (distinct_ == kDistinct) return;
        stacks_[distinct_] = s;
        stacks_[distinct_].kind = kind;
        stacks_[distinct_].count = 1;
        ++distinct_;
    }
    Stack frames_[kPerFrame];
    int pending_ = 0;
    Stack stacks_[kDistinct];
    int distinct_ = 0;
};

class Counter : public FrameWatch {
public:
    // A frame that builds a scene is counted apart as well: a loading frame, not one of play.
    static constexpr int kLoading = kFrameKinds;
    static constexpr int kNotLoading = kFrameKinds + 1;  // every other frame, of any kind
    // A mission's frame that built ahead (or let go of what was built ahead) and loaded
    // nothing: the heaviest of the frames that must not allocate.
    static constexpr int kAhead = kFrameKinds + 2;
    struct Kind {
        long long frames = 0;
        long long allocating = 0;
        long long allocations = 0;
        long long most = 0;  // in one frame
        double worst_us = 0;
        // Where the slowest frame was: the active scene after it, the runtime's frame number,
        // and whether a tap's handling was part of it. A fixed buffer: the watch must not
        // allocate.
        char worst_scene[48] = "-";
        std::uint64_t worst_frame = 0;
        bool worst_tap = false;
    };
    Kind kinds[kFrameKinds + 3];
    const Runtime* runtime = nullptr;

    void before_frame() override {
        allocations_ = bench::g_allocations.load();
        built_ = runtime ? runtime->scenes_built() : 0;
        ahead_ = runtime ? runtime->ahead_frames() : 0;
        if (AllocTrace* t = AllocTrace::enabled()) t->arm(!input_pending_);
        start_ = std::chrono::steady_clock::now();
    }
    // A tap's handling counts in the frame that follows it.
    void before_input() override {
        input_start_allocations_ = bench::g_allocations.load();
        if (AllocTrace* t = AllocTrace::enabled()) t->arm(!input_pending_);
        input_start_ = std::chrono::steady_clock::now();
    }
    void after_input() override {
        input_us_ += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                               input_start_)
                         .count();
        input_allocations_ += bench::g_allocations.load() - input_start_allocations_;
        input_pending_ = true;
        if (AllocTrace* t = AllocTrace::enabled()) t->pause();
    }
    void after_frame(FrameKind kind) override {
        const auto end = std::chrono::steady_clock::now();
        const bool loading = runtime && runtime->scenes_built() != built_;
        const bool ahead = !loading && runtime && runtime->ahead_frames() != ahead_;
        if (AllocTrace* t = AllocTrace::enabled()) t->disarm(kind);
        const long long n = bench::g_allocations.load() - allocations_ + input_allocations_;
        const double us =
            std::chrono::duration<double, std::micro>(end - start_).count() + input_us_;
        const bool tap = input_pending_;
        const double tap_us = input_us_;
        input_allocations_ = 0;
        input_us_ = 0;
        input_pending_ = false;
        count(kinds[static_cast<int>(kind)], n, us, tap);
        if (ahead && kind != FrameKind::Menu) count(kinds[kAhead], n, us, tap);
        count(kinds[loading ? kLoading : kNotLoading], n, us, tap);
        if (loading && std::getenv("SORTIE_LIST_LOADS")) {
            const Scene* scene = runtime->active_scene();
            std::printf("load frame %llu %s: %.1f us (%.1f of them the tap's), %lld allocations\n",
                        static_cast<unsigned long long>(runtime->time().frame),
                        scene ? scene->name().c_str() : "-", us, tap_us, n);
        }
    }

private:
    void count(Kind& k, long long n, double us, bool tap) const {
        ++k.frames;
        k.allocating += n > 0;
        k.allocations += n;
        k.most = std::max(k.most, n);
        if (us <= k.worst_us) return;
        k.worst_us = us;
        k.worst_tap = tap;
        k.worst_frame = runtime ? runtime->time().frame : 0;
        const Scene* scene = runtime ? runtime->active_scene() : nullptr;
        std::snprintf(k.worst_scene, sizeof k.worst_scene, "%s",
                      scene ? scene->name().c_str() : "-");
    }
    std::uint64_t built_ = 0;
    std::uint64_t ahead_ = 0;
    long long allocations_ = 0;
    std::chrono::steady_clock::time_point start_;
    long long input_start_allocations_ = 0;
    long long input_allocations_ = 0;
    double input_us_ = 0;
    bool input_pending_ = false;
    std::chrono::steady_clock::time_point input_start_;
};

// Arg 1: every mission is first played to fail, so that the failed panels are measured too.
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
        counter.runtime = &g->runtime();
        AutoplayOptions o;
        o.quiet = true;
        o.frame_watch = &counter;
        o.fail_first = state.range(0) != 0;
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
    std::printf("%s\n", state.range(0) ? "each countdown mission failed first, then won:"
                                       : "each mission won at the first attempt:");
    for (int i = 0; i <= Counter::kAhead; ++i) {
        const Counter::Kind& k = counter.kinds[i];
        std::printf(
            "%-17s frames %8lld  allocating %6lld  allocations %8lld  most in one %5lld  "
            "slowest %8.1f us  (frame %llu, %s%s)\n",
            i == Counter::kLoading      ? "(scene building)"
            : i == Counter::kNotLoading ? "(all the others)"
            : i == Counter::kAhead      ? "(building ahead)"
                                        : frame_kind_name(static_cast<FrameKind>(i)),
            k.frames, k.allocating, k.allocations, k.most, k.worst_us,
            static_cast<unsigned long long>(k.worst_frame), k.worst_scene,
            k.worst_tap ? ", after a tap" : "");
    }
    if (const AllocTrace* t = AllocTrace::enabled()) t->print();
}
BENCHMARK(BM_CampaignFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sortie
