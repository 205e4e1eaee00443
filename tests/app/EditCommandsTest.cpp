// The typed drawing edits, the layer and operation switches and the shape clipboard commands, answered
// through the scripted form and the headless clipboard.
#include <gtest/gtest.h>

#include <cmath>

#include "app/EditCommands.h"
#include "app/SessionTestSupport.h"
#include "document/EditTestSupport.h"
#include "document/DisplayUnit.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Xml.h"

namespace qv::test {
namespace {

// A square 0..10 (id 1, used by a profile with a saved holding tab) and a circle of diameter 10 at
// (30, 0) on layer A; circles on a hidden layer ("false") and on a layer marked "FALSE".
const std::string kDrawing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\"><layers>"
    "<layer name=\"A\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts></pline>"
    "<circle id=\"2\" c=\"30,0,0\" d=\"10\"><mat m=\"Identity\"/></circle></objects></layer>"
    "<layer name=\"B\" color=\"1,2,3\" visible=\"false\"><objects><circle id=\"3\" c=\"0,50,0\" d=\"4\"><mat m=\"Identity\"/></circle></objects></layer>"
    "<layer name=\"C\" color=\"1,2,3\" visible=\"FALSE\"><objects><circle id=\"4\" c=\"0,60,0\" d=\"4\"><mat m=\"Identity\"/></circle></objects></layer>"
    "</layers><parts><part Name=\"P\"><machineops>"
    "<profile Enabled=\"true\"><Name>Profil 1</Name><Enabled>true</Enabled><primitive><prim>1</prim></primitive>"
    "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint>0.25</ParametricPoint>"
    "<Normal><X>1</X><Y>0</Y></Normal><NormalInverted>false</NormalInverted></HoldingTab></Tabs></profile>"
    "</machineops></part></parts></CADFile>\n";

// Puts kDrawing straight into the session as a parsed project, so a test starts with four shapes,
// one operation and an empty undo history. The fixture must be built anew wherever a check depends
// on what has piled up: alerts, shown forms, undo steps and the paste counter all carry over from
// one command to the next.
struct Edits : SessionFixture {
    // Bound to the base fixture's session, which C++ constructs before this member; the commands
    // act on whatever project that session holds at the time of the call.
    EditCommands commands{session};
    Edits() {
        session.setProject(std::make_unique<Project>(kDrawing));
        session.update();
    }
    // Asks the session on each call, so it follows a project replaced by openFile. It dereferences
    // without a check, which is why the case without a project uses a plain SessionFixture
    // instead.
    Project& project() { return *session.project(); }
    // Answers the next form.
    void answer(std::vector<std::string> answers) { platform.form.answers.push_back(std::move(answers)); }
    // Reads the newest alert without removing it, and gives an empty string when none was shown.
    // An alert left by an earlier command would satisfy a later check with the same text, so such
    // places count the alerts as well.
    std::string lastAlert() const { return platform.alerts.shown.empty() ? "" : platform.alerts.shown.back().informative; }
    // Fills in the canvas selection alone; tree rows, layer and operation stay unset, so a command
    // has no fallback target. The ids go into a sorted set, so the order in which a test lists
    // them is lost.
    EditContext selecting(std::set<std::string> ids) const {
        EditContext context;
        context.canvasSelection = std::move(ids);
        return context;
    }
};

TEST(EditCommands, RectangleWithTheDefaultsIsAddedSelectedAndUndoable) {
    Edits f;
    f.answer({"0", "0", "60", "40"});
    const EditOutcome outcome = f.commands.addRect();
    // Four shapes come from kDrawing, the hidden ones included, and the fifth is the new
    // rectangle, expected at the end of the list.
    ASSERT_EQ(f.project().shapes().size(), 5u);
    const Shape& added = f.project().shapes().back();
    EXPECT_TRUE(added.closed());
    const Bounds box = bounds(f.project(), {added.id()});
    EXPECT_EQ(added.vertices().size(), 4u);
    EXPECT_NEAR(box.lo.x, 0, 1e-12);
    EXPECT_NEAR(box.lo.y, 0, 1e-12);
    EXPECT_NEAR(box.hi.x, 60, 1e-12);
    EXPECT_NEAR(box.hi.y, 40, 1e-12);
    EXPECT_EQ(outcome.select, std::vector<std::string>{added.id()});
    EXPECT_TRUE(outcome.fit);
    EXPECT_EQ(f.session.history().undoName(), "Dodaj prostokąt");
    f.session.undo();
    EXPECT_EQ(f.project().shapes().size(), 4u);
}

// A refused rectangle or circle still hands back an outcome that selects the last shape and fits
// the view: here that is circle 4, the last one in kDrawing. Polylines behave differently, as
// PolylineAnswers expects neither a selection nor a fit after a refusal.
TEST(EditCommands, RefusedFiguresChangeNothingButStillSelectTheLastObject) {
    struct Case {
        std::function<EditOutcome(EditCommands&)> command;
        std::vector<std::string> answers;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](EditCommands& c) { return c.addRect(); }, {"0", "0", "0", "40"}, "Wymiary muszą być dodatnie."},
        {[](EditCommands& c) { return c.addRect(); }, {"0", "abc", "60", "40"}, "Nieprawidłowa liczba: abc"},
        {[](EditCommands& c) { return c.addCircle(); }, {"0", "0", "-2"}, "Średnica musi być dodatnia."},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because the undo check would fail and an old alert could
        // pass for the new one if the cases shared a session.
        Edits f;
        const std::string before = f.project().data();
        f.answer(c.answers);
        const EditOutcome outcome = c.command(f.commands);
        EXPECT_EQ(f.lastAlert(), c.message);
        EXPECT_EQ(f.project().data(), before) << c.message;
        EXPECT_FALSE(f.session.history().canUndo());
        EXPECT_EQ(outcome.select, std::vector<std::string>{"4"}) << c.message;
        EXPECT_TRUE(outcome.fit);
    }
    // A cancelled form does nothing at all.
    Edits f;
    // No answer is queued, which the scripted form treats as a cancel. The form is still recorded
    // as shown, and the outcome carries no selection at all, unlike the refusals above that select
    // circle 4.
    const EditOutcome outcome = f.commands.addCircle();
    EXPECT_FALSE(outcome.select);
    EXPECT_FALSE(outcome.fit);
    EXPECT_EQ(f.platform.form.shown.size(), 1u);
    EXPECT_EQ(f.platform.form.shown[0].title, "Nowy okrąg");
}

