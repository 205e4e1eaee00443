// Decoding of CamBam's parametric objects (arc, spline, region entity, text) into vertex lists and values.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"

namespace qv {

// An arc element as 2 vertices (or 3 for a full circle) whose bulges carry the arc; empty when malformed.
std::vector<V> camBamArcVertices(const xmlNode* arc);

// A rational B-spline sampled 16 times per knot span plus the end point; empty when malformed.
std::vector<V> camBamSplinePoints(const xmlNode* spline);

// Why a rational B-spline cannot be drawn. The degree lies in 1 … 10 and below the number of control
// points (at most 20,000), the knots number control points + degree + 1, are finite, never fall and span
// an interval; the weights (one per control point) are finite and positive; every control point reads and
// every sample is finite.
enum class SplineFault {
    none, degree, tooManyPoints, tooFewPoints, knotCount, knot, weight, fallingKnots, noSpan, controlPoint, samples
};
SplineFault splineFault(long long degree, std::span<const double> knots, std::span<const double> weights,
                        size_t controlPoints);
// The fault of a spline element (missing weights count as 1).
SplineFault camBamSplineFault(const xmlNode* spline);
// The subject with the fault ("SPLINE z malejącymi węzłami"); the subject alone for none.
std::string splineFaultText(std::string_view subject, SplineFault fault);

// A region entity as its outer loop (possibly empty) followed by its non-empty hole loops;
// no loops when there is no OuterCurve. Each curve's own matrix is applied.
std::vector<std::vector<V>> camBamRegionLoops(const xmlNode* entity);

// A text object as written in the document: the string, the font name, the cap height in mm, the
// insertion point (before the object's matrix), the alignment "horizontal,vertical" (each left / center /
// right and top / center / bottom; empty words for the baseline start).
struct CamBamText {
    std::string text;   // UTF-8, CR LF as LF, surrounding white space removed
    std::string font;
    double height = 0;  // as written: may be zero or negative
    V origin;
    std::string horizontal;
    std::string vertical;
};

// The text object of a "text" element; none for another element or when the height or the insertion
// point cannot be read.
std::optional<CamBamText> camBamText(const xmlNode* text);

}  // namespace qv
