// Deleting the selection, the operations of a CAM run of the tree selection, the row menu and the help.
#include <gtest/gtest.h>

#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "workspace/TreeCommands.h"
#include "workspace/TreeTestSupport.h"

namespace qv::test {

namespace {

// Names in the order the project lists its operations, so comparing the whole list shows both
// which ones are left and that their order held.
std::vector<std::string> operationNames(const Project& project) {
    std::vector<std::string> names;
    for (const Operation& operation : project.operations()) names.push_back(operation.name());
    return names;
}

}  // namespace

// No operation uses object 7, so nothing has to be confirmed.
TEST(DeleteSelection, UnusedObjectGoesWithoutQuestionInOneStep) {
    TreeDesk desk;
    desk.tree.selectShape("7");
    EXPECT_TRUE(deleteSelection(desk.tree));
    EXPECT_TRUE(desk.platform.alerts.shown.empty());
    EXPECT_EQ(desk.project().shape("7"), nullptr);
    EXPECT_EQ(desk.session.history().undoName(), "Usuń zaznaczenie");
    // The canvas must drop the id too, or it would go on naming an object that is gone.
    EXPECT_TRUE(desk.canvas.empty());
    desk.session.undo();
    EXPECT_NE(desk.project().shape("7"), nullptr);
    // After one undo nothing is left to undo, which proves that the deletion was a single step.
    EXPECT_FALSE(desk.session.history().canUndo());
}

// Runs the same deletion twice, first cancelled and then confirmed. The second run does not select
// again, so it relies on the cancelled one leaving the selection alone.
TEST(DeleteSelection, UsedObjectAsksThenDetachesAndUndoRestoresBoth) {
    TreeDesk desk;
    // The project's whole data is kept, so the comparisons after cancel and after undo catch any
    // change, not just a missing object.
    const std::string before = desk.project().data();
    desk.tree.selectShape("1");
    // An answer is an index into the alert's buttons: 0 is "Usuń i odłącz" and 1 is "Anuluj".
    desk.platform.alerts.answers = {1};  // "Anuluj"
    EXPECT_FALSE(deleteSelection(desk.tree));
    ASSERT_EQ(desk.platform.alerts.shown.size(), 1u);
    const AlertRequest& question = desk.platform.alerts.shown[0];
    EXPECT_EQ(question.message, "Obiekt jest używany w obróbce");
    EXPECT_EQ(question.informative,
              "Używają go: „Profil 1”.\n\nMożesz usunąć obiekt i odłączyć go od tych operacji (operacje zostaną; "
              "jeśli któraś zostanie bez geometrii, uzupełnij ją albo usuń). Cofnij (Ctrl+Z) przywraca wszystko.");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Usuń i odłącz", "Anuluj"}));
    EXPECT_EQ(desk.project().data(), before);
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"1"}));
    EXPECT_EQ(desk.tree.selectedRows().size(), 1u);

    desk.platform.alerts.answers = {0};  // "Usuń i odłącz"
    EXPECT_TRUE(deleteSelection(desk.tree));
    EXPECT_EQ(desk.project().shape("1"), nullptr);
    ASSERT_EQ(desk.project().operations()[0].name(), "Profil 1");
    // The operation outlives its only object: it keeps its place and name and is left with no
    // references.
    EXPECT_TRUE(desk.project().operations()[0].refs().empty());
    // One undo brings back both the object and the operation's reference to it, because both
    // changes belong to the same step.
    desk.session.undo();
    EXPECT_EQ(desk.project().data(), before);
}

// The alert holds its text in the source language and Loc::t translates it when it is shown, so
// the quotation marks around the operation names have to change along with the words.
TEST(DeleteSelection, TheOperationsAreQuotedAsTheInterfaceLanguageQuotes) {
    // The closing marks differ as well: English uses “…”, German „…“, and the Polish text „…”.
    for (const auto& [language, expected] : {std::pair<std::string, std::string>{"en", "Used by: “Kieszeń”, “Grawer”.\n\n"},
                                             {"de", "Verwendet von: „Kieszeń“, „Grawer“.\n\n"}}) {
        // Has to live for the whole iteration, since the expectations below call Loc::t again in
        // the same language.
        const LanguageScope scope(language);
        TreeDesk desk;
        desk.tree.selectShapes({"9", "2"}, false);
        desk.platform.alerts.answers = {1};
        deleteSelection(desk.tree);
        ASSERT_EQ(desk.platform.alerts.shown.size(), 1u);
        EXPECT_TRUE(Loc::t(desk.platform.alerts.shown[0].informative).starts_with(expected))
            << Loc::t(desk.platform.alerts.shown[0].informative);
    }
}

