// Moving single polyline points: text kept around the moved point, no-op moves, structure refusals.
#include <gtest/gtest.h>

#include <string>

#include "../document/EditTestSupport.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/VertexEditing.h"

namespace qv {
namespace {

using test::drawingWith;
using test::expectRefused;
using test::shapeNode;

// Looks the shape up again on each call, so a node taken after an edit is the current one even if
// the edit replaced the element. The index is not checked here; callers pass a point they know
// exists.
xmlNode* point(const Project& project, const std::string& id, size_t index) {
    return elements(child(shapeNode(project, id), "pts"))[index];
}

TEST(VertexEditing, TextSplitByACommentIsReadWholeAndRewrittenInTheFirstPart) {
    // The comment splits the second point's text into "10," and "0,0"; neither part is a full
    // coordinate, so they must be joined to give 10,0,0.
    Project project = drawingWith("<pline id=\"1\" Closed=\"false\"><pts><p>0,0,0</p><p>10,<!--c-->0,0</p>"
                                  "<p b=\"0.50\">10,10,0</p></pts></pline>");
    const std::vector<VertexHandle> handles = vertexHandles(project, "1");
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[1].local, V(10, 0, 0));
    // Negative zero must come out as "0", and 0.1 with 17 significant digits so that it reads back
    // as the same double. With nullopt for the bulge, the point gains no b attribute.
    setVertexLocal(project, "1", 1, V(-0.0, 0.1, 0), std::nullopt);
    EXPECT_EQ(serializeNode(point(project, "1", 1)), "<p>0,0.10000000000000001,0<!--c--></p>");

    // The same place, or a bulge equal in value, changes nothing at all.
    project.setChanged(false);
    // The whole document is compared as text, so even rewriting b="0.50" as "0.5" would count as a
    // change. The flag was cleared just above, so the earlier move cannot hide or fake a result.
    const std::string before = serializeXml(project.xml());
    setVertexLocal(project, "1", 2, V(10, 10, 0), 0.5);
    setVertexWorld(project, "1", 0, V(0, 0));
    EXPECT_EQ(serializeXml(project.xml()), before);
    EXPECT_FALSE(project.changed());

