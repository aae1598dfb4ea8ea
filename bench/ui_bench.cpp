// One frame of a menu-sized canvas: 300 graphics (panel backgrounds, icons, buttons with labels,
// texts, a few with a mesh effect), and what the frame costs in heap allocations. An idle frame
// must allocate nothing; a frame in which a few texts change shows what a text change costs.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/modules/ui.h"

namespace {

using namespace sortie;

// Rewrites every vertex colour in place, as a gradient does (without its copy of the stream).
class Tint : public MeshEffect {
public:
    void modify_mesh(UiMesh& mesh) override {
        for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
            UiVertex v = mesh.vertex(i);
            v.color.g = static_cast<std::uint8_t>(v.position.y > 0 ? 255 : 0);
            mesh.set_vertex(i, v);
        }
    }
};

constexpr int kPanels = 60;  // five graphics each
constexpr int kChangingTexts = 5;

struct Menu {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    UiModule* ui = nullptr;
    std::vector<Text*> counters;  // the texts that change every frame
    std::uint64_t frame = 0;

    Menu() {
        register_ui_types(types);
        types.add<Tint, MeshEffect>("Tint");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        ui = &rt->add_module<UiModule>();
        GameObject& canvas = rt->create_object("Canvas");
        canvas.add_component<RectTransform>();
        canvas.add_component<Canvas>();
        for (int p = 0; p < kPanels; ++p) {
            const Vec2 at{static_cast<float>(p % 10) * 190 - 855,
                          static_cast<float>(p / 10) * 170 - 425};
            GameObject& panel = child(canvas, "Panel", at, {180, 160});
            if (p % 6 == 0) panel.add_component<CanvasGroup>().set_alpha(0.8f);
            panel.add_component<Image>();
            child(panel, "Icon", {-60, 40}, {48, 48}).add_component<Image>();
            auto& title = child(panel, "Title", {20, 40}, {120, 40}).add_component<Text>();
            title.set_text("Mission " + std::to_string(p));
            title.set_font_size(24);
            if (p % 10 == 0) title.game_object().add_component<Tint>();
            if (static_cast<int>(counters.size()) < kChangingTexts) counters.push_back(&title);
            GameObject& button = child(panel, "Play", {0, -40}, {160, 50});
            button.add_component<Image>();
            button.add_component<Button>();
            auto& label = child(button, "Label", {0, 0}, {160, 50}).add_component<Text>();
            label.set_text("PLAY");
            label.set_alignment(TextAnchor::MiddleCenter);
        }
        // Settle: the first frame builds everything; later ones find nothing to do.
        for (int i = 0; i < 3; ++i)
            rt->step(1 / 60.f);
    }

    GameObject& child(GameObject& parent, const char* name, Vec2 at, Vec2 size) {
        GameObject& o = rt->create_object(name);
        rt->set_parent(o.transform(), &parent.transform(), false);
        auto& r = o.add_component<RectTransform>();
        r.set_anchored_position(at);
        r.set_size_delta(size);
        return o;
    }

    // "Kills 123456" style labels, formatted without the heap as a game's counter would be.
    void change_texts() {
        ++frame;
        for (std::size_t i = 0; i < counters.size(); ++i) {
            char buf[32] = "Kills ";
            auto r = std::to_chars(buf + 6, buf + sizeof buf, frame * 7 + i);
            counters[i]->set_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
        }
    }
};

void report(benchmark::State& state, std::uint64_t allocations, std::size_t rebuilds) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["rebuilds_per_frame"] =
        benchmark::Counter(static_cast<double>(rebuilds), benchmark::Counter::kAvgIterations);
}

void BM_UiFrameIdle(benchmark::State& state) {
    Menu menu;
    benchmark::DoNotOptimize(menu.ui->graphic_count());
    std::size_t rebuilds = 0;
    const std::uint64_t before = sortie::bench::g_allocations.load();
    for (auto _ : state) {
        menu.rt->step(1 / 60.f);
        rebuilds += menu.ui->rebuilds_last_frame();
    }
    report(state, sortie::bench::g_allocations.load() - before, rebuilds);
    state.counters["graphics"] = static_cast<double>(menu.ui->graphic_count());
}
BENCHMARK(BM_UiFrameIdle);

void BM_UiFrameFiveTextsChanging(benchmark::State& state) {
    Menu menu;
    // Once through every width the counters reach in the run, so that the steady state is measured.
    for (int i = 0; i < 100; ++i) {
        menu.change_texts();
        menu.rt->step(1 / 60.f);
    }
    std::size_t rebuilds = 0;
    const std::uint64_t before = sortie::bench::g_allocations.load();
    for (auto _ : state) {
        menu.change_texts();
        menu.rt->step(1 / 60.f);
        rebuilds += menu.ui->rebuilds_last_frame();
    }
    report(state, sortie::bench::g_allocations.load() - before, rebuilds);
}
BENCHMARK(BM_UiFrameFiveTextsChanging);

