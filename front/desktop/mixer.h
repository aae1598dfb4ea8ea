#pragma once
// Mixes the voices the game's audio module holds into the speaker's stereo samples.
//
// The game thread publishes what can be heard after each frame; the audio device's thread mixes
// from the latest publication whenever it needs samples. Between publications a voice plays on
// from where the game last placed it, so a slow frame does not stutter the sound. The hand-over
// is a small fixed-size snapshot behind a mutex: the audio thread never allocates and holds the
// lock only for the copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/modules/audio.h"

namespace sortie {

// A clip decoded for the mixer: interleaved stereo frames at the mixer's rate.
struct ClipSamples {
    std::vector<float> stereo;
    std::size_t frames() const { return stereo.size() / 2; }
};

struct MixVoice {
    const ClipSamples* clip = nullptr;
    double position = 0;  // seconds into the clip
    float volume = 0;     // master volume included
    float pitch = 1;
    bool loop = false;
    float pan = 0;  // -1 left only, 0 both sides as the clip has them, 1 right only
};

// The decoded clips a speaker holds, by asset name.
using ClipLibrary = std::map<std::string, ClipSamples, std::less<>>;

// What the game hears, as the voices a mixer plays: a voice whose clip has no samples here (it
// failed to load) is left out. `out` keeps its room between frames, so a frame does not allocate.
void mix_voices(std::span<const Voice> heard, const ClipLibrary& clips, std::vector<MixVoice>& out);

class Mixer {
public:
    // Voices beyond this many at once are not heard (the game never comes near it).
    static constexpr std::size_t kMaxVoices = 64;

    explicit Mixer(int rate) : rate_(rate) {}
    int rate() const { return rate_; }

    // Game thread: what can be heard now. The clips must outlive the mixer.
    void publish(std::span<const MixVoice> voices);
    // Audio thread: writes `frames` stereo frames into `out` (2 x frames floats, -1 to 1).
    void mix(float* out, std::size_t frames);

private:
    struct Snapshot {
        std::array<MixVoice, kMaxVoices> voices{};
        std::size_t count = 0;
    };

    const int rate_;
    std::mutex lock_;
    Snapshot published_;              // guarded by lock_
    bool fresh_ = false;              // guarded by lock_
    Snapshot playing_;                // the audio thread's own
    std::uint64_t frames_since_ = 0;  // mixed since playing_ was published
};

}  // namespace sortie
