#pragma once
// The first-person player body: walking, running, crouching, jumping under gravity, ladders,
// fall and hit damage with regeneration, its sounds, and the weapon's and head's animation
// parameters. It sits on the player's object next to the character capsule and the weapon kit's
// look script and weapon selector; "Damage" messages reach it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "kits/weapons/player_motion.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"
#include "platform/modules/animation.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"

namespace sortie {

class Input;

class playercontroller : public Behaviour, public PlayerMotion {
public:
    static void bind(Binder<playercontroller>& b);

    // ---- settings (scene data) ----
    bool respondstoInput = true;
    Ref<GameObject> mycamera;  // its yaw steers movement; its local height follows the posture
    float jumpHeight = 2;      // upward speed at take-off, units per second
    float jumpinterval = 1.5f;
    float regen = 100;  // hit points per second while below the maximum
    Ref<Text> healthtext;
    std::vector<ClipRef> hurtsounds;  // slot 0 holds the clip played last
    Ref<Graphic> painflashtexture;
    Ref<GameObject> recoilCamera;
    float gravity = 20;
    float normalspeed = 4;
    float runspeed = 8;
    float crouchspeed = 1;
    float normalHeight = 2;
    float crouchHeight = 1;
    float camerahighposition = 1.75f;
    float cameralowposition = 0.9f;
    float dampTime = 2;
    float climbspeed = 2;
    float falldamage = 0;  // per second of air time, applied twice over on landing
    float falltreshold = 2;
    PrefabRef Deadplayer;
    Ref<GameObject> weaponroot;
    Ref<GameObject> head;
    // Layers the headroom ray tests, one bit per layer; -1 is every layer. The player's own
    // colliders never count as a ceiling.
    std::int32_t mask = -1;
    Ref<AudioSource> myAudioSource;   // footsteps, climbing, take-off
    Ref<AudioSource> myAudioSource2;  // leaving the ground, landing, hurt
    ClipRef walkloop, runloop, crouchloop, climbloop, jumpclip, landclip;

    // ---- state (read, and some written, by the weapon kit and the ladders) ----
    float hitpoints = 1000;
    float maxhitpoints = 1000;
    float speed = 0;  // chosen in the last frame
    bool crouching = false;
    bool running = false;
    bool canrun = true;
    bool canrun2 = true;
    bool canclimb = true;
    float nextjump = 1.2f;  // clock time after which a jump is allowed
    float airTime = 0;
    bool prevGrounded = false;
    float nextcheck = 0;  // clock time after which a landing sound may play
    float cameranextposition = 0;
    Vec3 forward{0, 0, 1};
    Vec3 right{1, 0, 0};
    Vec3 moveDirection{0, 0, 0};  // units per second
    Vec3 targetDirection{0, 0, 0};
    Vec3 targetVelocity{0, 0, 0};
    Vec3 addVector{0, 0, 0};
    Vec3 localvelocity{0, 0, 0};  // x right, y up, z forward
    // Written by Ladder1.
    bool climbladder = false;
    Vec3 ladderposition{0, 0, 0};
    Vec3 ladderforward{0, 0, 1};
    Vec3 climbdirection{0, 1, 0};

    // Takes `amount` hit points off, kicks the recoil camera and plays a hurt sound. Non-finite
    // amounts are ignored.
    void Damage(float amount);

    // PlayerMotion, for the weapon kit.
    bool motion_running() const override { return running; }
    bool motion_climbing() const override { return climbladder; }
    void set_motion_responds_to_input(bool on) override { respondstoInput = on; }
    bool motion_grounded() const override { return prevGrounded; }
    float motion_speed() const override { return glm::length(localvelocity); }
    float motion_health() const override {
        return maxhitpoints > 0 ? hitpoints / maxhitpoints : 0.0f;
    }

    void awake() override;
    void start() override;
    void update() override;

private:
    void cache_references();
    void turn_heading();
    void climb(float v);
    void walk(CharacterController& body, float h, float v, double now, float dt);
    void take_posture(CharacterController& body);
    void try_jump(double now);
    void play_footsteps();
    void choose_speed();
    void die_if_dead();
    float camera_height(float dt) const;
    void animate(bool grounded);
    void ground_transitions(bool grounded, double now);
    void crouchcheck();
    void show_health();
    void play_hurt_sound();
    void set_jump_parameter(bool on);

    float axis(Input::AxisId id) const;
    bool held(const char* button) const;
    bool pressed(const char* button) const;

    Ref<CharacterController> capsule_;
    Ref<Animator> weapon_animator_;
    Ref<Animator> head_animator_;
    Ref<WeaponSelector> selector_;
    Ref<LookScript> look_;
    Input* input_ = nullptr;
    // The steering view's rotation last read, the yaw it gives and that yaw as a turn.
    Quat heading_of_{1, 0, 0, 0};
    float heading_yaw_ = 0;
    bool heading_known_ = false;
    EulerMemo heading_turn_;
    Input::AxisId horizontal_, vertical_;
    Physics* physics_ = nullptr;
    std::vector<RaycastHit> hits_;  // headroom ray, kept between casts
    // The health line as last formatted, and the value it shows (NaN: none yet).
    double health_counted_ = std::numeric_limits<double>::quiet_NaN();
    char health_line_[32] = {};
    std::size_t health_length_ = 0;
};

}  // namespace sortie