// Object 9 is selected before 2, yet "Kieszeń", which works on 2, is named first: the order comes
// from the document and not from the selection.
TEST(DeleteSelection, ObjectsUsedByTwoOperationsNameBothInDocumentOrder) {
    TreeDesk desk;
    desk.tree.selectShapes({"9", "2"}, false);
    desk.platform.alerts.answers = {1};
    deleteSelection(desk.tree);
    ASSERT_EQ(desk.platform.alerts.shown.size(), 1u);
    EXPECT_TRUE(desk.platform.alerts.shown[0].informative.starts_with("Używają go: „Kieszeń”, „Grawer”.\n\n"));
}

// "Profil 1" is the only user of object 1. As it is deleted in the same step, no operation would
// be left without its geometry, and there is nothing to ask.
TEST(DeleteSelection, ObjectTogetherWithItsOnlyOperationGoesWithoutQuestion) {
    TreeDesk desk;
    desk.tree.setSelection({desk.object("1"), &desk.operation(0, 0)});
    EXPECT_TRUE(deleteSelection(desk.tree));
    EXPECT_TRUE(desk.platform.alerts.shown.empty());
    EXPECT_EQ(desk.project().shape("1"), nullptr);
    EXPECT_EQ(operationNames(desk.project()), (std::vector<std::string>{"Kieszeń", "Wiercenie", "Grawer"}));
    // Object and operation share one undo group, so a single undo covers both.
    EXPECT_EQ(desk.session.history().undoGroups(), 1u);
}

// The ids are put straight into the canvas set, so no tree row is selected and the deletion falls
// back to the canvas.
TEST(DeleteSelection, CanvasSelectionCountsOnlyWithoutSelectedRows) {
    TreeDesk desk;
    desk.canvas = {"3", "7"};
    EXPECT_TRUE(deleteSelection(desk.tree));
    EXPECT_EQ(desk.project().shape("3"), nullptr);
    EXPECT_EQ(desk.project().shape("7"), nullptr);

    // Now a row is selected, though a layer is nothing this command deletes. The canvas is filled
    // after setSelection, which writes the canvas selection itself. Object 9 must stay: a selected
    // row rules out the fallback even when it yields nothing to delete.
    desk.tree.setSelection({&desk.layer(0)});
    desk.canvas = {"9"};
    const std::string before = desk.project().data();
    EXPECT_FALSE(deleteSelection(desk.tree));
    EXPECT_EQ(desk.project().data(), before);
    EXPECT_TRUE(desk.platform.alerts.shown.empty());
}

// The rows come from two parts and are given out of document order; removing one operation must
// not make the deletion miss or mistake another.
TEST(DeleteSelection, SeveralOperationsGoInOneStep) {
    TreeDesk desk;
    desk.tree.setSelection({&desk.operation(1, 0), &desk.operation(0, 0), &desk.operation(0, 2)});
    EXPECT_TRUE(deleteSelection(desk.tree));
    EXPECT_EQ(operationNames(desk.project()), (std::vector<std::string>{"Kieszeń"}));
    // Deleting operations leaves their objects in place.
    EXPECT_EQ(desk.project().shapes().size(), 8u);
    EXPECT_EQ(desk.session.history().undoGroups(), 1u);
}

// The selected row decides the scope: an operation row gives that operation, a part row the
// enabled operations of the part, and other rows or none the enabled operations of the whole
// project.
TEST(TreeSelectionOperations, PicksTheOperationThePartOrTheProject) {
    TreeDesk desk;
    // A disabled operation is taken when it is the selected row.
    std::optional<TreeRun> run = treeSelectionOperations(desk.session, &desk.operation(0, 2));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ops.size(), 1u);
    EXPECT_EQ(run->name.text, "Wiercenie");
    // A single operation's name carries no count, so forCounts returns it unchanged.
    EXPECT_EQ(run->name.forCounts(0, 0), "Wiercenie");
    run = treeSelectionOperations(desk.session, &desk.part(0));
    ASSERT_TRUE(run);
    // The part has three operations; the disabled "Wiercenie" is left out here, although it was
    // accepted above as the selected row.
    EXPECT_EQ(run->ops.size(), 2u);
    EXPECT_EQ(run->name.text, "Część „P” · 2 op.");
    // Toolpaths with a refused operation name what was drawn.
    EXPECT_EQ(run->name.forCounts(1, 0), "Część „P” · 1 op.");
    // No row, a root and a layer: none of them stands for an operation or a part, so each means
    // the whole project.
    const TreeItem* elsewhere[] = {nullptr, desk.tree.roots()[1].get(), &desk.layer(0)};
    for (const TreeItem* item : elsewhere) {
        run = treeSelectionOperations(desk.session, item);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->name.text, "Cały projekt · 3 operacje");
        EXPECT_EQ(run->name.forCounts(2, 0), "Cały projekt · 2 operacje");
    }
    EXPECT_TRUE(desk.platform.alerts.shown.empty());
}

