#pragma once
// The unit meshes a Model's primitive names, built once on the CPU (see Model for their sizes):
// positions and outward normals in the object's own space, and a triangle list whose every
// triangle winds counter-clockwise as seen from outside in the left-handed world.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/modules/visuals.h"

namespace sortie {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct PrimitiveMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    // Open surfaces (plane, quad) are seen from both sides; closed ones only from outside.
    bool two_sided = false;
};

inline constexpr int kPrimitiveKinds = 6;

PrimitiveMesh build_primitive_mesh(Primitive kind);

// The radius of a sphere about the object's origin that holds the unit primitive.
float primitive_radius(Primitive kind);

}  // namespace sortie
