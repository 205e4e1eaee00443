// The built-in self-test of V-carving.
#include "camsetup/selftest/VCarveSelfTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "camsetup/TextOutline.h"
#include "camsetup/VCarve.h"
#include "document/TextList.h"
#include "nc/StockSimulation.h"
#include "platform/selftest/SelfTestChecks.h"
#include "nc/StampBatch.h"
#include "nc/selftest/ProgramProbes.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using VCarve::Ring;

// Tool 0, a 90° bit of 20 mm and a 0.1 mm step; everything else as for a new job.
VCarveSettings baseSettings() {
    VCarveSettings s;
    s.tool = 0;
    s.angle = 90;
    s.diameter = 20;
    s.step = 0.1;
    return s;
}

// The greatest distance to the outline is 5 mm, along the centre line from (5, 5) to (15, 5). A
// 90° bit cuts as deep as it is far from the outline, because tan 45° is 1, so distances here
// serve directly as expected depths.
const Ring rectangle{V(0, 0), V(20, 0), V(20, 10), V(0, 10)};

// Distance from a point inside the rectangle to its outline.
double rectangleDistance(double x, double y) { return std::min({x, 20 - x, y, 10 - y}); }

bool insideRectangle(double x, double y) { return x > 0 && x < 20 && y > 0 && y < 10; }

// The first point is not repeated at the end. The polygon is inscribed: with radius 10 and 180
// points its edges run at most about 0.0015 mm inside the true circle, far below the tolerances
// used on it.
Ring circle(double radius, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        ring.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return ring;
}

StockHeightmap simulate(const NCProgram& program, double thickness) {
    return StockSimulation::run({program}, thickness, 1, 90, sampleRun(), 300000);
}

// Ids "1", "2", ... for outlines that are no drawing objects.
std::vector<std::string> numbered(size_t count) {
    std::vector<std::string> ids;
    for (size_t i = 1; i <= count; ++i) ids.push_back(std::to_string(i));
    return ids;
}

}  // namespace

