#pragma once
// What the weapon and shooter kits need to know of the player's movement, and the one switch
// they may turn. The game's movement controller provides it; the kits find it on the player's
// object, so they compile without the game's headers.

namespace sortie {

class GameObject;

class PlayerMotion {
public:
    // True while the player runs (weapons do not fire while running).
    virtual bool motion_running() const = 0;
    // True while the player is on a ladder (the weapon inventory does not open).
    virtual bool motion_climbing() const = 0;
    // Whether horizontal movement follows input (the inventory freezes it while open).
    virtual void set_motion_responds_to_input(bool on) = 0;
    // What the view's feel reads: standing on the ground after the last move, the body's speed
    // (units per second), and health as a share of its maximum (1 full, 0 or below dead).
    virtual bool motion_grounded() const = 0;
    virtual float motion_speed() const = 0;
    virtual float motion_health() const = 0;

protected:
    ~PlayerMotion() = default;
};

// The movement of `o` (searching the object, then its ancestors), or nullptr.
PlayerMotion* find_player_motion(GameObject& o);

}  // namespace sortie
