/*
 * Opens an SDL audio device, decodes the clips to its rate and keeps it fed. After each frame the
 * game thread turns the audible voices into mixer voices and publishes them; SDL's audio thread
 * calls back for samples and mixes the latest set. Mixer voices point into clips_, so the clips
 * are all loaded before playback starts and stay put until the device is closed.
 */
#include "front/desktop/sound.h"

#include <SDL.h>

#include <cstring>

namespace sortie {

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// About 21 ms a buffer at 48 kHz: short enough that a shot is heard with its flash.
constexpr int kBufferFrames = 1024;

// The file's samples as float stereo at `rate`; false with the reason.
bool decode(const std::string& path, int rate, ClipSamples& out, std::string& why) {
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &data, &length)) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS,
                          kChannels, rate) < 0) {
        why = SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, and len_mult is how far the data may grow on the way, so the buffer
    // needs that room from the start.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) *
                              static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        why = SDL_GetError();
        return false;
    }
    const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    // Rounds down to whole stereo frames: 20 bytes are 5 floats, of which 4 are kept.
    out.stereo.resize(bytes / sizeof(float) / kChannels * kChannels);
    std::memcpy(out.stereo.data(), buffer.data(), out.stereo.size() * sizeof(float));
    return true;
}

}  // namespace

std::unique_ptr<Sound> Sound::open(const AssetList& assets, std::string& error,
                                   std::vector<std::string>& notes) {
    std::unique_ptr<Sound> s(new Sound());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Set once the subsystem has started, so a failed open does not make the destructor quit it.
    s->audio_started_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &Sound::callback;
    want.userdata = s.get();
    SDL_AudioSpec got{};
    // The mixer fills the device's own rate, so nothing converts between it and the speaker.
    s->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (s->device_ == 0) {
        error = SDL_GetError();
        return nullptr;
    }
    s->mixer_ = std::make_unique<Mixer>(got.freq);
    for (const Asset* clip : assets.of_kind("clip")) {
        if (clip->file.empty()) continue;
        ClipSamples samples;
        std::string why;
        if (decode(assets.path_of(*clip).string(), got.freq, samples, why))
            s->clips_.emplace(clip->name, std::move(samples));
        else
            notes.push_back("sound \"" + clip->name + "\" (" + clip->file +
                            ") stays silent: " + why);
    }
    s->heard_.reserve(Mixer::kMaxVoices);
    s->voices_.reserve(Mixer::kMaxVoices);
    // SDL opens a device paused, so the callback cannot run before mixer_ and the clips are ready.
    SDL_PauseAudioDevice(s->device_, 0);
    return s;
}

Sound::~Sound() {
    // Closing the device ends the callbacks, which use mixer_ and clips_, before those members are
    // destroyed.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Sound::update(const Audio& audio) {
    audio.audible(heard_);
    mix_voices(heard_, clips_, voices_);
    // publish copies the voices, so the next frame may refill voices_ while the audio thread
    // mixes.
    mixer_->publish(voices_);
}

void Sound::callback(void* self, unsigned char* stream, int bytes) {
    auto* s = static_cast<Sound*>(self);
    // SDL counts bytes and the mixer frames: 8192 bytes / 4 / 2 channels = 1024 frames.
    s->mixer_->mix(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(bytes) / sizeof(float) / kChannels);
}

}  // namespace sortie
