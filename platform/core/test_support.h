#pragma once
// The scaffold every test of the game shares: a temp dir for scene data, a game built in code,
// a quiet log the test reads, stepping by frames or seconds, objects by path and fields by their
// bound names, and a behaviour that records its hooks.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"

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

    // Writes `text` as the file `name` (a path inside the folder, its folders made on the way).
    void write(const std::string& name, std::string_view text) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // "build.json" listing `scenes` in build order (plain names: nothing in them is escaped).
    void write_build(const std::vector<std::string>& scenes) const {
        std::string build = R"({"scenes": [)";
        for (std::size_t i = 0; i < scenes.size(); ++i)
            build += (i ? ", \"" : "\"") + scenes[i] + "\"";
        write("build.json", build + "]}");
    }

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

// The same, for an object that must be there.
inline GameObject& object_at_or_throw(const Runtime& rt, std::string_view path) {
    if (GameObject* o = object_at(rt, path)) return *o;
    throw std::runtime_error("no object " + std::string(path));
}

// A new object in `scene`, not yet woken (set its fields, then wake its tree): at `position` in
// the world, or relative to `parent` when there is one.
inline GameObject& unwoken_object(Runtime& rt, Scene* scene, std::string name, Vec3 position,
                                  GameObject* parent = nullptr) {
    GameObject& o = rt.create_child(std::move(name), parent, scene);
    if (parent)
        o.transform().set_local_position(position);
    else
        o.transform().set_position(position);
    return o;
}

// The loaded scenes of the build, in load order (the survivors' own scene is none of them).
inline std::vector<std::string> build_scenes(const Runtime& rt) {
    std::vector<std::string> out;
    for (Scene* s : rt.loaded_scenes())
        if (s->build_index() >= 0) out.push_back(s->name());
    return out;
}

// A scene-visible field of `c`, by its bound name (the way scene data sets it).
template <class T>
T& field(Component& c, std::string_view name) {
    for (const ClassInfo* k = c.class_info(); k; k = k->base)
        if (const FieldInfo* f = k->field(name))
            return *static_cast<T*>(f->address(static_cast<Object*>(&c)));
    throw std::runtime_error("no field " + std::string(name));
}

// Keeps a game's log off the terminal and in memory, where the test reads it.
inline void quiet_log(Runtime& rt) {
    rt.log().to_stderr(false);
    rt.log().keep_in_memory(true);
}

// How many kept log lines contain `text`.
inline int count_logged(Runtime& rt, std::string_view text) {
    int n = 0;
    for (const auto& l : rt.log().lines())
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

inline void step(Runtime& rt, int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i)
        rt.step(dt);
}
// As many frames of `dt` as make up `seconds`, to the nearest frame.
inline void run_seconds(Runtime& rt, double seconds, float dt = 1.0f / 60.0f) {
    step(rt, static_cast<int>(seconds / dt + 0.5), dt);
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
        quiet_log(rt);
    }
    static RuntimeOptions options(TypeRegistry& types, const SceneLibrary* scenes) {
        RuntimeOptions o;
        o.types = &types;
        o.scenes = scenes;
        return o;
    }
    void step(int frames = 1, float dt = 1.0f / 60.0f) { test::step(rt, frames, dt); }
    // What was recorded since the last call.
    std::string trace() {
        std::string t = std::move(g_trace.of(rt));
        g_trace.of(rt).clear();
        return t;
    }
};

}  // namespace sortie::test
