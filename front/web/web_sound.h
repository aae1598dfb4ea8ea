#pragma once
// The page's speaker: the mixer's samples streamed through the browser's OpenAL (WebAudio
// underneath). The browser has no audio thread of ours, so each frame tops up a short queue of
// buffers; the page resumes the audio context on the first touch or key, as browsers require.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/desktop/mixer.h"
#include "platform/core/assets.h"
#include "platform/modules/audio.h"

namespace sortie {

class WebSound {
public:
    // nullptr with the reason when the browser gives no audio device.
    static std::unique_ptr<WebSound> open(const AssetList& assets, std::string& error,
                                          std::vector<std::string>& notes);
    ~WebSound();
    WebSound(const WebSound&) = delete;
    WebSound& operator=(const WebSound&) = delete;

    // After each frame: what can be heard now, and the queue kept full.
    void update(const Audio& audio);

private:
    WebSound() = default;
    void queue(unsigned buffer);

    std::unique_ptr<Mixer> mixer_;
    void* device_ = nullptr;
    void* context_ = nullptr;
    unsigned source_ = 0;
    std::vector<unsigned> buffers_;
    std::vector<float> mixed_;
    std::vector<short> pcm_;
    ClipLibrary clips_;
    std::vector<Voice> heard_;
    std::vector<MixVoice> voices_;
};

}  // namespace sortie
