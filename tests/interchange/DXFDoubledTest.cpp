// Objects of a DXF drawing that lie exactly on another: dropped and counted, never joined with their copy.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>
#include <vector>

#include "DXFTestSupport.h"
#include "document/Project.h"
#include "interchange/DXFDuplicates.h"
#include "interchange/DXFImport.h"
#include "geometry/Geometry.h"

namespace qv {
namespace {

using test::DXFLines;
using test::dxfFile;
using test::dxfLine;
using test::dxfPolyline;
using test::operator+;

// Each pair of objects drawn one after the other: whether the second lies exactly on the first (the same
// curve on the same layer as the document writes it), and is then dropped and counted.
TEST(DXFDoubled, AnObjectLyingExactlyOnAnotherIsDroppedAndCounted) {
    const DXFLines circle = {"0", "CIRCLE", "10", "3", "20", "4", "40", "5"};
    const DXFLines fullArc = {"0", "ARC", "10", "3", "20", "4", "40", "5", "50", "40", "51", "40"};
    const DXFLines quarter = {"0", "ARC", "10", "0", "20", "0", "40", "5", "50", "0", "51", "90"};
    const DXFLines spline = {"0", "SPLINE", "71", "2", "40", "0", "40", "0", "40", "0", "40", "0.4", "40", "1", "40", "1",
                             "40", "1", "10", "0", "20", "0", "10", "2", "20", "3", "10", "4", "20", "0", "10", "6", "20", "2"};
    // The same spline run backwards: points reversed, knots reflected.
    const DXFLines reversedSpline = {"0", "SPLINE", "71", "2", "40", "0", "40", "0", "40", "0", "40", "0.6", "40", "1",
                                     "40", "1", "40", "1", "10", "6", "20", "2", "10", "4", "20", "0", "10", "2", "20", "3",
                                     "10", "0", "20", "0"};
    const struct {
        const char* what;
        DXFLines first, second;
        bool doubled;
    } cases[] = {
        {"the same line", dxfLine(0, 0, 10, 0), dxfLine(0, 0, 10, 0), true},
        {"the same line reversed", dxfLine(0, 0, 10, 0), dxfLine(10, 0, 0, 0), true},
        {"a line the document writes alike", dxfLine(0, 0, 10, 0), dxfLine(0, 0, 10.0000000000001, 0), true},
        {"a line 0.001 longer", dxfLine(0, 0, 10, 0), dxfLine(0, 0, 10.001, 0), false},
        {"the same line on another layer", dxfLine(0, 0, 10, 0), dxfLine(0, 0, 10, 0, "B"), false},
        {"a line over half of another", dxfLine(0, 0, 10, 0), dxfLine(0, 0, 5, 0), false},
        {"the same circle", circle, circle, true},
        {"a full arc on a circle", circle, fullArc, true},
        {"a circle on a full arc", fullArc, circle, true},
        {"a circle of another radius", circle, {"0", "CIRCLE", "10", "3", "20", "4", "40", "5.5"}, false},
        {"a square closed from another corner and the other way round",
         dxfPolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true), dxfPolyline({{4, 4}, {4, 0}, {0, 0}, {0, 4}}, true), true},
        {"a square open where the other is closed", dxfPolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true),
         dxfPolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false), false},
        {"an arc and a polyline of the same bulge", quarter,
         {"0", "LWPOLYLINE", "70", "0", "10", "5", "20", "0", "42", "0.41421356237309503", "10", "0", "20", "5"}, true},
        {"an arc and the same bulge reversed", quarter,
         {"0", "LWPOLYLINE", "70", "0", "10", "0", "20", "5", "42", "-0.41421356237309503", "10", "5", "20", "0"}, true},
        {"an arc and its mirror image", quarter,
         {"0", "LWPOLYLINE", "70", "0", "10", "0", "20", "5", "42", "0.41421356237309503", "10", "5", "20", "0"}, false},
        {"the same point", {"0", "POINT", "10", "1", "20", "2"}, {"0", "POINT", "10", "1", "20", "2"}, true},
        {"the same spline", spline, spline, true},
        {"the same spline reversed", spline, reversedSpline, true},
        {"the same polyline in another block copy",
         {"0", "INSERT", "2", "S", "10", "0", "20", "0"}, {"0", "INSERT", "2", "S", "10", "0", "20", "0"}, true},
    };
    const DXFLines block = DXFLines{"0", "BLOCK", "2", "S", "10", "0", "20", "0"} +
                           dxfPolyline({{0, 0}, {1, 0}, {1, 1}}, false) + DXFLines{"0", "ENDBLK"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(c.first + c.second, 4, block), false);
        EXPECT_EQ(report.created.size(), c.doubled ? 1u : 2u);
        std::map<std::string, int> skipped;
        if (c.doubled) skipped["zdublowane"] = 1;
        EXPECT_EQ(report.skipped, skipped);
    }
    // Two identical lines with joining: one open line 10 long, never a closed contour of no area.
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, dxfFile(dxfLine(0, 0, 10, 0) + dxfLine(0, 0, 10, 0)), true);
    ASSERT_EQ(report.created.size(), 1u);
    EXPECT_EQ(report.joined, 0);
    EXPECT_FALSE(project.shape(report.created[0])->closed());
    EXPECT_EQ(project.shape(report.created[0])->vertices(), (std::vector<V>{V(0, 0), V(10, 0)}));
}