// A text that grows past every length it had before: the string and the mesh grow (the only case
// in which a text change allocates).
void BM_UiTextGrowing(benchmark::State& state) {
    Menu menu;
    Text& t = *menu.counters[0];
    std::string text;
    std::size_t rebuilds = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text.assign(t.text().size() + 1, 'W');
        const std::uint64_t before = sortie::bench::g_allocations.load();
        state.ResumeTiming();
        t.set_text(text);
        menu.rt->step(1 / 60.f);
        state.PauseTiming();
        allocations += sortie::bench::g_allocations.load() - before;
        rebuilds += menu.ui->rebuilds_last_frame();
        state.ResumeTiming();
    }
    report(state, allocations, rebuilds);
}
BENCHMARK(BM_UiTextGrowing)->Iterations(2000);

// A mission's HUD with nothing changing on it: a few nested panels (health bar, ammo, kills,
// timer, minimap, fire and jump buttons, pause) -- about forty graphics, as the game's own HUD
// has. Only the UI's late pass is timed: that is what every frame of play pays for the HUD.
struct Hud {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    UiModule* ui = nullptr;

    Hud() {
        register_ui_types(types);
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        ui = &rt->add_module<UiModule>();
        GameObject& canvas = rt->create_object("HUD");
        canvas.add_component<RectTransform>();
        canvas.add_component<Canvas>();
        // Eight corner and edge groups, each a frame with an icon, a label and a bar or button.
        for (int g = 0; g < 8; ++g) {
            GameObject& group =
                child(canvas, {static_cast<float>(g % 4) * 400 - 600, g < 4 ? 450.0f : -450.0f},
                      {360, 140});
            group.add_component<Image>();
            GameObject& frame = child(group, {0, 0}, {340, 120});
            frame.add_component<Image>();
            child(frame, {-130, 0}, {64, 64}).add_component<Image>();
            child(frame, {40, 20}, {200, 40}).add_component<Text>().set_text("Ammo 30/90");
            GameObject& bar = child(frame, {40, -30}, {200, 20});
            bar.add_component<Image>();
            child(bar, {0, 0}, {200, 20}).add_component<Image>().set_fill(0.75f);
        }
        for (int i = 0; i < 3; ++i)
            rt->step(1 / 60.f);
    }

    GameObject& child(GameObject& parent, Vec2 at, Vec2 size) {
        GameObject& o = rt->create_object("Element");
        rt->set_parent(o.transform(), &parent.transform(), false);
        auto& r = o.add_component<RectTransform>();
        r.set_anchored_position(at);
        r.set_size_delta(size);
        return o;
    }
};

void BM_UiHudLatePassIdle(benchmark::State& state) {
    Hud hud;
    std::size_t rebuilds = 0;
    const std::uint64_t before = sortie::bench::g_allocations.load();
    for (auto _ : state) {
        hud.ui->late_pass();
        rebuilds += hud.ui->rebuilds_last_frame();
    }
    report(state, sortie::bench::g_allocations.load() - before, rebuilds);
    state.counters["graphics"] = static_cast<double>(hud.ui->graphic_count());
}
BENCHMARK(BM_UiHudLatePassIdle);

// The same HUD with one health bar shrinking every frame, as a hit does: the frame pays for that
// bar and what sits in it, not for every element of the HUD.
void BM_UiHudLatePassOneBarChanging(benchmark::State& state) {
    Hud hud;
    RectTransform* bar = nullptr;
    for (RectTransform* r : hud.rt->find_all<RectTransform>())
        if (r->size_delta() == Vec2{200, 20} && r->game_object().transform().child_count() > 0)
            bar = r;
    if (!bar) {
        state.SkipWithError("the HUD has no bar");
        return;
    }
    std::size_t rebuilds = 0;
    std::uint64_t frame = 0;
    const std::uint64_t before = sortie::bench::g_allocations.load();
    for (auto _ : state) {
        bar->set_size_delta({static_cast<float>(100 + ++frame % 100), 20});
        hud.ui->late_pass();
        rebuilds += hud.ui->rebuilds_last_frame();
    }
    report(state, sortie::bench::g_allocations.load() - before, rebuilds);
    state.counters["graphics"] = static_cast<double>(hud.ui->graphic_count());
}
BENCHMARK(BM_UiHudLatePassOneBarChanging);

// A front end's tap by position: hit-test the whole canvas, then the button's click.
void BM_UiTapAt(benchmark::State& state) {
    Menu menu;
    int clicks = 0;
    for (Button* b : menu.rt->find_all<Button>())
        b->on_click().add_listener([&clicks](const Arg&) { ++clicks; });
    const Vec2 on_a_button{960 - 855, 540 - 425 - 40};
    const std::uint64_t before = sortie::bench::g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(menu.ui->tap_at(on_a_button));
    state.counters["allocs_per_tap"] =
        benchmark::Counter(static_cast<double>(sortie::bench::g_allocations.load() - before),
                           benchmark::Counter::kAvgIterations);
    if (clicks == 0) state.SkipWithError("the tap missed the button");
}
BENCHMARK(BM_UiTapAt);

}  // namespace
