// The renderer's cost per frame on the game's own screens: the main menu and the busiest
// mission (the one with the most models), at 1280 x 720 on a windowless GLES context.
//
//   *Lists   the CPU side alone: this frame's instance lists and UI stream (no GL call);
//   *Submit  the lists built and every GL call issued (llvmpipe does its vertex work on this
//            thread, so this is an upper bound of what a real GPU driver costs);
//   *Frame   the whole frame finished by the rasteriser (glFinish): what a window under
//            llvmpipe waits for each frame.
// Each reports allocs/frame: heap allocations per steady frame, which must be 0. The runtime's
// own frame (rt.step) runs outside the timed part: its costs are measured elsewhere.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "front/render/renderer.h"
#include "front/render/test_context.h"
#include "game/game.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"
#include "shell/game_names.h"

namespace {

using namespace sortie;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Screen {
    std::unique_ptr<test::GlContext> context;
    std::unique_ptr<Game> game;
    std::unique_ptr<Renderer> renderer;
    Runtime* rt = nullptr;

    bool open() {
        std::string error;
        context = test::GlContext::create(kWidth, kHeight, error);
        if (!context) return fail(error);
        GameOptions go;
        go.scenes_dir = SORTIE_SOURCE_DIR "/scenes";
        std::vector<SceneProblem> problems;
        game = Game::create(std::move(go), problems);
        if (!game) return fail("the game's scenes cannot be read");
        rt = &game->runtime();
        rt->log().to_stderr(false);
        rt->module<UiModule>()->set_screen(UiScreen{kWidth, kHeight, 0});
        rt->module<Device>()->set_screen_size(kWidth, kHeight);
        renderer = Renderer::create(game->scenes().assets(), error);
        if (!renderer) return fail(error);
        return true;
    }
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "render_bench: %s\n", why.c_str());
        return false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }
    void menu() {
        game->boot();
        frames(2);
        rt->load_scene("Main_Menu");
        frames(90);
    }
    void mission(int m) {
        rt->store().set_int(keys::SelectedLevel, m);
        rt->load_scene(names::environment_of(m));
        rt->load_scene(names::kMissionScene, LoadMode::Additive);
        frames(3);
        if (GameObject* ok = rt->find("Canvas/InstructionPenal/OK"))
            rt->module<UiModule>()->tap(*ok);
        frames(30);
    }
};

// The mission whose scenes hold the most models.
int busiest_mission() {
    int best = 0;
    std::size_t most = 0;
    for (int m = 0; m < keys::kMissionCount; ++m) {
        Screen s;
        if (!s.open()) return 0;
        s.mission(m);
        const std::size_t n = s.rt->module<Visuals>()->models().size();
        if (n > most) {
            most = n;
            best = m;
        }
    }
    return best;
}

enum class Part { Lists, Submit, Frame };

void run(benchmark::State& state, Screen& s, Part part) {
    // Warm-up: the screen settles (fades end) and buffers and lists reach their steady sizes.
    for (int i = 0; i < 60; ++i) {
        s.rt->step(1.0f / 60);
        s.renderer->draw(*s.rt, kWidth, kHeight);
    }
    s.context->finish();
    long long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.rt->step(1.0f / 60);
        const long long before = bench::g_allocations.load();
        state.ResumeTiming();
        if (part == Part::Lists)
            s.renderer->prepare(*s.rt, kWidth, kHeight);
        else
            s.renderer->draw(*s.rt, kWidth, kHeight);
        if (part == Part::Frame) s.context->finish();
        state.PauseTiming();
        allocations += bench::g_allocations.load() - before;
        if (part == Part::Submit) s.context->finish();  // the rasteriser's work stays out
        state.ResumeTiming();
    }
    const RenderStats& st = s.renderer->stats();
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["draws"] = st.draw_calls;
    state.counters["instances"] = st.instances;
    state.counters["ui_quads"] = st.ui_quads;
}

void BM_Menu(benchmark::State& state, Part part) {
    Screen s;
    if (!s.open()) {
        state.SkipWithError("no GL context or game");
        return;
    }
    s.menu();
    run(state, s, part);
}

void BM_BusiestMission(benchmark::State& state, Part part) {
    static const int mission = busiest_mission();
    Screen s;
    if (!s.open()) {
        state.SkipWithError("no GL context or game");
        return;
    }
    s.mission(mission);
    state.SetLabel("mission " + std::to_string(mission));
    run(state, s, part);
}

BENCHMARK_CAPTURE(BM_Menu, Lists, Part::Lists)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Menu, Submit, Part::Submit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Menu, Frame, Part::Frame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BusiestMission, Lists, Part::Lists)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusiestMission, Submit, Part::Submit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusiestMission, Frame, Part::Frame)->Unit(benchmark::kMillisecond);

}  // namespace
