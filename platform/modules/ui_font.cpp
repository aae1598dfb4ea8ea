/*
 * Turns the bytes of a font file into metrics in em and one coverage bitmap that holds the baked
 * glyphs. The bytes move into the Font first, then the checker walks the table directory and glyph
 * locations, and only after that does stb_truetype parse them, because it does no bounds checks of
 * its own. Baking fills the glyph list and two lookups from code point to slot, one direct for
 * values below 256 and one sorted for the rest. After that the lookups only read, and kerning
 * still goes back to the font's own tables.
 */
#include "platform/modules/ui_font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// The one place the font rasteriser is compiled, read as a system header (see CMakeLists.txt) so
// that its own code stays out of our warnings. Static, so that a front end's copy cannot clash.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace sortie {

// stb_truetype keeps a raw pointer to the font data in here, so bytes_ must stay alive and unmoved
// as long as kerning is asked for.
struct Font::Impl {
    stbtt_fontinfo info{};
};

namespace {

// Beyond printable ASCII and Latin-1: the punctuation and signs a caption may plausibly use.
constexpr char32_t kSymbols[] = {
    U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2026',
    U'\u20AC', U'\u2122', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u2713', U'\u2715',
};

// Font files are big-endian. There is no bounds check: the caller must have shown that at + 1 lies
// inside the file.
std::uint32_t be16(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}

// Offsets count from the start of the file. A table of length zero counts as not found.
struct Table {
    std::size_t offset = 0, length = 0;
    bool found() const { return length > 0; }
};

// The rasteriser trusts every offset in the file; a truncated or garbled file would make it read
// past the end. So the table directory and the glyph locations are checked first.
class Checker {
public:
    explicit Checker(const std::vector<unsigned char>& b) : b_(b) {}

    // Empty when the file is fit to hand over; else what is wrong with it.
    std::string check() {
        // The header takes 12 bytes; the reads of the tag and the table count below rely on this.
        if (b_.size() < 12) return "is too short to be a font";
        const std::uint32_t tag = be32(b_, 0);
        if (tag == 0x74746366) return "is a font collection; name one font file";  // 'ttcf'
        if (tag != 0x00010000 && tag != 0x74727565 && tag != 0x4F54544F)  // 1.0, 'true', 'OTTO'
            return "is not a TrueType or OpenType font";
        const std::size_t tables = be16(b_, 4);
        // Each directory record takes 16 bytes after the 12 of the header, so 20 tables need 332
        // bytes. find() walks the records without checking again and relies on this.
        if (12 + 16 * tables > b_.size()) return "is damaged: its table directory is cut short";
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t rec = 12 + 16 * i;
            const std::size_t offset = be32(b_, rec + 8), length = be32(b_, rec + 12);
            // The offset is tested first so that the subtraction cannot wrap below zero; adding
            // offset and length instead could overflow a 32-bit size.
            if (offset > b_.size() || length > b_.size() - offset)
                return "is damaged: a table runs past the end of the file";
        }
        for (const char* need : {"cmap", "head", "hhea", "hmtx", "maxp"})
            if (!find(need).found()) return std::string("is damaged: it has no ") + need + " table";
        // These lengths cover the fields read below: the last two bytes of a 36-byte hhea, bytes
        // 50 and 51 of head, bytes 4 and 5 of maxp.
        if (find("head").length < 54 || find("hhea").length < 36 || find("maxp").length < 6)
            return "is damaged: a header table is cut short";
        // The number of full entries in hmtx, 4 bytes each. Zero is refused because glyphs beyond
        // the count take the advance of the last entry, so there must be one.
        const std::size_t metrics = be16(b_, find("hhea").offset + 34);
        if (metrics == 0 || 4 * metrics > find("hmtx").length)
            return "is damaged: its glyph metrics are cut short";
        // Such a font keeps its outlines in this table and has no loca or glyf to check.
        if (find("CFF ").found()) return {};
        return check_glyph_locations();
    }

private:
    // Call only once check() has bounded the directory. The first record with the tag wins; a
    // missing tag gives an empty Table.
    Table find(const char* tag) const {
        const std::size_t tables = be16(b_, 4);
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t rec = 12 + 16 * i;
            if (std::equal(tag, tag + 4, b_.begin() + static_cast<std::ptrdiff_t>(rec)))
                return {be32(b_, rec + 8), be32(b_, rec + 12)};
        }
        return {};
    }

    std::string check_glyph_locations() const {
        const Table loca = find("loca"), glyf = find("glyf");
        if (!loca.found() || !glyf.found()) return "is damaged: it has no glyph outlines";
        // The index format: 32-bit byte offsets, or 16-bit values that store half the offset, so a
        // stored 16 means byte 32.
        const bool wide = be16(b_, find("head").offset + 50) != 0;
        const std::size_t glyphs = be16(b_, find("maxp").offset + 4);
        const std::size_t entry = wide ? 4 : 2;
        // The index has one entry more than there are glyphs, since a glyph's outline runs from
        // its own entry to the next one.
        if ((glyphs + 1) * entry > loca.length) return "is damaged: its glyph index is cut short";
        std::size_t previous = 0;
        for (std::size_t g = 0; g <= glyphs; ++g) {
            const std::size_t at = loca.offset + g * entry;
            const std::size_t where = wide ? be32(b_, at) : 2 * be16(b_, at);
            // Equal neighbours are fine: they mean a glyph without an outline, such as a space. A
            // smaller value would give an outline of negative length.
            if (where < previous || where > glyf.length)
                return "is damaged: a glyph lies outside its outlines";
            previous = where;
        }
        return {};
    }

    const std::vector<unsigned char>& b_;
};

