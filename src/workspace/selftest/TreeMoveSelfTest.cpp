// Self-test suite of tree drag and drop: operation order, objects onto layers, refused drops and undo.
#include "workspace/selftest/TreeMoveSelfTest.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentSession.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/selftest/SelfTestChecks.h"
#include "tools/selftest/SampleTools.h"
#include "workspace/TreeDrop.h"
#include "workspace/TreeItem.h"

namespace qv {

namespace {

// Four operations A … D on four squares in the part "P1", one operation E in the part "P2", and the
// layers "L1" (the squares) and "L2" (one circle).
const char* const fourOperations =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
    "<layer name=\"L1\" color=\"0,0,0\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>5,0,0</p><p>5,5,0</p></pts></pline>"
    "<pline id=\"2\" Closed=\"true\"><pts><p>10,0,0</p><p>15,0,0</p><p>15,5,0</p></pts></pline>"
    "<pline id=\"3\" Closed=\"true\"><pts><p>20,0,0</p><p>25,0,0</p><p>25,5,0</p></pts></pline>"
    "<pline id=\"4\" Closed=\"true\"><pts><p>30,0,0</p><p>35,0,0</p><p>35,5,0</p></pts></pline>"
    "</objects></layer><layer name=\"L2\"><objects><circle id=\"5\" c=\"50,0,0\" d=\"4\"/></objects></layer>"
    "</layers><parts><part Name=\"P1\"><machineops>"
    "<profile><Name>A</Name><primitive><prim>1</prim></primitive></profile>"
    "<profile><Name>B</Name><primitive><prim>2</prim></primitive></profile>"
    "<profile><Name>C</Name><primitive><prim>3</prim></primitive></profile>"
    "<profile><Name>D</Name><primitive><prim>4</prim></primitive></profile>"
    "</machineops></part><part Name=\"P2\"><machineops>"
    "<drill><Name>E</Name><primitive><prim>5</prim></primitive></drill>"
    "</machineops></part></parts></CADFile>\n";

// A session on headless services with a tree over its project.
struct Desk {
    // The order of these members matters: the session is built from the platform's services and
    // the settings, and the tree from the session and canvas, so each must be declared after what
    // it uses.
    HeadlessPlatform platform;
    Settings settings{std::filesystem::temp_directory_path() / "quorvane-tree-move-unused" / "settings.json"};
    DocumentSession session{platform.services(), settings};
    // Handed to the tree as its set of selected shapes; after objects are dropped, a check expects
    // exactly the moved ids here.
    ShapeIDSet canvas;
    ProjectTree tree{session, canvas};

