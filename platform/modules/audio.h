#pragma once
// Sound: sources on scene objects play clips (assets with a length); the Audio module holds the
// two global controls, the master volume and the global pause, and advances playback in real
// time at the start of every frame. Nothing reaches a speaker: the module keeps what a speaker
// would be playing (which clips, how loud, how far in), and front ends and tests read that.
//
// A source plays while it is enabled on a shown object; disabling or hiding it stops it.
//
// Positional sound is worked out here, not in a speaker: a source with a spatial blend above 0
// is heard from where it stands relative to the listener (the last AudioListener enabled), as a
// gain and a pan on its voices. Every front end reads the same two numbers, so the window and
// the web page sound alike.

#include <span>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class AudioSource;
class AudioListener;

// How a source is heard from a listener: `gain` multiplies its volume, `pan` places it between
// the ears (-1 left, 1 right).
struct Placement {
    float gain = 1;
    float pan = 0;
};

// One sound as a speaker plays it.
struct Voice {
    const AudioSource* source = nullptr;
    const Asset* clip = nullptr;
    double position = 0;  // seconds into the clip
    float volume = 0;     // source volume x one-shot scale x master volume x distance gain
    float pan = 0;        // -1 hard left, 0 centre, 1 hard right
    float pitch = 1;
    bool loop = false;
    bool one_shot = false;
};

class Audio : public Module {
public:
    explicit Audio(Runtime& rt);

    // 0 to 1; values outside are clamped, a NaN is ignored.
    float master_volume() const { return master_volume_; }
    void set_master_volume(float volume);
    // While paused, every source keeps its place and nothing advances; sources still count as
    // playing, and what is started meanwhile starts when the pause ends.
    bool paused() const { return paused_; }
    void set_paused(bool on) { paused_ = on; }

    // Enabled sources on shown objects, in the order they were enabled.
    std::span<AudioSource* const> sources() const { return sources_; }
    // What can be heard now: playing voices with a volume above 0, none while paused. Fills
    // `out` (cleared first), so a front end polling every frame reuses its storage.
    void audible(std::vector<Voice>& out) const;
    std::vector<Voice> audible() const;

    // The ears: the listener enabled last, or nullptr (then every sound is heard flat).
    const AudioListener* listener() const {
        return listeners_.empty() ? nullptr : listeners_.back();
    }
    // Where `source` is heard from the current listener (gain 1, pan 0 without one, or for a
    // source whose spatial blend is 0).
    Placement placement(const AudioSource& source) const;

    void frame_begin() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void add(AudioSource& s);
    void remove(AudioSource& s);

    float master_volume_ = 1;
    bool paused_ = false;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
};

// Gain and pan of a sound at `offset` from a listener whose right-hand direction is `right`:
// full within `min_distance`, falling linearly to silence at `max_distance`; panned by the
// sideways share of the direction; both blended towards flat (gain 1, pan 0) as `blend` goes
// from 1 to 0.
Placement place_sound(Vec3 offset, Vec3 right, float min_distance, float max_distance, float blend);

// The ears of the scene, on the camera the player hears through.
class AudioListener : public Behaviour {
public:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    Audio* module_ = nullptr;
};

class AudioSource : public Behaviour {
public:
    AudioSource();
    static void bind(Binder<AudioSource>& b);

    ClipRef clip() const { return clip_; }
    // A different clip stops what the source was playing (one-shots go on).
    void set_clip(ClipRef clip);
    bool loop() const { return loop_; }
    void set_loop(bool on) { loop_ = on; }
    // Playback rate: 1 is normal, 2 plays twice as fast and ends in half the time.
    float pitch() const { return pitch_; }
    void set_pitch(float pitch);
    // 0 to 1, clamped.
    float volume() const { return volume_; }
    void set_volume(float volume);
    bool play_on_awake() const { return play_on_awake_; }
    void set_play_on_awake(bool on) { play_on_awake_ = on; }
    // 0: heard flat wherever it is (music, the HUD's sounds); 1: heard from where it stands.
    float spatial_blend() const { return spatial_blend_; }
    void set_spatial_blend(float blend);
    // Metres: full volume within min_distance, silent from max_distance on.
    float min_distance() const { return min_distance_; }
    float max_distance() const { return max_distance_; }
    void set_distances(float min_distance, float max_distance);

    // Plays the clip from its start (also when it was playing or paused). Refused (logged) while
    // the source is disabled or hidden; nothing happens without a clip.
    void play();
    // Stops the clip and every one-shot; the next play starts from the beginning.
    void stop();
    // Holds the clip and the one-shots where they are; resume() goes on from there.
    void pause();
    void resume();
    // Plays `clip` once over whatever the source plays, at volume x `volume_scale`, without
    // changing the source's own clip.
    void play_one_shot(ClipRef clip, float volume_scale = 1);

    // The clip or a one-shot is sounding (or held by the global pause); false once a clip that
    // does not loop has run its length divided by the pitch, in real time.
    bool is_playing() const;
    bool is_paused() const { return paused_; }
    // Seconds into the source's own clip.
    double time() const { return position_; }
    // volume x master volume (the source's own clip).
    float effective_volume() const;
    std::size_t one_shots_playing() const { return shots_.size(); }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class Audio;
    struct Shot {
        const Asset* clip;
        double position;
        float scale;
    };
    bool can_play(const char* what);
    void advance(double seconds);
    float master() const;

    ClipRef clip_;
    bool loop_ = false;
    float pitch_ = 1;
    float volume_ = 1;
    bool play_on_awake_ = true;
    float spatial_blend_ = 0;
    float min_distance_ = 1;
    float max_distance_ = 50;

    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0;
    PoolVector<Shot> shots_;
    Audio* module_ = nullptr;
    bool warned_ = false;
};

// Registers AudioSource and AudioListener.
void register_audio_types(TypeRegistry& types);

}  // namespace sortie