// Leaves the file's name out of `error`; load() puts it in front.
bool read_file(const std::filesystem::path& file, std::vector<unsigned char>& out,
               std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        error = "does not exist";
        return false;
    }
    // Tested before opening, since some platforms open a directory as a stream without complaint
    // and fail only on reading.
    if (std::filesystem::is_directory(file, ec)) {
        error = "is a directory, not a font file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {
    // Zero is a valid slot, so an unfilled entry needs a marker of its own.
    latin_.fill(kNone);
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& file, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!read_file(file, bytes, error)) {
        error = "font " + file.string() + " " + error;
        return nullptr;
    }
    return from_bytes(std::move(bytes), file.string(), error);
}

std::unique_ptr<Font> Font::from_bytes(std::vector<unsigned char> bytes, const std::string& name,
                                       std::string& error) {
    // The constructor is private, out of reach of make_unique.
    std::unique_ptr<Font> f(new Font());
    // Moved before the check, so that the buffer checked is the very one the rasteriser keeps
    // pointing into.
    f->bytes_ = std::move(bytes);
    if (const std::string why = Checker(f->bytes_).check(); !why.empty()) {
        error = "font " + name + " " + why;
        return nullptr;
    }
    if (!f->bake(name, error)) return nullptr;
    return f;
}

