/*
 * Turns the player's height into a point on the ladder's line and hands it to the player's
 * controller on each contact. start fixes the climbing direction and facing; hold reads the two
 * ends afresh and sets the climbing state; leaving the volume or disabling the ladder clears it.
 * The ladder remembers whom it holds so that on_disable can let go without a collider to ask.
 */
#include "missions/ladder1.h"

#include "platform/core/binding.h"

#include <cmath>

#include "missions/playercontroller.h"

namespace sortie {

namespace {
// Ends closer in height than this make a ladder without a slope to follow.
constexpr float kFlat = 1e-5f;
}  // namespace

void Ladder1::bind(Binder<Ladder1>& b) {
    b.field("ladderTop", &Ladder1::ladderTop);
    b.field("ladderBottom", &Ladder1::ladderBottom);
    b.field("direction", &Ladder1::direction);
    b.field("ControllerY", &Ladder1::ControllerY);
    b.field("delta", &Ladder1::delta);
    b.field("lengthDiagonal", &Ladder1::lengthDiagonal);
    b.field("lengthB", &Ladder1::lengthB);
    b.field("wantedX", &Ladder1::wantedX);
    b.field("wantedZ", &Ladder1::wantedZ);
    b.field("wantedLadderposition", &Ladder1::wantedLadderposition);
}

void Ladder1::start() {
    rotation = transform().rotation();
    const Vec3 top = ladderTop->transform().position();
    // For a bottom at (0, 0, 0) and a top at (3, 4, 0) this is (0.6, 0.8, 0). The flat case also
    // keeps coinciding ends from normalizing a zero vector.
    const Vec3 bottom = ladderBottom->transform().position();
    // Ends at one height give no slope to climb along: such a ladder is climbed straight up.
    direction = std::fabs(top.y - bottom.y) < kFlat ? kUp : glm::normalize(top - bottom);
}

playercontroller* Ladder1::climber(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return nullptr;
    // A "Player" collider without a controller (a hit box, a prop) does not climb.
    return other.get_component<playercontroller>();
}

void Ladder1::hold(Collider& other) {
    playercontroller* player = climber(other);
    if (!player) return;
    const Vec3 top = ladderTop->transform().position();
    const Vec3 bottom = ladderBottom->transform().position();
    ControllerY = other.transform().position().y;
    lengthDiagonal = std::sqrt((top.x - bottom.x) * (top.x - bottom.x) +
                               (top.z - bottom.z) * (top.z - bottom.z));
    // Both divisors are checked: the run and the height difference. A vertical ladder has no run,
    // so the player is held over its bottom end.
    if (lengthDiagonal != 0 && std::fabs(top.y - bottom.y) >= kFlat) {
        // With ends (0, 0, 0) and (3, 4, 0) and the player at height 2, delta is 0.5, lengthB 1.5
        // and wantedX 1.5. delta is not clamped, so a height beyond either end continues the line.
        delta = (ControllerY - bottom.y) / (top.y - bottom.y);
        lengthB = lengthDiagonal * delta;
        wantedX = bottom.x + (top.x - bottom.x) * lengthB / lengthDiagonal;
        wantedZ = bottom.z + (top.z - bottom.z) * lengthB / lengthDiagonal;
    } else {
        delta = 0;
        lengthB = 0;
        wantedX = bottom.x;
        wantedZ = bottom.z;
    }
    wantedLadderposition = Vec3(wantedX, ControllerY, wantedZ);
    player->climbdirection = direction;
    player->climbladder = true;
    player->ladderposition = wantedLadderposition;
    // Opposite to the ladder's own forward, using the rotation taken at start: turning the ladder
    // later does not change it.
    player->ladderforward = -(rotation * kForward);
    holding_ = player;
}

void Ladder1::on_trigger_exit(Collider& other) {
    playercontroller* player = climber(other);
    if (!player) return;
    player->climbladder = false;
    if (holding_ == player) holding_.reset();
}

void Ladder1::on_disable() {
    if (playercontroller* player = holding_.get()) player->climbladder = false;
    holding_.reset();
}

}  // namespace sortie
