// Trim, extend, join and mirror beyond the built-in checks: refusals, rule order, closing, atomicity.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "../document/EditTestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/SketchEdits.h"

namespace qv {
namespace {

// Nothing crosses the square, so there are no two cuts to keep a part between and the whole
// outline goes. The plan foretells this without changing the project; trim then carries it out.
TEST(SketchEditsTest, TrimOfAClosedContourWithoutTwoCrossingsDeletesIt) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    const auto plan = trimPlan(project, rect, V(5, 0));
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->kept.empty());
    // Four corners plus the first one repeated, so that the removed outline can be drawn closed.
    EXPECT_EQ(plan->removed.size(), 5u);
    EXPECT_TRUE(trim(project, rect, V(5, 0)).empty());
    EXPECT_TRUE(project.shapes().empty());
    // The square is gone by now, so its id no longer names an object and there is no plan to give.
    EXPECT_FALSE(trimPlan(project, rect, V(0, 0)).has_value());
}

TEST(SketchEditsTest, TrimAndExtendRefuseWhatTheyCannotEdit) {
    Project project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                    R"(<text id="5"><mat m="Identity"/></text></objects></layer></layers></CADFile>)");
    EXPECT_EQ(test::refusalKeepingData(project, [&] { trim(project, "5", V(0, 0)); }),
              "Utnij: obiekt #5 to tekst — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.");
    EXPECT_EQ(test::refusalKeepingData(project, [&] { extend(project, "5", V(0, 0)); }),
              "Wydłuż: obiekt #5 to tekst — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.");
    // The same point lies on the outline, but a closed contour has no free end to extend, so the
    // refusal depends on the contour being closed and not on where the click falls.
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { extend(project, rect, V(0, 0)); }),
              "Wydłuż działa na otwartych liniach i łukach — #" + rect + " jest zamknięty.");
    EXPECT_EQ(test::refusalKeepingData(project, [&] { trim(project, "99", V(0, 0)); }), "Brak obiektu.");
}

TEST(SketchEditsTest, SavedTabPositionsAreRefusedFirst) {
    Project project = Project::blank();
    // An open line named by a saved tab: even the closed-contour refusal of extend comes after it.
    const std::string line = project.addPolyline({V(0, 0), V(10, 0)}, false);
    const std::string other = project.addPolyline({V(10, 0), V(20, 0)}, false);
    const std::string rect = project.addRect(V(0, 20), 5, 5);
    // Builds the chain of elements down to a tab list by hand, since the refusal depends on what
    // the machining part of the document says about a contour and not on the contour itself.
    xmlNode* tabs = ensure(ensure(ensure(ensure(ensure(project.root(), "parts"), "part"), "machineops"), "mop"), "Tabs");
    put(ensure(tabs, "tab"), "ParentEntityID", line);
    // A second tab element is appended so that both contours are named, each by its own tab.
    put(appendElement(tabs, "tab"), "ParentEntityID", rect);
    // The nodes were written straight into the tree, past the project's editing methods, so the
    // project is marked as changed and reloaded before the checks below.
    project.setChanged(true);
    project.reload();
    const std::string lineMessage = "Kontur #" + line + " ma zapisane pozycje mostków. Najpierw je wyczyść.";
    EXPECT_EQ(test::refusalKeepingData(project, [&] { trim(project, line, V(5, 0)); }), lineMessage);
    // The two lines touch at (10,0) and could otherwise be joined; one piece with saved tabs is
    // enough to stop the whole join.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { join(project, {line, other}); }), lineMessage);
    // The rectangle is closed, which extend also refuses. Getting the tab message here shows that
    // the tab check runs first.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { extend(project, rect, V(0, 20)); }),
              "Kontur #" + rect + " ma zapisane pozycje mostków. Najpierw je wyczyść.");
}

