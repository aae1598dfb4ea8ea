#include "platform/modules/physics_internal.h"

// The physics step and the trigger pairs: enter, stay and exit, told to both sides.

namespace sortie {

// ---- the step and trigger pairs ------------------------------------------------------------

void Physics::physics_step() {
    const float dt = runtime().time().delta;
    if (!(dt > 0)) return;
    sync_static();
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        step_body(*bodies_[i], dt);
    find_pairs();
    dispatch_pairs();
}

void Physics::find_pairs() {
    found_.clear();
    auto add = [&](const Entry& x, const Entry& y) {
        const bool x_low = x.id < y.id;
        const Entry& lo = x_low ? x : y;
        const Entry& hi = x_low ? y : x;
        Pair p;
        p.key = (std::uint64_t{lo.id} << 32) | hi.id;
        p.a = lo.collider;
        p.b = hi.collider;
        auto rig_object = [](const Entry& e) -> GameObject* {
            if (!e.body || &e.body->game_object() == e.object) return nullptr;
            return &e.body->game_object();
        };
        p.a_rig = rig_object(lo);
        p.b_rig = rig_object(hi);
        found_.push_back(p);
    };
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        const Entry& m = entries_[moving_[i]];
        if (!m.placed) continue;
        const std::uint32_t stamp = next_stamp();
        // Static triggers near it, and the moving colliders near it that come later in
        // moving_ (so that each moving pair is found once); a trigger meets solids as well.
        visit_box(m.box, kVisitTrigger | kVisitMovingTrigger | (m.trigger ? kVisitMovingSolid : 0u),
                  [&](std::uint32_t slot) {
                      Entry& t = entries_[slot];
                      if (t.stamp == stamp) return;
                      t.stamp = stamp;
                      if (!t.placed) return;
                      if (t.rig && (t.moving_index <= static_cast<std::int32_t>(i) ||
                                    (!m.trigger && !t.trigger) || m.rig == t.rig))
                          return;
                      if (!geom::overlaps(m.box, t.box) || !geom::overlap(m.shape, t.shape)) return;
                      add(m, t);
                  });
    }
    std::sort(found_.begin(), found_.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

void Physics::dispatch_pairs() {
    // Merge last step's pairs with this step's: only in the old list -> exit, in both -> stay,
    // only in the new one -> enter.
    next_pairs_.clear();
    ending_.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs_.size() || j < found_.size()) {
        if (i < pairs_.size() && pairs_[i].gone) {
            ++i;
        } else if (j == found_.size() || (i < pairs_.size() && pairs_[i].key < found_[j].key)) {
            ending_.push_back(pairs_[i++]);
        } else if (i == pairs_.size() || found_[j].key < pairs_[i].key) {
            next_pairs_.push_back(found_[j++]);
        } else {
            Pair p = found_[j++];
            p.fresh = false;
            p.told = pairs_[i++].told;
            next_pairs_.push_back(p);
        }
    }
    pairs_.swap(next_pairs_);

    ++depth_;
    for (std::size_t k = 0; k < ending_.size(); ++k) {
        if (ending_[k].gone) continue;
        ending_[k].gone = true;
        const Pair p = ending_[k];
        if (p.told & 1) tell(Hook::Exit, *p.a, p.a_rig, *p.b);
        if (p.told & 2) tell(Hook::Exit, *p.b, p.b_rig, *p.a);
    }
    // Hooks may disable or destroy colliders: that flags their pairs as gone (and tells the
    // exits) but never resizes pairs_ while this loop runs.
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
        if (pairs_[k].gone) continue;
        const Hook h = pairs_[k].fresh ? Hook::Enter : Hook::Stay;
        pairs_[k].fresh = false;
        const Pair p = pairs_[k];
        pairs_[k].told |= 1;
        tell(h, *p.a, p.a_rig, *p.b);
        if (pairs_[k].gone) continue;
        pairs_[k].told |= 2;
        tell(h, *p.b, p.b_rig, *p.a);
    }
    ending_.clear();
    --depth_;
    compact_pairs();
}

void Physics::end_pair(Pair& p, std::uint8_t told) {
    p.gone = true;
    Pair q = p;
    q.told = told;
    exit_queue_.push_back(q);
}

void Physics::drain_exits() {
    if (draining_) return;  // the outer drain picks up what nested removals queue
    draining_ = true;
    ++depth_;
    for (std::size_t k = 0; k < exit_queue_.size(); ++k) {
        const Pair p = exit_queue_[k];
        if (p.told & 1) tell(Hook::Exit, *p.a, p.a_rig, *p.b);
        if (p.told & 2) tell(Hook::Exit, *p.b, p.b_rig, *p.a);
    }
    exit_queue_.clear();
    --depth_;
    draining_ = false;
}

void Physics::compact_pairs() {
    if (depth_ != 0) return;
    std::erase_if(pairs_, [](const Pair& p) { return p.gone; });
}

void Physics::tell(Hook h, Collider& self, GameObject* rig_object, Collider& other) {
    tell_object(h, self.game_object(), other);
    if (rig_object) tell_object(h, *rig_object, other);
}

// Every enabled behaviour of a shown, living object hears it; the components added by a hook
// wait for the next step.
void Physics::tell_object(Hook h, GameObject& o, Collider& other) {
    if (o.destroyed() || !o.active_in_hierarchy()) return;
    const std::size_t n = o.component_count();
    for (std::size_t i = 0; i < n && i < o.component_count() && !o.destroyed(); ++i) {
        Component& c = o.component(i);
        auto* b = c.is_behaviour() ? static_cast<Behaviour*>(&c) : nullptr;
        if (!b || !b->is_active_and_enabled()) continue;
        runtime().guard(b, hook_name(static_cast<int>(h)), [&] {
            switch (h) {
                case Hook::Enter:
                    b->on_trigger_enter(other);
                    break;
                case Hook::Stay:
                    b->on_trigger_stay(other);
                    break;
                case Hook::Exit:
                    b->on_trigger_exit(other);
                    break;
            }
        });
    }
}

}  // namespace sortie