    // An explicit zero differs from nullopt: it replaces the stored 0.5, and the attribute stays,
    // with the value "0".
    setVertexLocal(project, "1", 2, V(10, 10, 0), 0);
    EXPECT_EQ(attr(point(project, "1", 2), "b"), "0");
    EXPECT_TRUE(project.changed());
}

TEST(VertexEditing, LinesBecomePlainPolylinesKeepingTheirClosedFlag) {
    // The first line has no Closed attribute and the second has one plus a w attribute, which
    // covers both the default and what is dropped in the conversion.
    Project project = drawingWith("<line id=\"1\"><pts><p>0,0,0</p><p>5,0,0</p></pts></line>"
                                  "<line id=\"2\" Closed=\"true\" w=\"1\"><pts><p>0,0,0</p><p>5,0,0</p><p>5,5,0</p></pts></line>");
    setVertexLocal(project, "1", 1, V(6, 0), std::nullopt);
    setVertexWorld(project, "2", 2, V(5, 6));
    // A missing Closed is written out as "false".
    EXPECT_EQ(serializeNode(shapeNode(project, "1")),
              "<pline id=\"1\" Closed=\"false\"><pts><p>0,0,0</p><p>6,0,0</p></pts></pline>");
    // Closed="true" survives, while w="1" does not carry over to the new element.
    EXPECT_EQ(serializeNode(shapeNode(project, "2")),
              "<pline id=\"2\" Closed=\"true\"><pts><p>0,0,0</p><p>5,0,0</p><p>5,6,0</p></pts></pline>");
}

TEST(VertexEditing, UnsupportedPointListsAreRefused) {
    std::string many;
    // The points are distinct and well formed, so their number, 100001, is what gets this list
    // refused.
    for (int i = 0; i < 100'001; ++i) many += "<p>" + std::to_string(i) + ",0</p>";
    const std::string message = "Nieobsługiwana struktura punktów polilinii.";
    // The minimum depends on the closed flag: two points are enough for an open polyline but not
    // for a closed one. The other cases are a foreign element among the points, an element inside
    // a point, no list at all and too many points.
    for (const std::string& object :
         {std::string("<pline id=\"1\"><pts><p>0,0</p></pts></pline>"),
          std::string("<pline id=\"1\" Closed=\"true\"><pts><p>0,0</p><p>1,0</p></pts></pline>"),
          std::string("<pline id=\"1\"><pts><p>0,0</p><q>1,0</q></pts></pline>"),
          std::string("<pline id=\"1\"><pts><p>0,0</p><p>1,0<b/></p></pts></pline>"),
          std::string("<pline id=\"1\"/>"), "<pline id=\"1\"><pts>" + many + "</pts></pline>"}) {
        // A new project for each object, since they all use id 1.
        Project project = drawingWith(object);
        expectRefused(project, [&] { vertexHandles(project, "1"); }, message);
        // The polyline without a list has no point 0, yet the structure message is expected, so
        // the structure must be checked before the index.
        expectRefused(project, [&] { setVertexLocal(project, "1", 0, V(0, 1), std::nullopt); }, message);
    }
}

TEST(VertexEditing, RefusalsNameTheirCause) {
    // Each shape carries one fault or none: 3 has a bulge that is not a number, and the matrix of
    // 4 ends in a translation of 1 along Z, lifting its flat points off the plane. The tab names
    // parent 5, which is not drawn here, so it must not block edits of the others.
    Project project = drawingWith(
        "<pline id=\"1\"><pts><p>0,0</p><p b=\"1\">10,0</p><p>10,10</p></pts></pline>"
        "<circle id=\"2\" c=\"0,0,0\" d=\"2\"/>"
        "<pline id=\"3\"><pts><p>0,0</p><p b=\"x\">1,0</p></pts></pline>"
        "<pline id=\"4\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1\"/><pts><p>0,0</p><p>1,0</p></pts></pline>",
        "<profile><Tabs><HoldingTab><ParentEntityID>5</ParentEntityID></HoldingTab></Tabs></profile>");
    expectRefused(project, [&] { vertexHandles(project, "9"); }, "Nie znaleziono obiektu #9.");
    expectRefused(project, [&] { vertexHandles(project, "2"); },
                  "Uchwyty wierzchołków obsługują polilinie. Typ circle pozostaje bez zmian.");
    expectRefused(project, [&] { vertexHandles(project, "3"); }, "Nieprawidłowe współrzędne lub łuk polilinii.");
    expectRefused(project, [&] { vertexHandles(project, "4"); }, "Kontur musi leżeć na płaszczyźnie Z=0.");
    // Onto the neighbour across an arc: the ends would meet.
    expectRefused(project, [&] { setVertexLocal(project, "1", 2, V(10, 0), std::nullopt); },
                  "Zmiana zwinęłaby odcinek lub łuk do punktu. Wierzchołek nie został zmieniony.");
    // 1e7 is a finite number, so it is the size of the coordinate that is refused. The world and
    // local setters word this differently, as the 1e9 case below shows.
    expectRefused(project, [&] { setVertexWorld(project, "1", 1, V(1e7, 0)); },
                  "Nowy punkt musi mieć skończone współrzędne XY i Z=0.");
    // The index is signed, so a negative one has to be caught before it is used to reach a point.
    expectRefused(project, [&] { setVertexLocal(project, "1", -1, V(1, 1), std::nullopt); },
                  "Nieprawidłowy indeks wierzchołka.");
    // A height off the plane is refused, not silently flattened to zero.
    expectRefused(project, [&] { setVertexLocal(project, "1", 0, V(1, 1, 0.5), std::nullopt); },
                  "Nowy wierzchołek musi pozostać na płaszczyźnie Z=0.");
    expectRefused(project, [&] { setVertexLocal(project, "1", 0, V(1e9, 1), std::nullopt); },
                  "Nowy wierzchołek wymaga skończonych współrzędnych.");

    // Here the tab's parent id matches the polyline, unlike in the drawing above, so the tab now
    // blocks the edit.
    Project tabbed = drawingWith("<pline id=\"5\"><pts><p>0,0</p><p>1,0</p></pts></pline>",
                                 "<profile><Tabs><HoldingTab><ParentEntityID>5</ParentEntityID></HoldingTab></Tabs></profile>");
    // The preview refuses too, so a caller learns about the saved tabs before trying to commit.
    expectRefused(tabbed, [&] { previewVertexLocal(tabbed, "5", 0, V(0, 1), std::nullopt); },
                  "Kontur #5 ma zapisane pozycje mostków. Przed zmianą wierzchołków jawnie wyczyść pozycje w Obróbka → "
                  "Mostki mocujące. Geometria i mostki nie zostały zmienione.");
}

TEST(VertexEditing, ArcElementsWithAPointListPreviewButDoNotCommit) {
    Project project = drawingWith("<arc id=\"1\" p=\"0,0,0\" r=\"10\" s=\"0\" w=\"90\"><pts><p>10,0,0</p>"
                                  "<p>0,10,0</p></pts></arc>");
    // The preview works from the point list and accepts the arc element; the moved point is read
    // from the preview's own element, not from the project.
    const VertexPreview preview = previewVertexLocal(project, "1", 1, V(0, 12), std::nullopt);
    EXPECT_EQ(vertexCoordinateText(elements(child(preview.element.node(), "pts"))[1]), "0,12,0");
    // The very move that was just previewed is refused on commit because of the element's type, so
    // a successful preview does not promise that the edit can be stored.
    expectRefused(project, [&] { setVertexLocal(project, "1", 1, V(0, 12), std::nullopt); },
                  "Uchwyty wierzchołków obsługują polilinie. Typ arc pozostaje bez zmian.");
}

}  // namespace
}  // namespace qv