// A drawing whose every record is written twice (an outline of four lines and an arc, and a circle) is
// the drawing once: the outline joined into one closed contour of its own area, never its pieces with
// their copies; an array of block copies laid on one another is one copy.
TEST(DXFDoubled, ADrawingOfDoubledRecordsIsTheDrawingOnce) {
    const DXFLines outline = dxfLine(0, 0, 20, 0) + DXFLines{"0", "ARC", "10", "20", "20", "5", "40", "5", "50", "270", "51", "90"} +
                             dxfLine(20, 10, 0, 10) + dxfLine(0, 10, 0, 0) + DXFLines{"0", "CIRCLE", "10", "40", "20", "5", "40", "2"};
    DXFLines doubled;
    for (size_t i = 0; i < outline.size();) {
        size_t end = i + 2;
        while (end < outline.size() && outline[end] != "0") end += 2;
        const DXFLines record(outline.begin() + static_cast<std::ptrdiff_t>(i), outline.begin() + static_cast<std::ptrdiff_t>(end));
        doubled = doubled + record + record;
        i = end;
    }
    for (const DXFLines& entities : {outline, doubled, doubled + doubled}) {
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(entities), true);
        ASSERT_EQ(report.created.size(), 2u) << report.text();
        EXPECT_EQ(report.joined, 1);
        const int copies = entities.size() == outline.size() ? 0 : entities.size() == doubled.size() ? 5 : 15;
        std::map<std::string, int> skipped;
        if (copies > 0) skipped["zdublowane"] = copies;
        EXPECT_EQ(report.skipped, skipped);
        const Shape* contour = project.shape(report.created[0]);
        ASSERT_TRUE(contour->closed());
        EXPECT_NEAR(std::fabs(Geometry::area(Geometry::source(*contour))), 239.2699, 0.02);
    }
    // Ten copies of a block laid on one another by an array of no spacing.
    Project project = Project::blank();
    const DXFImportReport report =
        importDXF(project, test::blockArrayDXF(dxfPolyline({{0, 0}, {3, 0}, {3, 3}}, true), 10, 0), true);
    EXPECT_EQ(report.created.size(), 1u);
    EXPECT_EQ(report.skipped, (std::map<std::string, int>{{"zdublowane", 9}}));
}

