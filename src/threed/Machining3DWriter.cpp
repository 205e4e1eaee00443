// Building 3D and V-carve move lists and turning them into G-code programs.
#include "threed/Machining3DWriter.h"

#include <algorithm>
#include <cmath>

#include "cam/NCBody.h"
#include "cam/PathBuilder.h"
#include "document/EditLimits.h"
#include "document/NcNumber.h"
#include "document/TextLines.h"
#include "platform/CAMError.h"
#include "threed/Tri3.h"

namespace qv::Machining3D {

namespace {

constexpr double kSamePoint = 1e-9;  // mm
constexpr size_t kMaxSpan = 399;     // input points between two kept points at most

// Distance of p from the infinite line through a and b, or from a when a and b coincide.
double lineDistance(const V& a, const V& b, const V& p) {
    V ab = b - a;
    double len = ab.length3();
    if (len <= 1e-12) return (p - a).length3();
    return cross3(ab, p - a).length3() / len;
}

}  // namespace

void Writer::rapid(const V& p) {
    moves.push_back(Move{p, true, std::nullopt, std::nullopt});
    at = p;
}

void Writer::feed(const V& p, double feedRate) {
    if (at && (p - *at).length3() < kSamePoint) return;
    moves.push_back(Move{p, false, feedRate, std::nullopt});
    at = p;
}

void Writer::retract() {
    if (at && at->z < clearance - kSamePoint) rapid(V(at->x, at->y, clearance));
}

void Writer::approach(const V& p, double fastTo, double plunge) {
    retract();
    rapid(V(p.x, p.y, clearance));
    double z = std::min(std::max(p.z, fastTo), clearance);
    if (z < clearance - kSamePoint) rapid(V(p.x, p.y, z));
    feed(p, plunge);
}

// Greedy look-ahead from the last kept point (the anchor). Checking every point between the anchor and
// the candidate end against each new line costs O(span) per point; where the path runs straight that
// scan is skipped: for lines through the anchor with unit directions u and v,
// dist(p, v) <= dist(p, u) + |p - anchor| |v - u|, so the largest distance to the line of the last full
// scan and the largest reach bound every distance to the new line. Only a bound safely inside the
// tolerance skips the scan, so the result equals that of the plain scan.
std::vector<V> simplify(const std::vector<V>& points, double tolerance) {
    const size_t n = points.size();
    if (n < 3) return points;
    std::vector<V> result;
    result.push_back(points[0]);
    size_t anchor = 0;
    bool haveReference = false;
    V reference;                // unit direction of the last fully scanned line
    double referenceGap = 0;    // largest distance of a point between anchor and candidate from it
    double reach = 0;           // largest distance of such a point from the anchor
    const double safeTolerance = tolerance - 1e-7;

    for (size_t i = 2; i < n; ++i) {
        const V& a = points[anchor];
        bool fits = i - anchor <= kMaxSpan;
        if (fits) {
            V ab = points[i] - a;
            double len = ab.length3();
            bool bounded = false;
            if (haveReference && len > 1e-12) {
                V inner = points[i - 1] - a;
                referenceGap = std::max(referenceGap, cross3(inner, reference).length3());
                reach = std::max(reach, inner.length3());
                V dir = ab * (1 / len);
                bounded = referenceGap + reach * (dir - reference).length3() <= safeTolerance;
            }
            if (!bounded) {
                double gap = 0, far = 0;
                for (size_t k = anchor + 1; k < i && fits; ++k) {
                    double d = lineDistance(a, points[i], points[k]);
                    fits = d <= tolerance;
                    gap = std::max(gap, d);
                    far = std::max(far, (points[k] - a).length3());
                }
                haveReference = fits && len > 1e-12;
                if (haveReference) {
                    reference = ab * (1 / len);
                    referenceGap = gap;
                    reach = far;
                }
            }
        }
        if (!fits) {
            result.push_back(points[i - 1]);
            anchor = i - 1;
            haveReference = false;
        }
    }
    result.push_back(points[n - 1]);
    return result;
}

double minutes(const std::vector<Move>& moves) {
    double total = 0;
    for (size_t k = 1; k < moves.size(); ++k) {
        const Move& m = moves[k];
        double rate = (m.rapid || !m.feed) ? rapidRate : std::max(*m.feed, 1.0);
        total += (m.p - moves[k - 1].p).length3() / rate;
    }
    return total;
}

NCProgram program(const std::string& name, const std::string& pass, const std::vector<Move>& moves, int tool,
                  double diameter, bool ball, double spindle, double clearance,
                  const std::vector<std::string>& notes) {
    // The same bound as every 2D path: no coordinate of 10,000,000 mm or more in size, none not finite.
    for (const Move& m : moves)
        if (!belowLimit(m.p.x) || !belowLimit(m.p.y) || !belowLimit(m.p.z)) throw CAMError(std::string(AdvancedCAM::pathCoordinateLimitMessage));
    if (!belowLimit(clearance)) throw CAMError(std::string(AdvancedCAM::pathCoordinateLimitMessage));
    std::vector<std::string> lines = {
        std::string(AdvancedCAM::internalBanner),
        "(" + AdvancedCAM::comment(name) + " - " + pass + ")",
        std::string("(Obrobka 3D z mapy wysokosci; frez ") + (ball ? "kulisty" : "plaski") + " D" +
            ncNumber(diameter) + ")",
    };
    for (const std::string& note : notes) lines.push_back("(" + AdvancedCAM::comment(note) + ")");
    for (std::vector<std::string> block : {AdvancedCAM::programSetup(false, true, clearance, tool, spindle),
                                           AdvancedCAM::ncBody(moves, false), AdvancedCAM::programEnd(clearance)})
        lines.insert(lines.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    return NCProgram{joinLines(lines), moves, tool, diameter, ball ? "BallNose" : "EndMill", std::nullopt};
}

}  // namespace qv::Machining3D
