// Whether the cutter a call, a form or a record gives under a tool number is the tool library's cutter of
// that number, and the cutters the passes of a 3D run are computed for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "threed/Machining3DSettings.h"
#include "tools/ToolEntry.h"

namespace qv {

class ToolSnapshot;

// A cutter as it is given beside a tool number.
struct GivenCutter {
    std::int64_t number = 0;
    std::string profile;               // "EndMill", "BallNose", "VCutter" or "Drill"; empty: no shape is given
    double diameter = 0;               // mm
    std::optional<double> angle = {};  // a V cutter's included angle, degrees; none: no angle is given
};

// What of a given cutter differs from the library's tool of its number.
enum class CutterFault { profile, angle, diameter };

struct CutterMismatch {
    CutterFault fault;
    ToolEntry tool;  // the library's tool of the number
};

// Whether two diameters (mm) or two angles (degrees) are one cutter's: they agree to the millionth, as the
// export tells cutters apart (ToolPlan::cutterIdentity).
bool sameCutterSize(double a, double b);

// Whether two cutters are one as given: the same profile, diameters of one size (sameCutterSize) and angles
// both of one size or both not given. Their numbers are not compared.
bool sameGivenCutter(const GivenCutter& a, const GivenCutter& b);

// None for tool 0 (no tool change), for a number the library lacks (the cutter given is the number's), and
// for the library's own cutter: the same profile, angle (a V cutter's; 90° when the library gives none) and
// diameter. Else the first thing that differs, in that order. What the cutter does not give (an empty
// profile, no angle) is not compared.
std::optional<CutterMismatch> libraryCutterMismatch(const GivenCutter& cutter, const ToolSnapshot& tools);

// The reason of a mismatch, with numbers written by `number` (the caller's number form):
// "T1 w bibliotece narzędzi to frez płaski „Frez płaski 3 mm”, a nie frez kulisty.",
// "T5 w bibliotece narzędzi to frez V o kącie 90°.", "T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm.".
std::string cutterMismatchReason(const CutterMismatch& mismatch, const GivenCutter& given, std::string (*number)(double));

// Both cutters of a mismatch of a 3D pass (a flat or ball end mill), with numbers written by `number`:
// "T2 w bibliotece narzędzi: frez kulisty Ø3 mm („Frez kulisty 3 mm (3D)”); przejście: frez płaski Ø6 mm."
std::string passCutterMismatchReason(const CutterMismatch& mismatch, const GivenCutter& given,
                                     std::string (*number)(double));

// The refusal of a number the library lacks given without the diameter that says which cutter it is:
// "T42 nie ma w bibliotece narzędzi; podaj też średnicę („diameter”) frezu."
std::string missingCutterMessage(std::int64_t number, std::string_view diameterKey);

// One pass of a 3D run that is on, and the cutter its paths are computed for: a ball nose or a flat end mill
// of the pass's tool number and diameter.
struct PassCutter {
    Machining3DPass pass;
    GivenCutter cutter;
};

// The cutter of the pass, on or off.
GivenCutter passCutter(const Machining3DSettings& settings, Machining3DPass pass);
// The cutters of the passes that are on, in pass order.
std::vector<PassCutter> machining3DCutters(const Machining3DSettings& settings);

// "obróbka zgrubna", "obróbka wykańczająca", "obróbka resztek".
std::string_view passName(Machining3DPass pass);

}  // namespace qv
