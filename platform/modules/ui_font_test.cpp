/*
 * Checks the font loader and the text layout that builds on it, using a real font file rather than
 * made-up metrics. The first group looks at metrics, fallback, atlas pixels and the refusal of
 * damaged bytes. The second puts Text components on a canvas, steps the runtime so that meshes are
 * rebuilt, and reads the quads back. Most layout checks undo a glyph's own offset to recover the
 * pen position and compare that with the font's numbers. The loaded font is shared by the tests,
 * so they treat it as read-only.
 */
#include "platform/modules/ui_font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/test_support.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kFontFile =
    std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf";

// The game's own font, read once for the whole suite.
std::shared_ptr<const Font> game_font() {
    // Initialised on the first call. A failed load is kept as a null pointer too, so the error is
    // reported once and the file is not tried again.
    static std::shared_ptr<const Font> font = [] {
        std::string error;
        std::shared_ptr<const Font> f = Font::load(kFontFile, error);
        if (!f) ADD_FAILURE() << error;
        return f;
    }();
    return font;
}

std::vector<unsigned char> font_bytes() {
    std::ifstream in(kFontFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returned by value; the tests keep the result in a variable because a FontRef takes its address.
Asset font_asset(std::string name) {
    Asset a;
    a.name = std::move(name);
    a.kind = "font";
    return a;
}

// Where a quad of a text mesh lies, and what it samples.
struct Quad {
    // In the element's local units, with the origin at its pivot.
    UiRect box;
    Vec2 uv_bottom_left, uv_top_right;
};
// Relies on four vertices to a glyph, with the bottom-left corner first and the top-right third;
// that diagonal fixes the whole rectangle. A mesh of 12 vertices gives quads starting at 0, 4 and
// 8, and an empty mesh gives none.
std::vector<Quad> quads(const UiMesh& m) {
    std::vector<Quad> out;
    for (std::size_t q = 0; q + 3 < m.vertex_count(); q += 4) {
        const UiVertex& bl = m.vertex(q);
        const UiVertex& tr = m.vertex(q + 2);
        out.push_back({{bl.position.x, bl.position.y, tr.position.x - bl.position.x,
                        tr.position.y - bl.position.y},
                       bl.uv,
                       tr.uv});
    }
    return out;
}

// A canvas of texts laid out with the game's font, as the game assembles its UI.
class FontLayoutTest : public ::testing::Test {
protected:
    // The font goes in before any text exists, so the first build of every label already uses it.
    // No label names a font unless a test sets one; the rest draw with the default, which is this
    // one.
    FontLayoutTest() {
        ui_.add_font(asset_, game_font());
        canvas_.add_component<RectTransform>();
        canvas_.add_component<Canvas>();
    }
    // Runs while rt_ is being initialised, so the types are registered before the runtime sees the
    // registry. The options keep only a pointer to it.
    static RuntimeOptions options(TypeRegistry& types) {
        register_ui_types(types);
        RuntimeOptions o;
        o.types = &types;
        return o;
    }
    // Every label is a child of the one canvas and they may overlap, which does no harm as each
    // has its own mesh in local units. Nothing is built until frame() is called.
    Text& text(std::string_view value, Vec2 size = {600, 300}, int font_size = 40) {
        GameObject& o = rt_.create_object("Label");
        rt_.set_parent(o.transform(), &canvas_.transform(), false);
        o.add_component<RectTransform>().set_size_delta(size);
        auto& t = o.add_component<Text>();
        t.set_font_size(font_size);
        t.set_text(value);
        return t;
    }
    // Meshes are rebuilt in the step's late pass, so a test must call this after a change and
    // before it reads mesh().
    void frame() { rt_.step(1 / 60.f); }
    const Font& font() const { return *game_font(); }

    // Declaration order matters here: rt_ is built from types_, and ui_ and canvas_ are references
    // to things that rt_ creates.
    TypeRegistry types_;
    Runtime rt_{options(types_)};
    UiModule& ui_ = rt_.add_module<UiModule>();
    Asset asset_ = font_asset("Sans");
    GameObject& canvas_ = rt_.create_object("Canvas");
};

// ---- the font itself ------------------------------------------------------------------------

TEST(Font, MetricsAreTheFontsOwn) {
    // Stops the test before the pointer is dereferenced if the file did not load.
    ASSERT_TRUE(game_font());
    const Font& f = *game_font();
    // A proportional font: wide letters advance further than narrow ones.
    EXPECT_GT(f.glyph(U'W').advance, 2 * f.glyph(U'i').advance);
    // A loose bound instead of the exact figure, enough to show that the value is in em and not in
    // font units.
    EXPECT_GT(f.ascent(), 0.5f);
    EXPECT_LT(f.descent(), 0);
    EXPECT_FLOAT_EQ(f.line_height(), f.ascent() - f.descent() + f.line_gap());
    // A descender reaches below the baseline, a cap stays above it.
    EXPECT_LT(f.glyph(U'g').y0, 0);
    EXPECT_GE(f.glyph(U'H').y0, 0);
    EXPECT_FALSE(f.glyph(U' ').has_ink());
    EXPECT_GT(f.glyph(U' ').advance, 0);
    // A kerning pair of the font pulls its letters together; an ordinary pair is left alone.
    EXPECT_LT(f.kerning(f.glyph(U'A'), f.glyph(U'V')), -0.02f);
    // Exact zero is right here: a pair without an adjustment gives integer 0, and scaling keeps it
    // 0.
    EXPECT_EQ(f.kerning(f.glyph(U'H'), f.glyph(U'H')), 0);
}

// The missing characters take both ways through the lookup: U+0001 and U+0080 miss in the direct
// table, the other three in the sorted list. What counts is the atlas, so a character the font has
// but the bake leaves out is missing too.
TEST(Font, MissingCharactersAreDrawnAsTheQuestionMark) {
    const Font& f = *game_font();
    const Font::Glyph& q = f.glyph(U'?');
    for (char32_t missing : {U'\u4E2D', U'\U0001F680', U'\u0001', U'\u0080', U'\uFFFD'}) {
        EXPECT_FALSE(f.has_glyph(missing)) << static_cast<std::uint32_t>(missing);
        // Compares addresses: the very same Glyph object must come back, not just an equal one.
        EXPECT_EQ(&f.glyph(missing), &q) << static_cast<std::uint32_t>(missing);
    }
    // Latin-1 and the few symbols beyond it have glyphs of their own.
    for (char32_t own : {U'A', U'\u00E9', U'\u00DF', U'\u2014', U'\u20AC', U'\u2026'}) {
        EXPECT_TRUE(f.has_glyph(own)) << static_cast<std::uint32_t>(own);
        EXPECT_NE(&f.glyph(own), &q) << static_cast<std::uint32_t>(own);
    }
}

// The ink of the atlas rectangle [u0, u1) x [v0, v1), summed per row of the rectangle.
std::vector<int> ink_rows(const Font& f, const Font::Glyph& g) {
    // Turns the uv back into pixel columns. Adding a half rounds to the nearest pixel, so a
    // product a hair under 37 still gives 37 and not 36.
    const int x0 = static_cast<int>(g.u0 * static_cast<float>(f.atlas_width()) + 0.5f);
    const int x1 = static_cast<int>(g.u1 * static_cast<float>(f.atlas_width()) + 0.5f);
    const int y0 = static_cast<int>(g.v0 * static_cast<float>(f.atlas_height()) + 0.5f);
    const int y1 = static_cast<int>(g.v1 * static_cast<float>(f.atlas_height()) + 0.5f);
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y) {
        int sum = 0;
        for (int x = x0; x < x1; ++x)
            sum += f.atlas_pixels()[static_cast<std::size_t>(y * f.atlas_width() + x)];
        rows.push_back(sum);
    }
    return rows;
}

TEST(Font, EachGlyphsUvRectangleHoldsItsInkTheRightWayUp) {
    const Font& f = *game_font();
    // Must hold before ink_rows() indexes the pixels.
    ASSERT_EQ(f.atlas_pixels().size(), static_cast<std::size_t>(f.atlas_width()) *
                                           static_cast<std::size_t>(f.atlas_height()));
    for (char32_t c : {U'A', U'g', U'W', U'T', U'L', U'?', U'\u00E9'}) {
        const Font::Glyph& g = f.glyph(c);
        ASSERT_TRUE(g.has_ink());
        ASSERT_LT(g.u0, g.u1);
        ASSERT_LT(g.v0, g.v1);
        // The rectangle is the glyph's bitmap, as large as its box at the baked size.
        EXPECT_NEAR((g.u1 - g.u0) * static_cast<float>(f.atlas_width()),
                    (g.x1 - g.x0) * Font::kBakePixelsPerEm, 0.01f);
        const std::vector<int> rows = ink_rows(f, g);
        ASSERT_FALSE(rows.empty());
        // A single pixel holds at most 255, so a row above that has ink in two pixels or more. An
        // empty or misplaced rectangle would fail here.
        EXPECT_GT(*std::max_element(rows.begin(), rows.end()), 255) << static_cast<char>(c);
    }
    // v runs down the rows: the bar of a T is in the rectangle's first rows, an L's in its last.
    const std::vector<int> t = ink_rows(f, f.glyph(U'T'));
    // Two rows are summed at each end because the outermost may be only faintly covered. The bar
    // of the T is far wider than its stem, hence the factor of three; a bitmap stored upside down
    // would turn the ratio round.
    EXPECT_GT(t.front() + t[1], 3 * (t.back() + t[t.size() - 2]));
    const std::vector<int> l = ink_rows(f, f.glyph(U'L'));
    EXPECT_GT(l.back() + l[l.size() - 2], 3 * (l.front() + l[1]));
}

// Loads the file a second time into a separate Font and compares every pixel, so uninitialised
// memory or an unstable packing order would show.
TEST(Font, BakesTheSameAtlasEveryTime) {
    std::string error;
    auto again = Font::load(kFontFile, error);
    ASSERT_TRUE(again) << error;
    // Compared inside EXPECT_TRUE so that a failure does not print pixel values.
    EXPECT_TRUE(again->atlas_pixels() == game_font()->atlas_pixels());
}

// Bytes of the real font with a damage done to them.
std::vector<unsigned char> damaged(std::size_t keep) {
    std::vector<unsigned char> b = font_bytes();
    // The minimum keeps resize() from padding with zeros when `keep` exceeds the file.
    b.resize(std::min(keep, b.size()));
    return b;
}
std::vector<unsigned char> with_byte(std::size_t at, unsigned char value) {
    std::vector<unsigned char> b = font_bytes();
    // at() throws for a position outside the file, so a bad index ends the test instead of writing
    // past the buffer.
    b.at(at) = value;
    return b;
}
// The offset of the directory record of `tag` (16 bytes: tag, checksum, offset, length).
std::size_t table_record(const std::vector<unsigned char>& b, const char* tag) {
    // The table count is the big-endian pair at bytes 4 and 5; the records follow the 12-byte
    // header. In a record the tag is at +0, the offset at +8 and the length at +12, which is what
    // the callers add.
    const std::size_t tables = (std::size_t{b[4]} << 8) | b[5];
    for (std::size_t i = 0; i < tables; ++i)
        if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i)))
            return 12 + 16 * i;
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// Each case must pass the checks that come before the one it aims at, otherwise it would be
// refused for another reason. The text, for example, has 13 bytes, one more than the minimum
// length, so it is the tag that gives it away.
TEST(Font, ABadFontIsRefusedWithItsReason) {
    const std::vector<unsigned char> real = font_bytes();
    // Guards against an empty or wrong file, with which the cases below would prove nothing.
    ASSERT_GT(real.size(), 100000u);
    std::vector<unsigned char> glyf_moved = real;
    // Sets the top byte of the big-endian offset, which makes it at least 2130706432.
    glyf_moved[table_record(real, "glyf") + 8] = 0x7F;  // its offset far past the end
    std::vector<unsigned char> no_cmap = real;
    // The tag then reads "xmap". The record still points inside the file, so the bounds check
    // passes and the search for cmap is what fails.
    no_cmap[table_record(real, "cmap")] = 'x';
    std::vector<unsigned char> loca_wild = real;
    {
        // A glyph location beyond the outlines (the first entries of a short-format index).
        const std::size_t rec = table_record(real, "loca");
        const std::size_t loca = (std::size_t{real[rec + 8]} << 24) | (real[rec + 9] << 16) |
                                 (real[rec + 10] << 8) | real[rec + 11];
        // In a short index these bytes are two entries of 131070 each, in a long one a single
        // entry of 4294967295. The check refuses an entry beyond the end of the outlines and one
        // that is smaller than the entry before it.
        loca_wild[loca + 2] = 0xFF;
        loca_wild[loca + 3] = 0xFF;
        loca_wild[loca + 0] = 0xFF;
        loca_wild[loca + 1] = 0xFF;
    }
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    // Forty bytes leave room for the header and one full record, so any font with two or more
    // tables is cut in its directory. Clearing byte 5 sets the table count to zero as long as byte
    // 4 is zero too; the bounds loop then has nothing to look at, and cmap is the first table
    // missed.
    const Case cases[] = {
        {"empty", {}, "is too short to be a font"},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'},
         "is not a TrueType or OpenType font"},
        {"collection",
         {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12},
         "is a font collection"},
        {"cut in its directory", damaged(40), "table directory is cut short"},
        {"cut short", damaged(real.size() / 2), "a table runs past the end of the file"},
        {"table moved away", glyf_moved, "a table runs past the end of the file"},
        {"no character map", no_cmap, "it has no cmap table"},
        {"wild glyph index", loca_wild, "a glyph lies outside its outlines"},
        {"no tables", with_byte(5, 0), "it has no cmap table"},
    };
    // Both the name passed in and the reason must appear in the message, and no font may be
    // returned.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Font::from_bytes(c.bytes, "broken.ttf", error), nullptr) << c.what;
        EXPECT_THAT(error, HasSubstr("broken.ttf")) << c.what;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.what;
    }
}

