// The G-code body writer and the text services every G-code writer shares.
#include "cam/NCBody.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

#include "cam/NcNumber.h"
#include "document/Utf8.h"
#include "platform/Settings.h"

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
constexpr double kMaxSweep = 3.141592654589793;  // a half turn plus 1e-9
// No chord longer than this can pass the per-chord checks of an arc below kMaxRadius:
// chord² < 4t² + 8(r+t)²t/r <= 100.0001 mm² for t = arcTolerance.
constexpr double kMaxChord = 10.01;        // mm
constexpr double kConsistentEnd = 0.00005;  // mm, end radius against start radius of a written arc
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

bool onCircle(const V& q, const V& c, double r) { return std::fabs(distance(q, c) - r) < arcTolerance; }

// Signed angle from q - c to s - c, radians.
double turn(const V& q, const V& s, const V& c) {
    V u = q - c, v = s - c;
    return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

bool chordFits(double a, double r) {
    return std::fabs(a) > 1e-12 && r * (1 - std::cos(a / 2)) <= arcTolerance;
}

// Whether points lie on the circle (c, r) as one arc of chords close to it, sweeping one way at most a
// half turn and bending at least kMinArcSagitta; the direction when they do.
std::optional<bool> arcDirection(std::span<const V> q, const V& c, double r) {
    const size_t n = q.size();
    if (!onCircle(q[0], c, r) || !onCircle(q[n - 1], c, r)) return std::nullopt;
    // Cheap rejections first: the newest chord, and the bend of the whole arc, which is the angle
    // between its ends whenever every chord turns the same way by at most a half turn in all.
    // The 1e-5 mm margin covers the rounding of summed angles against a single one.
    double last = turn(q[n - 2], q[n - 1], c);
    if (!chordFits(last, r) || !onCircle(q[n - 2], c, r)) return std::nullopt;
    double ends = std::fabs(turn(q[0], q[n - 1], c));
    if (r * (1 - std::cos(ends / 2)) < kMinArcSagitta - 1e-5) return std::nullopt;

    double total = 0;
    const bool ccw = last > 0;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (!onCircle(q[k + 1], c, r)) return std::nullopt;
        double a = turn(q[k], q[k + 1], c);
        if (!chordFits(a, r) || (a > 0) != ccw) return std::nullopt;
        total += std::fabs(a);
    }
    if (total > kMaxSweep || r * (1 - std::cos(total / 2)) < kMinArcSagitta) return std::nullopt;
    return ccw;
}

// The arc a controller cuts runs from the first point about the centre; it stays true to the run when its
// end lies within kConsistentEnd of the circle through the start (checked first: O(1)) and every point
// within arcTolerance of that circle.
bool endsAgree(std::span<const V> q, const V& centre) {
    return std::fabs(distance(q.back(), centre) - distance(q[0], centre)) < kConsistentEnd;
}

bool writtenArcHolds(std::span<const V> q, const V& centre) {
    const double radius = distance(q[0], centre);
    return std::all_of(q.begin(), q.end(), [&](const V& p) { return onCircle(p, centre, radius); });
}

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

void loadFitArcs(const Settings& settings) { fitArcs = settings.boolean("nc.arcs").value_or(true); }

void loadFitArcs() { loadFitArcs(Settings::shared()); }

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
    auto ccw = arcDirection(points, circle->first, circle->second);
    if (!ccw) return std::nullopt;
    return ArcFit{circle->first, *ccw};
}

std::vector<std::string> ncBody(const std::vector<Move>& moves, bool arcs) {
    std::vector<std::string> lines;
    lines.reserve(moves.size());
    std::optional<V> previous;  // end of the last written block
    std::vector<V> run;         // the arc start followed by the points of the run being tried

    for (size_t i = 0; i < moves.size();) {
        const Move& m = moves[i];
        if (m.dwell) {
            // The tool stays where it is.
            lines.push_back("G4 P" + ncNumber(*m.dwell));
            ++i;
            continue;
        }
        if (arcs && !m.rapid && i > 0 && previous && std::fabs(m.p.z - previous->z) <= kSameZ) {
            const V start = *previous;
            auto qualifies = [&](size_t k) {
                const Move& c = moves[k];
                return !c.rapid && !c.dwell && std::fabs(c.p.z - m.p.z) <= kSameZ && sameFeed(c.feed, m.feed);
            };
            run.clear();
            run.push_back(start);
            run.push_back(m.p);
            CircleSums sums(start);
            sums.add(start);
            sums.add(m.p);
            std::optional<ArcFit> best;
            size_t bestEnd = i;
            if (distance(m.p, start) <= kMaxChord) {
                for (size_t k = i + 1; k < moves.size() && k - i < kMaxRun && qualifies(k); ++k) {
                    // A chord this long breaks every arc that contains it.
                    if (distance(moves[k].p, moves[k - 1].p) > kMaxChord) break;
                    run.push_back(moves[k].p);
                    sums.add(moves[k].p);
                    if (k < i + 2) continue;
                    std::optional<ArcFit> fit;
                    if (auto circle = sums.circle(); circle && endsAgree(run, circle->first)) {
                        auto ccw = arcDirection(run, circle->first, circle->second);
                        if (ccw && writtenArcHolds(run, circle->first)) fit = ArcFit{circle->first, *ccw};
                    }
                    if (fit) {
                        best = fit;
                        bestEnd = k;
                    } else if (best || k - i > kGiveUpRun) {
                        break;
                    }
                }
            }
            if (best) {
                const Move& end = moves[bestEnd];
                std::string line = positionLine(best->ccw ? "G3" : "G2", end.p, std::nullopt);
                appendWord(line, 'I', best->centre.x - start.x);
                appendWord(line, 'J', best->centre.y - start.y);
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

std::vector<Move> slowCorners(const std::vector<Move>& moves) {
    const double factor = cornerFactor.load();
    const double length = cornerLength.load();
    const double angle = cornerAngle.load();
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
