#include "platform/modules/world_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/test_support.h"
#include "platform/modules/ui_font.h"
#include "platform/modules/ui_module.h"

namespace sortie {
namespace {

std::shared_ptr<const Font> game_font() {
    static std::shared_ptr<const Font> font = [] {
        std::string error;
        std::shared_ptr<const Font> f = Font::load(
            std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf", error);
        if (!f) ADD_FAILURE() << error;
        return f;
    }();
    return font;
}

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Box bounds(const UiMesh& m) {
    Box b;
    for (const UiVertex& v : m.vertices()) {
        b.x0 = std::min(b.x0, v.position.x);
        b.y0 = std::min(b.y0, v.position.y);
        b.x1 = std::max(b.x1, v.position.x);
        b.y1 = std::max(b.y1, v.position.y);
    }
    return b;
}

class WorldTextTest : public ::testing::Test {
protected:
    WorldTextTest() {
        register_visual_types(types_);
        register_ui_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        visuals_ = &rt_->add_module<Visuals>();
        ui_ = &rt_->add_module<UiModule>();
        font_asset_.name = "Sans";
        font_asset_.kind = "font";
        ui_->add_font(font_asset_, game_font());
    }
    WorldText& letters(std::string_view text, float size) {
        GameObject& o = rt_->create_object("Plate");
        auto& t = o.add_component<WorldText>();
        t.set_text(text);
        t.set_size(size);
        return t;
    }

    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Visuals* visuals_ = nullptr;
    UiModule* ui_ = nullptr;
    Asset font_asset_;
};

// The letters are the font's own glyphs at the size in metres, centred on the object: a plate
// centred on its object carries its text in the middle whatever its length.
TEST_F(WorldTextTest, GlyphsAreTheFontsAtTheSizeInMetresCentredOnTheObject) {
    const Font& f = *game_font();
    const Font::Glyph& h = f.glyph(U'H');
    struct Case {
        const char* text;
        float size;
        std::size_t quads;
    };
    for (const Case c : {Case{"H", 0.1f, 1}, Case{"HHHH", 0.1f, 4}, Case{"HH HH", 0.25f, 4},
                         Case{"H\nH", 0.1f, 2}}) {
        SCOPED_TRACE(c.text);
        WorldText& t = letters(c.text, c.size);
        const UiMesh& m = t.mesh();
        ASSERT_EQ(m.vertex_count(), 4 * c.quads);
        const Box b = bounds(m);
        // A symmetric letter: its ink sits as far left of the centre as right of it.
        EXPECT_NEAR(b.x0 + b.x1, 0, 0.02f * c.size);
        EXPECT_NEAR(b.y0 + b.y1, 0, 0.35f * c.size);
        EXPECT_LT(b.y0, 0);
        EXPECT_GT(b.y1, 0);
        if (c.quads == 1) {
            EXPECT_NEAR(b.y1 - b.y0, (h.y1 - h.y0) * c.size, 1e-5f);
            EXPECT_NEAR(b.x1 - b.x0, (h.x1 - h.x0) * c.size, 1e-5f);
        }
        // Every glyph samples the atlas within its own rectangle.
        for (const UiVertex& v : m.vertices()) {
            EXPECT_GE(v.uv.x, h.u0 - 1e-6f);
            EXPECT_LE(v.uv.x, h.u1 + 1e-6f);
        }
    }
    // Twice the size, twice the letters.
    const Box small = bounds(letters("AB 12", 0.1f).mesh());
    const Box large = bounds(letters("AB 12", 0.2f).mesh());
    EXPECT_NEAR(large.x1 - large.x0, 2 * (small.x1 - small.x0), 1e-4f);
    EXPECT_NEAR(large.y1 - large.y0, 2 * (small.y1 - small.y0), 1e-4f);
    EXPECT_EQ(letters("", 0.1f).mesh().vertex_count(), 0u);
}

// A renderer reads the mesh every frame: only a change of text, size or font lays it out again,
// and a plate retyped within the room it has keeps its buffers.
TEST_F(WorldTextTest, TheMeshIsLaidOutAgainOnlyWhenWhatItShowsChanges) {
    WorldText& t = letters("SORTIE", 0.1f);
    t.mesh();
    ASSERT_EQ(t.layouts(), 1u);
    const UiVertex* storage = t.mesh().vertices().data();
    for (int i = 0; i < 5; ++i)
        t.mesh();
    t.set_text("SORTIE");
    t.set_color(Color{1, 0, 0, 1});
    t.set_size(0.1f);
    t.mesh();
    EXPECT_EQ(t.layouts(), 1u);

    t.set_text("GT 4242");
    const float wide = bounds(t.mesh()).x1;
    EXPECT_EQ(t.layouts(), 2u);
    EXPECT_EQ(t.mesh().vertices().data(), storage);  // six glyphs fit where six were
    t.set_size(0.2f);
    EXPECT_NEAR(bounds(t.mesh()).x1, 2 * wide, 1e-4f);
    EXPECT_EQ(t.layouts(), 3u);

    // A long text makes room once, for twice its length.
    const std::string long_plate(WorldText::kMinQuads + 4, 'W');
    t.set_text(long_plate);
    EXPECT_EQ(t.mesh().vertex_count(), 4 * long_plate.size());
    const UiVertex* grown = t.mesh().vertices().data();
    t.set_text(std::string(2 * long_plate.size(), 'M'));
    EXPECT_EQ(t.mesh().vertices().data(), grown);
    EXPECT_EQ(t.layouts(), 5u);
}

TEST_F(WorldTextTest, WithoutAFontEachCharacterIsABoxOfTheSize) {
    TypeRegistry types;
    register_visual_types(types);
    RuntimeOptions o;
    o.types = &types;
    Runtime bare(std::move(o));
    bare.add_module<Visuals>();
    auto& t = bare.create_object("Plate").add_component<WorldText>();
    t.set_text("AB");
    t.set_size(0.2f);
    EXPECT_EQ(t.font(), nullptr);
    const Box b = bounds(t.mesh());
    EXPECT_EQ(t.mesh().vertex_count(), 8u);
    EXPECT_NEAR(b.y1 - b.y0, 0.2f, 1e-5f);
    EXPECT_NEAR(b.x0 + b.x1, 0, 1e-5f);
}

// The renderer draws what the module lists: the letters on shown objects only.
TEST_F(WorldTextTest, ListedWhileEnabledOnAShownObject) {
    WorldText& t = letters("AB", 0.1f);
    test::step(*rt_);
    ASSERT_EQ(visuals_->world_texts().size(), 1u);
    EXPECT_EQ(visuals_->world_texts()[0], &t);
    t.game_object().set_active(false);
    EXPECT_TRUE(visuals_->world_texts().empty());
    t.game_object().set_active(true);
    t.set_enabled(false);
    EXPECT_TRUE(visuals_->world_texts().empty());
    t.set_enabled(true);
    EXPECT_EQ(visuals_->world_texts().size(), 1u);
}

}  // namespace
}  // namespace sortie