std::int64_t runVCarveTests() {
    SuiteChecks checks("V-carve", "V-carve: ", "V-carve: ");
    const VCarveSettings base = baseSettings();

    const NCProgram full = VCarve::generate({rectangle}, {"1"}, base, "prostokąt", sampleRun());
    checks.check(std::fabs(deepestFeed(full) + 5) <= 0.06, "90° bit: deepest = half width (5 mm)");

    bool withinWalls = true;
    // Rapids are left out here because they may cross the outline above the stock; the simulation
    // below judges them by rapidsInMaterial.
    for (const Move& m : full.moves) {
        if (m.rapid) continue;
        const double x = m.p.x, y = m.p.y;
        const bool inside = x >= -1e-6 && x <= 20 + 1e-6 && y >= -1e-6 && y <= 10 + 1e-6;
        // At depth d a 90° cone is d wide to each side at the surface, so going deeper than the
        // distance to the outline would cut past it. At (3, 5) the distance is 3: z = -3.005
        // passes, z = -3.02 fails.
        withinWalls = withinWalls && inside && -m.p.z <= rectangleDistance(x, y) + 0.01;
    }
    checks.check(withinWalls, "tool centre never deeper than its distance to the outline");

    const StockHeightmap stock = simulate(full, 8);
    double overcut = 0, ridge = 0;
    for (std::int64_t iy = 0; iy < stock.ny; ++iy) {
        for (std::int64_t ix = 0; ix < stock.nx; ++ix) {
            const double x = cellCentre(stock.minX, stock.cell, ix), y = cellCentre(stock.minY, stock.cell, iy);
            const bool inside = insideRectangle(x, y);
            // The ideal surface is 0 outside and minus the distance inside, so -4 at (4, 5). A
            // height of -4.02 there gives an overcut of 0.02, and -3.9 a ridge of 0.1. Both maxima
            // start at 0, so an error in one direction never offsets the other.
            const double ideal = inside ? -rectangleDistance(x, y) : 0;
            const double h = stock.height(ix, iy);
            overcut = std::max(overcut, ideal - h);
            if (inside) ridge = std::max(ridge, h - ideal);
        }
    }
    checks.check(overcut <= 0.06, "no cut outside the V walls (" + shortestText(overcut) + ")");
    checks.check(ridge < 0.12, "walls and centre within ridge tolerance (" + shortestText(ridge) + ")");
    checks.check(stock.rapidsInMaterial == 0, "no rapids in material");

    // With the depth capped at 2 mm the walls should end 2 mm inside the outline. The point (1, 5)
    // lies on the left wall above the floor, so it must still be at -1.
    VCarveSettings flat = base;
    flat.maxDepth = 2;
    const NCProgram flatProgram = VCarve::generate({rectangle}, {"1"}, flat, "płaskie dno", sampleRun());
    const StockHeightmap flatStock = simulate(flatProgram, 8);
    // The flat-bottom loops end 4.85 mm inside (the next level is empty), so the centre line (10, 5) stays
    // at about -1.85 on the V flank; (10, 4.85) lies on the innermost loop. There the grid alone moves the
    // surface by up to about half a cell: at most 0.03 mm on this grid, 0.05 mm down to 100,000 cells.
    checks.check(std::fabs(deepestFeed(flatProgram) + 2) <= 1e-9 &&
                     std::fabs(flatStock.surface(10, 4.85) + 2) <= 0.06 && std::fabs(flatStock.surface(1, 5) + 1) <= 0.12,
                 "max depth gives a flat bottom, walls unchanged");

    // Here maxDepth 0 sets no cap, which leaves the cone: half of 3 mm divided by tan 45° is 1.5
    // mm.
    VCarveSettings small;
    small.diameter = 3;
    small.angle = 90;
    small.maxDepth = 0;
    checks.check(std::fabs(small.depthLimit() - 1.5) <= 1e-9, "depth limited by the bit's cone (D3, 90° → 1,5 mm)");

    VCarveSettings stepped = base;
    stepped.stepDown = 2;
    const NCProgram steppedProgram = VCarve::generate({rectangle}, {"1"}, stepped, "przejścia", sampleRun());
    // Depths are rounded to a micrometre because count() compares doubles exactly. The set is
    // sorted ascending, so its first entry is the deepest cut.
    std::set<double> depths;
    for (const Move& m : steppedProgram.moves)
        if (!m.rapid) depths.insert(std::round(m.p.z * 1000) / 1000);
    checks.check(depths.count(-2) && depths.count(-4) && !depths.empty() && *depths.begin() <= -4.9,
                 "step-down passes at −2, −4, then full depth");

    // Half the width over tan 30° is 5 / 0.577 = 8.66 mm. The 12 mm bit's cone reaches about 10.39
    // mm, so the width decides the depth.
    VCarveSettings sixty = base;
    sixty.angle = 60;
    sixty.diameter = 12;
    const NCProgram sixtyProgram = VCarve::generate({rectangle}, {"1"}, sixty, "60", sampleRun());
    checks.check(std::fabs(deepestFeed(sixtyProgram) + std::min(sixty.depthLimit(), 8.660254037844389)) <= 0.1,
                 "60° bit goes deeper for the same width");

    // The band between the radii 10 and 6 is 4 mm wide, so its middle at radius 8 is 2 mm from
    // both circles.
    const NCProgram ring = VCarve::generate({circle(10, 180), circle(6, 180)}, {"1", "2"}, base, "O", sampleRun());
    const StockHeightmap ringStock = simulate(ring, 5);
    checks.check(std::fabs(ringStock.surface(0, 0)) <= 1e-6 && std::fabs(ringStock.surface(8, 0) + 2) <= 0.12,
                 "hole stays an island; band carved 2 mm deep");

    // Searching for "e-" catches small coordinates written in scientific notation, such as 1e-05,
    // which is not a G-code number.
    checks.check(contains(ring.text, "G64") && ring.text.ends_with("M30\n") && !contains(ring.text, "e-"),
                 "V-carve G-code");

    const std::vector<TextOutline::Ring> letters = TextOutline::rings("AO", "Helvetica", 10, V(5, 5));
    checks.check(letters.size() > 3,
                 "letters A and O give outer contours and holes (" + std::to_string(letters.size()) + ")");

    // The baseline is at y = 5, so 10 mm capitals end near 15. The tolerances leave room for the
    // round O, which usually overshoots both lines slightly.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxY = -minX;
    for (const TextOutline::Ring& r : letters) {
        for (const V& p : r) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    checks.check(std::fabs(maxY - 15) <= 0.6 && minY > 4.4 && minX >= 4.5, "cap height 10 mm on the baseline");

    checks.check(VCarve::generate(letters, numbered(letters.size()), base, "tekst", sampleRun()).moves.size() > 100, "text V-carved");

    checks.rejects("empty text rejected", [] { TextOutline::rings("   ", "Helvetica", 10, V(5, 5)); });
    // The header states this count, so adding or removing a check changes the number there too.
    return checks.passed();
}

}  // namespace qv
