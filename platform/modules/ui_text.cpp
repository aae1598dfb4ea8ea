#include <algorithm>
#include <cstdint>

#include "platform/modules/ui.h"

namespace sortie {

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Nothing to lay out: '\r', and a continuation byte that follows no lead byte.
constexpr char32_t kSkip = U'\r';

// The next code point of `s` from `i` on, moving `i` past it. Continuation bytes beyond what a
// lead byte asks for belong to the character before them; a lead byte without its continuation
// bytes is one unreadable character (U+FFFD). Never reads past the end.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (is_continuation(lead)) return kSkip;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
    std::size_t j = i;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= s.size() || !is_continuation(static_cast<unsigned char>(s[j]))) return U'\uFFFD';
        cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3Fu);
    }
    i = j;
    while (i < s.size() && is_continuation(static_cast<unsigned char>(s[i])))
        ++i;
    return cp;
}

// Advances without a quad: space, tab and the other control characters.
bool is_blank(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c < 0xA0);
}

// Without a font every character advances by half the font size and fills a box one font size
// high from the top of its line: the geometry tests and the headless tools relied on before
// fonts, kept for a module that has none.
struct FixedMetrics {
    static constexpr Font::Glyph kCell{Text::kAdvance, 0, 0, Text::kAdvance, 1, 0, 1, 1, 0, 0};
    float ascent() const { return 1; }
    float descent() const { return 0; }
    float line_height() const { return 1; }
    const Font::Glyph& glyph(char32_t) const { return kCell; }
    float kerning(const Font::Glyph&, const Font::Glyph&) const { return 0; }
};

struct FontMetrics {
    const Font& font;
    float ascent() const { return font.ascent(); }
    float descent() const { return font.descent(); }
    float line_height() const { return font.line_height(); }
    const Font::Glyph& glyph(char32_t cp) const { return font.glyph(is_blank(cp) ? U' ' : cp); }
    float kerning(const Font::Glyph& a, const Font::Glyph& b) const { return font.kerning(a, b); }
};

template <class Metrics>
void lay_out(const Metrics& m, UiMesh& mesh, std::string_view all, float size, TextAnchor alignment,
             const UiRect& rect, Color32 c) {
    const int column = static_cast<int>(alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    int lines = 1;
    for (char ch : all)
        if (ch == '\n') ++lines;
    const float line_height = m.line_height() * size;
    // From the top of the first line's ascent to the bottom of the last line's descent.
    const float block =
        static_cast<float>(lines - 1) * line_height + (m.ascent() - m.descent()) * size;
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + rect.height * 0.5f + block * 0.5f
                                 : rect.y + block;

    std::size_t begin = 0;
    for (int line = 0; line < lines; ++line) {
        std::size_t end = all.find('\n', begin);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view text = all.substr(begin, end - begin);
        // Laid out from the left edge first: the line's width is known only at its end, and
        // then the line moves to where its alignment puts it.
        const std::size_t first = mesh.vertex_count();
        const float baseline = top - m.ascent() * size - static_cast<float>(line) * line_height;
        float pen = 0;
        const Font::Glyph* previous = nullptr;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = next_code_point(text, i);
            if (cp == kSkip) continue;
            const Font::Glyph& g = m.glyph(cp);
            if (previous) pen += m.kerning(*previous, g) * size;
            previous = &g;
            if (!is_blank(cp) && g.has_ink()) {
                const float x0 = pen + g.x0 * size, x1 = pen + g.x1 * size;
                const float y0 = baseline + g.y0 * size, y1 = baseline + g.y1 * size;
                mesh.add_quad(
                    UiVertex{{x0, y0}, c, {g.u0, g.v1}}, UiVertex{{x0, y1}, c, {g.u0, g.v0}},
                    UiVertex{{x1, y1}, c, {g.u1, g.v0}}, UiVertex{{x1, y0}, c, {g.u1, g.v1}});
            }
            pen += g.advance * size;
        }
        const float shift = column == 0   ? rect.x
                            : column == 1 ? rect.x + (rect.width - pen) * 0.5f
                                          : rect.x + rect.width - pen;
        for (std::size_t v = first; v < mesh.vertex_count(); ++v) {
            UiVertex moved = mesh.vertex(v);
            moved.position.x += shift;
            mesh.set_vertex(v, moved);
        }
        begin = end + 1;
    }
}

}  // namespace

void lay_out_text(UiMesh& mesh, std::string_view text, const Font* font, float size,
                  TextAnchor alignment, const UiRect& rect, Color32 color) {
    if (!(size > 0) || text.empty()) return;
    if (font)
        lay_out(FontMetrics{*font}, mesh, text, size, alignment, rect, color);
    else
        lay_out(FixedMetrics{}, mesh, text, size, alignment, rect, color);
}

void Text::bind(Binder<Text>& b) {
    b.property("text", &Text::text_, &Text::set_text);
    b.property("fontSize", &Text::font_size_, &Text::set_font_size);
    b.property("alignment", &Text::alignment_, &Text::set_alignment);
    b.property("font", &Text::font_, &Text::set_font);
}

void Text::set_text(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    // A quad a character. Only a text that no longer fits makes room, and then for twice its
    // length, so that it can grow (a count, a price) without a new buffer; a text that fits in
    // the room it has costs nothing, as a caption changing on a panel must not.
    if (text_.size() > reserved_quads())
        reserve_quads(std::max<std::size_t>(kMinQuads, text_.size() * 2));
    set_dirty();
}

void Text::set_font_size(std::int32_t size) {
    if (size == font_size_) return;
    font_size_ = size;
    set_dirty();
}

void Text::set_alignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    set_dirty();
}

void Text::set_font(FontRef f) {
    if (f == font_) return;
    font_ = f;
    set_dirty();
}

const Font* Text::drawn_font() const {
    return ui_module() ? ui_module()->font_for(font_) : nullptr;
}

void Text::populate(UiMesh& mesh, const UiRect& rect) const {
    if (font_size_ <= 0) return;
    lay_out_text(mesh, text_, drawn_font(), static_cast<float>(font_size_), alignment_, rect,
                 to_color32(color()));
}

}  // namespace sortie
