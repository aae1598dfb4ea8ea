#include <algorithm>
#include <cstdint>

#include "platform/modules/ui.h"

namespace sortie {

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Advances without a quad: space, tab and the other control characters.
bool is_blank(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

// Character cells of one line (code points, '\r' not counted).
int cells(std::string_view line) {
    int n = 0;
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_continuation(c) && c != '\r') ++n;
    }
    return n;
}

}  // namespace

void Text::bind(Binder<Text>& b) {
    b.property("text", &Text::text_, &Text::set_text);
    b.property("fontSize", &Text::font_size_, &Text::set_font_size);
    b.property("alignment", &Text::alignment_, &Text::set_alignment);
    b.property("font", &Text::font_, &Text::set_font);
}

void Text::set_text(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    // A quad a character, with room for the text to grow (a count, a price) without a new buffer.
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

void Text::populate(UiMesh& mesh, const UiRect& rect) const {
    if (font_size_ <= 0 || text_.empty()) return;
    const float size = static_cast<float>(font_size_);
    const float advance = size * kAdvance;
    const int column = static_cast<int>(alignment_) % 3;  // left, centre, right
    const int row = static_cast<int>(alignment_) / 3;     // upper, middle, lower

    const std::string_view all(text_);
    int lines = 1;
    for (char c : all)
        if (c == '\n') ++lines;
    const float block = static_cast<float>(lines) * size;
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + rect.height * 0.5f + block * 0.5f
                                 : rect.y + block;

    const Color32 c = to_color32(color());
    std::size_t begin = 0;
    for (int line = 0; line < lines; ++line) {
        std::size_t end = all.find('\n', begin);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view text = all.substr(begin, end - begin);
        const float width = static_cast<float>(cells(text)) * advance;
        float x = column == 0   ? rect.x
                  : column == 1 ? rect.x + (rect.width - width) * 0.5f
                                : rect.x + rect.width - width;
        const float y1 = top - static_cast<float>(line) * size;
        const float y0 = y1 - size;
        for (char ch : text) {
            const auto u = static_cast<unsigned char>(ch);
            if (is_continuation(u) || u == '\r') continue;
            if (!is_blank(u)) {
                const float x1 = x + advance;
                mesh.add_quad(UiVertex{{x, y0}, c, {0, 0}}, UiVertex{{x, y1}, c, {0, 1}},
                              UiVertex{{x1, y1}, c, {1, 1}}, UiVertex{{x1, y0}, c, {1, 0}});
            }
            x += advance;
        }
        begin = end + 1;
    }
}

}  // namespace sortie
