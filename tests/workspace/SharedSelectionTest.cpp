// One selection for tree and canvas: edits that select new objects select them in both, Delete takes what
// is shown selected, and ids of removed objects never select the object that later reuses the id.
#include <gtest/gtest.h>

#include <functional>

#include "app/EditCommands.h"
#include "canvas/CanvasState.h"
#include "canvas/DraftingCommands.h"
#include "threed/ReliefCache.h"
#include "workspace/TreeCommands.h"
#include "workspace/TreeTestSupport.h"

namespace qv::test {

namespace {

// The tree of TreeDesk with the edit and drafting commands over the canvas, wired as the main window
// wires them: an edit's outcome is selected through the tree, drafted figures too.
struct Desk : TreeDesk {
    CanvasState canvasState;
    ReliefCache reliefs;
    EditCommands edits{session};
    DraftingCommands drafting{session, canvasState, reliefs};

    Desk() {
        drafting.makeDraftBar();
        drafting.hooks.shapesSelected = [this](const ShapeIDSet& ids) { tree.selectShapes(ids, false); };
    }
    EditContext context() const {
        EditContext context;
        context.canvasSelection.insert(canvas.begin(), canvas.end());
        if (session.selectedItem().shapeID) context.treeShapes.push_back(*session.selectedItem().shapeID);
        return context;
    }
    void apply(const EditOutcome& outcome) {
        if (outcome.select) tree.showSelection(*outcome.select);
    }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const TreeItem* row : tree.selectedRows())
            if (row->shape) ids.push_back(row->shape->id());
        return ids;
    }
};

}  // namespace

// Each edit starts with object 3 selected and must end with its new objects selected in both views.
TEST(SharedSelection, NewObjectsAreSelectedInTreeAndCanvasAndDeleteTakesThem) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(Desk&)> edit;  // the new ids
    };
    const std::vector<Case> cases = {
        {"paste",
         [](Desk& desk) {
             desk.apply(desk.edits.copy(desk.context()));
             const EditOutcome outcome = desk.edits.paste();
             desk.apply(outcome);
             return outcome.select.value_or(std::vector<std::string>{});
         }},
        {"duplicate",
         [](Desk& desk) {
             desk.platform.form.answers.push_back(std::vector<std::string>{"10", "0"});
             const EditOutcome outcome = desk.edits.duplicateShapes(desk.context());
             desk.apply(outcome);
             return outcome.select.value_or(std::vector<std::string>{});
         }},
        {"drafted rectangle",
         [](Desk& desk) {
             desk.drafting.commitDraft({DraftCommand::Rectangle{V(100, 100), 20, 10}});
             return std::vector<std::string>{desk.project().shapes().back().id()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.tree.selectShape("3");
        const std::vector<std::string> made = c.edit(desk);
        // Ids are reused smallest first: the new object is 5, the first free one.
        ASSERT_EQ(made, std::vector<std::string>{"5"});
        EXPECT_EQ(desk.rowIDs(), made);
        EXPECT_EQ(desk.canvas, ShapeIDSet{"5"});
        EXPECT_EQ(desk.session.selectedItem().shapeID, std::optional<std::string>("5"));
        ASSERT_TRUE(deleteSelection(desk.tree));
        EXPECT_EQ(desk.project().shape("5"), nullptr);
        EXPECT_NE(desk.project().shape("3"), nullptr);
    }
}

TEST(SharedSelection, RowsThatStandForTheSameObjectsStay) {
    Desk desk;
    const TreeItem& pocket = desk.operation(0, 1);  // "Kieszeń" on 2 and 10
    const std::string title = pocket.title;
    desk.tree.setSelection({&pocket});
    ASSERT_EQ(desk.canvas, (ShapeIDSet{"2", "10"}));
    desk.platform.form.answers.push_back(std::vector<std::string>{"5", "0"});
    desk.apply(desk.edits.moveSelection(desk.context()));
    ASSERT_EQ(desk.tree.selectedRows().size(), 1u);
    EXPECT_EQ(desk.tree.selectedItem()->title, title);  // the operation row again, after the rebuild
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"2", "10"}));
    // Select all: the object rows, every object of a shown layer.
    desk.apply(desk.edits.selectAll());
    EXPECT_EQ(desk.rowIDs(), (std::vector<std::string>{"1", "2", "3", "4", "7", "9", "10"}));
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"1", "2", "3", "4", "7", "9", "10"}));
}

TEST(SharedSelection, RemovedIdsLeaveTheSelectionBeforeALaterEditReusesThem) {
    Desk desk;
    desk.tree.selectShapes({"3", "7"}, false);
    // An edit that removes object 3 and selects nothing itself.
    ASSERT_TRUE(desk.session.mutate("Usuń", [](Project& project) { project.removeShapesDetaching({"3"}); }));
    EXPECT_EQ(desk.canvas, ShapeIDSet{"7"});
    EXPECT_EQ(desk.tree.selectionOrder, std::vector<std::string>{"7"});
    // The next object takes id 3; it is not selected by the old one's id.
    std::string made;
    ASSERT_TRUE(desk.session.mutate("Dodaj", [&made](Project& project) { made = project.addRect(V(0, 0), 5, 5); }));
    ASSERT_EQ(made, "3");
    EXPECT_EQ(desk.canvas, ShapeIDSet{"7"});
    EXPECT_EQ(desk.rowIDs(), std::vector<std::string>{"7"});  // the row selected last, selected again
    EXPECT_EQ(desk.tree.selectionOrder, std::vector<std::string>{"7"});
}

TEST(SharedSelection, SessionForgetsARemovedObjectWithoutATree) {
    SessionFixture fixture;
    fixture.session.setProject(std::make_unique<Project>(treeProject()));
    fixture.session.selectTreeItem({nullptr, "3", nullptr});
    std::optional<SessionSelection> reselected;
    fixture.session.reselect = [&reselected](const SessionSelection& selection) { reselected = selection; };
    ASSERT_TRUE(fixture.session.mutate("Usuń", [](Project& project) { project.removeShapesDetaching({"3"}); }));
    EXPECT_FALSE(reselected);
    EXPECT_FALSE(fixture.session.selectedItem().shapeID);
    // An object that stays is selected again.
    fixture.session.selectTreeItem({nullptr, "7", nullptr});
    ASSERT_TRUE(fixture.session.mutate("Przesuń", [](Project& project) { project.move({"7"}, 1, 0); }));
    ASSERT_TRUE(reselected);
    EXPECT_EQ(reselected->shapeID, std::optional<std::string>("7"));
}

}  // namespace qv::test
