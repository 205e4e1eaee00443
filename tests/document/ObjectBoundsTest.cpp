// The bounding box of a set of objects in drawing coordinates.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "EditTestSupport.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"

namespace qv {
namespace {

TEST(ObjectBounds, MeasuresObjectsWhereTheyLieInTheDrawing) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(10, 5), 40, 20);
    Bounds box = bounds(project, {rect, "no-such-id"});
    EXPECT_EQ(box.lo, V(10, 5));
    EXPECT_EQ(box.hi, V(50, 25));

    // The matrix is applied: a quarter turn about the corner puts the rectangle left of it.
    project.affine({rect}, V(10, 5), 90, 1, 1);
    box = bounds(project, {rect});
    EXPECT_NEAR(box.lo.x, -10, 1e-9);
    EXPECT_NEAR(box.lo.y, 5, 1e-9);
    EXPECT_NEAR(box.hi.x, 10, 1e-9);
    EXPECT_NEAR(box.hi.y, 45, 1e-9);

    // Circles count with their whole outline.
    const std::string circle = project.addCircle(V(100, 0), 10);
    box = bounds(project, {rect, circle});
    EXPECT_NEAR(box.hi.x, 105, 1e-9);
    EXPECT_NEAR(box.lo.y, -5, 1e-9);
}

// A number as the shortest text that reads back as the same double.
std::string exact(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Circles and arcs measure their true geometry, not the points their outlines are drawn with.
TEST(ObjectBounds, CirclesAndArcsMeasureTheirExactSize) {
    struct Case {
        const char* name;
        std::string object;
        V lo, hi;
    };
    const double c37 = std::cos(37 * std::numbers::pi / 180), s37 = std::sin(37 * std::numbers::pi / 180);
    const std::string turned = exact(c37) + " " + exact(s37) + " 0 0 " + exact(-s37) +
                               " " + exact(c37) + " 0 0 0 0 1 0 5 0 0 1";
    // Three arcs of radius 10 around (0, 0), starting at 20 degrees: none of them ends at an axis point.
    std::string arcs;
    for (int k = 0; k < 3; ++k) {
        const double a = (20 + 120 * k) * std::numbers::pi / 180;
        arcs += "<p b=\"" + exact(std::tan(std::numbers::pi / 6)) + "\">" + exact(10 * std::cos(a)) +
                "," + exact(10 * std::sin(a)) + ",0</p>";
    }
    const Case cases[] = {
        {"circle turned by 37 degrees", "<circle id=\"1\" c=\"0,0,0\" d=\"20\"><mat m=\"" + turned + "\"/></circle>",
         V(-5, -10), V(15, 10)},
        // Scaled by 2 along x and then turned by a right angle: an ellipse 20 wide and 40 high.
        {"circle scaled and turned", "<circle id=\"1\" c=\"0,0,0\" d=\"20\"><mat m=\"0 2 0 0 -1 0 0 0 0 0 1 0 0 0 0 1\"/></circle>",
         V(-10, -20), V(10, 20)},
        {"circle of three arcs", "<pline id=\"1\" Closed=\"true\"><pts>" + arcs + "</pts></pline>", V(-10, -10), V(10, 10)},
        // A half circle from (10, 0) counter-clockwise to (-10, 0): its top is at y 10, nothing below 0.
        {"half circle", "<pline id=\"1\"><pts><p b=\"1\">10,0,0</p><p>-10,0,0</p></pts></pline>", V(-10, 0), V(10, 10)},
        // The same arc clockwise bulges downwards.
        {"clockwise half circle", "<pline id=\"1\"><pts><p b=\"-1\">10,0,0</p><p>-10,0,0</p></pts></pline>",
         V(-10, -10), V(10, 0)},
        {"arc element", "<arc id=\"1\" p=\"1,2,0\" r=\"5\" s=\"-45\" w=\"90\"/>",
         V(1 + 5 * std::cos(std::numbers::pi / 4), 2 - 5 * std::sin(std::numbers::pi / 4)), V(6, 2 + 5 * std::sin(std::numbers::pi / 4))},
    };
    for (const Case& c : cases) {
        const Project project = test::drawingWith(c.object);
        const Bounds box = bounds(project, {"1"});
        EXPECT_NEAR(box.lo.x, c.lo.x, 1e-9) << c.name;
        EXPECT_NEAR(box.lo.y, c.lo.y, 1e-9) << c.name;
        EXPECT_NEAR(box.hi.x, c.hi.x, 1e-9) << c.name;
        EXPECT_NEAR(box.hi.y, c.hi.y, 1e-9) << c.name;
    }
}

TEST(ObjectBounds, NothingToMeasureIsRefused) {
    Project project = Project::blank();
    project.addRect(V(0, 0), 1, 1);
    for (const std::set<std::string>& ids : {std::set<std::string>{}, std::set<std::string>{"7", "x"}})
        EXPECT_EQ(test::thrownMessage([&] { bounds(project, ids); }), "Zaznacz element (obiekty) do powielenia.");
    // An object whose geometry cannot be read has no point to measure.
    Project broken = test::drawingWith("<circle id=\"1\" c=\"0,0,0\" d=\"x\"/>");
    EXPECT_EQ(test::thrownMessage([&] { bounds(broken, {"1"}); }), "Zaznacz element (obiekty) do powielenia.");
}

}  // namespace
}  // namespace qv
