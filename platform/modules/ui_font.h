#pragma once
// A TrueType font read once at load: the metrics texts are laid out with, and a glyph atlas that
// a renderer draws them from. The headless runtime and the window use the same font, so a text's
// glyphs sit where the player sees them.
//
// Atlas contract for renderers: atlas_pixels() is one 8-bit coverage (alpha) bitmap of
// atlas_width() x atlas_height(), row 0 first; upload it as it is and sample a Text's vertices
// at their UiVertex::uv, where u runs right and v runs down the rows (v = row / atlas_height()),
// so (0, 0) is the first pixel of row 0. Text meshes sample the font atlas; Image meshes sample
// their own sprite (uv 0..1 within it).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sortie {

class Font {
public:
    // The atlas bakes every glyph at this many pixels per em: large enough that titles drawn
    // bigger still look sharp, small enough that the atlas below holds them all.
    static constexpr float kBakePixelsPerEm = 64;
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;
    // Empty pixels around each glyph, so linear filtering never bleeds in a neighbour.
    static constexpr int kPadding = 2;
    // Drawn for every code point the font or the atlas lacks.
    static constexpr char32_t kFallback = U'?';

    // One glyph, in units of the font size (em), y up from the baseline at the pen position.
    struct Glyph {
        float advance = 0;
        // The box the baked bitmap covers (the glyph's ink plus rounding to whole pixels);
        // x0 is the left bearing. Empty (all zero) for a glyph without ink, such as a space.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The bitmap's rectangle in the atlas (see the contract above): u0 < u1, v0 < v1, v0
        // at the glyph's top.
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int index = 0;  // the font's own glyph number (for kerning)
        bool has_ink() const { return x1 > x0 && y1 > y0; }
    };

    // Reads a TrueType file and bakes its atlas. Null with `error` set (naming the file) when
    // the file cannot be read, is no TrueType font, is damaged or lacks a '?' glyph.
    static std::unique_ptr<Font> load(const std::filesystem::path& file, std::string& error);
    // The same from the bytes of a font file; `name` says which in an error.
    static std::unique_ptr<Font> from_bytes(std::vector<unsigned char> bytes,
                                            const std::string& name, std::string& error);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Vertical metrics in em: ascent above the baseline (> 0), descent below it (< 0), and
    // the extra gap the font asks for between lines.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float line_gap() const { return line_gap_; }
    // From one baseline to the next.
    float line_height() const { return ascent_ - descent_ + line_gap_; }

    // The glyph drawn for a code point: its own when it is in the atlas, else the '?'.
    // Allocation-free; a table lookup for code points below 256.
    const Glyph& glyph(char32_t cp) const;
    // Whether the code point has a glyph of its own in the atlas.
    bool has_glyph(char32_t cp) const;
    // The adjustment of the pen between two consecutive glyphs, em (negative: closer).
    float kerning(const Glyph& left, const Glyph& right) const;

    int atlas_width() const { return kAtlasWidth; }
    int atlas_height() const { return kAtlasHeight; }
    const std::vector<std::uint8_t>& atlas_pixels() const { return atlas_; }

private:
    struct Impl;
    Font();
    bool bake(const std::string& name, std::string& error);

    std::unique_ptr<Impl> impl_;
    std::vector<unsigned char> bytes_;
    std::vector<std::uint8_t> atlas_;
    std::vector<Glyph> glyphs_;
    // Code points below 256 to their glyph (kNone: not baked); the few symbols beyond them in
    // code point order.
    static constexpr std::uint16_t kNone = 0xFFFF;
    std::array<std::uint16_t, 256> latin_{};
    std::vector<std::pair<char32_t, std::uint16_t>> symbols_;
    std::uint16_t fallback_ = 0;
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;
    float em_scale_ = 0;  // em per font unit
};

}  // namespace sortie
