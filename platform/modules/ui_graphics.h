#pragma once
// UI graphics: texts and images, and the mesh effects that rewrite them (see ui.h).

#include "platform/modules/ui_layout.h"

namespace sortie {

// ---- graphics -------------------------------------------------------------------------------

// Something a front end draws: geometry built from the element's rectangle, rebuilt in the UI
// module's late pass when it was marked dirty (a change of what it shows, or re-enabling) or its
// element-local rectangle changed (a resize). A graphic without a RectTransform fills its
// parent's rectangle.
class Graphic : public Behaviour {
public:
    static void bind(Binder<Graphic>& b);

    Color color() const { return color_; }
    void set_color(Color c);
    // Whether a tap by screen position can land on it.
    bool raycast_target() const { return raycast_target_; }
    void set_raycast_target(bool on) { raycast_target_ = on; }

    // The geometry as last built (and rewritten by the mesh effects), element-local.
    const UiMesh& mesh() const { return mesh_; }
    // Asks for a rebuild in this frame's late pass (or the next one's, when it has run).
    void set_dirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    std::uint64_t rebuild_count() const { return rebuilds_; }

    // The module it is registered with (null while it never was enabled).
    UiModule* ui_module() const { return module_; }

    // The element's placement now (see RectTransform).
    UiPlacement placement() const;
    RectTransform* rect_transform() const;

    // Opacity a renderer applies on top of the vertex colours: the cross-fade times the groups'
    // alpha. Changing it never rebuilds the geometry.
    float drawn_alpha() const;
    float fade_alpha() const { return fade_alpha_; }
    // Fades the renderer opacity from where it is now to `alpha` over `seconds` of game time (or
    // real time); starting a new fade replaces the running one. 0 seconds applies it at once.
    void cross_fade_alpha(float alpha, float seconds, bool ignore_time_scale = false);

    void on_enable() override;
    void on_disable() override;

protected:
    // Fills the (cleared) mesh for the given element-local rectangle.
    virtual void populate(UiMesh& mesh, const UiRect& rect) const = 0;
    // Makes room for `quads` at once (at load, when a setter runs), so that the first showing of
    // a panel does not allocate its meshes in the middle of play.
    void reserve_quads(std::size_t quads) { mesh_.reserve(quads); }
    std::size_t reserved_quads() const { return mesh_.quad_capacity(); }

private:
    friend class UiModule;
    void rebuild(const UiRect& rect);
    void advance_fade(const Time& time);

    Color color_ = Color::white();
    bool raycast_target_ = true;
    bool dirty_ = true;
    UiMesh mesh_;
    UiRect built_rect_;
    std::uint64_t rebuilds_ = 0;
    float fade_alpha_ = 1;
    float fade_from_ = 1;
    float fade_to_ = 1;
    float fade_seconds_ = 0;
    float fade_elapsed_ = 0;
    bool fading_ = false;
    bool fade_real_time_ = false;
    mutable Ref<RectTransform> rect_;
    UiModule* module_ = nullptr;
    std::int32_t slot_ = -1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
constexpr auto enum_names(TextAnchor) {
    using E = EnumName<TextAnchor>;
    return std::array{
        E{"UpperLeft", TextAnchor::UpperLeft},       E{"UpperCenter", TextAnchor::UpperCenter},
        E{"UpperRight", TextAnchor::UpperRight},     E{"MiddleLeft", TextAnchor::MiddleLeft},
        E{"MiddleCenter", TextAnchor::MiddleCenter}, E{"MiddleRight", TextAnchor::MiddleRight},
        E{"LowerLeft", TextAnchor::LowerLeft},       E{"LowerCenter", TextAnchor::LowerCenter},
        E{"LowerRight", TextAnchor::LowerRight}};
}

class Font;

// A text label laid out with the metrics of its font (see UiModule::font_for): each character
// (UTF-8 code point) advances by its glyph's advance plus the kerning with the one before it;
// lines break at '\n' only (no wrapping: a long line runs past the rectangle) and follow each
// other at the font's line height; the block of lines and each line sit in the rectangle as the
// alignment says. Each visible glyph is one quad of four vertices over the glyph's baked box,
// coloured with the text's colour and carrying its atlas rectangle as uv (see ui_font.h); spaces,
// tabs and other control characters advance by a space but make no quad, '\r' is ignored, and a
// character the font lacks is drawn as '?'. Without any font, every character advances by half
// the font size and fills a box one font size high, lines one font size apart.
class Text : public Graphic {
public:
    static void bind(Binder<Text>& b);
    static constexpr float kAdvance = 0.5f;  // of the font size
    // Quads a text has room for from the start: a label filled in during play needs no buffer.
    static constexpr std::size_t kMinQuads = 32;

    Text() { reserve_quads(kMinQuads); }

    const std::string& text() const { return text_; }
    // A rebuild only when the text differs; reuses the string's storage.
    void set_text(std::string_view text);
    std::int32_t font_size() const { return font_size_; }
    void set_font_size(std::int32_t size);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor a);
    FontRef font() const { return font_; }
    void set_font(FontRef f);
    // The font its glyphs are laid out with and drawn from; null when the module has none.
    const Font* drawn_font() const;

protected:
    void populate(UiMesh& mesh, const UiRect& rect) const override;

private:
    std::string text_;
    std::int32_t font_size_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontRef font_;
};

// The layout a Text makes, appended to `mesh` in the coordinates of `rect`: for front ends that
// draw other labels (the overlay's) exactly as texts are drawn. `font` null: the fixed advance.
void lay_out_text(UiMesh& mesh, std::string_view text, const Font* font, float size,
                  TextAnchor alignment, const UiRect& rect, Color32 color);

// A picture (or a plain colour without a sprite). `fill` in [0, 1] keeps that fraction of the
// picture from its left edge (a progress bar); 0 draws nothing.
class Image : public Graphic {
public:
    Image() { reserve_quads(1); }
    static void bind(Binder<Image>& b);

    SpriteRef sprite() const { return sprite_; }
    void set_sprite(SpriteRef s);
    float fill() const { return fill_; }
    // Clamped to [0, 1]; NaN is ignored.
    void set_fill(float f);

protected:
    void populate(UiMesh& mesh, const UiRect& rect) const override;

private:
    SpriteRef sprite_;
    float fill_ = 1;
};

// A mesh effect on the object of a graphic receives the graphic's freshly built geometry at every
// rebuild (text changed, resized, re-enabled ...) and may rewrite it before it is drawn. Several
// effects on one object run in component order. Enabling or disabling an effect rebuilds its
// graphic; that is why the enable hooks are final here.
class MeshEffect : public Behaviour {
public:
    // Called through the callback boundary while the effect is enabled and shown.
    virtual void modify_mesh(UiMesh& mesh) = 0;
    // The graphic on this object (nullptr when there is none).
    Graphic* graphic() const { return get_component<Graphic>(); }

    void on_enable() final;
    void on_disable() final;
};

}  // namespace sortie
