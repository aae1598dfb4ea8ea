#include "garage/main_back_ground_chage.h"

#include <string>

#include "shell/saved_keys.h"

namespace sortie {

void MainBackGroundChage::bind(Binder<MainBackGroundChage>& b) {
    b.field("BG1", &MainBackGroundChage::BG1);
    b.field("BG2", &MainBackGroundChage::BG2);
    b.field("BG3", &MainBackGroundChage::BG3);
}

// A stored value outside the three switches nothing and stays, so a damaged key shows the
// scene's own background rather than none.
void MainBackGroundChage::on_enable() {
    Store& s = store();
    const std::int32_t next = s.get_int(keys::MainBg);
    if (next >= 0 && next <= 2) {
        const Ref<GameObject>* order[] = {&BG1, &BG2, &BG3};
        (*order[next])->set_active(true);
        for (int k = 0; k < 3; ++k)
            if (k != next) (*order[k])->set_active(false);
        s.set_int(keys::MainBg, (next + 1) % 3);
    }
    log("MainBg : " + std::to_string(s.get_int(keys::MainBg)));
}

}  // namespace sortie
