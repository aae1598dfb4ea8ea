#include "front/render/ui_batch.h"

#include <algorithm>

#include "platform/modules/ui_font.h"

namespace sortie {

void UiBatch::use_font(const Font* font) {
    if (!font) return;
    if (runs_.empty()) {
        runs_.push_back(UiRun{0, 0, font});  // what came before holds no text
        return;
    }
    UiRun& run = runs_.back();
    if (run.font == font) return;
    if (!run.font) {
        run.font = font;  // a run without text yet takes any font
        return;
    }
    run.index_count = indices_.size() - run.first_index;
    runs_.push_back(UiRun{indices_.size(), 0, font});
}

const std::vector<UiRun>& UiBatch::runs() {
    if (runs_.empty() && !indices_.empty()) runs_.push_back(UiRun{0, 0, nullptr});
    if (!runs_.empty()) runs_.back().index_count = indices_.size() - runs_.back().first_index;
    return runs_;
}

void UiBatch::add_canvases(const UiModule& ui, const SpriteAtlas& atlas, int width, int height) {
    // UI positions are in the UI's screen pixels; a front end whose framebuffer differs (a
    // window being resized this very frame) still shows the whole UI.
    const float sw = static_cast<float>(std::max(ui.screen_width(), 1));
    const float sh = static_cast<float>(std::max(ui.screen_height(), 1));
    const Vec2 to_pixels =
        ui.scale_factor() * Vec2(static_cast<float>(width) / sw, static_cast<float>(height) / sh);
    ui.for_each_drawn([&](Graphic& g) { add_graphic(g, atlas, to_pixels); });
}

void UiBatch::add_graphic(const Graphic& g, const SpriteAtlas& atlas, Vec2 to_pixels) {
    const UiMesh& mesh = g.mesh();
    if (mesh.index_count() == 0) return;
    const float alpha = g.drawn_alpha();
    // Faded all the way (a pain flash at rest) costs nothing to leave out.
    if (alpha <= 0) return;
    std::uint8_t page = 0;
    const AtlasRect* picture = nullptr;
    if (const auto* image = dynamic_cast<const Image*>(&g)) {
        picture = atlas.find(image->sprite().asset);
    } else if (const auto* text = dynamic_cast<const Text*>(&g)) {
        if (const Font* font = text->drawn_font()) {
            use_font(font);
            page = 1;
        }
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

void UiBatch::add_labels(const Overlay& overlay, const Font* font, int screen_w, int screen_h,
                         int width, int height, Vec2 white_uv) {
    // Labels without a size of their own read at a fiftieth of the screen's height.
    const float default_size = std::max(static_cast<float>(screen_h) / 50.0f, 10.0f);
    const Vec2 to_pixels(static_cast<float>(width) / static_cast<float>(std::max(screen_w, 1)),
                         static_cast<float>(height) / static_cast<float>(std::max(screen_h, 1)));
    for (const Overlay::Label& l : overlay.labels()) {
        // The overlay counts from the top; texts are laid out from the bottom.
        const UiRect rect{l.rect.x, static_cast<float>(screen_h) - l.rect.y - l.rect.height,
                          l.rect.width, l.rect.height};
        // Both alignments list the same nine places in the same order.
        add_text(l.text, font, l.font_size > 0 ? static_cast<float>(l.font_size) : default_size,
                 static_cast<TextAnchor>(static_cast<int>(l.align)), rect, to_pixels, l.colour,
                 white_uv);
    }
}

void UiBatch::add_text(std::string_view text, const Font* font, float size, TextAnchor align,
                       const UiRect& rect, Vec2 to_pixels, Color colour, Vec2 white_uv) {
    if (text.empty()) return;
    label_mesh_.clear();
    lay_out_text(label_mesh_, text, font, size, align, rect, to_color32(colour));
    if (font) use_font(font);
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    for (const UiVertex& v : label_mesh_.vertices()) {
        UiDrawVertex out;
        out.position = v.position * to_pixels;
        out.uv = font ? v.uv : white_uv;
        out.color = v.color;
        out.page = font ? 1 : 0;
        vertices_.push_back(out);
    }
    for (std::uint32_t i : label_mesh_.indices())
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
