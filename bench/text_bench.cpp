// The game's font: reading it and baking its atlas (done once per game, before the first scene),
// and laying texts out with it in a frame where counters change, with the heap traffic of that
// frame (it must be none once every text has reached its length).

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "platform/modules/ui.h"

namespace {

using namespace sortie;

const char* const kFontFile = SORTIE_SCENES_DIR "/../assets/fonts/DejaVuSans.ttf";

std::shared_ptr<const Font> load_font() {
    std::string error;
    std::shared_ptr<const Font> f = Font::load(kFontFile, error);
    if (!f) throw std::runtime_error(error);
    return f;
}

void BM_FontLoadAndBake(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto f = Font::load(kFontFile, error);
        benchmark::DoNotOptimize(f->atlas_pixels().data());
    }
}
BENCHMARK(BM_FontLoadAndBake)->Unit(benchmark::kMillisecond);

// A HUD's worth of texts, `changing` of them rewritten every frame as the game's counters are.
struct Hud {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    std::vector<Text*> counters;
    Asset font_asset;
    std::uint64_t frame = 0;

    Hud(bool with_font, int changing) {
        register_ui_types(types);
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        auto& ui = rt->add_module<UiModule>();
        font_asset.name = "DejaVuSans";
        font_asset.kind = "font";
        if (with_font) ui.add_font(font_asset, load_font());
        GameObject& canvas = rt->create_object("Canvas");
        canvas.add_component<RectTransform>();
        canvas.add_component<Canvas>();
        for (int i = 0; i < 40; ++i) {
            GameObject& o = rt->create_object("Label");
            rt->set_parent(o.transform(), &canvas.transform(), false);
            auto& r = o.add_component<RectTransform>();
            r.set_anchored_position(
                {static_cast<float>(i % 8) * 220 - 770, static_cast<float>(i / 8) * 120 - 240});
            r.set_size_delta({200, 60});
            auto& t = o.add_component<Text>();
            t.set_font_size(36);
            t.set_alignment(TextAnchor::MiddleCenter);
            t.set_text("Mission Accomplished");
            if (i < changing) counters.push_back(&t);
        }
        // Once through every width the counters reach, so that the steady state is measured.
        for (int i = 0; i < 1000; ++i)
            step();
    }

    void step() {
        ++frame;
        for (std::size_t i = 0; i < counters.size(); ++i) {
            char buf[32] = "Kills ";
            auto r = std::to_chars(buf + 6, buf + sizeof buf, (frame * 7 + i) % 1000);
            counters[i]->set_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
        }
        rt->step(1 / 60.f);
    }
};

void BM_TextFrame(benchmark::State& state) {
    Hud hud(state.range(0) != 0, static_cast<int>(state.range(1)));
    const long long before = sortie::bench::g_allocations.load();
    for (auto _ : state)
        hud.step();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sortie::bench::g_allocations.load() - before),
                           benchmark::Counter::kAvgIterations);
}
// Arguments: with the font (1) or the fixed advance (0); texts changing per frame.
BENCHMARK(BM_TextFrame)
    ->ArgNames({"font", "changing"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({1, 40});

}  // namespace
