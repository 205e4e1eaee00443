// Pockets: concentric offset rings or a zigzag of hatch lines inside the wall ring, finishing rings along
// every wall, each assigned to the separate area of the region it lies in.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "cam/CutPlan.h"
#include "cam/CutterFitError.h"
#include "cam/GenerateSetup.h"
#include "cam/PathBuilder.h"
#include "cam/RingTools.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"

namespace qv::AdvancedCAM {

namespace {

// The zigzag lines clipped to the boundary rings, per piece, chained nearest end first.
std::map<int, std::vector<HatchLine>> hatchLines(const Geometry::Rings& boundary, double step,
                                                 const PathBuilder& builder) {
    std::map<int, std::vector<HatchLine>> result;
    Geometry::Rings rings;  // in the frame where lines run along X
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& ring : boundary) {
        auto& r = rings.emplace_back();
        for (const V& p : ring) {
            r.push_back(builder.sw(p));
            lo = std::min(lo, r.back().y);
            hi = std::max(hi, r.back().y);
        }
    }
    if (!(hi - lo > 1e-6)) return result;
    // Every hatch line is at least one move of the path.
    const double count = std::ceil((hi - lo) / step - 1e-9);
    if (!(count <= static_cast<double>(PathBuilder::moveLimit))) throw MoveLimitError();
    const long n = static_cast<long>(count);
    std::vector<double> scans;
    if (n < 2)
        scans.push_back((lo + hi) / 2);
    else
        for (long k = 1; k < n; ++k) scans.push_back(lo + static_cast<double>(k) * (hi - lo) / static_cast<double>(n));

    std::map<int, std::vector<HatchLine>> unordered;
    std::vector<double> crossings;
    for (double v : scans) {
        crossings.clear();
        for (const auto& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                const V& prev = ring[i == 0 ? ring.size() - 1 : i - 1];
                const V& cur = ring[i];
                if ((v < prev.y) != (v < cur.y))
                    crossings.push_back(cur.x + (v - cur.y) * (prev.x - cur.x) / (prev.y - cur.y));
            }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            if (!(crossings[i + 1] - crossings[i] > 1e-6)) continue;
            const V a{crossings[i], v, 0}, b{crossings[i + 1], v, 0};
            unordered[static_cast<int>(builder.region(builder.sw(V{(a.x + b.x) / 2, v, 0})))].push_back({a, b});
        }
    }

    for (auto& [piece, lines] : unordered) {
        V current{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0};
        for (const auto& [a, b] : lines) {
            current.x = std::min({current.x, a.x, b.x});
            current.y = std::min({current.y, a.y, b.y});
        }
        auto& chained = result[piece];
        while (!lines.empty()) {
            double best = std::numeric_limits<double>::infinity();
            size_t chosen = 0;
            bool reversed = false;
            for (size_t i = 0; i < lines.size(); ++i) {
                const double a = std::hypot(lines[i].first.x - current.x, lines[i].first.y - current.y);
                const double b = std::hypot(lines[i].second.x - current.x, lines[i].second.y - current.y);
                if (a < best) {
                    chosen = i;
                    reversed = b < a;
                    best = reversed ? b : a;
                } else if (b < best) {
                    chosen = i;
                    reversed = true;
                    best = b;
                }
            }
            HatchLine line = lines[chosen];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(chosen));
            if (reversed) std::swap(line.first, line.second);
            current = line.second;
            chained.push_back({builder.sw(line.first), builder.sw(line.second)});
        }
    }
    return result;
}

// Refuses a pocket with areas (solid rings of the region) that no pass clears, naming the drawn contours
// lying on those areas' boundaries: they were asked for and would be missing from the part. The cutter is
// at fault, or the finishing allowance when the cutter alone has a ring to run in each of them
// (`allowanceAtFault`).
[[noreturn]] void refuseUncleared(const GenerateSetup& s, const std::vector<const std::vector<V>*>& areas,
                                  bool allowanceAtFault) {
    std::vector<std::vector<V>> contours;
    for (const Shape& shape : s.shapes) contours.push_back(shapeContour(shape));
    const std::vector<std::vector<size_t>> lying = sourceRings(contours, areas);
    std::vector<std::string> ids;
    for (size_t i = 0; i < contours.size(); ++i)
        if (!lying[i].empty()) ids.push_back(s.shapes[i].id());
    if (ids.size() == 1)
        throw CutterFitError("Narzędzie nie mieści się w konturze #" + ids.front() + ".", ids, s.diameter, allowanceAtFault);
    std::string message = "Narzędzie nie mieści się w kieszeni.";
    if (ids.empty()) {
        for (const Shape& shape : s.shapes) ids.push_back(shape.id());
    } else {
        message += " " + contoursText(ids);
    }
    throw CutterFitError(std::move(message), std::move(ids), s.diameter, allowanceAtFault);
}

}  // namespace

