// Overlap analysis of pocket contours and their resolution under the reject, even-odd and union rules.
#include "cam/RegionRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace qv {

CAMOverlapError::CAMOverlapError(std::vector<std::pair<int, int>> pairs)
    : CAMError("Nakładające się kontury kieszeni wymagają jawnego wyboru reguły obszaru. "
               "Nie zgadujemy wyniku CamBam."),
      pairs(std::move(pairs)) {}

namespace Geometry {

namespace {

constexpr int32_t unionOperation = 1;
constexpr int32_t differenceOperation = 2;
constexpr int32_t intersectionOperation = 3;

Rings pointsOf(const std::vector<GeometryRing>& rings) {
    Rings out;
    out.reserve(rings.size());
    for (const GeometryRing& ring : rings) out.push_back(ring.points);
    return out;
}

// Net area of a kernel result in mm², positive: holes run against their outlines, so signed areas add up.
double netArea(const std::vector<GeometryRing>& rings) {
    double sum = 0;
    for (const GeometryRing& ring : rings) sum += ring.area();
    return std::fabs(sum);
}

// Absolute tolerance, mm², under which two areas count as equal or an overlap as none.
double areaTolerance(double area) { return std::max(area * 1e-8, 1e-4); }

struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;

    // True when the boxes share an area; regions whose boxes only touch or are apart share none.
    bool overlaps(const Box& o) const { return minX < o.maxX && o.minX < maxX && minY < o.maxY && o.minY < maxY; }
};

Box boxOf(const std::vector<GeometryRing>& rings) {
    Box box;
    for (const GeometryRing& ring : rings)
        for (const V& p : ring.points) {
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxY = std::max(box.maxY, p.y);
        }
    return box;
}

void poll(const CAMCancellation* cancellation) {
    if (cancellation) cancellation->check();
}

// Overlapping contours merged, nested contours alternating: each contour's filled region is its outline
// minus the filled regions of the contours it directly encloses, and the top-level regions are united.
// A contour lying in several contours that overlap or coincide is cut out of each of them, so it stays an
// island whichever of them covers it.
std::vector<GeometryRing> unionNestedRegion(const RegionAnalysis& analysis, const CAMCancellation* cancellation) {
    const size_t n = analysis.areas.size();
    // inside[j][k]: contour k is strictly larger than j and holds all of it. Coinciding contours hold
    // neither the other, so both stay at the top.
    std::vector<std::vector<bool>> inside(n, std::vector<bool>(n, false));
    std::vector<bool> topLevel(n, true);
    for (size_t j = 0; j < n; ++j) {
        const double e = areaTolerance(analysis.areas[j]);
        for (size_t k = 0; k < n; ++k) {
            inside[j][k] = k != j && analysis.areas[k] > analysis.areas[j] + e &&
                           std::fabs(analysis.intersection[j][k] - analysis.areas[j]) < e;
            if (inside[j][k]) topLevel[j] = false;
        }
    }
    // k directly encloses j when no contour lies between them. Where the enclosing contours form a chain
    // this is the smallest of them; where they overlap or coincide it is each of the innermost ones.
    std::vector<std::vector<size_t>> children(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) {
            if (!inside[j][k]) continue;
            bool direct = true;
            for (size_t m = 0; direct && m < n; ++m) direct = !(inside[j][m] && inside[m][k]);
            if (direct) children[k].push_back(j);
        }

    // An enclosing contour is strictly larger than its children, so in order of area every child comes first.
    std::vector<size_t> byArea(n);
    std::iota(byArea.begin(), byArea.end(), size_t{0});
    std::stable_sort(byArea.begin(), byArea.end(),
                     [&](size_t a, size_t b) { return analysis.areas[a] < analysis.areas[b]; });
    std::vector<std::vector<GeometryRing>> filled(n);
    for (size_t i : byArea) {
        std::vector<GeometryRing> region = analysis.canonical[i];
        for (size_t child : children[i]) {
            poll(cancellation);
            region = boolean(pointsOf(region), pointsOf(filled[child]), differenceOperation);
        }
        filled[i] = std::move(region);
    }

    std::vector<GeometryRing> result;
    for (size_t i = 0; i < n; ++i) {
        if (!topLevel[i]) continue;
        poll(cancellation);
        result = boolean(pointsOf(result), pointsOf(filled[i]), unionOperation);
    }
    return result;
}

}  // namespace

RegionAnalysis regionAnalysis(const Rings& contours, const CAMCancellation* cancellation) {
    if (contours.size() > maxPocketContours)
        throw CAMError(
            "W jednej kieszeni obsługujemy maksymalnie 300 konturów. Podziel kontury na kilka operacji kieszeni.");
    const size_t n = contours.size();
    RegionAnalysis analysis;
    analysis.rings = contours;
    analysis.canonical.reserve(n);
    analysis.areas.reserve(n);
    std::vector<Box> boxes;
    boxes.reserve(n);
    for (const std::vector<V>& contour : contours) {
        poll(cancellation);
        analysis.canonical.push_back(boolean({contour}));
        analysis.areas.push_back(netArea(analysis.canonical.back()));
        boxes.push_back(boxOf(analysis.canonical.back()));
    }

    analysis.intersection.assign(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
        analysis.intersection[i][i] = analysis.areas[i];
        for (size_t j = i + 1; j < n; ++j) {
            // Regions whose boxes share no area cannot share any: the kernel call is skipped.
            if (!boxes[i].overlaps(boxes[j])) continue;
            poll(cancellation);
            const double shared = netArea(boolean(pointsOf(analysis.canonical[i]), pointsOf(analysis.canonical[j]),
                                                  intersectionOperation));
            analysis.intersection[i][j] = analysis.intersection[j][i] = shared;
        }
    }

    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const double a = analysis.areas[i], b = analysis.areas[j], x = analysis.intersection[i][j];
            const double t = areaTolerance(std::min(a, b));
            if (x <= t) continue;  // apart or only touching
            const bool partial = x < a - t && x < b - t;
            const bool coincide = std::fabs(x - a) < t && std::fabs(x - b) < t;
            if (partial || coincide) analysis.conflicts.emplace_back(static_cast<int>(i), static_cast<int>(j));
        }
    return analysis;
}

std::vector<GeometryRing> resolveRegion(const Rings& contours, CAMOverlapPolicy policy, const CAMCancellation* cancellation) {
    return resolveAnalysedRegion(regionAnalysis(contours, cancellation), policy, cancellation);
}

std::vector<GeometryRing> resolveAnalysedRegion(const RegionAnalysis& analysis, CAMOverlapPolicy policy,
                                                const CAMCancellation* cancellation) {
    if (!analysis.conflicts.empty()) {
        switch (policy) {
            case CAMOverlapPolicy::reject:
                throw CAMOverlapError(analysis.conflicts);
            case CAMOverlapPolicy::unionNested:
                return unionNestedRegion(analysis, cancellation);
            case CAMOverlapPolicy::evenOdd:
                break;
        }
    }
    // The kernel combines its input by even-odd parity: nested contours alternate between pocket and island,
    // overlapping parts cancel out.
    poll(cancellation);
    return boolean(analysis.rings);
}

}  // namespace Geometry

}  // namespace qv
