#include "front/render/primitive_meshes.h"

#include <cmath>
#include <numbers>

namespace sortie {
namespace {

// Enough segments that a silhouette reads round at phone sizes, few enough that a street full
// of enemies stays cheap on a software rasteriser.
constexpr int kSegments = 16;
constexpr int kRings = 6;  // per hemisphere

// A left-handed world turns the usual rule around: a triangle (a, b, c) that winds
// counter-clockwise seen from outside has cross(c - a, b - a) pointing outwards.
void add_triangle(PrimitiveMesh& m, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
               pc = m.vertices[c].position;
    const Vec3 outward = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(glm::cross(pc - pa, pb - pa), outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint16_t add_vertex(PrimitiveMesh& m, Vec3 position, Vec3 normal, Vec2 uv) {
    m.vertices.push_back({position, normal, uv});
    return static_cast<std::uint16_t>(m.vertices.size() - 1);
}

// A flat rectangle: centre, two half-extent axes (the picture's right and up), its normal.
void add_face(PrimitiveMesh& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
    const auto a = add_vertex(m, centre - u - v, normal, Vec2(0, 0));
    const auto b = add_vertex(m, centre + u - v, normal, Vec2(1, 0));
    const auto c = add_vertex(m, centre + u + v, normal, Vec2(1, 1));
    const auto d = add_vertex(m, centre - u + v, normal, Vec2(0, 1));
    add_triangle(m, a, b, c);
    add_triangle(m, a, c, d);
}

PrimitiveMesh box() {
    PrimitiveMesh m;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            Vec3 n(0);
            n[axis] = side;
            const Vec3 up = axis == 1 ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
            // The right hand of someone facing the face from outside (looking along -n).
            const Vec3 right = glm::cross(up, -n);
            add_face(m, n * 0.5f, right * 0.5f, up * 0.5f, n);
        }
    return m;
}

// A sphere of radius 0.5 split at the equator; the halves move apart by `stretch` (a capsule).
PrimitiveMesh rounded(float stretch) {
    PrimitiveMesh m;
    const float half = stretch * 0.5f;
    const int rows = kRings * 2 + 1;  // the equator twice, once per half
    for (int r = 0; r <= rows; ++r) {
        const int ring = r <= kRings ? r : r - 1;
        const float phi = std::numbers::pi_v<float> * static_cast<float>(ring) / (2 * kRings);
        const float y = 0.5f * std::cos(phi), radius = 0.5f * std::sin(phi);
        const float shift = r <= kRings ? half : -half;
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
            const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                         std::sin(phi) * std::sin(theta));
            // The picture wraps once round and runs from the bottom pole to the top one.
            const float v = 0.5f + (y + shift) / (1 + stretch);
            add_vertex(m, Vec3(radius * std::cos(theta), y + shift, radius * std::sin(theta)), n,
                       Vec2(static_cast<float>(s) / kSegments, v));
        }
    }
    const int stride = kSegments + 1;
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const auto a = static_cast<std::uint16_t>(r * stride + s);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + stride);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // Rows at a pole collapse to a point: their degenerate halves are left out.
            if (r != 0) add_triangle(m, a, b, d);
            if (r != rows - 1) add_triangle(m, a, d, c);
        }
    return m;
}

PrimitiveMesh cylinder() {
    PrimitiveMesh m;
    for (float y : {-1.0f, 1.0f})
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
            const Vec3 n(std::cos(theta), 0, std::sin(theta));
            add_vertex(m, Vec3(0.5f * n.x, y, 0.5f * n.z), n,
                       Vec2(static_cast<float>(s) / kSegments, (y + 1) * 0.5f));
        }
    const int stride = kSegments + 1;
    for (int s = 0; s < kSegments; ++s) {
        const auto a = static_cast<std::uint16_t>(s), b = static_cast<std::uint16_t>(s + 1);
        const auto c = static_cast<std::uint16_t>(s + stride),
                   d = static_cast<std::uint16_t>(c + 1);
        add_triangle(m, a, b, d);
        add_triangle(m, a, d, c);
    }
    for (float y : {-1.0f, 1.0f}) {
        const Vec3 n(0, y, 0);
        const auto centre = add_vertex(m, Vec3(0, y, 0), n, Vec2(0.5f));
        const auto first = static_cast<std::uint16_t>(m.vertices.size());
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
            const Vec2 at(0.5f * std::cos(theta), 0.5f * std::sin(theta));
            // Read from outside: the top cap with +z up, the bottom one mirrored back.
            add_vertex(m, Vec3(at.x, y, at.y), n, Vec2(0.5f + at.x * y, 0.5f + at.y));
        }
        for (int s = 0; s < kSegments; ++s)
            add_triangle(m, centre, static_cast<std::uint16_t>(first + s),
                         static_cast<std::uint16_t>(first + s + 1));
    }
    return m;
}

}  // namespace

PrimitiveMesh build_primitive_mesh(Primitive kind) {
    switch (kind) {
        case Primitive::Box:
            return box();
        case Primitive::Sphere:
            return rounded(0);
        case Primitive::Capsule:
            return rounded(1);
        case Primitive::Cylinder:
            return cylinder();
        case Primitive::Plane: {
            PrimitiveMesh m;
            add_face(m, Vec3(0), Vec3(5, 0, 0), Vec3(0, 0, 5), Vec3(0, 1, 0));
            m.two_sided = true;
            return m;
        }
        case Primitive::Quad: {
            PrimitiveMesh m;
            add_face(m, Vec3(0), Vec3(0.5f, 0, 0), Vec3(0, 0.5f, 0), Vec3(0, 0, -1));
            m.two_sided = true;
            return m;
        }
    }
    return box();
}

float primitive_radius(Primitive kind) {
    switch (kind) {
        case Primitive::Box:
            return 0.8661f;  // half the cube's diagonal
        case Primitive::Sphere:
            return 0.5f;
        case Primitive::Capsule:
            return 1.0f;
        case Primitive::Cylinder:
            return 1.1181f;  // to a rim: sqrt(1 + 0.25)
        case Primitive::Plane:
            return 7.0711f;
        case Primitive::Quad:
            return 0.7072f;
    }
    return 7.0711f;
}

}  // namespace sortie
