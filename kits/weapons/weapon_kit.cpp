/*
 * Switches weapons, turns the view and kicks the camera. Each behaviour keeps a little state (an
 * index, two angles, a kick) and rewrites the scene from it: the selector when its choice changes,
 * the look script in update, the recoil in late_update. The look script and the recoil take their
 * starting pose in start(), so later turns build on it. Only the selector reaches the player's
 * movement, through find_player_motion.
 */
#include "kits/weapons/weapon_kit.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <cmath>

#include "kits/weapons/head_bob.h"
#include "kits/weapons/player_motion.h"
#include "platform/core/math.h"
#include "platform/modules/input.h"

namespace sortie {

// PlayerMotion is no component type itself, so each component is cross-cast to it. The nearest
// object wins, and a destroyed component is passed over so that a live one further on or higher up
// can still answer.
PlayerMotion* find_player_motion(GameObject& o) {
    for (Transform* t = &o.transform(); t; t = t->parent()) {
        GameObject& g = t->game_object();
        for (std::size_t i = 0; i < g.component_count(); ++i)
            if (auto* m = dynamic_cast<PlayerMotion*>(&g.component(i));
                m && !g.component(i).destroyed())
                return m;
    }
    return nullptr;
}

// ---- selector ----------------------------------------------------------------------------------

void WeaponSelector::bind(Binder<WeaponSelector>& b) {
    b.field("weapons", &WeaponSelector::weapons_);
    b.field("inventoryPanel", &WeaponSelector::inventory_panel_);
    b.field("current", &WeaponSelector::current_);
    // Bound with its setter, so a write by name also refreshes the weapons; a write to the plain
    // field "current" does not.
    b.property("hideweapons", &WeaponSelector::hideweapons_, &WeaponSelector::set_hide_weapons);
    b.method("SelectWeapon", &WeaponSelector::SelectWeapon);
    b.method("OpenInventory", &WeaponSelector::OpenInventory);
    b.method("CloseInventory", &WeaponSelector::CloseInventory);
}

void WeaponSelector::start() {
    show_current();
}

GameObject* WeaponSelector::current_weapon() const {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= weapons_.size()) return nullptr;
    return weapons_[static_cast<std::size_t>(current_)].get();
}

// Walks the whole list, so whatever was active before, at most the slot at current_ stays on.
// Empty slots are skipped, and an index outside the list leaves every weapon off.
void WeaponSelector::show_current() {
    for (std::size_t i = 0; i < weapons_.size(); ++i)
        if (GameObject* w = weapons_[i].get())
            w->set_active(!hideweapons_ && static_cast<int>(i) == current_);
}

void WeaponSelector::set_hide_weapons(bool on) {
    if (on == hideweapons_) return;
    hideweapons_ = on;
    show_current();
}

// An empty slot is refused like a bad index, keeping the current weapon. While weapons are hidden
// the choice is stored but appears only once hiding ends.
void WeaponSelector::SelectWeapon(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= weapons_.size() ||
        !weapons_[static_cast<std::size_t>(index)])
        return;
    current_ = index;
    show_current();
}

void WeaponSelector::OpenInventory() {
    PlayerMotion* motion = find_player_motion(game_object());
    if (inventory_open_ || (motion && motion->motion_climbing())) return;
    inventory_open_ = true;
    if (motion) motion->set_motion_responds_to_input(false);
    if (inventory_panel_) inventory_panel_->set_active(true);
}

// Returning early when nothing is open keeps a stray call from giving back input that something
// else froze. The movement is looked up afresh, as no pointer to it is held between calls.
void WeaponSelector::CloseInventory() {
    if (!inventory_open_) return;
    inventory_open_ = false;
    if (PlayerMotion* motion = find_player_motion(game_object()))
        motion->set_motion_responds_to_input(true);
    if (inventory_panel_) inventory_panel_->set_active(false);
}

// ---- look --------------------------------------------------------------------------------------

void LookScript::bind(Binder<LookScript>& b) {
    b.field("camera", &LookScript::camera_);
    b.field("sensitivity", &LookScript::sensitivity_);
    b.field("minPitch", &LookScript::min_pitch_);
    b.field("maxPitch", &LookScript::max_pitch_);
    b.field("turnSpeed", &LookScript::turn_speed_);
    b.field("climbing", &LookScript::climbing_);
    b.field("ladderFacing", &LookScript::ladder_facing_);
    b.method("LookAt", &LookScript::LookAt);
}

