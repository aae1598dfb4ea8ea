#pragma once
// The 2D part of a frame as one vertex stream in drawing order: the UI canvases, the overlay's
// labels and the crosshair. Built on the CPU into storage kept from frame to frame, so a steady
// frame allocates nothing; the whole stream then goes to the GPU in one draw.

#include <cstdint>
#include <string_view>
#include <vector>

#include "front/render/sprite_atlas.h"
#include "platform/core/overlay.h"
#include "platform/modules/ui_module.h"

namespace sortie {

struct UiDrawVertex {
    Vec2 position;  // framebuffer pixels, origin bottom-left
    Vec2 uv;        // in the page's atlas
    Color32 color;
    std::uint8_t page = 0;  // 0: the sprite atlas, 1: the font atlas
    std::uint8_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(UiDrawVertex) == 24);

class Font;

// A stretch of the index list whose texts all sample one font's atlas: one draw each. A UI laid
// out with one font is one run.
struct UiRun {
    std::size_t first_index = 0;
    std::size_t index_count = 0;
    const Font* font = nullptr;  // null: the run holds no text
};

class UiBatch {
public:
    void clear() {
        vertices_.clear();
        indices_.clear();
        runs_.clear();
    }
    // Every shown graphic of `ui` in draw order, its screen stretched over a framebuffer of
    // width x height pixels. Texts sample the atlas of the font they were laid out with;
    // without a font they are drawn as plain quads.
    void add_canvases(const UiModule& ui, const SpriteAtlas& atlas, int width, int height);
    // The overlay's labels, laid out as texts are (with `font`; null: the fixed advance), its
    // pixels (from the top of a screen of screen_w x screen_h) stretched over the framebuffer.
    void add_labels(const Overlay& overlay, const Font* font, int screen_w, int screen_h, int width,
                    int height, Vec2 white_uv);
    // A text laid out in `rect` (units that `to_pixels` scales to framebuffer pixels, origin
    // bottom-left) as a Text graphic would be.
    void add_text(std::string_view text, const Font* font, float size, TextAnchor align,
                  const UiRect& rect, Vec2 to_pixels, Color colour, Vec2 white_uv);
    // A rectangle in framebuffer pixels (origin bottom-left) of one colour.
    void add_rect(float x, float y, float w, float h, Color32 color, Vec2 white_uv);
    // A crosshair centred on (x, y), `size` pixels across: four bars with a dark rim so that it
    // reads on bright walls and on the sky alike.
    void add_crosshair(float x, float y, float size, Color colour, Vec2 white_uv);

    const std::vector<UiDrawVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    std::size_t quads() const { return indices_.size() / 6; }
    // The draws the stream takes, in order (closed by runs(), which ends the last one).
    const std::vector<UiRun>& runs();

private:
    void add_graphic(const Graphic& g, const SpriteAtlas& atlas, Vec2 to_pixels);
    // Opens a run for `font` unless the current one can take it.
    void use_font(const Font* font);

    std::vector<UiDrawVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<UiRun> runs_;
    UiMesh label_mesh_;  // kept: laying out a label each frame allocates nothing
};

}  // namespace sortie
