// Which sets of pocket contours have one clear meaning, and the two explicit ways of resolving the others
// (partial overlaps and coinciding contours) into the region a pocket clears.
#pragma once

#include <utility>
#include <vector>

#include "platform/CAMError.h"
#include "document/V.h"
#include "geometry/Geometry.h"

namespace qv {

// How a pocket treats contours that partly overlap or coincide; nested contours are islands under all.
enum class CAMOverlapPolicy {
    reject,       // refused with CAMOverlapError
    evenOdd,      // the even-odd (XOR) combination of all contours
    unionNested,  // overlapping contours merged; a contour inside another is an island, inside that pocket again
};

// Conflicting pocket contours under the reject policy. pairs: contour indices (first smaller) in the
// order of RegionAnalysis::conflicts; the message never names them.
class CAMOverlapError : public CAMError {
public:
    explicit CAMOverlapError(std::vector<std::pair<int, int>> pairs);

    std::vector<std::pair<int, int>> pairs;
};

namespace Geometry {

// The measurements of one pocket's contours. Areas are net (holes subtracted) and positive, mm².
struct RegionAnalysis {
    Rings rings;                                       // the contours as passed in
    std::vector<std::vector<GeometryRing>> canonical;  // contour i alone through the kernel's union
    std::vector<double> areas;                         // net area of canonical[i]
    std::vector<std::vector<double>> intersection;     // n × n, symmetric; [i][i] = areas[i]
    std::vector<std::pair<int, int>> conflicts;        // (i, j), i < j, ordered by i then j
};

// Most contours one pocket may have.
inline constexpr size_t maxPocketContours = 300;

// Measures the contours of one pocket and lists the pairs that partly overlap or coincide. Contours
// that are apart, only touch, or lie one inside the other are no conflict. check is polled between
// kernel calls. Throws CAMError (more than 300 contours, or the kernel's failure).
RegionAnalysis regionAnalysis(const Rings& contours, const CAMCancellation* cancellation = nullptr);

// The region a pocket clears, as a kernel island tree. Without conflicts, or under evenOdd, the contours
// combine by even-odd parity (nested contours alternate between pocket and island). Conflicts under
// reject throw CAMOverlapError; under unionNested overlapping contours are merged, nested ones keep
// alternating, and a contour lying inside several others stays an island of each. Throws CAMError for the
// kernel's failures.
std::vector<GeometryRing> resolveRegion(const Rings& contours, CAMOverlapPolicy policy,
                                        const CAMCancellation* cancellation = nullptr);
// The same from the analysis of the contours, for a caller that needs the analysis as well.
std::vector<GeometryRing> resolveAnalysedRegion(const RegionAnalysis& analysis, CAMOverlapPolicy policy,
                                                const CAMCancellation* cancellation = nullptr);

}  // namespace Geometry

}  // namespace qv
