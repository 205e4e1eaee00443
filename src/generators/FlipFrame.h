// The toothed frame for double-sided machining and the mirror of side B about its centre line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Operation.h"
#include "document/Shape.h"
#include "document/V.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

// Lengths in mm.
struct FlipFrameSettings {
    double margin = 3;                 // from the part's bounding box to the frame line
    double tool = 3;                   // cutter diameter of the frame cut
    double depth = 3;                  // board thickness plus the cut-through allowance
    int divisions = 6;                 // equal segments per side: 0 (no teeth) or even
    std::optional<double> toothDepth;  // none: tool − clearance (0 when negative)
    double clearance = 0.15;           // play of the toothing
};

inline constexpr std::string_view flipFrameLayer = "Ramka dwustronna";
inline constexpr std::string_view flipFrameLayerColor = "255,40,40";
inline constexpr std::string_view flipFrameRefusedMessage = "Ramka: margines ≥ 0, frez, głębokość i szerokość zęba > 0.";
inline constexpr std::string_view flipDivisionsMessage =
    "Podział boku: parzysta liczba odcinków (np. 6), 0 = bez zadziorów.";

// The frame ring around the box lo–hi, counter-clockwise: a rectangle at the margin whose sides are cut
// into equal segments, every second one (the first of each side included) pushed out by the tooth. With
// n ≥ 2 segments and a tooth above 0 it has 8·n points; turned over left to right every tooth meets a gap.
std::vector<V> flipFrameOutline(const V& lo, const V& hi, const FlipFrameSettings& settings);

// The frame: the first closed shape on the frame layer, in shape order.
std::optional<Shape> flipFrame(const Project& project);

// Adds the frame around the objects on the frame layer and its outside profile operation named like the
// layer; the first end mill of the tools (number order) of the frame cutter's diameter lends its number,
// feeds, speed and depth per pass. The project's target layer is restored on every path. Throws CAMError
// for bad settings, a second frame and the errors of the bounds, the polyline and the operation.
std::pair<std::string, Operation> makeFlipFrame(Project& project, const std::set<std::string>& ids,
                                                const FlipFrameSettings& settings,
                                                const ToolSnapshot& tools);

// Mirrors the objects (the frame left out) left to right about the frame's vertical centre line.
void mirrorToOtherSide(Project& project, const std::set<std::string>& ids);

}  // namespace qv
