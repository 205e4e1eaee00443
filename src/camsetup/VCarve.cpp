// V-carving: regions of the outlines, their inward loops level by level (computed on several threads,
// merged in level order), step-down passes, linking of neighbouring loops and the program text.
#include "camsetup/VCarve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "cam/NCBody.h"
#include "document/NcNumber.h"
#include "cam/RingTools.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveTool.h"
#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "document/TextLines.h"
#include "geometry/Geometry.h"
#include "platform/ThreadBudget.h"
#include "platform/OrderedParallel.h"
#include "threed/Machining3DWriter.h"

namespace qv::VCarve {

namespace {

// The limits of one job's levels, loops and moves, and of its passes in depth, each refusal naming them.
constexpr const char* tooManyLoops =
    "Zbyt wiele przejść V-carvingu (limit: 20 000 poziomów, 200 000 pętli, 2 000 000 ruchów) — zwiększ krok.";
constexpr const char* tooManyPasses =
    "Zbyt wiele przejść V-carvingu (limit: 10 000 przejść w głąb, 2 000 000 ruchów) — zwiększ zejście na przejście.";

// Regions whose points times estimated levels stay below this are offset on the calling thread alone:
// starting threads would cost more than the offsets they share.
constexpr double parallelWork = 2000;

// The offset distances of the levels, mm: step/2, then + step while below the flat-bottom distance
// (the V flanks), else + the coarse step (the flat bottom). One entry more than maxLevels, so that a
// region needing more levels is recognised.
std::vector<double> levelDistances(const VCarveSettings& s) {
    const double t = s.halfTan();
    const double coarse = std::min(std::max(s.step, 0.2 * t), 3 * s.step);
    const double flat = t * s.depthLimit();
    std::vector<double> distances;
    distances.reserve(maxLevels + 1);
    double e = s.step / 2;
    for (int level = 0; level <= maxLevels; ++level) {
        distances.push_back(e);
        e += e < flat ? s.step : coarse;
    }
    return distances;
}

const Ring& pointsOf(const Ring& ring) { return ring; }
const Ring& pointsOf(const GeometryRing& ring) { return ring.points; }

// An upper bound of the inradius of what the rings enclose (mm): no disc wider than the smaller side
// of their bounding box fits inside, nor, for simple rings that do not overlap, one larger in area than
// all of them together.
template <class Rings>
double inradiusBound(const Rings& rings, bool simple) {
    double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY, area = 0;
    for (const auto& ring : rings) {
        const Ring& p = pointsOf(ring);
        area += std::fabs(Geometry::area(p));
        for (const V& v : p) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            bottom = std::min(bottom, v.y);
            top = std::max(top, v.y);
        }
    }
    if (!(right >= left && top >= bottom)) return 0;
    const double half = std::min(right - left, top - bottom) / 2;
    return simple ? std::min(half, std::sqrt(area / std::numbers::pi)) : half;
}

// One offset level of a region: its loops, and whether nothing was left.
struct Level {
    bool empty = false;
    std::vector<Loop> loops;
};

// The loops of one region. Each level is an independent offset of the region, so several threads
// compute levels ahead of the merge point; levels are merged strictly in order, and the first level
// that ends the region (empty, failed, over a limit) settles the outcome, as if the levels had been
// computed one after another.
std::vector<Loop> levelLoops(const Region& region, const VCarveSettings& s, const RunControl& run) {
    Geometry::input(region);  // unusable rings fail here, whatever level would first offset them
    const std::vector<double> distances = levelDistances(s);
    const double halfTan = s.halfTan(), limit = s.depthLimit();
    // mm, at least the largest distance at which a level is not empty
    std::atomic<double> inradius = inradiusBound(region, false);

    size_t points = 0;
    for (const Ring& ring : region) points += ring.size();
    const double levels = std::min(inradius.load() / s.step + 1, static_cast<double>(distances.size()));
    // A thread per level that can hold loops; one for a small region.
    const ThreadLease leased =
        lease(run, static_cast<double>(points) * levels < parallelWork ? 1 : static_cast<std::size_t>(std::ceil(levels)));
    const unsigned threads = leased.count();

    std::vector<Loop> loops;
    size_t gathered = 0;  // points in the loops gathered so far
    orderedParallel(
        distances.size(), threads,
        [&](size_t index) {
            // The region shrunk by the level's distance; every ring of more than one point is a loop at
            // the depth of the cone at that distance, limited to the depth limit.
            const double e = distances[index];
            // Beyond the inradius (with the offset's own slack) nothing is left.
            const std::vector<GeometryRing> rings = e - 2 * Geometry::tolerance > inradius.load()
                                                        ? std::vector<GeometryRing>{}
                                                        : Geometry::offset(region, -e);
            if (!rings.empty()) {
                // The region's inradius is at most this level's distance plus the inradius of what is left.
                const double reach = e + inradiusBound(rings, true);
                double known = inradius.load();
                while (reach < known && !inradius.compare_exchange_weak(known, reach)) {
                }
            }
            Level level{rings.empty(), {}};
            const double z = -std::min(limit, e / halfTan);
            for (const GeometryRing& ring : rings)
                if (ring.points.size() > 1) level.loops.push_back(Loop{ring.points, z});
            return level;
        },
        [](const Level& level) { return level.empty; },
        [&](size_t index, Level&& level) {
            if (level.empty) return false;
            if (index >= static_cast<size_t>(maxLevels)) throw CAMError(tooManyLoops);
            for (const Loop& loop : level.loops) gathered += loop.ring.size();
            loops.insert(loops.end(), std::make_move_iterator(level.loops.begin()),
                         std::make_move_iterator(level.loops.end()));
            // Every loop point becomes at least one move of the program.
            if (loops.size() > maxLoops || gathered > ToolPlan::kMaxMoves) throw CAMError(tooManyLoops);
            return true;
        });
    return loops;
}

// Whether the first loop of a region, half a step inside its edge, exists.
bool firstLoopFits(const Region& region, const VCarveSettings& s) {
    for (const GeometryRing& ring : Geometry::offset(region, -s.step / 2))
        if (ring.points.size() > 1) return true;
    return false;
}

// The refusal of the contours no loop follows, or nothing when every contour is cut: narrow ones (lying
// only on regions without a first loop) and ones lying on no region, each list in the outlines' order.
std::optional<std::string> uncutContours(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                                         const std::vector<Region>& regions, const std::vector<bool>& cut,
                                         const VCarveSettings& s) {
    QV_ASSERT(ids.size() == outlines.size() && cut.size() == regions.size());
    std::vector<const Ring*> rings;
    std::vector<size_t> regionOf;
    for (size_t r = 0; r < regions.size(); ++r)
        for (const Ring& ring : regions[r]) {
            rings.push_back(&ring);
            regionOf.push_back(r);
        }
    const std::vector<std::vector<size_t>> lying = AdvancedCAM::sourceRings(outlines, rings);
    std::string narrow, nowhere;
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (std::any_of(lying[i].begin(), lying[i].end(), [&](size_t ring) { return cut[regionOf[ring]]; })) continue;
        std::string& list = lying[i].empty() ? nowhere : narrow;
        list += (list.empty() ? "#" : ", #") + ids[i];
    }
    std::vector<std::string> parts;
    if (!narrow.empty())
        parts.push_back(s.step > VCarveLimits::step.low
                            ? "Kontury za wąskie do V-carvingu przy kroku " + shortDrawingNumber(s.step) +
                                  " mm — nic by w nich nie wycięto: " + narrow +
                                  ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania."
                            : "Kontury za wąskie do V-carvingu nawet przy najmniejszym kroku " +
                                  shortDrawingNumber(s.step) + " mm — nic by w nich nie wycięto: " + narrow +
                                  ". Usuń te kontury z zadania.");
    if (!nowhere.empty())
        parts.push_back("Kontury bez obszaru do V-carvingu (zerowe pole albo pokrywają się z innymi konturami): " +
                        nowhere + ". Usuń je z zadania.");
    if (parts.empty()) return std::nullopt;
    return parts.size() == 1 ? parts[0] : parts[0] + " " + parts[1];
}

