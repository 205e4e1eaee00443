// Shape views: closed flags, vertices, sampled outlines, labels and layer colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/Xml.h"
#include "document/Project.h"

namespace qv {
namespace {

// A project with one layer (given attributes) holding the given object elements.
Project drawing(const std::string& objects, const std::string& layerAttributes = "") {
    // The attribute text is pasted straight behind the tag name, so it has to begin with a space:
    // " visible=\"no\"" gives a layer with one attribute, while without the space the name and the
    // attribute would run together.
    return Project("<CADFile><layers><layer" + layerAttributes + "><objects>" + objects +
                   "</objects></layer></layers></CADFile>");
}

// Four corners counter-clockwise from the origin, with the first one not repeated. Whether a loop
// built from them closes is therefore decided by the element that holds them, and the tests count
// on 4 vertices but 5 outline points.
const std::string kSquarePoints = "<pts><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts>";

// A degree-1 spline through the corners of a 10 mm square, back to its start when closing.
std::string spline(bool closing) {
    // A spline needs control points + degree + 1 knots, here 5 + 1 + 1 = 7, so a corner added to
    // the list needs a knot as well. In the open form the last point is (0,5), halfway down the
    // left side, and the curve ends 5 mm short of its start.
    return std::string("<spline id=\"1\" deg=\"1\"><knots><k>0</k><k>0</k><k>1</k><k>2</k><k>3</k><k>4</k><k>4</k>"
                       "</knots><ctrl><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p><p>") +
           (closing ? "0,0,0" : "0,5,0") + "</p></ctrl></spline>";
}

// The two defaults are opposite. A polyline is open unless Closed reads "true" in any letter case,
// so "yes" leaves it open. A region is closed unless its OuterCurve says "false", so "no" leaves
// it closed, and a Closed attribute on the entity itself has no effect.
TEST(Shape, Closed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<pline id=\"1\" Closed=\"TRUE\"/>", true},
        {"<pline id=\"1\" Closed=\"yes\"/>", false},
        {"<pline id=\"1\"/>", false},
        {"<rect id=\"1\" Closed=\"true\"/>", true},
        {"<circle id=\"1\"/>", true},
        {"<entity id=\"1\"/>", true},
        {"<entity id=\"1\"><OuterCurve/></entity>", true},
        {"<entity id=\"1\"><OuterCurve Closed=\"False\"/></entity>", false},
        {"<entity id=\"1\" Closed=\"false\"><OuterCurve Closed=\"no\"/></entity>", true},
        {spline(true), true},
        {spline(false), false},
    };
    // The temporary Project lives until the end of this full expression, so the shape is read
    // while its project still exists.
    for (const auto& [xml, expected] : cases) EXPECT_EQ(drawing(xml).shapes()[0].closed(), expected) << xml;
}

TEST(Shape, VerticesReadPointTextAndBulges) {
    // Six points go in and four come out: "bad" and the one with four coordinates are skipped
    // without costing the others. A bad bulge is milder, since the point stays and only its bulge
    // is lost.
    Project project = drawing(
        "<pline id=\"1\"><pts><p b=\"0.5\">1,2</p><p>bad</p><p b=\"x\">3,4,5</p><p>1<!-- split -->0,2</p>"
        "<p> 7 , 8 </p><p>1,2,3,4</p></pts></pline><circle id=\"2\" c=\"0,0,0\" d=\"2\"/>");
    const auto vs = project.shapes()[0].vertices();
    ASSERT_EQ(vs.size(), 4u);
    EXPECT_EQ(vs[0], V(1, 2, 0, 0.5));
    EXPECT_EQ(vs[1], V(3, 4, 5, 0));  // an unreadable bulge reads as 0
    EXPECT_EQ(vs[2], V(10, 2));       // a comment may split the coordinate text
    // Blanks around a coordinate are accepted here, unlike in a circle's diameter, where " 4" is
    // unreadable.
    EXPECT_EQ(vs[3], V(7, 8));
    EXPECT_TRUE(project.shapes()[1].vertices().empty());  // a circle has no pts

    // A closed spline drops its repeated end point; an arc and a region use their decoders.
    Project curves = drawing(spline(true) + "<arc id=\"2\" p=\"0,0,0\" r=\"5\" s=\"0\" w=\"90\"/>" +
                             "<entity id=\"3\"><OuterCurve>" + kSquarePoints + "</OuterCurve></entity>");
    // The samples of the closed spline end on their starting point, and the vertices leave out
    // that one repeat, hence exactly one fewer.
    EXPECT_EQ(curves.shapes()[0].vertices().size(), curves.shapes()[0].splineSamples().size() - 1);
    // The quarter arc comes back as its two vertices, not as a run of sampled points.
    EXPECT_EQ(curves.shapes()[1].vertices().size(), 2u);
    EXPECT_EQ(curves.shapes()[2].vertices().size(), 4u);
}

