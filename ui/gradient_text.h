#pragma once
// A two-colour gradient over a UI text (or any UI graphic), from EndColor at the bottom (left) to
// StartColor at the top (right). It rewrites the vertex colours at every rebuild of the graphic,
// so a changed text or size keeps its gradient.

#include <vector>

#include "platform/core/binding.h"
#include "platform/modules/ui.h"

namespace sortie {

class GradientText : public MeshEffect {
public:
    enum class Type { Vertical = 0, Horizontal = 1 };
    static void bind(Binder<GradientText>& b);

    Type GradientType = Type::Vertical;
    // Subtracted from the blend factor: a positive offset gives more of the element to EndColor.
    float Offset = 0;
    Color StartColor = Color::white();
    Color EndColor = Color::black();

    void modify_mesh(UiMesh& mesh) override;
    // The blend of `a` towards `b` at t (clamped to [0, 1]), each channel truncated, not rounded.
    static Color32 blend(Color32 a, Color32 b, float t);

    // Room for a text's first rebuild: it comes when its panel first opens, in the middle of
    // play, and a text's mesh has room for this many quads from the start.
    GradientText() { stream_.reserve(Text::kMinQuads * 6); }

private:
    PoolVector<UiVertex> stream_;  // kept, so that a rebuild of the same size allocates nothing
};

constexpr auto enum_names(GradientText::Type) {
    using E = EnumName<GradientText::Type>;
    return std::array{E{"Vertical", GradientText::Type::Vertical},
                      E{"Horizontal", GradientText::Type::Horizontal}};
}

}  // namespace sortie
