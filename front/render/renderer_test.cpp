// The renderer draws what the runtime holds where the runtime says it is: models where the camera
// projects them, in their material's colour, lit and fogged; UI graphics at their screen
// rectangles in draw order with their pictures; the crosshair the overlay asks for.

#include "front/render/renderer.h"

#include <gtest/gtest.h>

#include "front/render/render_test_support.h"
#include "platform/core/test_support.h"
#include "platform/modules/device.h"
#include "platform/modules/particle_burst.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/ui.h"
#include "platform/modules/ui_font.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        register_visual_types(types_);
        register_ui_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        visuals_ = &rt_->add_module<Visuals>();
        ui_ = &rt_->add_module<UiModule>(UiScreen{kWidth, kHeight, 1});
        DeviceOptions d;
        d.screen_width = kWidth;
        d.screen_height = kHeight;
        device_ = &rt_->add_module<Device>(d);
    }

    void SetUp() override {
        context_ = test::GlContext::create(kWidth, kHeight, error_);
        ASSERT_TRUE(context_) << error_;
    }

    Renderer& renderer() {
        if (!renderer_) renderer_ = Renderer::create(assets_, error_);
        EXPECT_TRUE(renderer_) << error_;
        return *renderer_;
    }
    test::Frame render() {
        rt_->step(1.0f / 60);
        renderer().draw(*rt_, kWidth, kHeight);
        test::Frame f = test::read_frame(renderer(), kWidth, kHeight);
        test::dump_if_asked(f, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        return f;
    }

    Camera& camera(Vec3 at, Color background = {0.2f, 0.3f, 0.5f, 1}) {
        GameObject& o = rt_->create_object("Eye");
        o.transform().set_position(at);
        Camera& c = o.add_component<Camera>();
        c.set_background(background);
        return c;
    }
    const Asset* material(const std::string& name, Color c) {
        Asset a;
        a.name = name;
        a.kind = "material";
        a.color = c;
        assets_.add(a);
        return assets_.find(name);
    }
    Model& model(const std::string& name, Primitive kind, Vec3 at, Color c, Vec3 scale = Vec3(1)) {
        GameObject& o = rt_->create_object(name);
        o.transform().set_position(at);
        o.transform().set_local_scale(scale);
        Model& m = o.add_component<Model>();
        m.set_primitive(kind);
        m.set_material(MaterialRef{material(name, c)});
        return m;
    }
    // A light shining straight ahead, along the camera's view, so faces towards the camera are
    // fully lit.
    void headlight(float intensity = 0.7f) {
        GameObject& o = rt_->create_object("Sun");
        Light& l = o.add_component<Light>();
        test::field<float>(l, "intensity") = intensity;
    }

    GameObject& canvas() {
        GameObject& o = rt_->create_object("Canvas");
        o.add_component<RectTransform>();
        o.add_component<Canvas>();
        return o;
    }
    Image& image(const std::string& name, GameObject& parent, Vec2 at, Vec2 size, Color c) {
        GameObject& o = rt_->create_object(name);
        rt_->set_parent(o.transform(), &parent.transform(), false);
        auto& r = o.add_component<RectTransform>();
        r.set_anchored_position(at);
        r.set_size_delta(size);
        Image& i = o.add_component<Image>();
        i.set_color(c);
        return i;
    }
    Vec2 on_screen(const Model& m) { return on_screen(m.game_object().transform().position()); }
    Vec2 on_screen(Vec3 world) {
        const Camera* c = visuals_->main_camera();
        auto p = c->world_to_screen(world, kWidth, kHeight);
        EXPECT_TRUE(p);
        return p.value_or(Vec2(-1));
    }

    // Pictures for the world's tests, as files the manifest names:
    //  "bands": 8 x 8, four upright bands left to right (red, green, blue, yellow) under a white
    //           top row pair, so that a probe tells left from right and up from down;
    //  "green": all green;
    //  "half":  the left half opaque red, the right half see-through.
    // "banded" is a material whose own picture is "bands".
    void picture_assets(const test::TempDir& dir) {
        auto write = [&](const std::string& name, auto texel) {
            std::vector<std::uint8_t> rgba(8 * 8 * 4);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    texel(x, y, &rgba[static_cast<std::size_t>(y * 8 + x) * 4]);
            ASSERT_TRUE(write_png(dir / (name + ".png"), 8, 8, rgba, error_)) << error_;
        };
        write("bands", [](int x, int y, std::uint8_t* p) {
            static constexpr std::uint8_t kBands[4][3] = {
                {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
            for (int c = 0; c < 3; ++c)
                p[c] = y < 2 ? 255 : kBands[x / 2][c];
            p[3] = 255;
        });
        write("green",
              [](int, int, std::uint8_t* p) { p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255; });
        write("half", [](int x, int, std::uint8_t* p) {
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = x < 4 ? 255 : 0;
        });
        dir.write("scenes/assets.json", R"({"assets": [
            {"name": "bands", "kind": "texture", "width": 8, "height": 8, "file": "bands.png"},
            {"name": "green", "kind": "texture", "width": 8, "height": 8, "file": "green.png"},
            {"name": "half", "kind": "sprite", "width": 8, "height": 8, "file": "half.png"},
            {"name": "banded", "kind": "material", "color": [1, 1, 1, 1], "picture": "bands"}]})");
        std::vector<std::string> errors;
        ASSERT_TRUE(assets_.load(dir / "scenes/assets.json", dir.path(), errors));
        ASSERT_EQ(errors, std::vector<std::string>{});
    }
    Model& banded(const std::string& name, Primitive kind, Vec3 at, Vec3 scale) {
        Model& m = model(name, kind, at, Color::white(), scale);
        m.set_material(MaterialRef{assets_.find("banded")});
        return m;
    }

    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Visuals* visuals_ = nullptr;
    UiModule* ui_ = nullptr;
    Device* device_ = nullptr;
    AssetList assets_;
    std::string error_;
    std::unique_ptr<test::GlContext> context_;
    std::unique_ptr<Renderer> renderer_;
};

