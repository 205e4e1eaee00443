// The drafting commands: every drafted figure, typed size, vertex drag, tangent circle, measured distance,
// nudge and operation change is one edit through DocumentSession::mutate.
#include "canvas/DraftingCommands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/DocumentSession.h"
#include "canvas/CanvasState.h"
#include "canvas/MeasuredTarget.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/SketchSolver.h"
#include "document/DrawingNumber.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "document/Xml.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "platform/Settings.h"
#include "sketch/SketchEdits.h"
#include "sketch/VertexEditing.h"

namespace qv {

namespace {

// Copies the ids into a set with the default comparator, the type that Project::move and mirror
// are given here; the canvas keeps its selection in a set with a transparent comparator, which is
// a different type.
std::set<std::string> plainSet(const std::set<std::string, std::less<>>& ids) { return {ids.begin(), ids.end()}; }

double planarLength(const V& v) { return std::hypot(v.x, v.y); }

// Field 0 is A and any other index is B, so callers keep the index to 0 or 1. typedKey splits the
// indices the same way, which keeps a text and its key together.
std::string& typedField(DraftBar& bar, size_t field) { return field == 0 ? bar.typedFieldA : bar.typedFieldB; }
// The key of a typed field's shown value.
std::string_view typedKey(size_t field) { return field == 0 ? "typed0" : "typed1"; }

}  // namespace

// Begin and end are tied to the scope's lifetime, so the command is closed on every way out of a
// block, including an early return or an exception from the edit.
CanvasCommandScope::CanvasCommandScope(DocumentSession& session) : session_(session) { session_.beginCanvasCommand(); }

CanvasCommandScope::~CanvasCommandScope() { session_.endCanvasCommand(); }

DraftingCommands::DraftingCommands(DocumentSession& session, CanvasState& canvas, const ReliefCache& reliefs)
    : session_(session), canvas_(canvas), reliefs_(reliefs) {}

// ---- Small helpers.

void DraftingCommands::barChanged() {
    // Hooks are optional: an unset one is skipped, so the commands also run with no window
    // attached.
    if (hooks.barChanged) hooks.barChanged();
}

void DraftingCommands::focusCanvas() {
    if (hooks.focusCanvas) hooks.focusCanvas();
}

void DraftingCommands::redraw() {
    if (hooks.redraw) hooks.redraw();
}

ViewSize DraftingCommands::viewSize() const { return hooks.viewSize ? hooks.viewSize() : ViewSize{800, 600}; }

std::optional<std::uint64_t> DraftingCommands::revision() const { return session_.documentRevision(); }

// Brings the canvas, the session's tree row and the hook's listener to the same selection. The row
// names a shape only when exactly one is selected; for none or several it is passed on without a
// shape ID.
void DraftingCommands::select(const std::set<std::string, std::less<>>& ids) {
    canvas_.selected = ids;
    SessionSelection row;
    if (ids.size() == 1) row.shapeID = *ids.begin();
    session_.selectTreeItem(std::move(row));
    if (hooks.shapesSelected) hooks.shapesSelected(ids);
    redraw();
}

// A failure to write a setting is swallowed, so it cannot interrupt the drafting step that caused
// it.
void DraftingCommands::store(const std::string& key, double value) {
    try {
        session_.settings().setValue(key, value);
    } catch (const std::exception&) {
        // The store keeps the value in memory; drafting goes on.
    }
}

void DraftingCommands::store(const std::string& key, bool value) {
    try {
        session_.settings().setValue(key, value);
    } catch (const std::exception&) {
    }
}

// A missing, infinite or NaN setting gives the fallback. The range is not checked here; callers
// with limits test them themselves, as makeDraftBar does for both steps.
double DraftingCommands::storedNumber(const std::string& key, double fallback) const {
    const std::optional<double> value = session_.settings().number(key);
    return value && std::isfinite(*value) ? *value : fallback;
}

// Looks the selected node up among the project's current operations by address. The pointer is
// compared and not dereferenced, so a node that is no longer in the project simply gives none.
std::optional<Operation> DraftingCommands::selectedOperation() const {
    const Project* project = session_.project();
    const xmlNode* selected = session_.selectedItem().operation;
    if (!project || !selected) return std::nullopt;
    for (const Operation& operation : project->operations())
        if (operation.node() == selected) return operation;
    return std::nullopt;
}

// Shows one decimal more than the unit normally has. The key "gridStep" is the one
// applySnapSettings reads the text back with, so the two must stay equal.
std::string DraftingCommands::gridStepFieldText() {
    const DisplayUnit unit = DisplayUnit::current();
    return shown_.length("gridStep", canvas_.gridStep, unit.decimals() + 1, unit);
}

// ---- The bar.

void DraftingCommands::makeDraftBar() {
    // Loads the stored switches and steps into the bar and the canvas. The canvas values have to
    // be in place before syncUnitControls, which builds the step texts and the chosen move step
    // from them.
    Settings& settings = session_.settings();
    bar.gridToggle = settings.boolean("draft.grid").value_or(false);
    bar.pointToggle = settings.boolean("draft.points").value_or(true);
    double step = storedNumber("draft.step", 10);
    // Written as a negated range test so that anything not provably inside the limits falls back
    // to 10 mm.
    if (!(step >= minimumGridStep && step <= maximumGridStep)) step = 10;
    canvas_.gridStep = step;
    canvas_.gridSnap = bar.gridToggle;
    canvas_.pointSnap = bar.pointToggle;
    const double moveStep = storedNumber("draft.moveStep", 1);
    // Zero or a negative step becomes 1. A positive step that is not on the unit's list passes
    // here and is replaced in syncUnitControls: 0.5 in millimetres ends up as 1.
    canvas_.moveStep = moveStep > 0 ? moveStep : 1;
    syncUnitControls();
    updateDraftUI();
}

void DraftingCommands::updateDraftUI() {
    // Rebuilds the bar from the engine's state, so callers change the engine first and call this
    // last. It ends with both a bar notice and a redraw.
    const DraftEngine& draft = canvas_.draft;
    bar.typedLabels.clear();
    // The bar has two typed fields, so labels beyond the second are dropped.
    for (const std::string& label : draft.typedLabels())
        if (bar.typedLabels.size() < 2) bar.typedLabels.push_back(label + ":");
    bar.typedPlaceholder = std::string(DisplayUnit::current().symbol());
    // With no anchor there is no figure under way, and sizes typed for the previous one must not
    // leak into the next. The tangent circle is exempt: its picked edge is held in tangentPick
    // rather than in the anchors, and field A holds its radius, which has to survive between
    // clicks.
    if (draft.anchors.empty() && draft.mode != DraftMode::circleTangent) {
        clearTyped();
        bar.typedFieldA.clear();
        bar.typedFieldB.clear();
    }
    // The index is the enum value, and changeDraftMode uses it as a position in allCases; the enum
    // and that list must therefore keep the same order.
    bar.toolIndex = static_cast<int>(draft.mode.value);
    bar.hint = std::string(draft.mode.instruction());
    bar.accessibility = std::string(draft.mode.title()) + ". " + draft.dimensions();
    barChanged();
    redraw();
}

// ---- Tools.

bool DraftingCommands::available(DraftMode) { return true; }

// Turns the index chosen in the bar into a tool.
void DraftingCommands::changeDraftMode() {
    const auto& modes = DraftMode::allCases();
    // An index outside the list is ignored; the negative test comes before the cast to size_t,
    // which would turn -1 into a huge position.
    if (bar.toolIndex < 0 || bar.toolIndex >= static_cast<int>(modes.size())) return;
    const DraftMode mode = modes[static_cast<size_t>(bar.toolIndex)];
    if (!available(mode)) {
        updateDraftUI();  // the pop-up shows the current tool again
        return;
    }
    // Mirror without a selection is refused before its clicks, not after them.
    if (mode == DraftMode::mirror) startMirror();
    else startDraft(mode);
}

// Common entry for the tools: checks the selection, cancels the gesture in progress, remembers the
// shapes to act on, resets the engine and levels the view. A refused start returns before the
// cancel, so the current gesture goes on.
void DraftingCommands::startDraft(DraftMode mode) {
    if (mode == DraftMode::move && canvas_.selected.empty()) {
        session_.showError("Najpierw zaznacz obiekty do przesunięcia.");
        updateDraftUI();
        return;
    }
    // The hook takes the place of the canvas's own cancel; when it is set, the canvas is not
    // cancelled separately here.
    if (hooks.cancelInteraction) hooks.cancelInteraction();
    else canvas_.cancelInteraction();
    // The selection is frozen at the start of the gesture. commitDraft moves or mirrors these ids,
    // even if the selection has changed between the clicks.
    canvas_.moveIDs = canvas_.selected;
    canvas_.draft.begin(mode);
    if (mode != DraftMode::select) {
        const ViewportCamera& camera = canvas_.camera;
        // Points are drafted on the XY plane, so a tilted or turned camera goes back to the top
        // view and is fitted again. A view already straight from above keeps its zoom and
        // position, and the select tool leaves the camera alone.
        if (std::fabs(camera.yaw) > 1e-9 || std::fabs(camera.pitch) > 1e-9) {
            canvas_.camera.top();
            canvas_.fit(session_.project(), revision(), viewSize(), reliefs_);
        }
    }
    focusCanvas();
    updateDraftUI();
}

void DraftingCommands::startCircleTangent() {
    startDraft(DraftMode::circleTangent);
    // Drops a first edge left from an unfinished pair, which would otherwise be joined with the
    // next click.
    tangentPick.reset();
    // The radius is stored in mm, 5 when there is none, and shown in the display unit. startDraft
    // has already announced the bar before this text was filled, hence the second barChanged.
    bar.typedFieldA = shown_.length(typedKey(0), storedNumber("draft.tangentRadius", 5));
    barChanged();
}

void DraftingCommands::startMirror() {
    // The selection is checked before startDraft, so a refusal leaves the tool in use untouched;
    // updateDraftUI puts the bar's tool index back to it.
    if (canvas_.selected.empty()) {
        session_.showError("Zaznacz obiekty do odbicia, potem wskaż dwa punkty osi.");
        updateDraftUI();
        return;
    }
    startDraft(DraftMode::mirror);
}

void DraftingCommands::startPolygon() {
    // The fallback 0 lies outside 3 … 200, so a missing setting and one out of range both propose
    // 6 sides. A fraction is cut off: 7.9 proposes 7.
    const double stored = storedNumber("sketch.polygonSides", 0);
    const int proposed = stored >= 3 && stored <= 200 ? static_cast<int>(stored) : 6;
    const auto answers = session_.prompt("Wielokąt",
                                         "Liczba boków wielokąta foremnego (opisanego na okręgu wskazanym kursorem).",
                                         {{"Liczba boków", std::to_string(proposed)}});
    if (!answers || answers->empty()) return;
    // Text that is no whole number, or a count outside 3 … 200, ends the command without a message
    // and with the previous tool still active.
    const std::optional<long long> count = parseInteger(trimSpacesAndTabs((*answers)[0]));
    if (!count || *count < 3 || *count > 200) return;
    const int sides = static_cast<int>(*count);
    store("sketch.polygonSides", static_cast<double>(sides));
    canvas_.draft.polygonSides = sides;
    startDraft(DraftMode::polygon);
    // startDraft has cancelled the old interaction in between; setting the count again makes it
    // hold whatever that cancel did to the engine.
    canvas_.draft.polygonSides = sides;
}

void DraftingCommands::cancelDraft() {
    if (hooks.cancelInteraction) hooks.cancelInteraction();
    else canvas_.cancelInteraction();
    updateDraftUI();
    focusCanvas();
}

// Ends the polyline as an open one. If the engine refuses, it keeps its fields, so the staged
// points remain and drawing can go on after the message.
void DraftingCommands::finishDraft() {
    std::optional<DraftCommand> command;
    try {
        command = canvas_.draft.finishPolyline(false);
    } catch (const std::exception& error) {
        session_.showError(error);
    }
    if (command) commitDraft(*command);
    updateDraftUI();
    focusCanvas();
}

// Turns a finished figure into one named edit and selects the result. When mutate reports that the
// edit was not kept, the selection stays as it was, except after a mirror, which then clears it.
// The command scope spans the edit and the selection that follows.
void DraftingCommands::commitDraft(const DraftCommand& command) {
    const CanvasCommandScope scope(session_);
    std::optional<std::string> made;  // set only inside an edit that is then kept
    if (const auto* rect = command.as<DraftCommand::Rectangle>()) {
        const bool kept = session_.mutate("Narysuj prostokąt", [&](Project& project) {
            const std::string id = project.addRect(rect->origin, rect->width, rect->height);
            // The markers are added in the same edit as the rectangle, so the two are kept or
            // dropped together. commitVertex looks for such markers to decide how a corner may be
            // dragged.
            addConstraintMarkers(project, id, {"ch:0", "cv:1", "ch:2", "cv:3"});
            made = id;
        });
        if (kept && made) select({*made});
    } else if (const auto* circle = command.as<DraftCommand::Circle>()) {
        const bool kept = session_.mutate("Narysuj okrąg", [&](Project& project) {
            made = project.addCircle(circle->center, circle->diameter);
        });
        if (kept && made) select({*made});
    } else if (const auto* polyline = command.as<DraftCommand::Polyline>()) {
        const bool kept = session_.mutate("Narysuj polilinię", [&](Project& project) {
            made = project.addPolyline(polyline->points, polyline->closed);
        });
        if (kept && made) select({*made});
    } else if (const auto* move = command.as<DraftCommand::Move>()) {
        // A local copy keeps the ids fixed while the edit and the selection run, as both may touch
        // the canvas state. The same shapes are selected again afterwards.
        const auto ids = canvas_.moveIDs;
        const bool kept = session_.mutate("Przesuń po punktach", [&](Project& project) {
            project.move(plainSet(ids), move->delta.x, move->delta.y);
        });
        if (kept) select(ids);
    } else if (const auto* mirrored = command.as<DraftCommand::Mirror>()) {
        std::vector<std::string> copies;
        const auto ids = canvas_.moveIDs;
        const bool kept = session_.mutate("Odbicie lustrzane", [&](Project& project) {
            copies = mirror(project, plainSet(ids), mirrored->a, mirrored->b);
        });
        // copies is filled inside the edit and may hold ids of an edit that was not kept, so it is
        // used only when kept is true.
        select(kept ? std::set<std::string, std::less<>>(copies.begin(), copies.end())
                    : std::set<std::string, std::less<>>{});
        // Mirroring ends its tool after one figure, while the other figures leave the tool active.
        // Coming after select, this start also freezes the new copies as moveIDs.
        startDraft(DraftMode::select);
    }
    updateDraftUI();
}

// Writes the end of a vertex drag as one edit; point is in world coordinates.
void DraftingCommands::commitVertex(const VertexHandle& handle, const V& point) {
    const CanvasCommandScope scope(session_);
    const bool kept = session_.mutate("Przesuń wierzchołek", [&](Project& project) {
        // A shape with constraint markers goes through the solver, so that its other vertices can
        // follow the dragged one; setting the single vertex directly would ignore the markers.
        if (!constraintMarkers(project, handle.shapeID).empty())
            dragConstrained(project, handle.shapeID, handle.index, point);
        else
            setVertexWorld(project, handle.shapeID, handle.index, point);
    });
    if (kept) select({handle.shapeID});
}

// ---- Grid, snapping and typed sizes.

void DraftingCommands::applySnapSettings(bool focus) {
    // Reads the step before anything is adopted: the canvas and the settings change only once it
    // has passed, so a refused text alters neither of them, not even the two switches.
    double step = 0;
    try {
        step = shown_.readLength("gridStep", bar.gridStepText, DisplayUnit::current());
        // The range error is thrown inside the try so that unreadable text and a step out of range
        // share one way back.
        if (!(step >= minimumGridStep && step <= maximumGridStep))
            throw CAMError("Krok siatki musi wynosić od 0,0001 do 100000 jednostek.");
    } catch (const std::exception& error) {
        // The bar shows again what the canvas uses: the step and both switches.
        bar.gridStepText = gridStepFieldText();
        bar.gridToggle = canvas_.gridSnap;
        bar.pointToggle = canvas_.pointSnap;
        barChanged();
        session_.showError(error);
        if (focus) focusCanvas();
        return;
    }
    canvas_.gridStep = step;
    canvas_.gridSnap = bar.gridToggle;
    canvas_.pointSnap = bar.pointToggle;
    store("draft.step", step);
    store("draft.grid", bar.gridToggle);
    store("draft.points", bar.pointToggle);
    redraw();
    if (focus) focusCanvas();
}

// A preset goes through the text field and the same reading and range check as typed text: with
// inches shown, "0,25" becomes 6.35 mm. The focus is not moved to the canvas.
void DraftingCommands::chooseGridPreset(int index) {
    if (index < 0 || index >= static_cast<int>(bar.gridPresets.size())) return;
    bar.gridStepText = bar.gridPresets[static_cast<size_t>(index)];
    barChanged();
    applySnapSettings(false);
}

void DraftingCommands::typedEdited(size_t field) {
    QV_ASSERT(field < bar.typedDirty.size());
    // The mark is set even when the text cannot be read yet; without it the next pointer move
    // would overwrite what is being typed.
    bar.typedDirty[field] = true;
    std::optional<double> size;
    try {
        size = shown_.readLength(typedKey(field), typedField(bar, field), DisplayUnit::current());
    } catch (const std::exception&) {
        // Half-typed text: the pointer's size stands in until the text reads as a length.
    }
    // Assigned also when reading failed, so a size from an earlier, readable text does not linger
    // in the ghost outline.
    canvas_.draft.typedSizes[field] = size;
    redraw();
}

void DraftingCommands::showTypedText(const std::vector<double>& sizes) {
    // Fields the user has edited are skipped; the rest follow the pointer.
    for (size_t i = 0; i < sizes.size() && i < bar.typedDirty.size(); ++i)
        if (!bar.typedDirty[i]) typedField(bar, i) = shown_.length(typedKey(i), sizes[i]);
}

// The marks and the engine's sizes go together: a mark left alone would stop its field from
// following the pointer, and a size left alone would still shape the ghost outline. The field
// texts are not touched.
void DraftingCommands::clearTyped() {
    bar.typedDirty = {};
    canvas_.draft.typedSizes = {};
}

void DraftingCommands::updateTypedLive() {
    const std::optional<std::vector<double>> live = canvas_.draft.typedLive();
    // Without live sizes the fields keep their last texts.
    if (!live || live->empty()) return;
    showTypedText(*live);
    barChanged();
}

void DraftingCommands::focusTypedIfNeeded() {
    const DraftEngine& draft = canvas_.draft;
    // Applies once a figure has its first point and its tool takes typed sizes. The tangent
    // circle's radius is left alone, since the clearing below would reset it.
    if (draft.typedLabels().empty() || draft.anchors.empty() || draft.mode == DraftMode::circleTangent) return;
    // Cleared first, so that updateTypedLive can fill both fields with the new figure's sizes.
    clearTyped();
    updateTypedLive();
    if (hooks.focusTypedField) hooks.focusTypedField();
}

// Reads the typed fields and either stores the tangent radius or builds the figure from them. All
// fields are read before anything changes, so one unreadable text leaves the figure and the typed
// sizes as they were.
void DraftingCommands::commitTypedSize() {
    DraftEngine& draft = canvas_.draft;
    const size_t count = std::min<size_t>(draft.typedLabels().size(), 2);
    std::vector<double> values;
    try {
        for (size_t i = 0; i < count; ++i)
            values.push_back(shown_.readLength(typedKey(i), typedField(bar, i), DisplayUnit::current()));
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    // A tangent circle cannot be built from its radius alone: the value is stored for the edge
    // clicks to come, and an edge already picked stays picked.
    if (draft.mode == DraftMode::circleTangent) {
        if (values.empty()) return;
        store("draft.tangentRadius", values[0]);
        session_.setStatus("Promień okręgu stycznego: " + lengthLabel(values[0]));
        focusCanvas();
        return;
    }
    std::optional<DraftCommand> command;
    try {
        // When the engine refuses the sizes its anchors remain, so the figure can still be
        // finished; the typed marks are cleared below and the fields follow the pointer again.
        command = draft.commitTyped(values);
    } catch (const std::exception& error) {
        session_.showError(error);
    }
    if (command) commitDraft(*command);
    clearTyped();
    focusCanvas();
    updateDraftUI();
}

// ---- Measured distance.

void DraftingCommands::setMeasuredDistance(const DraftMeasurement& measurement, const std::string& moving,
                                           const std::optional<std::string>& fixed) {
    // Shows the measured values, asks for new ones and moves the second object so that the
    // distance becomes the wanted one. Cancelling leaves the drawing unchanged.
    if (!session_.project()) return;
    const V delta = measurement.delta();
    const double distance = measurement.distance();
    const std::string message = "Zmierzono " + lengthLabel(distance) + " (ΔX " + lengthText(delta.x) + ", ΔY " +
                                lengthText(delta.y) + "). Wpisz nową odległość albo ΔX / ΔY — przesunie się obiekt #" +
                                moving + " (wskazany jako drugi)" + (fixed ? ", #" + *fixed + " zostaje" : "") +
                                ". Anuluj = tylko pomiar.";
    // The three answers are in mm whatever the display unit is, while the message above uses the
    // unit's own texts. Their order here is the order in which they are read below.
    const auto answers = session_.prompt("Odległość między obiektami", message,
                                         {{"Odległość [mm]", drawingNumber(distance, 4)},
                                          {"ΔX [mm]", drawingNumber(delta.x, 4)},
                                          {"ΔY [mm]", drawingNumber(delta.y, 4)}});
    if (!answers) return;
    std::optional<V> target;
    try {
        const double typedDistance = finiteNumber(answers->at(0));
        const double dx = finiteNumber(answers->at(1));
        const double dy = finiteNumber(answers->at(2));
        target = measuredTarget(delta, typedDistance, dx, dy);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    // No target means there is nothing to move, so no edit is made.
    if (!target) return;
    std::set<std::string> ids{moving};
    // If the moving object belongs to the selection, the whole selection travels with it. The
    // fixed object is taken out, because moving both ends would leave the distance unchanged.
    if (canvas_.selected.contains(moving)) {
        ids = plainSet(canvas_.selected);
        if (fixed) ids.erase(*fixed);
    }
    // The target is the wanted vector from the first point to the second, so the shift is its
    // difference from the measured one. Measured (30, 40) and wanted (60, 80) give a shift of (30,
    // 40), and the distance grows from 50 to 100.
    const V offset = *target - delta;
    const bool kept = session_.mutate("Ustaw odległość", [&](Project& project) { project.move(ids, offset.x, offset.y); });
    if (kept)
        session_.setStatus("Odległość ustawiona: " + lengthLabel(planarLength(*target)) + " (ΔX " +
                           lengthText(target->x) + ", ΔY " + lengthText(target->y) + ")");
}

// ---- Tangent circle.

void DraftingCommands::tangentCircleClick(const V& p) {
    // Finds the straight edge nearest to the click. The first hit is remembered in tangentPick;
    // the second completes the pair and draws the circle, with the second click also choosing
    // among the possible centres.
    const Project* project = session_.project();
    if (!project) return;
    // The reach is constant on the screen, so it shrinks in the drawing as the view is enlarged:
    // 2.5 mm at scale 4. The lower bound on the scale prevents a division by zero and limits the
    // reach to 10000 mm.
    const double tolerance = 10 / std::max(canvas_.scale(), 0.001);
    double best = std::numeric_limits<double>::infinity();
    std::optional<std::pair<V, V>> edge;
    for (const Shape& shape : project->shapes()) {
        if (shape.hidden() && !canvas_.showHidden) continue;
        if (!polylineKinds.contains(shape.kind())) continue;
        const std::optional<Matrix> m = matrix(shape.node());
        if (!m) continue;
        const std::vector<V> local = shape.vertices();
        const size_t count = local.size();
        if (count < 2) continue;
        // A closed shape has one edge more, from its last vertex back to the first; the modulo
        // below wraps to it. Four vertices give four edges when closed and three when open.
        const size_t edges = shape.closed() ? count : count - 1;
        for (size_t j = 0; j < edges; ++j) {
            // A bulge makes the edge an arc, which the line intersection in tangentCircleCentre
            // cannot handle.
            if (std::fabs(local[j].bulge) >= 1e-12) continue;
            const V a = transform(local[j], *m);
            const V b = transform(local[(j + 1) % count], *m);
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double lengthSquared = dx * dx + dy * dy;
            // Skips edges of practically no length, which would divide by zero here and again in
            // the normal of tangentCircleCentre.
            if (!(lengthSquared > 1e-12)) continue;
            double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
            // Clamped to the segment, so the distance is to the edge and not to its endless line.
            // For the edge (0, 0)–(10, 0) and a click at (14, 3), t falls from 1.4 to 1 and the
            // distance is 5.
            t = std::max(0.0, std::min(t, 1.0));
            const double d = std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
            // The strict comparison lets the edge found first win a tie.
            if (d < tolerance && d < best) {
                best = d;
                edge = std::pair<V, V>(a, b);
            }
        }
    }
    // A miss keeps the first pick, so the second click can simply be repeated.
    if (!edge) {
        session_.setStatus("Kliknij bliżej prostej krawędzi (odcinka).");
        return;
    }
    if (!tangentPick) {
        // The pick holds world points, not a reference to the shape, so it does not follow a later
        // change of that shape.
        tangentPick = edge;
        session_.setStatus("Pierwsza krawędź wybrana — kliknij drugą.");
        return;
    }
    const std::pair<V, V> first = *tangentPick;
    // Released before the steps that can fail, so after an error the next click starts a new pair.
    tangentPick.reset();
    double radius = 0;
    try {
        radius = shown_.readLength(typedKey(0), bar.typedFieldA, DisplayUnit::current());
    } catch (const std::exception&) {
        radius = 0;
    }
    // An empty, unreadable or non-positive text falls back to the stored radius, or to 5 mm when
    // none is stored.
    if (!(radius > 0)) radius = storedNumber("draft.tangentRadius", 5);
    // The pick is over whatever follows: a refusal must not leave the second click's prompt standing.
    session_.setStatus("");
    V centre;
    try {
        centre = tangentCircleCentre(first, *edge, radius, p);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    bool kept = false;
    {
        const CanvasCommandScope scope(session_);
        kept = session_.mutate("Okrąg styczny", [&](Project& edited) { edited.addCircle(centre, 2 * radius); });
    }
    if (kept) session_.setStatus("Okrąg styczny R " + lengthLabel(radius) + ". Kolejne: kliknij dwie krawędzie.");
}

// A circle touching a line has its centre one radius away from it. Both lines are shifted by the
// radius to either side, which gives up to four crossings, and the one nearest to near is taken.
// The edges count as endless lines, so a touching point may lie beyond an edge's ends.
V DraftingCommands::tangentCircleCentre(const std::pair<V, V>& first, const std::pair<V, V>& second, double radius,
                                        const V& near) {
    // The unit vector a quarter turn to the left of d. The length must not be zero;
    // tangentCircleClick has already skipped such edges.
    const auto normal = [](const V& d) {
        const double length = std::hypot(d.x, d.y);
        return V(-d.y / length, d.x / length);
    };
    const V d1 = first.second - first.first;
    const V d2 = second.second - second.first;
    const V n1 = normal(d1);
    const V n2 = normal(d2);
    std::optional<V> best;
    double bestDistance = 0;
    // For edges along the two axes, (0, 0)–(10, 0) and (0, 0)–(0, 10), and radius 2, the four
    // pairs give the centres (±2, ±2). A click at (3, 1) picks (2, 2).
    const double offsets[4][2] = {{-radius, -radius}, {-radius, radius}, {radius, -radius}, {radius, radius}};
    for (const auto& [s1, s2] : offsets) {
        const V P(first.first.x + n1.x * s1, first.first.y + n1.y * s1);
        const V Q(second.first.x + n2.x * s2, second.first.y + n2.y * s2);
        // The cross product of the directions is the same for all four pairs, so parallel edges
        // skip every one of them and leave best empty.
        const double det = d1.x * d2.y - d1.y * d2.x;
        if (!(std::fabs(det) > 1e-12)) continue;
        // Solves for the position along the first shifted line where it meets the second. In the
        // example above, P = (0, 2) and Q = (2, 0) give det = 100 and t = 0.2, hence (2, 2).
        const double t = ((Q.x - P.x) * d2.y - (Q.y - P.y) * d2.x) / det;
        const V candidate(P.x + d1.x * t, P.y + d1.y * t);
        const double distance = std::hypot(candidate.x - near.x, candidate.y - near.y);
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Clicking the same edge twice also ends here, since an edge is parallel to itself.
    if (!best)
        throw CAMError("Krawędzie są równoległe — okrąg styczny do obu wymaga innego promienia albo innych krawędzi.");
    return *best;
}

// ---- Nudging, fitting and operations.

void DraftingCommands::changeMoveStep() {
    // An index of -1 or one past the end is pulled to the nearest valid step and written back, so
    // the bar and the canvas agree.
    const int index = std::clamp(bar.moveStepIndex, 0, 3);
    bar.moveStepIndex = index;
    const double step = moveSteps()[static_cast<size_t>(index)];
    canvas_.moveStep = step;
    store("draft.moveStep", step);
    session_.setStatus("Krok przesuwania: " + lengthLabel(step) + " (M i strzałki; Shift = ×10)");
    focusCanvas();
}

// Moves the selection by dx and dy in mm, as one edit per call. The ids are copied first and
// selected again even when the edit was not kept.
void DraftingCommands::nudgeSelection(double dx, double dy) {
    if (canvas_.selected.empty() || !session_.project()) return;
    const auto ids = canvas_.selected;
    const bool kept = session_.mutate("Przesuń o krok", [&](Project& project) { project.move(plainSet(ids), dx, dy); });
    select(ids);
    if (kept)
        session_.setStatus("Przesunięto o ΔX " + lengthText(dx) + " ΔY " + lengthText(dy) + " " +
                           std::string(DisplayUnit::current().symbol()));
}

void DraftingCommands::fitSelected() {
    Project* project = session_.project();
    if (canvas_.selected.empty()) {
        canvas_.fit(project, revision(), viewSize(), reliefs_);
    } else {
        canvas_.fitSelection(project, revision(), viewSize());
    }
    redraw();
}

// Showing the toolpaths does not generate them; with none present the status tells the user how to
// do so.
void DraftingCommands::toggleToolpathView() {
    const bool shown = !canvas_.showToolpath();
    canvas_.setShowToolpath(shown, session_.settings());
    if (!shown) session_.setStatus("Ścieżki narzędzia: ukryte (Ctrl+' pokazuje)");
    else if (canvas_.toolpath.empty()) session_.setStatus("Ścieżki narzędzia: widoczne (wygeneruj je Ctrl+G)");
    else session_.setStatus("Ścieżki narzędzia: widoczne");
    redraw();
}

void DraftingCommands::duplicateSelectedOperation() {
    const std::optional<Operation> operation = selectedOperation();
    if (!operation) {
        session_.showError("Zaznacz operację CAM do skopiowania.");
        return;
    }
    const xmlNode* copy = nullptr;
    const bool kept = session_.mutate("Kopiuj operację CAM",
                                      [&](Project& project) { copy = project.duplicateOperation(*operation).node(); });
    // The node is assigned inside the edit, so it is used only when that edit was kept.
    if (kept && copy) {
        session_.selectTreeItem({copy, std::nullopt});
        if (hooks.selectOperation) hooks.selectOperation(copy);
    }
}

// With no operation selected this does nothing, without a message. The direction is passed on as
// it came.
void DraftingCommands::reorderSelectedOperation(int direction) {
    const std::optional<Operation> operation = selectedOperation();
    if (!operation) return;
    session_.mutate("Kolejność operacji", [&](Project& project) { project.moveOperation(*operation, direction); });
}

void DraftingCommands::assignSelectedGeometry() {
    const Project* project = session_.project();
    if (!project || project->operations().empty()) {
        session_.showError("Najpierw utwórz operację CAM.");
        return;
    }
    // Shapes chosen in the tree take precedence; the canvas selection is used only when the tree
    // gives none.
    std::set<std::string, std::less<>> chosen;
    if (hooks.treeShapeIDs)
        for (const std::string& id : hooks.treeShapeIDs()) chosen.insert(id);
    if (chosen.empty()) chosen = canvas_.selected;
    if (chosen.empty()) {
        session_.showError("Zaznacz geometrię do przypisania.");
        return;
    }
    const std::vector<Operation> operations = project->operations();
    std::vector<std::string> titles;
    int preselected = 0;
    const std::optional<Operation> current = selectedOperation();
    // Titles are listed in the order of operations, so the returned index leads straight back to
    // the operation. The selected operation is proposed, otherwise the first.
    for (size_t i = 0; i < operations.size(); ++i) {
        titles.push_back(attr(operations[i].part(), "Name").value_or("") + " / " + operations[i].name());
        if (current && operations[i].node() == current->node()) preselected = static_cast<int>(i);
    }
    const std::string informative = Loc::counted("{%@ obiekt zastąpi|%@ obiekty zastąpią|%@ obiektów zastąpi|%@ obiektu zastąpi} dotychczasową listę źródłową wybranej operacji. Pozostałe parametry pozostaną zachowane.", {std::to_string(chosen.size())});
    std::optional<int> index;
    if (hooks.chooseOperation) {
        index = hooks.chooseOperation(informative, titles, preselected);
    } else if (session_.services().alerts.run({AlertStyle::informational, "Przypisz zaznaczoną geometrię", informative,
                                               {"Przypisz", "Anuluj"}}) == 0) {
        index = preselected;  // without a window the preselected operation is the answer
    }
    if (!index || *index < 0 || *index >= static_cast<int>(operations.size())) return;
    std::vector<std::string> list;
    // Walks the project's own ids, so the list follows the project's order rather than the order
    // of selection, and ids the project does not contain drop out.
    for (const std::string& id : project->shapeIDs())
        if (chosen.contains(id)) list.push_back(id);
    const Operation operation = operations[static_cast<size_t>(*index)];
    const bool kept = session_.mutate("Przypisz geometrię do CAM",
                                      [&](Project& edited) { edited.setReferences(operation, list); });
    if (kept) {
        session_.selectTreeItem({operation.node(), std::nullopt});
        if (hooks.selectOperation) hooks.selectOperation(operation.node());
    }
}

// ---- Display unit.

std::array<double, 4> DraftingCommands::moveSteps(DisplayUnit unit) {
    if (unit == DisplayUnit::inch) return {2.54, 0.254, 0.0254, 0.00254};
    return {1, 0.1, 0.01, 0.001};
}

std::array<std::string, 4> DraftingCommands::moveStepLabels(DisplayUnit unit) {
    if (unit == DisplayUnit::inch) return {"0,1\"", "0,01\"", "0,001\"", "0,0001\""};
    return {"1", "0,1", "0,01", "0,001"};
}

// These are field texts in the given unit, not mm values; applySnapSettings converts them when one
// is chosen.
std::vector<std::string> DraftingCommands::gridPresets(DisplayUnit unit) {
    if (unit == DisplayUnit::inch) return {"0,0625", "0,125", "0,25", "0,5", "1", "2"};
    return {"0,1", "0,5", "1", "2", "5", "10", "25", "50"};
}

void DraftingCommands::setDisplayUnit(DisplayUnit unit) {
    const Project* project = session_.project();
    if (!project || !project->isMillimeters()) session_.setMillimeters();
    // The session's unit is changed before syncUnitControls, which reads the current unit to build
    // its texts.
    session_.setDisplayUnit(unit);
    // A size typed or shown in the bar keeps its length in the new unit.
    for (size_t i = 0; i < 2; ++i) typedField(bar, i) = shown_.follow(typedKey(i), typedField(bar, i), unit);
    syncUnitControls();
    session_.setStatus(unit == DisplayUnit::inch
                           ? "Jednostki: cale. Wymiary i posuwy w calach, rysunek i plik dalej w mm."
                           : "Jednostki: milimetry.");
}

// Rebuilds everything in the bar that depends on the unit. The grid step keeps its length and only
// its text changes, whereas the move step may be replaced.
void DraftingCommands::syncUnitControls() {
    const DisplayUnit unit = DisplayUnit::current();
    const std::string symbol(unit.symbol());
    const std::array<double, 4> steps = moveSteps(unit);
    bar.moveStepLabels = moveStepLabels(unit);
    int index = -1;
    for (size_t i = 0; i < steps.size() && index < 0; ++i)
        if (std::fabs(steps[i] - canvas_.moveStep) <= 1e-9) index = static_cast<int>(i);
    // A step absent from the new unit's list becomes its first entry, and the change is stored: 1
    // mm turns into 2.54 mm (0.1 inch), and going back to millimetres gives 1 again.
    if (index < 0) {
        index = 0;
        canvas_.moveStep = steps[0];
        store("draft.moveStep", steps[0]);
    }
    bar.moveStepIndex = index;
    bar.moveStepTooltip = "Krok przesuwania (M) i strzałek, w " + symbol +
                          ". Shift + strzałka = 10 kroków. Punkt obiektu (wierzchołek, środek) ma pierwszeństwo "
                          "przed krokiem.";
    bar.gridUnitText = symbol + "   ";
    bar.gridPresets = gridPresets(unit);
    bar.gridStepText = gridStepFieldText();
    bar.gridStepTooltip = "Krok siatki w " + symbol + " (np. " +
                          (unit == DisplayUnit::inch ? "1, 0,25, 0,0625" : "10, 1, 0,5") +
                          "). Przecinek lub kropka dziesiętna.";
    bar.typedPlaceholder = symbol;
    barChanged();
    redraw();
}

}  // namespace qv
