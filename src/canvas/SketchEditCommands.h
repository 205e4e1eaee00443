// The sketch edits reached from the canvas: trim and extend by clicking an outline, joining and offsetting
// the selection, and what the canvas draws for them (the piece a trim removes, the end an extend grows).
// No Qt: the canvas widget paints the view points these return.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/ViewportCamera.h"

namespace qv {

class DraftingCommands;
class DocumentSession;
class CanvasState;

class SketchEditCommands {
public:
    // The diameter of the ring that marks the end an extend grows, view points.
    static constexpr double extendRingDiameter = 14;

    // All three outlive the commands; the drafting commands start the tools and tell the tree and the
    // canvas about a new selection.
    SketchEditCommands(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting);
    SketchEditCommands(const SketchEditCommands&) = delete;
    SketchEditCommands& operator=(const SketchEditCommands&) = delete;

    void startTrim();
    void startExtend();
    // A click in the trim or extend tool (view point, unsnapped): the shape under it is trimmed or
    // extended as one undoable step; the tool stays on. A click beside every outline does nothing.
    void sketchEditClick(ViewPoint point);
    // Joins the selected open objects into one contour, which becomes the selection.
    void joinSelection();
    // Asks for a distance and adds offset contours of the selected closed objects, which become the
    // selection; the distance is proposed again next time.
    void offsetSelection();

    // In the trim tool, the piece a click at the cursor would remove, as one open path of view points;
    // empty when nothing would go (another tool, no cursor, no shape under it).
    std::vector<ViewPoint> trimPreview();
    // In the extend tool, the view point of the end of the open shape under the cursor nearer to it.
    std::optional<ViewPoint> extendRing();
    // The shading of closed contours: one closed loop of view points per outline run of every closed
    // object shown (hidden ones only while hidden objects are shown) with more than two points, in
    // document order; filled together even-odd, so islands stay unshaded.
    std::vector<std::vector<ViewPoint>> shadingLoops();

private:
    DocumentSession& session_;
    CanvasState& canvas_;
    DraftingCommands& drafting_;
};

}  // namespace qv