void LookScript::LookAt(GameObject* target) {
    if (!target) return;
    const Vec3 eye = camera_ ? camera_->transform().position() : transform().position();
    const Vec3 d = target->transform().position() - eye;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // A target at the eye gives no direction, so the view is left alone.
    if (flat < 1e-4f && std::fabs(d.y) < 1e-4f) return;
    // Positive pitch looks down, as the look axis turns it.
    set_view(std::atan2(d.x, d.z) * kDegreesPerRadian, -std::atan2(d.y, flat) * kDegreesPerRadian);
}

void LookScript::start() {
    yaw_ = transform().euler_angles().y;
    if (camera_) {
        float p = camera_->transform().local_euler_angles().x;
        // The clamp works on signed pitch: 350 becomes -10, where otherwise it would be cut to
        // max_pitch_.
        pitch_ = p > 180 ? p - 360 : p;
    }
}

void LookScript::set_view(float yaw_degrees, float pitch_degrees) {
    yaw_ = yaw_degrees;
    pitch_ = std::clamp(pitch_degrees, min_pitch_, max_pitch_);
    transform().set_rotation(body_turn_({0, yaw_, 0}));
    if (camera_) camera_->transform().set_local_rotation(camera_turn_({pitch_, 0, 0}));
}

void LookScript::update() {
    if (climbing_) {
        Vec3 f{ladder_facing_.x, 0, ladder_facing_.z};
        if (glm::length(f) > 1e-4f) {
            const float target = std::atan2(f.x, f.z) * kDegreesPerRadian;
            // The share of the remaining gap closed this frame. The cap stops a long frame from
            // overshooting: 0.5 s at speed 4 gives 2, cut to 1, which lands on the target.
            const float step = std::clamp(time().delta * turn_speed_, 0.0f, 1.0f);
            yaw_ += delta_angle(yaw_, target) * step;
        }
    } else if (Input* in = runtime().module<Input>()) {
        // Axis ids belong to the input that gave them, so another input module means asking again.
        if (in != input_) {
            input_ = in;
            mouse_x_ = in->axis_id("Mouse X");
            mouse_y_ = in->axis_id("Mouse Y");
        }
        // Look axes are pitch-down positive on a screen, as a mouse or a finger moves.
        yaw_ += in->get_axis(mouse_x_) * sensitivity_;
        // Positive Mouse Y raises the view: 3 units at sensitivity 2 take pitch from 0 to -6. The
        // stored value is clamped, so pushing past a limit builds up nothing to undo.
        pitch_ = std::clamp(pitch_ - in->get_axis(mouse_y_) * sensitivity_, min_pitch_, max_pitch_);
    }
    // Within a turn either way fmod gives the angle back exactly: only a wound-up view pays it.
    if (!(std::abs(yaw_) < 360.0f)) yaw_ = std::fmod(yaw_, 360.0f);
    // Written on every update, so a rotation set directly on the body or camera is overwritten;
    // use set_view to turn them.
    transform().set_rotation(body_turn_({0, yaw_, 0}));
    if (camera_) camera_->transform().set_local_rotation(camera_turn_({pitch_, 0, 0}));
}

// ---- recoil ------------------------------------------------------------------------------------

void CameraRotation::bind(Binder<CameraRotation>& b) {
    b.field("degreesPerUnit", &CameraRotation::degrees_per_unit_);
    b.field("maxKick", &CameraRotation::max_kick_);
    b.field("recovery", &CameraRotation::recovery_);
    b.method("dorecoil", &CameraRotation::dorecoil);
}

void CameraRotation::start() {
    rest_ = transform().local_rotation();
}

// Kicks add up to max_kick_.
void CameraRotation::dorecoil(float amount) {
    if (!std::isfinite(amount) || amount <= 0) return;
    kick_ = std::min(max_kick_, kick_ + amount * degrees_per_unit_);
}

void CameraRotation::late_update() {
    // Recovery is linear and stops at zero: 5 degrees at 10 per second are gone in half a second.
    // The pose is rebuilt from rest_ each time, so kicks leave no drift.
    kick_ = std::max(0.0f, kick_ - recovery_ * time().delta);
    // Pitch up (negative x) by the kick on top of the rest pose.
    transform().set_local_rotation(rest_ * kick_turn_({-kick_, 0, 0}));
}

void register_weapon_kit_types(TypeRegistry& types) {
    types.add<WeaponSelector>("WeaponSelector");
    types.add<LookScript>("LookScript");
    types.add<CameraRotation>("CameraRotation");
    types.add<HeadBob>("HeadBob");
    types.add<HeadBobSetting>("HeadBobSetting");
}

}  // namespace sortie