// Hello world: a camera and nothing else shows its background colour everywhere.
TEST_F(RendererTest, ACameraAloneShowsItsBackground) {
    camera({0, 0, 0}, {0.2f, 0.4f, 0.6f, 1});
    const test::Frame f = render();
    for (Vec2 p : {Vec2(0, 0), Vec2(160, 120), Vec2(319, 239)})
        EXPECT_TRUE(test::close_to(f.at(p), {0.2f, 0.4f, 0.6f, 1}, 1)) << p.x << ", " << p.y;
    EXPECT_EQ(renderer().stats().draw_calls, 0);
}

TEST_F(RendererTest, WithoutACameraTheWorldIsBlack) {
    model("Box", Primitive::Box, {0, 0, 5}, {1, 0, 0, 1});
    const test::Frame f = render();
    EXPECT_TRUE(test::close_to(f.at(160, 120), {0, 0, 0, 1}, 0));
}

// The world is left-handed: what lies right of the camera lands right, what lies above lands
// up, and a closed primitive shows the faces that look at the camera (a wrong winding culls
// them, and the background shows through).
TEST_F(RendererTest, EachPrimitiveLandsWhereTheCameraProjectsItInItsLitColour) {
    camera({0, 0, -8});
    headlight();
    struct Case {
        Primitive kind;
        Vec3 at;
        Color colour;
    };
    const Case cases[] = {
        {Primitive::Box, {-3, 1.5f, 0}, {0.9f, 0.2f, 0.1f, 1}},
        {Primitive::Sphere, {0, 1.5f, 0}, {0.1f, 0.8f, 0.2f, 1}},
        {Primitive::Capsule, {3, 1.5f, 0}, {0.2f, 0.3f, 0.9f, 1}},
        {Primitive::Cylinder, {-3, -1.5f, 0}, {0.9f, 0.8f, 0.1f, 1}},
        {Primitive::Quad, {0, -1.5f, 0}, {0.8f, 0.2f, 0.8f, 1}},
        {Primitive::Plane, {3.5f, -1.5f, 0}, {0.1f, 0.8f, 0.8f, 1}},
    };
    std::vector<Model*> models;
    for (const Case& c : cases) {
        Model& m = model(std::string(enum_names(c.kind)[static_cast<int>(c.kind)].name), c.kind,
                         c.at, c.colour);
        // A plane lies flat; tilt it towards the camera so that it is seen at all.
        if (c.kind == Primitive::Plane) {
            m.game_object().transform().set_local_scale(Vec3(0.1f));
            m.game_object().transform().set_rotation(glm::angleAxis(-1.2f, kRight));
        }
        models.push_back(&m);
    }
    const test::Frame f = render();
    for (std::size_t i = 0; i < models.size(); ++i) {
        const Vec2 p = on_screen(*models[i]);
        SCOPED_TRACE(models[i]->game_object().name());
        EXPECT_EQ(p.x > kWidth / 2 + 20, cases[i].at.x > 0);
        EXPECT_EQ(p.y > kHeight / 2, cases[i].at.y > 0);
        EXPECT_TRUE(test::lit_like(f.at(p), cases[i].colour));
    }
    EXPECT_EQ(renderer().stats().instances, 6);
    EXPECT_EQ(renderer().stats().draw_calls, 6);  // one per kind
}

