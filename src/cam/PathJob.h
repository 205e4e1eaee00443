// The records of one 2D toolpath: a path to cut at every depth level, and how the tool enters and
// leaves the material.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Shape.h"
#include "document/V.h"

namespace qv::AdvancedCAM {

// One path cut at every depth level. Lengths in mm, drawing coordinates.
struct PathJob {
    std::vector<V> points;               // planar (z ignored): a ring without closing point, or an open line
    std::optional<Shape> source;         // the profiled contour when holding tabs apply
    bool hole = false;                   // cuts an inner contour (kept for the profile builder)
    bool open = false;                   // an open line (engraving); false for rings
    std::optional<double> leadAway;      // tangent-lead side: +1 outside the ring, -1 inside; none: no tangent leads
    std::vector<std::pair<V, V>> dogbones;  // (corner vertex of points, relief tip) pairs
    std::optional<double> tabToolDiameter;  // tool diameter for the holding tabs; none: the operation's
    int piece = 0;                       // the part of the work the job belongs to
};

// The lead-in or lead-out of an operation.
struct LeadSetting {
    std::string type = "None";  // "None", "Spiral" or "Tangent"
    double angle = 30;          // ramp or helix angle, degrees
    double radius = 0;          // tangent arc radius, mm

    friend bool operator==(const LeadSetting&, const LeadSetting&) = default;
};

// The lead parameter `name` ("LeadInMove" or "LeadOutMove") of a resolved operation element. A tangent
// radius of 0 or less becomes toolDiameter. Throws CAMError for an unsupported type, a ramp angle outside
// 0.5 … 90 degrees and a tangent radius outside [0, 1000).
LeadSetting lead(const xmlNode* operation, std::string_view name, double toolDiameter);

}  // namespace qv::AdvancedCAM
