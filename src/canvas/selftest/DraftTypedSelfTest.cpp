// Self-test suite of the drafting commands: tool starts, typed sizes, committed figures, grid steps and the
// tangent radius, each on a headless session with its own settings file and relief cache.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentSession.h"
#include "canvas/CanvasState.h"
#include "canvas/DraftingCommands.h"
#include "canvas/selftest/CanvasSelfTests.h"
#include "constraints/ConstraintEdits.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/selftest/SelfTestChecks.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

// Drives the drafting commands the way the canvas would and reads the outcome back from the
// project, selection, undo history, alerts and settings. Each block builds its own Bench, so no
// block depends on what an earlier one drew or stored. Within a block the order matters: start a
// tool, click a first point, move the pointer, fill the bar's fields, then commit. The display
// unit override is shared by the whole process, so UnitScope restores it when a scope ends.
// Lengths are compared with an absolute tolerance of 1e-9, and a NaN fails the comparison.
bool typedNear(double a, double b) { return std::fabs(a - b) < 1e-9; }

// A blank project on a headless session whose settings live in a folder of its own.
class Bench {
public:
    // The settings are made before the session and the session before the commands, because each
    // is built from the one before. The draft bar is made last, before a test touches its fields.
    Bench() : folder_(createTemporaryFolder("quorvane-draft-")) {
        settings_ = std::make_unique<Settings>(folder_ / "settings.json");
        session_ = std::make_unique<DocumentSession>(platform_.services(), *settings_);
        session_->setProject(std::make_unique<Project>(Project::blank()));
        commands_ = std::make_unique<DraftingCommands>(*session_, canvas_, reliefs_);
        commands_->makeDraftBar();
    }
    // Takes the objects down in the reverse of their construction, so the settings are gone before
    // their folder is deleted. The error_code overload keeps a failed removal from throwing out of
    // the destructor.
    ~Bench() {
        commands_.reset();
        session_.reset();
        settings_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    DocumentSession& session() { return *session_; }
    CanvasState& canvas() { return canvas_; }
    DraftingCommands& commands() { return *commands_; }
    Settings& settings() { return *settings_; }
    Project& project() { return *session_->project(); }
    size_t alerts() const { return platform_.alerts.shown.size(); }
    // Gives an empty string when no alert was shown, so a comparison with a message simply fails
    // instead of reading the back of an empty list.
    std::string lastAlert() const { return platform_.alerts.shown.empty() ? "" : platform_.alerts.shown.back().informative; }

    // A click of the current tool at a world point, as the canvas hands it over.
    void click(double x, double y) {
        // The first click of a two-point tool only stages a point and returns no command, so there
        // is nothing to commit yet. The typed fields are handled after either kind of click.
        if (auto command = canvas_.draft.click(V(x, y))) commands_->commitDraft(*command);
        commands_->focusTypedIfNeeded();
    }
    void pointer(double x, double y) {
        // The cursor must move first, because the live sizes put into the fields are measured to
        // it.
        canvas_.draft.updateCursor(V(x, y));
        commands_->updateTypedLive();
    }
    // The only selected shape, or null.
    const Shape* selectedShape() {
        // Several selected shapes give null just as none does, so a tool that selects more than
        // its one figure fails the check.
        if (canvas_.selected.size() != 1) return nullptr;
        return project().shape(*canvas_.selected.begin());
    }

private:
    // Members are destroyed in reverse order, so even when the constructor throws and the
    // destructor body does not run, the commands go before the session, and the session before the
    // settings.
    std::filesystem::path folder_;
    HeadlessPlatform platform_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DocumentSession> session_;
    CanvasState canvas_;
    ReliefCache reliefs_;
    std::unique_ptr<DraftingCommands> commands_;
};

// Sets the display unit for the scope and puts back the one that was there.
class UnitScope {
public:
    // The old override is read in the initializer list, before the body replaces it. Scopes can
    // therefore nest: the inch scope further down hands millimetres back.
    explicit UnitScope(DisplayUnit unit) : previous_(DisplayUnit::testOverride()) { DisplayUnit::setTestOverride(unit); }
    ~UnitScope() { DisplayUnit::setTestOverride(previous_); }
    UnitScope(const UnitScope&) = delete;
    UnitScope& operator=(const UnitScope&) = delete;

private:
    // Empty when no override was set, and the destructor puts that state back too.
    std::optional<DisplayUnit> previous_;
};

}  // namespace

