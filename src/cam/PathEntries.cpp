// How the tool enters and leaves the material: lead settings, tangent arcs, helices, ramps and plunges.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "cam/PathBuilder.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"

namespace qv::AdvancedCAM {

namespace {

// Turns passes, given as points with a Z each, into tool moves, and reads the lead settings that
// decide how a pass is entered and left. `cut` tries tangent arcs first, then a helix along the
// ring, then a straight plunge. The choice depends on the ring test, the job and the settings;
// `rampDown` is a separate descent along a path. The entries share the growing move list: its last
// position tells whether the tool already stands over the start, so that the lift can be skipped.
// Angles are kept in degrees and converted with this factor.
constexpr double kDegree = std::numbers::pi / 180;

// Divides by the length, so d must not be zero; `cut` skips points closer than 1e-9 to the ring's
// end point before calling this.
V unit(const V& d) {
    const double l = d.length();
    return V(d.x / l, d.y / l);
}

// Z of the pass between two of its points, at a fraction of the way.
double between(const V& a, const V& b, double t) { return a.z + (b.z - a.z) * t; }

}  // namespace

// The type comes from a LeadInType child, also when `name` is the lead-out, or from the element's
// own text when it has no child elements. A missing element gives the defaults, and a blank type
// counts as "None".
LeadSetting lead(const xmlNode* operation, std::string_view name, double toolDiameter) {
    LeadSetting out;
    const xmlNode* element = child(operation, name);
    if (!element) return out;
    std::string type;
    if (const xmlNode* typeChild = child(element, "LeadInType"))
        type = stringValue(typeChild);
    else if (elements(element).empty())
        type = stringValue(element);
    type = std::string(trimWhitespace(type));
    if (type.empty()) type = "None";
    if (type != "None" && type != "Spiral" && type != "Tangent")
        throw CAMError("Wejście/wyjście " + type + " (" + std::string(name) +
                       ") nie jest obsługiwane (dostępne: brak, rampa/spirala, styczne).");
    out.type = type;
    if (type == "Spiral") {
        const std::string written = text(element, "SpiralAngle");
        const std::string_view value = trimWhitespace(written);
        if (!value.empty()) {
            const std::optional<double> angle = parseDouble(value);
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too. A blank value never gets here and leaves the default of 30°.
            if (!angle || !(*angle >= 0.5 && *angle <= 90))
                throw CAMError(parameterCause("Kąt rampy musi wynosić od 0,5° do 90°.", std::string(name) + "/SpiralAngle", written));
            out.angle = *angle;
        }
    } else if (type == "Tangent") {
        const std::string written = text(element, "TangentRadius");
        const std::string_view value = trimWhitespace(written);
        if (!value.empty()) {
            const std::optional<double> radius = parseDouble(value);
            if (!radius || !(*radius >= 0 && *radius < 1000))
                throw CAMError(parameterCause("Nieprawidłowy promień wejścia stycznego.", std::string(name) + "/TangentRadius",
                                              written));
            out.radius = *radius;
        }
        if (out.radius <= 0) out.radius = toolDiameter;
    }
    return out;
}

// The points of an arc about `centre`, without `from` (the tool is already there) but including
// the end. The radius is taken from `from` alone, so `to` only sets the end angle.
std::vector<V> arcPoints(const V& centre, const V& from, const V& to, bool ccw, double z) {
    const double start = std::atan2(from.y - centre.y, from.x - centre.x);
    const double end = std::atan2(to.y - centre.y, to.x - centre.x);
    const double radius = planarDistance(from, centre);
    // atan2 jumps at 180°, so full turns are added until the sweep has the wanted sign.
    // Counterclockwise from 170° to -169° gives -339°, which becomes 21°. Coinciding ends give a
    // full circle, not an empty arc.
    double sweep = end - start;
    if (ccw)
        while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
    else
        while (sweep >= -1e-12) sweep -= 2 * std::numbers::pi;
    // Steps of at most 2°, and at least 6 of them: 21° takes 11 steps, while 10° would take 5 and
    // gets 6.
    const int n = std::max(6, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kDegree))));
    std::vector<V> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const double angle = start + sweep * i / n;
        out.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), z);
    }
    return out;
}