TEST(EditCommands, CircleFromTypedCentreAndDiameter) {
    Edits f;
    // The typed answers use a decimal comma, while the stored diameter is the number 12.5. That
    // value is exact in binary, so it can be compared without a tolerance.
    f.answer({"5", "-5", "12,5"});
    const EditOutcome outcome = f.commands.addCircle();
    const Shape& added = f.project().shapes().back();
    EXPECT_EQ(added.kind(), "circle");
    EXPECT_EQ(added.diameter(), 12.5);
    EXPECT_EQ(outcome.select, std::vector<std::string>{added.id()});
    EXPECT_EQ(f.session.history().undoName(), "Dodaj okrąg");
}

TEST(EditCommands, PolylineAnswers) {
    // An empty message marks a case whose polyline is accepted; only then are the expected
    // vertices and the closed flag looked at.
    struct Case {
        std::string points, closed, message;
        std::vector<V> expected;
        bool isClosed = false;
    };
    // Commas separate coordinates here, so "1,5,0" is the point (1, 5, 0) and a fraction needs a
    // dot, as in the bulge 0.5. Blanks around numbers and empty pieces between semicolons are
    // skipped: " 0, 0 ,0;;10,0,0;10,10,0;" gives three points. The closing word is read without
    // regard to case, and it sets the minimum: two points pass with "nie" but are refused with
    // "tak".
    const std::vector<Case> cases = {
        {"0,0,0;40,0,0;40,30,0,0.5", "NIE", "", {V(0, 0, 0), V(40, 0, 0), V(40, 30, 0, 0.5)}, false},
        {"1,5,0;2,5,0", "nie", "", {V(1, 5, 0), V(2, 5, 0)}, false},
        {" 0, 0 ,0;;10,0,0;10,10,0;", "Tak", "", {V(0, 0), V(10, 0), V(10, 10)}, true},
        {"0,0;40,0,0", "nie", "Punkt musi zawierać X,Y,Z i opcjonalnie bulge.", {}, false},
        {"0,0,0,0,0;40,0,0", "nie", "Punkt musi zawierać X,Y,Z i opcjonalnie bulge.", {}, false},
        {"abc", "może", "Wpisz tak albo nie.", {}, false},  // the word is checked before the points
        {"abc,0,0;1,1,1", "nie", "Nieprawidłowa liczba: abc", {}, false},
        {"0,0,0;1,1,1", "tak", "Polilinia wymaga poprawnych punktów: min. 3 zamknięta, min. 2 otwarta.", {}, false},
    };
    for (const Case& c : cases) {
        Edits f;
        const std::string before = f.project().data();
        f.answer({c.points, c.closed});
        const EditOutcome outcome = f.commands.addPolyline();
        if (!c.message.empty()) {
            EXPECT_EQ(f.lastAlert(), c.message) << c.points;
            EXPECT_EQ(f.project().data(), before) << c.points;
            EXPECT_FALSE(outcome.select) << c.points;
            EXPECT_FALSE(outcome.fit) << c.points;
            // A refused case ends here, since the last shape would be circle 4 of the drawing and
            // not a polyline to compare.
            continue;
        }
        const Shape& added = f.project().shapes().back();
        EXPECT_EQ(added.vertices(), c.expected) << c.points;
        EXPECT_EQ(added.closed(), c.isClosed) << c.points;
        EXPECT_EQ(outcome.select, std::vector<std::string>{added.id()});
        EXPECT_TRUE(outcome.fit);
        EXPECT_EQ(f.session.history().undoName(), "Dodaj polilinię");
    }
}

