// Dimensions as figures in view points: extension lines, dimension line or arc, arrowheads, centre mark and
// the label plate, laid out afresh from the measured geometry at every draw; also the hit area of a label.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/NavigationControls.h"
#include "canvas/ViewportCamera.h"
#include "document/CADDimension.h"
#include "document/V.h"

namespace qv {

class CanvasState;
class Project;

// Drawing constants of dimensions, view points whatever the zoom.
namespace DimensionStyle {
inline constexpr double arrowLength = 10;         // also spaces what is placed outside
inline constexpr double arrowHalfWidth = 1.7;
inline constexpr double extensionGap = 2;         // from the measured point to the extension line
inline constexpr double extensionOvershoot = 6;   // past the dimension line
inline constexpr double textGap = 2;              // from the dimension line to the label's near edge
inline constexpr double fontSize = 12;            // system font of every label
inline constexpr double screenOffset = 32;        // default distance from the geometry
}  // namespace DimensionStyle

// The width and height of a text in view points.
struct TextSize {
    double width = 0;
    double height = 0;
};
// Measures a label in the dimension font (the widget's font metrics; tests pass a fixed size).
using LabelMeasure = std::function<TextSize(const std::string&)>;

struct DimensionArrow {
    ViewPoint tip;
    ViewPoint dir;  // unit direction the arrow points in
};

// One dimension laid out for one draw.
struct DimensionLayout {
    std::string id;                              // the shape that owns it
    CADDimension dim;                            // as measured, with the offset in effect
    std::vector<std::vector<ViewPoint>> lines;   // extension lines first, the dimension line or arc last
    std::vector<DimensionArrow> arrows;
    std::optional<ViewPoint> centreMark;
    ViewPoint textAt;                            // centre of the label
    double textAngle = 0;                        // radians, counter-clockwise; never upside down
    TextSize textSize;
    ViewRect hit;                                // around the label
};

// The placement used when none is stored: 32 view points away from the geometry, on the side away from
// the centroid; `scale` is view points per mm. Units of the offset by kind: mm for aligned, horizontal,
// vertical and angle, degrees for diameter and radius.
double dimensionDefaultOffset(const CADDimension& dim, const std::optional<V>& centroid, double scale);

// The offset that puts the dimension through the cursor (world mm); none for a cursor that is not finite
// or a figure without a direction.
std::optional<double> dimensionOffset(const CADDimension& dim, const V& cursor);

// The figure of a dimension under the camera; none when it has no direction on screen (a degenerate
// segment, a zero radius, ends that meet on screen) or its label box is not finite.
std::optional<DimensionLayout> dimensionLayout(const CADDimension& dim, const std::string& id,
                                               const std::optional<V>& centroid, const ViewportCamera& camera,
                                               const LabelMeasure& measure);

// The mean of the world positions of a shape's vertex handles; none for circles, shapes without handles
// and missing shapes.
std::optional<V> shapeCentroid(CanvasState& canvas, const Project* project, std::optional<std::uint64_t> revision,
                               const std::string& id);

// Every shown dimension of the shapes that are shown (hidden ones when shown or selected), in document
// order and, per shape, in the order of its visible dimensions; a dragged dimension takes its drag offset.
std::vector<DimensionLayout> dimensionLayouts(CanvasState& canvas, const Project* project,
                                              std::optional<std::uint64_t> revision, const LabelMeasure& measure);

// The first layout whose label box holds the point.
const DimensionLayout* layoutAt(const std::vector<DimensionLayout>& layouts, ViewPoint point);

}  // namespace qv