void PathBuilder::cut(const std::vector<V>& points, double top, const PathJob& job) {
    if (points.empty()) return;
    const PathSettings& s = settings_;
    const V p0 = points.front();
    const size_t n = points.size();
    // A ring needs its first point repeated at the end, so a triangle already has 4 points.
    // Anything else goes straight down in branch C, whatever the lead settings.
    const bool ring = !job.open && n >= 4 && planarDistance(points.back(), p0) <= 1e-9;

    // A. Tangent arcs onto and off the ring.
    if (ring && job.leadAway && (s.leadIn.type == "Tangent" || s.leadOut.type == "Tangent")) {
        lift();
        const bool positive = Geometry::area(points) > 0;
        // The normal points out of the ring for either direction of travel; `away` of -1 then
        // turns it inward.
        auto normal = [&](const V& d) { return positive ? V(d.y, -d.x) : V(-d.y, d.x); };
        std::optional<V> dIn, dOut;
        // Repeated points at the seam have no direction, so the first point really apart from P0
        // gives the entry direction, and the last one apart from the end gives the exit direction.
        for (size_t i = 1; i < n && !dIn; ++i)
            if (planarDistance(points[i], p0) > 1e-9) dIn = unit(points[i] - p0);
        const V& pe = points.back();
        for (size_t i = n - 1; i-- > 0 && !dOut;)
            if (planarDistance(points[i], pe) > 1e-9) dOut = unit(pe - points[i]);
        if (!dIn || !dOut) return;
        const double away = *job.leadAway;
        if (s.leadIn.type == "Tangent") {
            const double r = s.leadIn.radius;
            // The centre lies square to the path at P0 and the start one radius behind the centre,
            // so a quarter arc arrives along the path. On a ring of positive area with P0 (0, 0),
            // direction (1, 0), radius 5 and away +1, the centre is (0, -5) and the start (-5,
            // -5). The cross product there is -25, so the arc runs clockwise.
            const V c = p0 + normal(*dIn) * (away * r);
            const V start = c - *dIn * r;
            move(V(start.x, start.y, s.clearance), true);
            move(V(start.x, start.y, p0.z), false, s.plunge);
            for (const V& q : arcPoints(c, start, p0, cross(start - c, p0 - c) > 0, p0.z)) move(q, false, s.feed);
        } else {
            move(V(p0.x, p0.y, s.clearance), true);
            move(p0, false, s.plunge);
        }
        for (size_t i = 1; i < n; ++i) move(points[i], false, s.feed);
        if (s.leadOut.type == "Tangent") {
            const double r = s.leadOut.radius;
            // Mirrors the entry: the quarter arc leaves along the last direction and ends one
            // radius ahead of the centre, so the tool rises away from the contour.
            const V c = pe + normal(*dOut) * (away * r);
            const V end = c + *dOut * r;
            for (const V& q : arcPoints(c, pe, end, cross(pe - c, end - c) > 0, pe.z)) move(q, false, s.feed);
            move(V(end.x, end.y, s.clearance), true);
        } else {
            move(V(pe.x, pe.y, s.clearance), true);
        }
        return;
    }

    // B. A helix down along the ring.
    if (ring && s.leadIn.type == "Spiral" && top - p0.z > 1e-9) {
        double perimeter = 0;
        for (size_t i = 1; i < n; ++i) perimeter += planarDistance(points[i - 1], points[i]);
        // `helix` advances by one perimeter per lap, so a ring of zero length would keep it
        // looping without end.
        if (perimeter > 1e-9) {
            helix(points, top);
            return;
        }
    }

    // C. Straight down (consecutive passes of a ring continue where the tool stands).
    const bool stays = !moves_.empty() && planarDistance(moves_.back().p, p0) <= 1e-9 &&
                       moves_.back().p.z < s.clearance - 1e-9 && moves_.back().p.z >= p0.z - 1e-9;
    if (!stays) {
        lift();
        move(V(p0.x, p0.y, s.clearance), true);
        // Goes down to 1 mm above the material before the slower plunge feed takes over, but never
        // above the clearance height. With top -3 and clearance 5, the plunge starts at -2. A job
        // with a source counts from the stock top instead.
        const double approach = std::min((job.source ? s.stockTop : top) + 1, s.clearance);
        if (approach < s.clearance - 1e-9 && p0.z < approach) move(V(p0.x, p0.y, approach), true);
    }
    move(p0, false, s.plunge);
    for (size_t i = 1; i < n; ++i) move(points[i], false, s.feed);
}