// A glowing model shows its own colour in the dark; a see-through one lets what stands behind it
// show through in proportion, and one faded out altogether is not drawn at all.
TEST_F(RendererTest, GlowingModelsIgnoreTheLightAndSeeThroughOnesBlend) {
    camera({0, 0, -8}, {0, 0, 0, 1});
    GameObject& sun = rt_->create_object("Sun");
    test::field<float>(sun.add_component<Light>(), "intensity") = 0;  // no light at all
    Model& dark = model("Dark", Primitive::Box, {-2, 0, 0}, {1, 0.5f, 0.1f, 1});
    Model& glow = model("Glow", Primitive::Box, {2, 0, 0}, {1, 0.5f, 0.1f, 1});
    glow.set_emission(1);
    Model& wall = model("Wall", Primitive::Box, {0, -2, 2}, {0, 0, 1, 1}, {3, 1, 0.2f});
    wall.set_emission(1);
    Model& veil = model("Veil", Primitive::Quad, {0, -2, 0}, {1, 0, 0, 0.5f}, Vec3(1.5f));
    veil.set_emission(1);
    Model& gone = model("Gone", Primitive::Box, {0, 2, 0}, {1, 1, 1, 0});
    gone.set_emission(1);
    const test::Frame f = render();
    EXPECT_LT(f.at(on_screen(dark)).r, 200) << "lit only by the ambient";
    EXPECT_TRUE(test::close_to(f.at(on_screen(glow)), {1, 0.5f, 0.1f, 1}, 3));
    EXPECT_TRUE(test::close_to(f.at(on_screen(veil)), {0.5f, 0, 0.5f, 1}, 4));
    EXPECT_TRUE(test::close_to(f.at(on_screen(gone)), {0, 0, 0, 1}, 1));
    EXPECT_EQ(renderer().stats().instances, 4);
}

// Many models of one kind are one draw; each keeps its own place and colour.
TEST_F(RendererTest, ModelsOfOneKindAreInstancedInOneDraw) {
    camera({0, 0, -10});
    headlight();
    std::vector<Model*> boxes;
    for (int i = 0; i < 5; ++i)
        boxes.push_back(&model(
            "Box" + std::to_string(i), Primitive::Box, {static_cast<float>(i - 2) * 2.2f, 0, 0},
            {0.2f * static_cast<float>(i), 0.5f, 1 - 0.2f * static_cast<float>(i), 1}));
    const test::Frame f = render();
    for (Model* b : boxes)
        EXPECT_TRUE(test::lit_like(f.at(on_screen(*b)), b->color())) << b->game_object().name();
    EXPECT_EQ(renderer().stats().draw_calls, 1);
    EXPECT_EQ(renderer().stats().instances, 5);
}

// What lies wholly outside the view is left out before the GPU sees it; what reaches into the
// view from outside is drawn.
TEST_F(RendererTest, ModelsOutsideTheViewAreLeftOutAndThoseReachingIntoItDrawn) {
    camera({0, 0, 0}, {0, 0, 0, 1});
    headlight();
    model("Ahead", Primitive::Box, {0, 0, 10}, {1, 1, 1, 1});
    model("Behind", Primitive::Sphere, {0, 0, -10}, {1, 1, 1, 1});
    model("FarRight", Primitive::Box, {60, 0, 10}, {1, 1, 1, 1});
    model("BelowTheFloor", Primitive::Capsule, {0, -40, 10}, {1, 1, 1, 1});
    // Its centre is well left of the view; its right face lies inside the left edge.
    model("Wall", Primitive::Box, {-14, 0, 10}, {0.2f, 0.9f, 0.3f, 1}, Vec3(20, 4, 1));
    const test::Frame f = render();
    EXPECT_EQ(renderer().stats().instances, 2);
    EXPECT_TRUE(test::lit_like(f.at(2, kHeight / 2), {0.2f, 0.9f, 0.3f, 1}));
}

