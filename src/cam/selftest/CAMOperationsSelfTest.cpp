// Self-test suite of CAM operations end to end: canned-cycle drilling, engraving, and centre-distance
// dimensions between two objects.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "cam/selftest/CAMSelfTestSupport.h"
#include "cam/selftest/CAMSelfTests.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using CAMSelfTest::feedMoves;

// Each axis is tested on its own, so the accepted area is a small square around the point and not
// a circle.
bool pointAt(const V& p, double x, double y, double tolerance = 1e-9) {
    return std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance;
}

// A shape for which no centre is returned counts as not being at the place, so a wrong id fails
// the check and is not read.
bool centreAt(const Project& project, const std::string& id, double x, double y) {
    const auto c = centrePoint(project, id);
    return c && pointAt(*c, x, y);
}

}  // namespace

std::int64_t runCAMOperationsTests() {
    SuiteChecks checks("CAMOps", "CAMOps: ");
    const ToolSnapshot tools = sampleTools();
    const CAMRunContext run = sampleRun();

    // Depth -3 with a peck of 1 should give feeds to -1, -2 and -3. drillB differs only in its
    // peck of 0, which stands for one plunge to full depth.
    CAMSettings drillA;
    drillA.depth = -3;
    drillA.peck = 1;
    drillA.increment = 1;
    drillA.diameter = 3;
    drillA.clearance = 5;
    CAMSettings drillB = drillA;
    drillB.peck = 0;
    CAMSettings engrave;
    engrave.depth = -0.5;
    engrave.increment = 0.25;
    engrave.diameter = 0.2;

    Project P = Project::blank();
    const std::string C1 = P.addCircle(V(10, 20), 3);
    const std::string C2 = P.addCircle(V(40, 20), 6);
    // This must stay the first operation in P. G1 is generated from the front operation, and the
    // round-trip check at the end compares the front operation of the reread project with it.
    const Operation D1 = createOperation(P, "drill", {C1, C2}, drillA, false, tools, "CannedCycle");
    checks.check(text(D1.node(), "DrillingMethod") == "CannedCycle" && D1.name().starts_with("Wiercenie"),
                 "canned drilling operation created");
    const NCProgram G1 = Mach3::generate(P, P.operations().front(), run);
    const std::vector<Move> f1 = feedMoves(G1);
    checks.check(std::all_of(f1.begin(), f1.end(), [](const Move& m) { return pointAt(m.p, 10, 20) || pointAt(m.p, 40, 20); }),
                 "drilling only at circle centres");
    {
        // The list must hold exactly these three depths in this order, so one more feed at the
        // first hole, such as a slow return into it, would fail the check. Exact comparison works
        // because the values are whole numbers.
        std::vector<double> zs;
        for (const Move& m : f1)
            if (m.p.x == 10) zs.push_back(m.p.z);
        checks.check(zs == std::vector<double>{-1, -2, -3}, "three pecks of 1 mm to -3");
    }
    {
        // The lowest point is taken over rapid moves as well, so a rapid below the target depth
        // would also be noticed. The final height of 5 is the clearance from drillA.
        double lowest = INFINITY;
        for (const Move& m : G1.moves) lowest = std::min(lowest, m.p.z);
        checks.check(!G1.moves.empty() && lowest == -3 && G1.moves.back().p.z == 5, "target depth and final retract");
    }
    checks.check(G1.text.find("G83") == std::string::npos && G1.text.find("odwiertami") != std::string::npos,
                 "explicit moves, no canned G83");
    // New operations are appended, so back() is the one just created. The blocks below rely on
    // this, and each has to generate its program before the next operation is added.
    createOperation(P, "drill", {C1}, drillB, false, tools, "CannedCycle");
    {
        const NCProgram G2 = Mach3::generate(P, P.operations().back(), run);
        checks.check(feedMoves(G2).size() == 1, "single plunge without peck");
    }
    const std::string L = P.addPolyline({V(0, 0), V(30, 0), V(30, 10)}, false);
    createOperation(P, "engrave", {L}, engrave, false, tools);
    {
        const Operation E1 = P.operations().back();
        const NCProgram G3 = Mach3::generate(P, E1, run);
        // The set reduces the feeds to their distinct depths. Steps of 0.25 down to -0.5 give two
        // levels that binary floating point holds exactly, so they can be looked up without a
        // tolerance.
        std::set<double> zs;
        for (const Move& m : feedMoves(G3)) zs.insert(m.p.z);
        checks.check(E1.kind() == "engrave" && zs.contains(-0.25) && zs.contains(-0.5), "engrave depth passes");
        std::vector<Move> deep;
        for (const Move& m : feedMoves(G3))
            if (std::fabs(m.p.z + 0.5) <= 1e-9) deep.push_back(m);
        const bool reachesEnd = std::any_of(deep.begin(), deep.end(), [](const Move& m) { return pointAt(m.p, 30, 10); });
        // The first move is skipped because the pass may properly begin at (0, 0); only a later
        // visit would mean the open line had been closed. The size test guards the step past the
        // first element.
        const bool returns = deep.size() > 1 && std::any_of(deep.begin() + 1, deep.end(), [](const Move& m) { return pointAt(m.p, 0, 0); });
        checks.check(reachesEnd && !returns, "open line not closed back to start");
        const std::vector<Move> f3 = feedMoves(G3);
        // The line runs along Y = 0 and then along X = 30, so a tool centre that is on neither has
        // been offset from it or has cut the corner.
        checks.check(std::all_of(f3.begin(), f3.end(),
                                 [](const Move& m) { return std::fabs(m.p.y) <= 1e-9 || std::fabs(m.p.x - 30) <= 1e-9; }),
                     "tool centre stays on the line");
    }
    const std::string Rect = P.addRect(V(0, 0), 10, 5);
    createOperation(P, "engrave", {Rect}, engrave, false, tools);
    {
        const NCProgram G4 = Mach3::generate(P, P.operations().back(), run);
        std::vector<Move> deep;
        for (const Move& m : feedMoves(G4))
            if (std::fabs(m.p.z + 0.5) <= 1e-9) deep.push_back(m);
        // A closed rectangle needs its start point and four further corners, the last of which
        // repeats the start. That gives more than four moves with the first and last at the same
        // place.
        checks.check(deep.size() > 4 && std::hypot(deep.front().p.x - deep.back().p.x, deep.front().p.y - deep.back().p.y) < 1e-9,
                     "closed contour engraved back to start");
    }
    // The fourth value of the first vertex is its bulge, and a bulge of 1 makes a half circle.
    // From (0, 50) to (20, 50) the centre is (10, 50) and the radius 10, the numbers tested below.
    const std::string Arc = P.addPolyline({V(0, 50, 0, 1), V(20, 50)}, false);
    createOperation(P, "engrave", {Arc}, engrave, false, tools);
    {
        const NCProgram G5 = Mach3::generate(P, P.operations().back(), run);
        const std::vector<Move> f5 = feedMoves(G5);
        checks.check(std::all_of(f5.begin(), f5.end(),
                                 [](const Move& m) {
                                     return std::fabs(std::hypot(m.p.x - 10, m.p.y - 50) - 10) <= 0.01 ||
                                            std::fabs(m.p.y - 50) <= 1e-9;
                                 }),
                     "engraved arc stays on radius");
    }
    Project P2(P.data());
    {
        // The expected counts follow from what was added above: the open line, the rectangle and
        // the arc make three engravings, and drillA and drillB make two canned drillings. A new
        // operation in P changes them.
        int engraves = 0, canned = 0;
        for (const Operation& op : P2.operations()) {
            if (op.kind() == "engrave") ++engraves;
            if (text(op.node(), "DrillingMethod") == "CannedCycle") ++canned;
        }
        checks.check(engraves == 3 && canned == 2, "new operations survive .cb roundtrip");
        checks.check(!P2.operations().empty() && Mach3::generate(P2, P2.operations().front(), run).text == G1.text,
                     "deterministic drilling NC after roundtrip");
    }

    Project Q = Project::blank();
    const std::string K1 = Q.addCircle(V(0, 0), 6);
    const std::string K2 = Q.addCircle(V(30, 40), 6);
    // Each key joins the kind of distance to the id of the anchor circle K1, while the dimension
    // itself is set on K2. The prefixes stand for the direct, horizontal and vertical distance
    // between the centres.
    const std::string link = "link:" + K1, hlink = "hlink:" + K1, vlink = "vlink:" + K1;
    {
        // The distance can be read before one has been set: the centres are 30 and 40 apart along
        // the axes, so the value is 50.
        const auto d = dimensionOption(Q, K2, link);
        checks.check(d && std::fabs(d->value - 50) <= 1e-9, "centre distance read");
    }
    // The direction from K1 to K2 is (0.6, 0.8), so a distance of 100 puts K2 at (60, 80). The 12
    // is the placement offset, which is read back further down.
    setDimension(Q, K2, link, 100, 12);
    checks.check(centreAt(Q, K2, 60, 80) && Q.shape(K1)->center() == V(0, 0, 0, 0), "second object moves along the line, first stays");
    // The steps build on each other. K2 goes from (60, 80) to (25, 80) and then to (25, 10), so
    // the earlier distance of 100 no longer holds and the latest value decides the position.
    setDimension(Q, K2, hlink, 25);
    checks.check(centreAt(Q, K2, 25, 80), "horizontal centre distance keeps Y");
    setDimension(Q, K2, vlink, 10);
    checks.check(centreAt(Q, K2, 25, 10), "vertical centre distance keeps X");
    {
        std::set<std::string> keys;
        std::optional<double> linkOffset;
        // The flag keeps the offset of the first link entry, while the set of keys ignores
        // repeats. If no link is listed the offset stays empty and the comparison with 12 fails.
        bool seenLink = false;
        for (const CADDimension& d : visibleDimensions(Q, K2)) {
            keys.insert(d.key);
            if (d.key == link && !seenLink) {
                seenLink = true;
                linkOffset = d.offset;
            }
        }
        checks.check(keys == std::set<std::string>{link, hlink, vlink} && linkOffset == std::optional<double>(12),
                     "link dimensions shown with placement");
    }
    {
        // The value read is the vertical distance set last, so this shows that both the dimension
        // and the moved position come through saving and loading.
        Project Q2(Q.data());
        bool found = false;
        for (const CADDimension& d : visibleDimensions(Q2, K2))
            if (d.key == vlink) {
                found = std::fabs(d.value - 10) <= 1e-9;
                break;
            }
        checks.check(found, "link dimension .cb roundtrip");
    }
    // The first segment is an arc through its bulge of 0.4. K1 is still at X = 0, so a horizontal
    // distance of 50 must bring this shape's centre to X = 50. The tolerance is wider than the one
    // for the circles.
    const std::string W = Q.addPolyline({V(100, 0, 0, 0.4), V(120, 0), V(120, 10)}, false);
    setDimension(Q, W, hlink, 50);
    {
        const auto c = centrePoint(Q, W);
        checks.check(c && std::fabs(c->x - 50) <= 1e-6, "object with arcs can be positioned");
    }
    {
        // The saved text is taken before the call, so the check needs both the exception and an
        // unchanged project. If no exception comes, refused stays false.
        const std::string before = Q.data();
        bool refused = false;
        try {
            setDimension(Q, K2, link, 0);
        } catch (const CAMError&) {
            refused = Q.data() == before;
        }
        checks.check(refused, "zero distance rejected atomically");
    }
    // The three dimensions on K2 are all keyed to K1, so removing that circle must leave K2 with
    // none. It is done last because the earlier steps need the anchor.
    Q.removeShapes({K1});
    checks.check(visibleDimensions(Q, K2).empty(), "dimension disappears when anchor is deleted");
    return checks.passed();
}

}  // namespace qv