// A contour drawn twice, once whole and once in pieces (lines along its edges, halves, arcs that make its
// circle), is the contour once: the pieces are dropped and counted as doubled, whichever came first in the
// file, from whichever corner and in whichever direction they run, so they never join into a copy or close
// a contour of no area with it. Pieces that make another contour (which may share edges with the first),
// or lie on another layer, stay.
TEST(DXFDoubled, PiecesOfAContourDrawnAgainAreDoubled) {
    const DXFLines square = dxfPolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
    const DXFLines lines = dxfLine(0, 0, 4, 0) + dxfLine(4, 0, 4, 4) + dxfLine(4, 4, 0, 4) + dxfLine(0, 4, 0, 0);
    const DXFLines reversedFromACorner = dxfLine(4, 4, 4, 0) + dxfLine(4, 0, 0, 0) + dxfLine(0, 0, 0, 4) + dxfLine(0, 4, 4, 4);
    const DXFLines halves = dxfPolyline({{0, 0}, {4, 0}, {4, 4}}, false) + dxfPolyline({{4, 4}, {0, 4}, {0, 0}}, false);
    const DXFLines otherSquare = dxfLine(0, 0, 4, 0) + dxfLine(4, 0, 4, 4.5) + dxfLine(4, 4.5, 0, 4) + dxfLine(0, 4, 0, 0);
    const DXFLines corner = dxfPolyline({{0, 0}, {4, 0}, {4, 4}}, false);
    const DXFLines circle = {"0", "CIRCLE", "10", "3", "20", "4", "40", "5"};
    const DXFLines twoArcs = DXFLines{"0", "ARC", "10", "3", "20", "4", "40", "5", "50", "0", "51", "180"} +
                             DXFLines{"0", "ARC", "10", "3", "20", "4", "40", "5", "50", "180", "51", "360"};
    DXFLines onLayerB;
    for (const auto& [a, b] : {std::pair{V(0, 0), V(4, 0)}, {V(4, 0), V(4, 4)}, {V(4, 4), V(0, 4)}, {V(0, 4), V(0, 0)}})
        onLayerB = onLayerB + dxfLine(a.x, a.y, b.x, b.y, "B");
    const struct {
        const char* what;
        DXFLines entities;
        size_t closed, open;
        int doubled;
    } cases[] = {
        {"a square, then its four lines", square + lines, 1, 0, 4},
        {"four lines, then their square", lines + square, 1, 0, 4},
        {"a square, then its lines reversed from another corner", square + reversedFromACorner, 1, 0, 4},
        {"a square, then two open halves", square + halves, 1, 0, 2},
        {"the lines twice and the square", lines + lines + square, 1, 0, 8},
        {"a square and one line along an edge", square + dxfLine(4, 4, 4, 0), 1, 1, 0},
        {"an open corner and its two lines", corner + dxfLine(0, 0, 4, 0) + dxfLine(4, 4, 4, 0), 0, 1, 2},
        {"a circle and two arcs that make it", circle + twoArcs, 1, 0, 2},
        {"a square and a quadrilateral of lines sharing two of its edges", square + otherSquare, 2, 0, 0},
        {"a square and its lines on another layer", square + onLayerB, 2, 0, 0},
        {"a square and a line over half an edge", square + dxfLine(0, 0, 2, 0), 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(c.entities, 4), true);
        std::map<std::string, int> skipped;
        if (c.doubled > 0) skipped["zdublowane"] = c.doubled;
        EXPECT_EQ(report.skipped, skipped) << report.text();
        size_t closed = 0, open = 0;
        for (const std::string& id : report.created) {
            const Shape* shape = project.shape(id);
            ASSERT_TRUE(shape);
            ++(shape->closed() ? closed : open);
            if (shape->closed()) {
                EXPECT_GT(std::fabs(Geometry::area(Geometry::source(*shape))), 1) << "a closed contour of no area";
            }
        }
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(open, c.open);
    }
}