TEST_F(RendererTest, FarModelsFadeIntoTheBackground) {
    const Color sky{0.6f, 0.7f, 0.9f, 1};
    Camera& c = camera({0, 0, 0}, sky);
    c.set_far_clip(200);
    headlight();
    Model& near = model("Near", Primitive::Box, {-1, 0, 6}, {0.1f, 0.1f, 0.1f, 1});
    Model& far = model("Far", Primitive::Box, {20, 0, 190}, {0.1f, 0.1f, 0.1f, 1}, Vec3(20));
    const test::Frame f = render();
    EXPECT_TRUE(test::close_to(f.at(on_screen(near)), {0.1f, 0.1f, 0.1f, 1}, 25));
    EXPECT_TRUE(test::close_to(f.at(on_screen(far)), sky, 12));
}

// A point light brightens what it reaches and nothing beyond its range.
TEST_F(RendererTest, PointLightsReachAsFarAsTheirRange) {
    camera({0, 0, -10}, {0, 0, 0, 1});
    GameObject& sun = rt_->create_object("Sun");
    test::field<float>(sun.add_component<Light>(), "intensity") = 0;
    GameObject& lamp = rt_->create_object("Lamp");
    lamp.transform().set_position({-3, 0, -2});
    Light& l = lamp.add_component<Light>();
    test::field<LightType>(l, "type") = LightType::Point;
    test::field<float>(l, "range") = 4;
    test::field<float>(l, "intensity") = 2;
    Model& lit = model("Lit", Primitive::Box, {-3, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    Model& dark = model("Dark", Primitive::Box, {3, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    const test::Frame f = render();
    const test::Rgba a = f.at(on_screen(lit)), b = f.at(on_screen(dark));
    EXPECT_GT(a.r, b.r + 60) << a << " vs " << b;
}

// UI graphics land at their screen rectangles in draw order, in their colour times their group's
// alpha; what is faded out entirely is not drawn at all.
TEST_F(RendererTest, UiGraphicsLandAtTheirScreenRectanglesInDrawOrder) {
    camera({0, 0, 0}, {0, 0, 0, 1});
    GameObject& c = canvas();
    Image& back = image("Back", c, {-40, 0}, {120, 80}, {1, 0, 0, 1});
    Image& front = image("Front", c, {40, 0}, {120, 80}, {0, 0, 1, 1});
    Image& half = image("Half", c, {0, 80}, {60, 40}, {1, 1, 1, 1});
    half.game_object().add_component<CanvasGroup>().set_alpha(0.5f);
    Image& gone = image("Gone", c, {0, -80}, {60, 40}, {1, 1, 1, 1});
    gone.cross_fade_alpha(0, 0);
    const test::Frame f = render();
    auto centre = [](const Image& i) { return i.rect_transform()->screen_rect().center(); };
    EXPECT_TRUE(test::close_to(f.at(centre(back) - Vec2(40, 0)), {1, 0, 0, 1}, 2));
    EXPECT_TRUE(test::close_to(f.at(centre(front)), {0, 0, 1, 1}, 2));  // over the back one
    EXPECT_TRUE(test::close_to(f.at(centre(half)), {0.5f, 0.5f, 0.5f, 1}, 3));
    EXPECT_TRUE(test::close_to(f.at(centre(gone)), {0, 0, 0, 1}, 0));
    // The rectangles' edges: one pixel inside is the image, one outside is not.
    const UiRect r = back.rect_transform()->screen_rect();
    EXPECT_TRUE(test::close_to(f.at(Vec2(r.x + 1, r.y + 1)), {1, 0, 0, 1}, 2));
    EXPECT_TRUE(test::close_to(f.at(Vec2(r.x - 2, r.y + 1)), {0, 0, 0, 1}, 0));
    EXPECT_EQ(renderer().stats().ui_quads, 3);
    EXPECT_EQ(renderer().stats().draw_calls, 1);  // the whole UI in one draw
}

// A picture is drawn upright and whole over its image's rectangle, tinted by the image's colour;
// a sprite without a file is a plain colour.
TEST_F(RendererTest, ImagesShowTheirPictureUprightTintedByTheirColour) {
    test::TempDir dir;
    // 8 x 8: the top half red, the bottom half blue, the left column green.
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 8 + x) * 4];
            p[0] = x == 0 ? 0 : y < 4 ? 255 : 0;
            p[1] = x == 0 ? 255 : 0;
            p[2] = x == 0 ? 0 : y < 4 ? 0 : 255;
        }
    ASSERT_TRUE(write_png(dir / "flag.png", 8, 8, rgba, error_)) << error_;
    AssetList pictures;
    std::vector<std::string> errors;
    dir.write("scenes/assets.json", R"({"assets": [
        {"name": "flag", "kind": "sprite", "width": 8, "height": 8, "file": "flag.png"},
        {"name": "blank", "kind": "sprite", "width": 8, "height": 8}]})");
    ASSERT_TRUE(pictures.load(dir / "scenes/assets.json", dir.path(), errors));
    ASSERT_EQ(errors, std::vector<std::string>{});
    assets_ = pictures;

    camera({0, 0, 0}, {0, 0, 0, 1});
    GameObject& c = canvas();
    Image& flag = image("Flag", c, {-60, 0}, {80, 80}, {1, 1, 1, 1});
    flag.set_sprite(SpriteRef{assets_.find("flag")});
    Image& tinted = image("Tinted", c, {60, 0}, {80, 80}, {0.5f, 0.5f, 0.5f, 1});
    tinted.set_sprite(SpriteRef{assets_.find("flag")});
    Image& blank = image("Blank", c, {0, 80}, {40, 30}, {1, 1, 0, 1});
    blank.set_sprite(SpriteRef{assets_.find("blank")});
    const test::Frame f = render();
    const UiRect r = flag.rect_transform()->screen_rect();
    EXPECT_TRUE(test::close_to(f.at(Vec2(r.x + 60, r.y + 60)), {1, 0, 0, 1}, 3));  // top
    EXPECT_TRUE(test::close_to(f.at(Vec2(r.x + 60, r.y + 20)), {0, 0, 1, 1}, 3));  // bottom
    EXPECT_TRUE(test::close_to(f.at(Vec2(r.x + 3, r.y + 40)), {0, 1, 0, 1}, 3));   // left
    const UiRect t = tinted.rect_transform()->screen_rect();
    EXPECT_TRUE(test::close_to(f.at(Vec2(t.x + 60, t.y + 60)), {0.5f, 0, 0, 1}, 3));
    EXPECT_TRUE(
        test::close_to(f.at(blank.rect_transform()->screen_rect().center()), {1, 1, 0, 1}, 2));
}