TEST(EditCommands, InchDisplayShowsInchesAndKeepsPolylinePointsInMillimetres) {
    // Set before the form is shown, because both the proposed texts and the reading of the answers
    // depend on the display unit.
    DisplayIn inches(DisplayUnit::inch);
    Edits f;
    f.platform.form.answers.push_back(std::vector<std::string>{"0", "0", "1", "1"});
    f.commands.addRect();
    ASSERT_EQ(f.platform.form.shown.size(), 1u);
    const FormRequest& form = f.platform.form.shown[0];
    EXPECT_EQ(form.title, "Nowy prostokąt");
    EXPECT_EQ(form.message, "Współrzędne i rozmiar w jednostkach rysunku.");
    EXPECT_EQ(form.fields[0].text, "0");
    EXPECT_EQ(form.fields[1].text, "0");
    // The proposed width is 60 mm, and 60 / 25.4 = 2.36220…, shown rounded and with a decimal
    // comma. The typed "1" goes the other way and becomes 25.4 mm in the document, as the width
    // below checks.
    EXPECT_EQ(form.fields[2].text, "2,3622");
    const Bounds box = bounds(f.project(), {f.project().shapes().back().id()});
    EXPECT_NEAR(box.width(), 25.4, 1e-9);

    // The points text is not converted in either direction: the proposal still reads 40 and 30,
    // and the typed 1 is stored as 1 mm, not 25.4. The field's label accordingly names no unit.
    f.platform.form.answers.push_back(std::vector<std::string>{"0,0,0;1,0,0", "nie"});
    f.commands.addPolyline();
    EXPECT_EQ(f.platform.form.shown[1].fields[0].label, "Punkty");
    EXPECT_EQ(f.platform.form.shown[1].fields[0].text, "0,0,0;40,0,0;40,30,0;0,30,0");
    EXPECT_EQ(f.project().shapes().back().vertices(), (std::vector<V>{V(0, 0), V(1, 0)}));
}

