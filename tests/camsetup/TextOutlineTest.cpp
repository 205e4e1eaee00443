// Text outlines: glyph rings from installed fonts, line placement, curve flattening and refusals.
#include "camsetup/TextOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "camsetup/FontFaces.h"
#include "platform/CAMError.h"

namespace qv {
namespace {

using TextOutline::PathElement;
using TextOutline::Ring;

struct Box {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
};

Box boxOf(const std::vector<Ring>& rings) {
    Box b;
    for (const Ring& r : rings)
        for (const V& p : r) {
            b.minX = std::min(b.minX, p.x);
            b.maxX = std::max(b.maxX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxY = std::max(b.maxY, p.y);
        }
    return b;
}

std::string errorOf(std::string_view text, double height, V origin = V(0, 0)) {
    try {
        TextOutline::rings(text, "Helvetica", height, origin);
    } catch (const CAMError& e) {
        return e.message();
    }
    return "(accepted)";
}

TEST(TextOutlineTest, LettersBecomeClosedRingsAtTheCapHeight) {
    auto rings = TextOutline::rings("AO", "Helvetica", 10, V(5, 5));
    // Outer contours and the counters of both letters.
    EXPECT_GT(rings.size(), 3u);
    Box b = boxOf(rings);
    EXPECT_NEAR(b.maxY, 15, 0.6);
    EXPECT_GT(b.minY, 4.4);
    EXPECT_GE(b.minX, 4.5);
    EXPECT_LT(b.maxX, 5 + 2 * 10);  // two letters are about as wide as they are high
    for (const Ring& r : rings) {
        ASSERT_GE(r.size(), 3u);
        EXPECT_GT(std::hypot(r.back().x - r.front().x, r.back().y - r.front().y), 1e-9);
        for (const V& p : r) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_EQ(p.z, 0);
            EXPECT_EQ(p.bulge, 0);
        }
    }
}

TEST(TextOutlineTest, BadTextAndHeightsAreRefusedInOrder) {
    for (const char* blank : {"", "   ", "\n\n", " \t\r\n "})
        EXPECT_EQ(errorOf(blank, 10), "Wpisz tekst.") << '"' << blank << '"';
    for (double h : {0.0, -1.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(errorOf("A", h), "Wysokość liter musi być dodatnia.") << h;
    for (double h : {5000.0, 1e9, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(errorOf("A", h), "Wysokość liter musi być mniejsza niż 5000 mm.") << h;
    // Letters that would reach beyond the drawing's limit are refused for that, not as a broken polyline.
    EXPECT_EQ(errorOf("Ab", 10, V(9999990, 0)), "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.");
    EXPECT_EQ(errorOf("Ab", 10, V(9999000, 0)), "(accepted)");
    EXPECT_EQ(errorOf(" ", -1), "Wpisz tekst.");
    EXPECT_EQ(errorOf("A", 4999.9), "(accepted)");
    // Not blank, but nothing to draw: a zero-width space and a control character.
    EXPECT_EQ(errorOf("\u200B", 10), "Czcionka nie dała konturów dla tego tekstu.");
    EXPECT_EQ(errorOf("\x01", 10), "Czcionka nie dała konturów dla tego tekstu.");
}

TEST(TextOutlineTest, EachLineFeedStartsALineOnePitchLower) {
    auto a = TextOutline::rings("A", "Helvetica", 10, V(0, 0));
    auto lowered = TextOutline::rings("\nA", "Helvetica", 10, V(0, 0));
    ASSERT_EQ(a.size(), lowered.size());
    double pitch = a[0][0].y - lowered[0][0].y;
    EXPECT_GT(pitch, 10);
    EXPECT_LT(pitch, 25);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), lowered[i].size());
        for (size_t j = 0; j < a[i].size(); ++j) {
            EXPECT_NEAR(lowered[i][j].x, a[i][j].x, 1e-9);
            EXPECT_NEAR(lowered[i][j].y, a[i][j].y - pitch, 1e-9);
        }
    }
    // "A\nB": B sits where it would under a leading line feed; A keeps the first baseline.
    auto ab = TextOutline::rings("A\nB", "Helvetica", 10, V(0, 0));
    auto b = TextOutline::rings("\nB", "Helvetica", 10, V(0, 0));
    ASSERT_EQ(ab.size(), a.size() + b.size());
    EXPECT_EQ(std::vector<Ring>(ab.begin(), ab.begin() + a.size()), a);
    EXPECT_EQ(std::vector<Ring>(ab.begin() + a.size(), ab.end()), b);
}

TEST(TextOutlineTest, FontNamesResolveToInstalledFaces) {
    // A bold face has wider stems than the regular one of its family.
    auto width = [](const char* font) {
        Box b = boxOf(TextOutline::rings("l", font, 10, V(0, 0)));
        return b.maxX - b.minX;
    };
    EXPECT_GT(width("Helvetica-Bold"), width("Helvetica") * 1.15);
    EXPECT_GT(width("Helvetica Bold"), width("Helvetica") * 1.15);
    for (const char* font : {"Georgia-Bold", "Georgia Bold Italic", "DejaVu Sans", "NimbusSans-Regular", "Times-Roman"}) {
        auto rings = TextOutline::rings("Ag", font, 10, V(0, 0));
        EXPECT_GE(rings.size(), 3u) << font;
        EXPECT_NEAR(boxOf(rings).maxY, 10, 1.5) << font;
    }
    // A character the font lacks comes from a fallback font.
    EXPECT_FALSE(TextOutline::rings("\u2603", "Helvetica", 10, V(0, 0)).empty());
    // Kerning and advances place letters left to right; a space only advances.
    Box spaced = boxOf(TextOutline::rings("A A", "Helvetica", 10, V(0, 0)));
    Box close = boxOf(TextOutline::rings("AA", "Helvetica", 10, V(0, 0)));
    EXPECT_GT(spaced.maxX - close.maxX, 2);
}

// A name the system has no font for is refused by name, never outlined in the default font; names the
// system has under another name resolve to their configured stand-ins, which say so.
TEST(TextOutlineTest, FontsTheSystemLacksAreRefusedByName) {
    for (const std::string font : {"abc", "", "5", "NoSuchFont Bold Italic", "No Such Font 123", "abc-Bold"}) {
        EXPECT_FALSE(resolveFont(font)) << font;
        std::string message;
        try {
            TextOutline::rings("Ag", font, 10, V(0, 0));
        } catch (const CAMError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "Czcionki „" + font + "” nie ma w systemie.");
    }
    EXPECT_EQ(unknownFontMessage(std::string(60, 'a')), "Czcionki „" + std::string(40, 'a') + "…” nie ma w systemie.");
    const struct {
        const char* name;
        bool substitute;
        const char* face;
    } cases[] = {
        {"Helvetica-Bold", true, "Nimbus Sans Bold"},
        {"Helvetica", true, "Nimbus Sans Regular"},
        {"Helvetica Bold Oblique", true, "Nimbus Sans Bold Italic"},
        {"Georgia Bold Italic", true, "DejaVu Serif Bold Italic"},
        {"DejaVu Sans", false, "DejaVu Sans Book"},
        {"NimbusSans-Bold", false, "Nimbus Sans Bold"},
        {"Nimbus Sans Bold", false, "Nimbus Sans Bold"},
    };
    for (const auto& c : cases) {
        const std::optional<ResolvedFont> font = resolveFont(c.name);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->substitute, c.substitute) << c.name;
        EXPECT_EQ(font->faceName(), c.face) << c.name;
    }
}

TEST(TextOutlineTest, FlatteningCleansUpRings) {
    using E = PathElement;
    // A closing point that repeats the first is dropped; so is a sub-path of fewer than three points.
    TextOutline::Path path = {
        E::move(V(0, 0)), E::line(V(10, 0)), E::line(V(10, 10)), E::line(V(0, 0)), E::closing(),
        E::move(V(20, 0)), E::line(V(21, 0)), E::line(V(20, 0)),
        E::move(V(30, 0)), E::line(V(31, 0)),
        // Left open: closed all the same.
        E::move(V(40, 0)), E::line(V(41, 0)), E::line(V(41, 1)),
    };
    auto rings = TextOutline::flatten(path, 0.01);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0], (Ring{V(0, 0), V(10, 0), V(10, 10)}));
    EXPECT_EQ(rings[1], (Ring{V(40, 0), V(41, 0), V(41, 1)}));
}

