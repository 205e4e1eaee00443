// The drafting bar's state and the commands around the canvas: starting tools, committing drafted
// figures, typed sizes and vertex drags, grid and snap settings, measured distances, tangent circles,
// nudging, operation order and the display unit. No Qt: the bar widget mirrors DraftBar and calls these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/ViewportCamera.h"
#include "canvas/DraftEngine.h"
#include "document/DisplayUnit.h"
#include "document/Operation.h"
#include "document/V.h"

struct _xmlNode;

namespace qv {

class CanvasState;
class DocumentSession;
class ReliefCache;
struct VertexHandle;

// What the drafting bar's controls show; the widget copies it in after every command and writes the
// user's edits (texts, check boxes, chosen segment) back before calling one.
struct DraftBar {
    int toolIndex = 0;                       // index into DraftMode::allCases()
    bool gridToggle = false;                 // "Przyciągaj do siatki"
    bool pointToggle = true;                 // "Przyciągaj do obiektów"
    std::string gridStepText;                // in the display unit
    std::vector<std::string> gridPresets;    // the combo box's items
    std::string gridStepTooltip = "Krok siatki w mm (np. 10, 1, 0,5). Przecinek lub kropka dziesiętna.";
    std::string gridUnitText = "mm   ";
    std::vector<std::string> typedLabels;    // "Szerokość:" …, at most two
    std::string typedFieldA;
    std::string typedFieldB;
    std::string typedPlaceholder = "mm";
    std::array<bool, 2> typedDirty{};        // per field: typed by the user, so live sizes leave it alone
    std::array<std::string, 4> moveStepLabels;
    int moveStepIndex = 0;
    std::string moveStepTooltip;
    std::string hint;                        // the current tool's instruction
    std::string accessibility;               // tool title and live sizes, for assistive technology
};

// What the window provides; every hook may be empty (headless use).
struct DraftingHooks {
    std::function<void()> barChanged;        // copy DraftBar into the controls
    std::function<void()> focusCanvas;       // the canvas becomes the keyboard focus
    std::function<void()> focusTypedField;   // on the next turn: focus typedFieldA and select its text
    std::function<void()> redraw;
    std::function<void()> cancelInteraction; // the canvas drops its half-done gesture (default: the state's)
    std::function<ViewSize()> viewSize;      // the canvas size in view points
    std::function<void(const std::set<std::string, std::less<>>&)> shapesSelected;  // the tree follows
    std::function<void(const _xmlNode*)> selectOperation;
    // The object ids of the rows selected in the project tree (objects, and layers as their objects), in
    // row order; empty when the tree gives none.
    std::function<std::vector<std::string>()> treeShapeIDs;
    // The assignment question: the informative text and the operation titles with the preselected index;
    // the chosen index, none for "Anuluj".
    std::function<std::optional<int>(const std::string&, const std::vector<std::string>&, int)> chooseOperation;
};

// Marks the edits inside its lifetime as committed from the canvas (the drafting tool stays active), however
// the scope ends, a thrown error included; scopes nest.
class CanvasCommandScope {
public:
    explicit CanvasCommandScope(DocumentSession& session);
    ~CanvasCommandScope();
    CanvasCommandScope(const CanvasCommandScope&) = delete;
    CanvasCommandScope& operator=(const CanvasCommandScope&) = delete;

private:
    DocumentSession& session_;
};

class DraftingCommands {
public:
    // Grid steps outside these bounds (mm) are refused.
    static constexpr double minimumGridStep = 0.0001;
    static constexpr double maximumGridStep = 100000;

    // All three outlive the commands; fitting the view frames the 3D models whose reliefs are cached.
    DraftingCommands(DocumentSession& session, CanvasState& canvas, const ReliefCache& reliefs);
    DraftingCommands(const DraftingCommands&) = delete;
    DraftingCommands& operator=(const DraftingCommands&) = delete;

    DraftBar bar;
    DraftingHooks hooks;
    // The first edge picked by the tangent-circle tool (world end points).
    std::optional<std::pair<V, V>> tangentPick;

    // Reads the "draft." settings into the canvas and the bar, then syncs the unit controls.
    void makeDraftBar();
    void updateDraftUI();

