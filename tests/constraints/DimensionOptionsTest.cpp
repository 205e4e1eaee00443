// What shapes offer to dimension, which dimensions show, and driving them.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/Project.h"

namespace qv {
namespace {

using test::thrownMessage;

// Keeps the order of the list, so comparing the result checks the order in which dimensions are
// offered as well as the selection.
std::vector<std::string> keysOf(const std::vector<CADDimension>& dimensions) {
    std::vector<std::string> keys;
    for (const CADDimension& d : dimensions) keys.push_back(d.key);
    return keys;
}

// The matrix goes straight into the XML node, so the project is marked as changed and reloaded
// before its shapes are read again.
void setMatrixOf(Project& project, const std::string& id, const Matrix& m) {
    setMatrix(project.shape(id)->node(), m);
    project.setChanged(true);
    project.reload();
}

TEST(DimensionOptions, RectangleOffersWidthHeightEdgesAndCorners) {
    Project project = Project::blank();
    // Drawn as a plain closed polyline and not with addRect: width and height are offered because
    // of the contour's form.
    const std::string id = project.addPolyline({V(0, 0), V(40, 0), V(40, 20), V(0, 20)}, true);
    const std::vector<CADDimension> options = dimensionOptions(project, id);
    // Overall sizes come first, then edges by segment, then angles by vertex. Edges parallel to an
    // axis get no hedge or vedge, which would repeat the edge length or be zero.
    EXPECT_EQ(keysOf(options), (std::vector<std::string>{"width", "height", "edge:0", "edge:1", "edge:2", "edge:3",
                                                         "angle:0", "angle:1", "angle:2", "angle:3"}));
    EXPECT_EQ(options[0].value, 40);
    EXPECT_EQ(options[1].value, 20);
    // Two sizes and four edges take places 0 to 5, so the four angles are at 6 to 9.
    for (size_t i = 6; i < 10; ++i) EXPECT_NEAR(options[i].value, 90, 1e-12);
    // Titles count vertices from 1 while keys count from 0, so angle:0 is shown as vertex 1.
    EXPECT_EQ(options[6].title, "Kąt przy wierzchołku 1");

    // After a 30° turn no side is parallel to an axis, so horizontal extents such as hedge:2
    // appear. Width and height stay, since they belong to the sides and not to the axes.
    project.affine({id}, V(0, 0), 30, 1, 1);
    const std::vector<std::string> turned = keysOf(dimensionOptions(project, id));
    EXPECT_EQ(turned[0], "width");
    EXPECT_EQ(turned[1], "height");
    EXPECT_EQ(std::count(turned.begin(), turned.end(), "hedge:2"), 1);
}

TEST(DimensionOptions, OpenPolylinesAndArcs) {
    Project project = Project::blank();
    // The segment runs 3 across and 4 up, so its horizontal and vertical extents differ from its
    // length and are offered too. With two points there is no inner vertex and so no angle.
    const std::string line = project.addPolyline({V(0, 0), V(3, 4)}, false);
    EXPECT_EQ(keysOf(dimensionOptions(project, line)), (std::vector<std::string>{"edge:0", "hedge:0", "vedge:0"}));
    // The ends of an open polyline have no angle, which leaves vertex 1 alone.
    const std::string corner = project.addPolyline({V(10, 0), V(0, 0), V(0, 10)}, false);
    EXPECT_EQ(keysOf(dimensionOptions(project, corner)), (std::vector<std::string>{"edge:0", "edge:1", "angle:1"}));
    // The bulge on vertex 0 makes segment 0 an arc, so arc:0 takes the place of edge:0 and comes
    // after the edges. Width, height and all angles are gone, even at vertex 2 between two
    // straight sides.
    const std::string bulged = project.addPolyline({V(0, 0, 0, 0.5), V(10, 0), V(10, 10), V(0, 10)}, true);
    EXPECT_EQ(keysOf(dimensionOptions(project, bulged)), (std::vector<std::string>{"edge:1", "edge:2", "edge:3", "arc:0"}));
}

TEST(DimensionOptions, CirclesAndMatrices) {
    Project project = Project::blank();
    // The second argument is the diameter: 20 scaled by 2 gives the diameter 40 and radius 20
    // expected below.
    const std::string c = project.addCircle(V(0, 0), 20);
    project.affine({c}, V(0, 0), 0, 2, 2);
    const std::vector<CADDimension> options = dimensionOptions(project, c);
    ASSERT_EQ(keysOf(options), (std::vector<std::string>{"diameter", "radius"}));
    EXPECT_NEAR(options[0].value, 40, 1e-12);
    EXPECT_NEAR(options[1].value, 20, 1e-12);
    // This comes on top of the first scaling, so the factors are now 4 in X and 2 in Y.
    project.affine({c}, V(0, 0), 0, 2, 1);
    EXPECT_EQ(thrownMessage([&] { dimensionOptions(project, c); }),
              "Obiekt po nierównomiernym skalowaniu jest elipsą. Wymiar średnicy wymaga okręgu.");

    const std::string lifted = project.addCircle(V(0, 0), 4);
    Matrix m = identity;
    m[14] = 3;  // moved in Z alone
    setMatrixOf(project, lifted, m);
    EXPECT_NO_THROW(dimensionOptions(project, lifted));
    m[8] = 0.5;  // Z coupled into X
    // The matrix still carries the shift in Z, which was accepted on its own, so the refusal comes
    // from the coupling.
    setMatrixOf(project, lifted, m);
    EXPECT_EQ(thrownMessage([&] { dimensionOptions(project, lifted); }), "Wymiarowanie wymaga płaskiej geometrii XY.");
    // An unknown id throws the same message as geometry out of the plane, whereas
    // visibleDimensions and linkDimensionOptions return an empty list for one.
    EXPECT_EQ(thrownMessage([&] { dimensionOptions(project, "404"); }), "Wymiarowanie wymaga płaskiej geometrii XY.");
}

TEST(DimensionOptions, CentreDistances) {
    Project project = Project::blank();
    const std::string a = project.addCircle(V(0, 0), 2);
    const std::string b = project.addCircle(V(30, 40), 2);
    const std::string level = project.addCircle(V(25, 0), 2);
    // The first id is the object to be dimensioned and the second is the anchor named in the keys.
    // The centres are 30 and 40 apart along the axes, hence 50 directly.
    const std::vector<CADDimension> options = linkDimensionOptions(project, b, a);
    ASSERT_EQ(keysOf(options), (std::vector<std::string>{"link:" + a, "hlink:" + a, "vlink:" + a}));
    EXPECT_NEAR(options[0].value, 50, 1e-12);
    EXPECT_NEAR(options[1].value, 30, 1e-12);
    EXPECT_NEAR(options[2].value, 40, 1e-12);
    EXPECT_EQ(options[0].title, "Odległość środków (#" + a + " → #" + b + ")");
    // Both centres lie at y = 0, so the vertical distance would be zero and is not offered.
    EXPECT_EQ(keysOf(linkDimensionOptions(project, level, a)), (std::vector<std::string>{"link:" + a, "hlink:" + a}));
    EXPECT_TRUE(linkDimensionOptions(project, a, a).empty());
    EXPECT_TRUE(linkDimensionOptions(project, a, "404").empty());
}

TEST(DimensionOptions, VisibleDimensionsFollowTheGeometry) {
    Project project = Project::blank();
    const std::string id = project.addPolyline({V(0, 0), V(10, 0), V(20, 0), V(30, 0)}, false);
    xmlNode* element = project.shape(id)->node();
    writeMarker(project, element, "edge:0", 1.0, std::nullopt);
    // The polyline has segments 0 to 2, so edge:5 matches nothing, and ch:0 on the next line is a
    // constraint. Both are passed over without an exception.
    writeMarker(project, element, "edge:5", std::nullopt, std::nullopt);
    writeMarker(project, element, "ch:0", std::nullopt, std::nullopt);
    // A second comment of one key (as another program may have left it): shown once, the later offset.
    const std::string text = DimensionMarker("edge:0", 2.5).comment();
    // Appending the node directly leaves the first edge:0 marker in place and puts this one after
    // it. xmlNewDocComment copies the text, and the tree then owns the node and frees it with the
    // document.
    xmlAddChild(element, xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    project.reload();
    const std::vector<CADDimension> shown = visibleDimensions(project, id);
    ASSERT_EQ(keysOf(shown), (std::vector<std::string>{"edge:0"}));
    EXPECT_EQ(shown[0].offset, std::optional<double>(2.5));
    EXPECT_TRUE(visibleDimensions(project, "404").empty());
}

TEST(DrivingDimensions, RefusalsLeaveTheDocumentByteIdentical) {
    Project project = Project::blank();
    const std::string r = project.addRect(V(10, 20), 60, 40);
    const std::string corner = project.addPolyline({V(10, 0), V(0, 0), V(0, 10)}, false);
    const std::string before = project.data();
    // Both ends of the ranges are probed: 0 and 1e7 are refused for lengths, 0 and 180 for angles.
    // In the third row the value 50 is fine and the offset alone is out of range.
    const struct {
        std::string id, key;
        double value;
        std::optional<double> offset;
        std::string message;
    } cases[] = {
        {r, "width", 0, std::nullopt, "Wymiar musi być dodatni, od 0,000001 do mniej niż 10000000 jednostek."},
        {r, "width", 1e7, std::nullopt, "Wymiar musi być dodatni, od 0,000001 do mniej niż 10000000 jednostek."},
        {r, "width", 50, 1e7, "Nieprawidłowe położenie wymiaru."},
        {r, "bogus", 4, std::nullopt, "Wymiar nie pasuje już do bieżącej geometrii. Wybierz go ponownie."},
        {corner, "angle:1", 180, std::nullopt, "Kąt musi wynosić od 0,001° do 179,999°."},
        {corner, "angle:1", 0, std::nullopt, "Kąt musi wynosić od 0,001° do 179,999°."},
        {r, "link:" + corner, 0, std::nullopt, "Odległość musi być dodatnia, od 0,000001 do mniej niż 10000000 jednostek."},
        {r, "link:" + r, 5, std::nullopt, "Wymiar między obiektami nie pasuje już do rysunku. Zaznacz oba obiekty ponownie."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage([&] { setDimension(project, c.id, c.key, c.value, c.offset); }), c.message) << c.key;
    EXPECT_EQ(thrownMessage([&] { setDimensionOffset(project, r, "edge:9", 3); }), "Wymiar nie pasuje już do bieżącej geometrii.");
    // One comparison after nine refusals is enough, because a stray write by one of them would
    // still show here.
    EXPECT_EQ(project.data(), before);
}

TEST(DrivingDimensions, RotatedRectangleWidth) {
    Project project = Project::blank();
    const std::string r = project.addRect(V(10, 20), 60, 40);
    // The pivot is the rectangle's own corner. The width has to be driven along the turned side,
    // and the height must stay 40.
    project.affine({r}, V(10, 20), 37, 1, 1);
    setDimension(project, r, "width", 75);
    EXPECT_NEAR(dimensionOption(project, r, "width")->value, 75, 1e-8);
    EXPECT_NEAR(dimensionOption(project, r, "height")->value, 40, 1e-8);
}

}  // namespace
}  // namespace qv
