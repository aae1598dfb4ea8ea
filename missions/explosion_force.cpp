/*
 * Runs the whole blast from start: it orients the object, schedules its removal, plays a clip and
 * then applies push and damage once. Nothing repeats per frame, so the object lives on for
 * waitTime only to let the sound finish or the remains show. Without an audio source or clips the
 * blast is silent but still pushes and damages.
 */
#include "missions/explosion_force.h"

#include <utility>

#include "platform/core/binding.h"
#include "platform/modules/audio.h"
#include "platform/modules/physics.h"

namespace sortie {

void explosionForce::bind(Binder<explosionForce>& b) {
    b.field("radius", &explosionForce::radius);
    b.field("power", &explosionForce::power);
    b.field("waitTime", &explosionForce::waitTime);
    b.field("damage", &explosionForce::damage);
    b.field("explodeSounds", &explosionForce::explodeSounds);
    b.field("myrotation", &explosionForce::myrotation);
    b.method("Remove", &explosionForce::Remove);
}

void explosionForce::start() {
    transform().set_euler_angles(myrotation);
    myaudio = get_component<AudioSource>();
    // With the default waitTime the object goes after 5 seconds.
    invoke("Remove", waitTime);
    play_sound();
    blast();
}

void explosionForce::Remove() {
    runtime().destroy(game_object());
}

void explosionForce::play_sound() {
    AudioSource* audio = myaudio.get();
    if (!audio || explodeSounds.empty()) return;
    // With a single clip there is nothing to alternate with: it plays every time.
    const std::size_t n = explodeSounds.size();
    // Slot 0 is left out of the draw: three clips give slot 1 or 2. The upper bound has to be
    // exclusive for the index to stay inside the list.
    const std::size_t i =
        n < 2 ? 0 : static_cast<std::size_t>(runtime().random().range(1, static_cast<int>(n)));
    audio->set_clip(explodeSounds[i]);
    // The pitch lies between 0.9 and 1: a random value of 0.5 gives 0.95.
    audio->set_pitch(0.9f + 0.1f * runtime().random().value());
    audio->set_loop(false);
    audio->play();
    std::swap(explodeSounds[i], explodeSounds[0]);
}

void explosionForce::blast() {
    Physics* physics = runtime().module<Physics>();
    if (!physics) return;
    const Vec3 centre = transform().position();
    // Receivers may destroy themselves or set off further blasts: hold the colliders by handle.
    std::vector<Ref<Collider>> found;
    for (Collider* c : physics->overlap_sphere(centre, radius))
        found.emplace_back(c);
    for (const Ref<Collider>& ref : found) {
        Collider* c = ref.get();
        if (!c) continue;
        if (auto* body = c->game_object().get_component<RigidBody>())
            body->add_explosion_force(power, centre, radius, kUpwardLift);
        // Walks from the collider's object up through its ancestors, so a handler on a root hears
        // a hit on a child's collider. This runs per collider: a root with two child colliders in
        // reach is sent 150 twice by default.
        for (Transform* t = &c->transform(); t; t = t->parent())
            runtime().send_message(t->game_object(), "Damage", Arg::of(damage));
    }
}

}  // namespace sortie
