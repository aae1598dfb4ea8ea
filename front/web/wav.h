#pragma once
// The game's sound files (RIFF WAVE, 8- or 16-bit PCM, mono or stereo) decoded for the mixer:
// float stereo at the mixer's rate, resampled linearly.

#include <string>
#include <vector>

#include "front/desktop/mixer.h"

namespace sortie {

// False with the reason when the file cannot be read or holds another format.
bool decode_wav(const std::string& path, int rate, ClipSamples& out, std::string& why);
bool decode_wav_bytes(const std::vector<unsigned char>& bytes, int rate, ClipSamples& out,
                      std::string& why);

}  // namespace sortie
