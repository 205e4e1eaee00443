// Fillets of polyline corners, arc radius changes and the arc radius dimensions.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "../document/EditTestSupport.h"
#include "document/DimensionMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/Fillet.h"

namespace qv {
namespace {

using test::verticesOf;

// Rounds corners with filletCorner, changes the resulting arcs with setArcRadius, and reads back
// vertices, markers and radius dimensions. A fillet normally replaces one corner with two tangent
// points, the first of which carries the bulge. Its arc and ctan markers are keyed by the
// zero-based index of that first point, so inserting a vertex earlier in the contour must renumber
// them. Marker keys are sorted before comparison, which keeps the checks independent of their
// order in the XML.
std::vector<std::string> markerKeys(const Project& project, const std::string& id) {
    std::vector<std::string> keys;
    for (const MarkerNode& m : markerNodes(project.shape(id)->node())) keys.push_back(m.marker.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void expectAt(const V& v, double x, double y) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
}

TEST(FilletTest, FilletRadiusDimensionAndLaterFilletShiftingMarkers) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    filletCorner(project, rect, 2, 3);
    std::vector<V> v = verticesOf(project, rect);
    ASSERT_EQ(v.size(), 5u);
    // At a right angle the tangent points lie one radius from the corner: (20,10) with radius 3
    // gives (20,7) and (17,10).
    expectAt(v[2], 20, 7);
    expectAt(v[3], 17, 10);
    EXPECT_NEAR(v[2].bulge, 0.4142135623730951, 1e-12);
    EXPECT_EQ(markerKeys(project, rect), (std::vector<std::string>{"arc:2", "ctan:2"}));

    std::vector<CADDimension> arcs = arcDimensionOptions(project, *project.shape(rect));
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].key, "arc:2");
    // Keys count from 0 and titles from 1, so arc:2 is shown as arc 3.
    EXPECT_EQ(arcs[0].title, "Łuk 3 — promień");
    EXPECT_EQ(arcs[0].kind, DimensionKind::radius);
    EXPECT_NEAR(arcs[0].value, 3, 1e-9);
    // The dimension's first point is the arc's centre, 3 from both sides.
    expectAt(arcs[0].a, 17, 7);
    EXPECT_EQ(arcs[0].label(), "R3");

    // The corner itself is no longer a vertex. The new points lie 5 from where the two sides would
    // meet, (20,10), not from the old tangent points.
    setArcRadius(project, rect, 2, 5);
    v = verticesOf(project, rect);
    expectAt(v[2], 20, 5);
    expectAt(v[3], 15, 10);
    EXPECT_NEAR(arcDimensionOptions(project, *project.shape(rect)).at(0).value, 5, 1e-9);

    filletCorner(project, rect, 0, 1);
    // Rounding corner 0 adds a vertex ahead of the first arc, so its keys move from 2 to 3.
    EXPECT_EQ(markerKeys(project, rect), (std::vector<std::string>{"arc:0", "arc:3", "ctan:0", "ctan:3"}));
    // Built from the saved text, so the renumbered markers must survive saving and loading.
    const Project reloaded(project.data());
    arcs = arcDimensionOptions(reloaded, *reloaded.shape(rect));
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[1].key, "arc:3");
    EXPECT_NEAR(arcs[1].value, 5, 1e-9);
}

