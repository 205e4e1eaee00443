// The built-in self-test of rest machining: a groove too narrow for the finishing ball.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "document/Project.h"
#include "nc/StockSimulation.h"
#include "platform/selftest/SelfTestChecks.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/selftest/Machining3DSelfTests.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// How far the stock stands above the groove's bottom within w of its centre line X = 15 (0 when nowhere).
double band(const StockHeightmap& map, double w) {
    // Adding 1.5 measures from the slot floor at z = -1.5, so a cell at -0.125 counts as 1.375 and
    // one cut below the floor counts as 0. Keep w under 0.6, or the uncut top at z = 0 enters the
    // result as 1.5.
    double most = 0;
    for (std::int64_t iy = 0; iy < map.ny; ++iy)
        for (std::int64_t ix = 0; ix < map.nx; ++ix) {
            const double x = map.minX + map.cell * (static_cast<double>(ix) + 0.5);
            if (std::fabs(x - 15) <= w) most = std::max(most, map.height(ix, iy) + 1.5);
        }
    return most;
}

}  // namespace

std::int64_t runRestMachiningTests() {
    SuiteChecks checks("Resztki", "Resztki: ");

    Relief groove;
    groove.cell = 0.05;
    groove.nx = 600;
    groove.ny = 400;
    groove.z.assign(600 * 400, 0.0f);
    // Columns 288 to 311 pass, with centres from 14.425 to 15.575, so the slot is 24 cells or 1.2
    // mm wide.
    for (int row = 0; row < groove.ny; ++row)
        for (int column = 0; column < groove.nx; ++column)
            if (std::fabs((column + 0.5) * 0.05 - 15) < 0.6) groove.z[static_cast<std::size_t>(row) * 600 + column] = -1.5f;

    // Roughing is off so that the finishing pass is programs[0] and the rest pass programs[1]; the
    // simulations and checks below rely on that order.
    Machining3DSettings s;
    s.roughing = false;
    s.finishDiameter = 3;
    s.finishBall = true;
    s.finishStepOver = 0.3;
    s.rest = true;
    s.restTool = 10;
    s.restDiameter = 1;
    s.restBall = true;
    s.restStepOver = 0.1;
    s.restStepDown = 0.5;
    s.restThreshold = 0.05;

    const std::vector<NCProgram> programs = Machining3D::generate(groove, s, "rowek");
    const StockSimulation::Rect rect{0, 0, 30, 20};
    // Both simulations get the same arguments apart from the program list, so a difference between
    // the two maps comes from the rest program.
    const StockHeightmap finished = StockSimulation::run({programs.at(0)}, 3, 0, 90, sampleRun(), 400'000, rect);
    const StockHeightmap full = StockSimulation::run(programs, 3, 0, 90, sampleRun(), 400'000, rect);
    const Machining3D::Quality afterFinish = Machining3D::quality(finished, groove);
    const Machining3D::Quality afterRest = Machining3D::quality(full, groove);

    checks.check(programs.size() == 2 && programs[1].toolNumber == 10 && programs[1].text.find("resztki") != std::string::npos,
                 "rest program follows the finishing pass");
    // A ball of radius 1.5 resting on edges 0.6 from its axis sinks 1.5 - sqrt(2.25 - 0.36), about
    // 0.125 mm, which leaves about 1.375 mm in the slot.
    checks.check(afterFinish.maxLeft > 1,
                 "3 mm ball cannot reach the slot bottom (" + shortestText(afterFinish.maxLeft) + ")");
    const double before = band(finished, 0.1), after = band(full, 0.1);
    checks.check(before > 1 && after < 0.05, "slot bottom cleared (" + shortestText(before) + " → " + shortestText(after) + ")");
    // The 0.5 radius ball can shift 0.1 off centre before it meets a wall. A point 0.5 off centre
    // is then 0.4 from its axis, where the ball stands 0.5 - sqrt(0.25 - 0.16) = 0.2 above the
    // floor, just inside the 0.25 limit.
    const double fillet = band(full, 0.5);
    checks.check(afterRest.meanLeft < 0.3 * afterFinish.meanLeft && fillet < 0.25,
                 "near the walls only the tool-radius fillet remains (" + shortestText(fillet) + ")");
    checks.check(afterRest.gouge < 0.06 && full.rapidsInMaterial == 0, "no gouge, no rapids through material");

    const std::vector<Move>& rest = programs.back().moves;
    checks.check(std::all_of(rest.begin(), rest.end(), [](const Move& m) { return m.rapid || std::fabs(m.p.x - 15) <= 2.4; }),
                 "small tool works only around the slot");
    std::set<long long> depths;
    // Depths are kept as whole thousandths of a millimetre so that a layer can be looked up
    // exactly, -0.5 as -500. The set is ascending, so its first entry is the deepest cut.
    for (const Move& m : rest) {
        const long long z = std::llround(m.p.z * 1000);
        if (!m.rapid && z < -10) depths.insert(z);
    }
    checks.check(depths.count(-500) && depths.count(-1000) && !depths.empty() && *depths.begin() <= -1450,
                 "slot cleared in 0,5 mm steps");

    Relief flat;
    flat.cell = 0.1;
    flat.nx = flat.ny = 100;
    flat.z.assign(100 * 100, -1.0f);
    // The finishing ball shrinks to 1.5 mm but stays larger than the 1 mm rest tool, so the
    // settings remain valid and only the lack of leftover stock can drop the second program.
    Machining3DSettings flatSettings = s;
    flatSettings.finishDiameter = 1.5;
    checks.check(Machining3D::generate(flat, flatSettings, "płasko").size() == 1,
                 "no rest program when the previous tool reached everything");

    // Equal diameters are the boundary case: the rest tool must be strictly smaller.
    Machining3DSettings equal = s;
    equal.finishDiameter = 3;
    equal.restDiameter = 3;
    checks.rejects("rest tool must be smaller than the previous one", [&] { equal.validate(); });

    Project project = Project::blank();
    ReliefCache reliefs;
    const std::int64_t id =
        addModel3D(project, reliefs, "stl", "m", STLFile::binary(box3(V(0, 0, 0), V(10, 10, 2))),
                   {{"scale", "1"}, {"up", "Z"}, {"x", "0"}, {"y", "0"}, {"top", "0"}});
    setMachining3D(project, s, id);
    const Project reloaded(project.data());
    checks.check(machining3D(reloaded, id) == s, "rest settings survive save/load");
    return checks.passed();
}

}  // namespace qv
