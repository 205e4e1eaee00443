// The dimension value editor and the dimension commands; every change is one step through
// DocumentSession::mutate, so a refusal leaves the document and the history as they were.
#include "canvas/DimensionCommands.h"

#include <algorithm>

#include "app/DocumentSession.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/IDOrder.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "platform/Alerts.h"
#include "platform/Loc.h"
#include "platform/PlatformServices.h"

namespace qv {

namespace {

// The dimension with the key that the shape shows, else the one it offers.
std::optional<CADDimension> shownOrOffered(const Project& project, const std::string& id, const std::string& key) {
    // A key the shape already shows wins, so the copy returned carries whatever offset is stored
    // with it; the offer is looked up only when no visible dimension matches.
    for (const CADDimension& dim : visibleDimensions(project, id))
        if (dim.key == key) return dim;
    return dimensionOption(project, id, key);
}

// Every occurrence of `what` removed.
std::string without(std::string text, const std::string& what) {
    // The search restarts at the beginning after every erase, so an occurrence formed by joining
    // the two remaining halves goes as well. `what` must not be empty: an empty string is found at
    // 0 every time and the loop would not end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what)) text.erase(at, what.size());
    return text;
}

}  // namespace

DimensionCommands::DimensionCommands(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting,
                                     DimensionTool& tool)
    : session_(session), canvas_(canvas), drafting_(drafting), tool_(tool) {}

void DimensionCommands::redraw() {
    // Hooks are plain std::function members and calling an empty one throws, hence the test before
    // each hook call in this class.
    if (drafting_.hooks.redraw) drafting_.hooks.redraw();
}

std::optional<DimensionLayout> DimensionCommands::editorLayout(const DimensionEditorTarget& target) {
    const Project* project = session_.project();
    if (!project) return std::nullopt;
    std::optional<CADDimension> dim = shownOrOffered(*project, target.id, target.key);
    if (!dim) return std::nullopt;
    // The target's offset overrides the stored one on a local copy only; the document keeps its
    // placement until the value is committed.
    if (target.offset) dim->offset = target.offset;
    return dimensionLayout(*dim, target.id, shapeCentroid(canvas_, project, session_.documentRevision(), target.id),
                           canvas_.camera, tool_.measure);
}

std::string DimensionCommands::editorText(const CADDimension& dim) {
    if (dim.kind == DimensionKind::angle) return drawingNumber(dim.value, 4);
    const DisplayUnit unit = DisplayUnit::current();
    return lengthText(dim.value, unit == DisplayUnit::mm ? 6 : 7, unit);
}

bool DimensionCommands::openDimensionEditor(const std::string& id, const std::string& key, std::optional<double> offset) {
    if (editorOpen()) {
        // The old field closes without handing focus to the canvas, because a new field is about
        // to take the keyboard. The old target is dropped before the new layout is tried, so a
        // failure below leaves no editor open.
        if (hooks.hideEditor) hooks.hideEditor(false);
        canvas_.dimEditorTarget.reset();
        redraw();
    }
    const DimensionEditorTarget target{id, key, offset};
    const std::optional<DimensionLayout> layout = editorLayout(target);
    if (!layout) return false;
    // The target is set before the hook shows the field, so editorOpen() already holds while the
    // hook runs.
    canvas_.dimEditorTarget = target;
    // The frame is centred on the label: a label at (200, 100) gives a field with origin (152, 89)
    // and size 96 by 22.
    const ViewRect frame{layout->textAt.x - editorWidth / 2, layout->textAt.y - editorHeight / 2, editorWidth,
                         editorHeight};
    const bool angle = layout->dim.kind == DimensionKind::angle;
    // The exact value is kept beside the rounded text under the name "value";
    // commitDimensionEditor reads it back under the same name, so the two names and unit kinds
    // have to match.
    const std::string text = shown_.remember("value", editorText(layout->dim), layout->dim.value,
                                             angle ? UnitKind::plain : UnitKind::length);
    if (hooks.showEditor) hooks.showEditor(frame, text);
    redraw();
    return true;
}

void DimensionCommands::closeDimensionEditor(bool focus) {
    if (hooks.hideEditor) hooks.hideEditor(focus);
    canvas_.dimEditorTarget.reset();
    redraw();
}

void DimensionCommands::commitDimensionEditor(const std::string& text) {
    // The in-place field is shared with the fillet radius, told apart by the key prefix. Such a
    // commit is handed over before the project is looked at, and nothing below runs for it, not
    // even the closing of the field.
    if (canvas_.dimEditorTarget && canvas_.dimEditorTarget->key.starts_with("fillet:")) {
        if (hooks.commitFillet) hooks.commitFillet();
        return;
    }
    const Project* project = session_.project();
    if (!canvas_.dimEditorTarget || !project) return;
    // This has to be a copy: closeDimensionEditor resets the optional in the canvas state, and the
    // target is still needed afterwards for the mutation.
    const DimensionEditorTarget target = *canvas_.dimEditorTarget;
    const std::optional<CADDimension> dim = shownOrOffered(*project, target.id, target.key);
    // An angle is read as a plain number, anything else as a length in the display unit. When the
    // dimension is not an angle or can no longer be found, a degree sign in the typed text still
    // selects the plain reading.
    const bool angle = dim && dim->kind == DimensionKind::angle ? true : text.find("°") != std::string::npos;
    // The marks that labels carry may be typed along with the number: "Ø12,5" becomes "12,5" and
    // "R8" becomes "8".
    const std::string cleaned = without(without(without(text, "°"), "Ø"), "R");
    // The field closes before the text is parsed, so it is gone even when the number cannot be
    // read; the error is shown after that and `value` stays empty, which skips the mutation.
    closeDimensionEditor(true);
    std::optional<double> value;
    try {
        // A value left as shown drives the dimension with its exact value, not the rounded text.
        value = shown_.read("value", cleaned, angle ? UnitKind::plain : UnitKind::length, DisplayUnit::current());
    } catch (const std::exception& error) {
        session_.showError(error);
    }
    if (value) {
        const CanvasCommandScope scope(session_);
        // The value and the target's offset are written together, so a dimension placed by the
        // tool gets its size and its position in the same undo step.
        session_.mutate("Wymiar", [&](Project& edited) { setDimension(edited, target.id, target.key, *value, target.offset); });
    }
    // The pending dimension ends here whether the value was accepted, refused or unreadable.
    canvas_.dimPending.reset();
    redraw();
    drafting_.updateDraftUI();
}

void DimensionCommands::startDimension() {
    // Copied before the draft starts, so the pair used below is the selection as it stood when the
    // command was called.
    const std::set<std::string, std::less<>> selected = canvas_.selected;
    drafting_.startDraft(DraftMode::dimension);
    const Project* project = session_.project();
    if (selected.size() != 2 || !project) return;
    std::vector<std::string> order;
    if (hooks.selectionOrder)
        for (const std::string& id : hooks.selectionOrder())
            if (selected.contains(id) && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    // Without the hook, or when it does not name both objects, the order falls back to the ids,
    // which keeps the result repeatable.
    if (order.size() != 2) {
        order.assign(selected.begin(), selected.end());
        std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) { return numericIDOrder(a, b); });
    }
    // The object that comes second in the order is passed first and becomes the owner of the
    // pending dimension; swapping the two would store it on the other shape.
    const std::vector<CADDimension> offers = linkDimensionOptions(*project, order[1], order[0]);
    if (offers.empty()) {
        session_.showError("Środki zaznaczonych obiektów pokrywają się albo obiekt nie ma geometrii.");
        return;
    }
    // The first offer is used, placed at its default offset without a centroid; a known cursor
    // position then moves it at once.
    canvas_.dimPending = DimensionPending{order[1], offers.front().key, std::nullopt,
                                          dimensionDefaultOffset(offers.front(), std::nullopt, canvas_.scale()), false};
    if (canvas_.lastCursor) tool_.updatePendingDimension(*canvas_.lastCursor);
    redraw();
}