    // ---- Tools.
    // Whether the tool works in this version: every tool does.
    static bool available(DraftMode mode);
    void changeDraftMode();  // starts the tool of bar.toolIndex
    void startDraft(DraftMode mode);
    void startCircleTangent();
    void startMirror();
    // Asks for the side count (3 to 200), then starts the polygon tool; any other answer does nothing.
    void startPolygon();
    void cancelDraft();
    void finishDraft();
    // The finished figure as one undoable edit, with the canvas tool staying active (mirror: select).
    void commitDraft(const DraftCommand& command);
    void commitVertex(const VertexHandle& handle, const V& point);

    // ---- Grid, snapping and typed sizes.
    void applySnapSettings(bool focus);
    // A preset of the grid-step box was chosen.
    void chooseGridPreset(int index);
    // The user edited typed field 0 (A) or 1 (B), whose text the bar already holds: pointer moves no longer
    // rewrite it, and its size, when it reads as one, replaces the pointer's in the ghost outline.
    void typedEdited(size_t field);
    void updateTypedLive();
    void focusTypedIfNeeded();
    void commitTypedSize();

    // ---- Measured distance and tangent circle.
    void setMeasuredDistance(const DraftMeasurement& measurement, const std::string& moving,
                             const std::optional<std::string>& fixed);
    void tangentCircleClick(const V& p);
    // The centre of the circle of radius r tangent to the infinite lines through both edges, nearest to
    // `near`. Throws CAMError when the lines are parallel.
    static V tangentCircleCentre(const std::pair<V, V>& first, const std::pair<V, V>& second, double radius,
                                 const V& near);

    // ---- Nudging, fitting and operations.
    void changeMoveStep();  // takes bar.moveStepIndex
    void nudgeSelection(double dx, double dy);
    void fitSelected();
    void toggleToolpathView();
    void duplicateSelectedOperation();
    void moveOperationUp() { reorderSelectedOperation(-1); }
    void moveOperationDown() { reorderSelectedOperation(+1); }
    void reorderSelectedOperation(int direction);
    void assignSelectedGeometry();

    // ---- Display unit.
    // The four nudge steps (mm) of the display unit.
    static std::array<double, 4> moveSteps(DisplayUnit unit = DisplayUnit::current());
    static std::array<std::string, 4> moveStepLabels(DisplayUnit unit = DisplayUnit::current());
    static std::vector<std::string> gridPresets(DisplayUnit unit = DisplayUnit::current());
    // Shows lengths in the unit from now on: the bar's typed sizes are shown again in it, the unit
    // controls follow, and the session tells every other window.
    void setDisplayUnit(DisplayUnit unit);
    void displayMillimetres() { setDisplayUnit(DisplayUnit::mm); }
    void displayInches() { setDisplayUnit(DisplayUnit::inch); }
    void syncUnitControls();

    // The canvas selection becomes exactly these shapes; the tree follows.
    void select(const std::set<std::string, std::less<>>& ids);

private:
    void barChanged();
    void focusCanvas();
    void redraw();
    ViewSize viewSize() const;
    std::optional<std::uint64_t> revision() const;
    // Stores a setting; a file that cannot be written keeps the value in memory and drafting goes on.
    void store(const std::string& key, double value);
    void store(const std::string& key, bool value);
    double storedNumber(const std::string& key, double fallback) const;
    // The selected tree item's operation, when it is one of the open project's.
    std::optional<Operation> selectedOperation() const;
    // The grid step as the field shows it.
    std::string gridStepFieldText();
    // Writes the live sizes into the typed fields the user has not typed into.
    void showTypedText(const std::vector<double>& sizes);
    // Every typed field follows the pointer again.
    void clearTyped();

    DocumentSession& session_;
    CanvasState& canvas_;
    const ReliefCache& reliefs_;
    // The exact values behind the grid step and the typed sizes the bar shows ("gridStep", "typed0",
    // "typed1"). The bar's fields are kept in the display unit (a new unit converts them), so what is typed
    // is read in it.
    ShownValues shown_;
};

}  // namespace qv
