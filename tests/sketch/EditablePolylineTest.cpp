// The editable polyline view: reading, normalising CamBam primitives and writing vertices back.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/EditablePolyline.h"

namespace qv {
namespace {

// Reads shapes into a vertex list with sketchPolyline, writes lists back with writeSketchPolyline
// and turns arc, rect and line nodes into pline nodes with normalisePolylineNode. Drawings that
// need exact XML come from projectWith, which puts the given objects into one layer. Results are
// compared as stored text wherever digits, attributes or the order of child nodes matter. Refused
// writes are followed by a comparison of the whole project text.
Project projectWith(const std::string& objects) {
    return Project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)" + objects +
                   R"(</objects></layer></layers></CADFile>)");
}

// Takes the text of the p elements as stored, so number formatting and a repeated closing point
// stay visible instead of being hidden by the parsed view.
std::vector<std::string> pointTexts(const Project& project, const std::string& id) {
    std::vector<std::string> out;
    for (xmlNode* p : elements(child(project.shape(id)->node(), "pts"))) out.push_back(stringValue(p));
    return out;
}

TEST(EditablePolylineTest, ReadsRectanglesAndExplicitClosure) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    const SketchPolyline view = sketchPolyline(project, rect);
    EXPECT_EQ(view.vertices.size(), 4u);
    EXPECT_FALSE(view.explicitClosure);
    EXPECT_EQ(view.scale, 1);

    const std::string repeated = project.addPolyline({V(0, 0), V(10, 0), V(10, 10), V(0, 0)}, true);
    const SketchPolyline closed = sketchPolyline(project, repeated);
    // Four points are stored, the last equal to the first. The view drops the repeat and remembers
    // it in explicitClosure.
    EXPECT_EQ(closed.vertices.size(), 3u);
    EXPECT_TRUE(closed.explicitClosure);
    // With true the first point is repeated at the end, so three vertices become four stored
    // points and the original form survives a read and a write.
    writeSketchPolyline(project, repeated, closed.vertices, true, {});
    EXPECT_EQ(pointTexts(project, repeated), (std::vector<std::string>{"0,0,0", "10,0,0", "10,10,0", "0,0,0"}));

    // Three stored points, the last on the first: too few to count as a repeated closing point.
    const std::string three = project.addPolyline({V(0, 0), V(10, 0), V(0, 0)}, true);
    EXPECT_FALSE(sketchPolyline(project, three).explicitClosure);
}

TEST(EditablePolylineTest, MatricesMustBeFlatUniformSimilarities) {
    Project project = Project::blank();
    const std::string stretched = project.addRect(V(0, 0), 10, 10);
    project.affine({stretched}, V(0, 0), 0, 2, 1);
    EXPECT_EQ(test::thrownMessage([&] { sketchPolyline(project, stretched); }),
              "Obiekt po nierównomiernym skalowaniu — zaokrąglenie wymaga jednakowej skali X i Y.");
    const std::string turned = project.addRect(V(0, 0), 10, 10);
    project.affine({turned}, V(3, 4), 30, 2, 2);
    // The turned matrix is stored in the document's number form, ten significant digits.
    EXPECT_NEAR(sketchPolyline(project, turned).scale, 2, 1e-9);
    const std::string mirrored = project.addRect(V(0, 0), 10, 10);
    // Mirroring gives factors -1 and 1. Their sizes are equal, so this still counts as a uniform
    // scale, unlike 2 and 1 above.
    project.affine({mirrored}, V(0, 0), 0, -1, 1);
    EXPECT_NO_THROW(sketchPolyline(project, mirrored));

    // The 0.1 ties X and Z together, so the matrix no longer keeps the drawing flat in XY.
    Project tilted = projectWith(R"(<pline id="1" Closed="false"><mat m="1 0 0.1 0 0 1 0 0 0 0 1 0 0 0 0 1"/>)"
                                 R"(<pts><p>0,0,0</p><p>1,0,0</p></pts></pline>)");
    EXPECT_EQ(test::thrownMessage([&] { sketchPolyline(tilted, "1"); }), "Obiekt wymaga płaskiej macierzy XY.");
    const std::string circle = project.addCircle(V(0, 0), 4);
    EXPECT_EQ(test::thrownMessage([&] { sketchPolyline(project, circle); }),
              "Narzędzie działa na poliliniach (prostokąt, kontur, linia).");
}

