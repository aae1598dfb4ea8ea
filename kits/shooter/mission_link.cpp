#include "kits/shooter/mission_link.h"

#include "platform/core/class_wide.h"

namespace sortie {
namespace {

struct Registration {
    Ref<Behaviour> manager;
    // Kept beside the handle so the per-frame lookup costs no cast; only read while the handle
    // is live, which is what keeps it from dangling.
    MissionLink* link = nullptr;
};

ClassWide<Registration> g_live;

}  // namespace

bool set_live_mission(Runtime& rt, Behaviour* manager) {
    Registration& r = g_live.of(rt);
    auto* link = dynamic_cast<MissionLink*>(manager);
    r.manager = link ? Ref<Behaviour>(manager) : Ref<Behaviour>();
    r.link = r.manager ? link : nullptr;
    return manager == nullptr || r.link != nullptr;
}

MissionLink* live_mission(Runtime& rt) {
    Behaviour* b = live_mission_behaviour(rt);
    return b ? g_live.of(rt).link : nullptr;
}

// A manager whose destroy is pending (its own, its object's or an ancestor's) is gone as far as
// the kit is concerned: whatever the kit starts now must not call into it after the frame ends.
Behaviour* live_mission_behaviour(Runtime& rt) {
    Behaviour* b = g_live.of(rt).manager.get();
    if (!b || b->destroyed()) return nullptr;
    for (const Transform* t = &b->transform(); t; t = t->parent())
        if (t->game_object().destroyed()) return nullptr;
    return b;
}

}  // namespace sortie
