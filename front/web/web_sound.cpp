/*
 * Plays the game's clips through one streaming OpenAL source. Opening decodes the clips, then
 * fills and queues a fixed set of buffers. Each update publishes the voices now audible to the
 * mixer, refills the buffers the source has finished and queues them again, so it must be called
 * regularly for the sound to go on.
 */
#include "front/web/web_sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "front/web/wav.h"

namespace sortie {

namespace {

// Decoder, mixer and OpenAL all get this one rate; a mismatch would shift the pitch.
constexpr int kRate = 44100;
// Four buffers of about 23 ms: a frame late by a few tens of milliseconds is not heard.
constexpr int kBuffers = 4;
constexpr int kBufferFrames = 1024;

}  // namespace

std::unique_ptr<WebSound> WebSound::open(const AssetList& assets, std::string& error,
                                         std::vector<std::string>& notes) {
    std::unique_ptr<WebSound> s(new WebSound());
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no audio device";
        return nullptr;
    }
    // Stored as soon as it exists, so a later failure lets the destructor close it.
    s->device_ = device;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        error = "no audio context";
        return nullptr;
    }
    s->context_ = context;
    alcMakeContextCurrent(context);
    alGenSources(1, &s->source_);
    s->buffers_.resize(kBuffers);
    alGenBuffers(kBuffers, s->buffers_.data());
    s->mixer_ = std::make_unique<Mixer>(kRate);
    for (const Asset* clip : assets.of_kind("clip")) {
        if (clip->file.empty()) continue;
        ClipSamples samples;
        std::string why;
        if (decode_wav(assets.path_of(*clip).string(), kRate, samples, why))
            s->clips_.emplace(clip->name, std::move(samples));
        else
            notes.push_back("sound \"" + clip->name + "\" (" + clip->file +
                            ") stays silent: " + why);
    }
    // Two values per frame, 2048 in all; both arrays must have their size before the first
    // queue().
    s->mixed_.resize(kBufferFrames * 2);
    s->pcm_.resize(kBufferFrames * 2);
    s->heard_.reserve(Mixer::kMaxVoices);
    s->voices_.reserve(Mixer::kMaxVoices);
    for (unsigned b : s->buffers_)
        s->queue(b);
    alSourcePlay(s->source_);
    return s;
}

WebSound::~WebSound() {
    if (source_) {
        // OpenAL refuses to delete a buffer still attached to a source, so the source goes first.
        alSourceStop(source_);
        alDeleteSources(1, &source_);
    }
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(static_cast<ALCcontext*>(context_));
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void WebSound::queue(unsigned buffer) {
    mixer_->mix(mixed_.data(), kBufferFrames);
    for (std::size_t i = 0; i < mixed_.size(); ++i)
        pcm_[i] = static_cast<short>(std::clamp(mixed_[i], -1.0f, 1.0f) * 32767);
    // OpenAL copies the samples, so pcm_ can be overwritten for the next buffer.
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(),
                 static_cast<ALsizei>(pcm_.size() * sizeof(short)), kRate);
    alSourceQueueBuffers(source_, 1, &buffer);
}

void WebSound::update(const Audio& audio) {
    audio.audible(heard_);
    mix_voices(heard_, clips_, voices_);
    // Published before the refills, so the new buffers already hold this frame's voices.
    mixer_->publish(voices_);
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    for (; done > 0; --done) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        queue(b);
    }
    // A tab in the background starves the queue; play on from where the game is now.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that ran dry counts all its buffers as processed, so the loop above has refilled
    // them before it restarts.
    if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace sortie
