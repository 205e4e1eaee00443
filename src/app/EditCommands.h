// The typed drawing edits, the layer and operation switches and the shape clipboard commands of the
// desktop program. Each asks with the session's input form, changes the open project through the edit
// path (one undoable step), and tells the window what to select and whether to frame the drawing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/ObjectBounds.h"
#include "document/V.h"
#include "document/XmlTypes.h"

namespace qv {

class DocumentSession;

// What the window had selected when a command started.
struct EditContext {
    std::set<std::string> canvasSelection;       // shape ids selected on the canvas
    std::vector<std::string> treeShapes;         // ids of the selected tree rows that stand for objects
    const xmlNode* selectedLayer = nullptr;      // the layer element of the selected tree row
    const xmlNode* selectedOperation = nullptr;  // the operation element of the selected tree row
};

// What the window does after a command, in this order: beep, selection, tree, then frame or repaint.
struct EditOutcome {
    bool beep = false;
    // The selection becomes exactly these objects, in the tree's rows and on the canvas alike; none
    // leaves it alone.
    std::optional<std::vector<std::string>> select;
    bool clearTreeSelection = false;
    bool fit = false;     // frame the drawing (repaints too)
    bool redraw = false;  // repaint the canvas
};

class EditCommands {
public:
    // The session outlives the commands; the clipboard is the session's platform clipboard.
    explicit EditCommands(DocumentSession& session) : session_(session) {}
    EditCommands(const EditCommands&) = delete;
    EditCommands& operator=(const EditCommands&) = delete;

    // ---- Typed drawing edits. Numbers are read inside the change, in field order; a bad one ends the
    // change with "Nieprawidłowa liczba: " and the text, leaving the document as it was.

    // Corner X, Y, width and height (mm); the last object is selected and the drawing framed afterwards,
    // also when the rectangle was refused.
    EditOutcome addRect();
    // Centre X, Y and diameter (mm); as addRect afterwards.
    EditOutcome addCircle();
    // Points "X,Y,Z[,bulge]" separated by ";" (mm whatever the display unit) and "tak"/"nie" for closed;
    // the new polyline is selected and the drawing framed only when it was added.
    EditOutcome addPolyline();
    // Copies of the canvas selection shifted by a typed offset; the copies end selected. Nothing
    // selected: no form.
    EditOutcome duplicateShapes(const EditContext& context);
    // Rotation, scale and mirror of the transform targets about a typed point (the centre of their
    // bounds proposed); the targets end selected.
    EditOutcome transformShapes(const EditContext& context);
    // Scales the transform targets uniformly by a typed percentage, width or height, about their centre
    // or lower-left corner; the targets end selected and a kept scale names the new size in the status line.
    EditOutcome scaleSelection(const EditContext& context);
    // Turns the transform targets by a typed angle about their centre; the targets end selected.
    EditOutcome rotateSelection(const EditContext& context);
    // Moves the canvas selection by a typed offset; the same ids stay selected.
    EditOutcome moveSelection(const EditContext& context);
    // Shows or hides the selected layer; the tree ends without a selection.
    EditOutcome toggleLayer(const EditContext& context);
    // Enables or disables the selected operation (attribute and child element alike).
    EditOutcome toggleOperation(const EditContext& context);

    // ---- Shape clipboard.

    // Puts the canvas selection on the clipboard; beeps without a project or when no id names an object.
    EditOutcome copy(const EditContext& context);
    // Copy, then removes the objects (detaching them from operations); the next paste lands in place.
    EditOutcome cut(const EditContext& context);
    // Pastes the clipboard's objects into the drawing layer, each paste 10 mm further along X and Y.
    EditOutcome paste();
    // Selects every object on a layer whose visible attribute is not exactly "false".
    EditOutcome selectAll();
    // Mirrors the transform targets about the centre of their bounds: left-right (horizontal) or
    // up-down; the targets end selected.
    EditOutcome flipSelection(const EditContext& context, bool horizontal);

    // The paste offset counter, for the life of the program: copy sets 0, a kept cut −1, and every paste
    // adds 1 and shifts by 10 mm per step.
    int pasteCount = 0;

private:
    // The transform targets and their bounds; none (after the alert "Zaznacz obiekty (na rysunku albo w
    // drzewie).") without a project, without targets or when their bounds cannot be measured.
    struct Measured {
        std::set<std::string> targets;
        Bounds box;
    };
    std::optional<Measured> measuredTargets(const EditContext& context);

    DocumentSession& session_;
};

// The points of the polyline form: pieces split at ";" and "," (empty pieces dropped), 3 or 4 numbers
// per point (x, y, z and the bulge). Throws CAMError for a number that does not read or a point with
// another count of numbers.
std::vector<V> polylinePoints(const std::string& text);

}  // namespace qv