TEST(SketchEditsTest, ExtendedArcStartRunsBackAlongItsCircle) {
    Project project = Project::blank();
    // A counter-clockwise quarter from (10,0) to (0,10); its start moves back clockwise to x = 5.
    const std::string arc = project.addPolyline({V(10, 0, 0, std::tan(std::numbers::pi / 8)), V(0, 10)}, false);
    project.addPolyline({V(5, -20), V(5, -5)}, false);
    // The point picks the end to extend, here the start at (10,0). The circle meets x = 5 at y =
    // -√75, about -8.66, which lies on the segment from -20 to -5.
    extend(project, arc, V(10, 0));
    const std::vector<V> v = project.shape(arc)->vertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0].x, 5, 1e-6);
    EXPECT_NEAR(v[0].y, -std::sqrt(75.0), 1e-6);
    // The start moves from 0° back to -60°, so the sweep grows from 90° to 150° and the bulge must
    // become tan(37.5°). Moving the point but keeping the old bulge would bend the arc onto
    // another circle.
    EXPECT_NEAR(v[0].bulge, std::tan(150.0 / 4 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(v[1].x, 0, 1e-6);
    EXPECT_NEAR(v[1].y, 10, 1e-6);
}

TEST(SketchEditsTest, ExtendedArcNeverClosesOnItself) {
    Project project = Project::blank();
    // Three quarters of a circle; the only other object crosses the circle inside the arc itself.
    const std::string arc = project.addPolyline({V(10, 0, 0, std::tan(3 * std::numbers::pi / 8)), V(0, -10)}, false);
    // This line meets the circle at about (-8.66,5), which is 150° and already covered by the arc.
    // Reaching it would mean running on past the arc's own start.
    project.addPolyline({V(-20, 5), V(-5, 5)}, false);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { extend(project, arc, V(0, -10)); }),
              "Na przedłużeniu tego końca nie ma innego obiektu.");
}

TEST(SketchEditsTest, JoinFollowsTheRulesInOrderAndReversesBulges) {
    Project project = Project::blank();
    // Lowest id first: 1 runs (0,0)-(10,0); 2 ends at 1's end, so it joins reversed with its arc turned.
    const std::string a = project.addPolyline({V(0, 0), V(10, 0)}, false);
    // The end at (10,0.0005) misses the first line's end by half the default tolerance of 0.001,
    // so the ends count as meeting without being equal.
    const std::string b = project.addPolyline({V(20, 0, 0, 0.5), V(10, 0.0005)}, false);
    const std::string c = project.addPolyline({V(-5, 0), V(0, 0)}, false);
    // The second piece is added behind the first and the third in front of it, giving x = -5, 0,
    // 10, 20. The result keeps the lowest id.
    const std::string joined = join(project, {a, b, c});
    EXPECT_EQ(joined, a);
    const std::vector<V> v = project.shape(a)->vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, -5);
    EXPECT_EQ(v[1].x, 0);
    // Where ends meet, the vertex that starts the next segment keeps its coordinates.
    EXPECT_EQ(v[2].y, 0.0005);
    // Run backwards, the same arc turns the other way, so its bulge changes sign and moves to the
    // vertex that now starts it.
    EXPECT_NEAR(v[2].bulge, -0.5, 1e-12);
    EXPECT_EQ(v[3].x, 20);
    // The last vertex of an open line starts no segment, so it must carry no bulge.
    EXPECT_EQ(v[3].bulge, 0);
    EXPECT_EQ(project.shapes().size(), 1u);
    EXPECT_FALSE(project.shape(a)->closed());
}

