#include "front/desktop/mixer.h"

#include <algorithm>
#include <cmath>

namespace sortie {

void mix_voices(std::span<const Voice> heard, const ClipLibrary& clips,
                std::vector<MixVoice>& out) {
    out.clear();
    for (const Voice& v : heard) {
        if (!v.clip) continue;
        const auto it = clips.find(std::string_view(v.clip->name));
        if (it == clips.end()) continue;
        out.push_back(MixVoice{&it->second, v.position, v.volume, v.pitch, v.loop, v.pan});
    }
}

void Mixer::publish(std::span<const MixVoice> voices) {
    const std::size_t n = std::min(voices.size(), kMaxVoices);
    std::lock_guard<std::mutex> hold(lock_);
    std::copy_n(voices.begin(), n, published_.voices.begin());
    published_.count = n;
    fresh_ = true;
}

void Mixer::mix(float* out, std::size_t frames) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (fresh_) {
            playing_ = published_;
            fresh_ = false;
            frames_since_ = 0;
        }
    }
    std::fill_n(out, frames * 2, 0.0f);
    const double rate = rate_;
    for (std::size_t v = 0; v < playing_.count; ++v) {
        const MixVoice& voice = playing_.voices[v];
        if (!voice.clip || voice.clip->frames() == 0 || voice.volume <= 0) continue;
        const std::vector<float>& s = voice.clip->stereo;
        const double length = static_cast<double>(voice.clip->frames());
        // Where the game placed the voice, played on for as long as this snapshot has sounded.
        double at = voice.position * rate + static_cast<double>(frames_since_) * voice.pitch;
        // A balance, not a constant-power law: a centred voice plays exactly as its clip is, and
        // a voice to one side fades out of the far ear.
        const float pan = std::clamp(voice.pan, -1.0f, 1.0f);
        const float left = voice.volume * std::min(1.0f, 1 - pan);
        const float right = voice.volume * std::min(1.0f, 1 + pan);
        for (std::size_t f = 0; f < frames; ++f, at += voice.pitch) {
            if (at >= length) {
                if (!voice.loop) break;
                at = std::fmod(at, length);
            }
            const auto i = static_cast<std::size_t>(at);
            out[2 * f] += s[2 * i] * left;
            out[2 * f + 1] += s[2 * i + 1] * right;
        }
    }
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    frames_since_ += frames;
}

}  // namespace sortie
