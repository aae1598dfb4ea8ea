#pragma once
// Fixtures for the runtime's own tests: a game built in code and a behaviour that records its
// hooks.

#include <string>

#include "platform/class_wide.h"
#include "platform/runtime.h"

namespace sortie::testing {

inline ClassWide<std::string> g_trace;

// Appends "<label>.<hook>" for every hook; the label is the object's name unless set.
struct Recorder : Behaviour {
    std::string label;
    void note(const char* hook) {
        if (label.empty()) label = game_object().name();
        std::string& t = g_trace.get();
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
        std::string t = g_trace.get();
        g_trace.get().clear();
        return t;
    }
};

}  // namespace sortie::testing
