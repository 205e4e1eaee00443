// The project tree's rows, icons and expansion after a rebuild, and the selection shared with the canvas.
#include <gtest/gtest.h>

#include "document/Xml.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"
#include "workspace/InspectorRow.h"
#include "workspace/TreeTestSupport.h"

namespace qv::test {

namespace {

// Wraps the given layers in a whole project file. The two parts are the same for each caller: the
// first has no Name attribute and holds a profile "A" and a custom "B", the second has an empty
// name and no operations, so desk.part(0), desk.part(1) and desk.operation(0, 0) and (0, 1) exist
// whatever layers are passed.
std::string layersXML(const std::string& layers) {
    return "<?xml version=\"1.0\"?>\n<CADFile><layers>" + layers + "</layers><parts>"
           "<part><machineops><profile><Name>A</Name></profile><custom><Name>B</Name></custom></machineops></part>"
           "<part Name=\"\"/></parts></CADFile>\n";
}

}  // namespace

TEST(ProjectTree, RebuildOpensRootsAndPartsAndCollapsesLayersEveryTime) {
    TreeDesk desk;
    const auto& roots = desk.tree.roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->title, "Warstwy");
    EXPECT_EQ(roots[1]->title, "Obróbka skrawaniem");
    EXPECT_TRUE(roots[1]->machining);
    // The expanded set is keyed by row address, so the lambda fetches the rows again at each call
    // and holds no pointer across the rebuild between its two uses.
    auto pattern = [&] {
        EXPECT_TRUE(desk.tree.expanded.count(desk.tree.roots()[0].get()));
        EXPECT_TRUE(desk.tree.expanded.count(desk.tree.roots()[1].get()));
        for (const auto& layer : desk.tree.roots()[0]->children) EXPECT_FALSE(desk.tree.expanded.count(layer.get()));
        for (const auto& part : desk.tree.roots()[1]->children) EXPECT_TRUE(desk.tree.expanded.count(part.get()));
    };
    pattern();
    // Departs from the pattern in both directions: picking object 1 opens its layer L1, and the
    // part P is closed by hand. If a rebuild kept either change, the second pattern() would fail.
    desk.tree.selectShape("1");
    desk.tree.setExpanded(&desk.part(0), false);
    EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(0)));
    desk.tree.rebuild();
    pattern();
    EXPECT_TRUE(desk.tree.selectedRows().empty());
    EXPECT_EQ(desk.tree.selectedItem(), nullptr);

    // Objects under their layers and operations under their parts, in document order.
    EXPECT_EQ(desk.layer(0).children.size(), 7u);
    // Index 6 is where the file puts object 10, after 9. Sorting the ids as text would put "10"
    // right after "1" and leave 9 in this place.
    EXPECT_EQ(desk.layer(0).children[6]->title, "Polilinia #10");
    EXPECT_EQ(desk.operation(0, 1).title, "● Kieszeń");
    EXPECT_EQ(desk.operation(1, 0).title, "● Grawer");
}

// The rows the user opened or closed stay so through edits, undo and redo (layers and parts known by their
// element, or after undo by their place and name); another document starts as a rebuild leaves it.
TEST(ProjectTree, EditsUndoAndRedoKeepTheRowsTheUserOpened) {
    TreeDesk desk;
    // Three departures from what a rebuild gives: L2 open, P closed and the machining root closed.
    // The layers root, L1 and Q are left alone, and userPattern checks them too, so a step that
    // opened or closed too much is also noticed.
    desk.tree.setExpanded(&desk.layer(1), true);
    desk.tree.setExpanded(&desk.part(0), false);
    desk.tree.setExpanded(desk.tree.roots()[1].get(), false);
    const auto userPattern = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(desk.tree.expanded.count(desk.tree.roots()[0].get()));
        EXPECT_FALSE(desk.tree.expanded.count(desk.tree.roots()[1].get()));
        EXPECT_FALSE(desk.tree.expanded.count(&desk.layer(0)));
        EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(1)));
        EXPECT_FALSE(desk.tree.expanded.count(&desk.part(0)));
        EXPECT_TRUE(desk.tree.expanded.count(&desk.part(1)));
    };
    // The moved object x lies in L2, the layer opened by hand, so the edit touches the very
    // element whose open state has to last.
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [](Project& p) { p.move({"x"}, 1, 0); }));
    userPattern("edit");
    // Hiding the open layer changes its row's mark, not its name.
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [](Project& p) {
        setAttr(p.shapes().back().layer(), "visible", "true");
    }));
    userPattern("shown");
    // There were two edits, so the first undo takes back the visibility and the second the move.
    // The single redo then brings back the move alone, which leaves the layer's mark at ○ again.
    desk.session.undo();
    userPattern("undo");
    desk.session.undo();
    userPattern("second undo");
    desk.session.redo();
    userPattern("redo");

    desk.project().setChanged(false);
    // The second file has the same bytes as the first, so place and name match for each row. The
    // open rows must still not carry over: the three checks below are the reverse of userPattern.
    desk.openFile("inny.cb", treeProject());
    EXPECT_TRUE(desk.tree.expanded.count(desk.tree.roots()[1].get()));
    EXPECT_FALSE(desk.tree.expanded.count(&desk.layer(1)));
    EXPECT_TRUE(desk.tree.expanded.count(&desk.part(0)));
}

