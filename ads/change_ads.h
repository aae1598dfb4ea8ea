#pragma once
// The game's own promotion panel: each time it opens it shows the next of its pictures (in turn,
// also across runs of the game, through "Ad") and its button opens that picture's link.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class ChangeAds : public Behaviour {
public:
    static void bind(Binder<ChangeAds>& b);

    std::vector<SpriteRef> AdImg;
    // One link per picture, in the same order.
    std::vector<std::string> Url;
    std::string currentUrl;

    void on_enable() override;
    void OpenURL();
    void CloseAd(GameObject* panel);
};

}  // namespace sortie
