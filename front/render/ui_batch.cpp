#include "front/render/ui_batch.h"

#include <algorithm>

namespace sortie {

void UiBatch::add_canvases(const UiModule& ui, const SpriteAtlas& atlas, bool font_page, int width,
                           int height) {
    // UI positions are in the UI's screen pixels; a front end whose framebuffer differs (a
    // window being resized this very frame) still shows the whole UI.
    const float sw = static_cast<float>(std::max(ui.screen_width(), 1));
    const float sh = static_cast<float>(std::max(ui.screen_height(), 1));
    const Vec2 to_pixels =
        ui.scale_factor() * Vec2(static_cast<float>(width) / sw, static_cast<float>(height) / sh);
    ui.for_each_drawn([&](Graphic& g) { add_graphic(g, atlas, font_page, to_pixels); });
}

void UiBatch::add_graphic(const Graphic& g, const SpriteAtlas& atlas, bool font_page,
                          Vec2 to_pixels) {
    const UiMesh& mesh = g.mesh();
    if (mesh.index_count() == 0) return;
    const float alpha = g.drawn_alpha();
    // Faded all the way (a pain flash at rest) costs nothing to leave out.
    if (alpha <= 0) return;
    std::uint8_t page = 0;
    const AtlasRect* picture = nullptr;
    if (const auto* image = dynamic_cast<const Image*>(&g)) {
        picture = atlas.find(image->sprite().asset);
    } else if (font_page && dynamic_cast<const Text*>(&g)) {
        page = 1;
    }
    const UiPlacement p = g.placement();
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    for (const UiVertex& v : mesh.vertices()) {
        UiDrawVertex out;
        out.position = p.to_canvas(v.position) * to_pixels;
        out.uv = page == 1 ? v.uv : picture ? picture->map(v.uv) : atlas.white_uv();
        out.color = v.color;
        out.color.a = static_cast<std::uint8_t>(static_cast<float>(v.color.a) * alpha + 0.5f);
        out.page = page;
        vertices_.push_back(out);
    }
    for (std::uint32_t i : mesh.indices())
        indices_.push_back(base + i);
}

void UiBatch::add_rect(float x, float y, float w, float h, Color32 color, Vec2 white_uv) {
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    for (Vec2 corner : {Vec2(x, y), Vec2(x, y + h), Vec2(x + w, y + h), Vec2(x + w, y)}) {
        UiDrawVertex v;
        v.position = corner;
        v.uv = white_uv;
        v.color = color;
        vertices_.push_back(v);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u})
        indices_.push_back(base + i);
}

void UiBatch::add_crosshair(float x, float y, float size, Color colour, Vec2 white_uv) {
    size = std::max(size, 28.0f);  // a HUD scaled down to a small window still shows it
    const float arm = std::max(size * 0.32f, 4.0f);  // length of each bar
    const float gap = std::max(size * 0.18f, 3.0f);  // the open centre the target shows through
    const float thick = std::max(size * 0.07f, 2.0f);
    const float rim = std::max(thick * 0.5f, 1.0f);
    const Color32 dark{0, 0, 0, static_cast<std::uint8_t>(160 * std::clamp(colour.a, 0.0f, 1.0f))};
    const Color32 fill = to_color32(colour);
    for (int pass = 0; pass < 2; ++pass) {
        const float grow = pass == 0 ? rim : 0;
        const Color32 c = pass == 0 ? dark : fill;
        const float t = thick + 2 * grow, l = arm + 2 * grow;
        add_rect(x + gap - grow, y - t / 2, l, t, c, white_uv);        // right
        add_rect(x - gap - arm - grow, y - t / 2, l, t, c, white_uv);  // left
        add_rect(x - t / 2, y + gap - grow, t, l, c, white_uv);        // up
        add_rect(x - t / 2, y - gap - arm - grow, t, l, c, white_uv);  // down
        add_rect(x - t / 2, y - t / 2, t, t, c, white_uv);             // centre dot
    }
}

}  // namespace sortie
