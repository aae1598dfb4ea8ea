/*
 * Keeps the playback state of each source and works out from it what would be heard. Enabled
 * sources and listeners enter lists in the module; at the start of a frame the module moves the
 * sources on by real time, and audible() later reads the same state, without changing it, to build
 * voices with volume and pan. The lists hold plain pointers, so a component has to leave them when
 * it is disabled or destroyed.
 */
#include "platform/modules/audio.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <cmath>

namespace sortie {

namespace {
// Real time is summed from float frame times; a clip is over once it is within this of its
// end, so sixty frames of 1/60 s finish a one-second clip.
constexpr double kEndSlack = 1e-7;
// One-shots a source overlaps without touching the heap: a gun firing fast, a voice over a step.
// Made room for as the scene is built, so that neither a first shot in a fight nor a source that
// shows in play (a wreck, a panel) allocates.
constexpr std::size_t kOneShotRoom = 8;
// Sources enabled at once, and listeners, before the lists have to grow.
constexpr std::size_t kSourceRoom = 256;
constexpr std::size_t kListenerRoom = 8;

// The NaN test has to come first: every comparison with a NaN is false, so std::clamp would hand
// it back. `keep` is returned unclamped and must already be in range.
float clamp_volume(float v, float keep) {
    if (std::isnan(v)) return keep;
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

// ---- the module ------------------------------------------------------------------------------

Audio::Audio(Runtime& rt) : Module(rt) {
    sources_.reserve(kSourceRoom);
    listeners_.reserve(kListenerRoom);
}

void Audio::set_master_volume(float volume) {
    master_volume_ = clamp_volume(volume, master_volume_);
}

void Audio::add(AudioSource& s) {
    // A second add changes nothing; a source listed twice would advance twice a frame and be heard
    // twice.
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void Audio::remove(AudioSource& s) {
    auto it = std::find(sources_.begin(), sources_.end(), &s);
    if (it != sources_.end()) sources_.erase(it);
}

void Audio::frame_begin() {
    if (paused_) return;
    // Sound runs on the wall clock: a paused game clock does not hold the music.
    const double dt = runtime().time().unscaled_delta;
    // A frame without time, or with a negative one, must not move a position backwards.
    if (dt <= 0) return;
    // Most sources sit silent between their sounds: nothing of theirs moves.
    for (AudioSource* s : sources_)
        if (s->playing_ || !s->shots_.empty()) s->advance(dt);
}

Placement place_sound(Vec3 offset, Vec3 right, float min_distance, float max_distance,
                      float blend) {
    blend = std::isnan(blend) ? 0.0f : std::clamp(blend, 0.0f, 1.0f);
    // Flat sounds leave before any geometry, so their distances and direction play no part.
    if (blend <= 0) return {};
    const float d = glm::length(offset);
    const float lo = std::max(min_distance, 0.0f);
    // With the distances reversed, say 10 and 2, both become 10: full gain up to 10, silence
    // beyond. The division below is reached only when lo < d < hi, so it never divides by zero.
    const float hi = std::max(max_distance, lo);
    float gain = 1;
    if (d >= hi)
        gain = d > lo ? 0.0f : 1.0f;
    else if (d > lo)
        gain = 1 - (d - lo) / (hi - lo);
    // Closer than a hand's width the direction means nothing: heard in the middle.
    const float r = glm::length(right);
    // The dot product over both lengths is the cosine of the angle to the right-hand axis: offset
    // (3, 0, -3) with right (1, 0, 0) gives 3 / 4.243 = 0.707. Rounding can carry it just past 1,
    // hence the clamp.
    const float pan =
        d > 1e-3f && r > 1e-6f ? std::clamp(glm::dot(offset, right) / (d * r), -1.0f, 1.0f) : 0.0f;
    // Gain 0.8 and pan -1 at blend 0.5 become 1 - 0.2 x 0.5 = 0.9 and -0.5.
    return {1 + (gain - 1) * blend, pan * blend};
}

Placement Audio::placement(const AudioSource& source) const {
    const AudioListener* ears = listener();
    if (!ears || source.spatial_blend_ <= 0 || !source.attached()) return {};
    const Transform& at = ears->transform();
    return place_sound(source.transform().position() - at.position(), at.right(),
                       source.min_distance_, source.max_distance_, source.spatial_blend_);
}

void Audio::audible(std::vector<Voice>& out) const {
    out.clear();
    if (paused_) return;
    for (const AudioSource* s : sources_) {
        if (s->paused_) continue;
        // Worked out once per source: its clip and its one-shots share the same gain and pan.
        const Placement where = placement(*s);
        const float base = s->volume_ * master_volume_ * where.gain;
        // playing_ implies a clip: play() refuses without one, and changing the clip clears the
        // flag.
        if (s->playing_ && base > 0)
            out.push_back(Voice{s, s->clip_.asset, s->position_, base, where.pan, s->pitch_,
                                s->loop_, false});
        for (const AudioSource::Shot& shot : s->shots_) {
            // The scale comes on top of the source's volume: 0.5 x scale 0.5 at full master and
            // gain is heard at 0.25.
            const float v = base * shot.scale;
            if (v > 0)
                out.push_back(
                    Voice{s, shot.clip, shot.position, v, where.pan, s->pitch_, false, true});
        }
    }
}

std::vector<Voice> Audio::audible() const {
    std::vector<Voice> out;
    audible(out);
    return out;
}

// ---- sources ---------------------------------------------------------------------------------

void AudioSource::bind(Binder<AudioSource>& b) {
    b.property("clip", &AudioSource::clip_, &AudioSource::set_clip);
    b.field("loop", &AudioSource::loop_);
    b.property("pitch", &AudioSource::pitch_, &AudioSource::set_pitch);
    b.property("volume", &AudioSource::volume_, &AudioSource::set_volume);
    b.field("playOnAwake", &AudioSource::play_on_awake_);
    b.property("spatialBlend", &AudioSource::spatial_blend_, &AudioSource::set_spatial_blend);
    // The distances are bound without a setter, so reversed or negative values can get in;
    // place_sound() puts them in order.
    b.field("minDistance", &AudioSource::min_distance_);
    b.field("maxDistance", &AudioSource::max_distance_);
    b.method("Play", &AudioSource::play);
    b.method("Stop", &AudioSource::stop);
    b.method("Pause", &AudioSource::pause);
    b.method("UnPause", &AudioSource::resume);
}

void AudioSource::set_clip(ClipRef clip) {
    // Setting the same clip again must not restart or stop it, so the position survives.
    if (clip == clip_) return;
    clip_ = clip;
    playing_ = false;
    position_ = 0;
}

void AudioSource::set_pitch(float pitch) {
    if (std::isnan(pitch)) return;
    // Pitch 0 is allowed: the source still counts as playing while its position stands still.
    pitch_ = std::max(0.0f, pitch);
}

void AudioSource::set_volume(float volume) {
    volume_ = clamp_volume(volume, volume_);
}

void AudioSource::set_spatial_blend(float blend) {
    spatial_blend_ = clamp_volume(blend, spatial_blend_);
}

void AudioSource::set_distances(float min_distance, float max_distance) {
    min_distance_ = min_distance;
    max_distance_ = max_distance;
}

bool AudioSource::can_play(const char* what) {
    if (is_active_and_enabled()) return true;
    // Once per source: a game asking every frame would otherwise fill the log.
    if (attached() && !warned_) {
        // Never reset, and shared by play() and play_one_shot(): whichever is refused first is the
        // one logged.
        warned_ = true;
        runtime().log().write(std::string("Cannot ") + what + " a disabled audio source (on \"" +
                              game_object().name() + "\")");
    }
    return false;
}

void AudioSource::play() {
    if (!can_play("play") || !clip_) return;
    playing_ = true;
    // One-shots held by pause() go on as well, since they share this flag with the clip.
    paused_ = false;
    position_ = 0;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
    shots_.clear();
}

void AudioSource::pause() {
    // Ignored when nothing sounds, otherwise a one-shot started later would be held from its first
    // frame.
    if (playing_ || !shots_.empty()) paused_ = true;
}

void AudioSource::resume() {
    paused_ = false;
}

void AudioSource::play_one_shot(ClipRef clip, float volume_scale) {
    if (!can_play("play a one-shot on") || !clip) return;
    // The shot keeps its own asset, so a later set_clip() does not touch it. A NaN scale counts as
    // 1. On a paused source the shot waits, as paused_ is not cleared here.
    shots_.push_back(Shot{clip.asset, 0, clamp_volume(volume_scale, 1)});
}

bool AudioSource::is_playing() const {
    return !paused_ && (playing_ || !shots_.empty());
}

float AudioSource::master() const {
    // module_ is set only between enabling and disabling; outside that the module is looked up,
    // and without one the master counts as 1.
    if (module_) return module_->master_volume();
    Audio* a = attached() ? runtime().module<Audio>() : nullptr;
    return a ? a->master_volume() : 1.0f;
}

float AudioSource::effective_volume() const {
    return volume_ * master();
}

void AudioSource::advance(double seconds) {
    if (paused_) return;
    // Seconds of clip, not of real time: 1/60 s at pitch 2 moves 1/30 s. A pitch change also
    // affects one-shots already under way.
    const double step = seconds * pitch_;
    if (playing_) {
        const double length = clip_.asset->length;
        position_ += step;
        if (position_ + kEndSlack >= length) {
            // A loop of length 0 ends like any other clip, as fmod by 0 would give a NaN position.
            if (loop_ && length > 0) {
                // fmod rather than one subtraction, since a long frame can pass several rounds:
                // 1.2 s into a 0.5 s clip becomes 0.2.
                position_ = std::fmod(position_, length);
                // When the slack ended the round early, fmod leaves the position just short of the
                // end; without this the next step would count the same end again.
                if (length - position_ <= kEndSlack) position_ = 0;
            } else {
                playing_ = false;
                position_ = 0;
            }
        }
    }
    for (Shot& s : shots_)
        s.position += step;
    shots_.erase(
        std::remove_if(shots_.begin(), shots_.end(),
                       [](const Shot& s) { return s.position + kEndSlack >= s.clip->length; }),
        shots_.end());
}

AudioSource::AudioSource() {
    shots_.reserve(kOneShotRoom);
}

void AudioSource::on_enable() {
    module_ = runtime().module<Audio>();
    if (module_) module_->add(*this);
    // Applies on every enabling, not just the first. Without a module the source is marked as
    // playing but nothing advances it.
    if (play_on_awake_ && clip_) play();
}

void AudioSource::on_disable() {
    // Clears the one-shots and the position too, so enabling the source again does not pick up old
    // sounds.
    stop();
    if (module_) module_->remove(*this);
    module_ = nullptr;
}

void AudioSource::on_destroy() {
    if (module_) module_->remove(*this);
    module_ = nullptr;
}

// ---- the listener ----------------------------------------------------------------------------

void AudioListener::on_enable() {
    module_ = runtime().module<Audio>();
    if (!module_) return;
    auto& list = module_->listeners_;
    // Taken out before being appended, so the listener appears once and ends up last, where
    // listener() looks.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
}

void AudioListener::on_disable() {
    on_destroy();
}

void AudioListener::on_destroy() {
    if (!module_) return;
    auto& list = module_->listeners_;
    // Removing the last entry hands hearing back to the listener enabled before it. A second call
    // finds module_ null and does nothing.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    module_ = nullptr;
}

void register_audio_types(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource");
    types.add<AudioListener>("AudioListener");
}

}  // namespace sortie