TEST(ProjectTree, TitlesMarksAndIcons) {
    TreeDesk desk(layersXML("<layer name=\"Ukryta\" visible=\"false\"/><layer name=\"Wielka\" visible=\"False\"/>"
                            "<layer/><layer name=\"\"><objects><arc id=\"5\"/><rect id=\"6\"/><circle id=\"7\"/>"
                            "</objects></layer>"));
    EXPECT_EQ(desk.layer(0).title, "○ Ukryta");
    EXPECT_TRUE(treeCellStyle(desk.layer(0)).dimmed);
    // "False" with a capital does not hide a layer: the mark stays ● and the row is not dimmed,
    // while the lower-case "false" of the first layer gives ○.
    EXPECT_EQ(desk.layer(1).title, "● Wielka");
    EXPECT_FALSE(treeCellStyle(desk.layer(1)).dimmed);
    EXPECT_EQ(desk.layer(2).title, "● (bez nazwy)");
    EXPECT_EQ(desk.layer(3).title, "● (bez nazwy)");
    EXPECT_EQ(desk.part(0).title, "Część");
    EXPECT_EQ(desk.part(1).title, "");

    EXPECT_EQ(treeCellStyle(*desk.layer(3).children[0]).symbol, "point.topleft.down.to.point.bottomright.curvepath");
    EXPECT_EQ(treeCellStyle(*desk.layer(3).children[1]).symbol, "rectangle");
    EXPECT_EQ(treeCellStyle(*desk.layer(3).children[2]).symbol, "circle");
    EXPECT_EQ(treeCellStyle(desk.operation(0, 0)).symbol, "square.dashed");
    EXPECT_EQ(treeCellStyle(desk.operation(0, 1)).symbol, "gearshape");
    EXPECT_EQ(treeCellStyle(desk.part(0)).symbol, "shippingbox");
    EXPECT_EQ(treeCellStyle(desk.part(0)).tint, TreeTint::teal);
    EXPECT_EQ(treeCellStyle(*desk.tree.roots()[1]).symbol, "gearshape.2");
    EXPECT_EQ(treeCellStyle(*desk.tree.roots()[0]).symbol, "square.3.layers.3d.down.right");
}

// A layer the program names itself and keeps that name in the file (the two-sided frame's layer, which the
// program finds the frame by, and the scripts' layer) shows in the interface language, in the tree and in the
// inspector's heading; the user's own layer names show as they are.
TEST(ProjectTree, LayersTheProgramNamesShowInTheInterfaceLanguage) {
    TreeDesk desk(layersXML("<layer name=\"Ramka dwustronna\"/><layer name=\"Skrypt\"/><layer name=\"Moja\"/>"));
    EXPECT_TRUE(desk.layer(0).fixedTitle);
    EXPECT_TRUE(desk.layer(1).fixedTitle);
    EXPECT_FALSE(desk.layer(2).fixedTitle);
    const ToolSnapshot tools;
    for (size_t i = 0; i < 3; ++i) {
        // The layer is passed both as the one selected row and as the row selected last. Its
        // heading counts as a name for index 2 alone, the user's "Moja"; the other two have fixed
        // titles that the interface language decides.
        const InspectorContent content = inspectorContent(&desk.project(), {&desk.layer(i)}, &desk.layer(i), tools);
        EXPECT_EQ(content.headingIsName, i == 2) << content.heading;
    }
}

