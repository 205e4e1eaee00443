// The dimension tool on the canvas: what lies under the cursor (an object's segment or a whole circle),
// the dimension being placed that follows the cursor, its variants and the clicks that start, turn and
// place it. Nothing here writes the document: a placed dimension goes to the value editor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/CanvasState.h"
#include "canvas/DimensionLayout.h"
#include "constraints/DimensionPick.h"
#include "document/CADDimension.h"

namespace qv {

class DocumentSession;

class DimensionTool {
public:
    // Segments and circles are picked strictly closer than this, view points.
    static constexpr double pickDistance = 8;

    // Both outlive the tool.
    DimensionTool(DocumentSession& session, CanvasState& canvas);
    DimensionTool(const DimensionTool&) = delete;
    DimensionTool& operator=(const DimensionTool&) = delete;

    // The label size of pending layouts (the widget's font; empty: labels without size).
    LabelMeasure measure;

    // The nearest segment of a shown object with vertex handles, or a whole circle; ties keep the earlier
    // object and the lower segment.
    std::optional<DimensionPick> dimensionPick(ViewPoint point);
    // The highlighted path of a pick in view points: the whole outline of an object, or the straight line
    // between the ends of its segment. Empty when the object is gone.
    std::vector<ViewPoint> pickPath(const DimensionPick& pick);

    // The keys the pending dimension can cycle through, in order.
    std::vector<std::string> dimensionVariants(const DimensionPending& pending);
    // The variant the cursor position (world mm) chooses; the forced one after Tab.
    std::string autoKey(const DimensionPending& pending, const V& cursor);
    // The offered dimension of the pending key with the pending offset.
    std::optional<CADDimension> pendingDimension(const DimensionPending& pending);
    std::optional<DimensionLayout> pendingLayout(const DimensionPending& pending);

    // The pending dimension re-chooses its key and follows the cursor (view point).
    void updatePendingDimension(ViewPoint cursor);
    // Tab: the next variant, kept from now on; true when something changed.
    bool cycleDimensionVariant();
    // A click of the tool; the placed dimension, to open the value editor on, when the click placed one.
    std::optional<DimensionEditorTarget> dimensionToolClick(ViewPoint point);

private:
    const Project* project() const;
    std::optional<std::uint64_t> revision() const;
    std::optional<V> centroid(const std::string& id);
    // The pending dimension placed at its offset: the editor's target; the pending one is dropped.
    DimensionEditorTarget place(ViewPoint point);

    DocumentSession& session_;
    CanvasState& canvas_;
};

}  // namespace qv
