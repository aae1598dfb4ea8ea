#pragma once
// The player's guns: a Weapon per gun and the WeaponSet that holds them in the shop's gun order
// (gun index N of the set is gun N of the shop and of "SelectedGun").
//
//   Player (tag "Player", WeaponSet, PlayerBody, the movement controller)
//     +- Camera                       (the view; CameraRotation takes "dorecoil")
//          +- Pistol   Weapon          gun 0
//          +- Rifle    Weapon          gun 1
//
// A shot is one ray from the camera along its forward direction, over the gun's `range`, through
// the layers of `hitMask`; trigger volumes and character capsules (the player's own, an enemy's)
// do not stop it, so characters are hit through their hit zones.

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class AudioSource;
class HitMarker;
class ShotEffects;

class Input;
class Image;
class Text;

// One gun. While drawn (shown) it fires when the "Fire1" button is held, or by itself while the
// live mission's auto-fire is on and its aim ray finds an object tagged "Flesh" or "metal";
// never while reloading, while the player runs, or faster than `fireInterval`. An empty
// magazine starts a reload by itself.
//
// The gun in hand asks the overlay for a crosshair every frame its HUD shows the `crosshair`
// image: at that image's place and in its colour (white, red while auto-fire aims at a target).
// The image itself only keeps the place and the colour; it is faded out so that the screen shows
// the overlay's crisp crosshair rather than a square behind it.
//
// What a shot does to what it hits: an enemy's hit zone takes the damage times the zone's
// multiplier (see HitZone); anything else gets "Damage" with `damage`, sent to the hit object
// and its ancestors (Destroyable, Enemy, or any behaviour binding "Damage"; none is required).
// Every shot sends "dorecoil" with `recoil` to the camera's object.
//
// What the player sees and hears of it (all optional scene data): each shot plays `shotSound`,
// shows `muzzleFlash` (a light and a bright quad at the muzzle) for `flashTime`, kicks `model`
// (the gun's looks) back, leaves a tracer from the muzzle and, on a wall, a mark (`effects`),
// and shows the crosshair's `hitMarker` when it found an enemy. A reload dips `model` and brings
// it back over the reload time. `ammoText` shows the rounds left in the magazine.
class Weapon : public Behaviour {
public:
    static void bind(Binder<Weapon>& b);

    // Starts a reload unless one runs or the magazine is full.
    void Reload();

    int ammo() const { return ammo_; }
    bool reloading() const { return reloading_; }
    int shots_fired() const { return shots_fired_; }
    float range() const { return range_; }

    // How far into the reload the gun is, 0 to 1 (0 when not reloading).
    float reload_progress() const;
    bool flash_shown() const;

    void awake() override;
    void start() override;
    void on_enable() override;
    void update() override;
    void on_gui(Overlay& overlay) override;

private:
    bool aim_finds_target();
    void try_fire();
    void fire();
    std::optional<RaycastHit> cast(Vec3 origin, Vec3 direction);
    void deliver(const RaycastHit& hit);
    void show_shot(const Transform& cam, const std::optional<RaycastHit>& hit);
    void pose_model();
    void show_ammo();

    float damage_ = 25;
    float fire_interval_ = 0.15f;
    float range_ = 100;
    std::int32_t magazine_size_ = 30;
    float reload_time_ = 1.5f;
    std::int32_t ammo_ = -1;  // below 0: a full magazine at wake-up
    float recoil_ = 1;
    Ref<GameObject> camera_;
    Ref<Image> crosshair_;
    // Heard at every shot, from the weapon's own source (a gun without either fires silently).
    Ref<AudioSource> audio_;
    ClipRef shot_sound_;
    std::int32_t hit_mask_ = -1;
    Ref<GameObject> muzzle_flash_;
    float flash_time_ = 0.05f;
    Ref<GameObject> model_;
    float reload_dip_ = 0.05f;  // metres down at the bottom of the reload
    float reload_tilt_ = -20;   // degrees the muzzle turns down (negative: up) with it
    float reload_roll_ = 35;    // degrees the gun rolls onto its side to show its magazine
    float kick_back_ = 0.03f;   // metres the gun jumps back at a shot
    Ref<Text> ammo_text_;
    Ref<ShotEffects> effects_;
    Ref<HitMarker> hit_marker_;

    Input* input_ = nullptr;
    Physics* physics_ = nullptr;
    Ref<GameObject> player_;
    bool reloading_ = false;
    // The count as last formatted, so that a frame whose count has not moved formats nothing.
    char count_line_[24] = {};
    std::size_t count_length_ = 0;
    std::int32_t counted_ammo_ = -1;
    std::int32_t counted_magazine_ = -1;
    double reload_done_ = 0;
    double flash_until_ = 0;
    double last_shot_ = -1e9;
    Vec3 model_rest_position_{0, 0, 0};
    Quat model_rest_rotation_{1, 0, 0, 0};
    double next_fire_ = -std::numeric_limits<double>::infinity();  // never fired
    int shots_fired_ = 0;
};

// The player's guns, in gun order. Which of them the player holds is the shop's business, kept in
// the saved data: gun N is held when the int key `ownedKeyPrefix` + N + `ownedKeySuffix` holds
// exactly `ownedValue` ("Gun4Purchased" = 1 by default); any other value or type is not held, and
// gun 0 is always held. When it starts (with the mission scene) it draws gun "SelectedGun" from
// the saved data if the player holds it, else gun 0, and logs the fall-back.
//
// Drawing shows that gun's object and hides the others. With the weapon kit's WeaponSelector on
// the same object it draws through the selector instead (so the selector's hide-weapons flag
// keeps working); both then list the same objects in the same order.
class WeaponSet : public Behaviour {
public:
    static void bind(Binder<WeaponSet>& b);

    // Draws gun `index`; refused (logged) for a gun the player does not hold or the set lacks.
    void Draw(int index);
    bool holds(int index) const;
    int current() const { return current_; }
    Weapon* current_weapon() const;

    void start() override;

private:
    std::vector<Ref<Weapon>> weapons_;
    std::string owned_key_prefix_ = "Gun";
    std::string owned_key_suffix_ = "Purchased";
    std::int32_t owned_value_ = 1;
    std::int32_t current_ = -1;
};

}  // namespace sortie