// CamBam stores a rectangle as its corner, width and height; a point list, when present, wins.
TEST(Shape, RectangleFromCornerAndSize) {
    Project project = drawing("<rect id=\"1\" Closed=\"true\" p=\"5,5,0.0\" w=\"10\" h=\"8\"/>"
                              "<rect id=\"2\" Closed=\"true\" p=\"5,5\" w=\"10\" h=\"8\">" + kSquarePoints + "</rect>"
                              "<rect id=\"3\" p=\"5,5\" w=\"x\" h=\"8\"/>");
    // The corners run counter-clockwise from the stored one: 5 + 10 = 15 across and 5 + 8 = 13 up.
    EXPECT_EQ(project.shapes()[0].vertices(), (std::vector<V>{V(5, 5), V(15, 5), V(15, 13), V(5, 13)}));
    const auto outline = project.shapes()[0].sampled();
    // Calling front() or back() on an empty vector is undefined, so an empty outline has to end
    // the test here.
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.front(), outline.back());
    EXPECT_EQ(project.shapes()[1].vertices().size(), 4u);
    // The second vertex tells the two sources apart: the point list gives (10,0), while corner and
    // size would give (15,5).
    EXPECT_EQ(project.shapes()[1].vertices()[1], V(10, 0));
    // An unreadable width leaves no vertices at all; it is not taken as a width of 0.
    EXPECT_TRUE(project.shapes()[2].vertices().empty());
}

TEST(Shape, SampledPolylines) {
    Project project = drawing("<pline id=\"1\" Closed=\"true\">" + kSquarePoints + "</pline>" +
                              "<pline id=\"2\"><pts><p>0,0</p><p>5,0</p><p>5,5</p></pts></pline>" +
                              "<points id=\"3\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 2 3 4 1\"/><pts><p>1,1</p></pts></points>" +
                              "<pline id=\"4\"><pts><p b=\"1\">0,0</p><p>10,0</p></pts></pline>");
    const auto square = project.shapes()[0].sampled();
    // Four corners plus the first one again, which is how a closed outline is told from an open
    // one; the open polyline below keeps its 3 points.
    ASSERT_EQ(square.size(), 5u);
    EXPECT_EQ(square.front(), square.back());
    EXPECT_EQ(project.shapes()[1].sampled().size(), 3u);
    // The matrix text is written column by column, so the shift stands in entries 13 to 15:
    // (1,1,0) moved by (2,3,4) is (3,4,4). A single point is still a valid outline.
    EXPECT_EQ(project.shapes()[2].sampled(), std::vector<V>{V(3, 4, 4)});
    // A positive bulge runs counter-clockwise: from (0,0) to (10,0) it passes below the chord.
    const auto arc = project.shapes()[3].sampled();
    ASSERT_GT(arc.size(), 3u);
    // Bulge 1 is a half circle: a chord of 10 gives radius 5 about (5,0), with the lowest point at
    // y = -5. The tolerance allows for a middle sample that lies slightly beside that point.
    EXPECT_NEAR(arc[arc.size() / 2].y, -5, 0.03);
    // The curve is already spelled out in the samples, so a bulge left on them would bend it a
    // second time.
    for (const V& p : arc) EXPECT_EQ(p.bulge, 0);
}

