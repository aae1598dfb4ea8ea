#pragma once
// One wave of the shooter kit's wave spawner, as scene data.

#include <cstdint>
#include <vector>

#include "platform/core/class_info.h"

namespace sortie {

struct MultiDimensionalInt {
    std::vector<std::int32_t> NpcCounts;
    std::vector<std::int32_t> NpcLoads;
    std::vector<float> NpcDelay;
    std::vector<Ref<GameObject>> NpcTypes;

    static void bind(RecordBinder<MultiDimensionalInt>& b);
};

}  // namespace sortie
