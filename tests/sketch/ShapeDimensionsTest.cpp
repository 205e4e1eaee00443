// Typed shape dimensions: the order of the checks, circles under a scaled matrix, stretching refusals.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "../document/EditTestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/ShapeDimensions.h"

namespace qv {
namespace {

using test::drawingWith;
using test::expectRefused;
using test::shapeNode;

// The first calls are wrong in several ways at once, so each message shows which check ran first.
// A bad value, unknown id and unknown key together report the value; once the value is good the
// object is reported, then the key.
TEST(ShapeDimensions, ValueThenShapeThenKeyAreChecked) {
    Project project = drawingWith("<pline id=\"1\"><pts><p>0,0</p><p>0,10</p></pts></pline>"
                                  "<pline id=\"2\"><pts><p>0,0</p><p>10,0</p></pts></pline>"
                                  "<circle id=\"3\" c=\"0,0,0\" d=\"4\"/>");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectRefused(project, [&] { setShapeDimension(project, "9", "q", nan); }, "Nieprawidłowa liczba.");
    // 1e7 is finite yet gets the same message as NaN, so the value check also has an upper limit.
    expectRefused(project, [&] { setShapeDimension(project, "1", "x", 1e7); }, "Nieprawidłowa liczba.");
    expectRefused(project, [&] { setShapeDimension(project, "9", "q", 1); }, "Brak obiektu.");
    expectRefused(project, [&] { setShapeDimension(project, "1", "q", 1); }, "Nieznany wymiar.");
    expectRefused(project, [&] { setShapeDimension(project, "1", "w", 5); }, "Obiekt nie ma szerokości (pionowa linia).");
    expectRefused(project, [&] { setShapeDimension(project, "2", "h", 5); }, "Obiekt nie ma wysokości (pozioma linia).");
    // With 5 this line reports a missing height; 0 is turned down before that, so the sign is
    // tested ahead of the shape's own size.
    expectRefused(project, [&] { setShapeDimension(project, "2", "h", 0); }, "Wymiar musi być dodatni.");
    expectRefused(project, [&] { setShapeDimension(project, "2", "d", 5); }, "Średnica dotyczy okręgu.");
    expectRefused(project, [&] { setShapeDimension(project, "3", "r", -1); }, "Średnica musi być dodatnia.");
}

TEST(ShapeDimensions, CircleUnderAScaledMatrixKeepsItsCentre) {
    // The matrix is stored column by column, with the shift in the thirteenth to fifteenth
    // numbers. Scale 2 and shift 10 take the centre (1,1) to (12,2) and the diameter 4 to 8.
    Project project = drawingWith("<circle id=\"1\" c=\"1,1,0\" d=\"4\"><mat m=\"2 0 0 0 0 2 0 0 0 0 1 0 10 0 0 1\"/></circle>");
    std::optional<ShapeDims> dims = shapeDims(project, "1");
    ASSERT_TRUE(dims && dims->diameter && dims->cx);
    EXPECT_DOUBLE_EQ(*dims->diameter, 8);
    EXPECT_DOUBLE_EQ(*dims->cx, 12);
    // Sizes are typed as drawn, so the stored diameter is the typed one divided by the scale: 20 /
    // 2 = 10. The centre must stay at (12,2).
    setShapeDimension(project, "1", "w", 20);
    EXPECT_EQ(attr(shapeNode(project, "1"), "d"), "10");
    dims = shapeDims(project, "1");
    EXPECT_DOUBLE_EQ(*dims->diameter, 20);
    EXPECT_DOUBLE_EQ(*dims->cx, 12);
    EXPECT_DOUBLE_EQ(*dims->cy, 2);

    // A matrix that squeezes the circle to nothing cannot take a drawn diameter.
    Project flat = drawingWith("<circle id=\"1\" c=\"1,1,0\" d=\"4\"><mat m=\"0 0 0 0 0 2 0 0 0 0 1 0 0 0 0 1\"/></circle>");
    expectRefused(flat, [&] { setShapeDimension(flat, "1", "d", 5); }, "Średnica dotyczy okręgu.");
}

// A circle drawn as three arcs of radius 10 (none ending on an axis point) measures 20 × 20, and so
// does a circle under a turning matrix; a circle scaled unevenly measures the ellipse it became.
TEST(ShapeDimensions, ArcsAndTurnedCirclesMeasureTheirExactSize) {
    std::string arcs;
    for (int k = 0; k < 3; ++k) {
        // The arcs start at 20°, 140° and 260° and sweep 120° each, so the bulge is tan(120° / 4)
        // = tan(30°). The outermost points at 0°, 90°, 180° and 270° fall inside arcs, and
        // measuring the vertices alone would miss them.
        const double a = (20 + 120 * k) * std::numbers::pi / 180;
        char x[32], y[32], b[32];
        // to_chars writes no terminator, so the zero goes where it stopped; the limit of 31 keeps
        // one byte of the 32 free for it.
        const auto text = [](char* out, double value) { *std::to_chars(out, out + 31, value).ptr = 0; };
        text(x, 10 * std::cos(a));
        text(y, 10 * std::sin(a));
        text(b, std::tan(std::numbers::pi / 6));
        arcs += std::string("<p b=\"") + b + "\">" + x + "," + y + ",0</p>";
    }
    Project project = drawingWith("<pline id=\"1\" Closed=\"true\"><pts>" + arcs + "</pts></pline>" +
                                  "<circle id=\"2\" c=\"0,0,0\" d=\"20\"><mat m=\"0.6 0.8 0 0 -0.8 0.6 0 0 0 0 1 0 0 0 0 1\"/></circle>"
                                  "<circle id=\"3\" c=\"0,0,0\" d=\"20\"><mat m=\"2 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/></circle>");
    struct Case {
        const char* id;
        double x, y, width, height;
    };
    // Circle 3 has radius 10 and its x doubled, so it spans -20 to 20 across and -10 to 10
    // upwards, which gives 40 by 20.
    for (const Case& c : {Case{"1", -10, -10, 20, 20}, Case{"2", -10, -10, 20, 20}, Case{"3", -20, -10, 40, 20}}) {
        const std::optional<ShapeDims> dims = shapeDims(project, c.id);
        ASSERT_TRUE(dims) << c.id;
        EXPECT_NEAR(dims->x, c.x, 1e-9) << c.id;
        EXPECT_NEAR(dims->y, c.y, 1e-9) << c.id;
        EXPECT_NEAR(dims->width, c.width, 1e-9) << c.id;
        EXPECT_NEAR(dims->height, c.height, 1e-9) << c.id;
    }
    // Typing the width it shows keeps the arcs where they are.
    setShapeDimension(project, "1", "w", 20);
    const std::optional<ShapeDims> after = shapeDims(project, "1");
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->width, 20, 1e-9);
    EXPECT_NEAR(after->x, -10, 1e-9);
}

TEST(ShapeDimensions, StretchMovesOnlyTheHighSide) {
    // A mirrored rectangle: its left edge in the drawing is its right edge in its own coordinates.
    Project project = drawingWith("<pline id=\"1\" Closed=\"true\"><mat m=\"-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>"
                                  "<pts><p>0,0</p><p>10,0</p><p>10,5</p><p>0,5</p></pts></pline>"
                                  "<pline id=\"2\" Closed=\"true\"><mat m=\"0 1 0 0 -1 0 0 0 0 0 1 0 0 0 0 1\"/>"
                                  "<pts><p>0,0</p><p>10,0</p><p>10,5</p></pts></pline>");
    // Own x from 0 to 10 is drawn from -10 to 0. The low side in the drawing stays at -10 and the
    // high side moves from 0 to 20, although that is the edge at x = 0 in the shape's own
    // coordinates.
    setShapeDimension(project, "1", "w", 30);
    const std::optional<ShapeDims> dims = shapeDims(project, "1");
    ASSERT_TRUE(dims);
    EXPECT_DOUBLE_EQ(dims->x, -10);
    EXPECT_DOUBLE_EQ(dims->width, 30);
    setShapeDimension(project, "1", "cx", 0);  // a polyline's cx is its left edge
    EXPECT_DOUBLE_EQ(shapeDims(project, "1")->x, 0);

    // This matrix turns the shape by 90°, so its own x axis points along the drawing's y. A drawn
    // width then has no matching own width to stretch, and the edit is refused.
    expectRefused(project, [&] { setShapeDimension(project, "2", "w", 30); },
                  "Obrócony obiekt: zmień rozmiar narzędziem Skaluj albo usuń obrót.");
}

TEST(ShapeDimensions, StretchKeepsMarkerKeysAndPlacementsButNotValues) {
    Project project = drawingWith("<pline id=\"1\" Closed=\"true\"><!--VorelCAM.Dimension.v1:edge:1;off=5;val=3-->"
                                  "<!--note--><pts><p>0,0</p><p>10,0</p><p>10,5</p><p>0,5</p></pts></pline>");
    // The height goes from 5 to 8, so a saved val may no longer hold and is dropped. The edge key,
    // the offset and the unrelated note must come through unchanged.
    setShapeDimension(project, "1", "h", 8);
    EXPECT_EQ(test::commentTexts(shapeNode(project, "1")),
              (std::vector<std::string>{"VorelCAM.Dimension.v1:edge:1;off=5", "note"}));
    EXPECT_DOUBLE_EQ(shapeDims(project, "1")->height, 8);
}

}  // namespace
}  // namespace qv
