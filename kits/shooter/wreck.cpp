#include "kits/shooter/wreck.h"

#include <algorithm>

#include "platform/core/math.h"
#include "platform/modules/audio.h"
#include "platform/modules/physics.h"

namespace sortie {

void Wreck::bind(Binder<Wreck>& b) {
    b.field("sparks", &Wreck::sparks_);
    b.field("audio", &Wreck::audio_);
    b.field("sparkSound", &Wreck::spark_sound_);
    b.field("sparkTime", &Wreck::spark_time_);
    b.field("gravity", &Wreck::gravity_);
    b.field("tumble", &Wreck::tumble_);
    b.field("restHeight", &Wreck::rest_height_);
    b.field("landed", &Wreck::landed_);
}

void Wreck::start() {
    started_ = time().time;
    const Vec3 here = transform().position();
    ground_y_ = here.y - max_drop_;
    // Solid ground only: the camera's own view volume is a trigger and does not hold it up.
    if (Physics* p = runtime().module<Physics>())
        if (auto hit = p->raycast(here, -kUp, max_drop_, kAllLayers, QueryTriggers::Ignore))
            ground_y_ = hit->point.y;
    if (AudioSource* a = audio_.get(); a && spark_sound_ && a->is_active_and_enabled())
        a->play_one_shot(spark_sound_);
}

void Wreck::spark(bool on) {
    for (const Ref<GameObject>& s : sparks_)
        if (GameObject* g = s.get()) {
            // Each bit flickers on its own: about half of them show in any one frame.
            const bool show = on && runtime().random().value() < 0.5f;
            if (g->active_self() != show) g->set_active(show);
        }
}

void Wreck::update() {
    const float dt = time().delta;
    if (sparking_) {
        sparking_ = time().time - started_ < spark_time_;
        spark(sparking_);
    }
    if (landed_ || dt <= 0) return;
    speed_ += gravity_ * dt;
    Vec3 p = transform().position();
    p.y -= speed_ * dt;
    roll_ += tumble_ * dt;
    if (p.y <= ground_y_ + rest_height_) {
        p.y = ground_y_ + rest_height_;
        landed_ = true;
        roll_ = 90;  // comes to rest on its side
    }
    transform().set_position(p);
    const float yaw = transform().euler_angles().y;
    transform().set_rotation(euler_to_quat({roll_ * 0.3f, yaw, roll_}));
}

}  // namespace sortie
