#pragma once
// A blast set off where its object appears (a barrel's remains, a grenade): it pushes every rigid
// body in reach, hands everything in reach the same "Damage", plays one of its clips and clears
// itself away after a while.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class AudioSource;

class explosionForce : public Behaviour {
public:
    static void bind(Binder<explosionForce>& b);
    // The bodies are thrown up as well as away, as a blast from the ground throws them.
    static constexpr float kUpwardLift = 3;

    float radius = 5;
    float power = 200;
    float waitTime = 5;
    float damage = 150;
    // Slot 0 holds the clip played last, so that no blast sounds like the one before it.
    std::vector<ClipRef> explodeSounds;
    Vec3 myrotation{0, 0, 0};

    void start() override;
    // The scheduled clean-up: removes the blast's object.
    void Remove();

private:
    void play_sound();
    void blast();

    Ref<AudioSource> myaudio;
};

}  // namespace sortie
