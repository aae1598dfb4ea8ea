/*
 * Shows one of three marks for a short time and plays its sound. start() hides them all, show()
 * switches one on and sets the time to hide it, and update() switches it off once that time has
 * come. A show() before then replaces the mark and starts the wait afresh.
 */
#include "kits/shooter/hit_marker.h"

#include "platform/modules/audio.h"

namespace sortie {

void HitMarker::bind(Binder<HitMarker>& b) {
    b.field("hit", &HitMarker::hit_);
    b.field("head", &HitMarker::head_);
    b.field("kill", &HitMarker::kill_);
    b.field("audio", &HitMarker::audio_);
    b.field("hitSound", &HitMarker::hit_sound_);
    b.field("headSound", &HitMarker::head_sound_);
    b.field("killSound", &HitMarker::kill_sound_);
    b.field("showTime", &HitMarker::show_time_);
    b.field("killTime", &HitMarker::kill_time_);
}

GameObject* HitMarker::mark_of(HitMark kind) const {
    switch (kind) {
        case HitMark::Hit:
            return hit_.get();
        case HitMark::Head:
            return head_.get();
        case HitMark::Kill:
            return kill_.get();
    }
    return nullptr;
}

void HitMarker::start() {
    for (HitMark k : {HitMark::Hit, HitMark::Head, HitMark::Kill})
        if (GameObject* m = mark_of(k)) m->set_active(false);
}

void HitMarker::show(HitMark kind) {
    // Sets all three, so a mark still up from an earlier call goes off: a kill right after a hit
    // leaves only the kill mark.
    for (HitMark k : {HitMark::Hit, HitMark::Head, HitMark::Kill})
        if (GameObject* m = mark_of(k)) m->set_active(k == kind);
    kind_ = kind;
    shown_ = true;
    // A kill is worth a longer look than a hit.
    hide_at_ = time().time + (kind == HitMark::Kill ? kill_time_ : show_time_);
    const ClipRef sound = kind == HitMark::Kill   ? kill_sound_
                          : kind == HitMark::Head ? head_sound_
                                                  : hit_sound_;
    // Without a sound or a source that can play, the mark still shows.
    if (AudioSource* a = audio_.get(); a && sound && a->is_active_and_enabled())
        a->play_one_shot(sound);
}

bool HitMarker::showing(HitMark kind) const {
    return shown_ && kind_ == kind;
}

void HitMarker::update() {
    if (!shown_ || time().time < hide_at_) return;
    shown_ = false;
    if (GameObject* m = mark_of(kind_)) m->set_active(false);
}

}  // namespace sortie