// requireEveryContourCut over the regions the outlines make.
void requireCut(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                const std::vector<Region>& regions, const VCarveSettings& s) {
    std::vector<bool> cut;
    cut.reserve(regions.size());
    for (const Region& region : regions) cut.push_back(firstLoopFits(region, s));
    if (std::optional<std::string> refusal = uncutContours(outlines, ids, regions, cut, s)) throw CAMError(*refusal);
}

}  // namespace

void requireEveryContourCut(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                            const VCarveSettings& settings) {
    QV_ASSERT(ids.size() == outlines.size());
    settings.validate();
    if (outlines.empty()) return;
    const std::vector<Region> regions = components(outlines);
    if (regions.empty()) return;
    requireCut(outlines, ids, regions, settings);
}

std::vector<Region> components(const std::vector<Ring>& outlines) {
    const std::vector<GeometryRing> united = Geometry::boolean(outlines, {}, 1);
    std::vector<Region> regions;
    for (size_t i = 0; i < united.size(); ++i) {
        if (united[i].depth % 2 != 0) continue;
        Region region{united[i].points};
        for (const GeometryRing& hole : united)
            if (hole.parent == static_cast<int>(i)) region.push_back(hole.points);
        regions.push_back(std::move(region));
    }
    return regions;
}

std::vector<Loop> loops(const Region& region, const VCarveSettings& settings, const RunControl& run) {
    settings.validate();
    if (region.empty()) return {};
    return levelLoops(region, settings, run);
}

