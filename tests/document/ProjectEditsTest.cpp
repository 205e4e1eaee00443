// Basic edits: new ids, the drawing layer, circles, rectangles, moves, refusals and the project report.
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

using test::drawingWith;
using test::expectRefused;
using test::shapeNode;

using test::circle;

// Layer names in document order; a layer without the attribute gives an empty string, so it still
// counts in the comparisons.
std::vector<std::string> layerNames(const Project& project) {
    std::vector<std::string> names;
    for (xmlNode* layer : elements(child(project.root(), "layers"))) names.push_back(attr(layer, "name").value_or(""));
    return names;
}

TEST(ProjectEdits, NextIDIsTheSmallestFreeDecimalText) {
    // The gap is filled first: 1, 2 and 5 are taken, so the next id is 3 and not 6.
    EXPECT_EQ(drawingWith(circle("1") + circle("2") + circle("5")).nextID(), "3");
    // Ids are compared as text. "01" is not "1", so "1" is still free, and "a" takes no number.
    EXPECT_EQ(drawingWith(circle("01") + circle("a")).nextID(), "1");
    EXPECT_EQ(Project::blank().nextID(), "1");
}

// A blank project already has the layer "Rysunek". With no target layer set, the first new object
// creates "VorelCAM" behind it, and the second one reuses that layer.
TEST(ProjectEdits, NewObjectsGoToTheDefaultLayerAfterTheTemplateLayer) {
    Project project = Project::blank();
    EXPECT_EQ(project.addCircle(V(5, 5, 0), 4), "1");
    EXPECT_EQ(project.addRect(V(0, 0), 30, 20), "2");
    EXPECT_EQ(layerNames(project), (std::vector<std::string>{"Rysunek", "VorelCAM"}));
    EXPECT_EQ(attr(project.drawingLayer(), "color"), "60,180,230");
    EXPECT_TRUE(project.changed());
    // An edit has to raise both flags, the one for unsaved changes and the one for autosave.
    EXPECT_TRUE(project.autosaveDirty);

    ASSERT_EQ(project.shapes().size(), 2u);
    xmlNode* c = project.shapes()[0].node();
    // The exact text is pinned, including the Identity matrix that a new object gets from the
    // start.
    EXPECT_EQ(serializeNode(c), "<circle id=\"1\" c=\"5,5,0\" d=\"4\"><mat m=\"Identity\"/></circle>");
    EXPECT_EQ(project.shapes()[1].layer(), project.shapes()[0].layer());
    // The rectangle is a closed polyline from the given corner, counter-clockwise. Closed stands
    // for the last side, so the first point is not repeated.
    EXPECT_EQ(serializeNode(project.shapes()[1].node()),
              "<pline id=\"2\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>30,0,0</p><p>30,20,0</p>"
              "<p>0,20,0</p></pts></pline>");
}

TEST(ProjectEdits, TargetLayerIsFoundByNameOrCreatedWithItsColour) {
    Project project = Project::blank();
    // No layer has this name yet, so it is created with the colour given here.
    project.targetLayer = TargetLayer{"Otwory", "255,0,0"};
    project.addCircle(V(0, 0), 1);
    EXPECT_EQ(layerNames(project), (std::vector<std::string>{"Rysunek", "Otwory"}));
    EXPECT_EQ(attr(project.shapes()[0].layer(), "color"), "255,0,0");

    // This layer exists, so it is found by name and the colour 9,9,9 is ignored: an existing layer
    // is not repainted.
    project.targetLayer = TargetLayer{"Rysunek", "9,9,9"};
    project.addCircle(V(0, 0), 1);
    EXPECT_EQ(layerNames(project).size(), 2u);
    // The second circle is at index 0, because shapes follow document order and "Rysunek" comes
    // before "Otwory".
    EXPECT_EQ(attr(project.shapes()[0].layer(), "name"), "Rysunek");
    EXPECT_EQ(attr(project.shapes()[0].layer(), "color"), "60,180,230");
}

