// The constrain and link tools on the canvas: their commands and clicks, what they pick (vertices, point
// and centre references) and where the glyphs of stored constraints and links go. No Qt: the widget draws
// the plates these place.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/CanvasState.h"
#include "canvas/DimensionLayout.h"

namespace qv {

class DimensionTool;
class DocumentSession;
class DraftingCommands;

// A symbol on a small rounded plate: the plate (view points, y up, corner radius 3) and where the text's
// bottom-left corner goes.
struct GlyphPlate {
    std::string text;
    ViewRect plate;
    ViewPoint textOrigin;
};

// A stored link: a dashed connector from the other object's point to this one's, and the kind's plate.
struct LinkGlyph {
    ViewPoint from;
    ViewPoint to;
    GlyphPlate plate;
};

// A point of an object under the cursor: the object, the point reference ("c", "v2", "a3") and the point.
struct PointRefPick {
    std::string id;
    std::string ref;
    V world;
};

class ConstraintTools {
public:
    // Vertices are picked strictly closer than this (view points), link points closer than linkDistance.
    static constexpr double vertexDistance = 10;
    static constexpr double linkDistance = 12;

    // All four outlive the tools; the dimension tool lends its segment picker.
    ConstraintTools(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting, DimensionTool& picker);
    ConstraintTools(const ConstraintTools&) = delete;
    ConstraintTools& operator=(const ConstraintTools&) = delete;

    // ---- Sketch constraints.
    // Starts the constrain tool with the kind ("ch", "cv", "cpar", "cperp", "ceq", "ctan", "cfix").
    void startConstraint(const std::string& kind);
    // A click of the constrain tool (view point): one constraint added as one undoable step, or the first
    // of two segments kept, or nothing.
    void constraintClick(ViewPoint point);
    // The vertex of a shown contour nearest to the point; ties keep the earlier shape and vertex.
    std::optional<std::pair<std::string, int>> anyVertex(ViewPoint point);
    // Removes the sketch and link constraints of the selected objects as one step; nothing runs without a
    // selection.
    void removeSelectedConstraints();
    // The plates of every constraint of the shown contours, in drawing order; several on one segment or
    // vertex line up to the right, 16 points apart.
    std::vector<GlyphPlate> constraintGlyphs(const LabelMeasure& measure);

    // ---- Links between objects.
    // Starts the link tool with the kind ("lcoin", "lconc", "lhor", "lver", "lonl").
    void startLink(const std::string& kind);
    // A click of the link tool (view point, unsnapped).
    void linkClick(ViewPoint point);
    std::optional<PointRefPick> pointRefUnder(ViewPoint point);
    // The centre of a picked circle ("c") or of a picked arc segment ("a" + segment).
    std::optional<LinkPick> centreRefUnder(ViewPoint point);
    // The connectors and plates of every stored link of the shown objects.
    std::vector<LinkGlyph> linkGlyphs(const LabelMeasure& measure);
    // The symbol of a link kind; "?" for another kind.
    static std::string linkSymbol(const std::string& kind);

private:
    const Project* project() const;
    std::optional<std::uint64_t> revision() const;
    void redraw();

    DocumentSession& session_;
    CanvasState& canvas_;
    DraftingCommands& drafting_;
    DimensionTool& picker_;
};

}  // namespace qv
