// The typed drawing edits (rectangle, circle, polyline, copy, move, rotate/scale/mirror) and the layer and
// operation switches of the main menu.
#include "app/EditCommands.h"

#include <libxml/tree.h>

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/SelectionTransform.h"

namespace qv {

namespace {

// Splits by scanning from one separator to the next and keeps a piece when it has at least one
// character, so leading, trailing and doubled separators yield nothing: "a;;b;" gives "a" and "b".
// Empty text gives an empty list. Pieces are not trimmed, so spaces stay in them.
std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // The bound includes text.size() so that text ending in a separator gets one last pass, which
    // finds an empty piece and drops it. When no separator is left, end becomes text.size() and
    // start moves one past it, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The last object of the drawing selected alone, then the drawing framed: what follows a typed figure.
EditOutcome selectLastAndFit(const Project* project) {
    EditOutcome outcome;
    // The emptiness test must come before back(), which needs at least one element. Without a
    // project or shapes, select stays unset and the window leaves its selection alone, while
    // framing is still requested.
    if (project && !project->shapes().empty()) outcome.select = std::vector<std::string>{project->shapes().back().id()};
    outcome.fit = true;
    return outcome;
}

// Whether the element belongs to the open project's tree (a tree row may outlive an undo).
bool inDocument(const Project& project, const xmlNode* element) { return element && element->doc == project.xml(); }

}  // namespace

// Splits twice, first into points and then into numbers, so "0,0,0;40,0,0,1" gives two points, the
// second with bulge 1. Blank text returns an empty list without throwing, which leaves a minimum
// number of points for the caller to consider.
std::vector<V> polylinePoints(const std::string& text) {
    std::vector<V> points;
    for (const std::string& point : pieces(text, ';')) {
        std::vector<double> numbers;
        // Each piece is converted before the count is checked, so in a point with both faults the
        // unreadable number is the one reported.
        for (const std::string& piece : pieces(point, ',')) numbers.push_back(finiteNumber(piece));
        if (numbers.size() != 3 && numbers.size() != 4)
            throw CAMError("Punkt musi zawierać X,Y,Z i opcjonalnie bulge.");
        V v(numbers[0], numbers[1], numbers[2]);
        if (numbers.size() == 4) v.bulge = numbers[3];
        points.push_back(v);
    }
    return points;
}

EditOutcome EditCommands::addRect() {
    const auto answers = session_.prompt("Nowy prostokąt", "Współrzędne i rozmiar w jednostkach rysunku.",
                                         {{"X", "0"}, {"Y", "0"}, {"Szerokość", "60"}, {"Wysokość", "40"}});
    // No answers means the form was not confirmed: the default outcome leaves the selection and
    // view as they were, and no edit is started.
    if (!answers) return {};
    session_.mutate("Dodaj prostokąt", [&](Project& project) {
        const double x = finiteNumber((*answers)[0]), y = finiteNumber((*answers)[1]);
        const double width = finiteNumber((*answers)[2]), height = finiteNumber((*answers)[3]);
        project.addRect(V(x, y), width, height);
    });
    // The result of mutate is not consulted, so after a refused edit this picks whatever object
    // was last before it.
    return selectLastAndFit(session_.project());
}

EditOutcome EditCommands::addCircle() {
    const auto answers = session_.prompt("Nowy okrąg", "Współrzędne środka i średnica w jednostkach rysunku.",
                                         {{"Środek X", "0"}, {"Środek Y", "0"}, {"Średnica", "20"}});
    if (!answers) return {};
    session_.mutate("Dodaj okrąg", [&](Project& project) {
        const double x = finiteNumber((*answers)[0]), y = finiteNumber((*answers)[1]);
        const double diameter = finiteNumber((*answers)[2]);
        project.addCircle(V(x, y), diameter);
    });
    return selectLastAndFit(session_.project());
}

EditOutcome EditCommands::addPolyline() {
    const auto answers = session_.prompt(
        "Nowa polilinia",
        "Punkty oddziel średnikiem. Punkt = X,Y,Z lub X,Y,Z,bulge. Bulge opisuje łuk do następnego punktu, 0 = odcinek.",
        {{"Punkty", "0,0,0;40,0,0;40,30,0;0,30,0"}, {"Zamknięta (tak/nie)", "tak"}});
    if (!answers) return {};
    std::optional<std::string> id;
    const bool kept = session_.mutate("Dodaj polilinię", [&](Project& project) {
        // The yes/no answer is checked before the points are parsed, so when both are wrong the
        // message is about the yes/no field.
        const std::optional<bool> closed = yesNoAnswer((*answers)[1]);
        if (!closed) throw CAMError("Wpisz tak albo nie.");
        const std::vector<V> points = polylinePoints((*answers)[0]);
        id = project.addPolyline(points, *closed);
    });
    // Both conditions matter: id is filled inside the change, before mutate reports whether the
    // change was kept, so an id alone does not prove that the polyline is in the drawing.
    if (!kept || !id) return {};
    EditOutcome outcome;
    outcome.select = std::vector<std::string>{*id};
    outcome.fit = true;
    return outcome;
}

EditOutcome EditCommands::duplicateShapes(const EditContext& context) {
    // A copy of the ids, so the set the form was opened for is the one duplicated, whatever
    // becomes of the caller's context meanwhile.
    const std::set<std::string> taken = context.canvasSelection;
    if (taken.empty()) return {};
    const auto answers = session_.prompt("Kopiuj geometrię", "Tworzy nowe ID w warstwie VorelCAM. Operacje CAM nie są kopiowane.",
                                         {{"Przesunięcie X", "10"}, {"Przesunięcie Y", "0"}});
    if (!answers) return {};
    // Filled inside the change and read after it. If an offset does not read, the exception comes
    // before duplicate runs, the list stays empty, and the current selection is left alone.
    std::vector<std::string> copies;
    session_.mutate("Kopiuj geometrię", [&](Project& project) {
        const double dx = finiteNumber((*answers)[0]), dy = finiteNumber((*answers)[1]);
        copies = project.duplicate(taken, dx, dy);
    });
    EditOutcome outcome;
    if (!copies.empty()) outcome.select = copies;
    outcome.fit = true;
    return outcome;
}

std::optional<EditCommands::Measured> EditCommands::measuredTargets(const EditContext& context) {
    const Project* project = session_.project();
    const std::set<std::string> targets =
        transformTargets(project, context.canvasSelection, context.treeShapes, context.selectedLayer);
    if (project && !targets.empty()) {
        try {
            // Success leaves from inside the try block. A missing project, an empty target set and
            // a CAMError from bounds all fall through to the one alert below.
            return Measured{targets, bounds(*project, targets)};
        } catch (const CAMError&) {
            // no point to measure: refused below like an empty selection
        }
    }
    session_.showError("Zaznacz obiekty (na rysunku albo w drzewie).");
    return std::nullopt;
}

EditOutcome EditCommands::transformShapes(const EditContext& context) {
    const std::optional<Measured> measured = measuredTargets(context);
    if (!measured) return {};
    // These references point into measured, which lives until the end of the function, so they
    // stay valid through the form and the change.
    const std::set<std::string>& targets = measured->targets;
    const Bounds& box = measured->box;
    // The proposed point is the midpoint of the bounds on each axis: a box from X 10 to X 70
    // proposes 40. The other proposals, angle 0 and both scales 1, describe no change. Answers are
    // read back by position, so the field order here must match the indexes used in the change.
    const auto answers = session_.prompt(
        "Obrót, skala, odbicie",
        "Punkt odniesienia = środek zaznaczenia. Kąt w stopniach. Skala ujemna daje odbicie. Kontury z mostkami "
        "wymagają jednakowej wartości bezwzględnej skal.",
        {{"Punkt odniesienia X", drawingNumber((box.lo.x + box.hi.x) / 2, 3)},
         {"Punkt odniesienia Y", drawingNumber((box.lo.y + box.hi.y) / 2, 3)},
         {"Kąt", "0"},
         {"Skala X", "1"},
         {"Skala Y", "1"}});
    if (!answers) return {};
    session_.mutate("Transformacja geometrii", [&](Project& edited) {
        const double px = finiteNumber((*answers)[0]), py = finiteNumber((*answers)[1]);
        const double angle = finiteNumber((*answers)[2]);
        const double sx = finiteNumber((*answers)[3]), sy = finiteNumber((*answers)[4]);
        edited.affine(targets, V(px, py), angle, sx, sy);
    });
    EditOutcome outcome;
    // The ids come from a set, so the list is sorted by id and free of duplicates.
    outcome.select = std::vector<std::string>(targets.begin(), targets.end());
    return outcome;
}

namespace {

// A group form's fields as the input form takes them.
std::vector<std::pair<std::string, std::string>> promptFields(const GroupForm& form) {
    std::vector<std::pair<std::string, std::string>> fields;
    // Keeps the order of the form's fields, because answers come back as a plain list matched by
    // position.
    for (const GroupFormField& field : form.fields) fields.emplace_back(field.label, field.proposed);
    return fields;
}

// The targets end selected whether or not the edit was kept.
EditOutcome selecting(const GroupForm& form) {
    EditOutcome outcome;
    outcome.select = std::vector<std::string>(form.targets.begin(), form.targets.end());
    outcome.redraw = true;
    return outcome;
}

}  // namespace

// Works in two stages. Building the form and reading its answers happen first, where a CAMError is
// shown and ends the command without an outcome. The change runs after that with a choice already
// read, and from then on the targets are returned as the selection even if it is refused.
EditOutcome EditCommands::scaleSelection(const EditContext& context) {
    const Project* project = session_.project();
    GroupForm form;
    ScaleChoice choice;
    try {
        form = scaleForm(project, transformTargets(project, context.canvasSelection, context.treeShapes,
                                                   context.selectedLayer));
        const auto answers = session_.prompt(form.title, form.message, promptFields(form));
        if (!answers) return {};
        choice = readScaleAnswers(form, *answers);
    } catch (const CAMError& error) {
        session_.showError(error);
        return {};
    }
    // The status line reports the new size, so it is set when the scale was kept and left alone
    // otherwise.
    if (session_.mutate(scaleUndoName, [&](Project& edited) { applyScale(edited, form, choice); }))
        session_.setStatus(scaleStatus(form, choice.factor));
    return selecting(form);
}

EditOutcome EditCommands::rotateSelection(const EditContext& context) {
    const Project* project = session_.project();
    GroupForm form;
    double degrees = 0;
    try {
        form = rotateForm(project, transformTargets(project, context.canvasSelection, context.treeShapes,
                                                    context.selectedLayer));
        const auto answers = session_.prompt(form.title, form.message, promptFields(form));
        if (!answers) return {};
        // Read before the change starts, so an angle that is refused opens no edit and leaves the
        // selection untouched.
        degrees = readRotateAnswer(*answers);
    } catch (const CAMError& error) {
        session_.showError(error);
        return {};
    }
    session_.mutate(rotateUndoName, [&](Project& edited) { applyRotation(edited, form, degrees); });
    return selecting(form);
}

EditOutcome EditCommands::moveSelection(const EditContext& context) {
    // Takes the canvas selection alone; unlike scaling and rotating, selected tree rows and layers
    // do not add to it.
    const std::set<std::string> taken = context.canvasSelection;
    if (taken.empty()) {
        session_.showError("Zaznacz obiekt lub operację z geometrią.");
        return {};
    }
    const auto answers = session_.prompt("Przesuń geometrię", "Zmiana macierzy zachowuje identyfikatory, łuki i odwołania CAM.",
                                         {{"Przesunięcie X", "0"}, {"Przesunięcie Y", "0"}});
    if (!answers) return {};
    session_.mutate("Przesuń geometrię", [&](Project& project) {
        const double dx = finiteNumber((*answers)[0]), dy = finiteNumber((*answers)[1]);
        project.move(taken, dx, dy);
    });
    EditOutcome outcome;
    outcome.select = std::vector<std::string>(taken.begin(), taken.end());
    outcome.redraw = true;
    return outcome;
}

EditOutcome EditCommands::toggleLayer(const EditContext& context) {
    Project* project = session_.project();
    // The order of the tests matters: the project must exist before it is dereferenced, and
    // inDocument turns away a null element before isElement looks at it.
    if (!project || !inDocument(*project, context.selectedLayer) || !isElement(context.selectedLayer, "layer")) return {};
    // The context holds the layer as const, but the change writes to it. The change uses this
    // captured node and not its Project argument, so it depends on mutate working on the open
    // project's own tree.
    xmlNode* layer = const_cast<xmlNode*>(context.selectedLayer);
    session_.mutate("Widoczność warstwy", [layer](Project&) {
        // Anything but exactly "false" counts as visible, so a value such as "0" first becomes
        // "false" and the next toggle makes it "true".
        setAttr(layer, "visible", attr(layer, "visible") == "false" ? "true" : "false");
    });
    EditOutcome outcome;
    outcome.clearTreeSelection = true;
    return outcome;
}

EditOutcome EditCommands::toggleOperation(const EditContext& context) {
    Project* project = session_.project();
    if (!project || !inDocument(*project, context.selectedOperation)) return {};
    std::optional<Operation> operation;
    // Matches by node identity, which also confirms that the selected element really is one of the
    // project's operations; any other element leaves operation empty and the command does nothing.
    for (const Operation& candidate : project->operations())
        if (candidate.node() == context.selectedOperation) operation = candidate;
    if (!operation) return {};
    xmlNode* element = operation->node();
    // Worked out before the change, so the attribute and the child element receive the same value
    // even though the first write may alter what enabled() reports.
    const std::string value = operation->enabled() ? "false" : "true";
    session_.mutate("Stan operacji", [element, value](Project&) {
        setAttr(element, "Enabled", value);
        // The child is updated where it exists, so an operation that lacks it does not gain one by
        // being toggled.
        if (child(element, "Enabled")) put(element, "Enabled", value);
    });
    return {};
}

}  // namespace qv
