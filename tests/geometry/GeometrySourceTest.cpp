// The contour readers: circles and bulge arcs sampled within the chord tolerance, matrices, the checks
// and messages of closed contours and engraving lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "geometry/GeometryTestSupport.h"
#include "document/PolylineKinds.h"

namespace qv::test {
namespace {

// Reads an object element the way the document's shape view does, for the kinds used here.
class ContourXml {
public:
    // Fills the fields from the root element, which is the object itself. Missing attributes do
    // not throw here: they become empty optionals or defaults, so the geometry code has to do the
    // refusing, and that is what the tests examine.
    explicit ContourXml(const std::string& xml) : doc_(parseXml(xml)) {
        const xmlNode* node = xmlDocGetRootElement(doc_.get());
        source_.node = node;
        source_.id = attr(node, "id").value_or("?");
        source_.kind = nodeName(node);
        std::string closed = attr(node, "Closed").value_or("");
        // Lower-casing lets "True" and "true" both count as closed. A circle is closed whatever
        // its attribute says.
        std::transform(closed.begin(), closed.end(), closed.begin(), ::tolower);
        source_.closed = source_.kind == "circle" || closed == "true";
        source_.center = V::parse(attr(node, "c").value_or(""));
        source_.diameter = parseDouble(attr(node, "d").value_or(""));
        if (const xmlNode* pts = child(node, "pts")) {
            for (const xmlNode* p : elements(pts)) {
                std::optional<V> v = V::parse(vertexCoordinateText(p));
                // Unreadable points are dropped and an unreadable bulge becomes 0, so the vertices
                // alone look valid. The failure cases still expect a bad-point message for "x,y"
                // and for a bulge of " 1", so the reader must also look at the raw element through
                // source_.node.
                if (!v) continue;
                v->bulge = parseDouble(attr(p, "b").value_or("0")).value_or(0);
                source_.vertices.push_back(*v);
            }
        }
    }
    const ContourSource& source() const { return source_; }

private:
    // Owns the tree that source_.node points into, so a source must not be used after its
    // ContourXml is gone.
    XmlDocPtr doc_;
    ContourSource source_;
};

// The temporary ContourXml lives until the end of the full expression, so its node stays valid
// throughout the call.
std::string sourceError(const std::string& xml) {
    return thrownMessage([&] { Geometry::source(ContourXml(xml).source()); });
}
std::string centrelineError(const std::string& xml) {
    return thrownMessage([&] { Geometry::centreline(ContourXml(xml).source()); });
}

// The largest distance from the circle (cx, cy, r) to the middle of any chord of the points (closing
// chord included when closed).
double chordError(const std::vector<V>& ring, double cx, double cy, double r, bool closed = true) {
    double worst = 0;
    // A closed ring runs to its last point, whose partner wraps round to the first. An open one
    // stops a point earlier, which leaves the closing chord out.
    for (size_t i = 0; i + (closed ? 0 : 1) < ring.size(); ++i) {
        const V& a = ring[i];
        const V& b = ring[(i + 1) % ring.size()];
        // With both ends on the circle, a chord strays farthest at its middle, by r minus the
        // middle's distance from the centre. For r = 5 and a chord 6 long, the middle lies 4 from
        // the centre and the error is 1.
        worst = std::max(worst, r - std::hypot((a.x + b.x) / 2 - cx, (a.y + b.y) / 2 - cy));
    }
    return worst;
}

TEST(GeometrySource, CircleIsSampledWithinTheChordTolerance) {
    // Identity matrix: the chord tolerance is half the kernel tolerance, and the count is the smallest
    // that keeps to it.
    const auto ring = Geometry::source(ContourXml(R"(<circle id="3" c="5,5,0" d="3"/>)").source());
    const size_t n = ring.size();
    EXPECT_GT(n, 48u);
    // For r = 1.5 the error is 1.5 (1 - cos(pi / n)). It is just over 0.001 at n = 86 and under it
    // at 87, so this check and the next one together allow 87 alone.
    EXPECT_LE(1.5 * (1 - std::cos(std::numbers::pi / n)), 0.001);
    EXPECT_GT(1.5 * (1 - std::cos(std::numbers::pi / (n - 1))), 0.001);
    // Sampling starts at angle 0, one radius to the right of the centre: 5 + 1.5 = 6.5. The
    // positive area below means the points run counter-clockwise.
    EXPECT_NEAR(ring[0].x, 6.5, 1e-12);
    EXPECT_NEAR(ring[0].y, 5, 1e-12);
    EXPECT_GT(Geometry::area(ring), 0);
    // A small circle gets the minimum of 48 points.
    EXPECT_EQ(Geometry::source(ContourXml(R"(<circle id="3" c="0,0" d="0.5"/>)").source()).size(), 48u);
    // A matrix that doubles sizes tightens the tolerance in the object's own units.
    const auto scaled = Geometry::source(
        ContourXml(R"(<circle id="4" c="1,2,0" d="10"><mat m="2 0 0 0 0 2 0 0 0 0 1 0 100 50 0 1"/></circle>)")
            .source());
    // The matrix doubles and then shifts: the centre (1, 2) goes to (2 + 100, 4 + 50) = (102, 54)
    // and the radius 5 becomes 10.
    for (const V& p : scaled) EXPECT_NEAR(std::hypot(p.x - 102, p.y - 54), 10, 1e-9);
    EXPECT_LE(chordError(scaled, 102, 54, 10), 0.001);
    // The lower bound guards against needless points: the error should stay near the tolerance,
    // not far below it.
    EXPECT_GT(chordError(scaled, 102, 54, 10), 0.0002);
}

// A bulge is the tangent of a quarter of the arc's angle: tan(22.5°) = 0.41421356 for 90 degrees.
// A positive one runs counter-clockwise, which takes this edge below y = 0.
TEST(GeometrySource, BulgeEdgeIsSampledAsAnArc) {
    // A 20 x 20 square whose first edge is a 90 degree arc bulging out around (10, 10).
    const auto ring = Geometry::source(ContourXml(R"(<pline id="9" Closed="true"><pts>)"
                                                  R"(<p b="0.41421356237309503">0,0,0</p><p>20,0,0</p>)"
                                                  R"(<p>20,20,0</p><p>0,20,0</p></pts></pline>)")
                                           .source());
    EXPECT_GT(ring.size(), 20u);
    EXPECT_EQ(ring[0], V(0, 0));
    const double r = std::sqrt(200.0);
    // The square's 400 plus the circular segment r² (angle - sin angle) / 2, with r² = 200 and an
    // angle of pi / 2: about 57.08. The slack of 0.05 covers the slivers between chords and arc.
    EXPECT_NEAR(Geometry::area(ring), 400 + r * r * (std::numbers::pi / 2 - 1) / 2, 0.05);
    size_t onArc = 0;
    for (const V& p : ring) {
        // Skips the square's corners, which include both ends of the arc, so that onArc counts the
        // points strictly between them.
        if (p.y >= -1e-9) continue;
        ++onArc;
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), r, 1e-9);
    }
    EXPECT_GT(onArc, 10u);
    // The two added points are the arc's ends. The slice is treated as open, since a closing chord
    // would span the whole 90 degrees and swamp the error.
    EXPECT_LE(chordError(std::vector<V>(ring.begin(), ring.begin() + static_cast<long>(onArc) + 2), 10, 10, r, false),
              0.001 + 1e-12);
    // The start is not repeated at the end; code that walks the ring has to close it.
    EXPECT_NE(ring.back(), ring.front());
}

