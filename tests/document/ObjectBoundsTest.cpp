// The bounding box of a set of objects in drawing coordinates.
#include <gtest/gtest.h>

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
