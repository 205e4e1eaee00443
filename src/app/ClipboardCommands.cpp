// The shape clipboard of the desktop program (copy, cut, paste), select all and the two quick mirrors.
#include "app/EditCommands.h"

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "document/Xml.h"
#include "platform/Clipboard.h"
#include "platform/LocPlural.h"

namespace qv {

namespace {

// The outcome of a command that had nothing to work on; cut also reads the flag to learn that its
// copy failed.
EditOutcome beep() {
    EditOutcome outcome;
    outcome.beep = true;
    return outcome;
}

}  // namespace

EditOutcome EditCommands::copy(const EditContext& context) {
    const Project* project = session_.project();
    if (!project) return beep();
    const std::optional<std::string> text = project->shapesXML(context.canvasSelection);
    if (!text) return beep();
    session_.services().clipboard.setShapes(*text);
    // Paste counts up before it computes its offset, so the first paste after a copy lands 10 mm
    // from the originals and the second 20 mm.
    pasteCount = 0;
    session_.setStatus(Loc::counted("Skopiowano {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} (Ctrl+V wkleja).", {std::to_string(context.canvasSelection.size())}));
    return {};
}

EditOutcome EditCommands::cut(const EditContext& context) {
    if (context.canvasSelection.empty()) return beep();
    // Nothing leaves the drawing that did not reach the clipboard.
    const EditOutcome copied = copy(context);
    if (copied.beep) return copied;
    const std::set<std::string> ids = context.canvasSelection;
    // A refused edit has already been rolled back and its error shown by mutate, so there is no
    // beep. The count stays at 0 from copy: the originals are still in place and a paste must land
    // beside them.
    if (!session_.mutate("Wytnij", [&ids](Project& project) { project.removeShapesDetaching(ids); })) return {};
    // The next paste raises this to 0, which puts the shapes back exactly where they were cut; the
    // one after lands at 10 mm.
    pasteCount = -1;
    EditOutcome outcome;
    // An explicitly empty list, because the selected ids no longer exist.
    outcome.select = std::vector<std::string>{};
    outcome.redraw = true;
    return outcome;
}

EditOutcome EditCommands::paste() {
    if (!session_.project()) return beep();
    const std::optional<std::string> text = session_.services().clipboard.shapes();
    if (!text) return beep();
    pasteCount += 1;
    const double offset = pasteCount * 10.0;
    std::vector<std::string> ids;
    // The ids come from the pasted shapes, so that the outcome selects these and not their
    // sources.
    const bool kept = session_.mutate("Wklej", [&](Project& project) { ids = project.pasteShapes(*text, offset, offset); });
    if (!kept) return {};
    const std::string count = std::to_string(ids.size());
    // Set only after mutate, whose closing update() would overwrite the text with the general
    // status line.
    session_.setStatus(offset != 0 ? Loc::counted("Wklejono {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} (przesunięte o %@ mm).", {count, drawingNumber(offset)})
                                   : Loc::counted("Wklejono {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} w to samo miejsce.", {count}));
    EditOutcome outcome;
    outcome.select = ids;
    outcome.redraw = true;
    return outcome;
}

EditOutcome EditCommands::selectAll() {
    const Project* project = session_.project();
    if (!project) return {};
    std::vector<std::string> ids;
    // A layer without the "visible" attribute counts as visible; only the exact value "false"
    // keeps its shapes out.
    for (const Shape& shape : project->shapes())
        if (attr(shape.layer(), "visible") != "false") ids.push_back(shape.id());
    EditOutcome outcome;
    outcome.select = std::move(ids);
    outcome.redraw = true;
    return outcome;
}

EditOutcome EditCommands::flipSelection(const EditContext& context, bool horizontal) {
    const std::optional<Measured> measured = measuredTargets(context);
    if (!measured) return {};
    const std::set<std::string>& targets = measured->targets;
    const Bounds& box = measured->box;
    // Mirroring about the middle of the common box keeps the selection in place: with x from 10 to
    // 30 the pivot is 20, and a horizontal flip swaps the two edges.
    const V pivot((box.lo.x + box.hi.x) / 2, (box.lo.y + box.hi.y) / 2);
    session_.mutate("Odbicie lustrzane", [&](Project& edited) {
        edited.affine(targets, pivot, 0, horizontal ? -1 : 1, horizontal ? 1 : -1);
    });
    EditOutcome outcome;
    outcome.select = std::vector<std::string>(targets.begin(), targets.end());
    outcome.redraw = true;
    return outcome;
}

}  // namespace qv
