#pragma once
// The geometry of a UI element: distinct vertices plus a triangle list over them. Graphics fill it
// when they rebuild; mesh effects rewrite it before a front end draws it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/component_pool.h"
#include "platform/core/math.h"

namespace sortie {

// A vertex colour: 8 bits per channel, as a renderer takes it.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};
// Channels clamped to [0, 1] and rounded to the nearest step of 1/255.
Color32 to_color32(const Color& c);
Color to_color(Color32 c);

struct UiVertex {
    Vec2 position{0, 0};  // element-local canvas units, origin at the element's pivot
    Color32 color;
    Vec2 uv{0, 0};
};

class UiMesh {
public:
    // Distinct vertices (four per quad).
    std::size_t vertex_count() const { return vertices_.size(); }
    const UiVertex& vertex(std::size_t i) const { return vertices_[i]; }
    void set_vertex(std::size_t i, const UiVertex& v) { vertices_[i] = v; }
    const PoolVector<UiVertex>& vertices() const { return vertices_; }

    // The triangle list: three entries per triangle, six per quad, each naming a distinct vertex.
    std::size_t index_count() const { return indices_.size(); }
    std::uint32_t index(std::size_t k) const { return indices_[k]; }
    const PoolVector<std::uint32_t>& indices() const { return indices_; }
    // Entry k of the triangle list, as a vertex.
    const UiVertex& stream_vertex(std::size_t k) const { return vertices_[indices_[k]]; }
    // The whole triangle list as vertices, into `out` (replacing its contents).
    void copy_stream(PoolVector<UiVertex>& out) const;

    // Keeps the storage, so that rebuilding a mesh of the same size or smaller never allocates.
    void clear() {
        vertices_.clear();
        indices_.clear();
    }
    void add_vertex(const UiVertex& v) { vertices_.push_back(v); }
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Corners in the order bottom-left, top-left, top-right, bottom-right; two triangles
    // (0, 1, 2) and (2, 3, 0) over them.
    void add_quad(const UiVertex& bl, const UiVertex& tl, const UiVertex& tr, const UiVertex& br);
    void reserve(std::size_t quads);
    // How many quads fit before the buffers grow.
    std::size_t quad_capacity() const {
        return std::min(vertices_.capacity() / 4, indices_.capacity() / 6);
    }

private:
    PoolVector<UiVertex> vertices_;
    PoolVector<std::uint32_t> indices_;
};

}  // namespace sortie
