#pragma once
// Letters standing in the world: a line of text (a car's number plate, a sign) laid out with the
// UI's font metrics, centred on its object and lying in the object's x-y plane, read from its -z
// side (the way a Quad model faces). It turns with its object like any model; it never turns to
// face the camera. The size is the font size in metres, so an object's scale does not stretch it
// unless the object is scaled.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/binding.h"
#include "platform/modules/ui_mesh.h"
#include "platform/modules/visuals.h"

namespace sortie {

class Font;

class WorldText : public VisualComponent<WorldText> {
public:
    static void bind(Binder<WorldText>& b);
    // Scene data must give a size above 0.
    static void check_values(const WorldText& t, std::vector<FieldProblem>& out);
    // Glyphs a text has room for from the start: a plate typed in during play needs no buffer.
    static constexpr std::size_t kMinQuads = 16;

    WorldText() { mesh_.reserve(kMinQuads); }

    const std::string& text() const { return text_; }
    // A new layout only when the text differs.
    void set_text(std::string_view text);
    Color color() const { return color_; }
    // The colour is given when drawing: changing it lays nothing out again.
    void set_color(Color c) { color_ = c; }
    float size() const { return size_; }
    void set_size(float metres);

    // The glyph quads in object-local metres (x right, y up, the block centred on the origin),
    // white, with the font atlas's uv (see ui_font.h). Laid out again only after the text, the
    // size or the UI's default font changed; between those, reading it costs a comparison.
    const UiMesh& mesh() const;
    // The font the glyphs come from: the UI's default font; null without one (then each
    // character is a plain box, as a Text without a font draws).
    const Font* font() const;
    // How many times the mesh was laid out.
    std::uint32_t layouts() const { return layouts_; }

private:
    std::string text_;
    Color color_ = Color{0.08f, 0.08f, 0.1f, 1};
    float size_ = 0.1f;
    mutable UiMesh mesh_;
    mutable const Font* laid_font_ = nullptr;
    mutable bool dirty_ = true;
    mutable std::uint32_t layouts_ = 0;
};

}  // namespace sortie