// Copies of an object whose vertices' coordinates sum alike (turned and sheared about their centroid, which
// fixes the sums) are told apart by the hash the import finds candidates by, for every kind of object and
// for the segments of open pieces; the same object reversed, or closed from another vertex, keeps its hash
// and is the same. A closed polyline that runs back and forth over its vertices is found the same from
// whichever of them it starts, and not the same where only its two other vertices differ.
TEST(DXFDoubled, CopiesWhoseCoordinatesSumAlikeHashApart) {
    using dxfimport::ShapeView;
    using Kind = dxfimport::Emission::Kind;
    // Five points around the origin, their coordinates summing to 0, some with bulges.
    const std::vector<V> centred = {V(3, 0, 0, 0.2), V(1, 2), V(-2, 1, 0, -0.4), V(-1, -2), V(-1, -1)};
    const auto mapped = [](const std::vector<V>& points, double a, double b, double c, double d) {
        std::vector<V> out;
        for (const V& p : points) out.emplace_back(a * p.x + c * p.y, b * p.x + d * p.y, 0, p.bulge);
        return out;
    };
    // 24 turns and 24 shears.
    std::vector<std::vector<V>> copies;
    for (int k = 0; k < 24; ++k) {
        const double t = k * 0.13;
        copies.push_back(mapped(centred, std::cos(t), std::sin(t), -std::sin(t), std::cos(t)));
        copies.push_back(mapped(centred, 1, 0, 0.25 * (k + 1), 1));
    }
    const std::vector<double> knots = {0, 0, 0, 0.3, 0.6, 1, 1, 1}, weights = {1, 1, 1, 1, 1};
    std::vector<double> splineExtras = knots;
    splineExtras.insert(splineExtras.end(), weights.begin(), weights.end());
    const struct {
        const char* what;
        Kind kind;
        bool closed;
        std::span<const double> extras;
        long long degree;
    } kinds[] = {
        {"open polylines", Kind::pline, false, {}, 0},
        {"closed polylines", Kind::pline, true, {}, 0},
        {"point lists", Kind::points, false, {}, 0},
        {"splines", Kind::spline, false, splineExtras, 2},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        std::set<std::uint64_t> hashes;
        for (const std::vector<V>& copy : copies) hashes.insert(dxfimport::shapeHash(ShapeView{k.kind, k.closed, 0, copy, k.extras, k.degree}));
        EXPECT_EQ(hashes.size(), copies.size());
    }
    std::set<std::uint64_t> segments;
    for (const std::vector<V>& copy : copies) segments.insert(dxfimport::segmentHash(0, copy[0], copy[2]));
    EXPECT_EQ(segments.size(), copies.size());

    // The same polyline reversed (each bulge now on the vertex before, negated), and closed from its third vertex.
    const std::vector<V>& first = copies[5];
    std::vector<V> reversed;
    for (size_t i = first.size(); i-- > 0;) reversed.emplace_back(first[i].x, first[i].y, 0, i == 0 ? 0 : -first[i - 1].bulge);
    std::vector<V> turned(first.begin() + 2, first.end());
    turned.insert(turned.end(), first.begin(), first.begin() + 2);
    const ShapeView open{Kind::pline, false, 0, first, {}, 0}, openReversed{Kind::pline, false, 0, reversed, {}, 0};
    EXPECT_EQ(dxfimport::shapeHash(open), dxfimport::shapeHash(openReversed));
    EXPECT_TRUE(dxfimport::sameShape(open, openReversed));
    const ShapeView ring{Kind::pline, true, 0, first, {}, 0}, ringTurned{Kind::pline, true, 0, turned, {}, 0};
    EXPECT_EQ(dxfimport::shapeHash(ring), dxfimport::shapeHash(ringTurned));
    EXPECT_TRUE(dxfimport::sameShape(ring, ringTurned));

    // Back and forth between (−1, 0) and (1, 0), once at (0, 1) and once at (0, −1).
    const auto backAndForth = [](size_t n, size_t up, size_t down) {
        std::vector<V> out;
        for (size_t i = 0; i < n; ++i) out.push_back(i == up ? V(0, 1) : i == down ? V(0, -1) : V(i % 2 ? 1 : -1, 0));
        return out;
    };
    const std::vector<V> zigzag = backAndForth(2000, 1000, 1999);
    std::vector<V> fromElsewhere(zigzag.begin() + 600, zigzag.end());
    fromElsewhere.insert(fromElsewhere.end(), zigzag.begin(), zigzag.begin() + 600);
    const std::vector<V> otherPlaces = backAndForth(2000, 1000, 1997);
    const ShapeView zigzagRing{Kind::pline, true, 0, zigzag, {}, 0};
    EXPECT_TRUE(dxfimport::sameShape(zigzagRing, ShapeView{Kind::pline, true, 0, fromElsewhere, {}, 0}));
    EXPECT_FALSE(dxfimport::sameShape(zigzagRing, ShapeView{Kind::pline, true, 0, otherPlaces, {}, 0}));
    EXPECT_FALSE(dxfimport::sameShape(zigzagRing, ShapeView{Kind::pline, true, 0, mapped(zigzag, 1, 0, 0.5, 1), {}, 0}));
}

}  // namespace
}  // namespace qv