// The helical entry of a closed pass (its last point repeats its first): down from the pass's top at the
// lead-in angle lap after lap, never below the pass's own Z (tabs), then one full lap at the pass's Z.
void PathBuilder::helix(const std::vector<V>& points, double top) {
    const PathSettings& s = settings_;
    const V& p0 = points.front();
    const size_t w = points.size() - 1;  // ring points without the closing one
    std::vector<double> cum(w + 1, 0);
    for (size_t j = 1; j <= w; ++j) cum[j] = cum[j - 1] + planarDistance(points[j - 1], points[j % w]);
    const double perimeter = cum[w];

    // Unlike in `cut`, the tool may stand at any height up to the pass's top, since the next move
    // brings it to the top anyway.
    const bool stays = !moves_.empty() && planarDistance(moves_.back().p, p0) <= 1e-9 &&
                       moves_.back().p.z < s.clearance - 1e-9 && moves_.back().p.z <= top + 1e-9;
    if (!stays) {
        lift();
        move(V(p0.x, p0.y, s.clearance), true);
    }
    move(V(p0.x, p0.y, top), false, s.plunge);

    const double slope = std::tan(s.leadIn.angle * kDegree);
    // The planar length the descent needs. At 45°, from 0 down to -15, it is 15 mm.
    const double run = (top - p0.z) / slope;
    // The descent ends on segment `endSegment` (from point j to point j + 1) at point `endPoint`.
    size_t endSegment = w - 1;
    V endPoint = p0;
    bool reached = false;
    for (double lapStart = 0; !reached && lapStart < 1000000; lapStart += perimeter) {
        for (size_t j = 0; j < w; ++j) {
            const V& a = points[j];
            const V& b = points[(j + 1) % w];
            const double u = lapStart + cum[j + 1];
            if (run <= u) {
                const double length = cum[j + 1] - cum[j];
                // On a square of side 10 with a run of 15, the first corner is reached at Z -10
                // and the descent ends halfway along the second side, t = 0.5. A segment without
                // length counts as passed, which avoids dividing by zero.
                const double t = length > 0 ? std::clamp((run - (lapStart + cum[j])) / length, 0.0, 1.0) : 1.0;
                endPoint = a + (b - a) * t;
                endPoint.z = std::max(p0.z, between(a, b, t));
                endSegment = j;
                move(endPoint, false, s.feed);
                reached = true;
                break;
            }
            // The slope gives way wherever the pass itself stands higher, so the descent cannot
            // cut into a tab.
            move(V(b.x, b.y, std::max(b.z, top - u * slope)), false, s.feed);
        }
    }
    if (!reached) endPoint = p0;  // laps stopped after 1,000,000 mm: the descent counts as ending at P0

    // The descent leaves a sloping floor behind it, so a whole lap follows at the pass's own Z. It
    // starts with the far end of the segment where the descent ended and closes at that same
    // point.
    for (size_t k = 1; k <= w; ++k) move(points[(endSegment + k) % w], false, s.feed);
    move(endPoint, false, s.feed);
}

// Descends from height `from` to the Z of the path's first point while moving along the path, and
// finishes at that first point. No move leads to the start, so the tool must already stand there
// at `from`. Only the first point's Z counts.
void PathBuilder::rampDown(const std::vector<V>& path, bool closed, double from) {
    if (path.empty()) return;
    const PathSettings& s = settings_;
    const V target = path.front();
    const double zt = target.z;
    std::vector<V> loop(path.begin(), closed ? path.end() - 1 : path.end());
    // An open line A, B, C becomes the loop A, B, C, B, so the descent can go to and fro and still
    // end at A.
    if (!closed)
        for (size_t i = path.size() - 1; i-- > 1;) loop.push_back(path[i]);  // and back again
    const size_t m = loop.size();
    double total = 0;
    for (size_t i = 0; i < m; ++i) total += planarDistance(loop[i], loop[(i + 1) % m]);

    bool ramped = false;
    // A path shorter than half the tool diameter, or than 1 mm if that is less, is too short to
    // ramp on and gets the straight plunge at the end.
    if (s.ramps && m > 1 && zt + 1e-9 < from && total >= std::min(s.toolDiameter / 2, 1.0)) {
        const double run = (from - zt) / std::tan(s.rampAngle * kDegree);
        double g = 0;
        // The cap bounds the number of moves on tiny loops; if it is reached, the last move covers
        // the remaining depth at plunge feed.
        for (size_t k = 0; k < 100000; ++k) {
            const size_t i = k % m;
            const V& a = loop[i];
            const V& b = loop[(i + 1) % m];
            const double length = planarDistance(a, b);
            const double end = g + length;
            if (run <= end) {
                const double t = length > 0 ? std::clamp((run - g) / length, 0.0, 1.0) : 1.0;
                const V at = a + (b - a) * t;
                move(V(at.x, at.y, zt), false, s.feed);
                // Finishes the current lap at full depth, but unlike `helix` does not go back over
                // the stretch it came down on.
                for (size_t rest = i + 1; rest < m; ++rest) move(V(loop[rest].x, loop[rest].y, zt), false, s.feed);
                ramped = true;
                break;
            }
            g = end;
            // Depth grows in proportion to the distance travelled: from 0 to -2 over a run of 20,
            // the tool is at -0.5 after 5 mm.
            move(V(b.x, b.y, from - (from - zt) * g / run), false, s.feed);
        }
    }
    move(target, false, ramped ? s.feed : s.plunge);
}

}  // namespace qv::AdvancedCAM