// These refusals come from reading the file, before any byte is checked, so only load() can give
// them.
TEST(Font, AFileThatCannotBeReadIsRefusedByName) {
    test::TempDir dir;
    std::string error;
    EXPECT_EQ(Font::load(dir / "none.ttf", error), nullptr);
    EXPECT_THAT(error, HasSubstr("none.ttf does not exist"));
    // The directory exists, so this gets past the first test and shows that a directory has a
    // message of its own.
    EXPECT_EQ(Font::load(dir.path(), error), nullptr);
    EXPECT_THAT(error, HasSubstr("is a directory"));
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(FontLayoutTest, WideLettersTakeMoreRoomThanNarrowOnes) {
    Text& wide = text("WWW");
    Text& narrow = text("iii");
    frame();
    const auto extent = [](const Text& t) {
        const std::vector<Quad> q = quads(t.mesh());
        // Measures from the left edge of the first quad to the right edge of the last, so it needs
        // at least one quad.
        return q.back().box.x + q.back().box.width - q.front().box.x;
    };
    ASSERT_EQ(quads(wide.mesh()).size(), 3u);
    ASSERT_EQ(quads(narrow.mesh()).size(), 3u);
    EXPECT_GT(extent(wide), 3 * extent(narrow));
    // Each glyph's quad is its own box at the font size, sampling its own atlas rectangle.
    const Font::Glyph& w = font().glyph(U'W');
    // The size of a quad does not depend on where the pen stands, so any of the three would do.
    const Quad q = quads(wide.mesh())[1];
    EXPECT_NEAR(q.box.width, (w.x1 - w.x0) * 40, 1e-3f);
    EXPECT_NEAR(q.box.height, (w.y1 - w.y0) * 40, 1e-3f);
    // The bottom of the quad takes v1, the larger v, because v grows down the atlas rows. Exact
    // equality holds only if layout copies the uv unchanged.
    EXPECT_EQ(q.uv_bottom_left, (Vec2{w.u0, w.v1}));
    EXPECT_EQ(q.uv_top_right, (Vec2{w.u1, w.v0}));
}

TEST_F(FontLayoutTest, KerningPullsAPairTogether) {
    Text& kerned = text("AV");
    Text& plain = text("AH");
    frame();
    const Font::Glyph& a = font().glyph(U'A');
    // A quad starts at the pen plus the glyph's left bearing; taking the bearing off, scaled by
    // the font size of 40, gives the pen back.
    const float a_pen = quads(kerned.mesh())[0].box.x - a.x0 * 40;
    const float v_pen = quads(kerned.mesh())[1].box.x - font().glyph(U'V').x0 * 40;
    const float h_pen = quads(plain.mesh())[1].box.x - font().glyph(U'H').x0 * 40;
    // The control: A and H have no adjustment, so the pens lie one full advance apart.
    EXPECT_NEAR(h_pen - (quads(plain.mesh())[0].box.x - a.x0 * 40), a.advance * 40, 1e-3f);
    // One unit at size 40 is 0.025 em, well beyond rounding error.
    EXPECT_LT(v_pen - a_pen, a.advance * 40 - 1);
}

TEST_F(FontLayoutTest, BlanksAdvanceWithoutAQuadAndMissingCharactersShowAsQuestionMarks) {
    // A tab, a space, a CJK character the font lacks, a broken UTF-8 sequence.
    Text& t = text("a\tb c\xE4\xB8\xAD|\xC3|");
    frame();
    const std::vector<Quad> q = quads(t.mesh());
    // Nine characters less the two blanks. The three bytes of the CJK character make one question
    // mark, and the lone lead byte makes one without swallowing the bar after it.
    ASSERT_EQ(q.size(), 7u);  // a b c ? | ? |
    const Font::Glyph& question = font().glyph(U'?');
    EXPECT_EQ(q[3].uv_top_right, (Vec2{question.u1, question.v0}));
    EXPECT_EQ(q[5].uv_top_right, (Vec2{question.u1, question.v0}));
    const float space = font().glyph(U' ').advance * 40;
    // The pen after the first letter: its quad's left edge, less the bearing, plus the advance.
    const float a_end = q[0].box.x - font().glyph(U'a').x0 * 40 + font().glyph(U'a').advance * 40;
    // A tab therefore moves the pen by exactly one space and does not jump to a tab stop.
    EXPECT_NEAR(q[1].box.x - font().glyph(U'b').x0 * 40, a_end + space, 1e-3f);
}

// Where each line of a laid-out text starts and ends (pen positions) and its baseline, found from
// its first and last glyph.
struct LineSpan {
    float start, end, baseline;
};

TEST_F(FontLayoutTest, EveryAlignmentPlacesTheBlockOfLinesInTheRectangle) {
    // The lines differ in width, so a layout that aligned the block as a whole and not each line
    // would fail for the centred and right-hand cases.
    const std::string lines[] = {"Hq", "Wide line", "Mid"};
    constexpr float kSize = 40;
    // The label's rectangle in its own local units: 600 x 300 around a pivot at the centre, so x
    // runs from -300 to 300 and y from -150 to 150.
    const UiRect rect{-300, -150, 600, 300};
    // One scale for both axes: Low is left or bottom, High is right or top.
    enum Side { Low, Mid, High };
    struct Case {
        const char* name;
        TextAnchor anchor;
        Side x, y;  // x: left, centre, right; y: lower, middle, upper
    };
    const Case cases[] = {
        {"UpperLeft", TextAnchor::UpperLeft, Low, High},
        {"UpperCenter", TextAnchor::UpperCenter, Mid, High},
        {"UpperRight", TextAnchor::UpperRight, High, High},
        {"MiddleLeft", TextAnchor::MiddleLeft, Low, Mid},
        {"MiddleCenter", TextAnchor::MiddleCenter, Mid, Mid},
        {"MiddleRight", TextAnchor::MiddleRight, High, Mid},
        {"LowerLeft", TextAnchor::LowerLeft, Low, Low},
        {"LowerCenter", TextAnchor::LowerCenter, Mid, Low},
        {"LowerRight", TextAnchor::LowerRight, High, Low},
    };
    // Built once; each pass changes only the alignment, so a setter that failed to ask for a
    // rebuild would leave the quads of the case before.
    Text& t = text(lines[0] + "\n" + lines[1] + "\n" + lines[2], {rect.width, rect.height});
    for (const Case& c : cases) {
        t.set_alignment(c.anchor);
        frame();
        const std::vector<Quad> q = quads(t.mesh());
        // The middle line has nine characters but eight quads, as its space draws nothing.
        ASSERT_EQ(q.size(), 2u + 8u + 3u);
        std::vector<LineSpan> spans;
        std::size_t first = 0;
        for (const std::string& line : lines) {
            std::size_t glyphs = 0;
            for (char ch : line)
                if (ch != ' ') ++glyphs;
            // The first and last characters of each line are letters, so both have a quad to
            // measure from.
            const Font::Glyph& head = font().glyph(static_cast<unsigned char>(line.front()));
            const Font::Glyph& tail = font().glyph(static_cast<unsigned char>(line.back()));
            const Quad& a = q[first];
            const Quad& b = q[first + glyphs - 1];
            // The start is the pen before the first glyph, the end the pen after the last one's
            // advance, and the baseline the box's bottom less y0. With y0 at -0.25 and size 40 the
            // box begins 10 units below the baseline, and the subtraction adds them back.
            spans.push_back({a.box.x - head.x0 * kSize,
                             b.box.x - tail.x0 * kSize + tail.advance * kSize,
                             a.box.y - head.y0 * kSize});
            first += glyphs;
        }
        const std::string name = c.name;
        for (const LineSpan& s : spans) {
            const float want = c.x == Low   ? rect.x
                               : c.x == Mid ? rect.x + rect.width / 2
                                            : rect.x + rect.width;
            // The edge that the anchor pins is the one compared: the start for left, the end for
            // right, and the midpoint for centre, which must fall on -300 + 300 = 0.
            const float got = c.x == Low ? s.start : c.x == Mid ? (s.start + s.end) / 2 : s.end;
            EXPECT_NEAR(got, want, 1e-3f) << name;
        }
        // Lines follow each other at the font's line height.
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_NEAR(spans[i - 1].baseline - spans[i].baseline, font().line_height() * kSize,
                        1e-3f)
                << name;
        // The block reaches from the ascent above the first baseline to the descent below the
        // last, so the font's line gap counts only between lines and not at the outer edges.
        const float top = spans.front().baseline + font().ascent() * kSize;
        const float bottom = spans.back().baseline + font().descent() * kSize;
        const float want_y = c.y == Low   ? rect.y
                             : c.y == Mid ? rect.y + rect.height / 2
                                          : rect.y + rect.height;
        // For the middle anchors the block's centre must lie on -150 + 150 = 0, however tall the
        // three lines are.
        const float got_y = c.y == Low ? bottom : c.y == Mid ? (top + bottom) / 2 : top;
        EXPECT_NEAR(got_y, want_y, 1e-3f) << name;
    }
}

TEST_F(FontLayoutTest, RebuildingATextOfTheSameLengthKeepsItsStorage) {
    Text& t = text("Kills 000");
    frame();
    // Taken after the first build; the same addresses at the end show that the vectors were
    // refilled in place.
    const UiVertex* vertices = t.mesh().vertices().data();
    const std::uint32_t* indices = t.mesh().indices().data();
    const std::size_t capacity = t.mesh().vertices().capacity();
    const std::uint64_t built = t.rebuild_count();
    for (int i = 1; i <= 200; ++i) {
        char digits[] = "Kills 000";
        // Overwrites the three digits, so i = 123 gives "Kills 123". Each text differs from the
        // one before, which makes every pass need a rebuild, while the number of quads stays the
        // same.
        digits[6] = static_cast<char>('0' + i / 100 % 10);
        digits[7] = static_cast<char>('0' + i / 10 % 10);
        digits[8] = static_cast<char>('0' + i % 10);
        t.set_text(digits);
        frame();
    }
    // An exact count: one rebuild for each changed text, no frame skipped and none doing it twice.
    EXPECT_EQ(t.rebuild_count(), built + 200);
    EXPECT_EQ(t.mesh().vertices().data(), vertices);
    EXPECT_EQ(t.mesh().indices().data(), indices);
    EXPECT_EQ(t.mesh().vertices().capacity(), capacity);
}

TEST_F(FontLayoutTest, ATextUsesTheFontItNamesElseTheDefault) {
    std::string error;
    // A second load of the same file: equal contents but another object, so comparing pointers
    // tells which font was chosen.
    std::shared_ptr<const Font> second = Font::load(kFontFile, error);
    ASSERT_TRUE(second) << error;
    Asset other = font_asset("Other");
    Asset unknown = font_asset("Unknown");
    ui_.add_font(other, second);
    // Adding a second font leaves the first one as the default.
    EXPECT_EQ(ui_.default_font(), game_font().get());
    EXPECT_EQ(ui_.font_for(FontRef{&other}), second.get());
    // An asset that no font was added for and an empty reference both end at the default.
    EXPECT_EQ(ui_.font_for(FontRef{&unknown}), game_font().get());
    EXPECT_EQ(ui_.font_for(FontRef{}), game_font().get());
    Text& t = text("A");
    t.set_font(FontRef{&other});
    EXPECT_EQ(t.drawn_font(), second.get());
}

// Does without the fixture, whose constructor adds the font at once; here the first build must
// happen with no font at all.
TEST(FontLayout, AFontAddedAfterATextWasBuiltRebuildsIt) {
    TypeRegistry types;
    register_ui_types(types);
    RuntimeOptions o;
    o.types = &types;
    Runtime rt(std::move(o));
    auto& ui = rt.add_module<UiModule>();
    GameObject& canvas = rt.create_object("Canvas");
    canvas.add_component<RectTransform>();
    canvas.add_component<Canvas>();
    GameObject& label = rt.create_object("Label");
    rt.set_parent(label.transform(), &canvas.transform(), false);
    label.add_component<RectTransform>().set_size_delta({400, 100});
    auto& t = label.add_component<Text>();
    t.set_font_size(40);
    t.set_text("W");
    // Builds the mesh without a font, so the text falls back to a fixed advance.
    rt.step(1 / 60.f);
    // The fixed advance: half the font size.
    ASSERT_FLOAT_EQ(quads(t.mesh())[0].box.width, 20);
    Asset asset = font_asset("Sans");
    // Nothing on the text itself is touched, so a new width after the next step can only come from
    // the module marking it for a rebuild.
    ui.add_font(asset, game_font());
    rt.step(1 / 60.f);
    const Font::Glyph& w = game_font()->glyph(U'W');
    // The width is now that of the glyph's own box at size 40, no longer the fixed 20.
    EXPECT_NEAR(quads(t.mesh())[0].box.width, (w.x1 - w.x0) * 40, 1e-3f);
}

}  // namespace
}  // namespace sortie
