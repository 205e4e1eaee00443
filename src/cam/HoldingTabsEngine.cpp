// Holding-tab positions on the source contour, their mapping onto the tool ring and the lifted pass.
#include "cam/HoldingTabsEngine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "cam/HoldingTabContours.h"
#include "platform/CAMError.h"
#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Shape.h"
#include "document/Utf8.h"
#include "document/Xml.h"

namespace qv {

// The base class is initialised before the member, so parameterCause still reads the full reason
// before it is moved into reason_. The bare reason stays available beside the composed message.
HoldingTabCoverageError::HoldingTabCoverageError(std::string reason, std::string_view parameter, std::string_view value)
    : CAMError(parameterCause(reason, parameter, value)), reason_(std::move(reason)) {}

}  // namespace qv

namespace qv::HoldingTabsEngine {

namespace {

// Reports failure as an empty value, so that savedOn can test several fields together and give one
// refusal for the whole position.
std::optional<double> finiteText(const xmlNode* element, const char* name) {
    auto value = parseDouble(text(element, name));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::vector<HoldingTabPosition> savedOn(const Operation& operation, const TabSourceContour& contour) {
    std::vector<HoldingTabPosition> out;
    for (const xmlNode* tab : elements(child(operation.node(), "Tabs"))) {
        // Tabs of other shapes are skipped before their fields are read, so a broken entry
        // elsewhere does not stop this contour.
        if (!isElement(tab, "HoldingTab") || text(tab, "ParentEntityID") != contour.id) continue;
        if (asciiLowercase(text(tab, "NormalInverted")) != "false")
            throw CAMError("NormalInverted mostka nie zostało potwierdzone; pozycja pozostaje zachowana w XML.");
        const xmlNode* normal = child(tab, "Normal");
        auto t = finiteText(tab, "ParametricPoint");
        auto nx = finiteText(normal, "X");
        auto ny = finiteText(normal, "Y");
        // The fraction range is half open because 1 is the same place as 0 on a closed contour.
        if (!t || *t < 0 || *t >= 1 || !nx || !ny) throw CAMError("Nieprawidłowa pozycja zapisanego mostka.");
        const TabSourceContour::Sample sample = contour.at(*t);
        const double length = std::hypot(*nx, *ny);
        // Allows one per cent of rounding in the stored normal: (0.6, 0.795) has length 0.996 and
        // passes. It is then scaled to unit length, which the dot product below depends on.
        if (!(length > 0.99 && length < 1.01)) throw CAMError("Nieprawidłowa normalna zapisanego mostka.");
        const V unit(*nx / length, *ny / length);
        // The dot product of two unit vectors is the cosine of their angle, so this limit allows
        // about 0.08 degrees. A fraction counted from another start vertex or in the other
        // direction usually lands where the normal differs, and is caught here.
        if (!(unit.x * sample.normal.x + unit.y * sample.normal.y > 0.999999))
            throw CAMError("Parametryzacja mostka #" + contour.id +
                           " nie zgadza się z geometrią. Wymagana kontrola pozycji w CamBam.");
        // The point is computed afresh from the fraction, while the normal is the stored one after
        // scaling.
        out.push_back({contour.id, *t, sample.point, unit});
    }
    return out;
}

std::vector<HoldingTabPosition> automaticOn(const TabSourceContour& contour, const HoldingTabSettings& settings) {
    // A contour exactly as long as the threshold still gets tabs.
    if (contour.length < settings.sizeThreshold) return {};
    long long wanted = settings.minimum;
    // The cap of 1e6 comes before the cast because a tiny spacing could give a quotient too large
    // for the integer type. With length 400 and spacing 150, 2.67 rounds to 3 tabs.
    if (settings.distance != 0) wanted = static_cast<long long>(std::min(std::round(contour.length / settings.distance), 1e6));
    // The minimum is applied last. A count of 0 is possible when the minimum is 0; the loop then
    // does not run and nothing is divided by zero.
    const long long count = std::max<long long>(settings.minimum, std::min<long long>(wanted, settings.maximum));
    std::vector<HoldingTabPosition> out;
    for (long long i = 0; i < count; ++i) {
        // Tabs sit in the middle of equal shares, which keeps them off the contour's start: 3 tabs
        // fall at 1/6, 1/2 and 5/6.
        const double fraction = (static_cast<double>(i) + 0.5) / static_cast<double>(count);
        const TabSourceContour::Sample sample = contour.at(fraction);
        out.push_back({contour.id, fraction, sample.point, sample.normal});
    }
    return out;
}

// One meeting of the normal line with a ring segment. The deviation is the error against the
// expected offset in mm; point and distance describe the same spot, by coordinates and by arc
// length along the ring.
struct Crossing {
    double deviation;
    V point;
    double distance;
};

// Where the normal line of one trial meets the ring at the expected signed offset; throws the trial's
// failure when it meets it nowhere or at two different points equally well.
MappedHoldingTab crossRing(const HoldingTabPosition& trial, const TabToolContour& ring, double offset,
                           double tolerance) {
    const V& p = trial.sourcePoint;
    const V& normal = trial.normal;
    const size_t n = ring.points.size();
    std::vector<Crossing> candidates;
    for (size_t k = 0; k < n; ++k) {
        const V& a = ring.points[k];
        const V d = ring.points[(k + 1) % n] - a;
        // The cross product of segment and normal. Near zero the two are parallel, or the segment
        // has almost no length, and the division below would be meaningless.
        const double den = d.x * normal.y - d.y * normal.x;
        if (std::fabs(den) < 1e-12) continue;
        // Solves a + d·u = p + normal·s for u; taking the cross product with the normal removes s.
        const double u = ((p.x - a.x) * normal.y - (p.y - a.y) * normal.x) / den;
        // The small slack keeps a crossing at a vertex from slipping between two segments. Both
        // neighbours may then report it, which the ambiguity test accepts because the points
        // coincide.
        if (u < -1e-9 || u > 1.000000001) continue;
        const double along = std::clamp(u, 0.0, 1.0);
        const V x = a + d * along;
        // The distance along the normal is signed, so a ring on the wrong side is rejected. With
        // offset 3, a crossing at 3.02 deviates by 0.02, but one at -3 deviates by 6.
        const double deviation = std::fabs(normal.x * (x.x - p.x) + normal.y * (x.y - p.y) - offset);
        if (deviation <= tolerance) candidates.push_back({deviation, x, ring.distances[k] + d.length() * along});
    }
    // The stable sort keeps ring order among equal deviations, so a vertex reported twice gives
    // the same path distance on each run.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Crossing& l, const Crossing& r) { return l.deviation < r.deviation; });
    if (candidates.empty())
        throw CAMError("Mostek #" + trial.parentID + ", t=" + number(trial.fraction) +
                       " nie przecina właściwej ścieżki narzędzia.");
    const Crossing& best = candidates.front();
    // Two crossings conflict only if they fit equally well and lie apart. A clearly better fit
    // wins even when others are within tolerance.
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].deviation - best.deviation <= 1e-5 && (candidates[i].point - best.point).length() > 1e-5)
            throw CAMError("Niejednoznaczne przypisanie mostka do ścieżki narzędzia.");
    return {trial, best.point, best.distance};
}

// Shifts of an automatic tab's fraction tried in turn: 0, +0.005, -0.005, … +0.1, -0.1.
constexpr int kAutomaticTrials = 41;

double trialShift(int trial) {
    // The integer division pairs the trials: 1 and 2 both give one step, 3 and 4 two steps, and
    // trial 40 gives twenty steps, which is -0.1.
    const double step = 0.005 * ((trial + 1) / 2);
    return trial % 2 == 1 ? step : -step;
}

std::vector<MappedHoldingTab> mapOnto(const Operation& operation, const Shape& source, const TabToolContour& ring,
                                      double toolDiameter, const HoldingTabSettings& settings) {
    const TabSourceContour contour(source);
    std::vector<HoldingTabPosition> positions = savedOn(operation, contour);
    // Decided by the absence of saved tabs, not by the method: saved positions on this contour are
    // used even when the method is "Automatic".
    const bool automatic = positions.empty();
    if (automatic) {
        if (settings.method == "Automatic")
            positions = automaticOn(contour, settings);
        else if (settings.method == "Manual")
            throw CAMError("Brakuje ręcznych pozycji mostków dla obiektu #" + contour.id + ".");
        else
            return {};
    }

    const double clearance = parseDouble(text(operation.node(), "RoughingClearance")).value_or(0);
    const double side = text(operation.node(), "InsideOutside") == "Inside" ? -1 : 1;
    // The contour normal points outwards, so an inside profile needs a negative offset. Diameter 6
    // with clearance 0.5 gives 3.5 outside and -3.5 inside.
    const double offset = (toolDiameter / 2 + clearance) * side;
    // Diameter 6 allows 0.15 mm; below diameter 1.4 the floor of 0.035 takes over.
    const double tolerance = std::max(0.025 * toolDiameter, 0.035);

    std::vector<MappedHoldingTab> out;
    for (const HoldingTabPosition& position : positions) {
        // A saved tab is tried only where it was placed; an automatic one may slide along the
        // contour until its normal meets the ring.
        const int trials = automatic ? kAutomaticTrials : 1;
        std::optional<CAMError> failure;
        std::optional<MappedHoldingTab> mapped;
        for (int i = 0; i < trials && !mapped; ++i) {
            HoldingTabPosition trial = position;
            if (i > 0) {
                // Each shift starts from the original fraction, so shifts do not add up. fmod
                // keeps the sign, so 0.02 shifted by -0.05 gives -0.03 and becomes 0.97 on the
                // next line.
                double fraction = std::fmod(position.fraction + trialShift(i), 1.0);
                if (fraction < 0) fraction += 1;
                // Adding 1 to a tiny negative number can round to exactly 1, which is the
                // contour's start.
                if (fraction >= 1) fraction = 0;
                const TabSourceContour::Sample sample = contour.at(fraction);
                trial = {contour.id, fraction, sample.point, sample.normal};
            }
            try {
                mapped = crossRing(trial, ring, offset, tolerance);
            } catch (const CAMError& e) {
                // Each failed trial overwrites the one before, so the error thrown after the loop
                // describes the last position tried. At least one trial runs, so it is set
                // whenever nothing was mapped.
                failure = e;
            }
        }
        if (!mapped) throw *failure;
        out.push_back(*mapped);
    }
    return out;
}

// Repeats the first point at the end, because the ring holds no closing point but the pass must
// return to its start.
std::vector<V> flatRing(const TabToolContour& ring, double depth) {
    std::vector<V> out;
    out.reserve(ring.points.size() + 1);
    for (const V& p : ring.points) out.emplace_back(p.x, p.y, depth);
    out.emplace_back(ring.points.front().x, ring.points.front().y, depth);
    return out;
}

// The height of a pass at a path distance: the cutting depth, raised near each tab up to its top.
class TabHeights {
public:
    TabHeights(const std::vector<MappedHoldingTab>& tabs, const HoldingTabSettings& settings, double total,
               double toolRadius, double finalDepth, double cuttingDepth)
        : total_(total), radius_(toolRadius), halfWidth_(settings.width / 2), reach_(toolRadius + settings.width / 2),
          top_(finalDepth + settings.height), height_(settings.height), finalDepth_(finalDepth),
          cuttingDepth_(cuttingDepth), square_(settings.style == "Square") {
        for (const MappedHoldingTab& tab : tabs) centres_.push_back(tab.pathDistance);
        // The binary search in at() needs the centres in ascending order.
        std::sort(centres_.begin(), centres_.end());
    }