TEST(TextOutlineTest, CurvesBecomeTwoToSixtyFourSegmentsEndingExactly) {
    using E = PathElement;
    auto pointsOfQuad = [](double size, double tolerance) {
        TextOutline::Path path = {E::move(V(0, 0)), E::quad(V(size, size), V(2 * size, 0))};
        auto rings = TextOutline::flatten(path, tolerance);
        EXPECT_EQ(rings.size(), 1u);
        if (rings.empty()) return Ring{};
        EXPECT_EQ(rings[0].back(), V(2 * size, 0));
        return rings[0];
    };
    // Control polygon 2·√2·size long; segments = ceil(sqrt(L / tolerance)) within 2...64.
    EXPECT_EQ(pointsOfQuad(1e-6, 0.01).size(), 1u + 2u);
    EXPECT_EQ(pointsOfQuad(10, 0.01).size(), 1u + 54u);
    EXPECT_EQ(pointsOfQuad(10, 0.0001).size(), 1u + 64u);
    EXPECT_EQ(pointsOfQuad(10, 0).size(), pointsOfQuad(10, 0.0001).size());
    EXPECT_EQ(pointsOfQuad(10, std::numeric_limits<double>::quiet_NaN()).size(), 1u + 64u);
    // Every point lies on the parabola y = x − x²/20 of this curve.
    for (const V& p : pointsOfQuad(10, 0.01)) EXPECT_NEAR(p.y, p.x - p.x * p.x / 20, 1e-9);

    TextOutline::Path cubic = {E::move(V(0, 0)), E::cubic(V(0, 3), V(3, 3), V(3, 0))};
    auto rings = TextOutline::flatten(cubic, 0.02);
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_EQ(rings[0].size(), 1u + 22u);  // L = 3 + 3 + 3, ceil(sqrt(450)) = 22
    EXPECT_EQ(rings[0].back(), V(3, 0));
    // t = 1/2: 0·1/8 + 0·3/8 + 3·3/8 + 3·1/8 in x, 0·1/8 + 3·3/8 + 3·3/8 + 0·1/8 in y.
    EXPECT_NEAR(rings[0][11].x, 1.5, 1e-12);
    EXPECT_NEAR(rings[0][11].y, 2.25, 1e-12);
}

}  // namespace
}  // namespace qv