// A region gives its outer loop and every hole, each closed and moved by the region's matrix.
TEST(Shape, SampledLoopsOfARegionAndOfOtherObjects) {
    Project project = drawing(
        "<entity id=\"1\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 100 0 0 1\"/><OuterCurve>" + kSquarePoints +
        "</OuterCurve><HoleCurves><Polyline><pts><p>2,2</p><p>4,2</p><p>4,4</p></pts></Polyline>"
        "<Polyline><pts><p>x</p></pts></Polyline><Polyline><pts><p b=\"1\">5,5</p><p b=\"1\">7,5</p></pts>"
        "</Polyline></HoleCurves></entity>"
        "<pline id=\"2\" Closed=\"true\">" + kSquarePoints + "</pline><circle id=\"3\" c=\"x\" d=\"4\"/>");
    const auto loops = project.shapes()[0].sampledLoops();
    // Of the three holes the one whose only point is "x" yields no loop, which leaves the outer
    // loop and two holes.
    ASSERT_EQ(loops.size(), 3u);
    EXPECT_EQ(loops[0], project.shapes()[0].sampled());
    // The hole carries no Closed attribute and still gets its first point repeated; each x is
    // moved by 100.
    EXPECT_EQ(loops[1], (std::vector<V>{V(102, 2), V(104, 2), V(104, 4), V(102, 2)}));
    EXPECT_EQ(loops[2].front(), V(105, 5));
    EXPECT_EQ(loops[2].back(), V(105, 5));
    // Two half circles make this hole, from (5,5) to (7,5) and back. The way back exists only if
    // the last vertex's bulge is used on the closing segment; with a straight return the highest y
    // would stay at 5.
    const auto [low, high] = std::minmax_element(loops[2].begin(), loops[2].end(),
                                                 [](const V& a, const V& b) { return a.y < b.y; });
    EXPECT_NEAR(low->y, 4, 1e-3);  // a full circle of diameter 2 about (106, 5)
    EXPECT_NEAR(high->y, 6, 1e-3);
    EXPECT_EQ(project.shapes()[1].sampledLoops(), std::vector<std::vector<V>>{project.shapes()[1].sampled()});
    // A circle with an unreadable centre gives no loops, not a list holding one empty loop.
    EXPECT_TRUE(project.shapes()[2].sampledLoops().empty());
}

TEST(Shape, SampledCircles) {
    Project project = drawing("<circle id=\"1\" c=\"5,5\" d=\"4\"/><circle id=\"2\" c=\"5,5\" d=\"0\"/>"
                              "<circle id=\"3\" c=\"5,5\" d=\"-1\"/><circle id=\"4\" c=\"x\" d=\"4\"/>"
                              "<circle id=\"5\" c=\"5,5\" d=\" 4\"/>"
                              "<circle id=\"6\" c=\"0,0\" d=\"2\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 10 20 0 1\"/></circle>");
    const auto circle = project.shapes()[0].sampled();
    // 160 equal steps plus the return to the start. Sampling begins at angle 0, (7,5), and runs
    // counter-clockwise, so sample 40, a quarter of the way, is the top at (5,7).
    ASSERT_EQ(circle.size(), 161u);
    EXPECT_EQ(circle.front(), V(7, 5));
    EXPECT_NEAR(circle.back().x, 7, 1e-12);
    EXPECT_NEAR(circle.back().y, 5, 1e-12);
    EXPECT_NEAR(circle[40].x, 5, 1e-12);
    EXPECT_NEAR(circle[40].y, 7, 1e-12);
    // Zero diameter, negative diameter, unreadable centre and a diameter with a leading blank, in
    // that order.
    for (size_t i : {1, 2, 3, 4}) EXPECT_TRUE(project.shapes()[i].sampled().empty()) << i;
    EXPECT_EQ(project.shapes()[0].center(), V(5, 5));
    EXPECT_EQ(project.shapes()[0].diameter(), 4);
    // Centre and diameter are each read on their own and can be missing on their own: this circle
    // has a good diameter, the next one a good centre.
    EXPECT_FALSE(project.shapes()[3].center());
    EXPECT_FALSE(project.shapes()[4].diameter());  // read whole, no trimming
    // Radius 1 puts the first sample at (1,0), and the matrix moves it by (10,20).
    EXPECT_EQ(project.shapes()[5].sampled().front(), V(11, 20));
}

