/*
 * Builds indexed triangle geometry and converts colours between floats and bytes; each quad
 * appends four shared vertices and six indices, which copy_stream expands to one vertex per index.
 */
#include "platform/modules/ui_mesh.h"

#include <cmath>

namespace sortie {

namespace {
std::uint8_t to_byte(float v) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 1) return 255;
    // Adding a half before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

Color32 to_color32(const Color& c) {
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

Color to_color(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void UiMesh::copy_stream(PoolVector<UiVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    for (std::uint32_t i : indices_)
        out.push_back(vertices_[i]);
}

// Indices are not checked; each must name an existing vertex before the list is read.
void UiMesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void UiMesh::add_quad(const UiVertex& bl, const UiVertex& tl, const UiVertex& tr,
                      const UiVertex& br) {
    // Taken before the pushes: a second quad starts at 4, giving (4, 5, 6) and (6, 7, 4).
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back(bl);
    vertices_.push_back(tl);
    vertices_.push_back(tr);
    vertices_.push_back(br);
    add_triangle(first, first + 1, first + 2);
    add_triangle(first + 2, first + 3, first);
}

// A total, not room beyond the present contents.
void UiMesh::reserve(std::size_t quads) {
    vertices_.reserve(quads * 4);
    indices_.reserve(quads * 6);
}

}  // namespace sortie