PocketParameters pocketParameters(const GenerateSetup& s) {
    const ParameterReader r = s.reader();
    r.requireValue("RegionFillStyle", {"InsideOutsideOffsets", "HorizontalHatch", "VerticalHatch"},
                   "InsideOutsideOffsets");
    PocketParameters p{r.text("RegionFillStyle", "InsideOutsideOffsets"), r.num("StepOver")};
    // A step that G-code would write as no step between passes counts as none. The rule covers the step and
    // the roughing clearance that leaves the cutter no room from the walls: its refusal names which.
    constexpr std::string_view stepRule = "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia.";
    if (!writtenAbove(s.diameter * p.stepOver) || p.stepOver > 0.5)
        throw CAMError(r.cause(stepRule, "StepOver"));
    if (!(s.diameter / 2 + s.roughingClearance > 0))
        throw CAMError(r.cause(stepRule, "RoughingClearance", "0"));
    // The first pass runs at the clearing distance from the walls (pocketPlan), and no pass steps further
    // than that: a negative roughing clearance may bring it closer than one step.
    const double step = s.diameter * p.stepOver, clearing = s.diameter / 2 + s.roughingClearance + s.finishStepover;
    if (step > clearing + 3 * Geometry::tolerance)
        throw CAMError(r.cause("Krok kieszeni (" + ncNumber(step) +
                                   " mm) jest większy niż odsunięcie pierwszego przejścia od ścian (" +
                                   ncNumber(clearing) + " mm).",
                               "RoughingClearance", "0"));
    return p;
}

std::string pocketFillNote(const PocketParameters& p) {
    if (p.fill == "InsideOutsideOffsets") return "(Kieszen: od srodka na zewnatrz, bez podnoszenia miedzy obwodami)";
    return std::string("(Kieszen: zygzak ") + (p.fill == "VerticalHatch" ? "pionowo" : "poziomo") +
           ", potem obwod scian)";
}

CutPlan pocketPlan(const GenerateSetup& s, const PocketParameters& parameters, const std::vector<GeometryRing>& region,
                   PathBuilder& builder, const RunControl& run) {
    const CAMCancellation* cancellation = run.cancellation;
    const double widen = 3 * Geometry::tolerance;
    const double wall = s.diameter / 2 + s.roughingClearance + widen;  // finishing ring distance
    const double clearing = wall + s.finishStepover;
    const double step = s.diameter * parameters.stepOver;
    const bool offsets = parameters.fill == "InsideOutsideOffsets";
    const bool flip = s.climb != s.clockwise;

    CutPlan plan;
    Geometry::Rings solid;
    std::vector<size_t> solidRing;  // for each solid ring (a piece), its index in plan.regionRings
    for (const GeometryRing& ring : region) {
        plan.regionRings.push_back(ring.points);
        if (ring.depth % 2 == 0) {
            solidRing.push_back(plan.regionRings.size() - 1);
            solid.push_back(ring.points);
        }
    }
    std::vector<GeometryRing> passes = offsets ? Geometry::pocket(plan.regionRings, clearing, step, run)
                                               : Geometry::offset(plan.regionRings, -clearing, cancellation);
    if (!offsets)
        for (GeometryRing& ring : passes) ring.level = 0;
    builder.setSolidRings(std::move(solid));
    builder.setPocketRegion(plan.regionRings, clearing);
    auto pieceOf = [&builder](const V& p) { return static_cast<int>(builder.region(p)); };

    if (s.finishStepover > 0)
        for (const GeometryRing& ring : Geometry::offset(plan.regionRings, -wall, cancellation)) {
            PathJob job;
            job.points = orientedRing(ring, flip);
            job.hole = ring.depth % 2 != 0;
            job.piece = job.points.empty() ? 0 : pieceOf(job.points.front());
            plan.finishingJobs.push_back(std::move(job));
        }
    // Whether the finishing pass runs in a piece: then the cutter alone fits there, beside the allowance.
    auto finishedPiece = [&plan](int piece) {
        return std::any_of(plan.finishingJobs.begin(), plan.finishingJobs.end(),
                           [piece](const PathJob& job) { return job.piece == piece && !job.points.empty(); });
    };
    // An area narrower than the tool gets no pass: the pocket is refused rather than cut without it (and
    // without any pass, whatever its pieces). The allowance is at fault when the finishing pass runs in
    // every piece left without a pass.
    auto refuseUnlessCleared = [&](const std::vector<bool>& cleared) {
        std::vector<const std::vector<V>*> areas;
        bool allowanceAtFault = true;
        for (size_t piece = 0; piece < solidRing.size(); ++piece)
            if (!cleared[piece]) {
                areas.push_back(&plan.regionRings[solidRing[piece]]);
                allowanceAtFault = allowanceAtFault && finishedPiece(static_cast<int>(piece));
            }
        if (passes.empty() || !areas.empty()) refuseUncleared(s, areas, allowanceAtFault && !areas.empty());
    };
    if (passes.empty()) refuseUnlessCleared(std::vector<bool>(solidRing.size(), false));

    int lowest = passes.front().level;
    for (const GeometryRing& ring : passes) lowest = std::min(lowest, ring.level);
    Geometry::Rings boundary;
    std::vector<bool> cleared(solidRing.size(), false);
    for (const GeometryRing& ring : passes) {
        PocketRing pocketRing{orientedRing(ring, flip), ring.level, 0};
        if (!pocketRing.points.empty()) pocketRing.piece = pieceOf(pocketRing.points.front());
        if (static_cast<size_t>(pocketRing.piece) < cleared.size()) cleared[static_cast<size_t>(pocketRing.piece)] = true;
        plan.pocketRings.push_back(std::move(pocketRing));
        if (ring.level == lowest) boundary.push_back(ring.points);
    }
    refuseUnlessCleared(cleared);
    if (!offsets) plan.hatchLines = hatchLines(boundary, step, builder);
    return plan;
}

}  // namespace qv::AdvancedCAM