// On failure the Font is left half filled; from_bytes discards it.
bool Font::bake(const std::string& name, std::string& error) {
    stbtt_fontinfo& info = impl_->info;
    if (!stbtt_InitFont(&info, bytes_.data(), 0)) {
        error = "font " + name + " is damaged: its tables cannot be read";
        return false;
    }
    // Index 0 is the font's missing-glyph entry, so it means the character is absent. glyph() has
    // nothing to fall back on without a '?'.
    if (stbtt_FindGlyphIndex(&info, static_cast<int>(kFallback)) == 0) {
        error = "font " + name + " has no '?' glyph to draw missing characters with";
        return false;
    }
    // Em per font unit: with 2048 units to the em, an advance of 1024 becomes 0.5.
    em_scale_ = stbtt_ScaleForMappingEmToPixels(&info, 1);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * em_scale_;
    descent_ = static_cast<float>(descent) * em_scale_;
    line_gap_ = static_cast<float>(gap) * em_scale_;
    // Written as negated comparisons so that NaN is refused as well.
    if (!(ascent_ > 0) || !(ascent_ - descent_ > 0)) {
        error = "font " + name + " is damaged: it gives its lines no height";
        return false;
    }

    // Only what the font really has goes into the atlas; the rest falls back to '?'.
    std::vector<int> wanted;
    // Leaves out the control characters 127 to 159, which gives 95 + 96 = 191 candidates here.
    for (char32_t cp = 32; cp < 256; ++cp)
        if (cp < 127 || cp >= 160) wanted.push_back(static_cast<int>(cp));
    for (char32_t cp : kSymbols)
        wanted.push_back(static_cast<int>(cp));
    std::vector<int> present;
    for (int cp : wanted)
        if (stbtt_FindGlyphIndex(&info, cp) != 0) present.push_back(cp);

    atlas_.assign(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
    std::vector<stbtt_packedchar> packed(present.size());
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, atlas_.data(), kAtlasWidth, kAtlasHeight, 0, kPadding, nullptr)) {
        error = "font " + name + ": no memory for its atlas";
        return false;
    }
    stbtt_pack_range range{};
    // The macro marks the size as pixels per em; a plain number would mean pixels from ascent to
    // descent, and the division by kBakePixelsPerEm below would not yield em.
    range.font_size = STBTT_POINT_SIZE(kBakePixelsPerEm);
    range.array_of_unicode_codepoints = present.data();
    range.num_chars = static_cast<int>(present.size());
    range.chardata_for_range = packed.data();
    const int packed_all = stbtt_PackFontRanges(&pack, bytes_.data(), 0, &range, 1);
    // Comes before the result is looked at, so the packer's memory is freed on both paths.
    stbtt_PackEnd(&pack);
    if (!packed_all) {
        error = "font " + name + ": its glyphs do not fit a " + std::to_string(kAtlasWidth) + "x" +
                std::to_string(kAtlasHeight) + " atlas";
        return false;
    }

    glyphs_.clear();
    glyphs_.reserve(present.size());
    for (std::size_t i = 0; i < present.size(); ++i) {
        // The packer fills its records in the order of the code points, so packed[i] belongs to
        // present[i].
        const stbtt_packedchar& p = packed[i];
        Glyph g;
        g.index = stbtt_FindGlyphIndex(&info, present[i]);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g.index, &advance, &bearing);
        g.advance = static_cast<float>(advance) * em_scale_;
        // A glyph without ink keeps its zero box and still has its advance.
        if (p.x1 > p.x0 && p.y1 > p.y0) {
            constexpr float px = kBakePixelsPerEm;
            g.x0 = p.xoff / px;
            g.x1 = p.xoff2 / px;
            // Negating swaps the edges: with yoff -48 and yoff2 16 at 64 pixels per em, y0 is
            // -0.25 and y1 is 0.75.
            g.y0 = -p.yoff2 / px;  // the rasteriser's y runs down
            g.y1 = -p.yoff / px;
            g.u0 = static_cast<float>(p.x0) / kAtlasWidth;
            g.u1 = static_cast<float>(p.x1) / kAtlasWidth;
            g.v0 = static_cast<float>(p.y0) / kAtlasHeight;
            g.v1 = static_cast<float>(p.y1) / kAtlasHeight;
        }
        const auto slot = static_cast<std::uint16_t>(glyphs_.size());
        glyphs_.push_back(g);
        const auto cp = static_cast<char32_t>(present[i]);
        if (cp < latin_.size())
            latin_[cp] = slot;
        else
            symbols_.emplace_back(cp, slot);
        // Reached for any font that gets this far, since '?' was found above and lies in the Latin
        // range.
        if (cp == kFallback) fallback_ = slot;
    }
    // The binary searches below need code point order, whatever order kSymbols is written in.
    std::sort(symbols_.begin(), symbols_.end());
    return true;
}

// The reference points into glyphs_, which stays unchanged after baking, so it holds for the life
// of the Font. U+0080, for one, finds kNone in latin_ and yields the '?'.
const Font::Glyph& Font::glyph(char32_t cp) const {
    if (cp < latin_.size()) {
        const std::uint16_t slot = latin_[cp];
        return glyphs_[slot == kNone ? fallback_ : slot];
    }
    const auto it = std::lower_bound(symbols_.begin(), symbols_.end(), cp,
                                     [](const auto& s, char32_t c) { return s.first < c; });
    return glyphs_[it != symbols_.end() && it->first == cp ? it->second : fallback_];
}

bool Font::has_glyph(char32_t cp) const {
    if (cp < latin_.size()) return latin_[cp] != kNone;
    // The zero slot in the searched pair is a filler; the comparison looks at code points alone.
    return std::binary_search(symbols_.begin(), symbols_.end(), std::pair{cp, std::uint16_t{0}},
                              [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Looks pairs up by the font's glyph numbers, so a character drawn as '?' is kerned as a '?'. An
// adjustment of -128 units at 2048 to the em gives -0.0625.
float Font::kerning(const Glyph& left, const Glyph& right) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, left.index, right.index)) *
           em_scale_;
}

}  // namespace sortie
