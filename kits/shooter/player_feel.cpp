/*
 * Points a mark towards whoever shot the player, and darkens the screen's edges at low health.
 * HitFrom() stores the shooter and the time and places the mark at once; update() then places it
 * again each frame until its time is up. The edges work on their own: each update() finds the
 * player, reads the health and starts a new fade only when the wanted darkness has changed.
 */
#include "kits/shooter/player_feel.h"

#include <algorithm>
#include <cmath>

#include "kits/weapons/player_motion.h"
#include "platform/core/math.h"
#include "platform/modules/ui.h"

namespace sortie {

// ---- where the shot came from -----------------------------------------------------------------

void HitDirection::bind(Binder<HitDirection>& b) {
    b.field("mark", &HitDirection::mark_);
    b.field("radius", &HitDirection::radius_);
    b.field("showTime", &HitDirection::show_time_);
    b.method("HitFrom", &HitDirection::HitFrom);
}

void HitDirection::start() {
    if (GameObject* m = mark_.get()) m->set_active(false);
}

void HitDirection::HitFrom(GameObject* shooter) {
    if (!shooter) return;
    shooter_ = shooter;
    from_ = shooter->transform().position();
    shown_at_ = time().time;
    showing_ = true;
    if (GameObject* m = mark_.get()) m->set_active(true);
    // Placed now, so the mark does not appear where the last hit left it.
    place();
}

void HitDirection::place() {
    // A shooter that moves on is followed; one that is gone is remembered where it fired from.
    if (GameObject* s = shooter_.get()) from_ = s->transform().position();
    const Vec3 to = from_ - transform().position();
    const Vec3 facing = transform().forward();
    const float ahead = facing.x * to.x + facing.z * to.z;
    // Facing +z with the shooter towards +x gives ahead 0 and side positive, so the bearing is 90
    // and the mark goes to (radius, 0).
    const float side =
        facing.z * to.x - facing.x * to.z;  // right of the facing in a left-handed world
    bearing_ = std::atan2(side, ahead) * kDegreesPerRadian;
    GameObject* m = mark_.get();
    if (!m) return;
    const float a = bearing_ / kDegreesPerRadian;
    if (auto* r = m->get_component<RectTransform>())
        r->set_anchored_position({radius_ * std::sin(a), radius_ * std::cos(a)});
    if (auto* g = m->get_component<Graphic>()) {
        // With a show time of 1, the mark is opaque until a third of a second is left; at 0.2 left
        // its alpha is 0.6.
        const float left = static_cast<float>(show_time_ - (time().time - shown_at_));
        const float third = show_time_ / 3;
        g->cross_fade_alpha(third > 0 ? std::clamp(left / third, 0.0f, 1.0f) : 1.0f, 0);
    }
}

void HitDirection::update() {
    if (!showing_) return;
    if (time().time - shown_at_ >= show_time_) {
        showing_ = false;
        if (GameObject* m = mark_.get()) m->set_active(false);
        return;
    }
    place();
}

// ---- low health
// ----------------------------------------------------------------------------------

void LowHealthEdges::bind(Binder<LowHealthEdges>& b) {
    b.field("threshold", &LowHealthEdges::threshold_);
    b.field("fullAt", &LowHealthEdges::full_at_);
    b.field("fade", &LowHealthEdges::fade_);
}

void LowHealthEdges::start() {
    graphic_ = get_component<Graphic>();
    if (Graphic* g = graphic_.get()) g->cross_fade_alpha(0, 0);
    darkness_ = 0;
}

void LowHealthEdges::update() {
    GameObject* p = player_.get();
    if (!p || !p->compare_tag("Player")) {
        player_ = runtime().find_with_tag("Player");
        p = player_.get();
    }
    PlayerMotion* motion = nullptr;
    // motion_ is a plain pointer, so it is used only while its owner is still this player and the
    // owner's component version is unchanged.
    if (p && motion_owner_.get() == p && p->components_version() == motion_version_) {
        motion = motion_;
    } else if (p) {
        motion = find_player_motion(*p);
        const auto* on = dynamic_cast<const Component*>(motion);
        // One found on another object is used for this frame but not kept, since the player's
        // version would not tell of its removal.
        const bool own = on && &on->game_object() == p;
        motion_ = own ? motion : nullptr;
        motion_owner_ = own ? p : nullptr;
        motion_version_ = p->components_version();
    }
    if (!motion) return;
    const float health = motion->motion_health();
    // With 0.5 and 0.15, a health of 0.325 gives 0.5. If full_at_ is not below threshold_, the
    // edges switch straight from clear to dark.
    const float span = threshold_ - full_at_;
    const float want = span > 0 ? std::clamp((threshold_ - health) / span, 0.0f, 1.0f)
                                : (health < threshold_ ? 1.0f : 0.0f);
    // Avoids restarting the fade every frame. darkness_ stays as it was, so small changes add up
    // until they count.
    if (std::fabs(want - darkness_) < 1e-3f) return;
    darkness_ = want;
    if (Graphic* g = graphic_.get()) g->cross_fade_alpha(want, fade_);
}

}  // namespace sortie