TEST(FilletTest, RadiusLimitsOfARectangleCorner) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 2, 12); }),
              "Promień za duży dla tego narożnika. Największy możliwy: R10.");
    // Radius 10 is within the largest possible, but the first tangent point would fall on the
    // previous corner (20,0) and leave that side with no length.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 2, 10); }),
              "Promień zużywa cały poprzedni odcinek. Wpisz mniejszy promień.");
    for (double radius : {0.0, -1.0, 1e6})
        EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 1, radius); }), "Promień musi być dodatni.");
    // A rectangle has corners 0 to 3, so 4 is the first index out of range.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 4, 1); }), "Nieprawidłowy narożnik.");

    // The arc uses up the whole following side: it runs on to the next corner.
    filletCorner(project, rect, 1, 10);
    const std::vector<V> v = verticesOf(project, rect);
    // The second tangent point falls on the next corner, (20,10). It is stored once, so the count
    // stays at four instead of growing to five.
    ASSERT_EQ(v.size(), 4u);
    expectAt(v[1], 10, 0);
    expectAt(v[2], 20, 10);
    // Corner 2 now ends the arc, so the side before it is no longer straight.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 2, 1); }),
              "Zaokrąglenie wymaga dwóch prostych odcinków przy narożniku.");

    Project half = Project::blank();
    const std::string square = half.addRect(V(50, 0), 10, 10);
    // Radius 5 takes only half of each 10 mm side, so both tangent points are new and the count
    // grows to five.
    filletCorner(half, square, 1, 5);
    EXPECT_EQ(verticesOf(half, square).size(), 5u);
}

TEST(FilletTest, OpenPolylineCornersAndEnds) {
    Project project = Project::blank();
    const std::string line = project.addPolyline({V(0, 20), V(10, 20), V(10, 30)}, false);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, line, 0, 1); }),
              "Końca otwartej linii nie można zaokrąglić — wybierz narożnik między dwoma odcinkami.");
    filletCorner(project, line, 1, 2);
    const std::vector<V> v = verticesOf(project, line);
    ASSERT_EQ(v.size(), 4u);
    expectAt(v[1], 8, 20);
    // The path turns left at this corner, so the arc runs counter-clockwise and its bulge is
    // positive.
    EXPECT_GT(v[1].bulge, 0);
    expectAt(v[2], 10, 22);
}

TEST(FilletTest, ArcRadiusRefusals) {
    Project project = Project::blank();
    const std::string three = project.addPolyline({V(0, 0), V(10, 0, 0, 0.5), V(10, 10)}, false);
    // The arc ends on the last point, so there is no straight side after it to be tangent to.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { setArcRadius(project, three, 1, 2); }), "Za mało punktów.");
    const std::string u = project.addPolyline({V(0, 0), V(10, 0, 0, 0.5), V(10, 10), V(0, 10)}, false);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { setArcRadius(project, u, 0, 2); }),
              "Ten łuk nie leży między dwoma odcinkami — zmień go uchwytami.");
    // The sides next to this arc run along y = 0 and y = 10. They never meet, so there is no
    // corner to work the new tangent points out from.
    EXPECT_EQ(test::refusalKeepingData(project, [&] { setArcRadius(project, u, 1, 2); }), "Sąsiednie odcinki są równoległe.");
    // An arc between two arcs offers its radius, but only a tangent arc between straight sides changes.
    const std::string arcs =
        project.addPolyline({V(0, 0, 0, 0.3), V(10, 0, 0, 0.3), V(20, 5, 0, 0.3), V(30, 5)}, false);
    EXPECT_EQ(arcDimensionOptions(project, *project.shape(arcs)).size(), 3u);
    EXPECT_EQ(test::refusalKeepingData(project, [&] { setArcRadius(project, arcs, 1, 2); }),
              "Promień można zmienić dla łuku stycznego między dwoma prostymi odcinkami (zaokrąglenie).");
}

TEST(FilletTest, SavedTabsBlockFillets) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(100, 0), 10, 10);
    xmlNode* tabs = ensure(ensure(ensure(ensure(ensure(project.root(), "parts"), "part"), "machineops"), "mop"), "Tabs");
    put(ensure(tabs, "tab"), "ParentEntityID", rect);
    project.setChanged(true);
    project.reload();
    EXPECT_EQ(test::refusalKeepingData(project, [&] { filletCorner(project, rect, 1, 1); }),
              "Kontur #" + rect +
                  " ma zapisane pozycje mostków. Najpierw je wyczyść (Obróbka skrawaniem → Mostki mocujące).");
    // Asking for the dimensions of this contour gives an empty list, not an exception.
    EXPECT_TRUE(arcDimensionOptions(project, *project.shape(rect)).empty());
}

}  // namespace
}  // namespace qv
