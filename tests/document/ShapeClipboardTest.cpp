// The shape clipboard text: copy and paste round trips and the refusal of anything else.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::circle;
using test::drawingWith;
using test::expectRefused;
using test::shapeNode;

// Copies shapes to text, pastes them back and compares the resulting elements, then feeds in texts
// that must be refused. shapesXML() wraps the chosen elements in one QuorvaneShapes root;
// pasteShapes() reads such text, gives each object a new id, adds the shift to its matrix and
// returns the new ids. Ids 1, 2 and 4 are used here, leaving 3 as a gap, and the objects cover an
// Identity matrix, an explicit one and none at all.
const std::string kObjects =
    "<circle id=\"1\" c=\"5,5,0\" d=\"4\"><!--VorelCAM.Dimension.v1:diameter--><mat m=\"Identity\"/></circle>"
    "<pline id=\"2\" Closed=\"true\"><pts><p b=\"0.5\">0,0,0</p><p>1,0,0</p><p>1,1,0</p></pts>"
    "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 2 3 0 1\"/></pline>"
    "<circle id=\"4\" c=\"0,0,0\" d=\"1\"/>";

TEST(ShapeClipboard, CopyThenPasteGivesShiftedCopiesUnderFreeIds) {
    Project project = drawingWith(kObjects);
    // The order of the request does not matter: the text lists shapes in document order and leaves
    // out the unknown 9.
    const auto text = project.shapesXML({"2", "1", "9"});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "<QuorvaneShapes>" + serializeNode(shapeNode(project, "1")) + serializeNode(shapeNode(project, "2")) +
                         "</QuorvaneShapes>");
    // With no known id there is no text at all, rather than an empty wrapper.
    EXPECT_FALSE(project.shapesXML({"9"}).has_value());
    EXPECT_FALSE(project.changed());

    // New ids fill gaps first: 3 is free between 2 and 4, then comes 5.
    EXPECT_EQ(project.pasteShapes(*text, 10, 20), (std::vector<std::string>{"3", "5"}));
    ASSERT_EQ(project.shapes().size(), 5u);
    EXPECT_TRUE(project.changed());
    // Pasted objects go to the drawing layer with their geometry and markers; only the translation moves.
    EXPECT_EQ(attr(shapeNode(project, "3")->parent->parent, "name"), "VorelCAM");
    EXPECT_EQ(serializeNode(shapeNode(project, "3")),
              "<circle id=\"3\" c=\"5,5,0\" d=\"4\"><!--VorelCAM.Dimension.v1:diameter-->"
              "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 10 20 0 1\"/></circle>");
    // The source translation (2, 3) plus the shift (10, 20).
    EXPECT_EQ(attr(child(shapeNode(project, "5"), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 12 23 0 1");
    // vertices() gives the points before the matrix, so source and copy agree although they are
    // drawn apart.
    EXPECT_EQ(project.shapes()[4].vertices(), project.shapes()[1].vertices());

    // Into another project, in place; an object without mat gets an explicit matrix.
    Project other = Project::blank();
    // The comment and loose text around the object are skipped, and id 7 becomes 1, the first free
    // id in the blank project.
    EXPECT_EQ(other.pasteShapes("<QuorvaneShapes>\n <!-- c --><circle id=\"7\" c=\"1,1,0\" d=\"1\"/>text</QuorvaneShapes>", 0, 0),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(attr(child(shapeNode(other, "1"), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
}

TEST(ShapeClipboard, NamespacedObjectsRoundTrip) {
    // The prefix is declared only on the root, so the copied text has to carry the declaration to
    // be readable elsewhere.
    Project project(
        "<CADFile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><layers><layer name=\"L\"><objects>"
        "<entity xsi:type=\"Region\" id=\"1\"><OuterCurve Closed=\"true\"><pts><p>0,0,0</p><p>4,0,0</p><p>4,4,0</p>"
        "</pts></OuterCurve></entity></objects></layer></layers></CADFile>");
    const std::string text = *project.shapesXML({"1"});
    const std::vector<std::string> ids = project.pasteShapes(text, 1, 1);
    ASSERT_EQ(ids.size(), 1u);
    const Project reread(project.data());
    ASSERT_EQ(reread.shapes().size(), 2u);
    EXPECT_EQ(attr(reread.shapes()[1].node(), "xsi:type"), "Region");
    EXPECT_EQ(reread.shapes()[1].vertices(), reread.shapes()[0].vertices());
    // In a project whose root does not declare the prefix, the pasted element declares it itself.
    Project blank = Project::blank();
    blank.pasteShapes(text, 0, 0);
    xmlNode* entity = blank.shapes()[0].node();
    ASSERT_NE(entity->nsDef, nullptr);
    // Finding the text at position 0 means that the element starts with this tag.
    EXPECT_EQ(serializeNode(entity).rfind("<entity xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"Region\"", 0), 0u);
}

TEST(ShapeClipboard, TheDeepestObjectsAllowedCopyPasteAndReadBack) {
    // The circle stands five levels down, so its subtree reaches the deepest level a document may have.
    Project project = drawingWith(circle("1", test::nestedElements(maxXmlDepth - 5)));
    const std::string text = *project.shapesXML({"1"});
    EXPECT_EQ(project.pasteShapes(text, 1, 0), (std::vector<std::string>{"2"}));
    // Copies stand as deep as their sources, so duplicate() must accept the deepest level too.
    EXPECT_EQ(project.duplicate({"1", "2"}, 0, 1), (std::vector<std::string>{"3", "4"}));
    const Project reread(project.data());
    ASSERT_EQ(reread.shapes().size(), 4u);
    EXPECT_EQ(serializeNode(child(reread.shapes()[3].node(), "n")), serializeNode(child(shapeNode(project, "1"), "n")));

    // A clipboard whose objects would stand deeper than that once pasted is refused as too deep.
    const std::string deeper = "<QuorvaneShapes>" + circle("1", test::nestedElements(maxXmlDepth - 4)) + "</QuorvaneShapes>";
    // In the clipboard the circle sits under one wrapper instead of four ancestors, so the limit
    // there is three levels lower: 256 - 3 = 253. Here the circle is on level 2 and 252 more
    // follow, which reaches 254.
    expectRefused(project, [&] { project.pasteShapes(deeper, 0, 0); },
                  "Błąd XML w wierszu 1: elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 253).");
    expectRefused(project, [&] { project.pasteShapes("<QuorvaneShapes>" + test::nestedElements(100'000) + "</QuorvaneShapes>", 0, 0); },
                  "Błąd XML w wierszu 1: elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 253).");
}

TEST(ShapeClipboard, RefusedTextsChangeNothing) {
    Project project = drawingWith(kObjects);
    const std::string none = "Schowek nie zawiera obiektów Quorvane.";
    const std::string matrix = "Nieprawidłowa macierz w schowku.";
    const std::string good = "<circle id=\"1\" c=\"0,0,0\" d=\"1\"/>";
    auto wrap = [](const std::string& inner) { return "<QuorvaneShapes>" + inner + "</QuorvaneShapes>"; };
    // One wrong element beside a good circle refuses the whole text. The matrix rows fail in turn
    // for having 15 numbers, a letter, nan, an x of 9,999,995 that the shift of 5 takes to
    // 10,000,000, and a z of 1e7.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", none},
        {"<Other>" + good + "</Other>", none},
        {wrap(""), none},
        {wrap("<!-- only a comment -->"), none},
        {wrap(good) + "<extra/>", none},
        {wrap(good + "<layer name=\"x\"><objects/></layer>"), none},
        {wrap(good + "<profile><Name>x</Name></profile>"), none},
        {wrap("<circle d=\"1\">\xff</circle>"), none},
        {"<!DOCTYPE QuorvaneShapes [<!ENTITY e \"x\">]>" + wrap(good), "Dokumenty z DTD lub encjami zewnętrznymi nie są obsługiwane."},
        {wrap(good + "<circle><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0\"/></circle>"), matrix},
        {wrap(good + "<circle><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 x 0 1\"/></circle>"), matrix},
        {wrap(good + "<circle><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 nan 0 1\"/></circle>"), matrix},
        {wrap(good + "<circle><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 9999995 0 0 1\"/></circle>"), matrix},
        {wrap(good + "<circle><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 1e7 1\"/></circle>"), matrix},
    };
    // text is a structured binding, which not every compiler lets a lambda capture through a plain
    // &, so it is captured by name.
    for (const auto& [text, message] : cases) expectRefused(project, [&, &text = text] { project.pasteShapes(text, 5, 0); }, message);
    expectRefused(project, [&] { project.pasteShapes(wrap(good), std::nan(""), 0); }, "Nieprawidłowe przesunięcie.");
    // One byte over the limit; the size message shows that length is checked before content.
    expectRefused(project, [&] { project.pasteShapes(std::string(Project::maxBytes + 1, ' '), 0, 0); },
                  "Zawartość schowka jest większa niż 50 MB.");
    EXPECT_EQ(project.shapes().size(), 3u);
}

}  // namespace
}  // namespace qv
