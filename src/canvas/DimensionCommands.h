// The value editor of dimensions (opening it on a label, the typed text to a driven value) and the
// dimension commands: starting the tool (a centre distance between two selected objects), editing a
// dimension chosen from a list, moving and hiding dimensions. No Qt: the widget shows the field these ask for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/CanvasState.h"
#include "canvas/DimensionLayout.h"
#include "document/DisplayUnit.h"

namespace qv {

class DimensionTool;
class DocumentSession;
class DraftingCommands;

// What the window provides; every hook may be empty (headless use).
struct DimensionHooks {
    // Shows the in-place field over the frame (view points) with the text, all selected and focused.
    std::function<void(const ViewRect& frame, const std::string& text)> showEditor;
    // Removes the field; with `focus` the canvas takes the keyboard again.
    std::function<void(bool focus)> hideEditor;
    // The shape ids in the order the user selected them.
    std::function<std::vector<std::string>()> selectionOrder;
    // The in-place field serving the fillet radius commits through the sketch tools.
    std::function<void()> commitFillet;
};

class DimensionCommands {
public:
    // The field's size, view points, centred on the label.
    static constexpr double editorWidth = 96;
    static constexpr double editorHeight = 22;

    // All four outlive the commands.
    DimensionCommands(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting, DimensionTool& tool);
    DimensionCommands(const DimensionCommands&) = delete;
    DimensionCommands& operator=(const DimensionCommands&) = delete;

    DimensionHooks hooks;

    // ---- The value editor.
    // The dimension under edit laid out at the target's offset: the shown one, else the offered one.
    std::optional<DimensionLayout> editorLayout(const DimensionEditorTarget& target);
    // Opens the field on the label; false (and nothing open) when the dimension has no layout.
    bool openDimensionEditor(const std::string& id, const std::string& key, std::optional<double> offset);
    void closeDimensionEditor(bool focus = true);
    bool editorOpen() const { return canvas_.dimEditorTarget.has_value(); }
    // The measured value as the field shows it: an angle in degrees with 4 decimals, any other value in
    // the display unit with 6 decimals (mm) or 7 (inches); decimal comma, no unit.
    static std::string editorText(const CADDimension& dim);
    // Enter in the field (or a click on the canvas): the typed value drives the dimension as one step.
    void commitDimensionEditor(const std::string& text);

    // ---- Commands.
    // The dimension tool; with exactly two objects selected a pending centre distance between them.
    void startDimension();
    // The list edit of the one selected object.
    void dimensionSelected();
    // A dimension of the object chosen from a list, then its value typed in a form; a key preselects.
    void editDimension(const std::optional<std::string>& id, const std::optional<std::string>& key);
    // Stores a dragged dimension's placement as one step.
    void moveDimension(const std::string& id, const std::string& key, double offset);
    // Removes the dimensions and links of the selected objects (sketch constraints stay); nothing runs
    // without a selection.
    void removeSelectedDimensions();

    // The list entry of a dimension as the list shows it: its title in the interface language, ": " and its
    // value.
    static std::string listEntry(const CADDimension& dim);

private:
    void redraw();

    DocumentSession& session_;
    CanvasState& canvas_;
    DraftingCommands& drafting_;
    DimensionTool& tool_;
    // The exact value behind the value editor's text.
    ShownValues shown_;
};

}  // namespace qv