// A closed polyline #7 with these point elements.
std::string closedPline(const std::string& points) {
    return R"(<pline id="7" Closed="true">)" + points + "</pline>";
}

TEST(GeometrySource, ContourFailures) {
    const std::string square = R"(<pts><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts>)";
    // One message covers three causes: an open polyline, a matrix whose last element is not 1, and
    // a matrix that does not read.
    const std::string needsClosed = "Obiekt #7 wymaga zamkniętego płaskiego konturu i macierzy afinicznej.";
    const std::string badPoint = "Nieprawidłowy punkt konturu #7.";
    // Some rows also fix which check speaks first. A point with both Z = 1 and x = 100000000 is
    // reported for its Z, and the largest double as a diameter is refused for precision, not for
    // its point count. The size limit is exclusive: a coordinate of exactly -10000000 is already
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<entity id="12"/>)", "Region CamBam #12 (kontur z otworami): obróbka regionów nie jest jeszcze "
                                 "obsługiwana. W CamBam użyj Edycja → Rozbij, wtedy kontury działają."},
        {R"(<pline id="7">)" + square + "</pline>", needsClosed},
        {closedPline(R"(<mat m="1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2"/>)" + square), needsClosed},
        {closedPline(R"(<mat m="bad"/>)" + square), needsClosed},
        {R"(<circle id="3" c="0,0,0" d="0"/>)", "Nieprawidłowy okrąg."},
        {R"(<circle id="3" d="4"/>)", "Nieprawidłowy okrąg."},
        {R"(<circle id="3" c="0,0,0" d="3000000000000"/>)", "Okrąg #3 wymaga ponad 100 000 punktów (limit jednego okręgu). Zmniejsz jego średnicę."},
        {closedPline(R"(<pts><p b=" 1">0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts>)"), badPoint},
        {closedPline(R"(<pts><p>x,y</p><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p></pts>)"), badPoint},
        {closedPline(R"(<pts><p>0,0,0</p><p>10,0,0</p></pts>)"), "Za mało punktów konturu."},
        {closedPline(R"(<pts><p b="1e6">0,0,0</p><p>10,0,0</p><p>10,10,0</p></pts>)"), "Nieprawidłowy łuk #7."},
        {closedPline(R"(<pts><p b="1">0,0,0</p><p>0,0,0</p><p>10,10,0</p></pts>)"), "Łuk o zerowej cięciwie."},
        {closedPline(R"(<pts><p>0,0,0.001</p><p>10,0,0.001</p><p>10,10,0.001</p></pts>)"),
         "Kontur musi leżeć na Z=0 i mieć skończone współrzędne."},
        {R"(<text id="8" Closed="true"/>)", "Nieobsługiwany typ konturu: text."},
        // Finite but too large: said as it is.
        {closedPline(R"(<pts><p>100000000,0,0</p><p>10,0,0</p><p>10,10,0</p></pts>)"),
         "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
        {closedPline(R"(<pts><p>0,0,0</p><p>10,0,0</p><p>10,-10000000,0</p></pts>)"),
         "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
        {closedPline(R"(<pts><p>100000000,0,1</p><p>10,0,1</p><p>10,10,1</p></pts>)"),
         "Kontur musi leżeć na Z=0 i mieć skończone współrzędne."},
        // An arc beyond what doubles hold has no radius: refused before its points are counted.
        {closedPline(R"(<pts><p b="1">-1.7e308,0,0</p><p>1.7e308,0,0</p><p>0,10,0</p></pts>)"),
         "Nieprawidłowy łuk #7."},
        {R"(<circle id="3" c="0,0,0" d="1.7976931348623157e308"/>)", "Okrąg przekracza dokładność silnika."},
    };
    for (const auto& [xml, message] : cases) EXPECT_EQ(sourceError(xml), message) << xml;
}

