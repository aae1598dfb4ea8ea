/*
 * Recolours a mesh in two passes: the first finds the lowest and highest coordinate along the
 * gradient's axis, the second blends each vertex between the two colours by its place in that
 * range. The old vertex colours are replaced, alpha included, and positions are written back
 * unchanged.
 */
#include "ui/gradient_text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/binding.h"

namespace sortie {

void GradientText::bind(Binder<GradientText>& b) {
    b.field("GradientType", &GradientText::GradientType);
    b.field("Offset", &GradientText::Offset);
    b.field("StartColor", &GradientText::StartColor);
    b.field("EndColor", &GradientText::EndColor);
}

Color32 GradientText::blend(Color32 a, Color32 b, float t) {
    // std::clamp would let a NaN through, and converting a NaN to an integer in mix is undefined,
    // so it counts as 0.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const auto mix = [t](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(static_cast<float>(from) +
                                         (static_cast<float>(to) - static_cast<float>(from)) * t);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

void GradientText::modify_mesh(UiMesh& mesh) {
    if (!is_active_and_enabled() || mesh.index_count() == 0) return;
    if (GradientType != Type::Vertical && GradientType != Type::Horizontal) return;
    mesh.copy_stream(stream_);
    const bool vertical = GradientType == Type::Vertical;
    const auto coordinate = [vertical](const UiVertex& v) {
        return vertical ? v.position.y : v.position.x;
    };
    float lo = coordinate(stream_[0]);
    float hi = lo;
    for (std::size_t k = stream_.size() - 1; k >= 1; --k) {
        const float c = coordinate(stream_[k]);
        if (c > hi)
            hi = c;
        else if (c < lo)
            lo = c;
    }
    // A flat element (every vertex on one line) has no extent to spread the gradient over: it
    // takes the colour its lowest edge would have.
    const float k = hi > lo ? 1 / (hi - lo) : 0;
    const Color32 start = to_color32(StartColor);
    const Color32 end = to_color32(EndColor);
    for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
        UiVertex v = mesh.vertex(i);
        // The end colour comes first because the factor is 0 at the lowest edge. With y from 0 to
        // 10, a vertex at 5 gets 0.1 x 5 = 0.5; an Offset of 0.5 brings it to 0, plain EndColor.
        v.color = blend(end, start, k * (coordinate(v) - lo) - Offset);
        mesh.set_vertex(i, v);
    }
}

}  // namespace sortie