TEST(EditCommands, CopyAndMoveTakeTheCanvasSelection) {
    Edits f;
    // Copy with nothing selected shows no form; move alerts instead.
    EXPECT_FALSE(f.commands.duplicateShapes(f.selecting({})).fit);
    // Move puts up an alert where copy stays silent, so the two commands cannot share one check
    // for an empty selection.
    f.commands.moveSelection(f.selecting({}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz obiekt lub operację z geometrią.");
    EXPECT_TRUE(f.platform.form.shown.empty());

    f.answer({"10", "0"});
    const EditOutcome copied = f.commands.duplicateShapes(f.selecting({"2", "1"}));
    // The copies get the next ids after 4, in the order of the sorted set and not as typed: 5 is
    // the square and 6 the circle. The bounds check on 6 below relies on that pairing.
    EXPECT_EQ(copied.select, (std::vector<std::string>{"5", "6"}));
    EXPECT_TRUE(copied.fit);
    EXPECT_EQ(f.session.history().undoName(), "Kopiuj geometrię");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the part of the log line after the proposed values is left open.
    EXPECT_EQ(f.platform.form.log[0].rfind("PROMPT Kopiuj geometrię: Przesunięcie X=10 | Przesunięcie Y=0", 0), 0u);
    EXPECT_NEAR(bounds(f.project(), {"6"}).lo.x, 35, 1e-9);  // the circle, shifted from 25

    f.answer({"0", "-7,5"});
    // Move changes the shapes themselves, so the same ids come back, whereas the copy above
    // returned new ones. The square's lower edge goes from 0 to -7.5.
    const EditOutcome moved = f.commands.moveSelection(f.selecting({"1", "2"}));
    EXPECT_EQ(moved.select, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(f.session.history().undoName(), "Przesuń geometrię");
    EXPECT_NEAR(bounds(f.project(), {"1"}).lo.y, -7.5, 1e-9);
}

TEST(EditCommands, TransformProposesTheCentreAndMirrorsWithTabs) {
    Edits f;
    // Nothing to act on: the alert and no form.
    f.commands.transformShapes(f.selecting({}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz obiekty (na rysunku albo w drzewie).");
    f.commands.transformShapes(f.selecting({"99"}));  // no object behind the id: no bounds
    // The message is the same as for the empty selection before it, so only the count shows that a
    // second alert was raised.
    EXPECT_EQ(f.platform.alerts.shown.size(), 2u);
    EXPECT_TRUE(f.platform.form.shown.empty());

    // The defaults still make a step.
    f.answer({"17,5", "2,5", "0", "1", "1"});
    EditOutcome outcome = f.commands.transformShapes(f.selecting({"1", "2"}));
    // The proposed pivot is the centre of the joint bounds: the square spans 0..10 both ways and
    // the circle 25..35 by -5..5, together 0..35 by -5..10, which gives (17.5, 2.5).
    EXPECT_EQ(f.platform.form.log.back(),
              "PROMPT Obrót, skala, odbicie: Punkt odniesienia X=17,5 | Punkt odniesienia Y=2,5 | Kąt=0 | Skala X=1 | "
              "Skala Y=1 → 17,5 | 2,5 | 0 | 1 | 1");
    EXPECT_EQ(f.session.history().undoName(), "Transformacja geometrii");
    EXPECT_TRUE(f.project().changed());
    EXPECT_EQ(outcome.select, (std::vector<std::string>{"1", "2"}));

    // A zero scale is refused; the targets are selected all the same.
    const std::string before = f.project().data();
    f.answer({"0", "0", "0", "0", "1"});
    outcome = f.commands.transformShapes(f.selecting({"1"}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz geometrię i podaj niezerową skalę.");
    EXPECT_EQ(f.project().data(), before);
    EXPECT_EQ(outcome.select, std::vector<std::string>{"1"});

    // Mirrored left-right about the pivot, the square with its saved tab.
    f.answer({"17,5", "2,5", "0", "-1", "1"});
    f.commands.transformShapes(f.selecting({"1", "2"}));
    // A scale of -1 about x = 17.5 maps x to 35 - x, so the circle at 25..35 lands on 0..10 and
    // the square at 0..10 on 25..35. The steps before this one were an identity and a refusal, so
    // the shapes were still in their first places.
    EXPECT_NEAR(bounds(f.project(), {"2"}).lo.x, 0, 1e-9);
    EXPECT_NEAR(bounds(f.project(), {"1"}).lo.x, 25, 1e-9);
    // Holding tabs are saved in the operation, not in the shape, so mirroring the square has to
    // turn the tab's normal too: X goes from 1 to -1. Otherwise the tab would keep pointing to the
    // side the outline faced before.
    xmlNode* normal = child(child(child(f.project().operations()[0].node(), "Tabs"), "HoldingTab"), "Normal");
    EXPECT_EQ(parseDouble(text(normal, "X")), -1.0);
}

TEST(EditCommands, TransformFallsBackOnTheTreeRowsAndTheLayer) {
    Edits f;
    // The canvas selection is left empty, so the target must come from the tree: first the
    // selected rows, then, once these are cleared, the layer, whose shapes are 1 and 2.
    EditContext context;
    context.treeShapes = {"2"};
    f.answer({"30", "0", "90", "1", "1"});
    f.commands.transformShapes(context);
    // With row 2 alone the pivot is the circle's own centre, (30, 0). This proves that the rows
    // decided the target, as the whole layer would have proposed 17,5 and 2,5.
    EXPECT_EQ(f.platform.form.log.back().find("Punkt odniesienia X=30 | Punkt odniesienia Y=0 |") != std::string::npos, true);
    context.treeShapes.clear();
    context.selectedLayer = f.project().shapes()[0].layer();
    f.answer({"17,5", "2,5", "0", "1", "1"});
    EXPECT_EQ(f.commands.transformShapes(context).select, (std::vector<std::string>{"1", "2"}));
}

TEST(EditCommands, LayerAndOperationSwitches) {
    Edits f;
    xmlNode* layerA = f.project().shapes()[0].layer();
    // Shapes are listed in document order across the layers, so index 3 is circle 4 on layer C.
    // The node pointers are kept over the switches below, which works only as long as the edit
    // changes the live tree in place.
    xmlNode* layerC = f.project().shapes()[3].layer();
    EditContext context;
    // Without a layer or operation nothing happens.
    f.commands.toggleLayer(context);
    f.commands.toggleOperation(context);
    EXPECT_FALSE(f.session.history().canUndo());
    context.selectedLayer = layerA;
    const EditOutcome outcome = f.commands.toggleLayer(context);
    // Layer A starts without the attribute, which counts as visible. Hiding writes "false", and
    // showing it again writes "true" instead of removing the attribute.
    EXPECT_EQ(attr(layerA, "visible"), "false");
    EXPECT_TRUE(outcome.clearTreeSelection);
    EXPECT_EQ(f.session.history().undoName(), "Widoczność warstwy");
    f.commands.toggleLayer(context);
    EXPECT_EQ(attr(layerA, "visible"), "true");
    // "FALSE" is not exactly "false": the first switch writes "false", the second shows the layer.
    context.selectedLayer = layerC;
    f.commands.toggleLayer(context);
    EXPECT_EQ(attr(layerC, "visible"), "false");
    f.commands.toggleLayer(context);
    EXPECT_EQ(attr(layerC, "visible"), "true");

    // Attribute and child element change together.
    context.selectedOperation = f.project().operations()[0].node();
    f.commands.toggleOperation(context);
    xmlNode* operation = f.project().operations()[0].node();
    EXPECT_EQ(attr(operation, "Enabled"), "false");
    EXPECT_EQ(text(operation, "Enabled"), "false");
    EXPECT_EQ(f.session.history().undoName(), "Stan operacji");
    f.commands.toggleOperation(context);
    EXPECT_EQ(attr(operation, "Enabled"), "true");
    EXPECT_EQ(text(operation, "Enabled"), "true");

    // An unreadable flag counts as disabled: the switch enables.
    Edits g;
    // Only the attribute is spoiled; the child element still says "true". If the switch went by
    // the child it would disable the operation, so the "true" expected below shows that the
    // attribute decides.
    setAttr(g.project().operations()[0].node(), "Enabled", "może");
    // The old context still holds nodes of the other fixture's document, which must not be passed
    // to these commands.
    context = {};
    context.selectedOperation = g.project().operations()[0].node();
    g.commands.toggleOperation(context);
    EXPECT_EQ(attr(g.project().operations()[0].node(), "Enabled"), "true");
}

TEST(EditCommands, CopyThenPasteStepsByTenMillimetres) {
    Edits f;
    // A leftover count that copy has to reset: the first paste below is expected at 10 mm, which
    // could not hold if the series went on from 5.
    f.commands.pasteCount = 5;
    EXPECT_FALSE(f.commands.copy(f.selecting({"1", "2"})).beep);
    EXPECT_EQ(f.session.status(), "Skopiowano 2 obiekty (Ctrl+V wkleja).");
    EXPECT_EQ(f.platform.clipboard.shapes(), f.project().shapesXML({"1", "2"}));
    EXPECT_FALSE(f.session.history().canUndo());
    const Bounds original = bounds(f.project(), {"1"});
    for (int paste = 1; paste <= 3; ++paste) {
        const EditOutcome outcome = f.commands.paste();
        ASSERT_TRUE(outcome.select);
        ASSERT_EQ(outcome.select->size(), 2u);
        // The first selected id is the copy of shape 1, so its distance from the original gives
        // the step directly. Each offset is measured from the copied place and not from the
        // previous paste: 10, 20, then 30 mm on both axes.
        const Bounds box = bounds(f.project(), {outcome.select->front()});
        EXPECT_NEAR(box.lo.x - original.lo.x, 10.0 * paste, 1e-9);
        EXPECT_NEAR(box.lo.y - original.lo.y, 10.0 * paste, 1e-9);
        if (paste == 1) {
            EXPECT_EQ(f.session.status(), "Wklejono 2 obiekty (przesunięte o 10 mm).");
        }
        EXPECT_EQ(f.session.history().undoName(), "Wklej");
    }
    EXPECT_EQ(f.session.status(), "Wklejono 2 obiekty (przesunięte o 30 mm).");
    // The series lives for the program, not for the document: another project continues it.
    f.openFile("inny.cb", drawingInUnits("Millimeters"));
    const EditOutcome outcome = f.commands.paste();
    // The pasted shapes take free ids in the receiving document and do not keep the 1 and 2 they
    // had when copied. Being the fourth paste of the series, they sit 40 mm off.
    EXPECT_EQ(outcome.select, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(f.session.status(), "Wklejono 2 obiekty (przesunięte o 40 mm).");
}

TEST(EditCommands, CutThenPasteLandsInPlace) {
    Edits f;
    const Bounds original = bounds(f.project(), {"1", "2"});
    const EditOutcome cut = f.commands.cut(f.selecting({"1", "2"}));
    // The list is present but empty, which tells the window to select nothing; an absent list, as
    // after a cancelled form, would compare unequal here.
    EXPECT_EQ(cut.select, std::vector<std::string>{});
    EXPECT_EQ(f.session.history().undoName(), "Wytnij");
    EXPECT_EQ(f.project().shapes().size(), 2u);
    // The profile used the square: it stays, without its source and tab.
    EXPECT_TRUE(f.project().operations()[0].refs().empty());
    // After a cut the series starts one step earlier than after a copy: the originals are gone, so
    // the first paste is not shifted, and the second is shifted by 10 mm.
    const EditOutcome pasted = f.commands.paste();
    EXPECT_EQ(f.session.status(), "Wklejono 2 obiekty w to samo miejsce.");
    const Bounds box = bounds(f.project(), std::set<std::string>(pasted.select->begin(), pasted.select->end()));
    EXPECT_NEAR(box.lo.x, original.lo.x, 1e-9);
    EXPECT_NEAR(box.hi.y, original.hi.y, 1e-9);
    f.commands.paste();
    EXPECT_EQ(f.session.status(), "Wklejono 2 obiekty (przesunięte o 10 mm).");
}

TEST(EditCommands, ClipboardRefusalsAndBeeps) {
    Edits f;
    // Beeps: cut with nothing selected, copy of ids that name nothing, paste with an empty clipboard.
    EXPECT_TRUE(f.commands.cut(f.selecting({})).beep);
    EXPECT_TRUE(f.commands.copy(f.selecting({"99"})).beep);
    EXPECT_TRUE(f.commands.cut(f.selecting({"99"})).beep);
    EXPECT_TRUE(f.commands.paste().beep);
    // A paste that only beeps leaves the counter alone, in contrast to the refused texts further
    // down.
    EXPECT_EQ(f.commands.pasteCount, 0);
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_TRUE(f.platform.alerts.shown.empty());

    // Text that is no shape list: the alert, the document unchanged, the offset series advanced.
    const std::string before = f.project().data();
    // Three different ways to fail: text that is not XML, XML under another root, and the right
    // root with a comment but no shape in it. All end in the same alert.
    for (const std::string& text : {std::string("zwykły tekst"), std::string("<Inne><pline/></Inne>"),
                                    std::string("<QuorvaneShapes><!-- nic --></QuorvaneShapes>")}) {
        f.platform.clipboard.setShapes(text);
        const EditOutcome outcome = f.commands.paste();
        EXPECT_EQ(f.lastAlert(), "Schowek nie zawiera obiektów Quorvane.") << text;
        EXPECT_FALSE(outcome.select) << text;
        EXPECT_EQ(f.project().data(), before);
    }
    // One step for each of the three refused texts, so a later good paste would land further off
    // even though nothing was added before it.
    EXPECT_EQ(f.commands.pasteCount, 3);

    // Without a project: copy and paste beep, select all does nothing.
    SessionFixture empty;
    EditCommands commands{empty.session};
    EXPECT_TRUE(commands.copy({}).beep);
    // The clipboard is filled so that the beep can only come from the missing project and not from
    // an empty clipboard.
    empty.platform.clipboard.setShapes("<QuorvaneShapes/>");
    EXPECT_TRUE(commands.paste().beep);
    EXPECT_FALSE(commands.selectAll().select);
}

TEST(EditCommands, SelectAllLeavesOutLayersHiddenExactly) {
    Edits f;
    // Circle 3 is left out because its layer says exactly "false". Circle 4 is on the layer marked
    // "FALSE", which counts as visible, the same reading that the layer switch uses.
    EXPECT_EQ(f.commands.selectAll().select, (std::vector<std::string>{"1", "2", "4"}));
}

TEST(EditCommands, FlipsMirrorAboutTheCentreOfTheBounds) {
    Edits f;
    f.commands.flipSelection(f.selecting({}), true);
    EXPECT_EQ(f.lastAlert(), "Zaznacz obiekty (na rysunku albo w drzewie).");
    const Bounds before = bounds(f.project(), {"1", "2"});
    const EditOutcome outcome = f.commands.flipSelection(f.selecting({"1", "2"}), true);
    EXPECT_EQ(f.session.history().undoName(), "Odbicie lustrzane");
    EXPECT_EQ(outcome.select, (std::vector<std::string>{"1", "2"}));
    // Mirroring about the middle of the joint bounds swaps the shapes within them, so the outer
    // box 0..35 must stay where it was.
    const Bounds after = bounds(f.project(), {"1", "2"});
    EXPECT_NEAR(after.lo.x, before.lo.x, 1e-9);
    EXPECT_NEAR(after.hi.x, before.hi.x, 1e-9);
    EXPECT_NEAR(after.lo.y, before.lo.y, 1e-9);
    EXPECT_NEAR(bounds(f.project(), {"2"}).lo.x, 0, 1e-9);  // the circle moved to the left end
    f.commands.flipSelection(f.selecting({"2"}), false);
    EXPECT_NEAR(bounds(f.project(), {"2"}).lo.y, -5, 1e-9);  // symmetric about its own centre
    EXPECT_NEAR(bounds(f.project(), {"2"}).hi.y, 5, 1e-9);
}

// The typed moves, copies and turns of the window store the matrices they write in the document's number
// form, in millimetres and in inches: the circle moved by 2,6 in holds 66.04, not 66.040000000000006.
TEST(EditCommands, TypedPlacementsStoreTheDocumentsNumberForm) {
    // The cases run through a function so that move, copy, turn and transform share one check of
    // the written text; the outcome is ignored.
    struct Case {
        const char* what;
        DisplayUnit unit;
        std::vector<std::string> answers;
        std::function<EditOutcome(Edits&)> run;
        std::string circleMatrix;  // empty: only the number form is checked
    };
    const std::vector<Case> cases = {
        {"move in inches", DisplayUnit::inch, {"2,6", "0,3"},
         [](Edits& f) { return f.commands.moveSelection(f.selecting({"2"})); }, "1 0 0 0 0 1 0 0 0 0 1 0 66.04 7.62 0 1"},
        {"move in millimetres", DisplayUnit::mm, {"66,04", "-7,96"},
         [](Edits& f) { return f.commands.moveSelection(f.selecting({"2"})); }, "1 0 0 0 0 1 0 0 0 0 1 0 66.04 -7.96 0 1"},
        {"copy in inches", DisplayUnit::inch, {"2,6", "0,3"},
         [](Edits& f) { return f.commands.duplicateShapes(f.selecting({"2"})); }, ""},
        {"turn", DisplayUnit::mm, {"30"}, [](Edits& f) { return f.commands.rotateSelection(f.selecting({"2"})); }, ""},
        {"turn, scale and mirror", DisplayUnit::mm, {"0,35", "2,6", "30", "-1,1", "1,1"},
         [](Edits& f) { return f.commands.transformShapes(f.selecting({"2"})); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes with each case and must precede the command, because the same answers mean other
        // lengths in another unit: 0,3 in is 7.62 mm.
        DisplayIn unit(c.unit);
        Edits f;
        f.answer(c.answers);
        c.run(f);
        EXPECT_TRUE(f.platform.alerts.shown.empty()) << f.lastAlert();
        // Goes over all shapes and not just circle 2, since a copy writes its matrix on a new
        // shape.
        for (const Shape& shape : f.project().shapes()) {
            EXPECT_EQ(numbersNotInDocumentForm(serializeNode(shape.node())), std::vector<std::string>{})
                << serializeNode(shape.node());
        }
        if (!c.circleMatrix.empty()) {
            // Compared as text, because a numeric comparison would hide the extra digits this test
            // is about. The shift sits in the 13th and 14th of the sixteen numbers.
            EXPECT_EQ(attr(child(f.project().shape("2")->node(), "mat"), "m"), c.circleMatrix);
        }
    }
}

TEST(EditCommands, ScaleAndRotateTheGroupAsOnePiece) {
    // The square 0..10 and the circle Ø10 at (30, 0) make a group of 35 × 15 from (0, −5).
    struct Case {
        const char* what;
        DisplayUnit unit;
        std::vector<std::string> answers;  // "=" stands for the field's text left as shown
        std::string alert;                 // empty: the scale is kept
        Bounds after;
    };
    // Halving about the centre (17.5, 2.5) leaves half-sizes of 8.75 and 3.75, hence 8.75..26.25
    // by -1.25..6.25. The last answer picks the fixed point, 1 the centre and 2 the lower-left
    // corner. A width of 70 in place of 35 doubles the height too, so 35 × 15 from (0, -5) reaches
    // (70, 25), although the percentage still says 100.
    const Case cases[] = {
        {"50 % about the centre", DisplayUnit::mm, {"50", "=", "=", "1"}, "", {V(8.75, -1.25), V(26.25, 6.25)}},
        {"50 % with the sizes shown rounded in inches", DisplayUnit::inch, {"50", "=", "=", "1"}, "",
         {V(8.75, -1.25), V(26.25, 6.25)}},
        {"a new width about the lower-left corner", DisplayUnit::mm, {"100", "70", "=", "2"}, "",
         {V(0, -5), V(70, 25)}},
        {"a zero scale", DisplayUnit::mm, {"0", "=", "=", "1"}, "Skala musi być dodatnia.", {}},
        {"an unreadable answer", DisplayUnit::mm, {"50", "x", "=", "1"}, "Nieprawidłowa liczba: x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayIn unit(c.unit);
        Edits f;
        const std::string before = f.project().data();
        const std::vector<std::string> proposed = {"100", "35", "15", "1"};
        const std::vector<std::string> labels = {"Skala [%]", "Szerokość [mm]", "Wysokość [mm]", "Punkt stały (1 / 2)"};
        std::vector<std::string> answers;
        // Rebuilds the text the form would show, choosing the conversion by the field's label. In
        // inches 35 mm is 1.37795…, so the rounded text does not read back as exactly 35; a size
        // left as shown must still not count as a new size, or the result would miss the 1e-9
        // tolerance.
        for (size_t i = 0; i < c.answers.size(); ++i)
            answers.push_back(c.answers[i] == "=" ? DisplayUnits::show(proposed[i], DisplayUnits::kindOfLabel(labels[i]))
                                                  : c.answers[i]);
        f.answer(answers);
        const EditOutcome outcome = f.commands.scaleSelection(f.selecting({"1", "2"}));
        if (!c.alert.empty()) {
            EXPECT_EQ(f.lastAlert(), c.alert);
            EXPECT_EQ(f.project().data(), before);
            // Refused cases leave their expected bounds empty, so the checks below would have
            // nothing to compare with.
            continue;
        }
        EXPECT_TRUE(f.platform.alerts.shown.empty());
        EXPECT_EQ(f.session.history().undoName(), "Skaluj");
        EXPECT_EQ(outcome.select, (std::vector<std::string>{"1", "2"}));
        const Bounds box = bounds(f.project(), {"1", "2"});
        EXPECT_NEAR(box.lo.x, c.after.lo.x, 1e-9);
        EXPECT_NEAR(box.lo.y, c.after.lo.y, 1e-9);
        EXPECT_NEAR(box.hi.x, c.after.hi.x, 1e-9);
        EXPECT_NEAR(box.hi.y, c.after.hi.y, 1e-9);
    }

    Edits f;
    f.answer({"50", "35", "15", "1"});
    f.commands.scaleSelection(f.selecting({"1", "2"}));
    EXPECT_EQ(f.session.status(), "Przeskalowano × 0,5: 17,5 × 7,5 mm.");
    // Nothing chosen: the alert and no form.
    f.commands.scaleSelection(f.selecting({}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz obiekty do skalowania (np. cały logotyp) albo warstwę w drzewie.");
    f.commands.rotateSelection(f.selecting({}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz obiekty do obrócenia.");
    // Only the first scaling showed a form; the two calls without a selection stopped at their
    // alerts.
    EXPECT_EQ(f.platform.form.log.size(), 1u);

    // A tree layer is the target; a quarter turn about the centre of the group's bounds.
    EditContext layer;
    layer.selectedLayer = f.project().shapes()[0].layer();
    const Bounds was = bounds(f.project(), {"1", "2"});
    f.answer({"90"});
    EXPECT_EQ(f.commands.rotateSelection(layer).select, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(f.session.history().undoName(), "Obróć");
    const Bounds turned = bounds(f.project(), {"1", "2"});
    // A quarter turn swaps the sides: the group, already halved to 17.5 × 7.5 above, becomes 7.5 ×
    // 17.5.
    EXPECT_NEAR(turned.hi.x - turned.lo.x, was.hi.y - was.lo.y, 1e-9);
    EXPECT_NEAR(turned.hi.y - turned.lo.y, was.hi.x - was.lo.x, 1e-9);
    // The sum of the left and right edges is twice the centre, 35 before and after, so this holds
    // only if the turn was made about the middle of the group.
    EXPECT_NEAR(turned.lo.x + turned.hi.x, was.lo.x + was.hi.x, 1e-9);
}

}  // namespace
}  // namespace qv::test