// A picture the manifest names but that is no picture stops the renderer with the file's name.
TEST_F(RendererTest, APictureThatCannotBeReadIsRefusedByName) {
    test::TempDir dir;
    dir.write("broken.png", "not a png");
    dir.write("scenes/assets.json", R"({"assets": [
        {"name": "broken", "kind": "sprite", "width": 8, "height": 8, "file": "broken.png"}]})");
    AssetList pictures;
    std::vector<std::string> errors;
    ASSERT_TRUE(pictures.load(dir / "scenes/assets.json", dir.path(), errors));
    std::string error;
    EXPECT_FALSE(Renderer::create(pictures, error));
    EXPECT_NE(error.find("broken.png"), std::string::npos) << error;
    EXPECT_NE(error.find("\"broken\""), std::string::npos) << error;
}

TEST_F(RendererTest, WritingAPngWhereNoFileCanBeIsRefused) {
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
    std::string error;
    EXPECT_FALSE(write_png("/nonexistent-folder/x.png", 4, 4, rgba, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
    EXPECT_FALSE(write_png("/tmp/short.png", 4, 4, std::vector<std::uint8_t>(3), error));
}

// Texts and the overlay's labels are drawn from the font's atlas, upright: a "T" has its ink in
// the bar at the top and none beside its stem below.
TEST_F(RendererTest, TextsAndLabelsAreDrawnFromTheFontAtlasUpright) {
    std::string error;
    std::shared_ptr<const Font> font =
        Font::load(SORTIE_SOURCE_DIR "/assets/fonts/DejaVuSans.ttf", error);
    ASSERT_TRUE(font) << error;
    Asset entry;
    entry.name = "DejaVuSans";
    entry.kind = "font";
    assets_.add(entry);
    ui_->add_font(*assets_.find("DejaVuSans"), font);
    camera({0, 0, 0}, {0, 0, 0, 1});
    GameObject& c = canvas();
    GameObject& label = rt_->create_object("Label");
    rt_->set_parent(label.transform(), &c.transform(), false);
    label.add_component<RectTransform>().set_size_delta({200, 150});
    Text& text = label.add_component<Text>();
    text.set_text("T");
    text.set_font_size(120);
    text.set_alignment(TextAnchor::MiddleCenter);
    text.set_color({1, 1, 0, 1});
    struct Caption : Behaviour {
        void on_gui(Overlay& o) override {
            o.label({10, 10, 100, 60}, "T", 48, Overlay::Align::UpperLeft, {0, 1, 1, 1});
        }
    };
    types_.add<Caption>("Caption");
    rt_->create_object("Caption").add_component<Caption>();
    rt_->set_gui_overlay(&device_->overlay());
    const test::Frame f = render();

    // The glyph's quad, from the text's own mesh, in screen pixels.
    const UiPlacement p = text.placement();
    ASSERT_EQ(text.mesh().vertex_count(), 4u);
    Vec2 lo(1e9f), hi(-1e9f);
    for (const UiVertex& v : text.mesh().vertices()) {
        lo = glm::min(lo, p.to_canvas(v.position));
        hi = glm::max(hi, p.to_canvas(v.position));
    }
    auto at = [&](float fx, float fy) { return f.at(lo + (hi - lo) * Vec2(fx, fy)); };
    EXPECT_TRUE(test::close_to(at(0.5f, 0.93f), {1, 1, 0, 1}, 40));  // the bar
    EXPECT_TRUE(test::close_to(at(0.5f, 0.4f), {1, 1, 0, 1}, 40));   // the stem
    EXPECT_TRUE(test::close_to(at(0.12f, 0.2f), {0, 0, 0, 1}, 10));  // beside the stem
    EXPECT_EQ(renderer().stats().draw_calls, 1);

    // The label: ink of its colour inside its rectangle (pixels from the top), none below it.
    int ink = 0, stray = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const test::Rgba px = f.at(x, kHeight - 1 - y);
            const bool cyan = px.g > 200 && px.b > 200 && px.r < 60;
            (y >= 10 && y < 70 && x >= 10 && x < 110 ? ink : stray) += cyan ? 1 : 0;
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(stray, 0);
}

// The crosshair is drawn while the overlay asks for it this frame, and only then.
TEST_F(RendererTest, TheCrosshairShowsWhileTheOverlayAsksForIt) {
    camera({0, 0, 0}, {0, 0, 0, 1});
    struct Aimer : Behaviour {
        void on_gui(Overlay& o) override {
            if (on) o.crosshair({100, 60}, 40, {1, 0, 0, 1});
        }
        bool on = true;
    };
    types_.add<Aimer>("Aimer");
    Aimer& aimer = rt_->create_object("Aimer").add_component<Aimer>();
    rt_->set_gui_overlay(&device_->overlay());
    test::Frame f = render();
    // Overlay pixels run from the top: (100, 60) is 60 rows below the top edge. The centre stays
    // open; the arms are red.
    const Vec2 centre(100, kHeight - 60);
    EXPECT_TRUE(test::close_to(f.at(centre + Vec2(12, 0)), {1, 0, 0, 1}, 2));
    EXPECT_TRUE(test::close_to(f.at(centre + Vec2(0, -12)), {1, 0, 0, 1}, 2));
    EXPECT_TRUE(test::close_to(f.at(centre + Vec2(5, 5)), {0, 0, 0, 1}, 0));
    aimer.on = false;
    f = render();
    EXPECT_TRUE(test::close_to(f.at(centre + Vec2(12, 0)), {0, 0, 0, 1}, 0));
}

// A full-screen ad takes every tap; if nothing showed it, the player would see a game that has
// stopped answering.
TEST_F(RendererTest, AFullScreenCoverHidesTheGameAndSaysWhatItIs) {
    struct Cover : ScreenCover {
        bool up = false;
        bool covers_screen() const override { return up; }
        const char* cover_caption() const override { return up ? "Advertisement" : nullptr; }
        double cover_seconds_left() const override { return 2.5; }
    } cover;
    ui_->add_cover(cover);
    camera({0, 0, 0}, {0.2f, 0.3f, 0.5f, 1});
    GameObject& c = canvas();
    image("Button", c, {0, 0}, {40, 20}, {0, 1, 0, 1});
    struct Aimer : Behaviour {
        void on_gui(Overlay& o) override { o.crosshair({10, 10}, 16, {1, 0, 0, 1}); }
    };
    types_.add<Aimer>("Aimer");
    rt_->create_object("Aimer").add_component<Aimer>();
    rt_->set_gui_overlay(&device_->overlay());
    const Vec2 middle(kWidth / 2.0f, kHeight / 2.0f);
    test::Frame f = render();
    EXPECT_TRUE(test::close_to(f.at(middle), {0, 1, 0, 1}, 2));
    cover.up = true;
    f = render();
    // The button, the sky and the crosshair are gone under a dark sheet...
    EXPECT_TRUE(test::close_to(f.at(middle + Vec2(0, -kHeight / 4.0f)),
                               {16 / 255.0f, 18 / 255.0f, 24 / 255.0f, 1}, 2));
    EXPECT_TRUE(test::close_to(f.at({10, kHeight - 10 + 6.0f}),
                               {16 / 255.0f, 18 / 255.0f, 24 / 255.0f, 1}, 2));
    // ...with its caption written across the middle.
    int bright = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int y = kHeight / 2; y < kHeight / 2 + kHeight / 8; ++y)
            if (f.at(x, y).r > 200) ++bright;
    EXPECT_GT(bright, 20);
    ui_->remove_cover(cover);
}

// ---- pictures in the world ---------------------------------------------------------------------

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1},
    kWhite{1, 1, 1, 1};

