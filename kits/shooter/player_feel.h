#pragma once
// What the player feels of being shot: where the shot came from, and how close to death they are.
//
//   Player               HitDirection{mark: Canvas/Controls/HitDirection}  hears "HitFrom"
//   Canvas/LowHealth     LowHealthEdges (a full-screen image dark at its edges)

#include <cstdint>

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class Graphic;
class PlayerMotion;
class RectTransform;

// On the player's object. An enemy that hits the player sends "HitFrom" with itself; for
// `showTime` after that the `mark` stands on a ring of `radius` pixels around the crosshair on
// the side the shot came from (up: ahead, right: to the right, down: behind), following the
// player's turns, and fades over its last third.
class HitDirection : public Behaviour {
public:
    static void bind(Binder<HitDirection>& b);

    void HitFrom(GameObject* shooter);
    bool showing() const { return showing_; }
    // Degrees from the player's facing to the shooter, clockwise seen from above (90: right).
    float bearing() const { return bearing_; }

    void start() override;
    void update() override;

private:
    void place();

    Ref<GameObject> mark_;
    float radius_ = 150;
    float show_time_ = 1;

    Ref<GameObject> shooter_;
    Vec3 from_{0, 0, 0};
    double shown_at_ = 0;
    float bearing_ = 0;
    bool showing_ = false;
};

// Darkens the screen's edges as the player's health falls below `threshold` of its maximum
// (fully dark at `fullAt`), and lets them clear as it recovers. It reads the health of the
// movement controller on the object tagged "Player"; with no player left the edges stay as they
// were.
class LowHealthEdges : public Behaviour {
public:
    static void bind(Binder<LowHealthEdges>& b);

    // 0 (clear) to 1 (fully dark): where the edges are heading now.
    float darkness() const { return darkness_; }

    void start() override;
    void update() override;

private:
    float threshold_ = 0.5f;
    float full_at_ = 0.15f;
    float fade_ = 0.3f;  // seconds to follow a change

    Ref<Graphic> graphic_;
    Ref<GameObject> player_;
    // The player's motion as last found on the player's own object, kept while that object's
    // components stay as they were (a search through its components every frame is not free).
    PlayerMotion* motion_ = nullptr;
    Ref<GameObject> motion_owner_;
    std::uint32_t motion_version_ = 0;
    float darkness_ = -1;
};

}  // namespace sortie