// Both scopes return no run when nothing is enabled, and each reports it with its own text.
TEST(TreeSelectionOperations, NothingEnabledIsReported) {
    TreeDesk desk;
    // Turns every operation off and takes the name from the first operation's part, so the message
    // also has to cope with a part without a name.
    ASSERT_TRUE(desk.session.mutate("x", [](Project& p) {
        for (const Operation& operation : p.operations()) put(operation.node(), "Enabled", "false");
        removeAttr(p.operations()[0].part(), "Name");
    }));
    // The part row is looked up after the edit, because an edit rebuilds the tree and an earlier
    // reference could be stale.
    EXPECT_FALSE(treeSelectionOperations(desk.session, &desk.part(0)));
    EXPECT_FALSE(treeSelectionOperations(desk.session, nullptr));
    ASSERT_EQ(desk.platform.alerts.shown.size(), 2u);
    EXPECT_EQ(desk.platform.alerts.shown[0].informative, "Część bez nazwy nie ma włączonych operacji.");
    EXPECT_EQ(desk.platform.alerts.shown[1].informative, "Brak włączonych operacji.");
}

// The menu depends on the kind of row and, for a profile, on the state of its tabs.
TEST(TreeMenu, EntriesFollowTheRow) {
    TreeDesk desk;
    const std::vector<TreeMenuEntry> profile = treeMenuEntries(desk.operation(0, 0));
    ASSERT_EQ(profile.size(), 9u);
    EXPECT_EQ(profile[0], (TreeMenuEntry{"Generuj ścieżki tej operacji", "toolpathsForTreeSelection", ""}));
    EXPECT_EQ(profile[1].title, "G-kod tej operacji (podgląd i zapis)…");
    EXPECT_EQ(profile[2].title, "Symulacja 3D materiału tej operacji");
    // An entry with an empty title takes up an index too, so the positions checked after it count
    // it.
    EXPECT_EQ(profile[4].title, "");
    EXPECT_EQ(profile[7], (TreeMenuEntry{"Mostki: włącz", "toggleTabs", "b"}));
    EXPECT_EQ(profile[8].title, "Mostki mocujące…");
    // A pocket gets one entry fewer than a profile.
    EXPECT_EQ(treeMenuEntries(desk.operation(0, 1)).size(), 8u);

    // Setting TabMethod to "Automatic" turns the tabs on, so entry 7 must then offer to switch
    // them off.
    ASSERT_TRUE(desk.session.mutate("x", [](Project& p) {
        put(ensure(p.operations()[0].node(), "HoldingTabs"), "TabMethod", "Automatic");
    }));
    EXPECT_EQ(treeMenuEntries(desk.operation(0, 0))[7].title, "Mostki: wyłącz");

    const std::vector<TreeMenuEntry> part = treeMenuEntries(desk.part(0));
    ASSERT_EQ(part.size(), 4u);
    EXPECT_EQ(part[0].title, "Generuj ścieżki tej części");
    EXPECT_EQ(part[3].title, "Powiel z obróbką / rozmieść na arkuszu…");
    const std::vector<TreeMenuEntry> root = treeMenuEntries(*desk.tree.roots()[1]);
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[2].title, "Symulacja 3D materiału tej wszystkich operacji");
    // Layers, objects and the first root have no entries at all, not even disabled ones.
    EXPECT_TRUE(treeMenuEntries(desk.layer(0)).empty());
    EXPECT_TRUE(treeMenuEntries(*desk.object("1")).empty());
    EXPECT_TRUE(treeMenuEntries(*desk.tree.roots()[0]).empty());
}

TEST(WorkspaceHelp, SixLinesInOneAlert) {
    TreeDesk desk;
    showWorkspaceHelp(desk.session.services());
    ASSERT_EQ(desk.platform.alerts.shown.size(), 1u);
    const AlertRequest& help = desk.platform.alerts.shown[0];
    EXPECT_EQ(help.message, "Quorvane — sterowanie");
    EXPECT_EQ(help.buttons.size(), 1u);
    // Five line breaks separate six lines, with none after the last.
    EXPECT_EQ(std::count(help.informative.begin(), help.informative.end(), '\n'), 5);
    EXPECT_TRUE(help.informative.ends_with("nie są jeszcze potwierdzone testami."));
}

}  // namespace qv::test