// A material's picture lies on every face of a box the way a decal would: upright and read left
// to right from outside, whichever face the camera looks at.
TEST_F(RendererTest, AMaterialsPictureLiesUprightOnEachFaceOfABox) {
    test::TempDir dir;
    picture_assets(dir);
    camera({0, 0, -8});
    headlight();
    Model& box = banded("Box", Primitive::Box, {0, 0, 0}, Vec3(4));
    struct Case {
        const char* face;
        Quat turn;
    };
    const Case cases[] = {
        {"front", Quat(1, 0, 0, 0)},
        {"left", glm::angleAxis(glm::radians(90.0f), kUp)},
        {"back", glm::angleAxis(glm::radians(180.0f), kUp)},
        {"right", glm::angleAxis(glm::radians(270.0f), kUp)},
        {"top", glm::angleAxis(glm::radians(-90.0f), kRight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        box.game_object().transform().set_rotation(c.turn);
        const test::Frame f = render();
        // The face towards the camera is the plane z = -2; its picture spans x and y in -2..2.
        EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(-1.5f, -0.5f, -2))), kRed));
        EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(-0.5f, -0.5f, -2))), kGreen));
        EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(0.5f, -0.5f, -2))), kBlue));
        EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(1.5f, -0.5f, -2))), kYellow));
        EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(0.5f, 1.6f, -2))), kWhite));
    }
}

