#include "shell/system_compatability.h"

#include "platform/core/binding.h"

#include "platform/modules/device.h"
#include "shell/saved_keys.h"

namespace sortie {

namespace {

struct Tier {
    int quality;   // platform quality level
    int graphics;  // value stored in "Graphics"
};

// Memory sizes exactly on a tier boundary fall in no tier: the platform's level stays.
bool tier_for(int mb, Tier& out) {
    if (mb < 2500) {
        out = {0, 1};
    } else if (mb > 2500 && mb < 3600) {
        out = {1, 2};
    } else if (mb > 3600 && mb < 5600) {
        out = {2, 3};
    } else if (mb > 5600) {
        out = {5, 4};
    } else {
        return false;
    }
    return true;
}

}  // namespace

void SystemCompatability::bind(Binder<SystemCompatability>& b) {
    b.method("BestGraphics", &SystemCompatability::BestGraphics);
}

void SystemCompatability::start() {
    BestGraphics();
}

void SystemCompatability::BestGraphics() {
    Device* device = runtime().module<Device>();
    if (!device) return;
    const int mb = device->system_memory_mb();
    if (store().get_int(keys::Settings, 0) != 0) return;
    Tier tier;
    if (tier_for(mb, tier)) {
        device->set_quality_level(tier.quality, true);
        store().set_int(keys::Graphics, tier.graphics);
    }
    // Also on a boundary: the choice is made once per install, whatever it was.
    store().set_int(keys::Settings, 1);
}

}  // namespace sortie
