// The gradient over a UI graphic: the blend per vertex, vertical and horizontal, with its offset,
// and the gradient kept through a change of the text.

#include "ui/gradient_text.h"

#include "ui/widget_test_fixture.h"

namespace sortie {
namespace {

using widget_testing::WidgetGame;

class Gradient : public WidgetGame {
protected:
    // An effect on a shown object, fed a hand-made glyph quad from (0, 0) to (20, 10).
    GradientText& effect(GradientText::Type type, float offset) {
        GameObject& o = element("Label");
        o.add_component<Text>();
        auto& g = o.add_component<GradientText>();
        g.GradientType = type;
        g.Offset = offset;
        wake(o);
        return g;
    }
    // Vertices 0 to 3 run bottom left, top left, top right, bottom right. The fifth lies by
    // default halfway along both axes, so one mesh serves the vertical and the horizontal cases.
    static UiMesh glyph(float y_middle = 5) {
        UiMesh m;
        UiVertex v;
        m.add_quad({{0, 0}, v.color, {}}, {{0, 10}, v.color, {}}, {{20, 10}, v.color, {}},
                   {{20, 0}, v.color, {}});
        // A vertex in the middle, named by no triangle: it is coloured all the same.
        m.add_vertex({{10, y_middle}, v.color, {}});
        return m;
    }
    static constexpr Color32 kBlack{0, 0, 0, 255};
    static constexpr Color32 kWhite{255, 255, 255, 255};
    // Half of 255 is 127.5, which the cast cuts to 127.
    static constexpr Color32 kMid{127, 127, 127, 255};
};

TEST_F(Gradient, VertexColoursFollowTheTypeAndTheOffset) {
    struct Case {
        const char* name;
        GradientText::Type type;
        float offset;
        Color32 bottom_left, top_left, top_right, middle;
    };
    // With offset half, the top's factor is 1 - 0.5 = 0.5, mid grey, and the middle's is 0.5 - 0.5
    // = 0, black. Offset -1 moves the factors to between 1 and 2, all clamped to 1, so even the
    // bottom is white.
    const Case cases[] = {
        {"vertical", GradientText::Type::Vertical, 0, kBlack, kWhite, kWhite, kMid},
        {"vertical, offset half", GradientText::Type::Vertical, 0.5f, kBlack, kMid, kMid, kBlack},
        {"vertical, offset -1", GradientText::Type::Vertical, -1, kWhite, kWhite, kWhite, kWhite},
        {"horizontal", GradientText::Type::Horizontal, 0, kBlack, kBlack, kWhite, kMid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiMesh m = glyph();
        effect(c.type, c.offset).modify_mesh(m);
        EXPECT_EQ(m.vertex(0).color, c.bottom_left);
        EXPECT_EQ(m.vertex(1).color, c.top_left);
        EXPECT_EQ(m.vertex(2).color, c.top_right);
        // Index 4 is the vertex outside the triangles: it gets a colour because the colouring loop
        // runs over the mesh's vertices, not over the triangle stream.
        EXPECT_EQ(m.vertex(4).color, c.middle);
        EXPECT_EQ(m.vertex(1).position, Vec2(0, 10));  // colours only
    }
}

TEST_F(Gradient, BlendTruncatesEachChannel) {
    EXPECT_EQ(GradientText::blend({0, 0, 0, 255}, {255, 255, 255, 255}, 0.5f), kMid);
    // 10 + 10 x 0.25 = 12.5, 200 - 100 x 0.25 = 175 and 255 x 0.25 = 63.75: the fractions are
    // dropped, and a falling channel works like a rising one.
    EXPECT_EQ(GradientText::blend({10, 200, 0, 0}, {20, 100, 255, 255}, 0.25f),
              (Color32{12, 175, 63, 63}));
    // A factor of 7 is clamped to 1 and gives the second colour exactly.
    EXPECT_EQ(GradientText::blend({10, 20, 30, 40}, {50, 60, 70, 80}, 7),
              (Color32{50, 60, 70, 80}));
}

TEST_F(Gradient, UnknownTypeAndFlatElementsAreHandled) {
    UiMesh m = glyph();
    const PoolVector<UiVertex> before = m.vertices();
    // The value 2 matches neither enumerator, so modify_mesh returns before it writes a vertex.
    effect(static_cast<GradientText::Type>(2), 0).modify_mesh(m);
    for (std::size_t i = 0; i < m.vertex_count(); ++i)
        EXPECT_EQ(m.vertex(i).color, before[i].color);

    // No height to spread over: a flat line takes the bottom colour, never a colour of NaN.
    UiMesh flat;
    // With all four vertices at y 3, hi equals lo, so the scale and each factor are 0. Dividing by
    // the height instead would give infinity, and infinity times 0 is NaN.
    const UiVertex v{{0, 3}, {}, {}};
    flat.add_quad(v, {{0, 3}, {}, {}}, {{5, 3}, {}, {}}, {{5, 3}, {}, {}});
    effect(GradientText::Type::Vertical, 0).modify_mesh(flat);
    for (std::size_t i = 0; i < flat.vertex_count(); ++i)
        EXPECT_EQ(flat.vertex(i).color, kBlack);
}

TEST_F(Gradient, ATextKeepsItsGradientThroughAChangeAndLosesItWhenTheEffectIsOff) {
    GameObject& o = element("Title");
    auto& text = o.add_component<Text>();
    text.set_font_size(40);
    text.set_text("GO");
    auto& g = o.add_component<GradientText>();
    g.StartColor = {1, 0.8f, 0, 1};
    g.EndColor = {1, 0, 0, 1};
    wake(o);
    step();
    text.set_text("MISSION COMPLETE");
    step();
    const UiMesh& m = text.mesh();
    // Two glyph quads have 8 vertices, so more than that shows the mesh belongs to the longer text
    // and not to "GO".
    ASSERT_GT(m.vertex_count(), 8u);
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : m.vertices()) {
        lo = std::min(lo, v.position.y);
        hi = std::max(hi, v.position.y);
    }
    // Only vertices exactly on the top or bottom edge have a colour known beforehand: 0.8 x 255 =
    // 204 for the green at the top. Those in between are passed over.
    for (const UiVertex& v : m.vertices()) {
        if (v.position.y == hi) {
            EXPECT_EQ(v.color, (Color32{255, 204, 0, 255}));
        } else if (v.position.y == lo) {
            EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
        }
    }
    // The text does not change here, so the white comes back only if switching the effect off
    // causes a rebuild by itself.
    g.set_enabled(false);
    step();
    for (const UiVertex& v : text.mesh().vertices())
        EXPECT_EQ(v.color, kWhite);
}

}  // namespace
}  // namespace sortie
