// Letters standing in the world are drawn where the runtime places them: the font's glyphs in the
// text's colour, turned with their object (not towards the camera), hidden behind what stands in
// front of them.

#include <gtest/gtest.h>

#include "front/render/render_test_support.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui_font.h"
#include "platform/modules/ui_module.h"
#include "platform/modules/visuals.h"
#include "platform/modules/world_text.h"

namespace sortie {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr Color kRed{1, 0, 0, 1};
const Color kSky{0, 0, 0.4f, 1};

class WorldTextRender : public ::testing::Test {
protected:
    WorldTextRender() {
        register_visual_types(types_);
        register_ui_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        rt_->add_module<Visuals>();
        ui_ = &rt_->add_module<UiModule>(UiScreen{kWidth, kHeight, 1});
    }
    void SetUp() override {
        context_ = test::GlContext::create(kWidth, kHeight, error_);
        ASSERT_TRUE(context_) << error_;
        std::shared_ptr<const Font> font =
            Font::load(SORTIE_SOURCE_DIR "/assets/fonts/DejaVuSans.ttf", error_);
        ASSERT_TRUE(font) << error_;
        Asset entry;
        entry.name = "DejaVuSans";
        entry.kind = "font";
        assets_.add(entry);
        ui_->add_font(*assets_.find("DejaVuSans"), font);
        GameObject& eye = rt_->create_object("Eye");
        camera_ = &eye.add_component<Camera>();
        camera_->set_background(kSky);
        renderer_ = Renderer::create(assets_, error_);
        ASSERT_TRUE(renderer_) << error_;
    }
    test::Frame render(const char* name) {
        rt_->step(1.0f / 60);
        renderer_->draw(*rt_, kWidth, kHeight);
        test::Frame f = test::read_frame(*renderer_, kWidth, kHeight);
        test::dump_if_asked(f, std::string("WorldText_") + name);
        return f;
    }
    WorldText& letters(const char* text, Vec3 at, float size) {
        GameObject& o = rt_->create_object("Plate");
        o.transform().set_position(at);
        WorldText& t = o.add_component<WorldText>();
        t.set_text(text);
        t.set_size(size);
        t.set_color(kRed);
        return t;
    }
    // Where a point of the text's glyph box lands on the screen: (0, 0) its bottom-left corner,
    // (1, 1) its top-right one, in the text's own plane, through its object's transform.
    Vec2 at_glyph(const WorldText& t, float fx, float fy) {
        Vec2 lo(1e9f), hi(-1e9f);
        for (const UiVertex& v : t.mesh().vertices()) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        const Vec2 local = lo + (hi - lo) * Vec2(fx, fy);
        const Vec3 world =
            Vec3(t.game_object().transform().local_to_world() * Vec4(local.x, local.y, 0, 1));
        auto p = camera_->world_to_screen(world, kWidth, kHeight);
        EXPECT_TRUE(p);
        return p.value_or(Vec2(-1));
    }
    static bool ink(test::Rgba px) { return px.r > 150 && px.b < 80; }

    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    UiModule* ui_ = nullptr;
    Camera* camera_ = nullptr;
    AssetList assets_;
    std::string error_;
    std::unique_ptr<test::GlContext> context_;
    std::unique_ptr<Renderer> renderer_;
};

// An L tells up from down and left from right: its stem on the left, its foot along the bottom.
TEST_F(WorldTextRender, TheGlyphsStandWhereTheObjectPutsThemTurnedWithIt) {
    WorldText& l = letters("L", {0, 0, 4}, 1.5f);
    struct Case {
        const char* name;
        float roll;  // degrees about the view axis
    };
    for (const Case c : {Case{"Upright", 0}, Case{"Rolled", 90}, Case{"UpsideDown", 180}}) {
        SCOPED_TRACE(c.name);
        l.game_object().transform().set_euler_angles({0, 0, c.roll});
        const test::Frame f = render(c.name);
        EXPECT_TRUE(ink(f.at(at_glyph(l, 0.12f, 0.9f))));  // the stem's top
        EXPECT_TRUE(ink(f.at(at_glyph(l, 0.9f, 0.06f))));  // the foot's end
        EXPECT_FALSE(ink(f.at(at_glyph(l, 0.8f, 0.8f))));  // the empty corner
        EXPECT_TRUE(test::close_to(f.at(at_glyph(l, 0.8f, 0.8f)), kSky, 8));
    }
    // Upright, the stem is left of the foot's end and above it on the screen: not mirrored.
    l.game_object().transform().set_euler_angles({0, 0, 0});
    EXPECT_LT(at_glyph(l, 0.12f, 0.9f).x, at_glyph(l, 0.9f, 0.06f).x);
    EXPECT_GT(at_glyph(l, 0.12f, 0.9f).y, at_glyph(l, 0.9f, 0.06f).y);
    // Turned edge-on to the camera it shows nothing: it never turns to face the camera.
    l.game_object().transform().set_euler_angles({0, 90, 0});
    const test::Frame edge = render("EdgeOn");
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            inked += ink(edge.at(x, y)) ? 1 : 0;
    EXPECT_LT(inked, 2 * kHeight / 10);  // at most a hairline
}

// A box between the camera and the letters hides them; behind the letters, the box shows
// between the strokes (they are blended, not painted as a sheet).
TEST_F(WorldTextRender, TheLettersAreDepthTestedWithTheWorldAndBlendedOverIt) {
    WorldText& t = letters("T", {0, 0, 4}, 1.5f);
    GameObject& wall = rt_->create_object("Wall");
    wall.transform().set_position({0, 0, 4.5f});
    wall.transform().set_local_scale({6, 6, 0.2f});
    Model& m = wall.add_component<Model>();
    m.set_color({0, 1, 0, 1});
    m.set_emission(1);
    const test::Frame behind = render("WallBehind");
    EXPECT_TRUE(ink(behind.at(at_glyph(t, 0.5f, 0.95f))));  // the bar
    EXPECT_TRUE(test::close_to(behind.at(at_glyph(t, 0.1f, 0.2f)), {0, 1, 0, 1}, 12));
    EXPECT_TRUE(renderer_->stats().draw_calls >= 2);

    wall.transform().set_position({0, 0, 3});
    const test::Frame in_front = render("WallInFront");
    EXPECT_TRUE(test::close_to(in_front.at(at_glyph(t, 0.5f, 0.95f)), {0, 1, 0, 1}, 12));
    EXPECT_TRUE(test::close_to(in_front.at(at_glyph(t, 0.5f, 0.4f)), {0, 1, 0, 1}, 12));
}

}  // namespace
}  // namespace sortie
