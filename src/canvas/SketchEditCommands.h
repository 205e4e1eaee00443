// The sketch edits reached from the canvas: trim and extend by clicking an outline, rounding a clicked
// corner, joining and offsetting the selection, and what the canvas draws for them (the piece a trim
// removes, the end an extend grows, the corner a fillet rounds). No Qt: the canvas widget paints the view
// points these return and owns the radius field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/ViewportCamera.h"
#include "document/DisplayUnit.h"

namespace qv {

class DraftingCommands;
class DocumentSession;
class CanvasState;
struct DimensionEditorTarget;

// A corner of a polyline under a view point: the object, the vertex index and the vertex in drawing
// coordinates.
struct FilletCorner {
    std::string id;
    int index = 0;
    V world;
};

class SketchEditCommands {
public:
    // The diameter of the ring that marks the end an extend grows, and the corner a fillet rounds, view
    // points.
    static constexpr double extendRingDiameter = 14;
    // A corner is under a view point nearer than this, view points.
    static constexpr double cornerPickDistance = 10;
    // The radius field: its size, and its bottom-left corner's offset from the corner, view points.
    static constexpr ViewSize radiusFieldSize{90, 22};
    static constexpr ViewPoint radiusFieldOffset{12, 8};
    // The radius before the user committed one, mm.
    static constexpr double defaultFilletRadius = 2;

    // All three outlive the commands; the drafting commands start the tools and tell the tree and the
    // canvas about a new selection.
    SketchEditCommands(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting);
    SketchEditCommands(const SketchEditCommands&) = delete;
    SketchEditCommands& operator=(const SketchEditCommands&) = delete;

    void startTrim();
    void startExtend();
    void startFillet();
    // A click in the trim or extend tool (view point, unsnapped): the shape under it is trimmed or
    // extended as one undoable step; the tool stays on. A click beside every outline does nothing.
    void sketchEditClick(ViewPoint point);
    // The corner under a view point: of every shown polyline with more than two handles, every handle of
    // a closed one and every inner handle of an open one; the nearest closer than cornerPickDistance wins,
    // a tie the first in document and vertex order.
    std::optional<FilletCorner> filletCorner(ViewPoint point);
    // The radius field's first text: the last committed radius ("sketch.filletRadius", 2 when missing or
    // not positive) in the display unit with one decimal more than the unit's own.
    std::string filletFieldText();
    // The vertex index of a radius field's target key ("fillet:" and a decimal index); none for another key.
    static std::optional<int> filletIndex(std::string_view key);
    // Commits the text of the radius field that edited the target (the field already closed): every "R"
    // dropped, read as a length in the display unit, remembered, and the corner rounded as one undoable
    // step named after the radius; the tool stays on. A text that is no length is shown and changes
    // nothing; so is a refused fillet, leaving the document as it was. False when nothing was kept.
    bool commitFillet(const DimensionEditorTarget& target, std::string text);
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
    // In the fillet tool, the view point of the corner under the cursor.
    std::optional<ViewPoint> filletHover();
    // The shading of closed contours: one closed loop of view points per outline run of every closed
    // object shown (hidden ones only while hidden objects are shown) with more than two points half a view
    // point apart, in document order; filled together even-odd, so islands stay unshaded.
    std::vector<std::vector<ViewPoint>> shadingLoops();

private:
    DocumentSession& session_;
    CanvasState& canvas_;
    DraftingCommands& drafting_;
    // The exact radius behind the radius field's first text.
    ShownValues shown_;
};

}  // namespace qv
