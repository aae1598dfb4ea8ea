/*
 * Binds the wave record's lists to their scene data names; a changed string no longer matches the
 * data written under the old one.
 */
#include "missions/multidimensionalint.h"

#include "platform/core/binding.h"

namespace sortie {

void MultiDimensionalInt::bind(RecordBinder<MultiDimensionalInt>& b) {
    b.name("MultiDimensionalInt");
    b.field("NpcCounts", &MultiDimensionalInt::NpcCounts);
    b.field("NpcLoads", &MultiDimensionalInt::NpcLoads);
    b.field("NpcDelay", &MultiDimensionalInt::NpcDelay);
    b.field("NpcTypes", &MultiDimensionalInt::NpcTypes);
}

}  // namespace sortie
