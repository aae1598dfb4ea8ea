/*
 * Draws shots by moving, sizing and showing objects the scene already holds. On waking, the
 * component turns its two bound lists into slots; each new tracer or mark takes the next slot in
 * turn, places it, restores its colour and stamps its birth time. Every update then fades and
 * hides slots by age. A running count for each list lets that pass stop early, so it has to change
 * together with a slot's shown flag.
 */
#include "kits/shooter/shot_effects.h"

#include <algorithm>

#include "platform/core/math.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

// A mark sits this far off what the shot struck, so that neither the wall nor the road drawn a
// little above the ground it hit shows through it.
constexpr float kMarkLift = 0.04f;

}  // namespace

void ShotEffects::bind(Binder<ShotEffects>& b) {
    // The two lists are read once, in awake, so later changes to them do not reach the slots; the
    // times and sizes below are read at each use.
    b.field("tracers", &ShotEffects::tracer_objects_);
    b.field("marks", &ShotEffects::mark_objects_);
    b.field("tracerTime", &ShotEffects::tracer_time_);
    b.field("tracerWidth", &ShotEffects::tracer_width_);
    b.field("tracerGap", &ShotEffects::tracer_gap_);
    b.field("markTime", &ShotEffects::mark_time_);
    b.field("fadeTime", &ShotEffects::fade_time_);
    b.field("markSize", &ShotEffects::mark_size_);
}

void ShotEffects::fill(std::vector<Slot>& slots, const std::vector<Ref<GameObject>>& objects) {
    slots.clear();
    slots.reserve(objects.size());
    for (const Ref<GameObject>& o : objects) {
        GameObject* g = o.get();
        if (!g) continue;
        Slot s;
        s.object = g;
        s.model = g->get_component<Model>();
        // Taken before any fade, this is the full colour that later uses of the slot return to.
        if (s.model) s.color = s.model->color();
        g->set_active(false);
        slots.push_back(s);
    }
}

ClassWide<std::vector<Ref<ShotEffects>>> ShotEffects::woken;

void ShotEffects::awake() {
    fill(tracers_, tracer_objects_);
    fill(marks_, mark_objects_);
    auto& list = woken.of(runtime());
    // Drops destroyed entries so the list does not keep growing; the rest stay in waking order,
    // which shown relies on.
    std::erase_if(list, [](const Ref<ShotEffects>& fx) { return !fx; });
    list.emplace_back(this);
}

ShotEffects* ShotEffects::shown(Runtime& rt) {
    for (const Ref<ShotEffects>& fx : woken.of(rt))
        if (ShotEffects* f = fx.get(); f && f->game_object().active_in_hierarchy()) return f;
    return nullptr;
}

ShotEffects::Slot* ShotEffects::next(std::vector<Slot>& slots, std::size_t& cursor) {
    if (slots.empty()) return nullptr;
    cursor %= slots.size();
    Slot& s = slots[cursor];
    cursor = (cursor + 1) % slots.size();
    // The cursor has already moved on, so a destroyed object costs one effect and does not block
    // the pool.
    if (!s.object) return nullptr;
    return &s;
}

void ShotEffects::tracer(Vec3 from, Vec3 to) {
    const Vec3 whole = to - from;
    const float full = glm::length(whole);
    // Written as a negated test so that a NaN length is refused too, before a slot is used up.
    if (!(full > 1e-3f)) return;
    // A shot shorter than the gap still shows its last half.
    const float gap = std::min(std::max(tracer_gap_, 0.0f), full * 0.5f);
    // With a gap of 1, a shot of 10 leaves a streak of 9 centred at 5.5. A shot of 1.5 has its gap
    // cut to 0.75, so the length divided by below stays above zero.
    from += whole / full * gap;
    const Vec3 along = to - from;
    const float length = full - gap;
    Slot* s = next(tracers_, next_tracer_);
    if (!s) return;
    Transform& t = s->object->transform();
    t.set_position(from + along * 0.5f);
    t.set_rotation(look_rotation(along / length));
    t.set_local_scale({tracer_width_, tracer_width_, length});
    if (s->model) s->model->set_color(s->color);
    s->born = time().time;
    // A slot reused while still shown is already counted; counting it twice would keep the total
    // above zero after all are hidden.
    if (!s->shown) ++tracers_up_;
    s->shown = true;
    s->object->set_active(true);
}

void ShotEffects::mark(Vec3 point, Vec3 normal) {
    const float n = glm::length(normal);
    if (!(n > 1e-4f)) return;
    const Vec3 facing = normal / n;
    Slot* s = next(marks_, next_mark_);
    if (!s) return;
    Transform& t = s->object->transform();
    t.set_position(point + facing * kMarkLift);
    // The quad shows its face towards -z: turn that face out of the wall.
    const Vec3 up = std::abs(facing.y) > 0.9f ? kForward : kUp;
    // On floors and ceilings kUp would run nearly parallel to the view direction and give no
    // usable roll, hence the other axis there.
    t.set_rotation(look_rotation(-facing, up));
    t.set_local_scale({mark_size_, mark_size_, mark_size_});
    if (s->model) s->model->set_color(s->color);
    s->born = time().time;
    if (!s->shown) ++marks_up_;
    s->shown = true;
    s->object->set_active(true);
}

// Each slot's colour fades from its own alpha to nothing over the last `fade_time` of `life`; at
// the end of its life the slot is hidden and free again.
void ShotEffects::fade(std::vector<Slot>& slots, std::size_t& shown, float life, float fade_time) {
    if (shown == 0) return;
    const double now = time().time;
    for (Slot& s : slots) {
        if (!s.shown || !s.object) continue;
        const double age = now - s.born;
        if (age >= life) {
            s.shown = false;
            --shown;
            s.object->set_active(false);
            continue;
        }
        const double left = life - age;
        if (s.model && fade_time > 0 && left < fade_time) {
            // Starts from the slot's own colour, not the model's current one, or the fade would
            // compound frame by frame.
            Color c = s.color;
            // With a life of 4 and a fade of 1.5, an age of 3.25 leaves 0.75, so alpha is halved.
            c.a *= static_cast<float>(left / fade_time);
            s.model->set_color(c);
        }
    }
}

void ShotEffects::update() {
    fade(tracers_, tracers_up_, tracer_time_, tracer_time_);
    // Tracers fade over their whole life. The cap here lets a mark start at full alpha even if
    // fadeTime is longer than markTime: 1.5 against 1 would otherwise start it at two thirds.
    fade(marks_, marks_up_, mark_time_, std::min(fade_time_, mark_time_));
}

std::size_t ShotEffects::tracers_shown() const {
    return static_cast<std::size_t>(
        std::count_if(tracers_.begin(), tracers_.end(), [](const Slot& s) { return s.shown; }));
}

std::size_t ShotEffects::marks_shown() const {
    return static_cast<std::size_t>(
        std::count_if(marks_.begin(), marks_.end(), [](const Slot& s) { return s.shown; }));
}

}  // namespace sortie