NCProgram generate(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                   const VCarveSettings& settings, const std::string& name, const CAMRunContext& context) {
    QV_ASSERT(ids.size() == outlines.size());
    const VCarveSettings& s = settings;
    s.validate();
    // The program changes to the job's tool number, so the paths must be the ones that cutter cuts.
    requireVCarveTool(s, context.tools);
    if (outlines.empty()) throw CAMError("Zaznacz zamknięte kontury (napis, logo) do V-carvingu.");
    const bool arcs = context.nc.fitArcs;
    Machining3D::Writer writer(s.clearance);
    const std::vector<Region> regions = components(outlines);
    if (regions.empty()) throw CAMError("Kontury nie tworzą obszaru do V-carvingu.");
    // Refused before any loop is computed: a job would otherwise come out without the contours it cannot cut.
    requireCut(outlines, ids, regions, s);

    // Neighbouring loops are linked through the material when they lie within this reach of each other
    // (horizontally, and in depth along the cone).
    const double t = s.halfTan();
    const double spacing = 1.6 * std::max(s.step, 0.2 * t);
    const double linkReach = spacing + 0.01, linkDrop = spacing / t + 1e-6;

    double deepest = 0;
    for (size_t index = 0; index < regions.size(); ++index) {
        const Region& region = regions[index];
        if (context.control.isCancelled()) throw CAMError("Przerwano.");
        const std::vector<Loop> regionLoops = loops(region, s, context.control);
        if (regionLoops.empty()) {
            // Not expected once the first loop fitted; still, the region's contours are named, never left out.
            std::vector<bool> cut(regions.size(), true);
            cut[index] = false;
            const std::optional<std::string> refusal = uncutContours(outlines, ids, regions, cut, s);
            throw CAMError(refusal.value_or("Kontury nie tworzą obszaru do V-carvingu."));
        }
        double lowest = 0;
        for (const Loop& loop : regionLoops) lowest = std::min(lowest, loop.z);
        deepest = std::min(deepest, lowest);

        long long passes = 1;
        if (s.stepDown > 0) {
            const double count = std::ceil(-1e-9 - lowest / s.stepDown);
            if (!(count <= maxPasses)) throw CAMError(tooManyPasses);
            passes = std::max(1LL, static_cast<long long>(count));
        }
        // Every loop is cut once in each pass that reaches below its top, with at most four moves to get
        // there; refused before the moves are made when they could not fit one program.
        double moves = static_cast<double>(writer.moves.size()) + static_cast<double>(passes);
        for (const Loop& loop : regionLoops) {
            const double cuts =
                s.stepDown > 0 ? std::min(static_cast<double>(passes), std::ceil((-loop.z - 1e-9) / s.stepDown))
                               : (loop.z < -1e-9 ? 1.0 : 0.0);
            moves += std::max(cuts, 0.0) * (static_cast<double>(loop.ring.size()) + 4);
        }
        if (moves > static_cast<double>(ToolPlan::kMaxMoves)) throw CAMError(passes > 1 ? tooManyPasses : tooManyLoops);
        for (long long k = 1; k <= passes; ++k) {
            const double top = s.stepDown > 0 ? -s.stepDown * static_cast<double>(k - 1) : 0.0;
            const double floor = s.stepDown > 0 ? -s.stepDown * static_cast<double>(k)
                                                : -std::numeric_limits<double>::infinity();
            const double entry = std::min(top + 1, 1.0);
            bool cutInPass = false;
            double previousZ = 0;
            // Shallow loops are cut once; a deep loop again in every later pass, one step-down deeper
            // each time, until its own depth.
            for (const Loop& loop : regionLoops) {
                if (!(loop.z < top - 1e-9)) continue;
                const double z = std::max(loop.z, floor);
                const Ring ring = AdvancedCAM::starting(loop.ring, writer.at.value_or(V(0, 0, s.clearance)));
                if (ring.empty()) continue;
                const V start(ring[0].x, ring[0].y, z);
                const bool link = writer.at && cutInPass &&
                                  std::hypot(writer.at->x - start.x, writer.at->y - start.y) <= linkReach &&
                                  std::fabs(previousZ - z) <= linkDrop && writer.at->z < s.clearance - 1e-9;
                if (link)
                    writer.feed(start, s.plunge);
                else
                    writer.approach(start, entry, s.plunge);
                for (size_t i = 1; i < ring.size(); ++i) writer.feed(V(ring[i].x, ring[i].y, z), s.feed);
                writer.feed(start, s.feed);
                cutInPass = true;
                previousZ = z;
            }
            writer.retract();
        }
    }

    std::vector<std::string> lines = {
        std::string(AdvancedCAM::internalBanner),
        "(" + AdvancedCAM::comment(name) + ")",
        "(V-carving: frez V " + ncNumber(s.angle) + " st., D" + ncNumber(s.diameter) + ", krok " + ncNumber(s.step) +
            " mm, najglebiej " + ncNumber(-deepest) + " mm)",
    };
    if (s.stepDown > 0) lines.push_back("(Zejscie na przejscie " + ncNumber(s.stepDown) + " mm)");
    for (std::vector<std::string> block : {AdvancedCAM::programSetup(true, true, s.clearance, s.tool, s.spindle),
                                           AdvancedCAM::ncBody(writer.moves, arcs), AdvancedCAM::programEnd(s.clearance)})
        lines.insert(lines.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));

    NCProgram program;
    program.text = joinLines(lines);
    program.moves = std::move(writer.moves);
    program.toolNumber = static_cast<int>(s.tool);
    program.toolDiameter = s.diameter;
    program.toolProfile = "VCutter";
    program.vAngle = s.angle;
    return program;
}

}  // namespace qv::VCarve
