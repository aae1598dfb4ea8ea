#pragma once
// A percentage bar on a loading panel. It counts up one percent every 0.05 s of game time to
// PeakValue. At the usual 99 it never fills, so it only decorates a panel while another routine
// switches scenes; a bar set to count to 100 fills and then loads the build-index scene itself.
// The bar's object also carries the Text that shows the percentage.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class LoadingProgress : public Behaviour {
public:
    static void bind(Binder<LoadingProgress>& b);
    // The most recently woken bar.
    static ClassWide<Ref<LoadingProgress>> instance;

    float PeakValue = 99;        // highest step the bar counts to
    float FunWait = 0;           // game seconds before the first step
    Ref<Slider> LoadingLine;     // the bar, 0 to 1
    std::int32_t nextScene = 0;  // build index loaded once the bar is full

    // One percent more, then the next one 0.05 s later (scheduled by name).
    void LoadingStep();

    void awake() override;
    void update() override;
    void on_disable() override;

    std::int32_t steps_taken() const { return loop; }

    static constexpr double kStepSeconds = 0.05;
    static constexpr const char* kSceneLoaded = "Scene Loaded";

private:
    std::int32_t loop = 0;
};

}  // namespace sortie
