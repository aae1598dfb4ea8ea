#pragma once
// What a shot leaves in the world for a moment: a tracer from the muzzle to where it went, and a
// mark where it struck a wall that fades after a few seconds.
//
// Both come from fixed pools of objects made with the scene (each with its Model), used in turn:
// the oldest mark gives way to the newest, so a long fight never makes an object or allocates.
//
//   Effects   ShotEffects{tracers: [...], marks: [...]}
//     +- Tracer0 .. TracerN   (Model: a thin glowing box along +z)
//     +- Mark0 .. MarkM       (Model: a dark quad facing -z)

#include <vector>

#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"

namespace sortie {

class Model;

class ShotEffects : public Behaviour {
public:
    static void bind(Binder<ShotEffects>& b);

    // A streak from `from` to `to`, shown for tracerTime. It starts tracerGap along the way, so
    // that the player's own shots streak away from the eye instead of filling it.
    void tracer(Vec3 from, Vec3 to);
    // A mark at `point` on a surface facing `normal`, which fades out over its last fadeTime of
    // markTime.
    void mark(Vec3 point, Vec3 normal);

    std::size_t tracers_shown() const;
    std::size_t marks_shown() const;

    void awake() override;
    void update() override;

    // The first shot effects that woke, in the order they did, whose object is shown now, or
    // nullptr: what enemies draw their shots with. Every enemy asks as a mission starts, so the
    // answer comes from the list they join as they wake, not from a search of the scene.
    static ShotEffects* shown(Runtime& rt);

private:
    static ClassWide<std::vector<Ref<ShotEffects>>> woken;

    struct Slot {
        Ref<GameObject> object;
        Model* model = nullptr;
        Color color{1, 1, 1, 1};
        double born = 0;
        bool shown = false;
    };
    static void fill(std::vector<Slot>& slots, const std::vector<Ref<GameObject>>& objects);
    Slot* next(std::vector<Slot>& slots, std::size_t& cursor);
    void fade(std::vector<Slot>& slots, std::size_t& shown, float life, float fade_time);

    std::vector<Ref<GameObject>> tracer_objects_;
    std::vector<Ref<GameObject>> mark_objects_;
    float tracer_time_ = 0.06f;
    float tracer_width_ = 0.012f;
    float tracer_gap_ = 1;
    float mark_time_ = 4;
    float fade_time_ = 1.5f;
    float mark_size_ = 0.22f;

    std::vector<Slot> tracers_;
    std::vector<Slot> marks_;
    std::size_t next_tracer_ = 0;
    std::size_t next_mark_ = 0;
    // How many slots of each list are shown: most frames none is, and nothing needs fading.
    std::size_t tracers_up_ = 0;
    std::size_t marks_up_ = 0;
};

}  // namespace sortie
