// Text objects on the canvas: laid out as outline rings or as a box, capped per drawing, refused when
// absurd, and picked by click and band like every other object.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "canvas/CanvasInput.h"
#include "canvas/CanvasSamples.h"
#include "canvas/CanvasState.h"
#include "canvas/CanvasText.h"
#include "document/Matrix.h"
#include "document/Project.h"

namespace qv {
namespace {

using Ids = std::set<std::string, std::less<>>;

// Defaults describe a centred Arial text of height 8 at (113, 6), so a test spells out just what
// it varies. The font comes last here but second in CamBamText, whose braces fill its fields by
// position.
CamBamText text(std::string string, double height = 8, V origin = V(113, 6), std::string horizontal = "center",
                std::string vertical = "center", std::string font = "Arial") {
    return CamBamText{std::move(string), std::move(font), height, origin, std::move(horizontal), std::move(vertical)};
}

struct Extent {
    // Starts inverted, with lows at plus infinity and highs at minus infinity, so the first point
    // added sets all four edges. The later initialisers read minX, which therefore has to be
    // declared first. With no point added the extent stays inverted.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    void add(const V& p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
};

// Takes in the rings as well as the box, so the same measurements serve a text drawn either way.
Extent extent(const CanvasTextLayout& layout) {
    Extent e;
    for (const auto& ring : layout.rings)
        for (const V& p : ring) e.add(p);
    if (layout.box)
        for (const V& p : *layout.box) e.add(p);
    return e;
}

// A document of one layer holding the objects.
std::string drawing(const std::string& objects) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\" units=\"Millimeters\">"
           "<layers><layer name=\"L\" color=\"0,128,0\"><objects>" + objects + "</objects></layer></layers></CADFile>\n";
}

TEST(CanvasTextLayout, OutlinesPlacedByAlignmentAndMatrix) {
    CanvasTextCache cache;
    const std::optional<CanvasTextLayout> centred = cache.layout(text("A"), identity);
    ASSERT_TRUE(centred);
    EXPECT_FALSE(centred->box);
    ASSERT_GE(centred->rings.size(), 2u) << "the A and its counter";
    const Extent c = extent(*centred);
    // The centre of the inked extent, not of the advance width, must fall on the insertion point
    // (113, 6).
    EXPECT_NEAR((c.minX + c.maxX) / 2, 113, 1e-6);
    EXPECT_NEAR((c.minY + c.maxY) / 2, 6, 1e-6);
    EXPECT_NEAR(c.maxY - c.minY, 8, 0.3) << "a capital is the cap height tall";

    const struct {
        const char* horizontal;
        const char* vertical;
        double x, y;  // where the insertion point lies on the extent: 0 = low edge, 1 = high edge
    } cases[] = {{"left", "bottom", 0, 0}, {"right", "top", 1, 1}, {"center", "bottom", 0.5, 0}};
    for (const auto& k : cases) {
        // The insertion point (10, 20) moved by (5, -5) lands on (15, 15), hence the 15 expected
        // on both axes. With k.x at 0.5 the expression below gives the middle of the extent, with
        // 0 its low edge and with 1 its high edge.
        const auto placed = cache.layout(text("A", 8, V(10, 20), k.horizontal, k.vertical), translation(5, -5));
        ASSERT_TRUE(placed);
        const Extent e = extent(*placed);
        EXPECT_NEAR(e.minX + k.x * (e.maxX - e.minX), 15, 1e-6) << k.horizontal;
        EXPECT_NEAR(e.minY + k.y * (e.maxY - e.minY), 15, 1e-6) << k.vertical;
    }
}

TEST(CanvasTextLayout, BoxWithTheStringWhenNoGlyphHasAnOutline) {
    CanvasTextCache cache;
    // A private-use character no installed font draws, on two lines.
    const std::string missing = "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\n\xF4\x8F\xBF\xBD";
    const auto layout = cache.layout(text(missing, 10, V(0, 0), "left", ""), identity);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->rings.empty());
    ASSERT_TRUE(layout->box);
    EXPECT_EQ(layout->text, missing);
    const Extent e = extent(*layout);
    EXPECT_DOUBLE_EQ(e.minX, 0);
    // The box is as wide as its longest line: 2 characters * 0.6 * height 10 = 12. The single
    // character of the second line would give only 6.
    EXPECT_DOUBLE_EQ(e.maxX, 12) << "two characters of about 0.6 of the height";
    EXPECT_DOUBLE_EQ(e.maxY, 10) << "the first line's cap height above the insertion point";
    EXPECT_LT(e.minY, -10) << "the second line below the first";
    // A font the system does not have is drawn as the box too, never in a default font.
    const auto unknownFont = cache.layout(text("AB", 10, V(0, 0), "left", "", "NoSuchFont"), identity);
    ASSERT_TRUE(unknownFont);
    EXPECT_TRUE(unknownFont->rings.empty());
    EXPECT_TRUE(unknownFont->box);
    // String, height and placement equal those of the unknown font above, so only the font name
    // decides between rings and box.
    EXPECT_FALSE(cache.layout(text("AB", 10, V(0, 0), "left", "", "Arial"), identity)->rings.empty()) << "a stand-in";
}

