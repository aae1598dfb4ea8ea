#pragma once
// The truck test menu: one button turns through three trucks and records the one on show as the
// chosen vehicle, a play button opens the level panel, and each level button stores its level
// and loads the level scene at once. Every visit starts again from truck 1. (The file name
// leaves out the underscore that would make it a test's.)

#include <cstdint>

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class ManuTest : public Behaviour {
public:
    static void bind(Binder<ManuTest>& b);

    Ref<GameObject> Truck1;  // "Vehicle" 0
    Ref<GameObject> Truck2;  // "Vehicle" 1
    Ref<GameObject> truck3;  // "Vehicle" 2
    Ref<GameObject> MainPenal;
    Ref<GameObject> LevelPenal;
    Ref<GameObject> Loading;

    void nextTruck();
    void Play();
    void SelectLevel(int i);

    void start() override;

    std::int32_t truck() const { return i; }

    static constexpr int kLevelScene = 1;  // build index the level buttons load

private:
    std::int32_t i = 0;
};

}  // namespace sortie
