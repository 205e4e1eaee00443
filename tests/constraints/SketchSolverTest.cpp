// The sketch solver: refusals that leave the document as it was, drags, automatic tangency and the
// bound on the size of a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/SketchSolver.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/Fillet.h"

namespace qv {
namespace {

using test::thrownMessage;

std::vector<V> verticesOf(const Project& project, const std::string& id) { return project.shape(id)->vertices(); }

// The rectangle tool's rectangle: 40 × 20 at the origin with its four horizontal and vertical keys.
std::string hvRectangle(Project& project) {
    const std::string id = project.addRect(V(0, 0), 40, 20);
    addConstraintMarkers(project, id, {"ch:0", "cv:1", "ch:2", "cv:3"});
    return id;
}

TEST(SketchSolver, RefusalsLeaveTheDocumentByteIdentical) {
    Project project = Project::blank();
    const std::string r = hvRectangle(project);
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { dragConstrained(project, r, -1, V(1, 1)); }), "Nieprawidłowy wierzchołek.");
    EXPECT_EQ(thrownMessage([&] { dragConstrained(project, r, 4, V(1, 1)); }), "Nieprawidłowy wierzchołek.");
    // Horizontal and vertical on one segment hold only when it shrinks to a point.
    EXPECT_EQ(thrownMessage([&] { addConstraint(project, r, "cv:0"); }), "Więzy zwinęłyby odcinek do punktu.");
    EXPECT_EQ(project.data(), before);
}

TEST(SketchSolver, FixedVertexCannotBeDraggedExceptWithinTolerance) {
    Project project = Project::blank();
    const std::string r = hvRectangle(project);
    addConstraint(project, r, "cfix:2");
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { dragConstrained(project, r, 2, V(50, 30)); }), contradictionMessage);
    EXPECT_EQ(project.data(), before);
    EXPECT_NO_THROW(dragConstrained(project, r, 2, V(40 + 1e-10, 20)));
}

TEST(SketchSolver, NothingIsWrittenWithoutARequirement) {
    Project project = Project::blank();
    const std::string id = project.addPolyline({V(0, 0), V(10, 0), V(10, 5)}, false);
    const std::string before = project.data();
    solveSketch(project, id, SketchEdit{"edge:0", 20}, std::nullopt);  // an edit alone asks for nothing
    EXPECT_EQ(project.data(), before);
}

TEST(SketchSolver, SmoothJointStaysTangentWithoutAKey) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 40, 20);
    filletCorner(project, id, 2, 5);
    clearConstraints(project, id);  // drops the stored tangency: only the automatic one is left
    addConstraintMarkers(project, id, {"ch:0"});
    dragConstrained(project, id, 0, V(-3, 2));
    const std::vector<V> v = verticesOf(project, id);
    ASSERT_EQ(v.size(), 5u);
    // The arc 2 → 3 still leaves segment 1 and enters segment 3 along its tangents.
    auto angle = [](const V& a, const V& b) { return std::atan2(b.y - a.y, b.x - a.x); };
    const double sweep = 4 * std::atan(v[2].bulge);
    const double chord = angle(v[2], v[3]);
    EXPECT_NEAR(std::remainder(angle(v[1], v[2]) - (chord - sweep / 2), 2 * M_PI), 0, 1e-7);
    EXPECT_NEAR(std::remainder(angle(v[3], v[4]) - (chord + sweep / 2), 2 * M_PI), 0, 1e-7);
    EXPECT_NEAR(v[0].x, -3, 1e-7);
    EXPECT_NEAR(v[0].y, 2, 1e-7);
    EXPECT_NEAR(v[1].y, 2, 1e-7);
}

TEST(SketchSolver, TooManyRequirementsAreRefusedBeforeIterating) {
    Project project = Project::blank();
    std::vector<V> points;
    for (int i = 0; i < 1001; ++i) points.emplace_back(i, i % 2);
    const std::string id = project.addPolyline(points, false);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("cfix:" + std::to_string(i));
    addConstraintMarkers(project, id, keys);
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { dragConstrained(project, id, 1000, V(1001, 3)); }), tooManyRequirementsMessage);
    EXPECT_EQ(project.data(), before);
}

TEST(SketchSolver, PreviewLeavesTheProjectAlone) {
    Project project = Project::blank();
    const std::string r = hvRectangle(project);
    const std::string before = project.data();
    const VertexPreview preview = previewDrag(project, r, 2, V(50, 30));
    EXPECT_EQ(project.data(), before);
    const std::vector<V> v = preview.shape().vertices();
    ASSERT_GE(v.size(), 4u);
    EXPECT_NEAR(v[1].x, 50, 1e-7);
    EXPECT_NEAR(v[3].y, 30, 1e-7);
    // Without constraints the preview is the plain vertex move.
    const std::string plain = project.addPolyline({V(0, 0), V(10, 0), V(10, 5)}, false);
    const std::vector<V> moved = previewDrag(project, plain, 1, V(12, 1)).shape().vertices();
    EXPECT_EQ(moved[1].x, 12);
    EXPECT_EQ(moved[2].x, 10);
}

TEST(SketchSolver, SolvedCoordinatesAreQuantisedToNanometres) {
    Project project = Project::blank();
    const std::string r = hvRectangle(project);
    dragConstrained(project, r, 2, V(50.12345678912345, 30.98765432198765));
    for (const V& v : verticesOf(project, r)) {
        EXPECT_EQ(v.x, std::round(v.x * 1e9) / 1e9);
        EXPECT_EQ(v.y, std::round(v.y * 1e9) / 1e9);
    }
    EXPECT_NEAR(verticesOf(project, r)[2].x, 50.123456789, 1e-12);
}

// The preview solves a copy of the element alone; what the rest of the document forbids still holds.
TEST(SketchSolver, PreviewOfAContourWithSavedTabsIsRefused) {
    Project project = Project::blank();
    const std::string r = hvRectangle(project);
    xmlNode* tab = project.root();
    for (const char* name : {"parts", "part", "machineops", "profile", "Tabs", "HoldingTab"}) tab = ensure(tab, name);
    setText(appendElement(tab, "ParentEntityID"), r);
    project.setChanged(true);
    project.reload();
    EXPECT_NE(thrownMessage([&] { previewDrag(project, r, 2, V(50, 30)); }), "");
    EXPECT_NE(thrownMessage([&] { dragConstrained(project, r, 2, V(50, 30)); }), "");
}

}  // namespace
}  // namespace qv
