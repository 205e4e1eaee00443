// The machining operation of an extrusion feature: a pocket for a cut or an island, an inside profile
// for a through hole, an outside profile for the part outline, tied to the feature by a tag comment.
#pragma once

#include <cstdint>
#include <optional>

#include "cam/CAMSettings.h"
#include "document/Operation.h"
#include "platform/TrialCheck.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;
struct ExtrudeFeature;

// The first operation with a direct comment child reading exactly the tag of this feature id.
std::optional<Operation> extrudeOperation(const Project& project, std::int64_t featureID);

// In each of these, defaultThickness is the stock thickness (mm) of a project without a stock comment
// (see stockSetup).

// mm below the stock top (negative): a cut or island at its depth but at most the breakthrough below the
// stock bottom; through holes and outlines the breakthrough below the bottom.
double extrudeTargetDepth(const Project& project, const ExtrudeFeature& feature, double defaultThickness);

// How deep (mm, positive) a through cut or outline goes in a stock of that thickness.
double throughDepth(double thickness);

// Throws CAMError (naming the thickness, the feature and the heights) when the holding tabs of the feature's
// operation would not stay lower than its cut is deep in a stock of that thickness; a cut or boss, a
// feature without an operation and one without tabs pass.
void checkExtrudeTabs(const Project& project, const ExtrudeFeature& feature, double thickness);

// The feature's operation: the tagged one brought up to date when there is one (the tool is not looked
// at), else a new one cut with the flat end mill, test-generated with tools. A new profile (a through
// hole or an outline) gets automatic holding tabs of that height and width in mm when tabHeight is above
// 0; pockets never have tabs. Throws CAMError (nothing changed) for another tool and whatever making the
// operation throws (tabs not lower than the cut is deep among them). The trial is createOperation's.
Operation createExtrudeOperation(Project& project, const ExtrudeFeature& feature, const ToolEntry& tool,
                                 double defaultThickness, const ToolSnapshot& tools, double tabHeight = 0,
                                 double tabWidth = CAMSettings{}.tabWidth, TrialCheck trial = {});

// Rewrites the tagged operation's target depth and contour list (boundary first, then the contours);
// nothing when the feature has no operation. Does not reload. Never throws.
void updateExtrudeOperation(Project& project, const ExtrudeFeature& feature, double defaultThickness);

}  // namespace qv