void DimensionCommands::dimensionSelected() {
    std::optional<std::string> id;
    // With none or several selected the id stays empty, and editDimension answers with its
    // message.
    if (canvas_.selected.size() == 1) id = *canvas_.selected.begin();
    editDimension(id, std::nullopt);
}

std::string DimensionCommands::listEntry(const CADDimension& dim) {
    std::string value;
    switch (dim.kind) {
    case DimensionKind::angle: value = drawingNumber(dim.value, 2) + "°"; break;
    case DimensionKind::radius: value = "R" + lengthText(dim.value); break;
    case DimensionKind::diameter: value = "Ø" + lengthText(dim.value); break;
    default: value = lengthText(dim.value); break;
    }
    return Loc::t(dim.title) + ": " + value;
}

void DimensionCommands::editDimension(const std::optional<std::string>& id, const std::optional<std::string>& key) {
    const Project* project = session_.project();
    if (!id || !project) {
        session_.showError("Zaznacz jeden okrąg lub polilinię do wymiarowania.");
        return;
    }
    std::vector<CADDimension> options;
    try {
        options = dimensionOptions(*project, *id);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    if (options.empty()) {
        session_.showError("Brak odcinków do zwymiarowania.");
        return;
    }
    std::vector<std::string> entries;
    // The entries are built in the order of `options`, so an index in the list is an index in the
    // vector. A missing or unknown key leaves the first entry preselected.
    int preselected = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        entries.push_back(listEntry(options[i]));
        if (key && options[i].key == *key) preselected = static_cast<int>(i);
    }
    AlertRequest request;
    request.style = AlertStyle::informational;
    request.message = "Wymiar sterujący — #" + *id;
    request.informative =
        "Wpisana wartość zmieni geometrię. Prostokąt zachowuje kąty proste; odcinek zachowuje początek i kierunek, "
        "przesuwa koniec; kąt obraca następny odcinek wokół wierzchołka. Bez więzów między obiektami.";
    request.buttons = {"Dalej", "Anuluj"};
    const Alerts::Choice choice = session_.services().alerts.choose(request, entries, preselected);
    // Button 0 is "Dalej". The entry is range-checked before it is used as an index.
    if (choice.button != 0 || choice.entry < 0 || choice.entry >= static_cast<int>(options.size())) return;
    const CADDimension chosen = options[static_cast<size_t>(choice.entry)];
    const bool angle = chosen.kind == DimensionKind::angle;
    // Unlike the in-place field, this form takes the number in project units, not in the display
    // unit.
    const auto answers = session_.prompt(chosen.title,
                                         std::string("Wartość w jednostkach projektu") + (angle ? " (stopnie)" : "") +
                                             ". ID, odniesienia CAM i pozostałe dane są zachowywane.",
                                         {{"Wymiar", drawingNumber(chosen.value, 6)}});
    if (!answers || answers->empty()) return;
    double value = 0;
    try {
        value = finiteNumber((*answers)[0]);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    const std::string shape = *id;
    // The shape is selected only when the mutation reports success.
    if (session_.mutate("Zmień wymiar", [&](Project& edited) { setDimension(edited, shape, chosen.key, value); }))
        drafting_.select({shape});
}

void DimensionCommands::moveDimension(const std::string& id, const std::string& key, double offset) {
    if (!session_.project()) return;
    const CanvasCommandScope scope(session_);
    session_.mutate("Przesuń wymiar", [&](Project& project) { setDimensionOffset(project, id, key, offset); });
}

void DimensionCommands::removeSelectedDimensions() {
    if (canvas_.selected.empty()) return;
    // The ids are copied so that the mutation does not walk the live selection set.
    const std::set<std::string, std::less<>> ids = canvas_.selected;
    session_.mutate("Ukryj wymiary", [&](Project& project) {
        for (const std::string& id : ids) clearDimensions(project, id);
    });
}

}  // namespace qv