TEST(SketchEditsTest, JoinTakesTheEarliestFittingPieceWhereSeveralMeet) {
    // The path passes the junction J twice; only taking the lowest id at J first chains every piece.
    // Tolerance 0 compares every end in turn, the default looks ends up by position: both agree.
    for (double tolerance : {0.0, defaultJoinTolerance}) {
        SCOPED_TRACE(tolerance);
        Project project = Project::blank();
        const V J(10, 0);
        std::set<std::string> ids;
        // After the first piece, the second, fourth and fifth all have an end at J. Taking the
        // fifth there would end the path at (0,-10) and leave the loop of three pieces behind; the
        // lowest id goes round the loop first and comes back to J.
        for (const auto& piece : std::vector<std::vector<V>>{
                 {V(0, 0), J}, {J, V(20, 5)}, {V(20, 5), V(20, -5)}, {V(20, -5), J}, {J, V(0, -10)}})
            ids.insert(project.addPolyline(piece, false));
        const std::string joined = join(project, ids, tolerance);
        const std::vector<V> v = project.shape(joined)->vertices();
        const std::vector<V> expected = {V(0, 0), J, V(20, 5), V(20, -5), J, V(0, -10)};
        ASSERT_EQ(v.size(), expected.size());
        for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], expected[i]);
    }
}

TEST(SketchEditsTest, JoinRefusesClosedObjectsByIdOrderAndNamesTheTolerance) {
    Project project = Project::blank();
    const std::string open = project.addPolyline({V(0, 0), V(1, 0)}, false);
    const std::string rect = project.addRect(V(5, 5), 1, 1);
    const std::string other = project.addRect(V(9, 9), 1, 1);
    // Both rectangles are at fault, and the message names the one with the lower id although the
    // other is written first.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { join(project, {other, rect, open}); }),
              "Połącz działa na otwartych liniach i łukach (#" + rect + " jest zamknięty lub nieobsługiwany).");
    // The unknown id does not count as an object, so a single open line is left and there is
    // nothing to join it to.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { join(project, {open, "404"}); }),
              "Zaznacz co najmniej dwa otwarte obiekty do połączenia.");
    const std::string far = project.addPolyline({V(3, 0), V(4, 0)}, false);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { join(project, {open, far}); }),
              "Końce zaznaczonych obiektów się nie stykają (tolerancja 0,001 mm). Użyj Wydłuż albo przyciągania do "
              "punktów.");
    // The message repeats the tolerance in use, with a decimal comma and no padding zeros.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { join(project, {open, far}, 0.5); }),
              "Końce zaznaczonych obiektów się nie stykają (tolerancja 0,5 mm). Użyj Wydłuż albo przyciągania do "
              "punktów.");
    // The gap from x = 1 to x = 3 is exactly 2, so a gap equal to the tolerance still joins.
    EXPECT_EQ(join(project, {open, far}, 2), open);
}

TEST(SketchEditsTest, MirrorLeavesTheDocumentWhenACopyCannotBeTurned) {
    // Turning this matrix by the axis' 45° overflows doubles; the copies must not stay behind.
    Project project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                    R"(<pline id="1" Closed="false"><mat m="1.5e308 1.5e308 0 0 0 1 0 0 0 0 1 0 0 0 0 1"/>)"
                    R"(<pts><p>0,0,0</p><p>1,0,0</p></pts></pline></objects></layer></layers></CADFile>)");
    // An axis at 22.5° reflects through a matrix built from the double angle, 45°. The new x is
    // then about 0.707 · (1.5e308 + 1.5e308) = 2.12e308, above the largest double of about
    // 1.8e308.
    const double angle = std::numbers::pi / 8;
    EXPECT_EQ(test::refusalKeepingData(project, [&] { mirror(project, {"1"}, V(0, 0), V(std::cos(angle), std::sin(angle))); }),
              "Transformacja przekracza zakres liczbowy.");
    EXPECT_EQ(project.shapes().size(), 1u);
    // The two points differ by 1e-10, which counts as the same point: too short a distance to give
    // the axis a direction.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { mirror(project, {"1"}, V(1, 1), V(1, 1 + 1e-10)); }),
              "Oś odbicia wymaga dwóch różnych punktów.");
}

}  // namespace
}  // namespace qv