    double at(double x) const {
        double z = cuttingDepth_;
        // A pass level with the tab tops or above them clears every tab and stays flat.
        if (cuttingDepth_ >= top_) return z;
        // Only tabs closer than reach_ (cyclically) raise the pass; the margin covers rounding.
        const double window = reach_ + 1e-6;
        // The shifts make the search wrap round the ring's start. With total 100, reach 5 and x =
        // 1, a tab at 98 is found by searching around 101. Where tabs overlap, the highest one
        // counts.
        for (double shift : {0.0, total_, -total_}) {
            auto it = std::lower_bound(centres_.begin(), centres_.end(), x - window + shift);
            for (; it != centres_.end() && *it <= x + window + shift; ++it) z = std::max(z, raised(x, *it));
        }
        return z;
    }

private:
    double raised(double x, double centre) const {
        const double direct = std::fabs(x - centre);
        // Takes the shorter way round the ring: on a total of 100, x = 1 and a centre at 98 are 3
        // apart, not 97.
        const double l = std::min(direct, total_ - direct);
        // A square tab is full height within its reach. A triangle is full height within one tool
        // radius and then slopes down over half the width: with radius 3, half width 4 and l = 5,
        // the factor is 0.5.
        const double f = square_ ? (l < reach_ ? 1.0 : 0.0) : std::clamp(1 - std::max(l - radius_, 0.0) / halfWidth_, 0.0, 1.0);
        // Measured from the final depth, so a slope's foot may lie below a shallower pass; at()
        // then keeps the cutting depth.
        return finalDepth_ + height_ * f;
    }