TEST(EditablePolylineTest, SavedTabsRefuseInTheirOwnWords) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    xmlNode* tabs = ensure(ensure(ensure(ensure(ensure(project.root(), "parts"), "part"), "machineops"), "mop"), "Tabs");
    put(ensure(tabs, "tab"), "ParentEntityID", rect);
    // The tab nodes were put straight into the XML tree, so the project is marked as changed and
    // reloaded before the shape is read.
    project.setChanged(true);
    project.reload();
    EXPECT_EQ(test::thrownMessage([&] { sketchPolyline(project, rect); }),
              "Kontur #" + rect +
                  " ma zapisane pozycje mostków. Najpierw je wyczyść (Obróbka skrawaniem → Mostki mocujące).");
}

TEST(EditablePolylineTest, SavedTabsAreFoundUnderTheDeepestNestingAllowed) {
    // An operation five levels down whose Tag reaches the deepest level a document may have, and saved
    // tabs as deep as they can stand below it.
    const size_t below = maxXmlDepth - 7;
    std::string deepTabs;
    for (size_t i = 0; i < below; ++i) deepTabs += "<Tabs>";
    // Counting the root as level 1, the operation is level 5 and its outer Tabs level 6. With
    // maxXmlDepth - 7 more levels inside, this element lands exactly on maxXmlDepth.
    deepTabs += "<ParentEntityID>7</ParentEntityID>";
    for (size_t i = 0; i < below; ++i) deepTabs += "</Tabs>";
    const Project project("<CADFile><layers/><parts><part><machineops><profile><Tag>" +
                          test::nestedElements(maxXmlDepth - 6) + "</Tag><Tabs>" + deepTabs +
                          "</Tabs></profile></machineops></part></parts></CADFile>");
    EXPECT_EQ(savedTabParents(project), (std::unordered_set<std::string>{"7"}));
}

TEST(EditablePolylineTest, WritesSeventeenDigitsAndRefusesWildValues) {
    Project project = Project::blank();
    const std::string line = project.addPolyline({V(0, 0), V(1, 1)}, false);
    // The fourth number of a vertex is its bulge. Negative zero must come out as plain 0, and 0.1
    // shows its seventeen significant digits.
    writeSketchPolyline(project, line, {V(0.1, -0.0, 0, 0.25), V(2, 3, -0.0)}, false, {});
    EXPECT_EQ(pointTexts(project, line), (std::vector<std::string>{"0.10000000000000001,0,0", "2,3,0"}));
    EXPECT_EQ(attr(elements(child(project.shape(line)->node(), "pts"))[0], "b"), "0.25");

    const std::string before = project.data();
    // One vertex each with a bulge, a coordinate, a NaN and an infinity that must be refused. The
    // valid vertex in front of it must not reach the document either.
    for (const V& wild : {V(0, 0, 0, 1e6), V(1e9, 0), V(NAN, 0), V(0, 0, INFINITY)}) {
        EXPECT_EQ(test::thrownMessage([&] { writeSketchPolyline(project, line, {V(0, 0), wild}, false, {}); }),
                  "Nieprawidłowy wynik geometrii.");
    }
    EXPECT_EQ(test::thrownMessage([&] { writeSketchPolyline(project, "404", {V(0, 0), V(1, 0)}, false, {}); }),
              "Brak obiektu.");
    EXPECT_EQ(project.data(), before);
}

