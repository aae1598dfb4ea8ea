#pragma once
// Fixtures for the runtime's own tests: a game built in code and a behaviour that records its
// hooks.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/class_wide.h"
#include "platform/runtime.h"

namespace sortie::test {

inline ClassWide<std::string> g_trace;

// A fresh directory of its own for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("sortie_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Appends "<label>.<hook>" for every hook; the label is the object's name unless set.
struct Recorder : Behaviour {
    std::string label;
    void note(const char* hook) {
        if (label.empty()) label = game_object().name();
        std::string& t = g_trace.of(runtime());
        if (!t.empty()) t += ' ';
        t += label + "." + hook;
    }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void late_update() override { note("late"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

// An object by path from a root of any loaded scene, shown or not; nullptr when there is none.
inline GameObject* object_at(const Runtime& rt, std::string_view path) {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Scene* s : rt.loaded_scenes())
        for (GameObject* r : s->roots()) {
            if (r->name() != head) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform().find(path.substr(slash + 1)))
                return &t->game_object();
        }
    return nullptr;
}

// Takes "Damage" as the player's movement controller does, and counts it.
struct DamageTaker : Behaviour {
    static void bind(Binder<DamageTaker>& b) { b.method("Damage", &DamageTaker::Damage); }
    void Damage(float amount) {
        taken += amount;
        ++hits;
    }
    float taken = 0;
    int hits = 0;
};

struct TestGame {
    TypeRegistry types;
    Runtime rt;

    explicit TestGame(const SceneLibrary* scenes = nullptr) : rt(options(types, scenes)) {
        types.add<Recorder>("Recorder");
        rt.log().to_stderr(false);
        rt.log().keep_in_memory(true);
    }
    static RuntimeOptions options(TypeRegistry& types, const SceneLibrary* scenes) {
        RuntimeOptions o;
        o.types = &types;
        o.scenes = scenes;
        return o;
    }
    void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            rt.step(dt);
    }
    // What was recorded since the last call.
    std::string trace() {
        std::string t = std::move(g_trace.of(rt));
        g_trace.of(rt).clear();
        return t;
    }
};

}  // namespace sortie::test
