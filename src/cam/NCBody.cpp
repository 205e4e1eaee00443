// The G-code body writer and the text services every G-code writer shares.
#include "cam/NCBody.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

#include "document/NcNumber.h"
#include "document/Utf8.h"
#include "platform/LargeBuffer.h"

namespace qv::AdvancedCAM {

namespace {

// Code points whose canonical decomposition minus combining marks is one ASCII letter.
constexpr std::pair<char32_t, char> kStripped[] = {
#include "cam/DiacriticsTable.inc"
};

// Nonspacing marks, {first, last}: they vanish with the diacritics they carry.
constexpr std::pair<char32_t, char32_t> kNonspacingMarks[] = {
#include "cam/NonspacingMarks.inc"
};

char32_t stripDiacritic(char32_t cp) {
    auto it = std::lower_bound(std::begin(kStripped), std::end(kStripped), cp,
                               [](const auto& row, char32_t key) { return row.first < key; });
    return (it != std::end(kStripped) && it->first == cp) ? static_cast<char32_t>(it->second) : cp;
}

bool isNonspacingMark(char32_t cp) {
    auto it = std::lower_bound(std::begin(kNonspacingMarks), std::end(kNonspacingMarks), cp,
                               [](const auto& range, char32_t key) { return range.second < key; });
    return it != std::end(kNonspacingMarks) && it->first <= cp;
}

constexpr double kSameZ = 1e-9;            // mm: two heights closer than this are one level
constexpr double kMinRadius = 0.01;        // mm
constexpr double kMaxRadius = 5000;        // mm
constexpr double kMinArcSagitta = 0.05;    // mm: flatter runs stay straight lines
// No chord longer than this can pass the per-chord checks of an arc below kMaxRadius:
// chord² < 4t² + 8(r+t)²t/r <= 100.0001 mm² for t = arcTolerance.
constexpr double kMaxChord = 10.01;        // mm
constexpr double kConsistentEnd = 0.00005;  // mm, end radius against start radius of a written arc
// A fitted arc bends by at least kMinArcSagitta, so one of its points lies more than
// kMinArcSagitta - 3 arcTolerance (0.0425 mm) from the line through its ends; points within this band of
// a line through the start, in order along it, lie within twice the band of that chord.
constexpr double kStraightBand = 0.01;     // mm
constexpr double kKinkOffset = 0.03;       // mm
constexpr double kKinkChord = 0.1;         // mm
constexpr size_t kGiveUpRun = 400;         // moves tried without any fit before a start is abandoned
constexpr size_t kMaxRun = 4000;           // moves in one arc at most

// The sums of the algebraic circle fit X² + Y² + D X + E Y + F = 0 over points taken relative to the
// first one, grown one point at a time so that a growing run costs O(1) per added point.
class CircleSums {
public:
    explicit CircleSums(const V& origin) : x0_(origin.x), y0_(origin.y) {}

    void add(const V& q) {
        double X = q.x - x0_, Y = q.y - y0_;
        double f = X * X + Y * Y;
        sxx_ += X * X;
        sxy_ += X * Y;
        sx_ += X;
        syy_ += Y * Y;
        sy_ += Y;
        sxf_ += X * f;
        syf_ += Y * f;
        sf_ += f;
        n_ += 1;
    }