TEST(EditablePolylineTest, NormalisesCamBamPrimitivesKeepingTheRest) {
    Project project = projectWith(
        R"(<arc id="1" vendor="keep" p="0,0,0" r="10" s="0" w="90"><mat m="Identity"/><!--note--></arc>)"
        R"(<rect id="2" Closed="false" p="1,2,0" w="3" h="4"><mat m="Identity"/></rect>)"
        R"(<line id="3"><pts><p>0,0,0</p><p>5,0,0</p></pts></line>)");
    xmlNode* arc = project.shape("1")->node();
    normalisePolylineNode(arc);
    // The 90° arc of radius 10 starts at (10,0) and ends at (0,10), with bulge tan(90° / 4) =
    // 0.4142. The arc's own attributes go, while the unknown attribute, the matrix and the comment
    // stay in place.
    EXPECT_EQ(serializeElement(arc), R"(<pline id="1" vendor="keep" Closed="false"><mat m="Identity"/><!--note-->)"
                                     R"(<pts><p b="0.41421356237309503">10,0,0</p><p>0,10,0</p></pts></pline>)");
    xmlNode* rect = project.shape("2")->node();
    normalisePolylineNode(rect);
    // A rectangle becomes closed even though its node said Closed="false". Its corners run from
    // (1,2) by the width 3 and height 4 to (4,6).
    EXPECT_EQ(serializeElement(rect), R"(<pline id="2" Closed="true"><mat m="Identity"/><pts><p>1,2,0</p>)"
                                      R"(<p>4,2,0</p><p>4,6,0</p><p>1,6,0</p></pts></pline>)");
    xmlNode* line = project.shape("3")->node();
    normalisePolylineNode(line);
    // The line node had no Closed attribute, so it has to be given one that says the contour is
    // open.
    EXPECT_EQ(attr(line, "Closed"), "false");
    EXPECT_EQ(nodeName(line), "pline");
}

TEST(EditablePolylineTest, MarkersAreReKeyedKeepingTheirOffsetsOnly) {
    Project project = projectWith(
        R"(<pline id="1" Closed="false"><!--VorelCAM.Dimension.v1:edge:1;off=-1.5;val=7--><pts><p>0,0,0</p>)"
        R"(<p>1,0,0</p></pts><!--VorelCAM.Dimension.v1:link:7;off=2;val=30--><!--plain note-->)"
        R"(<!--VorelCAM.Dimension.v1:angle:1--><!--VorelCAM.Dimension.v1:bad key--></pline>)");
    std::vector<std::string> seen;
    writeSketchPolyline(project, "1", {V(0, 0), V(2, 0)}, false, [&](const std::string& key) -> std::optional<std::string> {
        seen.push_back(key);
        // Returning no key removes the marker; returning a key keeps it under that key.
        if (key == "angle:1") return std::nullopt;
        return key;
    });
    // Links to other objects are not offered to the mapping and keep their value.
    EXPECT_EQ(seen, (std::vector<std::string>{"edge:1", "angle:1"}));
    // edge:1 keeps its offset of -1.5 but loses the stored value 7, while the link keeps its 30.
    // The marker with the unreadable key was never offered to the mapping and stays as it was.
    EXPECT_EQ(serializeElement(project.shape("1")->node()),
              R"(<pline id="1" Closed="false"><!--VorelCAM.Dimension.v1:edge:1;off=-1.5--><pts><p>0,0,0</p>)"
              R"(<p>2,0,0</p></pts><!--VorelCAM.Dimension.v1:link:7;off=2;val=30--><!--plain note-->)"
              R"(<!--VorelCAM.Dimension.v1:bad key--></pline>)");

    // A key that no marker can hold stops the write before anything changes.
    const std::string before = project.data();
    EXPECT_EQ(test::thrownMessage([&] {
                  writeSketchPolyline(project, "1", {V(0, 0), V(3, 0)}, false,
                                      [](const std::string&) { return std::optional<std::string>("edge-1"); });
              }),
              "Nieobsługiwany wymiar.");
    EXPECT_EQ(project.data(), before);
}

}  // namespace
}  // namespace qv