TEST(CanvasTextLayout, OutlinedBytesAreCappedPerDrawingThenBoxes) {
    CanvasTextCache cache;
    const std::string chunk(1000, 'I');
    // Whole division: the chunks fill the cap exactly only while it is a multiple of 1000, which
    // the equality after the loop relies on.
    const size_t fitting = CanvasTextCache::outlinedBytesCap / chunk.size();
    // The second round asks for the same texts again. It passes only if beginDrawing starts the
    // count from zero, and if texts laid out before are counted again in the new drawing.
    for (int drawing = 0; drawing < 2; ++drawing) {
        cache.beginDrawing();
        for (size_t k = 0; k < fitting; ++k) {
            const auto layout = cache.layout(text(chunk, 1, V(0, 10.0 * double(k))), identity);
            ASSERT_TRUE(layout);
            ASSERT_FALSE(layout->rings.empty()) << k;
        }
        EXPECT_EQ(cache.outlinedBytes(), CanvasTextCache::outlinedBytesCap);
        // A single byte more than the cap is enough to get the box instead of rings.
        const auto over = cache.layout(text("I"), identity);
        ASSERT_TRUE(over);
        EXPECT_TRUE(over->rings.empty());
        EXPECT_TRUE(over->box) << "beyond the cap a text is its box";
        cache.endDrawing();
    }
}

TEST(CanvasTextLayout, AbsurdTextsDrawNothing) {
    CanvasTextCache cache;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN has its own row because a plain "height <= 0" test is false for it. The translation row
    // starts from the ordinary origin (113, 6), so the distance limit must hold after the matrix
    // is applied too. A blank string gives no layout at all, unlike characters without outlines,
    // which still give a box.
    const struct {
        const char* what;
        CamBamText text;
        Matrix m;
    } cases[] = {
        {"zero height", text("A", 0), identity},
        {"negative height", text("A", -2), identity},
        {"height not a number", text("A", nan), identity},
        {"far insertion point", text("A", 8, V(2e9, 0)), identity},
        {"matrix moving it far", text("A"), translation(0, -3e9)},
        {"blank", text(" \n "), identity},
    };
    for (const auto& c : cases) EXPECT_FALSE(cache.layout(c.text, c.m)) << c.what;
    EXPECT_TRUE(cache.layout(text("A", 8, V(1e8, 0)), identity)) << "far but within the limit";
}

// The drawing of the legacy atlas in little: a text, a square beside it, and texts that draw nothing.
struct TextPicking : ::testing::Test {
    // Shape indexes follow document order: 0 is the text with id 2, 1 the square, 2 the text
    // without height and 3 the far one. The first text is centred on (20, 10) with height 8, so
    // its capital spans about y 6 to 14; the square covers x 40 to 50.
    Project project{drawing(
        "<text Height=\"8\" Font=\"Arial\" align=\"center,center\" p1=\"20,10,0\" id=\"2\">A<mat m=\"Identity\"/></text>"
        "<pline id=\"3\" Closed=\"true\"><pts><p>40,0,0</p><p>50,0,0</p><p>50,10,0</p><p>40,10,0</p></pts></pline>"
        "<text Height=\"0\" p1=\"0,0\" id=\"4\">B</text>"
        "<text Height=\"8\" p1=\"5e9,0\" id=\"5\">C</text>")};
    CanvasState state;
    // Holds the address of the project, which is declared above it and so is built first and
    // destroyed last. The 1 matches the one the tests pass along with the project.
    CanvasDocument doc{&project, 1};
    // Converts drawing coordinates to view points, so the tests can state clicks and bands in the
    // units of the drawing.
    ViewPoint at(double x, double y) { return state.screen(V(x, y)); }
};

TEST_F(TextPicking, SamplesHoldOneClosedRunPerRing) {
    const CanvasSamples& samples = state.samples(&project, 1);
    // Texts that draw nothing still keep their index, with no runs, so sample indexes stay in step
    // with the shapes of the document.
    ASSERT_EQ(samples.shapeCount(), 4u);
    EXPECT_EQ(samples.kind(0), CanvasSamples::Kind::text);
    ASSERT_GE(samples.runCount(0), 2u);
    for (size_t r = 0; r < samples.runCount(0); ++r) {
        const CanvasRun run = samples.run(0, r);
        // The smallest closed ring is a triangle: three points plus the first one repeated.
        ASSERT_GE(run.size(), 4u);
        EXPECT_EQ(run[0], run[run.size() - 1]) << "closed on its first point";
    }
    EXPECT_EQ(samples.runCount(1), 1u);
    EXPECT_EQ(samples.runCount(2), 0u) << "no height, nothing drawn";
    EXPECT_EQ(samples.runCount(3), 0u) << "absurdly far, nothing drawn";
    // A text drawn as outlines reports no box; the two forms exclude each other here.
    EXPECT_FALSE(samples.textBox(0));
}

TEST_F(TextPicking, ClickOnALetterPicksTheTextNotTheGapBetweenItsRings) {
    // The A's apex lies at the top of its box: (20, 14).
    const Shape* hit = state.shapeHit(&project, 1, at(20, 14));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id(), "2");
    EXPECT_FALSE(state.shapeHit(&project, 1, at(30, 30))) << "empty space";
    EXPECT_FALSE(state.shapeHit(&project, 1, at(0, 0))) << "where the texts that draw nothing stand";
}

TEST_F(TextPicking, BandsTakeTheWholeTextOrACrossedLetter) {
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(10, 0), at(30, 20)), (Ids{"2"})) << "window around it";
    // The band ends at x = 20, the middle of the letter, and a window needs the whole object
    // inside.
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(10, 0), at(20, 20)), Ids{}) << "window over half of it";
    // The same two corners in reverse order: dragged from right to left the band is a crossing
    // one, and touching the letter is enough.
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(20, 20), at(10, 0)), (Ids{"2"})) << "crossing half of it";
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(55, 20), at(10, 0)), (Ids{"2", "3"}));
}

}  // namespace
}  // namespace qv
