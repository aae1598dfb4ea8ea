#pragma once
// The weapon kit: the weapon selector, the look script and the camera's recoil. They sit on the
// player's object and its camera.

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/input.h"

namespace sortie {

// Shows one weapon of the player's set at a time. While its inventory is open the player stands
// still; it does not open while the player is on a ladder.
class WeaponSelector : public Behaviour {
public:
    static void bind(Binder<WeaponSelector>& b);

    // True hides the current weapon, false shows it again.
    bool hide_weapons() const { return hideweapons_; }
    void set_hide_weapons(bool on);
    int current() const { return current_; }
    GameObject* current_weapon() const;
    // Shows weapon `index` (hiding the others); out-of-range indices are ignored.
    void SelectWeapon(int index);
    void OpenInventory();
    void CloseInventory();
    bool inventory_open() const { return inventory_open_; }

    void start() override;

private:
    void show_current();

    std::vector<Ref<GameObject>> weapons_;
    Ref<GameObject> inventory_panel_;
    int current_ = 0;
    bool hideweapons_ = false;
    bool inventory_open_ = false;
};

// Turns the body with the look axes (yaw) and the camera (pitch). While the player climbs it
// turns the body to face the ladder instead.
class LookScript : public Behaviour {
public:
    static void bind(Binder<LookScript>& b);

    bool climbing() const { return climbing_; }
    void set_climbing(bool on) { climbing_ = on; }
    Vec3 ladder_facing() const { return ladder_facing_; }
    void set_ladder_facing(Vec3 f) { ladder_facing_ = f; }
    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }
    // Turns the view to an absolute heading (spawn points).
    void set_view(float yaw_degrees, float pitch_degrees);
    // Turns the view at an object (cut-scenes, replays): the body's yaw and the camera's pitch.
    void LookAt(GameObject* target);

    void start() override;
    void update() override;

private:
    Ref<GameObject> camera_;
    float sensitivity_ = 2;
    float min_pitch_ = -80;
    float max_pitch_ = 80;
    float turn_speed_ = 4;  // how fast the body turns to the ladder, per second
    bool climbing_ = false;
    Vec3 ladder_facing_{0, 0, 1};
    float yaw_ = 0;
    float pitch_ = 0;
    EulerMemo body_turn_;
    EulerMemo camera_turn_;
    // The look axes of the input last read, held so that a frame walks no names for them.
    const Input* input_ = nullptr;
    Input::AxisId mouse_x_, mouse_y_;
};

// The view's recoil: "dorecoil" with an amount kicks the camera up; it settles back over time.
class CameraRotation : public Behaviour {
public:
    static void bind(Binder<CameraRotation>& b);
    void dorecoil(float amount);
    float kick() const { return kick_; }

    void start() override;
    void late_update() override;

private:
    float degrees_per_unit_ = 0.5f;
    float max_kick_ = 12;
    float recovery_ = 10;  // degrees per second
    float kick_ = 0;
    Quat rest_{1, 0, 0, 0};
    EulerMemo kick_turn_;
};

// Registers WeaponSelector, LookScript, CameraRotation, HeadBob and HeadBobSetting.
void register_weapon_kit_types(TypeRegistry& types);

}  // namespace sortie