TEST(ProjectTree, DisabledOperationIsMarkedDimmedAndTertiaryUntilEnabled) {
    TreeDesk desk;
    const TreeItem& drill = desk.operation(0, 2);
    EXPECT_EQ(drill.title, "○ Wiercenie");
    TreeCellStyle style = treeCellStyle(drill);
    EXPECT_EQ(style.symbol, "smallcircle.filled.circle");
    EXPECT_EQ(style.tint, TreeTint::tertiary);
    EXPECT_TRUE(style.dimmed);
    // The edit goes through the element held by the row. Afterwards the row is looked up by its
    // place again, and the reference taken before the edit is not read any more.
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [&](Project&) { put(drill.operation->node(), "Enabled", "true"); }));
    EXPECT_EQ(desk.operation(0, 2).title, "● Wiercenie");
    style = treeCellStyle(desk.operation(0, 2));
    EXPECT_EQ(style.tint, TreeTint::orange);
    EXPECT_FALSE(style.dimmed);
}

TEST(ProjectTree, LayerColourNeedsThreeNumbers) {
    // A colour is split at commas, and blanks and empty fields are dropped, so " 255\t,0 ,, 0 "
    // still gives the three numbers 255, 0 and 0. Each is divided by 255 without an upper limit
    // (510 gives 2), a fourth number does not become the alpha, and fewer than three numbers give
    // no colour.
    const struct {
        const char* color;
        std::optional<Color> expected;
    } cases[] = {
        {"255, 0, 0", Color{1, 0, 0, 1}},
        {"255,0,0", Color{1, 0, 0, 1}},
        {" 255\t,0 ,, 0 ", Color{1, 0, 0, 1}},
        {"255,0,0,40", Color{1, 0, 0, 1}},
        {"510,0,0", Color{2, 0, 0, 1}},
        {"255,0", std::nullopt},
        {"red", std::nullopt},
        {"255;0;0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        TreeDesk desk(layersXML(std::string("<layer name=\"a\" color=\"") + row.color + "\"/>"));
        EXPECT_EQ(layerColor(desk.layer(0).layer), row.expected) << row.color;
        // A layer whose colour was read is tinted with its own colour; one whose text gives no
        // colour falls back to blue.
        EXPECT_EQ(treeCellStyle(desk.layer(0)).tint, row.expected ? TreeTint::own : TreeTint::blue) << row.color;
    }
}

TEST(ProjectTree, RebuildWithoutProjectKeepsTheTree) {
    TreeDesk desk;
    // The address is kept only to show that the same row object is still there. Nothing is read
    // through it once the project is gone.
    const TreeItem* root = desk.tree.roots()[0].get();
    desk.session.setProject(nullptr);
    EXPECT_FALSE(desk.tree.rebuild());
    EXPECT_EQ(desk.tree.roots()[0].get(), root);
}

TEST(TreeSelection, ClickAndShiftClickKeepThePickOrder) {
    TreeDesk desk;
    desk.tree.selectShape("7");
    // The second argument extends the selection. The pick order becomes 7, 3, while the rows are
    // listed as the tree shows them, 3 before 7.
    desk.tree.selectShape("3", true);
    EXPECT_EQ(desk.tree.selectionOrder, (std::vector<std::string>{"7", "3"}));
    EXPECT_EQ(desk.selectedTitles(), (std::vector<std::string>{"Polilinia #3", "Polilinia #7"}));
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"3", "7"}));
    // Extending with an id that is already picked takes it out again, so 3 alone remains in the
    // pick order, the rows and the canvas.
    desk.tree.selectShape("7", true);
    EXPECT_EQ(desk.tree.selectionOrder, (std::vector<std::string>{"3"}));
    EXPECT_EQ(desk.selectedTitles(), (std::vector<std::string>{"Polilinia #3"}));
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"3"}));
    // An id without an object changes only the pick order.
    desk.tree.selectShape("99");
    EXPECT_EQ(desk.tree.selectionOrder, (std::vector<std::string>{"99"}));
    EXPECT_EQ(desk.selectedTitles(), (std::vector<std::string>{"Polilinia #3"}));
}

TEST(TreeSelection, RowsComeInDisplayOrderWhateverTheOrderPicked) {
    TreeDesk desk;
    const TreeItem* l1 = &desk.layer(0);
    const TreeItem* l2 = &desk.layer(1);
    const TreeItem* first = desk.object("1");
    const TreeItem* tenth = desk.object("10");
    const TreeItem* hidden = desk.object("x");
    const TreeItem* profile = &desk.operation(0, 0);
    const TreeItem* engrave = &desk.operation(1, 0);
    const std::vector<std::string> shown = {"● L1", "Polilinia #1", "Polilinia #10", "○ L2", "Polilinia #x",
                                            "● Profil 1", "● Grawer"};
    // The same seven rows are passed in display order, reversed and mixed. The result must be the
    // same list each time: a layer before its objects, the layers before the operations, and P's
    // operation before Q's.
    for (const std::vector<const TreeItem*>& picked :
         {std::vector<const TreeItem*>{l1, first, tenth, l2, hidden, profile, engrave},
          std::vector<const TreeItem*>{engrave, profile, hidden, l2, tenth, first, l1},
          std::vector<const TreeItem*>{first, l1, tenth, hidden, l2, engrave, profile}}) {
        desk.tree.setSelection(picked);
        EXPECT_EQ(desk.selectedTitles(), shown);
    }
}

