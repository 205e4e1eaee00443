// Self-test suite of the flip frame: its size and teeth, the teeth meeting gaps once the board is turned
// over, its outside profile and G-code, mirroring side B and refusing a second frame.
#include "generators/selftest/FlipFrameSelfTest.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cam/Mach3.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/FlipFrame.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/ShapeDimensions.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Builds one flip frame around a 300 × 200 part and tests it both as geometry and as a machined
// profile. Samples along the four sides are classified as tooth or gap, then compared with the
// place each one lands on when the board is turned over. The same project is used to the end, so
// the later mirroring and second-frame checks depend on the frame made at the start.
enum class Side { bottom, top, left, right };

// One sample on the frame line x 7 … 313, y 17 … 223.
struct Sample {
    Side side;
    double at;  // x on the bottom and top, y on the left and right
};

// Whether the frame edge over the sample stands outside the frame line.
bool onTooth(const std::vector<V>& ring, const Sample& sample) {
    // Sides are handled alike by splitting each point into a coordinate across the side and one
    // along it.
    const bool horizontal = sample.side == Side::bottom || sample.side == Side::top;
    // The line lies 3 mm outside the part, whose box runs from (10, 20) to (310, 220).
    const double line = sample.side == Side::bottom ? 17 : sample.side == Side::top ? 223 : sample.side == Side::left ? 7 : 313;
    for (size_t i = 0; i < ring.size(); ++i) {
        const V& a = ring[i];
        const V& b = ring[(i + 1) % ring.size()];
        const double across0 = horizontal ? a.y : a.x, across1 = horizontal ? b.y : b.x;
        const double along0 = horizontal ? a.x : a.y, along1 = horizontal ? b.x : b.y;
        if (std::fabs(across0 - across1) > 1e-9) continue;
        // The sample must lie strictly within the edge, so an edge that merely ends at it does not
        // decide.
        if (!(std::min(along0, along1) < sample.at - 1e-6 && std::max(along0, along1) > sample.at + 1e-6)) continue;
        // Keeps out the opposite side, which is parallel and covers the same stretch; a real tooth
        // stands only 2.85 mm off the line.
        if (std::fabs(across0 - line) > 3.000001) continue;
        switch (sample.side) {
            case Side::bottom: return across0 < line - 1e-6;
            case Side::top: return across0 > line + 1e-6;
            case Side::left: return across0 < line - 1e-6;
            case Side::right: return across0 > line + 1e-6;
        }
    }
    return false;
}

// Turning the board over about the vertical line x = 160 swaps left and right and keeps heights,
// while a position on the bottom or top goes from x to 320 - x.
Sample mirrored(const Sample& sample) {
    switch (sample.side) {
        case Side::bottom:
        case Side::top: return {sample.side, 320 - sample.at};
        case Side::left: return {Side::right, sample.at};
        case Side::right: return {Side::left, sample.at};
    }
    return sample;
}

}  // namespace

std::int64_t runFlipFrameTests() {
    SuiteChecks checks("Ramka dwustronna", "Ramka dwustronna: ", "Ramka dwustronna: ");

    Project project = Project::blank();
    const std::string part = project.addRect(V(10, 20), 300, 200);
    const FlipFrameSettings defaults;
    const auto [frame, op] = makeFlipFrame(project, {part}, defaults, sampleTools());
    const std::vector<V> ring = flipFrameOutline(V(10, 20), V(310, 220), defaults);

    const Bounds box = bounds(project, {frame});
    // The low x is 10 - 3 - 2.85 = 4.15 and the high x is 310 + 3 + 2.85 = 315.85; y follows the
    // same sum.
    checks.check(std::fabs(box.lo.x - 4.15) <= 1e-6 && std::fabs(box.lo.y - 14.15) <= 1e-6 &&
                     std::fabs(box.hi.x - 315.85) <= 1e-6 && std::fabs(box.hi.y - 225.85) <= 1e-6,
                 "margines 3 mm + zęby 3 − 0,15 mm luzu na zewnątrz");

    std::vector<Sample> samples;
    for (int t = 0; t < 60; ++t) {
        // Samples sit in the middle of 60 equal cells. The first x is 9.55 and its mirror 310.45
        // is the last one, so samples pair up with each other.
        const double x = 7 + (t + 0.5) * 306 / 60, y = 17 + (t + 0.5) * 206 / 60;
        samples.push_back({Side::bottom, x});
        samples.push_back({Side::top, x});
        samples.push_back({Side::left, y});
        samples.push_back({Side::right, y});
    }
    int teeth = 0;
    bool interlocked = true;
    for (const Sample& sample : samples) {
        const bool tooth = onTooth(ring, sample);
        teeth += tooth ? 1 : 0;
        // Exactly one of the two places may be a tooth; two teeth would collide and two gaps would
        // leave the joint open.
        interlocked = interlocked && tooth != onTooth(ring, mirrored(sample));
    }
    checks.check(teeth == 120, "połowa każdego boku wystaje (" + std::to_string(teeth) + "/240 próbek)");
    checks.check(interlocked, "po odwróceniu wypusty detalu trafiają dokładnie w luki ramki na całych bokach");
    checks.check(ring.size() > 40, "6 odcinków na bok (" + std::to_string(ring.size()) + " punktów)");

    const NCProgram program = Mach3::generate(project, op, sampleRun());
    bool reachesDepth = false;
    double smallestX = std::numeric_limits<double>::infinity();
    for (const Move& move : program.moves) {
        // Rapids and moves above -0.1 are left out, so approach moves cannot affect the smallest
        // X.
        if (move.rapid || !(move.p.z < -0.1)) continue;
        reachesDepth = reachesDepth || std::fabs(move.p.z + 3) <= 1e-6;
        smallestX = std::min(smallestX, move.p.x);
    }
    checks.check(op.kind() == "profile" && text(op.node(), "InsideOutside") == "Outside" && reachesDepth,
                 "profil zewnętrzny po ramce do −3 mm");
    // The tool centre must run 1.5 mm outside the outermost tooth edge, at X 2.65.
    checks.check(std::fabs(smallestX - (box.lo.x - 1.5)) <= 0.01,
                 "frez po zewnętrznej stronie linii (X " + shortestText(smallestX) + ")");

    const std::string hole = project.addCircle(V(50, 100), 10);
    // The hole at x 50 moves to 320 - 50 = 270, about the same middle line as the teeth.
    mirrorToOtherSide(project, {hole});
    const auto dims = shapeDims(project, hole);
    checks.check(dims && dims->cx && std::fabs(*dims->cx - 270) <= 1e-6,
                 "strona B: otwór X 50 → " + shortestText(270));

    // The project still holds the first frame, which is what makes this call fail.
    checks.rejects("druga ramka odrzucona",
                   [&] { makeFlipFrame(project, {part}, FlipFrameSettings(), sampleTools()); });
    return checks.passed();
}

}  // namespace qv