// Round a cylinder the picture wraps once: the side facing the camera shows its last two bands,
// left to right as on a box, upright; each cap shows the picture whole.
TEST_F(RendererTest, AMaterialsPictureWrapsRoundACylinder) {
    test::TempDir dir;
    picture_assets(dir);
    camera({0, 0, -8});
    headlight();
    banded("Drum", Primitive::Cylinder, {0, 0, 0}, Vec3(4, 2, 4));
    const test::Frame f = render();
    // 30 degrees either side of the front: a third of a band from where they meet.
    EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(-1, -0.5f, -1.7f))), kBlue));
    EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(1, -0.5f, -1.7f))), kYellow));
    EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(1, 1.7f, -1.7f))), kWhite));
}

// A texture given to the material at run time shows on every model drawn with it, over the
// list's own picture; taking it back shows the list's picture again. The model's colour still
// tints what it shows.
TEST_F(RendererTest, ATextureGivenToAMaterialShowsOnEveryModelWithIt) {
    test::TempDir dir;
    picture_assets(dir);
    camera({0, 0, -8});
    headlight();
    Model& a = banded("A", Primitive::Box, {-2.5f, 0, 0}, Vec3(2));
    Model& b = banded("B", Primitive::Box, {2.5f, 0, 0}, Vec3(2));
    b.set_color({0.5f, 0.5f, 0.5f, 1});
    const MaterialRef material{assets_.find("banded")};
    const Vec3 left_band(-0.75f, -0.25f, -1);
    test::Frame f = render();
    EXPECT_TRUE(
        test::lit_like(f.at(on_screen(a.game_object().transform().position() + left_band)), kRed));

    visuals_->set_material_texture(material, "_MainTex", TextureRef{assets_.find("green")});
    f = render();
    for (const Model* m : {&a, &b}) {
        SCOPED_TRACE(m->game_object().name());
        EXPECT_TRUE(test::lit_like(f.at(on_screen(m->game_object().transform().position())), kGreen,
                                   0.15f));
    }
    const test::Rgba full = f.at(on_screen(a)), tinted = f.at(on_screen(b));
    EXPECT_NEAR(tinted.g, full.g / 2, 4) << "the model's own colour tints the picture";

    visuals_->set_material_texture(material, "_MainTex", TextureRef{});
    f = render();
    EXPECT_TRUE(
        test::lit_like(f.at(on_screen(a.game_object().transform().position() + left_band)), kRed));
}