    std::vector<double> centres_;
    double total_;
    double radius_;
    double halfWidth_;
    double reach_;
    double top_;
    double height_;
    double finalDepth_;
    double cuttingDepth_;
    bool square_;
};

}  // namespace

std::vector<HoldingTabPosition> savedPositions(const Operation& operation, const Shape& source) {
    return savedOn(operation, TabSourceContour(source));
}

std::vector<HoldingTabPosition> automaticPositions(const Shape& source, const HoldingTabSettings& settings) {
    return automaticOn(TabSourceContour(source), settings);
}

std::vector<MappedHoldingTab> mappedPositions(const Operation& operation, const Shape& source,
                                              const std::vector<V>& offsetRing, double toolDiameter,
                                              const HoldingTabSettings& settings) {
    // Path distances refer to this cleaned ring, so a total compared with them must come from the
    // same points, as checkHoldingTabCoverage does.
    const TabToolContour ring(offsetRing);
    return mapOnto(operation, source, ring, toolDiameter, settings);
}

void checkCoverage(const std::vector<MappedHoldingTab>& tabs, const HoldingTabSettings& settings, double total,
                   double toolDiameter) {
    if (tabs.empty()) return;
    // A tab raises the pass while the tool is closer to it than r + w / 2 along the path.
    const double taken = toolDiameter + settings.width;
    // One tab alone takes the whole ring.
    if (taken >= total)
        throw HoldingTabCoverageError("Mostek jest za szeroki względem konturu.", "HoldingTabs/Width", exactNumber(settings.width));
    std::vector<double> centres;
    centres.reserve(tabs.size());
    for (const MappedHoldingTab& tab : tabs) centres.push_back(tab.pathDistance);
    std::sort(centres.begin(), centres.end());
    // With one tab this is the whole ring. For total 100 and centres 10, 40 and 70 it is 40, so
    // tabs that each take 38 leave 2 mm at full depth.
    double widest = total - (centres.back() - centres.front());  // the gap across the ring's first point
    for (size_t i = 1; i < centres.size(); ++i) widest = std::max(widest, centres[i] - centres[i - 1]);
    // Anything beyond a rounding margin (1e-6 mm) is a stretch cut at the full depth.
    if (widest - taken > 1e-6) return;
    throw HoldingTabCoverageError("Mostki zakrywają całą ścieżkę narzędzia konturu #" + tabs.front().position.parentID +
                                  " (" + drawingNumber(total) + " mm; każdy mostek z frezem zajmuje " +
                                  drawingNumber(taken) +
                                  " mm): nic nie zostaje wycięte na pełną głębokość. Zmniejsz szerokość albo liczbę mostków.");
}

