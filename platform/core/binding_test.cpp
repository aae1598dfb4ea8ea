// The type registry: one class, one name.

#include "platform/core/binding.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/object.h"

namespace sortie {
namespace {

struct Radar : Behaviour {
    static void bind(Binder<Radar>&) {}
};
struct Sonar : Behaviour {
    static void bind(Binder<Sonar>&) {}
};

// A second registration used to replace the first without a word, so a game assembled from two
// lists could lose a class (or its bindings) to the other.
TEST(TypeRegistry, AClassOrANameRegisteredTwiceIsRefused) {
    TypeRegistry types;
    types.add<Radar>("Radar");
    EXPECT_THROW(types.add<Sonar>("Radar"), std::logic_error);   // the name taken
    EXPECT_THROW(types.add<Radar>("Radar2"), std::logic_error);  // the class again
    EXPECT_THROW(types.add<Radar>("Radar"), std::logic_error);
    const ClassInfo* radar = types.find("Radar");
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->type, typeid(Radar));
    EXPECT_EQ(types.find("Radar2"), nullptr);
    types.add<Sonar>("Sonar");
    EXPECT_NE(types.find("Sonar"), nullptr);
}

}  // namespace
}  // namespace sortie