// A picture standing in the world shows where its quad stands, see-through where the picture is,
// and hides behind what stands in front of it.
TEST_F(RendererTest, ASpriteStandsInTheWorldBlendedAndDepthTested) {
    test::TempDir dir;
    picture_assets(dir);
    camera({0, 0, -8}, {0, 0, 0, 1});
    headlight();
    Model& wall = model("Wall", Primitive::Box, {0, 0, 3}, {0, 0, 1, 1}, {12, 8, 0.5f});
    wall.set_emission(1);
    Model& post = model("Post", Primitive::Box, {-1, 1.5f, -1}, {0, 1, 0, 1}, Vec3(0.6f));
    post.set_emission(1);
    GameObject& sign = rt_->create_object("Sign");
    sign.transform().set_local_scale(Vec3(4));
    sign.add_component<SpriteRenderer>().set_sprite(SpriteRef{assets_.find("half")});
    GameObject& empty = rt_->create_object("Empty");
    empty.transform().set_position({3, 2, 0});
    empty.add_component<SpriteRenderer>();  // no picture: nothing drawn

    const test::Frame f = render();
    EXPECT_TRUE(test::lit_like(f.at(on_screen(Vec3(-1, -0.5f, 0))), kRed));
    EXPECT_TRUE(test::close_to(f.at(on_screen(Vec3(1, -0.5f, 0))), kBlue, 3))
        << "the see-through half shows the wall behind";
    EXPECT_TRUE(test::close_to(f.at(on_screen(post)), kGreen, 3)) << "the post stands in front";
    EXPECT_TRUE(test::close_to(f.at(on_screen(Vec3(3, 2, 0))), kBlue, 3));

    sign.set_active(false);  // hidden with its object
    EXPECT_TRUE(test::close_to(render().at(on_screen(Vec3(-1, -0.5f, 0))), kBlue, 3));
}

// A burst's sparks glow in its colour where the runtime puts them, dim as they age, and are gone
// once the burst is over.
TEST_F(RendererTest, ABurstsSparksGlowAndFadeWithTheirLife) {
    camera({0, 0, -8}, {0, 0, 0, 1});
    GameObject& sun = rt_->create_object("Sun");
    test::field<float>(sun.add_component<Light>(), "intensity") = 0;  // sparks need no light
    GameObject& magic = rt_->create_object("Magic");
    ParticleBurst& burst = magic.add_component<ParticleBurst>();
    test::field<float>(burst, "size") = 0.8f;
    test::field<float>(burst, "duration") = 1.0f;
    // One spark, so that no other adds its glow to the one probed.
    test::field<std::int32_t>(burst, "count") = 1;
    const Color gold = burst.color();

    auto brightest_spark = [&](const test::Frame& f) {
        int best = 0;
        for (const ParticleBurst::Spark& s : burst.sparks())
            best = std::max(best, f.at(on_screen(s.position)).r);
        return best;
    };
    const test::Frame young = render();
    ASSERT_EQ(burst.sparks().size(), 1u);
    const test::Rgba heart = young.at(on_screen(burst.sparks()[0].position));
    EXPECT_GT(heart.r, 150);
    EXPECT_GT(heart.r, heart.b + 60) << "in the burst's colour " << heart;
    EXPECT_LT(std::abs(heart.g * gold.r - heart.r * gold.g), 40.0f) << heart;
    // Away from every spark the sky stays dark.
    EXPECT_TRUE(test::close_to(young.at(4, 4), {0, 0, 0, 1}, 1));
    const int bright = brightest_spark(young);

    for (int i = 0; i < 40; ++i)
        rt_->step(1.0f / 60);
    const test::Frame old = render();
    ASSERT_FALSE(burst.sparks().empty());
    EXPECT_LT(brightest_spark(old), bright - 40) << "sparks fade as they age";

    for (int i = 0; i < 30; ++i)
        rt_->step(1.0f / 60);
    const test::Frame over = render();
    EXPECT_TRUE(burst.sparks().empty());
    EXPECT_TRUE(test::close_to(over.at(on_screen(magic.transform().position())), {0, 0, 0, 1}, 1));
}

}  // namespace
}  // namespace sortie