TEST(GeometrySource, CentrelineOfOpenAndClosedShapes) {
    // The matrix shifts x by 5, so the line starts at (5, 0) and the arc's ends land on (15, 0)
    // and (15, 10). A bulge of 1 is a half circle, as tan(45°) = 1.
    const auto line = Geometry::centreline(
        ContourXml(R"(<pline id="2"><mat m="1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1"/><pts><p>0,0,0</p>)"
                   R"(<p b="1">10,0,0</p><p>10,10,0</p></pts></pline>)")
            .source());
    EXPECT_FALSE(line.closed);
    EXPECT_EQ(line.points.front(), V(5, 0));
    EXPECT_NEAR(line.points.back().x, 15, 1e-9);
    EXPECT_NEAR(line.points.back().y, 10, 1e-9);
    // The half circle from (15, 0) to (15, 10) around (15, 5), counter-clockwise.
    size_t onArc = 0;
    // Starts at 2 to pass over the line's start and the arc's start, which leaves the sampled
    // points and the arc's end.
    for (size_t i = 2; i < line.points.size(); ++i, ++onArc)
        EXPECT_NEAR(std::hypot(line.points[i].x - 15, line.points[i].y - 5), 5, 1e-9);
    EXPECT_GT(onArc, 30u);
    // The middle of the arc should be near (20, 5). An arc drawn clockwise would swing to x = 10
    // and still pass the distance check, so this line is what fixes the direction.
    EXPECT_GT(line.points[line.points.size() / 2 + 1].x, 19);

    const auto closed = Geometry::centreline(ContourXml(R"(<circle id="3" c="0,0,0" d="10"/>)").source());
    EXPECT_TRUE(closed.closed);
    // A closed shape is engraved along exactly the points that a contour cut would use.
    EXPECT_EQ(closed.points, Geometry::source(ContourXml(R"(<circle id="3" c="0,0,0" d="10"/>)").source()));

    EXPECT_EQ(centrelineError(R"(<pline id="2"><pts><p>0,0,0.001</p><p>10,0,0.001</p></pts></pline>)"),
              "Linia musi leżeć na Z=0.");
    // The same bulge of 1e6 gives a message about the arc when read as a contour; as a line it is
    // blamed on the polyline.
    EXPECT_EQ(centrelineError(R"(<pline id="2"><pts><p b="1e6">0,0,0</p><p>10,0,0</p></pts></pline>)"),
              "Nieprawidłowa polilinia #2.");
    EXPECT_EQ(centrelineError(R"(<pline id="2"><pts><p>0,0,0</p></pts></pline>)"), "Nieprawidłowa polilinia #2.");
    EXPECT_EQ(centrelineError(R"(<text id="4"/>)"), "Obiekt #4 nie jest linią do grawerowania.");
    // A spline that cannot be drawn is named as a spline, with the reason, whether it is engraved or cut.
    const std::string knots = "<knots><k>0</k><k>0</k><k>0</k><k>1</k><k>1</k><k>1</k></knots>";
    const std::string ctrl = "<ctrl><p>0,2,0</p><p>1,4,0</p><p>2,2,0</p></ctrl>";
    // Each row breaks one thing. Degree 2 with three control points needs 3 + 2 + 1 = 6 knots, so
    // the last row's two are too few. The third row has six, but all equal, which leaves no
    // interval to draw over.
    const std::pair<std::string, std::string> splines[] = {
        {"<weights><w>1</w><w>0</w><w>1</w></weights>" + knots, "Splajn #6 z niedodatnią wagą"},
        {"<knots><k>0</k><k>0</k><k>1</k><k>0.5</k><k>1</k><k>1</k></knots>", "Splajn #6 z malejącymi węzłami"},
        {"<knots><k>1</k><k>1</k><k>1</k><k>1</k><k>1</k><k>1</k></knots>", "Splajn #6 z węzłami bez rozpiętości"},
        {"<knots><k>0</k><k>1</k></knots>", "Splajn #6 z nieprawidłową liczbą węzłów"},
    };
    for (const auto& [data, subject] : splines) {
        const std::string xml = R"(<spline id="6" deg="2" flags="0">)" + data + ctrl + "</spline>";
        const std::string message = subject + " nie daje się obliczyć. Popraw jego dane w CamBam albo go usuń.";
        EXPECT_EQ(centrelineError(xml), message) << xml;
        EXPECT_EQ(sourceError(xml), message) << xml;
    }
    // The 1 in fourth place makes the matrix a perspective one, so the shape is refused although
    // its points are fine.
    EXPECT_EQ(centrelineError(R"(<pline id="2"><mat m="1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1"/><pts><p>0,0,0</p>)"
                              R"(<p>10,0,0</p></pts></pline>)"),
              "Obiekt #2 nie jest linią do grawerowania.");
}

}  // namespace
}  // namespace qv::test

// The project's drawing objects reach the kernel with their matrix applied.
TEST(GeometrySource, ShapesOfAProject) {
    using namespace qv;
    Project project = Project::blank();
    project.addRect(V(0, 0), 30, 20);
    // The object has id "1", the first in a blank project. The 30 x 20 rectangle moves to x 10 to
    // 40 and y -5 to 15, the limits checked below.
    project.move({"1"}, 10, -5);
    const auto outline = Geometry::source(project.shapes()[0]);
    ASSERT_GE(outline.size(), 4u);
    // The absolute value leaves the winding direction open; a move must keep the area at 30 x 20 =
    // 600.
    EXPECT_NEAR(std::fabs(Geometry::area(outline)), 600, 1e-9);
    for (const V& p : outline) {
        EXPECT_GE(p.x, 10 - 1e-9);
        EXPECT_LE(p.y, 15 + 1e-9);
    }
    EXPECT_TRUE(Geometry::centreline(project.shapes()[0]).closed);
}