std::int64_t runDraftTypedTests() {
    SuiteChecks checks("Draft typed", "Draft typed: ");
    // Lives until the suite returns, so a typed "25" means 25 mm whatever unit the user has
    // chosen.
    const UnitScope millimetres(DisplayUnit::mm);

    {
        Bench bench;
        bench.commands().startDraft(DraftMode::rectangle);
        bench.commands().startDraft(DraftMode::move);
        // Exactly one alert also shows that starting the rectangle tool raised none.
        checks.check(bench.alerts() == 1 && bench.lastAlert() == "Najpierw zaznacz obiekty do przesunięcia." &&
                         bench.canvas().draft.mode == DraftMode::rectangle,
                     "move without a selection is refused and the tool stays");
    }
    {
        Bench bench;
        bench.canvas().camera.isometric();
        bench.commands().startDraft(DraftMode::select);
        // Read before the rectangle tool starts, since that start turns the view to the top and
        // would hide what select did.
        const bool selectKeepsView = !bench.canvas().camera.isTop();
        bench.commands().startDraft(DraftMode::rectangle);
        checks.check(selectKeepsView && bench.canvas().camera.isTop(),
                     "rectangle tool returns an orbited view to the top view; select does not");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::circle);
        bench.click(10, 10);
        bench.pointer(13, 14);
        // The pointer is 3 and 4 away from the centre (10, 10), so the radius is 5 and the offered
        // diameter 10.
        const bool offered = bench.commands().bar.typedFieldA == "10";
        bench.commands().bar.typedFieldA = "25";
        // Reports the change as a user's edit; index 0 is field A and index 1 is field B.
        bench.commands().typedEdited(0);
        bench.commands().commitTypedSize();
        const Shape* circle = bench.selectedShape();
        checks.check(offered && circle && circle->kind() == "circle" && circle->center() &&
                         typedNear(circle->center()->x, 10) && typedNear(circle->center()->y, 10) && circle->diameter() &&
                         typedNear(*circle->diameter(), 25) && bench.session().history().undoName() == "Narysuj okrąg" &&
                         bench.canvas().draft.mode == DraftMode::circle,
                     "circle: live diameter 10 offered, typed 25 draws and selects it");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::rectangle);
        bench.click(0, 0);
        // Only the direction of this point counts once both sizes are typed: x is negative and y
        // positive, so 40 × 20 from (0, 0) spans x from -40 to 0 and y from 0 to 20.
        bench.pointer(-5, 3);
        bench.commands().bar.typedFieldA = "40";
        bench.commands().typedEdited(0);
        bench.commands().bar.typedFieldB = "20";
        bench.commands().typedEdited(1);
        bench.commands().commitTypedSize();
        const Shape* rect = bench.selectedShape();
        const std::vector<V> corners = rect ? rect->vertices() : std::vector<V>{};
        // The limits start beyond any coordinate expected here, so the first corner replaces them.
        // Using extremes keeps the check independent of which corner comes first.
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const V& p : corners) {
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
        // The markers are compared as a whole list, so a missing, additional or reordered one
        // fails.
        checks.check(rect && corners.size() == 4 && typedNear(minX, -40) && typedNear(minY, 0) && typedNear(maxX, 0) && typedNear(maxY, 20) &&
                         constraintMarkers(bench.project(), rect->id()) ==
                             std::vector<std::string>{"ch:0", "cv:1", "ch:2", "cv:3"} &&
                         bench.session().history().undoName() == "Narysuj prostokąt",
                     "rectangle: typed 40 × 20 extends towards the pointer with its four constraints");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::centreRectangle);
        bench.click(10, 10);
        // No pointer move follows, so nothing refreshes the fields between filling them and the
        // commit.
        bench.commands().bar.typedFieldA = "30";
        bench.commands().bar.typedFieldB = "10";
        bench.commands().commitTypedSize();
        const Shape* rect = bench.selectedShape();
        const std::vector<V> corners = rect ? rect->vertices() : std::vector<V>{};
        // Half of each size goes to either side of the centre: 10 - 15 = -5 and 10 - 5 = 5 for
        // corner 0, 25 and 15 for the opposite corner 2. The size test comes first so that an
        // empty list is not indexed.
        checks.check(corners.size() == 4 && typedNear(corners[0].x, -5) && typedNear(corners[0].y, 5) &&
                         typedNear(corners[2].x, 25) && typedNear(corners[2].y, 15),
                     "centre rectangle: typed 30 × 10 about (10, 10) has origin (-5, 5)");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::circle2);
        bench.click(0, 0);
        bench.click(10, 0);
        const Shape* circle = bench.selectedShape();
        // A missing diameter becomes 0 and fails the comparison.
        checks.check(circle && circle->center() && typedNear(circle->center()->x, 5) && typedNear(circle->center()->y, 0) &&
                         typedNear(circle->diameter().value_or(0), 10),
                     "two-point circle: (0, 0) and (10, 0) give centre (5, 0), diameter 10");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::rectangle);
        bench.commands().bar.typedFieldA = "40";
        bench.commands().bar.typedFieldB = "20";
        bench.commands().commitTypedSize();
        // The refusal must reach the user as one alert and leave no undo step behind.
        checks.check(bench.project().shapes().empty() && bench.alerts() == 1 && !bench.session().history().canUndo(),
                     "typed sizes before the first point are refused and nothing is drawn");
    }
    {
        Bench bench;
        DraftingCommands& commands = bench.commands();
        // The step is typed with a decimal comma.
        commands.bar.gridStepText = "0,5";
        commands.applySnapSettings(false);
        const bool accepted = typedNear(bench.canvas().gridStep, 0.5) && bench.settings().number("draft.step") == 0.5;
        // The text is taken from the bar after the accepted step, so the refusals below are
        // compared with whatever form the field gives 0.5.
        const std::string shown = commands.bar.gridStepText;
        bool refused = true;
        // One value below the lower limit of 0.0001 and one above the upper limit of 100000.
        for (const char* typed : {"0", "200000"}) {
            commands.bar.gridStepText = typed;
            commands.applySnapSettings(false);
            // The result accumulates, so a failure with the first value is not hidden by a pass
            // with the second.
            refused = refused && bench.lastAlert() == "Krok siatki musi wynosić od 0,0001 do 100000 jednostek." &&
                      commands.bar.gridStepText == shown && typedNear(bench.canvas().gridStep, 0.5) &&
                      bench.settings().number("draft.step") == 0.5;
        }
        // Preset index 6 stands for a step of 25, and choosing it still works after the refusals.
        commands.chooseGridPreset(6);
        checks.check(accepted && refused && typedNear(bench.canvas().gridStep, 25),
                     "grid step 0,5 is stored; 0 and 200000 are refused and the field shows the old step");
    }
    {
        Bench bench;
        bench.commands().startCircleTangent();
        bench.commands().bar.typedFieldA = "7";
        bench.commands().commitTypedSize();
        // Committing in this tool stores the radius and reports it in the status line; no figure
        // is drawn. The label is built while millimetres are still in force.
        const bool millimetre = bench.settings().number("draft.tangentRadius") == 7.0 &&
                                bench.session().status() == "Promień okręgu stycznego: " + lengthLabel(7) &&
                                bench.project().shapes().empty();
        // The same field is committed again in inches without retyping: 7 × 25.4 = 177.8 mm.
        const UnitScope inches(DisplayUnit::inch);
        bench.commands().commitTypedSize();
        checks.check(millimetre && typedNear(bench.settings().number("draft.tangentRadius").value_or(0), 177.8),
                     "tangent radius 7 is stored in mm and as 177.8 when typed in inches");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::rectangle);
        bench.click(0, 0);
        bench.pointer(30, 20);
        bench.commands().bar.typedFieldA = "12";
        bench.commands().typedEdited(0);
        bench.pointer(50, 40);
        // Field A keeps the typed 12 although the pointer is now 50 away in x, while field B goes
        // from 20 to 40.
        const bool frozen = bench.commands().bar.typedFieldA == "12" && bench.commands().bar.typedFieldB == "40";
        // Called directly in place of a click, which would also complete the rectangle. It
        // releases field A, which then shows the live 50.
        bench.commands().focusTypedIfNeeded();
        checks.check(frozen && bench.commands().bar.typedFieldA == "50",
                     "typing freezes the typed field, the other follows the pointer, until the next click");
    }
    {
        Bench bench;
        const std::string original = bench.project().addRect(V(10, 0), 10, 10);
        bench.project().reload();
        // The rectangle was added straight to the project, not drawn with a tool, so it has to be
        // selected by hand for the mirror.
        bench.canvas().selected = {original};
        bench.commands().startMirror();
        bench.click(0, -5);
        bench.click(0, 5);
        // The axis is the line x = 0. Two shapes in the project show that the original stays,
        // although it is no longer selected.
        checks.check(bench.canvas().selected.size() == 1 && !bench.canvas().selected.contains(original) &&
                         bench.project().shapes().size() == 2 && bench.canvas().draft.mode == DraftMode::select &&
                         bench.session().history().undoName() == "Odbicie lustrzane",
                     "mirror selects only the copies and returns to select");
    }
    {
        Bench bench;
        bench.commands().startDraft(DraftMode::rectangle);
        // The engine refuses a zero width at the click, so the command is built by hand to reach
        // the check made when it is committed.
        bench.commands().commitDraft(DraftCommand{DraftCommand::Rectangle{V(0, 0), 0, 10}});
        // The applying flag must be down again after a refusal, not just after a success.
        checks.check(bench.project().shapes().empty() && bench.canvas().selected.empty() &&
                         bench.lastAlert() == "Wymiary muszą być dodatnie." && !bench.session().applyingCanvasCommand(),
                     "zero-width rectangle is refused, nothing is selected");
    }
    return checks.passed();
}

}  // namespace qv
