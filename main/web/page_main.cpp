// The page's composition root: the game over the data packed with the page, its save in the
// browser's IndexedDB (IDBFS, persisted in batches after committed writes), the page's canvas,
// input and sound, and the browser's frame loop. A few calls let the page and its tests ask what
// the game shows (sortie_page_probe).

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play.h"
#include "front/web/web_page.h"
#include "game/game.h"
#include "platform/core/store.h"
#include "platform/modules/device.h"
#include "platform/modules/ui_module.h"
#include "platform/modules/visuals.h"
#include "shell/game_names.h"
#include "shell/saved_keys.h"

extern "C" {
// page_library.js
void sortie_page_mount_save();
void sortie_page_persist();
void sortie_page_journal(int kind, const char* key, int key_length, int number, const char* text,
                         int text_length);
int sortie_page_journal_size();
void sortie_page_journal_copy(char* to, int room);
void sortie_page_open_url(const char* url);
void sortie_page_mark(const char* what);
}

namespace sortie {
namespace {

constexpr const char* kScenes = "/data/scenes";
constexpr const char* kSave = "/save/save.db";

// The same 32 bits read as another type (this toolchain's library has no std::bit_cast).
template <class To, class From>
To bits_as(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The file store, and a word to the page after every write it committed: the page keeps the
// write in its journal at once and copies the save into IndexedDB soon after, in batches.
class PersistedStore final : public Store {
public:
    explicit PersistedStore(std::unique_ptr<Store> file) : file_(std::move(file)) {}

    // Plays the page's journal (writes an earlier visit made after its last finished copy) over
    // the save just read. A journal that cannot be read is reported and left alone: the save as
    // read is still whole.
    void replay_journal() {
        const int size = sortie_page_journal_size();
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        sortie_page_journal_copy(text.data(), size + 1);
        text.resize(static_cast<std::size_t>(size));
        const nlohmann::json entries = nlohmann::json::parse(text, nullptr, false);
        if (!entries.is_array()) {
            std::cerr << "sortie: the save's journal in this browser is not readable; it is "
                         "left as it is\n";
            return;
        }
        int played = 0;
        for (const nlohmann::json& e : entries) {
            if (!e.is_object() || !e.contains("o") || !e["o"].is_string()) continue;
            const std::string kind = e["o"].get<std::string>();
            if (kind == "c") {
                file_->clear();
                ++played;
                continue;
            }
            std::string key;
            if (!e.contains("k") || !from_hex(e["k"], key) || !e.contains("v")) continue;
            const nlohmann::json& v = e["v"];
            if ((kind == "i" || kind == "f") && v.is_number_integer()) {
                const auto n = static_cast<std::int32_t>(v.get<std::int64_t>());
                if (kind == "i")
                    file_->set_int(key, n);
                else
                    file_->set_float(key, bits_as<float>(n));
                ++played;
            } else if (kind == "s") {
                std::string value;
                if (!from_hex(v, value)) continue;
                file_->set_string(key, value);
                ++played;
            }
        }
        // The copy that follows holds them; once it has finished, the journal lets them go.
        if (played) sortie_page_persist();
    }

    int32_t get_int(std::string_view k, int32_t d) const override { return file_->get_int(k, d); }
    float get_float(std::string_view k, float d) const override { return file_->get_float(k, d); }
    std::string get_string(std::string_view k, std::string_view d) const override {
        return file_->get_string(k, d);
    }
    bool has_key(std::string_view k) const override { return file_->has_key(k); }
    std::optional<StoreType> type_of(std::string_view k) const override {
        return file_->type_of(k);
    }
    void set_int(std::string_view k, int32_t v) override {
        file_->set_int(k, v);
        journal('i', k, v, {});
    }
    void set_float(std::string_view k, float v) override {
        file_->set_float(k, v);
        journal('f', k, bits_as<std::int32_t>(v), {});
    }
    void set_string(std::string_view k, std::string_view v) override {
        file_->set_string(k, v);
        journal('s', k, 0, v);
    }
    std::vector<StoreEntry> entries() const override { return file_->entries(); }
    void clear() override {
        file_->clear();
        journal('c', {}, 0, {});
    }
    void checkpoint() override {
        file_->checkpoint();
        sortie_page_persist();
    }

private:
    static void journal(char kind, std::string_view key, std::int32_t number,
                        std::string_view text) {
        sortie_page_journal(kind, key.data(), static_cast<int>(key.size()), number, text.data(),
                            static_cast<int>(text.size()));
    }
    static bool from_hex(const nlohmann::json& j, std::string& out) {
        if (!j.is_string()) return false;
        const std::string& h = j.get_ref<const std::string&>();
        if (h.size() % 2) return false;
        auto digit = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        out.clear();
        for (std::size_t i = 0; i < h.size(); i += 2) {
            const int hi = digit(h[i]), lo = digit(h[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
        }
        return true;
    }

    std::unique_ptr<Store> file_;
};

struct Page {
    std::unique_ptr<Game> game;
    std::unique_ptr<WebPage> page;
    double last = 0;
    bool menu_seen = false;
    // CPU time of the game's frames (step and draw), since the last reset.
    double cpu_ms = 0;
    long cpu_frames = 0;
};

Page* g_page = nullptr;

void frame() {
    Page& p = *g_page;
    Runtime& rt = p.game->runtime();
    const double now = emscripten_get_now();
    p.page->before_frame();
    rt.step(frame_seconds((now - p.last) / 1000));
    p.last = now;
    p.page->present();
    p.cpu_ms += emscripten_get_now() - now;
    ++p.cpu_frames;
    if (!p.menu_seen && rt.find_scene("Main_Menu")) {
        p.menu_seen = true;
        sortie_page_mark("menu");
    }
}

std::string rect_of(const std::string& path) {
    Runtime& rt = g_page->game->runtime();
    GameObject* o = rt.find(path);
    const auto* r = o ? o->get_component<RectTransform>() : nullptr;
    if (!r || !o->active_in_hierarchy()) return "none";
    const UiRect s = r->screen_rect();
    std::ostringstream out;
    out << s.x << " " << s.y << " " << s.width << " " << s.height;
    return out.str();
}

std::string answer(const std::string& request) {
    if (!g_page) return "not started";
    Runtime& rt = g_page->game->runtime();
    std::istringstream in(request);
    std::string what;
    in >> what;
    std::ostringstream out;
    if (what == "player") {
        GameObject* o = rt.find("PlayerRoot/Player");
        if (!o) return "none";
        const Vec3 at = o->transform().position();
        out << at.x << " " << at.y << " " << at.z;
    } else if (what == "scenes") {
        for (Scene* s : rt.loaded_scenes())
            out << s->name() << " ";
    } else if (what == "rect" || what == "shown") {
        std::string path;
        in >> path;
        if (what == "rect") return rect_of(path);
        GameObject* o = rt.find(path);
        return o && o->active_in_hierarchy() ? "yes" : "no";
    } else if (what == "size") {
        out << g_page->page->pixel_width() << " " << g_page->page->pixel_height();
    } else if (what == "pref") {
        std::string key;
        in >> key;
        if (!rt.store().has_key(key)) return "absent";
        out << rt.store().get_int(key);
    } else if (what == "setpref") {
        std::string key;
        int value = 0;
        in >> key >> value;
        rt.store().set_int(key, value);
        return "ok";
    } else if (what == "setfloat" || what == "setstring") {
        std::string key, value;
        in >> key >> value;
        if (what == "setfloat")
            rt.store().set_float(key, std::stof(value));
        else
            rt.store().set_string(key, value);
        return "ok";
    } else if (what == "float" || what == "string") {
        std::string key;
        in >> key;
        if (!rt.store().has_key(key)) return "absent";
        if (what == "string") return rt.store().get_string(key, "");
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(rt.store().get_float(key, 0)));
        return text;
    } else if (what == "mission") {
        // As the menu starts one: its number saved, its city, the HUD over it.
        int level = -1;
        in >> level;
        if (level < 0 || level >= keys::kMissionCount) return "no mission " + std::to_string(level);
        rt.store().set_int(keys::SelectedLevel, level);
        rt.load_scene(names::environment_of(level));
        rt.load_scene(names::kMissionScene, LoadMode::Additive);
        return "ok";
    } else if (what == "models") {
        const Visuals* v = rt.module<Visuals>();
        out << (v ? v->models().size() : 0);
    } else if (what == "cpu") {
        const Page& p = *g_page;
        out << (p.cpu_frames ? p.cpu_ms / static_cast<double>(p.cpu_frames) : 0) << " "
            << p.cpu_frames;
        std::string reset;
        if (in >> reset && reset == "reset") {
            g_page->cpu_ms = 0;
            g_page->cpu_frames = 0;
        }
    } else {
        return "unknown request: " + request;
    }
    return out.str();
}

}  // namespace
}  // namespace sortie

extern "C" {

// Called by the page once the save is read from IndexedDB.
EMSCRIPTEN_KEEPALIVE void sortie_page_start() {
    using namespace sortie;
    auto* p = new Page();
    g_page = p;
    GameOptions o;
    o.scenes_dir = kScenes;
    auto store = std::make_unique<PersistedStore>(open_file_store(
        kSave, [](const std::string& line) { std::cerr << "sortie: " << line << "\n"; }));
    store->replay_journal();
    o.store = std::move(store);
    o.seed = static_cast<std::uint64_t>(emscripten_get_now());
    std::vector<SceneProblem> problems;
    p->game = Game::create(std::move(o), problems);
    for (const SceneProblem& pr : problems)
        std::cerr << "sortie: " << pr.to_string() << "\n";
    if (!p->game) {
        sortie_page_mark("failed");
        return;
    }
    std::string error;
    std::vector<std::string> notes;
    p->page = WebPage::open("#canvas", p->game->scenes().assets(), error, notes);
    for (const std::string& n : notes)
        std::cerr << "sortie: " << n << "\n";
    if (!p->page) {
        std::cerr << "sortie: " << error << "\n";
        sortie_page_mark("failed");
        return;
    }
    Runtime& rt = p->game->runtime();
    if (Device* d = rt.module<Device>())
        d->set_url_handler([](const std::string& url) { sortie_page_open_url(url.c_str()); });
    p->page->attach(rt);
    // No scenes prepared ahead here: in the browser that took 0.3 to 0.7 s before the menu, to
    // save a few milliseconds once, in a frame the loading panel covers anyway.
    p->game->boot();
    p->last = emscripten_get_now();
    sortie_page_mark("started");
    emscripten_set_main_loop(sortie::frame, 0, false);
}

EMSCRIPTEN_KEEPALIVE const char* sortie_page_probe(const char* request) {
    static std::string reply;
    reply = sortie::answer(request ? request : "");
    return reply.c_str();
}

EMSCRIPTEN_KEEPALIVE void sortie_page_back() {
    if (sortie::g_page && sortie::g_page->page) sortie::g_page->page->back_key();
}

EMSCRIPTEN_KEEPALIVE void sortie_page_hidden() {
    if (sortie::g_page && sortie::g_page->page) sortie::g_page->page->hidden();
}

}  // extern "C"

int main() {
    // The save first: the game reads it as it starts.
    sortie_page_mount_save();
    return 0;
}
