#pragma once
// The crosshair's answer to a shot that found an enemy: a hit mark, a distinct one for a head
// hit, a third for a kill, each shown for a moment with its own short sound.
//
//   Canvas/Controls/HitMarker   HitMarker{hit, head, kill: the three images' objects}

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class AudioSource;

enum class HitMark { Hit, Head, Kill };

class HitMarker : public Behaviour {
public:
    static void bind(Binder<HitMarker>& b);

    // Shows `kind`'s mark in place of any other and plays its sound.
    void show(HitMark kind);
    // The mark on show, if any.
    bool showing(HitMark kind) const;

    void start() override;
    void update() override;

private:
    GameObject* mark_of(HitMark kind) const;

    Ref<GameObject> hit_;
    Ref<GameObject> head_;
    Ref<GameObject> kill_;
    Ref<AudioSource> audio_;
    ClipRef hit_sound_;
    ClipRef head_sound_;
    ClipRef kill_sound_;
    float show_time_ = 0.25f;
    float kill_time_ = 0.5f;

    double hide_at_ = 0;
    bool shown_ = false;
    HitMark kind_ = HitMark::Hit;
};

}  // namespace sortie
