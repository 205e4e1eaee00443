// What the canvas does with the left and middle buttons, the wheel, touchpad scrolls and pinches and the
// keyboard: selection, rubber band, vertex and dimension drags, drafting clicks, tool keys and navigation.
// The widget turns its events into the plain structs below; the handlers change the canvas state and reach
// everything else through CanvasCalls, whose empty members are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "canvas/CanvasState.h"
#include "canvas/DraftEngine.h"
#include "canvas/ViewportCamera.h"
#include "document/V.h"
#include "sketch/VertexEditing.h"

namespace qv {

class Project;

// Modifier keys as the canvas reads them: Ctrl is the command key, Alt the option key, and the Meta key the
// control key.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
};

// A pointer event at a view point; clickCount 2 for the second press of a double click.
struct PointerEvent {
    ViewPoint point;
    Modifiers modifiers;
    int clickCount = 1;
};

// A scroll: a touchpad's precise deltas in view points, or a wheel's vertical delta (1 per notch).
struct ScrollEvent {
    ViewPoint point;
    Modifiers modifiers;
    bool precise = false;
    double deltaX = 0;
    double deltaY = 0;
    bool momentum = false;  // the gesture's coasting after the fingers left
    bool began = false;     // the gesture's first event
    bool ended = false;     // the gesture ended or was cancelled
};

enum class CanvasKey { left, right, down, up, escape, f6, home, tab, returnKey, keypadEnter, deleteBackward,
                       deleteForward, other };

// A key press; `letter` is the key's letter without modifiers, lower-case, or 0.
struct KeyEvent {
    CanvasKey key = CanvasKey::other;
    char letter = 0;
    Modifiers modifiers;
};

// A dimension shown on the canvas under the pointer: its object and key and its offset (the stored one or,
// when it has none, the default from the object's centroid).
struct DimensionTarget {
    std::string id;
    std::string key;
    double offset = 0;
};

// The canvas's reach into the controller and into the canvas members that other subsystems provide. A call
// whose member is empty is skipped.
struct CanvasCalls {
    // Canvas members of the navigation controls.
    std::function<bool(ViewPoint)> navigationClick;
    std::function<void()> fit;
    std::function<void()> goHome;
    // Runs the work after the current event, and not at all when the canvas is gone by then.
    std::function<void(std::function<void()>)> post;

    // A command of the controller by its menu name, run as one user event; false when the program has no
    // such command.
    std::function<bool(std::string_view)> command;
    // Whether the program has that command (menus show the others disabled).
    std::function<bool(std::string_view)> hasCommand;

    // Dimensions, fillets and the sketch tools.
    std::function<bool()> dimensionEditorOpen;
    std::function<void()> commitDimensionEditor;
    std::function<std::optional<DimensionTarget>(ViewPoint)> dimensionAt;
    std::function<void(const std::string& id, const std::string& key, std::optional<double> offset)>
        openDimensionEditor;
    // The offset a dragged dimension takes with the cursor at a world point; none when it has none.
    std::function<std::optional<double>(const std::string& id, const std::string& key, const V& cursor)>
        dimensionOffset;
    std::function<void(const std::string& id, const std::string& key, double offset)> moveDimension;
    std::function<void(ViewPoint)> dimensionToolClick;
    std::function<std::optional<DimensionPick>(ViewPoint)> dimensionPick;
    std::function<void(ViewPoint)> updatePendingDimension;
    std::function<void()> cycleDimensionVariant;
    std::function<void(ViewPoint)> filletClick;
    std::function<void(ViewPoint)> sketchEditClick;
    std::function<void(ViewPoint)> constraintClick;
    std::function<void(ViewPoint)> linkClick;

    // Drafting.
    std::function<void(const V&)> tangentCircleClick;
    std::function<void(const DraftMeasurement&, const std::string& moving, const std::optional<std::string>& fixed)>
        setMeasuredDistance;
    std::function<void(const DraftCommand&)> commitDraft;
    std::function<void()> updateDraftUI;
    std::function<void()> updateTypedLive;
    std::function<void()> focusTypedIfNeeded;
    std::function<void(const VertexHandle&, const V&)> commitVertex;

    // Selection and edits.
    std::function<void(double dx, double dy)> nudgeSelection;
    std::function<void(const std::string& id, bool extending)> selectShape;
    std::function<void(const std::set<std::string, std::less<>>& ids, bool extending)> selectShapes;
    std::function<void(const std::string& message)> showError;
};

// The open document as the handlers see it (no project: an empty drawing).
struct CanvasDocument {
    const Project* project = nullptr;
    std::optional<std::uint64_t> revision;  // DocumentSession::documentRevision; none: no caching
};

namespace CanvasInput {

// Drags count only beyond this many view points.
inline constexpr double dragThreshold = 3;
// Smaller vertex moves are not committed (drawing units).
inline constexpr double vertexMoveFloor = 1e-8;

// Whether a rubber band from a to b is more than 3 points wide or high.
bool bandApplies(ViewPoint a, ViewPoint b);
// Whether the segment from a to b meets the rectangle (clipped with the Liang–Barsky method).
bool segmentMeetsRect(ViewPoint a, ViewPoint b, double minX, double minY, double maxX, double maxY);
// The shown shapes a band from start to end takes: dragged to the right (or straight up or down), those
// wholly inside it; dragged to the left, those any outline point or segment of which meets it.
std::set<std::string, std::less<>> bandSelection(CanvasState& state, const CanvasDocument& doc, ViewPoint start,
                                                 ViewPoint end);
// The handle of a selected shape to grab at p: the first selected shape in document order with a handle at
// most 8 points away wins, with its nearest handle.
std::optional<VertexHandle> grabbedHandle(CanvasState& state, const CanvasDocument& doc, ViewPoint p);

// The pointer and keyboard handlers. Each gives whether the view must be redrawn; keyDown gives whether it
// handled the key (an unhandled key goes to the menus and the window).
bool mouseMoved(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event);
bool mouseExited(CanvasState& state);
bool mouseDown(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event);
bool mouseDragged(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event);
bool mouseUp(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event);
bool middleDown(CanvasState& state, CanvasCalls& calls, const PointerEvent& event);
bool middleDragged(CanvasState& state, const PointerEvent& event);
void middleUp(CanvasState& state);
bool magnify(CanvasState& state, ViewPoint p, double magnification);
bool scrollWheel(CanvasState& state, const ScrollEvent& event, bool reverseWheelZoom);
bool keyDown(CanvasState& state, CanvasCalls& calls, const KeyEvent& event);

}  // namespace CanvasInput

}  // namespace qv