TEST(TreeSelection, RubberBandSortsIdsNumericallyAndExpandsWithoutScrolling) {
    TreeDesk desk;
    desk.tree.selectShapes({"10", "x", "2", "9"}, false);
    // Ids that are numbers go by value, 2, 9, 10, where text order would start with 10. The id
    // "x", which is not a number, comes last.
    EXPECT_EQ(desk.tree.selectionOrder, (std::vector<std::string>{"2", "9", "10", "x"}));
    EXPECT_EQ(desk.tree.selectedRows().size(), 4u);
    EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(0)));
    EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(1)));
    EXPECT_EQ(desk.tree.scrollTarget, nullptr);
    // Object 2 is picked already, so it keeps its place and is not taken out as a shift-click
    // would do. Object 1 is added at the end rather than sorted in: four rows become five.
    desk.tree.selectShapes({"1", "2"}, true);
    EXPECT_EQ(desk.tree.selectionOrder, (std::vector<std::string>{"2", "9", "10", "x", "1"}));
    EXPECT_EQ(desk.tree.selectedRows().size(), 5u);

    // The operation selected meanwhile is dropped by an empty, non-extending selection.
    desk.tree.selectOperation(desk.operation(0, 0).operation->node());
    desk.tree.selectShapes({}, false);
    EXPECT_TRUE(desk.tree.selectedRows().empty());
    EXPECT_TRUE(desk.canvas.empty());
}

TEST(TreeSelection, SelectShapeOpensTheCollapsedLayerAndScrolls) {
    TreeDesk desk;
    // L2 must be closed at the start, or the check that the selection opened it would pass without
    // showing anything.
    ASSERT_FALSE(desk.tree.expanded.count(&desk.layer(1)));
    desk.tree.selectShape("x");
    EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(1)));
    EXPECT_EQ(desk.tree.scrollTarget, desk.object("x"));
    EXPECT_EQ(desk.tree.selectedItem(), desk.object("x"));
}

TEST(TreeSelection, RowsDecideTheCanvasSelection) {
    TreeDesk desk;
    // An operation row stands on the canvas for its source objects, here 2 and 10 of the pocket. A
    // layer row stands for the objects in it, and a part row for none.
    desk.tree.setSelection({&desk.operation(0, 1)});
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"10", "2"}));
    desk.tree.setSelection({&desk.layer(0)});
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"1", "10", "2", "3", "4", "7", "9"}));
    desk.tree.setSelection({&desk.part(0)});
    EXPECT_TRUE(desk.canvas.empty());
    // Object x comes from its own row and 9 from the engraving's source, while the part adds
    // nothing.
    desk.tree.setSelection({&desk.part(0), desk.object("x"), &desk.operation(1, 0)});
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"9", "x"}));
    // The objects the rows name themselves: an operation row's source objects are not among them.
    EXPECT_EQ(desk.tree.selectedObjectIDs(), ShapeIDSet{"x"});
    desk.tree.setSelection({&desk.layer(0), desk.object("x"), &desk.operation(1, 0)});
    EXPECT_EQ(desk.tree.selectedObjectIDs(), (ShapeIDSet{"1", "10", "2", "3", "4", "7", "9", "x"}));
    // No row was named as the one selected last, so the last of the list is taken, and the
    // session's selected item points at the same operation.
    EXPECT_EQ(desk.tree.selectedItem(), &desk.operation(1, 0));
    EXPECT_EQ(desk.session.selectedItem().operation, desk.operation(1, 0).operation->node());
}

