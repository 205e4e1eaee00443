// The sketch solver: refusals that leave the document as it was, drags, automatic tangency and the
// bound on the size of a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/EditTestSupport.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/SketchSolver.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/EditablePolyline.h"
#include "sketch/Fillet.h"

namespace qv {
namespace {

using test::thrownMessage;

using test::verticesOf;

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

// Drags of contours under every kind of requirement, arcs with their bulges among the variables, end on
// the vertices the solver has always found for them (the minimum-norm weighted steps pick one solution of
// many, so a step over the wrong variables shows here even when the keys still hold).
TEST(SketchSolver, DragsUnderMixedKeysEndOnKnownVertices) {
    const std::vector<V> pentagon{V(0, 0), V(40, 2), V(45, 25), V(20, 35), V(-3, 18)};
    std::vector<V> rounded{V(0, 0), V(30, 0), V(30, 20), V(0, 20)};
    rounded[1].bulge = 0.4;
    rounded[3].bulge = -0.3;
    struct Case {
        std::vector<V> points;
        bool closed;
        std::vector<std::string> keys;
        int index;
        V to;
        std::vector<V> solved;
    };
    const std::vector<Case> cases{
        {pentagon, true, {"cpar:0:2", "cperp:1:2", "ceq:3:4", "angle:4", "edge:0", "hedge:1", "cfix:0"}, 2, V(47, 28),
         {V(0, 0), V(44.305639488, -3.758810926), V(47, 28), V(17.127639541, 30.534317441),
          V(-1.752502678, 21.05390187)}},
        {pentagon, true, {"cpar:0:2", "ceq:1:3", "vedge:4"}, 3, V(18, 40),
         {V(-0.401698462, 8.547261899), V(41.393122662, -1.987703313), V(48.718513976, 32.256971859), V(18, 40),
          V(-6.758143492, 15.23321849)}},
        {pentagon, false, {"cperp:0:1", "angle:2", "edge:3"}, 4, V(-6, 20),
         {V(-0.061182805, 1.295816575), V(42.219079453, 0.250635251), V(42.842103353, 25.453548173), V(20, 35),
          V(-6, 20)}},
        {rounded, true, {"ch:0", "arc:1", "ctan:1", "ceq:0:2", "cfix:0"}, 2, V(33, 24),
         {V(0, 0), V(33.866616891, 0, 0, 1.0367607560163841), V(33, 24), V(-0.778417063, 21.557402959, 0, -0.3)}},
        {rounded, true, {"ctan:3", "arc:3", "cpar:0:2"}, 1, V(28, -3),
         {V(-0.656388091, -1.307724831), V(28, -3, 0, 0.4), V(30.000150098, 19.131566465),
          V(0.652979095, 20.864635148, 0, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front() + " … " + c.keys.back());
        Project project = Project::blank();
        const std::string id = project.addPolyline(c.points, c.closed);
        addConstraintMarkers(project, id, c.keys);
        dragConstrained(project, id, c.index, c.to);
        const std::vector<V> v = sketchPolyline(project, id).vertices;
        ASSERT_EQ(v.size(), c.solved.size());
        for (size_t k = 0; k < v.size(); ++k) {
            EXPECT_NEAR(v[k].x, c.solved[k].x, 2e-9) << k;
            EXPECT_NEAR(v[k].y, c.solved[k].y, 2e-9) << k;
            EXPECT_NEAR(v[k].bulge, c.solved[k].bulge, 1e-9) << k;
        }
    }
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