TEST(ProjectEdits, MoveRewritesTheMatrixAndKeepsTheRestOfTheElement) {
    Project project = drawingWith("<circle id=\"1\" c=\"0,0,0\" d=\"2\" extra=\"k\"><!--note--><mat m=\"Identity\" x=\"y\"/>"
                                  "<Tag>t</Tag></circle>" +
                                  circle("2"));
    // The shift goes into the matrix as its thirteenth and fourteenth numbers; the coordinates of
    // the circle stay as they were. The comment, the foreign attributes and the Tag child must
    // survive in their order.
    project.move({"1"}, 10, -5);
    EXPECT_EQ(serializeNode(shapeNode(project, "1")),
              "<circle id=\"1\" c=\"0,0,0\" d=\"2\" extra=\"k\"><!--note--><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 10 -5 0 1\" "
              "x=\"y\"/><Tag>t</Tag></circle>");
    // Shifts add up on the object already moved: 10 + 0.5 gives 10.5 and -5 + 5 gives 0.
    project.move({"1", "2"}, 0.5, 5);
    EXPECT_EQ(matrix(shapeNode(project, "1"))->at(12), 10.5);
    EXPECT_EQ(matrix(shapeNode(project, "1"))->at(13), 0);
    // An object without mat gets one.
    EXPECT_EQ(attr(child(shapeNode(project, "2"), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 0.5 5 0 1");
}

TEST(ProjectEdits, TranslatingOneShapeKeepsTheViews) {
    Project project = drawingWith(circle("1") + circle("2"));
    // A raw pointer into the project's list of shapes, which would dangle if translateShape
    // rebuilt that list.
    const Shape* view = project.shape("2");
    project.translateShape("2", 0.5, 5);
    // The same address means that the view was kept, so code holding it across a translation can
    // go on using it.
    EXPECT_EQ(view, project.shape("2"));
    // Read through the old pointer, to show that the kept view also sees the new matrix.
    EXPECT_EQ(attr(child(view->node(), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 0.5 5 0 1");
    // The other circle had no matrix and must not be given one.
    EXPECT_EQ(child(shapeNode(project, "1"), "mat"), nullptr);
    EXPECT_TRUE(project.changed());
}

TEST(ProjectEdits, RefusedEditsLeaveTheDocumentUntouched) {
    // Circle 2 has 2 as the last number of its matrix, where a plain transformation has 1, so it
    // cannot be moved.
    Project project = drawingWith(circle("1") + circle("2", "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2\"/>"));
    // Tried against every kind of check, because a test such as "value <= 0" is false for NaN and
    // would let it pass.
    const double nan = std::nan("");
    struct Case {
        std::function<void()> edit;
        std::string message;
    };
    // The limit also applies to sums: a corner at 9e6 with a width of 2e6 ends at 11e6 and is
    // refused, though each number alone is below 1e7. Moving 1 and 2 together is refused because
    // of 2, and then 1 must not have moved either, so all objects have to be checked before the
    // first is changed.
    const std::vector<Case> cases = {
        {[&] { project.addCircle(V(0, 0), 0); }, "Średnica musi być dodatnia."},
        {[&] { project.addCircle(V(0, 0), -1); }, "Średnica musi być dodatnia."},
        {[&] { project.addCircle(V(0, 0), nan); }, "Średnica musi być dodatnia."},
        {[&] { project.addCircle(V(nan, 0), 1); }, "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
        {[&] { project.addRect(V(0, 0), 0, 5); }, "Wymiary muszą być dodatnie."},
        {[&] { project.addRect(V(0, 0), 5, nan); }, "Wymiary muszą być dodatnie."},
        {[&] { project.addRect(V(9e6, 0), 2e6, 5); }, "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
        {[&] { project.move({"1"}, 1e7, 0); }, "Nieprawidłowe przesunięcie."},
        {[&] { project.move({"1"}, 0, nan); }, "Nieprawidłowe przesunięcie."},
        {[&] { project.move({"9"}, 1, 1); }, "Zaznacz obiekt lub operację z geometrią."},
        {[&] { project.move({"1", "2"}, 1, 1); }, "Nieobsługiwana macierz obiektu #2."},
        {[&] { project.translateShape("1", 1e7, 0); }, "Nieprawidłowe przesunięcie."},
        {[&] { project.translateShape("9", 1, 1); }, "Zaznacz obiekt lub operację z geometrią."},
        {[&] { project.translateShape("2", 1, 1); }, "Nieobsługiwana macierz obiektu #2."},
    };
    for (const Case& c : cases) expectRefused(project, c.edit, c.message);
    // A layer the project file could not hold is not added: no layer is left behind without its name.
    const std::string forbidden(forbiddenCharacterMessage);
    // XML 1.0 allows no control characters below the blank except tab, line feed and carriage
    // return. One case has such a character in the name, the other in the colour.
    for (const TargetLayer& layer : {TargetLayer{"a\x07", "1,2,3"}, TargetLayer{"Otwory", "1,2,3\x1f"}}) {
        // Setting the layer is not refused; the check comes when an object is added and the layer
        // would have to be created.
        project.targetLayer = layer;
        expectRefused(project, [&] { project.addCircle(V(0, 0), 1); }, forbidden);
        expectRefused(project, [&] { project.addRect(V(0, 0), 1, 1); }, forbidden);
    }
}

TEST(ProjectEdits, DiagnosticsOfABlankProject) {
    // The full text is pinned, including how empty lists look: the types say "brak", while the two
    // lists of faults just end after the colon.
    const std::string report = Project::blank().diagnostics();
    EXPECT_EQ(report,
              "Typy bez podglądu (zachowane w XML): brak\n"
              "Obiekty: 0\n"
              "Operacje CAM: 0 (włączone: 0)\n"
              "Łuki w poliliniach: 0\n"
              "Obiekty z transformacją: 0\n"
              "Pozycje mostków: 0\n"
              "Brakujące odwołania: \n"
              "Włączone operacje bez geometrii: \n"
              "\n"
              "XML: nieznane elementy są zachowywane. Zapis bez edycji zachowuje oryginalne bajty.\n"
              "Zgodność zapisu po edycji z CamBam 1.0: wymaga testów na Windows.\n"
              "Postprocesor: własny, ograniczony Mach3 / mm; nie importuje .cbpp.");
}

TEST(ProjectEdits, DiagnosticsCountsAndLists) {
    // Each element feeds one of the counts: an unreadable matrix on the line, one arc and a
    // written-out identity matrix on the polyline, a reference to a missing object used twice, and
    // operations that are enabled, disabled and faulty.
    const Project project = drawingWith(
        circle("1") + "<text id=\"2\"/><line id=\"3\"><mat m=\"broken\"/></line>"
                      "<pline id=\"4\"><pts><p b=\"0.5\">0,0</p><p>1,0</p></pts><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>"
                      "</pline><text id=\"5\"/>",
        "<profile><Name>A</Name><primitive><prim>7</prim><prim>1</prim><prim>7</prim></primitive>"
        "<Tabs><HoldingTab/><HoldingTab/></Tabs></profile>"
        "<pocket Enabled=\"false\"><Name>B</Name></pocket><drill Enabled=\"maybe\"><Name>C</Name></drill>"
        "<engrave><Name>D</Name><primitive/></engrave>");
    const std::string report = project.diagnostics();
    std::vector<std::string> lines;
    // The last line has no line break, so the end of the report closes it; start then moves past
    // the size and ends the loop.
    for (size_t start = 0, end; start <= report.size(); start = end + 1) {
        end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        lines.push_back(report.substr(start, end - start));
    }
    // Stops the test before the lines are read by index. Twelve includes the blank line before the
    // closing notes.
    ASSERT_EQ(lines.size(), 12u);
    // Each type is listed once and in alphabetical order, though text occurs twice and comes first
    // in the document.
    EXPECT_EQ(lines[0], "Typy bez podglądu (zachowane w XML): line, text");
    EXPECT_EQ(lines[1], "Obiekty: 5");
    // A and D are enabled. B is switched off, and C has an unreadable flag, which counts as not
    // enabled.
    EXPECT_EQ(lines[2], "Operacje CAM: 4 (włączone: 2)");
    EXPECT_EQ(lines[3], "Łuki w poliliniach: 1");
    // The line with the unreadable matrix counts, the polyline does not: its matrix is the
    // identity, written out in numbers.
    EXPECT_EQ(lines[4], "Obiekty z transformacją: 1");
    EXPECT_EQ(lines[5], "Pozycje mostków: 2");
    // A missing reference appears once for each use, so 7 is listed twice; object 1 exists and is
    // left out.
    EXPECT_EQ(lines[6], "Brakujące odwołania: 7, 7");
    // C has no geometry either, but it does not count as enabled and so is not listed.
    EXPECT_EQ(lines[7], "Włączone operacje bez geometrii: D");
}

// An undo snapshot restored in place brings the tree back and keeps what the file is.
TEST(ProjectEdits, RestoredSnapshotKeepsTheFileIdentity) {
    const std::string bytes = std::string("<?xml version=\"1.0\"?>\n<QuorvaneProject Format=\"1\">") +
                              "<layers><layer name=\"a\"><objects><circle id=\"4\" c=\"0,0,0\" d=\"2\"/></objects>" +
                              "</layer></layers></QuorvaneProject>\n";
    // The path, the format and the migration mark are set by loading, and the target layer is set
    // by hand. None of them may be lost when the tree is replaced.
    Project project(bytes, std::filesystem::path("/tmp/plik.qvx"));
    project.targetLayer = TargetLayer{"Warstwa", "Red"};
    // Taken after the target layer is set and before the circle is added, so restoring must remove
    // exactly that circle.
    const std::string snapshot = project.data();
    const std::string added = project.addCircle(V(5, 5), 3);
    ASSERT_TRUE(project.shape(added));

    project.restoreSnapshot(snapshot);
    // Serialising the restored tree gives the snapshot back byte for byte.
    EXPECT_EQ(project.data(), snapshot);
    EXPECT_FALSE(project.shape(added));
    ASSERT_TRUE(project.shape("4"));
    EXPECT_EQ(project.shape("4")->id(), "4");
    EXPECT_EQ(project.url, std::filesystem::path("/tmp/plik.qvx"));
    EXPECT_EQ(project.sourceFormat, ProjectFormat::quorvane);
    // Still the format number of the file first loaded, not a value worked out anew from the
    // snapshot.
    EXPECT_EQ(project.migratedFrom, 1);
    ASSERT_TRUE(project.targetLayer);
    EXPECT_EQ(project.targetLayer->name, "Warstwa");
    // Restoring does not mark the project as saved.
    EXPECT_TRUE(project.changed());

    // Bytes that do not load change nothing.
    EXPECT_THROW(project.restoreSnapshot("<CADFile><layers>"), CAMError);
    EXPECT_EQ(project.data(), snapshot);
}

// A snapshot is this program's own serialisation: a document that edits made larger than a file may be
// still rolls back, while such a file is refused.
TEST(ProjectEdits, SnapshotsAboveTheFileLimitRestore) {
    // The comment alone is maxBytes long, so with the markup around it the text is above the
    // limit.
    const std::string bytes = "<?xml version=\"1.0\"?>\n<CADFile units=\"Millimeters\"><!--" +
                              std::string(Project::maxBytes, 'x') + "--><layers/></CADFile>\n";
    // The constructor takes the bytes as a file and applies the limit; restoreSnapshot below takes
    // the same bytes without it.
    EXPECT_EQ(test::thrownMessage([&] { Project refused(bytes); }), Project::tooLargeMessage);
    Project project = Project::blank();
    project.restoreSnapshot(bytes);
    // The next checks read through this pointer, so the test must stop here if the root came back
    // empty.
    ASSERT_TRUE(project.root()->children);
    EXPECT_EQ(project.root()->children->type, XML_COMMENT_NODE);
    // The full length shows that the large comment was not cut on the way. xmlStrlen returns an
    // int, hence the cast.
    EXPECT_EQ(xmlStrlen(project.root()->children->content), static_cast<int>(Project::maxBytes));
}

}  // namespace
}  // namespace qv
