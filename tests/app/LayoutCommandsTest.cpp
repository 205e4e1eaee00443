// The generator, slot-together, replication, holding-tab and flip-frame commands, answered through the
// scripted form and alerts of a headless session.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/LayoutCommands.h"
#include "app/SessionTestSupport.h"
#include "document/DisplayUnit.h"
#include "document/GeneratorMarker.h"
#include "document/ObjectBounds.h"
#include "document/Xml.h"
#include "generators/FlipFrame.h"
#include "generators/TabSwitch.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "threed/StockSetup.h"

namespace qv::test {
namespace {

// A 90 × 40 plate at (100, 100) with a Ø6 hole at (120, 120): a profile of the plate with one saved tab,
// a drill of the hole, and a pocket of the plate.
const std::string kMachinedPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\"><layers>"
    "<layer name=\"A\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>100,100,0</p><p>190,100,0</p><p>190,140,0</p>"
    "<p>100,140,0</p></pts></pline>"
    "<circle id=\"2\" c=\"120,120,0\" d=\"6\"><mat m=\"Identity\"/></circle></objects></layer></layers>"
    "<parts><part Name=\"P\"><machineops>"
    "<profile><Name>Profil</Name><primitive><prim>1</prim></primitive>"
    "<HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod><Width>6</Width><Height>2</Height></HoldingTabs>"
    "<TargetDepth state=\"Value\">-6</TargetDepth>"
    "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint>0.25</ParametricPoint>"
    "<Normal><X>0</X><Y>-1</Y></Normal><NormalInverted>false</NormalInverted></HoldingTab></Tabs></profile>"
    "<drill><Name>Wiercenie</Name><primitive><prim>2</prim></primitive></drill>"
    "<profile><Name>Profil bez mostków</Name><primitive><prim>1</prim></primitive></profile>"
    "<pocket><Name>Kieszeń</Name><primitive><prim>1</prim></primitive></pocket>"
    "</machineops></part></parts></CADFile>\n";

// Drives LayoutCommands without a window: a test queues form answers, calls a command, then reads
// the project, the last alert and the status lines. The listener set up in the constructor keeps
// this object's address, so a LayoutSession has to stay where it was constructed and must not be
// copied or moved.
struct LayoutSession : SessionFixture {
    // The commands work on the fixture's own session and ask a callback for the tools; here the
    // callback hands out a list built from no entries.
    LayoutCommands commands{session, [] { return toolsOf({}); }};
    std::vector<std::string> statuses;  // every status line the window was told of
    LayoutSession() {
        openBlank();
        // Registered after openBlank, so the list starts with updates that come later. It stores
        // the status as it stands at each updated event, which lets a test find an intermediate
        // message that a later one has replaced.
        session.listen(SessionEvent::updated, [this] { statuses.push_back(session.status()); });
    }
    // Delegates first, so the listener is already in place when the project parsed from the XML
    // replaces the blank one and update() announces it.
    explicit LayoutSession(const std::string& xml) : LayoutSession() {
        session.setProject(std::make_unique<Project>(xml));
        session.update();
    }
    Project& project() { return *session.project(); }
    // Queues the answers for one form, in field order. A list shorter than the form leaves the
    // remaining fields as proposed, so {} confirms the form untouched, while an empty queue makes
    // the next form count as cancelled.
    void answer(std::vector<std::string> answers) { platform.form.answers.push_back(std::move(answers)); }
    // Reads the newest alert without removing it, so a test that provokes several refusals must
    // check each one before causing the next. An empty string means that no alert has been shown.
    std::string lastAlert() const { return platform.alerts.shown.empty() ? "" : platform.alerts.shown.back().informative; }
    // Builds a context holding just a canvas selection. No part, operation or tree row is set, so
    // a command that can fall back on those finds nothing there.
    LayoutContext selecting(std::set<std::string> ids) const {
        LayoutContext context;
        context.edit.canvasSelection = std::move(ids);
        return context;
    }
    // Returns the first operation with this name in document order, or nullptr. The node belongs
    // to the current project's tree, so tests look it up again after an undo instead of keeping
    // the old pointer.
    const xmlNode* operationNamed(const std::string& name) {
        for (const Operation& operation : project().operations())
            if (operation.name() == name) return operation.node();
        return nullptr;
    }
    std::vector<std::string> ids() const { return session.project()->shapeIDs(); }
    std::set<std::string> idSet() const {
        const auto all = ids();
        // ids() returns a fresh vector on each call, so both iterators have to come from the one
        // copy held in all.
        return {all.begin(), all.end()};
    }
};

std::string holdingTabText(const xmlNode* operation, std::string_view name) { return text(child(operation, "HoldingTabs"), name); }

TEST(LayoutCommands, DefaultBoxIsOneUndoStepWithStockProfileRecordAndSummary) {
    LayoutSession f;
    f.answer({});  // every field as proposed
    const EditOutcome outcome = f.commands.generateFingerBox();
    ASSERT_EQ(f.platform.form.shown.size(), 1u);
    const FormRequest& form = f.platform.form.shown[0];
    EXPECT_EQ(form.title, "Pudełko na wczepy");
    ASSERT_EQ(form.fields.size(), 9u);
    EXPECT_EQ(form.fields[5].label, "Luz [mm]");
    // Lengths are shown with a decimal comma, and the scripted answers are typed the same way.
    EXPECT_EQ(form.fields[5].text, "0,1");
    // Five walls and no lid: the lid is a yes/no field that is not set to yes in the proposed
    // values.
    ASSERT_EQ(f.project().shapes().size(), 5u);
    for (const Shape& shape : f.project().shapes()) EXPECT_EQ(attr(shape.layer(), "name"), "Pudełko");
    EXPECT_EQ(stockSetup(f.project(), 10).thickness, 6);
    ASSERT_EQ(f.project().operations().size(), 1u);
    const xmlNode* op = f.project().operations()[0].node();
    EXPECT_EQ(text(op, "Name"), "Pudełko: ścianki");
    // The profile goes 0.3 mm below the 6 mm stock, 6 + 0.3 = 6.3, so that the walls come free.
    // The stored text uses a point, not the comma of the form, and is compared as a number.
    EXPECT_NEAR(std::stod(text(op, "TargetDepth")), -6.3, 1e-9);
    EXPECT_EQ(text(op, "CornerOvercut"), "True");
    EXPECT_EQ(holdingTabText(op, "Height"), "1.5");
    EXPECT_EQ(holdingTabText(op, "Width"), "6");
    // Compared as ordered lists: the one profile refers to all five walls in document order, so no
    // wall is left uncut or listed twice.
    EXPECT_EQ(f.project().operations()[0].refs(), f.ids());
    EXPECT_EQ(f.session.status(), "Pudełko: 5 ścianek (Dno, Przód, Tył, Bok lewy, Bok prawy). Sprawdź w podglądzie 3D, "
                                  "czy dogbone i mostki pasują.");
    EXPECT_EQ(outcome.select, f.ids());
    EXPECT_TRUE(outcome.fit);
    EXPECT_EQ(generatorRecords(f.project()).size(), 1u);
    // One stored value for each of the nine form fields, kept under the generator's own key.
    EXPECT_EQ(f.settings.value("gen.box.finger")->size(), 9u);
    EXPECT_EQ(f.session.history().undoName(), "Pudełko na wczepy");
    // A single undo has to take back shapes, operation and generator record together. A record
    // left behind would describe walls that no longer exist.
    f.session.undo();
    EXPECT_TRUE(f.project().shapes().empty());
    EXPECT_TRUE(f.project().operations().empty());
    EXPECT_TRUE(generatorRecords(f.project()).empty());
    // The confirmed values come back in the next new run.
    f.answer({"100"});
    f.commands.generateFingerBox();
    // Emptying the queue turns the next run into a cancelled one. The form is still recorded, and
    // that is how the proposed values can be read without building anything.
    f.platform.form.answers.clear();
    f.commands.generateFingerBox();  // cancelled
    EXPECT_EQ(f.platform.form.shown.back().fields[0].text, "100");
}

// Each refusal is checked for four things besides its message: the same document bytes, no undo
// entry, no remembered form values and no new selection. Remembering refused values would offer
// them again in the next run.
TEST(LayoutCommands, RefusedBuildsShowTheirMessageAndStoreNothing) {
    struct Case {
        // A std::function lets boxes, gears and plates go through the same loop although each
        // calls a different command.
        std::function<EditOutcome(LayoutCommands&)> command;
        std::vector<std::string> answers;
        std::string message;
        std::string key;
    };
    const auto box = [](LayoutCommands& c) { return c.generateFingerBox(); };
    const auto gear = [](LayoutCommands& c) { return c.generateGear(); };
    const auto plate = [](LayoutCommands& c) { return c.generateKeyboardPlate(); };
    // Two rows sit exactly on a limit that is itself refused. The box has a 12 mm cutter for a 12
    // mm finger, and the cutter must be narrower. The gear has a bore of 43, and by the usual spur
    // gear formula 24 teeth of module 2 have a root diameter of 2 × (24 − 2.5) = 43.
    const Case cases[] = {
        {box, {"120", "80", "60", "6", "12", "0,1", "może"}, "Wpisz tak albo nie.", "gen.box.finger"},
        {box, {"120", "80", "60", "6", "12", "0,1", "nie", "12"}, "Frez musi być węższy niż wczep.", "gen.box.finger"},
        {box, {"abc"}, "Nieprawidłowa liczba: abc", "gen.box.finger"},
        {gear, {"2", "24,5"}, "Liczba zębów: liczba całkowita.", "gen.gear.spur"},
        {gear, {"2", "24", "20", "43"}, "Otwór musi być mniejszy niż średnica stóp zębów.", "gen.gear.spur"},
        {plate, {"6,5"}, "Kolumny i rzędy: liczby całkowite.", "gen.plate.keyboard"},
    };
    for (const Case& c : cases) {
        // A new session for each case, so that an alert, a stored setting or an undo entry from
        // one row cannot satisfy or spoil the checks of the next.
        LayoutSession f;
        const std::string before = f.project().data();
        f.answer(c.answers);
        const EditOutcome outcome = c.command(f.commands);
        EXPECT_EQ(f.lastAlert(), c.message);
        EXPECT_EQ(f.project().data(), before) << c.message;
        EXPECT_FALSE(f.session.history().canUndo()) << c.message;
        EXPECT_FALSE(f.settings.contains(c.key)) << c.message;
        EXPECT_FALSE(outcome.select) << c.message;
    }
    // " TAK " is yes: the box gets its lid.
    LayoutSession f;
    f.answer({"120", "80", "60", "6", "12", "0,1", " TAK "});
    // The answer reads as yes only if surrounding spaces and letter case are ignored. The lid is
    // the sixth shape beside the five walls.
    f.commands.generateFingerBox();
    EXPECT_EQ(f.project().shapes().size(), 6u);
}

// Re-editing replaces the generated walls but keeps the identity of the part: the same record
// number, the same lower left corner and still one operation.
TEST(LayoutCommands, ReEditKeepsTheRecordNumberAndThePlace) {
    LayoutSession f;
    // Something already drawn, from x = 0 to 100 with its bottom at y = 10. The box is then
    // expected at x = 120, 20 mm to the right of it, and level with its bottom edge, so placement
    // is tested against a real neighbour instead of an empty sheet.
    f.project().addRect(V(0, 10), 100, 40);
    f.project().reload();
    f.answer({});
    const std::vector<std::string> made = *f.commands.generateFingerBox().select;
    const Bounds first = bounds(f.project(), {made.begin(), made.end()});
    EXPECT_NEAR(first.lo.x, 120, 1e-9);
    EXPECT_NEAR(first.lo.y, 10, 1e-9);
    const std::int64_t number = generatorRecords(f.project())[0].id;

    f.answer({"150", "80", "60", "6", "12", "0,1", "nie", "3", "tak"});
    // One wall out of five is selected. Through it the command finds the record and rebuilds the
    // whole box, not just that wall.
    const EditOutcome outcome = f.commands.editSelectedGenerator(f.selecting({made[2]}));
    ASSERT_TRUE(outcome.select);
    const std::vector<GeneratorRecord> records = generatorRecords(f.project());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, number);
    // Parameters are stored by field position, so p0 is the first field of the form, here changed
    // from 120 to 150.
    EXPECT_EQ(records[0].params.at("p0"), "150");
    const Bounds again = bounds(f.project(), {outcome.select->begin(), outcome.select->end()});
    EXPECT_NEAR(again.lo.x, 120, 1e-9);
    EXPECT_NEAR(again.lo.y, 10, 1e-9);
    // The length grew by 30, from 120 to 150. The limit of 29 leaves a millimetre of slack and
    // still fails if the old size was kept.
    EXPECT_GT(again.width(), first.width() + 29);
    // The drawn rectangle plus five new walls. A count of eleven would mean that the old walls had
    // been left in place.
    EXPECT_EQ(f.project().shapes().size(), 6u);
    // Still one operation: the rebuild must not add a second profile beside the one from the first
    // run.
    EXPECT_EQ(f.project().operations().size(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Pudełko na wczepy");
    // The form opened with the stored values, not the last confirmed ones of a new run.
    EXPECT_EQ(f.platform.form.shown.back().fields[0].text, "120");
}

TEST(LayoutCommands, UntouchedReEditInInchesRebuildsTheSamePart) {
    // Set before the session exists, so that both the first form and the re-edit show and read
    // lengths in inches.
    DisplayIn inches(DisplayUnit::inch);
    LayoutSession f;
    f.answer({});
    const std::vector<std::string> made = *f.commands.generateHoleGrid().select;
    // The form shows lengths in inches; confirming the shown texts unchanged must give the same part.
    f.platform.form.answers.clear();
    f.commands.editSelectedGenerator(f.selecting({made[0]}));  // cancelled: read what it showed
    std::vector<std::string> shown;
    for (const FormField& field : f.platform.form.shown.back().fields) shown.push_back(field.text);
    // 150 / 25.4 = 5.90551…, shown as 5,9055. Converted back, that text gives 5.9055 × 25.4 =
    // 149.9997, so a plain round trip through the form would shrink the part a little on each
    // confirmation.
    EXPECT_EQ(shown[0], "5,9055");  // 150 mm
    f.answer(shown);
    const EditOutcome outcome = f.commands.editSelectedGenerator(f.selecting({made[0]}));
    ASSERT_TRUE(outcome.select);
    // Exactly 150, not 149.9997: a field whose text was left as shown has to keep its stored
    // millimetres. For the same reason the box sizes below are compared without a tolerance.
    EXPECT_EQ(generatorRecords(f.project())[0].params.at("p0"), "150");
    EXPECT_EQ(f.project().shapes().size(), made.size());
    const Bounds box = bounds(f.project(), {outcome.select->begin(), outcome.select->end()});
    EXPECT_EQ(box.width(), 150);
    EXPECT_EQ(box.height(), 100);
}

TEST(LayoutCommands, EditSelectedGeneratorNeedsOneRecord) {
    LayoutSession f;
    f.answer({});
    const std::vector<std::string> gear = *f.commands.generateGear().select;
    f.answer({});
    const std::vector<std::string> grid = *f.commands.generateHoleGrid().select;
    // A circle drawn by hand, which no generator record covers. It stands for a selection that has
    // nothing to re-edit.
    const std::string loose = f.project().addCircle(V(-50, -50), 4);
    f.project().reload();
    f.commands.editSelectedGenerator(f.selecting({loose}));
    EXPECT_EQ(f.lastAlert(), "Zaznacz część zrobioną generatorem (np. choinkę albo grzebień testowy).");
    // The selection touches two records, gear and grid, and the loose circle with them does not
    // change the answer. Choosing one of the records silently would rebuild a part the user may
    // not have meant.
    f.commands.editSelectedGenerator(f.selecting({gear[0], grid[0], loose}));
    EXPECT_EQ(f.lastAlert(), "Zaznaczone obiekty pochodzą z różnych generatorów. Zaznacz części jednego generatora.");
    // The two forms are the ones that made the gear and the grid, so both refusals came before any
    // form was shown.
    EXPECT_EQ(f.platform.form.shown.size(), 2u);  // neither opened a form
}

TEST(LayoutCommands, ReplicationOnASheetFillsItAndCopiesTheMachining) {
    LayoutSession f(kMachinedPlate);
    // A count of 0 asks for as many copies as the sheet holds. Three plates 90 wide take 270 of
    // the 300 mm and a fourth would need 360. Four plates 40 high take 160 of the 200 mm, and a
    // fifth would need all 200 with nothing left for the 5 mm border.
    f.answer({"0", "300", "200", "5", "6", "nie", "nie"});
    const EditOutcome outcome = f.commands.replicateSelection(f.selecting({"1", "2"}));
    const FormRequest& form = f.platform.form.shown.back();
    EXPECT_EQ(form.title, "Powiel element z obróbką");
    EXPECT_EQ(form.fields[0].text, "2");
    EXPECT_EQ(form.fields[6].text, "tak");
    // 12 pieces of two shapes each, plate outline and hole, make 24. The source counts as one of
    // the 12, so 22 shapes are new.
    EXPECT_EQ(f.project().shapes().size(), 24u);
    ASSERT_TRUE(outcome.select);
    EXPECT_EQ(outcome.select->size(), 24u);  // the source and its 22 new ids
    // The first profile refers to 12 outlines and the drill to 12 holes: each copy joins the
    // operation that machines its source, and no operations are duplicated.
    EXPECT_EQ(f.project().operations()[0].refs().size(), 12u);
    EXPECT_EQ(f.project().operations()[1].refs().size(), 12u);
    // The source had one saved tab, tied to its outline by ID. Each copy needs a tab of its own
    // that names the new outline, hence 12.
    EXPECT_EQ(elements(child(f.project().operations()[0].node(), "Tabs")).size(), 12u);
    const Bounds all = bounds(f.project(), f.idSet());
    EXPECT_NEAR(all.lo.x, 5, 1e-9);
    EXPECT_NEAR(all.lo.y, 5, 1e-9);
    // This message about the sheet is an intermediate one that the final summary replaces, so it
    // is looked for among all recorded statuses and not in the current one.
    EXPECT_NE(std::find(f.statuses.begin(), f.statuses.end(), "Arkusz: mieści się 12 szt. (3 × 4)"), f.statuses.end());
    EXPECT_TRUE(f.session.status().starts_with("Powielono: 12 szt. razem z oryginałem; kopie dodane do operacji. 24 obiekty"))
        << f.session.status();
    EXPECT_EQ(f.session.history().undoName(), "Powiel z obróbką");
    EXPECT_EQ(f.settings.number("nest.w"), 300);
    EXPECT_EQ(f.settings.boolean("nest.shape"), false);
    f.session.undo();
    EXPECT_EQ(f.project().shapes().size(), 2u);
}

TEST(LayoutCommands, ReplicationRefusals) {
    struct Case {
        std::string count;
        std::string message;
        bool stored;
    };
    // The stored flag shows where a row is stopped. A fraction, a negative or an unreadable number
    // fails while the form is read, before the settings are written. 1e30 and 2001 are whole and
    // not negative, so they pass that step, are remembered, and are then refused by the range
    // check.
    const Case cases[] = {
        {"2,5", "Ilość sztuk: liczba całkowita (0 = ile się zmieści).", false},
        {"-1", "Ilość sztuk: liczba całkowita (0 = ile się zmieści).", false},
        {"abc", "Nieprawidłowa liczba: abc", false},
        // A whole count no integer holds is refused by the replication's own range, never converted.
        {"1e30", "Liczba sztuk: od 1 do 2000 (0 = ile się zmieści).", true},
        {"2001", "Liczba sztuk: od 1 do 2000 (0 = ile się zmieści).", true},
    };
    for (const Case& c : cases) {
        LayoutSession f(kMachinedPlate);
        const std::string before = f.project().data();
        f.answer({c.count, "0", "0", "5", "6", "nie", "nie"});
        f.commands.replicateSelection(f.selecting({"1", "2"}));
        EXPECT_EQ(f.lastAlert(), c.message) << c.count;
        EXPECT_EQ(f.project().data(), before) << c.count;
        EXPECT_FALSE(f.session.history().canUndo()) << c.count;
        EXPECT_EQ(f.settings.contains("nest.count"), c.stored) << c.count;
    }
    // Nothing selected: the part or operation of the tree row is taken, else the command is refused.
    LayoutSession f(kMachinedPlate);
    f.commands.replicateSelection({});
    EXPECT_EQ(f.lastAlert(), "Zaznacz element (jego obiekty) albo część / operację w drzewie.");
    LayoutContext part;
    // Taking the part means taking what its operations machine, the plate and the hole. Three
    // pieces of two shapes give six.
    part.selectedPart = f.project().operations()[0].part();
    f.answer({"3", "0", "0", "5", "6", "nie", "nie"});
    const EditOutcome outcome = f.commands.replicateSelection(part);
    EXPECT_EQ(f.project().shapes().size(), 6u);
    EXPECT_EQ(outcome.select->size(), 6u);
    LayoutContext drill;
    // After the previous run the drill refers to three holes. Making two of that group adds three
    // circles and no outlines, so 6 + 3 = 9.
    drill.edit.selectedOperation = f.operationNamed("Wiercenie");
    f.answer({"2", "0", "0", "5", "6", "nie", "nie"});
    f.commands.replicateSelection(drill);
    EXPECT_EQ(f.project().shapes().size(), 9u);  // the drill now machines the three holes
}

TEST(LayoutCommands, TabsOfTheSelectedProfilesSwitchTogether) {
    LayoutSession f(kMachinedPlate);
    LayoutContext both;
    // Two profiles and a pocket as tree rows. The pocket has to be filtered out, and the profile
    // that is also the selected operation must count once. A double entry would make the status
    // wrong and could switch the same profile twice.
    both.operationRows = {f.operationNamed("Profil"), f.operationNamed("Kieszeń"), f.operationNamed("Profil bez mostków")};
    both.edit.selectedOperation = f.operationNamed("Profil");  // selected twice, switched once
    EXPECT_EQ(f.commands.selectedProfiles(both).size(), 2u);
    // One of the two profiles has no tab settings at all, so the first toggle switches both on.
    // They do not flip individually, which would leave a mixed group mixed.
    f.commands.toggleTabs(both);
    EXPECT_EQ(f.session.history().undoName(), "Włącz mostki");
    EXPECT_EQ(f.session.status(), "Mostki włączone (2 profile). Rozmiar: Obróbka → Mostki mocujące…");
    for (const Operation& profile : f.commands.selectedProfiles(both)) EXPECT_TRUE(tabsOn(profile));
    f.commands.toggleTabs(both);
    EXPECT_EQ(f.session.history().undoName(), "Wyłącz mostki");
    EXPECT_EQ(f.session.status(), "Mostki wyłączone (ustawienia zapamiętane).");
    for (const Operation& profile : f.commands.selectedProfiles(both)) EXPECT_FALSE(tabsOn(profile));
    // Switching off keeps the stored sizes, so the next switch on can use the width of 6 again.
    EXPECT_EQ(holdingTabText(f.operationNamed("Profil"), "Width"), "6");  // sizes kept
    LayoutContext one;
    one.edit.selectedOperation = f.operationNamed("Profil");
    f.commands.toggleTabs(one);
    EXPECT_EQ(f.session.status(), "Mostki włączone (1 profil). Rozmiar: Obróbka → Mostki mocujące…");
    // A selection without a single profile is refused with a message and leaves the document
    // untouched, instead of passing as a switch of zero profiles.
    LayoutContext pockets;
    pockets.operationRows = {f.operationNamed("Kieszeń"), f.operationNamed("Wiercenie")};
    const std::string before = f.project().data();
    f.commands.toggleTabs(pockets);
    EXPECT_EQ(f.lastAlert(), "Zaznacz w drzewie operację profilu.");
    EXPECT_EQ(f.project().data(), before);
}

// Switching tabs on for a profile whose tabs would take the whole tool ring (four 6 mm tabs with the
// 3 mm cutter around an 8 mm hole) is refused naming the operation; nothing changes and nothing is
// added to the undo list.
TEST(LayoutCommands, TabsThatLeaveNothingToCutAreNotSwitchedOn) {
    LayoutSession f(kHoleTooSmallForTabs);
    LayoutContext one;
    one.edit.selectedOperation = f.operationNamed("Otwór");
    const std::string before = f.project().data();
    f.commands.toggleTabs(one);
    // Compared up to the opening bracket, so the details that follow it are not fixed by this
    // test. The full alert is printed if the beginning differs.
    EXPECT_TRUE(f.lastAlert().starts_with("Operacja Otwór: Mostki zakrywają całą ścieżkę narzędzia konturu #1 ("))
        << f.lastAlert();
    EXPECT_EQ(f.project().data(), before);
    EXPECT_FALSE(f.session.history().canUndo());
}

// With the window's sheet the check of tabs switched on runs on the commands' worker over a copy of the
// document: nothing is stored while it runs, nor before the main thread takes its outcome, and the switch is
// then one edit with its status line. Refused there, the alert is the one given without a worker and the
// document stays byte-identical; cancelled or overtaken by an edit, nothing is switched. Switching off has
// nothing to check and happens at once.
TEST(LayoutCommands, TabsSwitchedOnOnlyAfterTheirCheckOnAWorker) {
    const std::string hole = kHoleTooSmallForTabs;
    std::string inPlace;
    {
        LayoutSession f(hole);
        LayoutContext one;
        one.edit.selectedOperation = f.operationNamed("Otwór");
        // No sheet is set in this session, so the check runs inside toggleTabs and its alert is
        // there on return. That text becomes the expected alert for the worker run below.
        f.commands.toggleTabs(one);
        inPlace = f.lastAlert();
    }
    ASSERT_FALSE(inPlace.empty());

    struct Case {
        std::string xml, name;
        // An empty function means that nothing happens during the check. It is tested before being
        // called, because calling an empty std::function throws.
        std::function<void(LayoutSession&)> meanwhile;  // while the check runs
        bool switched;
        std::string alert;
    };
    // The four rows are a check that passes, one that refuses, one cancelled while pending and one
    // overtaken by an edit. The last two end without an alert: nothing is wrong with the tabs, the
    // outcome is merely dropped.
    const std::vector<Case> cases = {
        {kMachinedPlate, "Profil bez mostków", {}, true, ""},
        {hole, "Otwór", {}, false, inPlace},
        {kMachinedPlate, "Profil bez mostków", [](LayoutSession& f) { f.commands.checks.cancel(); }, false, ""},
        {kMachinedPlate, "Profil bez mostków",
         [](LayoutSession& f) { ASSERT_TRUE(f.session.mutate("Okrąg", [](Project& p) { (void)p.addCircle(V(0, 0), 2); })); },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.meanwhile ? " with a change meanwhile" : ""));
        LayoutSession f(c.xml);
        std::vector<std::string> sheet;
        // Setting this view is what moves the check to the worker. Both callbacks append to one
        // list, so the order of showing and hiding is checked as well as the number of calls.
        f.commands.checks.view = {[&](const std::string& text) { sheet.push_back("pokaż " + text); },
                                  [&] { sheet.push_back("ukryj"); }};
        LayoutContext one;
        one.edit.selectedOperation = f.operationNamed(c.name);
        const std::string before = f.project().data();
        f.commands.toggleTabs(one);
        EXPECT_EQ(sheet, std::vector<std::string>{"pokaż Sprawdzanie mostków na profilach…"});
        EXPECT_TRUE(f.commands.checks.running());
        EXPECT_EQ(f.project().data(), before);
        if (c.meanwhile) c.meanwhile(f);
        // Taken after the interruption. In the row that adds a circle it differs from before, and
        // the checks that follow must compare with this state or they would blame the check for
        // the user's own edit.
        const std::string during = f.project().data();
        // Waits for the computation alone. Its outcome still lies in the main thread's queue, so
        // the document has to be the same and the switch must not be in the undo list yet.
        f.commands.checks.waitForWorker();
        EXPECT_EQ(f.project().data(), during);
        EXPECT_FALSE(f.session.history().undoName() == "Włącz mostki");
        // Runs the queued outcome on this thread, as the window's main loop would. The sheet goes
        // away, and the switch or the alert happens, in this call.
        f.platform.mainThread.drain();
        // One show and one hide in all four rows. Cancelled, refused or overtaken, the sheet must
        // not stay on the screen.
        EXPECT_EQ(sheet, (std::vector<std::string>{"pokaż Sprawdzanie mostków na profilach…", "ukryj"}));
        EXPECT_FALSE(f.commands.checks.running());
        EXPECT_EQ(f.lastAlert(), c.alert);
        if (c.switched) {
            // Index 2 is the third operation of the plate, the profile that starts without tabs.
            EXPECT_TRUE(tabsOn(f.project().operations().at(2)));
            EXPECT_EQ(f.session.history().undoName(), "Włącz mostki");
            EXPECT_EQ(f.session.status(), "Mostki włączone (1 profil). Rozmiar: Obróbka → Mostki mocujące…");
            f.session.undo();
            EXPECT_EQ(f.project().data(), before);
            // On again, then off: nothing to check, no sheet, switched at once.
            one.edit.selectedOperation = f.operationNamed(c.name);
            // A second full round on the worker, needed because the undo took the tabs away again.
            // It adds another show and hide to the list.
            f.commands.toggleTabs(one);
            f.commands.checks.waitForWorker();
            f.platform.mainThread.drain();
            ASSERT_TRUE(tabsOn(f.project().operations().at(2)));
            f.commands.toggleTabs(one);
            // Two rounds of switching on gave four entries. Switching off has added none, and the
            // tabs are off without a wait or a drain in between.
            EXPECT_EQ(sheet.size(), 4u);
            EXPECT_FALSE(tabsOn(f.project().operations().at(2)));
            EXPECT_EQ(f.session.history().undoName(), "Wyłącz mostki");
        } else {
            // Equal to the state during the check, so the overtaking circle is kept and only the
            // switch is left out.
            EXPECT_EQ(f.project().data(), during);
            EXPECT_FALSE(f.session.status().starts_with("Mostki włączone")) << f.session.status();
            EXPECT_NE(f.session.history().undoName(), "Włącz mostki");
        }
    }
}

// The status after switching tabs on counts the profiles in the form the interface language gives the
// number.
TEST(LayoutCommands, TabsStatusCountsTheProfilesInTheLanguage) {
    // Polish has three forms: 1 profil, 2 profile, 5 profili. 22 takes the form of 2, so the rule
    // must look at the last digits and not just at the size of the number. In German 22 takes the
    // ordinary plural.
    const struct {
        int profiles;
        const char* code;
        const char* shown;
    } cases[] = {
        {1, "pl", "Mostki włączone (1 profil). Rozmiar: Obróbka → Mostki mocujące…"},
        {2, "pl", "Mostki włączone (2 profile). Rozmiar: Obróbka → Mostki mocujące…"},
        {5, "pl", "Mostki włączone (5 profili). Rozmiar: Obróbka → Mostki mocujące…"},
        {22, "pl", "Mostki włączone (22 profile). Rozmiar: Obróbka → Mostki mocujące…"},
        {1, "en", "Tabs enabled (1 profile). Size: Machining → Holding Tabs…"},
        {5, "en", "Tabs enabled (5 profiles). Size: Machining → Holding Tabs…"},
        {1, "de", "Haltestege aktiviert (1 Profil). Größe: Zerspanung → Haltestege…"},
        {22, "de", "Haltestege aktiviert (22 Profile). Größe: Zerspanung → Haltestege…"},
        {5, "cs", "Můstky zapnuty (5 profilů). Velikost: Obrábění → Přidržovací můstky…"},
        {2, "uk", "Перемички увімкнено (2 профілі). Розмір: Обробка → Утримувальні перемички…"},
        {5, "uk", "Перемички увімкнено (5 профілів). Розмір: Обробка → Утримувальні перемички…"},
        {1, "fr", "Attaches activées (1 profil). Taille : Usinage → Attaches de maintien…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.profiles));
        std::string profiles;
        // The profiles differ in name only and all cut shape 1, so the number of rows is the one
        // thing that varies.
        for (int i = 0; i < c.profiles; ++i)
            profiles += "<profile><Name>P" + std::to_string(i) + "</Name><primitive><prim>1</prim></primitive></profile>";
        std::string xml = kMachinedPlate;
        // The 12 is the length of the opening machineops tag, so from points just behind it and to
        // at the closing tag. Everything in between is replaced by the generated profiles.
        const size_t from = xml.find("<machineops>") + 12, to = xml.find("</machineops>");
        LayoutSession f(xml.replace(from, to - from, profiles));
        LayoutContext all;
        for (const Operation& operation : f.project().operations()) all.operationRows.push_back(operation.node());
        f.commands.toggleTabs(all);
        // The language is set after the switch: the status is stored in its Polish form and
        // translated when it is shown. The count therefore has to be recognised inside the
        // finished sentence.
        const LanguageScope language(c.code);
        EXPECT_EQ(Loc::t(f.session.status()), c.shown);
    }
}

TEST(LayoutCommands, SlotTogetherChooserCombTreeAndPair) {
    LayoutSession f;
    // The answer is a button index counted from zero, so 2 picks the third of the four buttons
    // listed below.
    f.platform.alerts.answers = {2};  // "Grzebień testowy"
    f.answer({});
    f.commands.generateSlotTogether({});
    EXPECT_EQ(f.platform.alerts.shown.back().buttons,
              (std::vector<std::string>{"Z zaznaczonego konturu", "Choinka", "Grzebień testowy", "Anuluj"}));
    // The proposed comb has five slots in steps of 0.1 mm, from 0 to 0.4.
    EXPECT_EQ(f.session.status(), "Grzebień: luzy od lewej 0 · 0,1 · 0,2 · 0,3 · 0,4 mm. Wpisz wybrany luz przy składance.");
    EXPECT_EQ(f.session.history().undoName(), "Grzebień testowy");
    EXPECT_EQ(f.project().shapes().size(), 1u);
    const std::string before = f.project().data();
    // 13 slots is one more than the 12 allowed. The comb made before must survive this refusal
    // unchanged.
    f.answer({"4", "0", "3", "0,1", "13"});
    f.commands.slotComb(nullptr);
    EXPECT_EQ(f.lastAlert(), "Grzebień: od 1 do 12 luzów.");
    EXPECT_EQ(f.project().data(), before);

    f.answer({});
    f.commands.slotTree(nullptr);
    EXPECT_EQ(f.session.status(), "Choinka gotowa: dwie części, wpusty 10,15 mm.");  // the stock thickness 10 + 0,15
    EXPECT_EQ(f.settings.value("slot.tree")->size(), 5u);
    EXPECT_EQ(f.settings.value("slot.common")->size(), 3u);

    // A pair from a drawn rectangle, then rebuilt thicker under the same record at the same corner.
    const std::string rect = f.project().addRect(V(0, -200), 100, 60);
    f.project().reload();
    f.answer({"4", "0,15", "3"});
    // The slot width is thickness plus clearance, 4 + 0.15 = 4.15 mm, which is the figure in the
    // status.
    const EditOutcome pair = f.commands.slotFromSelection(nullptr, f.selecting({rect}));
    ASSERT_TRUE(pair.select);
    EXPECT_EQ(pair.select->size(), 2u);
    EXPECT_EQ(f.session.status(), "Gotowe: części A i B, wpusty 4,15 mm, profil zewnętrzny na wylot z mostkami i dogbone.");
    // Copied out of the project before the rebuild rewrites the record, so its number can be
    // compared afterwards.
    const GeneratorRecord made = *generatorRecord(f.project(), pair.select->front());
    const Bounds corner = bounds(f.project(), {pair.select->begin(), pair.select->end()});
    f.answer({"6"});
    // The record was read through the first part and the edit starts from the last one: either
    // half of the pair leads to the same record. Only the thickness is answered, the other fields
    // keep their stored values.
    const EditOutcome rebuilt = f.commands.editSelectedGenerator(f.selecting({pair.select->back()}));
    ASSERT_TRUE(rebuilt.select);
    EXPECT_EQ(generatorRecord(f.project(), rebuilt.select->front())->id, made.id);
    EXPECT_EQ(generatorRecord(f.project(), rebuilt.select->front())->params.at("thickness"), "6");
    const Bounds moved = bounds(f.project(), {rebuilt.select->begin(), rebuilt.select->end()});
    EXPECT_NEAR(moved.lo.x, corner.lo.x, 1e-6);
    EXPECT_NEAR(moved.lo.y, corner.lo.y, 1e-6);
    // Two objects selected: no pair.
    f.commands.slotFromSelection(nullptr, f.selecting({rect, pair.select->front()}));
    EXPECT_EQ(f.lastAlert(),
              "Zaznacz jeden zamknięty kontur (np. gwiazdę, renifera, choinkę). Z niego powstaną dwie części z wpustami.");
}

// A slot-together pair rebuilt from a record whose stored outline holds a point that does not read is
// refused with the key's name, not rebuilt without that point.
// A gear whose record is stored twice: editing it names the record, and neither copy is rewritten.
TEST(LayoutCommands, EditingAPartOfARecordStoredTwiceNamesTheRecord) {
    LayoutSession f;
    f.answer({});
    const std::vector<std::string> gear = *f.commands.generateGear().select;
    // Records are kept as XML comments directly under the root element. Appending the same text
    // again gives two records with one number, as a project file edited by hand might contain.
    const std::vector<xmlNode*> records = commentChildren(f.project().root(), GeneratorMarker::record);
    ASSERT_EQ(records.size(), 1u);
    appendComment(f.project().root(), commentText(records.front()));
    f.project().setChanged(true);
    const std::string before = f.project().data();
    const size_t forms = f.platform.form.shown.size();
    // This answer should never be used. It is queued so that a form opened by mistake would be
    // confirmed and would rewrite a record, which the comparisons below would show, rather than
    // look like a harmless cancel.
    f.answer({});
    EXPECT_FALSE(f.commands.editSelectedGenerator(f.selecting({gear[0]})).select);
    EXPECT_EQ(f.lastAlert(), "Więcej niż jeden zapis z id=" + std::to_string(generatorRecords(f.project())[0].id) +
                                 ". Popraw lub usuń zbędny zapis w pliku projektu.");
    EXPECT_EQ(f.platform.form.shown.size(), forms);
    EXPECT_EQ(f.project().data(), before);
}

TEST(LayoutCommands, SlotPairFromADamagedRecordIsRefused) {
    LayoutSession f;
    const std::string rect = f.project().addRect(V(0, 0), 100, 60);
    f.project().reload();
    f.answer({"4", "0,15", "3"});
    const EditOutcome pair = f.commands.slotFromSelection(nullptr, f.selecting({rect}));
    ASSERT_TRUE(pair.select);
    GeneratorRecord damaged = *generatorRecord(f.project(), pair.select->front());
    // Four corner points, the third with an x that is not a finite number. Skipping it would still
    // leave a valid triangle, so the loss would go unnoticed unless the whole rebuild is refused.
    damaged.params["ring"] = "0,0 100,0 nan,60 0,60";
    // Saved under the number it already has, so the pair now leads to the damaged outline.
    saveGeneratorRecord(f.project(), damaged);
    const std::string before = f.project().data();
    f.answer({"6"});
    EXPECT_FALSE(f.commands.editSelectedGenerator(f.selecting({pair.select->front()})).select);
    EXPECT_EQ(f.lastAlert(), "Nieprawidłowa liczba ring: nan,60.");
    EXPECT_EQ(f.project().data(), before);
}

TEST(LayoutCommands, FlipFrameAroundThePartAndMirrorToSideB) {
    LayoutSession f;
    f.project().addRect(V(10, 20), 300, 200);
    f.project().reload();
    f.answer({});
    const EditOutcome framed = f.commands.makeFlipFrameUI(f.selecting({"1"}));
    ASSERT_TRUE(framed.select);
    // The part spans x 10 to 310 and y 20 to 220, and the frame lies 5.85 mm outside it on each
    // side: 10 − 5.85 = 4.15 and 310 + 5.85 = 315.85.
    const Bounds frame = bounds(f.project(), {framed.select->begin(), framed.select->end()});
    EXPECT_NEAR(frame.lo.x, 4.15, 1e-6);
    EXPECT_NEAR(frame.lo.y, 14.15, 1e-6);
    EXPECT_NEAR(frame.hi.x, 315.85, 1e-6);
    EXPECT_NEAR(frame.hi.y, 225.85, 1e-6);
    EXPECT_EQ(f.session.history().undoName(), "Ramka dwustronna");
    EXPECT_EQ(f.settings.number("flip.div"), 6);
    const std::string circle = f.project().addCircle(V(50, 100), 10);
    f.project().reload();
    f.commands.mirrorToOtherSideUI(f.selecting({circle}));
    const Bounds mirrored = bounds(f.project(), {circle});
    // The frame's axis is at x = (4.15 + 315.85) / 2 = 160, so a centre at 50 moves to 2 × 160 −
    // 50 = 270.
    EXPECT_NEAR(mirrored.centre().x, 270, 1e-6);
    EXPECT_EQ(f.session.status(), "Odbito 1 obiekt względem osi ramki — pasuje po odwróceniu deski lewo ↔ prawo.");

    // Without a frame the mirror makes one around the whole drawing first, in the same undo step.
    LayoutSession g;
    g.project().addRect(V(10, 20), 300, 200);
    g.project().addCircle(V(50, 100), 10);
    g.project().reload();
    g.commands.mirrorToOtherSideUI(g.selecting({"2"}));
    EXPECT_TRUE(flipFrame(g.project()));
    EXPECT_NEAR(bounds(g.project(), {"2"}).centre().x, 270, 1e-6);
    EXPECT_TRUE(g.session.status().starts_with("Utworzono ramkę dwustronną wokół rysunku. Odbito 1 obiekt "));
    // One undo must remove the frame and move the circle back to x = 50. As two steps, the first
    // undo would leave a frame that the user never asked for separately.
    g.session.undo();
    EXPECT_FALSE(flipFrame(g.project()));
    EXPECT_NEAR(bounds(g.project(), {"2"}).centre().x, 50, 1e-6);
}

TEST(LayoutCommands, FlipFrameDialogRefusals) {
    struct Case {
        std::vector<std::string> answers;
        std::string message;
    };
    const std::string divisions = std::string(flipDivisionsMessage);
    // The clearance row uses 3 for a 3 mm cutter, which is not less than the diameter. The
    // division rows try a fraction, a negative, a 3 that is a whole number but still refused, and
    // a value too large for an integer, and all get the same message.
    const Case cases[] = {
        {{"3", "3", "10", "0,5", "6", "3"}, "Luz zazębienia: od 0 do mniej niż średnica frezu."},
        {{"3", "3", "10", "0,5", "2,5"}, divisions},
        {{"3", "3", "10", "0,5", "-2"}, divisions},
        {{"3", "3", "0"}, std::string(flipFrameRefusedMessage)},
        {{"3", "3", "10", "0,5", "3"}, divisions},     // refused by the frame itself
        {{"3", "3", "10", "0,5", "1e30"}, divisions},  // never converted to an integer
        {{"x"}, "Nieprawidłowa liczba: x"},
    };
    for (const Case& c : cases) {
        LayoutSession f;
        f.project().addRect(V(10, 20), 300, 200);
        f.project().reload();
        const std::string before = f.project().data();
        f.answer(c.answers);
        f.commands.makeFlipFrameUI({});
        EXPECT_EQ(f.lastAlert(), c.message);
        EXPECT_EQ(f.project().data(), before) << c.message;
    }
    // The mirror's own frame takes the stored values: a stored division count no integer holds is refused.
    LayoutSession stored;
    stored.project().addRect(V(10, 20), 300, 200);
    const std::string circle = stored.project().addCircle(V(50, 100), 10);
    stored.project().reload();
    stored.settings.setValue("flip.div", 1e30);
    // 1e30 does not fit an int, and converting it would be undefined behaviour. The settings carry
    // 102 in its place, a value the frame itself refuses, so the bad setting ends in the usual
    // message below.
    EXPECT_EQ(stored.commands.savedFlipSettings(stored.project()).divisions, 102);
    stored.settings.setValue("flip.through", 1);
    EXPECT_EQ(stored.commands.savedFlipSettings(stored.project()).depth, 11);  // stock 10 mm + 1
    const std::string before = stored.project().data();
    // The mirror shows no form for the frame it has to make, so a bad stored value first comes to
    // light here. The refusal must also stop the mirroring: a circle moved without a frame would
    // have no axis to match.
    stored.commands.mirrorToOtherSideUI(stored.selecting({circle}));
    EXPECT_EQ(stored.lastAlert(), divisions);
    EXPECT_EQ(stored.project().data(), before);

    // Nothing is drawn and nothing is selected, so there is no part to measure and the command
    // asks for one.
    LayoutSession empty;
    empty.commands.makeFlipFrameUI({});
    EXPECT_EQ(empty.lastAlert(), "Narysuj albo zaznacz detal, wokół którego ma powstać ramka.");
}

}  // namespace
}  // namespace qv::test
