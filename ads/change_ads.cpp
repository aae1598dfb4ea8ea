#include "ads/change_ads.h"

#include "platform/core/binding.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {

void ChangeAds::bind(Binder<ChangeAds>& b) {
    b.field("AdImg", &ChangeAds::AdImg);
    b.field("Url", &ChangeAds::Url);
    b.field("currentUrl", &ChangeAds::currentUrl);
    b.method("OpenURL", &ChangeAds::OpenURL);
    b.method("CloseAd", &ChangeAds::CloseAd);
}

void ChangeAds::on_enable() {
    // Nothing to rotate through; the panel keeps what it shows.
    if (AdImg.empty()) return;
    const int pictures = static_cast<int>(AdImg.size());
    // A stored turn past the list (the list was shortened, or the save was edited) starts over.
    if (store().get_int(keys::Ad) > pictures - 1 || store().get_int(keys::Ad) < 0)
        store().set_int(keys::Ad, 0);
    const int k = store().get_int(keys::Ad);
    if (auto* picture = get_component<Image>()) picture->set_sprite(AdImg[k]);
    currentUrl = k < static_cast<int>(Url.size()) ? Url[k] : std::string();
    // Left one past the picture shown: the next opening shows the next one.
    store().set_int(keys::Ad, k + 1);
}

void ChangeAds::OpenURL() {
    if (auto* device = runtime().module<Device>()) device->open_url(currentUrl);
}

void ChangeAds::CloseAd(GameObject* panel) {
    if (panel) panel->set_active(false);
}

}  // namespace sortie
