// Keeps every written G2/G3 acceptable to the controller after its numbers are rounded for output.
#include "nc/PostArcGuard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/V.h"

namespace qv::PostProcessor {

namespace {

// How far, in mm, a written arc may run from the intended one at its middle.
constexpr double kRecomputedArcDeviation = 0.005;
// Largest distance, in mm, of a replacing line's chord from the intended arc before its end points are
// rounded (rounding adds at most 0.0009 mm, which keeps the lines within kArcRadiusTolerance).
constexpr double kLineSagitta = 0.001;
constexpr long kMaxLinesPerArc = 1'000'000;
// Grid steps searched along the bisector on either side of the point nearest to the intended centre.
constexpr int kCentreSteps = 3;

double radiusSpread(const V& start, const V& end, const V& centre) {
    return std::fabs((start - centre).length() - (end - centre).length());
}

// Angle swept from a0 to a1 in the arc's direction, in (0, 2π]; equal angles are a full turn.
double sweepAngle(double a0, double a1, bool ccw) {
    constexpr double turn = 2 * std::numbers::pi;
    double d = std::fmod(ccw ? a1 - a0 : a0 - a1, turn);
    if (d <= 0) d += turn;
    return d;
}

V arcMiddle(const V& centre, const V& start, const V& end, bool ccw) {
    const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
    const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
    const double mid = a0 + (ccw ? 0.5 : -0.5) * sweepAngle(a0, a1, ccw);
    const double r = 0.5 * ((start - centre).length() + (end - centre).length());
    return V(centre.x + r * std::cos(mid), centre.y + r * std::sin(mid));
}

void setWord(Block& block, char letter, double internalValue, std::string text) {
    const std::optional<double> written = parseDouble(std::string_view(text).substr(1));
    for (size_t i = 0; i < block.count; ++i) {
        if (block.words[i].letter == letter && block.words[i].value) {
            block.words[i].text = std::move(text);
            block.words[i].written = written;
            return;
        }
    }
    if (block.count == block.words.size()) block.words.emplace_back();
    block.words[block.count++] = BlockWord{letter, {}, internalValue, std::move(text), written};
}

bool isMotionWord(const BlockWord& w) {
    return w.letter == 'G' && w.value && (*w.value == 2 || *w.value == 3);
}

}  // namespace

ArcGuard::ArcGuard(const MachineProfile& profile) : inches_(profile.inches) {}

void ArcGuard::retract(double safeZ, const std::string& writtenZ) {
    z_.internal = safeZ;
    z_.written = parseDouble(writtenZ);
}

void ArcGuard::update(const Block& block) {
    bool lost = false;
    for (size_t i = 0; i < block.count; ++i) {
        const BlockWord& w = block.words[i];
        if (w.letter != 'G' || !w.value) continue;
        const double g = *w.value;
        if (g == 0 || g == 1 || g == 2 || g == 3) motion_ = static_cast<int>(g);
        else if (g == 90) absolute_ = true;
        else if (g == 91) absolute_ = false;
        else if (g == 17) planeXY_ = true;
        else if (g == 18 || g == 19) planeXY_ = false;
        else if (g == 28 || g == 30 || g == 53 || (g >= 92 && g < 93)) lost = true;
    }
    if (lost || !absolute_) {
        x_ = y_ = z_ = Axis{};
        return;
    }
    for (auto [letter, axis] : {std::pair{'X', &x_}, std::pair{'Y', &y_}, std::pair{'Z', &z_}}) {
        if (const BlockWord* w = block.find(letter)) {
            axis->internal = w->value;
            axis->written = block.written(letter);
        }
    }
}

std::optional<std::vector<std::string>> ArcGuard::process(Block& block, int splits) {
    const Axis sx = x_, sy = y_, sz = z_;
    update(block);
    const BlockWord* iWord = block.find('I');
    const BlockWord* jWord = block.find('J');
    if ((motion_ != 2 && motion_ != 3) || !planeXY_ || !absolute_ || (!iWord && !jWord)) return std::nullopt;
    if (!sx.internal || !sy.internal || !sx.written || !sy.written || !x_.written || !y_.written)
        return std::nullopt;

    // The arc as the internal program means it, and as the controller reads it (output units).
    const double k = inches_ ? 1 / kMmPerInch : 1;
    const bool ccw = motion_ == 3;
    const V startMm(*sx.internal, *sy.internal), endMm(*x_.internal, *y_.internal);
    const V centreMm = startMm + V(iWord ? *iWord->value : 0, jWord ? *jWord->value : 0);
    const V intendedMiddle = arcMiddle(centreMm * k, startMm * k, endMm * k, ccw);
    const double tolerance = inches_ ? kArcRadiusTolerance / kMmPerInch : kArcRadiusTolerance;
    const V s(*sx.written, *sy.written), e(*x_.written, *y_.written);
    // How far, in mm, the arc about this centre runs from the intended one at its middle; infinite when
    // the controller would refuse it. Ends rounded together make a full turn and fail here.
    auto deviation = [&](const V& centre) {
        if (radiusSpread(s, e, centre) > tolerance) return std::numeric_limits<double>::infinity();
        return (arcMiddle(centre, s, e, ccw) - intendedMiddle).length() / k;
    };
    const V written = s + V(block.written('I').value_or(0), block.written('J').value_or(0));
    if (deviation(written) <= kRecomputedArcDeviation) return std::nullopt;

    // Rounded centres near the written ends' bisector, around its point nearest to the intended centre.
    const V chord = e - s;
    if (chord.length() > 0) {
        const V m = (s + e) * 0.5;
        const V normal = V(-chord.y, chord.x) * (1 / chord.length());
        const V toCentre = centreMm * k - m;
        const V foot = m + normal * (toCentre.x * normal.x + toCentre.y * normal.y);
        const double grid = inches_ ? 1e-4 : 1e-3;
        // Of the centres within the tolerance, the one whose arc runs closest to the intended one. Each is
        // measured as its output text reads; only the chosen one is written.
        std::optional<std::array<double, 2>> bestOffset;
        double bestDeviation = kRecomputedArcDeviation + 1e-12;
        for (int along = -kCentreSteps; along <= kCentreSteps; ++along) {
            const V near = foot + normal * (along * grid);
            const double iLow = std::floor((near.x - s.x) / grid), jLow = std::floor((near.y - s.y) / grid);
            for (double di : {0.0, 1.0}) {
                for (double dj : {0.0, 1.0}) {
                    const std::array<double, 2> offset = {(iLow + di) * grid, (jLow + dj) * grid};
                    const double d = deviation(s + V(*outputValue(offset[0], inches_), *outputValue(offset[1], inches_)));
                    if (d < bestDeviation) {
                        bestDeviation = d;
                        bestOffset = offset;
                    }
                }
            }
        }
        if (bestOffset) {
            const std::array<std::string, 2> best = {formatOutput((*bestOffset)[0], inches_),
                                                     formatOutput((*bestOffset)[1], inches_)};
            setWord(block, 'I', *parseDouble(best[0]) / k, "I" + best[0]);
            setWord(block, 'J', *parseDouble(best[1]) / k, "J" + best[1]);
            return std::nullopt;
        }
    }

    const std::optional<double> z1 = z_.internal;
    const double z0 = sz.internal.value_or(z1.value_or(0));
    // The replacing lines start where this arc starts.
    x_ = sx, y_ = sy, z_ = sz;
    std::string feed, others;
    for (size_t i = 0; i < block.count; ++i) {
        const BlockWord& w = block.words[i];
        if (w.input.empty() || isMotionWord(w)) continue;
        if (w.value && (w.letter == 'X' || w.letter == 'Y' || w.letter == 'Z' || w.letter == 'I' || w.letter == 'J'))
            continue;
        (w.letter == 'F' && w.value ? feed : others) += " " + std::string(w.input);
    }
    // Coordinates of a point at the fraction t of the way from start to end height (no Z when unknown).
    auto point = [&](const V& p, double t) {
        std::string text = " X" + ncNumber(p.x) + " Y" + ncNumber(p.y);
        if (z1) text += " Z" + ncNumber(t >= 1 ? *z1 : z0 + (*z1 - z0) * t);
        return text;
    };

    const double a0 = std::atan2(startMm.y - centreMm.y, startMm.x - centreMm.x);
    const double a1 = std::atan2(endMm.y - centreMm.y, endMm.x - centreMm.x);
    const double sweep = sweepAngle(a0, a1, ccw);
    const double r0 = (startMm - centreMm).length(), r1 = (endMm - centreMm).length();

    // Two halves meeting at a point on the intended arc: their own chords give other rounded centres.
    // Ends written as one point have no chord to split.
    if (splits < kMaxSplits && chord.length() > 0) {
        const V middle = arcMiddle(centreMm, startMm, endMm, ccw);
        const std::string motion = ccw ? "G3" : "G2";
        return std::vector<std::string>{
            motion + point(middle, 0.5) + " I" + ncNumber(centreMm.x - startMm.x) + " J" +
                ncNumber(centreMm.y - startMm.y) + feed + others,
            motion + point(endMm, 1) + " I" + ncNumber(centreMm.x - middle.x) + " J" +
                ncNumber(centreMm.y - middle.y) + feed};
    }

    // Lines along the intended arc (mm), the radius and Z blended from start to end.
    const double r = std::max(r0, r1);
    const double step = r > kLineSagitta ? 2 * std::acos(1 - kLineSagitta / r) : std::numbers::pi / 2;
    const double count = std::ceil(sweep / step);
    const long n = count >= 1 ? static_cast<long>(std::min(count, static_cast<double>(kMaxLinesPerArc))) : 1L;
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(n));
    for (long i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double a = a0 + (ccw ? 1 : -1) * sweep * t;
        const double rr = r0 + (r1 - r0) * t;
        const V p = i == n ? endMm : V(centreMm.x + rr * std::cos(a), centreMm.y + rr * std::sin(a));
        lines.push_back("G1" + point(p, t) + feed + (i == 1 ? others : std::string()));
    }
    return lines;
}

}  // namespace qv::PostProcessor
