#pragma once
// The unit meshes a Model's primitive names, built once on the CPU (see Model for their sizes):
// positions, outward normals and picture coordinates in the object's own space, and a triangle list
// whose every triangle winds counter-clockwise as seen from outside in the left-handed world.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/modules/visuals.h"

namespace sortie {

// `uv` places a material's picture (0..1, v up): on each face of a box upright and unmirrored
// as seen from outside (top and bottom with +z up), once round a cylinder's side, sphere and
// capsule, whole on each cylinder cap, a quad and a plane.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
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