    explicit Desk(Project project) {
        // The session needs its project before the tree is rebuilt, or there would be no rows to
        // index. Nothing below calls rebuild() again, so checks that read rows after a drop or an
        // undo rely on the tree following the session.
        session.setProject(std::make_unique<Project>(std::move(project)));
        tree.followSession();
        tree.rebuild();
    }
    Project& project() { return *session.project(); }
    // Root 0 holds the layers and root 1 the machining; the row helpers below depend on that
    // order.
    const TreeItem& layersRoot() { return *tree.roots()[0]; }
    const TreeItem& machiningRoot() { return *tree.roots()[1]; }
    const TreeItem& part(size_t i) { return *machiningRoot().children.at(i); }
    const TreeItem& layer(size_t i) { return *layersRoot().children.at(i); }
    // The names of the operations of a part, in order, joined by commas.
    std::string order(size_t partIndex = 0) {
        // Reads the rows of the tree rather than the project's XML, so a tree left stale after a
        // change fails the check as well. For fourOperations, part 0 starts as "A,B,C,D" and part
        // 1 as "E".
        std::string names;
        for (const auto& item : part(partIndex).children)
            names += (names.empty() ? "" : ",") + item->operation->name();
        return names;
    }
    // Drags the rows' texts onto the place and drops them when the place accepts them.
    bool drop(const std::vector<std::string>& texts, const TreeItem* item, int childIndex) {
        // A childIndex of -1 means dropping onto the row itself, while 0 or more names a gap
        // between its children. Without a target the result is false and accept is not called.
        const std::optional<TreeDrop::Target> target = TreeDrop::validate(texts, item, childIndex);
        return target && TreeDrop::accept(tree, texts, *target);
    }
    // A row that cannot be dragged yields "" here; checks that need to see the refusal itself call
    // TreeDrop::dragText directly.
    std::string dragText(const TreeItem& item) { return TreeDrop::dragText(project(), item).value_or(""); }
};

}  // namespace

// Each block, and each row of the reorder table, builds its own Desk, so edits and undo history do
// not carry over. Within a block the checks build on one another and their order matters.
std::int64_t runTreeMoveTests() {
    SuiteChecks checks("TreeMove", "TreeMove: ");

    {
        // A 10 mm square with a profile and a 4 mm circle with a spiral-milled drilling, in one part.
        Project project = Project::blank();
        const std::string square = project.addRect(V(0, 0), 10, 10);
        const std::string circle = project.addCircle(V(20, 0), 4);
        createOperation(project, "profile", {square}, CAMSettings{}, false, sampleTools());
        // Created second, so the drilling is child 1 of the part and moving it to index 0 really
        // changes the order.
        createOperation(project, "drill", {circle}, CAMSettings{}, false, sampleTools(), "SpiralMill_CW");
        // The local project is moved from here on, so later access goes through desk.project();
        // the ids stay usable because they are separate strings.
        Desk desk(std::move(project));
        const TreeItem& drilling = *desk.part(0).children.at(1);
        // The drag text is made from the row before the drop runs, and the row reference is not
        // used afterwards, when the tree may have been rebuilt.
        checks.check(desk.drop({desk.dragText(drilling)}, &desk.part(0), 0) &&
                         desk.project().operations().front().kind() == "drill",
                     "drilling moved to index 0 comes before the profile");
        checks.check(desk.tree.selectedItem() && desk.tree.selectedItem()->operation &&
                         desk.tree.selectedItem()->operation->kind() == "drill",
                     "the moved operation is selected after the drop");
        xmlNode* drill = desk.project().operations().front().node();
        xmlNode* part = desk.project().operations().front().part();
        // Calls moveOperations directly, where -1 means the end of the part; TreeDrop refuses -1
        // on a part row. The drilling is first after the drop above, so becoming last proves a
        // move.
        desk.session.mutate("Kolejność operacji", [&](Project& p) { moveOperations(p, {drill}, part, -1); });
        checks.check(desk.project().operations().back().kind() == "drill", "index -1 makes the drilling the last operation");

        xmlNode* grawer = appendElement(child(desk.project().root(), "layers"), "layer");
        setAttr(grawer, "name", "Grawer");
        appendElement(grawer, "objects");
        // The layer was appended straight to the XML, so the project is reloaded to take it in
        // before a shape moves there. The grawer node is used again afterwards and has to survive
        // the reload.
        desk.project().reload();
        desk.session.mutate("Przenieś na warstwę", [&](Project& p) { moveShapes(p, {circle}, grawer); });
        const Shape* moved = desk.project().shape(circle);
        checks.check(moved && attr(moved->layer(), "name") == std::optional<std::string>("Grawer"),
                     "the circle moved to layer Grawer keeps its id");
        // Compares the whole list, so a lost, repeated or additional reference fails, not only a
        // changed one.
        checks.check(desk.project().operations().back().refs() == std::vector<std::string>{circle},
                     "the drilling still names the moved circle alone");
    }

    // The index counts gaps in the order before the drag, with the dragged row still in place. B
    // is child 1 and gap 3 lies between C and D; once B is taken out that gap becomes position 2,
    // giving A,C,B,D. Gap 4 is the end, and D moving up to 0 needs no shift.
    const struct {
        const char* name;
        const char* what;
        size_t dragged;
        int index;
        const char* order;
    } reorders[] = {
        {"B between C and D gives A,C,B,D", "B between C and D", 1, 3, "A,C,B,D"},
        {"B at the end gives A,C,D,B", "B at the end", 1, 4, "A,C,D,B"},
        {"D at index 0 gives D,A,B,C", "D at index 0", 3, 0, "D,A,B,C"},
    };
    for (const auto& row : reorders) {
        Desk desk{Project(fourOperations)};
        const std::string text = desk.dragText(*desk.part(0).children.at(row.dragged));
        checks.check(desk.drop({text}, &desk.part(0), row.index) && desk.order() == row.order, row.name);
        desk.session.undo();
        // The redo name shows that the undone step was the reorder, and canUndo() being false
        // shows that the drop recorded one step and no more. This holds only because the Desk is
        // new for each row.
        checks.check(desk.order() == "A,B,C,D" && desk.session.history().redoName() == "Kolejność operacji" &&
                         !desk.session.history().canUndo(),
                     std::string("one undo step Kolejność operacji restores A,B,C,D after ") + row.what);
    }

    {
        Desk desk{Project(fourOperations)};
        checks.check(!TreeDrop::validate({"op:0"}, &desk.part(0), -1), "operations dropped onto a part row are refused");
        const TreeItem& e = *desk.part(1).children.at(0);
        // "op:1" is B, as operations are numbered from zero. E is child 0 of the second part, so a
        // drop onto it becomes that part with index 0. validate only works out the target, so the
        // real drop below starts from the same state.
        checks.check(TreeDrop::validate({"op:1"}, &e, -1) == TreeDrop::Target{&desk.part(1), 0},
                     "operations dropped onto an operation land before it in its part");
        checks.check(desk.drop({"op:1"}, &e, -1) && desk.order(0) == "A,C,D" && desk.order(1) == "B,E",
                     "an operation dropped onto another part's operation moves into that part");
    }
    {
        Desk desk{Project(fourOperations)};
        const TreeItem& circle = *desk.layer(1).children.at(0);
        // The target is the layer with index -1: unlike operations, objects are given no position
        // among their new neighbours.
        checks.check(TreeDrop::validate({"shape:1", "shape:2"}, &circle, -1) == TreeDrop::Target{&desk.layer(1), -1},
                     "objects dropped onto an object land on its layer");
        // Shape 5 is the circle that was on L2 from the start, so sharing its layer node proves
        // that both objects arrived.
        checks.check(desk.drop({"shape:1", "shape:2"}, &circle, -1) && desk.project().shape("1")->layer() ==
                         desk.project().shape("5")->layer() && desk.project().shape("2")->layer() ==
                         desk.project().shape("5")->layer() && desk.canvas == ShapeIDSet{"1", "2"},
                     "objects dropped onto an object move to its layer and stay selected");
        desk.session.undo();
        checks.check(desk.project().shape("1")->layer() != desk.project().shape("5")->layer() &&
                         desk.session.history().redoName() == "Przenieś na warstwę",
                     "undo puts the objects back on their layer in one step");
        // Rows are looked up afresh, since the drop and the undo may have rebuilt the tree. The
        // nullptr entry stands for a drop on no row at all.
        const TreeItem* refused[] = {&desk.part(0), desk.part(0).children.at(0).get(), &desk.layersRoot(), nullptr};
        bool none = true;
        for (const TreeItem* target : refused) none = none && !TreeDrop::validate({"shape:1"}, target, -1);
        // Index 0 of the part is a place where an operation is accepted, so the refusal here
        // depends on what is dragged.
        checks.check(none && !TreeDrop::validate({"shape:1"}, &desk.part(0), 0),
                     "objects dropped onto a part, an operation or the Warstwy root are refused");
        const std::vector<std::string> mixed = {"op:0", "shape:1"};
        // Several of these places accept one of the two kinds alone, such as gap 0 of a part for
        // an operation or an object's row for objects, so it is the mixture that must be refused.
        const TreeDrop::Target places[] = {{&desk.part(0), 0}, {&desk.part(0), -1}, {&desk.layer(0), -1},
                                           {desk.layer(0).children.at(0).get(), -1},
                                           {desk.part(0).children.at(0).get(), -1}, {&desk.machiningRoot(), 0}};
        none = true;
        for (const auto& place : places) none = none && !TreeDrop::validate(mixed, place.item, place.childIndex);
        checks.check(none, "an operation dragged together with an object is refused everywhere");
        checks.check(!TreeDrop::dragText(desk.project(), desk.layer(0)) && !TreeDrop::dragText(desk.project(), desk.part(0)) &&
                         !TreeDrop::dragText(desk.project(), desk.layersRoot()) &&
                         !TreeDrop::dragText(desk.project(), desk.machiningRoot()),
                     "layer, part and root rows cannot be dragged");
        // The texts cover a non-number, an index beyond the five operations (0 to 4) and a
        // negative one. Comparing the project's data catches a change made even though the drop
        // reported false.
        const std::string before = desk.project().data();
        checks.check(!desk.drop({"op:x", "op:99", "op:-1"}, &desk.part(0), 0) && desk.project().data() == before,
                     "operation texts that name no operation change nothing");
    }
    return checks.passed();
}

}  // namespace qv