    // The circle of the least-squares fit by Cramer's rule; none when the system is singular or the
    // radius is not within (kMinRadius, kMaxRadius).
    std::optional<std::pair<V, double>> circle() const {
        const double a = sxx_, b = sxy_, c = sx_, d = syy_, e = sy_, n = n_;
        const double r1 = -sxf_, r2 = -syf_, r3 = -sf_;
        double det = a * (d * n - e * e) - b * (b * n - e * c) + c * (b * e - d * c);
        if (!(std::fabs(det) > 1e-18)) return std::nullopt;
        double detD = r1 * (d * n - e * e) - b * (r2 * n - e * r3) + c * (r2 * e - d * r3);
        double detE = a * (r2 * n - r3 * e) - r1 * (b * n - e * c) + c * (b * r3 - r2 * c);
        double detF = a * (d * r3 - e * r2) - b * (b * r3 - r2 * c) + r1 * (b * e - d * c);
        double D = detD / det, E = detE / det, F = detF / det;
        double r2sum = D * D / 4 + E * E / 4 - F;
        if (!(r2sum > 0)) return std::nullopt;
        double r = std::sqrt(r2sum);
        if (!(r > kMinRadius && r < kMaxRadius)) return std::nullopt;
        return std::pair{V(x0_ - D / 2, y0_ - E / 2), r};
    }

private:
    double x0_, y0_;
    double sxx_ = 0, sxy_ = 0, sx_ = 0, syy_ = 0, sy_ = 0, sxf_ = 0, syf_ = 0, sf_ = 0, n_ = 0;
};

double distance(const V& q, const V& c) {
    double dx = q.x - c.x, dy = q.y - c.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Which way the chord from c + u to c + v turns about c: +1 counter-clockwise, -1 clockwise, 0 when it
// turns by at most 1e-12 rad or by more than maxAngle (given as its tangent; maxAngle < a quarter turn).
int chordTurn(const V& u, const V& v, double maxTan) {
    double cr = cross(u, v), dot = u.x * v.x + u.y * v.y;
    if (!(dot > 0) || std::fabs(cr) > maxTan * dot || std::fabs(cr) <= 1e-12 * dot) return 0;
    return cr > 0 ? 1 : -1;
}

// Whether a point lies within arcTolerance of the circle (c, r) and of the concentric circle of radius
// `written` (the one a controller cuts).
bool onArcCircles(const V& p, const V& c, double r, double written) {
    const double d = distance(p, c);
    return std::fabs(d - r) < arcTolerance && std::fabs(d - written) < arcTolerance;
}

// What every arc test measures before walking the chords, or none when the run already fails on its ends,
// its newest chord or its bend.
struct ArcFrame {
    double maxAngle, maxTan;  // the most one chord may turn, and its tangent
    V u0, un;                 // radius vectors of the first and last point
    double r0;                // distance of the first point from the centre
    int way;                  // +1 counter-clockwise, -1 clockwise
};

std::optional<ArcFrame> arcFrame(std::span<const V> q, const V& c, double r, double written) {
    const size_t n = q.size();
    if (!onArcCircles(q[0], c, r, written) || !onArcCircles(q[n - 1], c, r, written)) return std::nullopt;
    // A chord's sagitta stays within arcTolerance while it turns by at most maxAngle; r > kMinRadius keeps
    // maxAngle below a quarter turn.
    ArcFrame f;
    f.maxAngle = 2 * std::acos(1 - arcTolerance / r);
    f.maxTan = std::tan(f.maxAngle);
    f.u0 = q[0] - c;
    f.un = q[n - 1] - c;
    // The newest chord first: a growing run usually fails there.
    f.way = chordTurn(q[n - 2] - c, f.un, f.maxTan);
    if (f.way == 0 || !onArcCircles(q[n - 2], c, r, written)) return std::nullopt;
    // While the chords turn one way and the sweep stays within a half turn, the sweep is the angle between
    // the ends: the whole arc's bend is known before the chords are walked.
    const double sweep = std::fabs(std::atan2(cross(f.u0, f.un), f.u0.x * f.un.x + f.u0.y * f.un.y));
    if (r * (1 - std::cos(sweep / 2)) < kMinArcSagitta) return std::nullopt;
    f.r0 = distance(q[0], c);
    return f;
}

// Whether points lie on the circle (c, r) as one arc, and which way it turns: every point on both circles
// (onArcCircles), every chord turning the same way by more than 1e-12 rad with its sagitta r (1 - cos(a/2))
// within arcTolerance, at most a half turn (plus 1e-9 rad) in all, and the whole arc's sagitta at least
// kMinArcSagitta so that nearly straight runs stay lines.
std::optional<bool> arcDirection(std::span<const V> q, const V& c, double r, double written) {
    const std::optional<ArcFrame> f = arcFrame(q, c, r, written);
    if (!f) return std::nullopt;
    for (size_t k = 0; k + 1 < q.size(); ++k) {
        const V u = q[k] - c, v = q[k + 1] - c;
        if (chordTurn(u, v, f->maxTan) != f->way || !onArcCircles(q[k + 1], c, r, written)) return std::nullopt;
        // Past a half turn by more than 1e-9 rad the end vectors' cross product changes sign.
        if (f->way * cross(f->u0, v) < -1e-9 * f->r0 * distance(q[k + 1], c)) return std::nullopt;
    }
    return f->way > 0;
}

// A controller cuts the arc from the first point about the centre: its end must lie on that circle too.
bool endsAgree(std::span<const V> q, const V& centre) {
    return std::fabs(distance(q.back(), centre) - distance(q[0], centre)) < kConsistentEnd;
}

// The arc test of arcDirection for the growing runs of one arc attempt, without walking the whole run
// each time it grows. The points and chords are also measured against a reference circle: the last
// candidate whose walk succeeded. A centre moved by dc from it turns every radius vector by at most
// asin(dc / d) <= 1.2 dc / d (dc <= d / 2) and changes every point's distance by at most dc, so the
// reference's extreme measures bound those of a nearby candidate: when the bounds clear every limit with
// a margin far above rounding, the older points pass without being visited; when they show a failure, the
// candidate fails; otherwise the run is walked as before. Only the newest point is always checked
// directly. The verdict is always the one the full walk gives.
class ArcRun {
public:
    void reset() {
        anchored_ = false;
        measured_ = 0;
    }

    std::optional<bool> direction(std::span<const V> q, const V& c, double r, double written) {
        const size_t n = q.size();
        const std::optional<ArcFrame> f = arcFrame(q, c, r, written);
        if (!f) return std::nullopt;
        const auto [maxAngle, maxTan, u0, un, r0, way] = *f;
        // The newest chord and point; the chord's turn and the point's distance are checked above.
        if (way * cross(u0, un) < -1e-9 * r0 * distance(q[n - 1], c)) return std::nullopt;
        // Chords 0 .. n - 3 and points 1 .. n - 2.
        if (anchored_) {
            measure(q, n - 2);
            const int verdict = bounded(c, r, written, way, maxAngle);
            if (verdict < 0) return std::nullopt;
            if (verdict > 0) return way > 0;
        }
        Records rec;
        rec.dMin = distance(q[0], c);
        for (size_t k = 0; k + 1 < n; ++k) {
            const V u = q[k] - c, v = q[k + 1] - c;
            if (chordTurn(u, v, maxTan) != way || !onArcCircles(q[k + 1], c, r, written)) return std::nullopt;
            const double dv = distance(q[k + 1], c);
            const double cv = cross(u0, v);
            if (way * cv < -1e-9 * r0 * dv) return std::nullopt;
            rec.add(u, v, dv, r, written, cv / (r0 * dv));
        }
        // Every point passed: this candidate becomes the reference.
        anchored_ = true;
        cR_ = c;
        rR_ = r;
        wR_ = written;
        u0R_ = u0;
        r0R_ = r0;
        rec_ = rec;
        measured_ = n - 1;
        return way > 0;
    }

private:
    // Extremes over the points q[1 ..] and the chords between q[0 ..] of the measures the walk tests.
    struct Records {
        double devMax = 0;                // largest distance of a point from either radius
        double dMin = HUGE_VAL;           // smallest distance from the centre (q[0] included)
        double tMin = HUGE_VAL, tMax = -HUGE_VAL;  // chord turn as cross / dot over chords with dot > 0
        bool wide = false;                         // a chord with dot <= 0
        double sMin = HUGE_VAL, sMax = -HUGE_VAL;  // sine of the angle from q[0] to the point

        void add(const V& u, const V& v, double dv, double r, double written, double s) {
            devMax = std::max({devMax, std::fabs(dv - r), std::fabs(dv - written)});
            dMin = std::min(dMin, dv);
            const double dot = u.x * v.x + u.y * v.y;
            if (dot > 0) {
                const double t = cross(u, v) / dot;
                tMin = std::min(tMin, t);
                tMax = std::max(tMax, t);
            } else {
                wide = true;
            }
            sMin = std::min(sMin, s);
            sMax = std::max(sMax, s);
        }
    };

    // Measures points measured_ + 1 .. last (and the chords ending there) against the reference.
    void measure(std::span<const V> q, size_t last) {
        for (size_t k = measured_ + 1; k <= last; ++k) {
            const V u = q[k - 1] - cR_, v = q[k] - cR_;
            const double dv = distance(q[k], cR_);
            rec_.add(u, v, dv, rR_, wR_, cross(u0R_, v) / (r0R_ * dv));
        }
        measured_ = std::max(measured_, last);
    }

    // +1 when every measured point and chord passes for the candidate, -1 when one fails, 0 when the bounds
    // cannot tell. The margins cover the rounding of coordinates far from the origin as well.
    int bounded(const V& c, double r, double written, int way, double maxAngle) const {
        const double scale = 1 + rR_ + std::fabs(cR_.x) + std::fabs(cR_.y);
        const double dc = distance(c, cR_) * (1 + 1e-9) + 1e-12 * scale;
        const double dr = std::max(std::fabs(r - rR_), std::fabs(written - wR_)) * (1 + 1e-9);
        const double slop = 1e-10 * scale;
        // Distances.
        if (rec_.devMax - dc - dr - slop >= arcTolerance) return -1;
        if (!(rec_.devMax + dc + dr + slop < arcTolerance)) return 0;
        if (!(dc <= 0.5 * rec_.dMin)) return 0;
        // Angles: every radius vector turns by at most 1.2 dc / dMin.
        const double turn = 2.4 * dc / rec_.dMin + 1e-9 + 1e-13 * scale / rec_.dMin;
        // A chord that turned a quarter or more about the reference still turns more than any limit.
        if (rec_.wide) return std::numbers::pi / 2 - turn > maxAngle ? -1 : 0;
        const double aMin = std::atan(rec_.tMin), aMax = std::atan(rec_.tMax);
        const double lo = way > 0 ? aMin : -aMax, hi = way > 0 ? aMax : -aMin;  // chord turns in the way
        const double s = way > 0 ? rec_.sMin : -rec_.sMax;                      // least sine in the way
        if (hi - turn > maxAngle || lo + turn < 0 || s + turn < -1e-9) return -1;
        if (lo - turn > 0 && hi + turn < maxAngle && s - turn > -1e-9) return 1;
        return 0;
    }

    bool anchored_ = false;
    V cR_, u0R_;
    double rR_ = 0, wR_ = 0, r0R_ = 0;
    size_t measured_ = 0;  // the records cover the points q[1 .. measured_] and the chords between them
    Records rec_;
};

// Three points no arc can hold: the middle one farther than kKinkOffset from the chord of the outer two.
// On a fitted arc the middle point lies within 4 arcTolerance of that chord (the chord's sagitta when each
// half turns by the most its own sagitta allows) and within 8 arcTolerance once every point may be off the
// circle by arcTolerance; below kKinkChord nothing is concluded.
bool isKink(const V& a, const V& b, const V& c) {
    V ac = c - a;
    double len2 = ac.x * ac.x + ac.y * ac.y;
    double off = cross(ac, b - a);
    return len2 >= kKinkChord * kKinkChord && off * off > kKinkOffset * kKinkOffset * len2;
}

// Moves first ... last whose points lie within kStraightBand of one line, in order along it. No candidate
// arc from one of them through the following ones can bend by kMinArcSagitta, so an attempt that would
// only try such candidates is given up at once; consecutive starts share the stretch, and each point
// joins it once.
struct Stretch {
    V origin, axis;  // the line; axis is a unit vector
    size_t first = 1, last = 0;
    double along = 0;  // position of the last point along the line

    // Whether every candidate of the arc attempt from move i (starting at the point of move i - 1) lies
    // in the stretch, which is grown or begun as needed.
    bool coversAttempt(const std::vector<Move>& moves, size_t i) {
        if (!(first <= i - 1 && i - 1 <= last)) {
            V d = moves[i].p - moves[i - 1].p;
            double len = std::sqrt(d.x * d.x + d.y * d.y);
            if (!(len > 1e-9)) return false;
            *this = Stretch{moves[i - 1].p, d * (1 / len), i - 1, i, len};
        }
        const size_t horizon = std::min(moves.size() - 1, i + kGiveUpRun + 1);
        while (last < horizon) {
            V rel = moves[last + 1].p - origin;
            double next = rel.x * axis.x + rel.y * axis.y;
            if (!(next > along) || std::fabs(cross(axis, rel)) > kStraightBand) break;
            along = next;
            ++last;
        }
        return last >= horizon;
    }
};

bool sameFeed(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

void appendWord(std::string& line, char letter, double value) {
    line += ' ';
    line += letter;
    line += ncNumber(value);
}

std::string positionLine(const char* code, const V& p, const std::optional<double>& feed) {
    std::string line;
    line.reserve(48);
    line += code;
    appendWord(line, 'X', p.x);
    appendWord(line, 'Y', p.y);
    appendWord(line, 'Z', p.z);
    if (feed) appendWord(line, 'F', *feed);
    return line;
}

}  // namespace

std::string comment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        auto [cp, len] = decodeUtf8(text, pos);
        if (len == 0) {
            // A byte that is not UTF-8 cannot be shown either.
            out += '_';
            ++pos;
            continue;
        }
        pos += len;
        // Combining marks following a letter disappear with the decomposition.
        if (cp >= 0x80 && isNonspacingMark(cp)) continue;
        if (cp == U'ł') cp = 'l';
        else if (cp == U'Ł') cp = 'L';
        cp = stripDiacritic(cp);
        if (cp >= 128) out += '_';
        else if (cp == '(') out += '[';
        else if (cp == ')') out += ']';
        else if (cp == '\n' || cp == '\r') out += ' ';
        else out += static_cast<char>(cp);
    }
    return out;
}

std::optional<ArcFit> fitArc(std::span<const V> points) {
    if (points.size() < 4) return std::nullopt;
    CircleSums sums(points[0]);
    for (const V& q : points) sums.add(q);
    auto circle = sums.circle();
    if (!circle) return std::nullopt;
    auto ccw = arcDirection(points, circle->first, circle->second, circle->second);
    if (!ccw) return std::nullopt;
    return ArcFit{circle->first, *ccw};
}

// Whether no arc that the fit could accept holds both the points a, m, b and the points c, d, e (each
// three in the order of one run): every point within arcTolerance of a circle of radius below kMaxRadius,
// turning one way by at most a half turn. For points on a circle the turn between the chords of three
// of them is half the arc from the first to the third, and the radius is that arc's chord over twice the
// sine of the turn; moving the points by less than arcTolerance turns each chord by at most
// asin(2 arcTolerance / length) and changes its length by less than 2 arcTolerance. So a nearly straight
// a, m, b asks for a large radius, a clearly bending c, d, e for a small one; when no radius satisfies
// both (for either way of turning), no candidate containing the six points can be an arc.
bool noCommonArc(const V& a, const V& m, const V& b, const V& c, const V& d, const V& e) {
    constexpr double t2 = 2 * (arcTolerance + 1e-9);  // rounding of the distances tested included
    constexpr double quarter = std::numbers::pi / 2;
    auto turn = [](const V& p, const V& q, const V& s) {
        const V u = q - p, v = s - q;
        return std::atan2(cross(u, v), u.x * v.x + u.y * v.y);
    };
    auto spread = [&](const V& p, const V& q) {
        const double length = distance(p, q);
        return length > 2 * t2 ? std::asin(t2 / length) : HUGE_VAL;
    };
    const double fS = turn(a, m, b), eS = spread(a, m) + spread(m, b) + 1e-9;
    const double fA = turn(c, d, e), eA = spread(c, d) + spread(d, e) + 1e-9;
    if (!(std::fabs(fS) + eS < 3 && std::fabs(fA) + eA < 3)) return false;
    const double chordS = distance(a, b) - t2, chordA = distance(c, e) + t2;
    for (int way : {1, -1}) {
        const double hiS = way * fS + eS, loA = way * fA - eA, hiA = way * fA + eA;
        // Both halves of the arc turn forwards; neither can turn past a quarter (a half turn in all).
        if (hiS < 0 || hiA < 0 || loA > quarter + 1e-6) continue;
        if (!(loA > 0)) return false;
        const double rMin = chordS / (2 * std::sin(std::min(hiS, quarter)));
        const double rMax = chordA / (2 * std::sin(std::min(loA, quarter))) * (1 + 1e-9) + 1e-9;
        if (rMin <= rMax && rMin < kMaxRadius) return false;
    }
    return true;
}

// The longest arc of the attempt from move i, starting at `start` (the end of the last written block):
// the run grows one move at a time while its moves are feed moves at move i's Z and feed; it ends at the
// first failed fit after a success, after kGiveUpRun moves without any, or at kMaxRun moves.
std::optional<std::pair<size_t, ArcFit>> longestArc(const std::vector<Move>& moves, size_t i, const V& start,
                                                    std::vector<V>& run, ArcRun& test) {
    const Move& m = moves[i];
    auto qualifies = [&](size_t k) {
        const Move& c = moves[k];
        return !c.rapid && !c.dwell && std::fabs(c.p.z - m.p.z) <= kSameZ && sameFeed(c.feed, m.feed);
    };
    run.clear();
    test.reset();
    run.push_back(start);
    run.push_back(m.p);
    CircleSums sums(start);
    sums.add(start);
    sums.add(m.p);
    std::optional<ArcFit> best;
    size_t bestEnd = i;
    // While every point stays within kStraightBand of the line through the start and move i, in
    // order along it, no candidate can bend by kMinArcSagitta: the fit is skipped.
    V axis = m.p - start;
    double along = axis.length();
    bool straight = along > 1e-9;
    if (straight) axis = axis * (1 / along);
    // The last point of the run's straight beginning (run[0 .. straightEnd]); none below 2.
    size_t straightEnd = 0;
    if (distance(m.p, start) > kMaxChord) return std::nullopt;
    for (size_t k = i + 1; k < moves.size() && k - i < kMaxRun && qualifies(k); ++k) {
        const V& p = moves[k].p;
        // A chord this long, or a point this far off the chord of its neighbours, breaks every
        // arc that contains it.
        if (distance(p, moves[k - 1].p) > kMaxChord || isKink(run[run.size() - 2], run.back(), p)) break;
        run.push_back(p);
        sums.add(p);
        if (straight) {
            V rel = p - start;
            double next = rel.x * axis.x + rel.y * axis.y;
            straight = next > along && std::fabs(cross(axis, rel)) <= kStraightBand;
            along = next;
            if (!straight) straightEnd = run.size() - 2;
        }
        // A straight beginning followed by a clear bend fails every candidate from here on: without an
        // earlier success the attempt is given up now. Checked every fourth point.
        const size_t last = run.size() - 1;
        if (!best && straightEnd >= 2 && last - straightEnd >= 4 && (last - straightEnd) % 4 == 0 &&
            noCommonArc(run[0], run[straightEnd / 2], run[straightEnd], run[straightEnd],
                        run[(straightEnd + last) / 2], run[last]))
            break;
        if (k < i + 2) continue;
        std::optional<bool> ccw;
        auto circle = straight ? std::nullopt : sums.circle();
        if (circle && endsAgree(run, circle->first))
            ccw = test.direction(run, circle->first, circle->second, distance(start, circle->first));
        if (ccw) {
            best = ArcFit{circle->first, *ccw};
            bestEnd = k;
        } else if (best || k - i > kGiveUpRun) {
            break;
        }
    }
    if (!best) return std::nullopt;
    return std::pair{bestEnd, *best};
}

std::vector<std::string> programSetup(bool arcCentres, bool constantVelocity, double clearance, std::int64_t tool,
                                      double spindle, bool clockwise) {
    const std::string safe = "G0 Z" + ncNumber(clearance);
    std::vector<std::string> lines = {"G21 G90 G17 G94 G40 G49 G80"};
    if (arcCentres) lines.push_back("G91.1");
    lines.insert(lines.end(), {"G54", constantVelocity ? "G64" : "G61", safe});
    if (tool > 0) lines.insert(lines.end(), {"T" + std::to_string(tool) + " M6", safe});
    lines.push_back("S" + ncNumber(spindle) + (clockwise ? " M3" : " M4"));
    return lines;
}

std::vector<std::string> programEnd(double clearance) { return {"G0 Z" + ncNumber(clearance), "M5", "M9", "M30"}; }

std::vector<std::string> ncBody(const std::vector<Move>& moves, bool arcs) {
    std::vector<std::string> lines;
    reserveLarge(lines, moves.size());
    std::optional<V> previous;  // end of the last written block
    std::vector<V> run;         // the arc start followed by the points of the run being tried
    ArcRun test;
    Stretch stretch;

    for (size_t i = 0; i < moves.size();) {
        const Move& m = moves[i];
        if (m.dwell) {
            // The tool stays where it is.
            lines.push_back("G4 P" + ncNumber(*m.dwell));
            ++i;
            continue;
        }
        if (arcs && !m.rapid && i > 0 && previous && std::fabs(m.p.z - previous->z) <= kSameZ &&
            !(*previous == moves[i - 1].p && stretch.coversAttempt(moves, i))) {
            const V start = *previous;
            if (auto arc = longestArc(moves, i, start, run, test)) {
                const auto& [bestEnd, best] = *arc;
                const Move& end = moves[bestEnd];
                std::string line = positionLine(best.ccw ? "G3" : "G2", end.p, std::nullopt);
                appendWord(line, 'I', best.centre.x - start.x);
                appendWord(line, 'J', best.centre.y - start.y);
                if (m.feed) appendWord(line, 'F', *m.feed);
                lines.push_back(std::move(line));
                previous = end.p;
                i = bestEnd + 1;
                continue;
            }
        }
        lines.push_back(positionLine(m.rapid ? "G0" : "G1", m.p, m.feed));
        previous = m.p;
        ++i;
    }
    return lines;
}

std::vector<Move> slowCorners(const std::vector<Move>& moves, const NCOutputOptions& options) {
    const double factor = options.cornerFactor;
    const double length = options.cornerLength;
    const double angle = options.cornerAngle;
    const size_t n = moves.size();
    if (factor >= 1 || n < 3) return moves;

    // flat[k]: a cutting move with a feed along one level, long enough to have a direction.
    std::vector<char> flat(n, 0);
    for (size_t k = 1; k < n; ++k) {
        const Move& m = moves[k];
        const V& a = moves[k - 1].p;
        flat[k] = !m.rapid && m.feed && !m.dwell && std::fabs(m.p.z - a.z) <= kSameZ &&
                  (m.p - a).length() > 1e-6;
    }
    // corner[k]: the path turns by more than `angle` at the end of move k.
    const double cosLimit = std::cos(angle * std::numbers::pi / 180);
    std::vector<char> corner(n, 0);
    for (size_t k = 1; k + 1 < n; ++k) {
        if (!flat[k] || !flat[k + 1]) continue;
        V d1 = moves[k].p - moves[k - 1].p, d2 = moves[k + 1].p - moves[k].p;
        double cosTurn = (d1.x * d2.x + d1.y * d2.y) / (d1.length() * d2.length());
        corner[k] = cosTurn < cosLimit;
    }

    std::vector<Move> out;
    out.reserve(n + n / 4);
    out.push_back(moves[0]);
    for (size_t k = 1; k < n; ++k) {
        const Move& m = moves[k];
        double head = 0, tail = 0;
        const V& a = moves[k - 1].p;
        const V& b = m.p;
        double run = (b - a).length();
        if (flat[k]) {
            if (corner[k - 1]) head = std::min(run / 2, length);
            if (corner[k]) tail = std::min(run / 2, length);
        }
        if (head <= 0 && tail <= 0) {
            out.push_back(m);
            continue;
        }
        const double feed = *m.feed, slow = factor * feed;
        auto at = [&](double d) { return V(a.x + (b.x - a.x) * (d / run), a.y + (b.y - a.y) * (d / run), b.z); };
        auto cut = [&](const V& p, double f) { out.push_back(Move{p, false, f, std::nullopt}); };
        if (head > 0) cut(tail <= 0 && head >= run - 1e-9 ? b : at(head), slow);
        if (head + 1e-9 < run - tail) cut(tail <= 0 ? b : at(run - tail), feed);
        if (tail > 0) cut(b, slow);
    }
    return out;
}

}  // namespace qv::AdvancedCAM
