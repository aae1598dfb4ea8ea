/*
 * Turns the bytes of a RIFF WAVE file into interleaved float stereo at the caller's rate. One pass
 * over the chunks collects the format and the place of the samples; only then are they checked
 * together and resampled by linear interpolation. A refusal returns false with a reason and leaves
 * the output untouched.
 */
#include "front/web/wav.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace sortie {

namespace {

std::uint32_t u32(const unsigned char* p) {
    // The top byte is widened first because shifting it by 24 as an int could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool decode_wav_bytes(const std::vector<unsigned char>& b, int rate, ClipSamples& out,
                      std::string& why) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        why = "not a RIFF WAVE file";
        return false;
    }
    int channels = 0, bits = 0;
    std::uint32_t source_rate = 0;
    const unsigned char* data = nullptr;
    std::size_t data_bytes = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
        const std::size_t size = u32(&b[at + 4]);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot wrap, whereas
        // body + size could where size_t has 32 bits.
        if (size > b.size() - body) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        // A shorter format chunk is passed over, which leaves channels at 0 and fails the check
        // after the loop.
        if (id == "fmt " && size >= 16) {
            if (u16(&b[body]) != 1) {
                why = "not PCM";
                return false;
            }
            channels = u16(&b[body + 2]);
            source_rate = u32(&b[body + 4]);
            bits = u16(&b[body + 14]);
        } else if (id == "data") {
            data = &b[body];
            data_bytes = size;
        }
        // Chunks start on even offsets: a 5-byte body is followed by one padding byte, so the step
        // is 6.
        at = body + size + (size & 1);
    }
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || source_rate == 0 ||
        !data || rate <= 0) {
        why = "not 8- or 16-bit PCM in one or two channels";
        return false;
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(channels * bits / 8);
    const std::size_t frames = data_bytes / frame_bytes;
    auto sample = [&](std::size_t frame, int channel) {
        const unsigned char* p = data + frame * frame_bytes + channel * (bits / 8);
        // Eight-bit samples are unsigned around 128, so 0 gives -1 and 255 gives about 0.992;
        // 16-bit ones are signed.
        if (bits == 8) return (static_cast<float>(*p) - 128) / 128;
        return static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768;
    };
    const double step = static_cast<double>(source_rate) / rate;
    const std::size_t out_frames =
        frames == 0 ? 0 : static_cast<std::size_t>(static_cast<double>(frames) / step);
    out.stereo.assign(out_frames * 2, 0);
    for (std::size_t i = 0; i < out_frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const std::size_t f = static_cast<std::size_t>(at);
        // The last frame has no successor and blends with itself.
        const std::size_t g = f + 1 < frames ? f + 1 : f;
        const float t = static_cast<float>(at - static_cast<double>(f));
        for (int c = 0; c < 2; ++c) {
            const int from = channels == 2 ? c : 0;
            out.stereo[i * 2 + static_cast<std::size_t>(c)] =
                sample(f, from) * (1 - t) + sample(g, from) * t;
        }
    }
    return true;
}

bool decode_wav(const std::string& path, int rate, ClipSamples& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    return decode_wav_bytes(bytes, rate, out, why);
}

}  // namespace sortie