TEST(TreeSelection, EditsReselectOperationsAndObjectsButNotLayers) {
    TreeDesk desk;
    desk.tree.selectOperation(desk.operation(0, 1).operation->node());
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [](Project& p) {
        // The operations are counted through the whole project, so index 1 is the pocket, the
        // second operation of P.
        put(p.operations()[1].node(), "StepOver", "0.4");
    }));
    ASSERT_NE(desk.tree.selectedItem(), nullptr);
    EXPECT_EQ(desk.tree.selectedItem()->title, "● Kieszeń");
    EXPECT_TRUE(desk.tree.expanded.count(&desk.part(0)));

    // The layer is named as the row selected last. After the edit nothing is selected, not even
    // object 1, which was picked along with it.
    desk.tree.setSelection({&desk.layer(0), desk.object("1")}, &desk.layer(0));
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [](Project& p) { setAttr(p.shapes()[0].layer(), "color", "1,2,3"); }));
    EXPECT_TRUE(desk.tree.selectedRows().empty());

    desk.tree.selectShape("4");
    desk.tree.selectShape("7", true);
    ASSERT_TRUE(desk.session.mutate("Zmiana parametru", [](Project& p) { p.move({"4", "7"}, 1, 0); }));
    // Both objects were picked and moved, but only 7, the last in the pick order, is selected
    // again after the edit.
    EXPECT_EQ(desk.selectedTitles(), (std::vector<std::string>{"Polilinia #7"}));

    desk.session.undo();
    EXPECT_TRUE(desk.tree.selectedRows().empty());
    EXPECT_TRUE(desk.canvas.empty());
}

// A refused edit puts the document back byte for byte: the selected rows (layer, object and operation rows
// alike), the row selected last, the open layers and the canvas selection all stay.
TEST(TreeSelection, ARefusedEditKeepsTheSelection) {
    TreeDesk desk;
    const auto refused = [&desk] {
        // The objects are moved before the throw, so the document has already changed when the
        // edit is refused and has to be put back. The error does not leave mutate; it shows as the
        // result false.
        EXPECT_FALSE(desk.session.mutate("Odmowa", [](Project& p) {
            p.move({"1", "x"}, 5, 0);
            throw CAMError("Odmowa.");
        }));
    };
    // This pick opens L2 and sets the pick order to x. The setSelection after it leaves both as
    // they are, which the checks below rely on.
    desk.tree.selectShape("x");
    desk.tree.setSelection({&desk.layer(0), desk.object("x"), &desk.operation(0, 1)}, desk.object("x"));
    // No selected row stands for object 3, so a canvas selection worked out again from the rows
    // would lose it.
    desk.canvas.insert("3");  // picked on the canvas alone
    const ShapeIDSet canvas = desk.canvas;
    refused();
    EXPECT_EQ(desk.selectedTitles(), (std::vector<std::string>{"● L1", "Polilinia #x", "● Kieszeń"}));
    ASSERT_NE(desk.tree.selectedItem(), nullptr);
    EXPECT_EQ(desk.tree.selectedItem(), desk.object("x"));
    EXPECT_EQ(desk.session.selectedItem().shapeID, std::optional<std::string>("x"));
    EXPECT_TRUE(desk.tree.expanded.count(&desk.layer(1)));
    EXPECT_EQ(desk.canvas, canvas);
    EXPECT_EQ(desk.tree.selectionOrder, std::vector<std::string>{"x"});

    desk.tree.selectOperation(desk.operation(1, 0).operation->node());
    refused();
    ASSERT_NE(desk.tree.selectedItem(), nullptr);
    EXPECT_EQ(desk.tree.selectedItem(), &desk.operation(1, 0));
    EXPECT_EQ(desk.session.selectedItem().operation, desk.operation(1, 0).operation->node());
    EXPECT_EQ(desk.canvas, ShapeIDSet{"9"});
}

TEST(TreeSelection, SelectOperationFindsAnElementAtTheSamePlace) {
    TreeDesk desk;
    // A copy of the document: its element at the same place selects the live operation.
    Project copy(desk.project().data());
    // The element belongs to another document, so its address cannot match. Its place does:
    // operation 2 is the third in P, the drilling.
    desk.tree.selectOperation(copy.operations()[2].node());
    ASSERT_NE(desk.tree.selectedItem(), nullptr);
    EXPECT_EQ(desk.tree.selectedItem()->title, "○ Wiercenie");
    EXPECT_EQ(desk.tree.scrollTarget, desk.tree.selectedItem());
    // A detached element matches nothing.
    xmlNode* gone = desk.project().operations()[0].node();
    // With the profile out of the document, its old place is taken by the pocket, and that must
    // not count as a match. The pointer is used after the detach, so the detached element has to
    // stay allocated.
    ASSERT_TRUE(desk.session.mutate("Usuń", [&](Project& p) {
        p.detach(gone);
        p.reload();
    }));
    // Clears what is selected first, so that an empty result comes from the failed search and not
    // from an earlier state.
    desk.tree.setSelection({});
    desk.tree.selectOperation(gone);
    EXPECT_TRUE(desk.tree.selectedRows().empty());
}

}  // namespace qv::test