std::vector<V> apply(const Operation& operation, const Shape& source, const std::vector<V>& offsetRing,
                     double finalDepth, double cuttingDepth, double toolDiameter) {
    // The mapping lives for this call only, so settings and positions are worked out again each
    // time. The overload below lets a caller keep them between passes.
    RingTabMapping mapping;
    return apply(operation, source, offsetRing, finalDepth, cuttingDepth, toolDiameter, mapping);
}

std::vector<V> apply(const Operation& operation, const Shape& source, const std::vector<V>& offsetRing,
                     double finalDepth, double cuttingDepth, double toolDiameter, RingTabMapping& mapping) {
    const TabToolContour ring(offsetRing);
    const double total = ring.total;
    // Depths grow downwards as smaller numbers: a pass may lie at or above the final depth, with a
    // small margin for rounding, but not below it.
    if (!std::isfinite(finalDepth) || !std::isfinite(cuttingDepth) || !std::isfinite(toolDiameter) ||
        !(toolDiameter > 0) || cuttingDepth < finalDepth - 1e-8)
        throw CAMError("Nieprawidłowa głębokość mostków.");

    // The first pass fills the mapping and later passes reuse it without comparing anything. The
    // caller must therefore keep one mapping to one operation, source, ring and tool diameter.
    if (!mapping.mapped) {
        RingTabMapping fresh;
        fresh.settings = HoldingTabSettings::read(operation);
        if (fresh.settings && fresh.settings->method != "None")
            fresh.tabs = mapOnto(operation, source, ring, toolDiameter, *fresh.settings);
        fresh.mapped = true;
        // Assigned only once everything has succeeded, so a refusal leaves the caller's mapping as
        // it was.
        mapping = std::move(fresh);
    }
    const std::optional<HoldingTabSettings>& settings = mapping.settings;
    if (!settings || settings->method == "None") return flatRing(ring, cuttingDepth);
    const std::vector<MappedHoldingTab>& tabs = mapping.tabs;
    // Automatic tabs can come to none, for example on a contour below the size threshold.
    if (tabs.empty()) return flatRing(ring, cuttingDepth);

    const double r = toolDiameter / 2;
    const double w = settings->width / 2;
    const double h = r + w;  // half the stretch of path one tab affects
    checkCoverage(tabs, *settings, total, toolDiameter);
    const bool square = settings->style == "Square";

    // Every ring vertex, both ends, and the edges (and, for triangles, the slope feet) of every tab.
    std::vector<double> breaks = ring.distances;
    // These are the places where the height changes its course. With diameter 6 and width 8, a
    // triangle bends at -7, -3, 3 and 7 from its centre, a square steps at -7 and 7.
    const std::vector<double> edges = square ? std::vector<double>{-h, h} : std::vector<double>{-h, -r, r, h};
    for (const MappedHoldingTab& tab : tabs)
        for (double edge : edges)
            for (double turn : {-total, 0.0, total}) {
                // The extra turns bring in edges that pass the ring's start: on a total of 100, a
                // tab at 2 with its edge at -5 also needs a break at 97.
                const double x = tab.pathDistance + edge + turn;
                if (x >= 0 && x <= total) breaks.push_back(x);
            }
    std::sort(breaks.begin(), breaks.end());
    std::vector<double> kept;
    kept.reserve(breaks.size());
    for (double x : breaks)
        if (kept.empty() || x - kept.back() > 1e-8) kept.push_back(x);
    // The path ends exactly where it starts, even when a tab edge fell just short of the end.
    kept.back() = total;

    const TabHeights heights(tabs, *settings, total, r, finalDepth, cuttingDepth);
    std::vector<V> out;
    out.reserve(kept.size() * (square ? 2 : 1));
    if (!square) {
        for (double x : kept) {
            const V p = ring.at(x);
            // The end takes the height at 0, so the last point closes on the first in Z as well.
            out.emplace_back(p.x, p.y, heights.at(x == total ? 0 : x));
        }
        return out;
    }
    // A square tab jumps at its edge, so the height is read just before and just after each break,
    // not on it.
    const double epsilon = std::min(total * 1e-10, 1e-7);
    for (double x : kept) {
        const V p = ring.at(x);
        // Adding the total keeps the argument of fmod positive, so at x = 0 the height before is
        // the one at the very end of the ring.
        const double before = heights.at(std::fmod(total + x - epsilon, total));
        out.emplace_back(p.x, p.y, before);
        // The closing point repeats the start; a step there is already written at the start.
        if (x == total) break;
        const double after = heights.at(std::fmod(x + epsilon, total));
        // A second point at the same X and Y makes the vertical step. It is left out where the
        // height does not change, such as at a plain ring vertex.
        if (std::fabs(after - before) > 1e-8) out.emplace_back(p.x, p.y, after);
    }
    return out;
}

}  // namespace qv::HoldingTabsEngine
