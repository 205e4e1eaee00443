// Holding tabs: where they sit on a profile contour, where they land on the tool-centre ring, and the
// pass that climbs over them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cam/HoldingTabSettings.h"
#include "document/V.h"
#include "platform/CAMError.h"

namespace qv {

class Operation;
class Shape;

// The refusal of tabs that leave a tool ring nothing to cut at the full depth (checkCoverage), told apart
// from a generation's other refusals by callers that name the setting at fault.
class HoldingTabCoverageError : public CAMError {
public:
    explicit HoldingTabCoverageError(std::string message) : CAMError(message), reason_(std::move(message)) {}
    // The refusal naming the stored tab setting at its cause (parameterCause).
    HoldingTabCoverageError(std::string reason, std::string_view parameter, std::string_view value);
    // The refusal without the stored setting it names as its cause (for callers that name their own key).
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A tab on its source contour.
struct HoldingTabPosition {
    std::string parentID;  // id of the source shape
    double fraction = 0;   // arc-length parameter in object coordinates from the first vertex, 0 ≤ f < 1
    V sourcePoint;         // the contour point there, drawing coordinates
    V normal;              // unit outward normal there, drawing coordinates, z 0
};

// A tab carried along its normal onto the tool-centre ring.
struct MappedHoldingTab {
    HoldingTabPosition position;  // the position used (automatic tabs may have been shifted slightly)
    V toolPoint;                  // where the normal line through the source point meets the ring
    double pathDistance = 0;      // arc length along the ring from its first point to toolPoint, mm
};

// Everything is in mm and drawing coordinates. Every failure is a CAMError; nothing is returned in part
// and the document is never changed.
namespace HoldingTabsEngine {

// The tabs saved in the operation's Tabs list for this shape, in document order, each proved against
// the shape's current geometry (confirmed normal direction, position in [0, 1), stored normal equal to
// the outward normal there). Empty when none are saved.
std::vector<HoldingTabPosition> savedPositions(const Operation& operation, const Shape& source);

// Tabs spread evenly by arc length, each in the middle of its stretch; none on a contour shorter than
// the size threshold.
std::vector<HoldingTabPosition> automaticPositions(const Shape& source, const HoldingTabSettings& settings);

// The saved tabs of the shape (whatever the method), else the automatic ones, carried onto the tool
// ring along their normals; offsetRing is the tool-centre ring (closed implicitly, bulges ignored).
// Automatic tabs that miss the ring or meet it ambiguously are shifted by up to 0.1 of the contour.
std::vector<MappedHoldingTab> mappedPositions(const Operation& operation, const Shape& source,
                                              const std::vector<V>& offsetRing, double toolDiameter,
                                              const HoldingTabSettings& settings);

// One depth pass along the tool ring as a closed polyline (first and last point equal, bulges 0) at
// cuttingDepth, raised over every tab to finalDepth + tab height: sloped (Triangle) or with vertical
// steps (Square). Passes at or above the tab tops, and operations without tabs, come out flat. Tabs that
// leave no stretch of the ring at the cutting depth are refused (checkCoverage), at every pass.
std::vector<V> apply(const Operation& operation, const Shape& source, const std::vector<V>& offsetRing,
                     double finalDepth, double cuttingDepth, double toolDiameter);

// Refuses tabs that, with the cutter, raise the whole ring: some stretch of the ring (total mm long) must
// stay at the cutting depth, farther than half of (toolDiameter + tab width) from every tab along the
// path. One tab that takes half the ring or more is "Mostek jest za szeroki względem konturu." (its cause
// the tab width); otherwise
// the refusal names the contour, the ring's length and the stretch one tab takes. Throws
// HoldingTabCoverageError.
void checkCoverage(const std::vector<MappedHoldingTab>& tabs, const HoldingTabSettings& settings, double total,
                   double toolDiameter);

// The settings and mapped tabs of one tool ring, worked out by its first pass and kept for the others.
struct RingTabMapping {
    bool mapped = false;
    std::optional<HoldingTabSettings> settings;
    std::vector<MappedHoldingTab> tabs;
};

// The same pass, reusing the mapping a previous pass of the same operation, shape, ring and tool
// diameter left in `mapping` (an empty mapping is filled first; a failure leaves it empty).
std::vector<V> apply(const Operation& operation, const Shape& source, const std::vector<V>& offsetRing,
                     double finalDepth, double cuttingDepth, double toolDiameter, RingTabMapping& mapping);

}  // namespace HoldingTabsEngine

}  // namespace qv