TEST(Shape, SampledIsEmptyForUnusableGeometry) {
    // The limits hold for the magnitude: a coordinate of 1e9 and a bulge of -999999 pass further
    // down, 2e9 and 1e6 do not. They hold after the matrix too: 10 times 1e300 is still a finite
    // double, yet the outline is refused. The first two matrices fail on their fourth row, which
    // must be 0 0 0 1.
    const std::vector<std::string> cases = {
        "<pline id=\"1\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2\"/>" + kSquarePoints + "</pline>",
        "<pline id=\"1\"><mat m=\"1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1\"/>" + kSquarePoints + "</pline>",
        "<pline id=\"1\"><mat m=\"not a matrix\"/>" + kSquarePoints + "</pline>",
        "<pline id=\"1\"><pts><p>2e9,0</p><p>0,0</p></pts></pline>",
        "<pline id=\"1\"><pts><p b=\"1e6\">1,0</p><p>0,0</p></pts></pline>",
        "<pline id=\"1\"><pts><p b=\"NaN\">1,0</p><p>0,0</p></pts></pline>",
        "<pline id=\"1\"><mat m=\"1e300 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>" + kSquarePoints + "</pline>",
        "<pline id=\"1\"/>",
        "<text id=\"1\">A</text>",
    };
    for (const auto& xml : cases) EXPECT_TRUE(drawing(xml).shapes()[0].sampled().empty()) << xml;
    // Just inside the limits the outline is kept.
    for (const char* xml : {"<pline id=\"1\"><pts><p>1e9,-1e9,1e9</p><p>0,0</p></pts></pline>",
                            "<pline id=\"1\"><pts><p b=\"-999999\">1,0</p><p>0,0</p></pts></pline>"})
        EXPECT_FALSE(drawing(xml).shapes()[0].sampled().empty()) << xml;
}

TEST(Shape, IdKindLabelAndHidden) {
    Project project = drawing("<circle id=\"3\"/><entity id=\"x\"/>", " visible=\"FALSE\"");
    EXPECT_EQ(project.shapes()[0].label(), "Okrąg #3");
    EXPECT_EQ(project.shapes()[1].label(), "Region #x");
    EXPECT_EQ(project.shapes()[0].kind(), "circle");
    EXPECT_TRUE(project.shapes()[0].hidden());
    EXPECT_FALSE(drawing("<circle id=\"1\"/>").shapes()[0].hidden());
    // Only "false", in any letter case, hides a layer; another word or no attribute leaves it
    // visible.
    EXPECT_FALSE(drawing("<circle id=\"1\"/>", " visible=\"no\"").shapes()[0].hidden());
}

TEST(Shape, LabelOfAnUnknownKindWithoutIdUsesTheElementName) {
    // Loading refuses objects without ids, so the view is made directly.
    Project project = drawing("<circle id=\"1\"/>");
    xmlNode* layer = project.shapes()[0].layer();
    // The new node becomes part of the project's document and is freed with it, so it must not be
    // freed here, and the project has to outlive the view.
    xmlNode* foo = xmlNewChild(layer, nullptr, reinterpret_cast<const xmlChar*>("foo"), nullptr);
    Shape shape(foo, layer);
    EXPECT_EQ(shape.id(), "?");
    EXPECT_EQ(shape.label(), "foo #?");
}

TEST(Shape, LayerColour) {
    // Empty fields between commas are skipped, so ",255,,0,51," still yields three numbers, and 51
    // / 255 = 0.2. A missing attribute is checked against fixed numbers; a present one with too
    // few fields, blanks or a colour name gives systemTeal().
    const std::vector<std::pair<std::string, Color>> cases = {
        {" color=\"255,0,51\"", Color{1, 0, 0.2, 1}},
        {" color=\",255,,0,51,\"", Color{1, 0, 0.2, 1}},
        {"", Color{100 / 255.0, 190 / 255.0, 230 / 255.0, 1}},
        {" color=\"10,20\"", Color::systemTeal()},
        {" color=\"10, 20, 30\"", Color::systemTeal()},
        {" color=\"Green\"", Color::systemTeal()},
    };
    for (const auto& [attribute, expected] : cases)
        EXPECT_EQ(drawing("<circle id=\"1\"/>", attribute).shapes()[0].color(), expected) << attribute;
}

TEST(Shape, RefusalsNameTheObjectOnce) {
    // The id goes in front of a closing full stop, or at the very end when there is none. A
    // message that already holds the whole "#7" stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Nieprawidłowy okrąg.", "Nieprawidłowy okrąg #7."},
        {"Łuk wymaga zbyt wielu punktów", "Łuk wymaga zbyt wielu punktów #7"},
        {"Nieprawidłowy łuk #7.", "Nieprawidłowy łuk #7."},
        {"Obiekt #7 wymaga zamkniętego konturu.", "Obiekt #7 wymaga zamkniętego konturu."},
        // Another object's id that begins with the same digits does not name this one.
        {"Obiekt #71 jest pusty.", "Obiekt #71 jest pusty #7."},
        {"", " #7"},
    };
    for (const auto& [message, expected] : cases) EXPECT_EQ(objectMessage(message, "7"), expected) << message;
}

}  // namespace
}  // namespace qv
