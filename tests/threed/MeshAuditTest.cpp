// Independent proof of the 3D toolpaths: five generated meshes machined with the default settings plus
// rest machining, every pass measured against the exact triangles, and every program read by rs274.
//
// Needs `rs274` from Debian's linuxcnc-uspace for its last check; skipped, loudly, when it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "nc/Rs274.h"
#include "threed/MeshAudit.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

// Sampling along the feed moves, mm: coarser under the sanitizers, which run many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSampleStep = 1.0;
#else
constexpr double kSampleStep = 0.1;
#endif

// How deep each pass may reach into the mesh, mm. Roughing (its flat tool grown by the allowance) and
// its tip against the exact surface plus the allowance: one relief cell, the grid's own resolution.
// Finishing and rest machining, square to the surface: 0.02 mm on every mesh. Beside a vertical wall the
// relief holds the wall's top within one cell of the centres around its edge, so the samples stay
// outside the edge, and the paths climb before and drop after the jump, so the straight moves between
// them do too.
constexpr double kFinishBound = 0.02;

constexpr const char* kMeshes[] = {"hemisphere", "cone", "step", "vgroove", "thinwall"};

// The end points of the interpreter's feed motions (written to 4 decimals).
std::vector<V> canonicalFeeds(const std::string& canonical) {
    std::vector<V> ends;
    std::stringstream lines(canonical);
    std::string line;
    const std::string call = "STRAIGHT_FEED(";
    while (std::getline(lines, line)) {
        const std::size_t open = line.find(call);
        if (open == std::string::npos) continue;
        const std::vector<double> v = test::callArguments(line, open + call.size() - 1);
        ends.emplace_back(v.at(0), v.at(1), v.at(2));
    }
    return ends;
}

class MeshAudit : public ::testing::TestWithParam<const char*> {};

TEST_P(MeshAudit, PassesStayOnTheExactSurface) {
    const std::string mesh = GetParam();
    const std::vector<test::AuditMesh> meshes = test::auditMeshes();
    const auto audited = std::find_if(meshes.begin(), meshes.end(), [&](const auto& m) { return m.name == mesh; });
    ASSERT_NE(audited, meshes.end());
    const test::MachinedMesh machined = test::machineMesh(audited->mesh);
    const test::ExactDropCutter exact(machined.placed);
    const double cell = machined.relief.cell;
    ASSERT_GE(machined.programs.size(), 2u);
    EXPECT_EQ(test::passOf(machined.programs[0]), "zgrubna");
    EXPECT_EQ(test::passOf(machined.programs[1]), "wykanczajaca");

    for (const NCProgram& program : machined.programs) {
        const std::string pass = test::passOf(program);
        const bool roughing = pass == "zgrubna";
        const test::PassDepths d =
            test::measurePass(exact, program, roughing ? machined.settings.allowance : 0, kSampleStep);
        std::printf("%-10s %-13s %7zu samples  vertical %8.4f mm  normal %7.4f mm  rapid %8.4f mm\n",
                    mesh.c_str(), pass.c_str(), d.samples, d.vertical, d.normal, d.rapid);
        const auto at = [](const V& p) { return " at " + p.string(); };
        EXPECT_GT(d.samples, 0u) << pass;
        if (roughing) {
            EXPECT_LE(d.vertical, cell) << pass << at(d.worstVertical);
            EXPECT_LE(d.normal, cell) << pass << at(d.worstNormal);
        } else {
            EXPECT_LE(d.normal, kFinishBound) << pass << at(d.worstNormal);
        }
        // No rapid move ends where the tool would stand in the mesh.
        EXPECT_LE(d.rapid, 1e-6) << pass << at(d.worstRapid);
    }

    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    // The interpreter reads every program whole and feeds along exactly the audited moves.
    test::TempFolder dir;
    for (const NCProgram& program : machined.programs) {
        const std::string pass = test::passOf(program);
        const test::Rs274Run run = test::runRs274(*rs274, dir.path(), pass, program.text);
        EXPECT_EQ(run.complaint, "") << pass;
        const std::vector<V> feeds = canonicalFeeds(run.canonical);
        std::size_t k = 0;
        for (const Move& m : program.moves) {
            if (m.rapid) continue;
            ASSERT_LT(k, feeds.size()) << pass;
            ASSERT_LE((feeds[k] - m.p).length3(), 1e-4) << pass << " feed " << k;
            ++k;
        }
        EXPECT_EQ(k, feeds.size()) << pass;
    }
}

// Finishing rows between the grid's rows: a step-over finer than the cell (0.3 mm on a 0.5 mm grid of
// a mesh, 0.1 mm on a 0.25 mm surface grid) runs exactly that far apart, each pass of XY, and stays on
// the exact surface within the finishing bound, or as closely as rows on the grid's own rows do where
// the coarse grid itself allows less (the hemisphere's flanks on 0.5 mm cells). The surface's own exact
// triangles are its cell centres joined (Relief::triangles).
TEST(MeshAudit, FinishingBetweenGridRowsStaysOnTheExactSurface) {
    const std::vector<test::AuditMesh> meshes = test::auditMeshes();
    const auto mesh = [&](const std::string& name) {
        return std::find_if(meshes.begin(), meshes.end(), [&](const auto& m) { return m.name == name; })->mesh;
    };
    const Relief wave = test::grid(120, 120, 0.25, [](double x, double y) { return -3 + std::sin(x / 2) * std::cos(y / 3); });
    const struct {
        std::string name;
        std::vector<Tri3> placed;  // empty: the surface below
        double cell;
        double step;
    } cases[] = {
        {"hemisphere", MeshPlacement{}.apply(STLFile::parse(STLFile::binary(mesh("hemisphere")))), 0.5, 0.3},
        {"step", MeshPlacement{}.apply(STLFile::parse(STLFile::binary(mesh("step")))), 0.5, 0.3},
        {"thinwall", MeshPlacement{}.apply(STLFile::parse(STLFile::binary(mesh("thinwall")))), 0.5, 0.3},
        {"surface", {}, 0.25, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Relief relief = c.placed.empty() ? wave : Relief::fromMesh(c.placed, c.cell);
        ASSERT_EQ(relief.cell, c.cell);
        const std::vector<Tri3> exactMesh = c.placed.empty() ? wave.triangles(-10) : c.placed;
        const test::ExactDropCutter exact(exactMesh);
        const auto finished = [&](double step) {
            Machining3DSettings s;
            s.roughing = false;
            s.finishStepOver = step;
            s.direction = "XY";
            return Machining3D::generate(relief, s, "audit");
        };
        const std::vector<NCProgram> programs = finished(c.step);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_NE(programs[0].text.find(std::string("(Wykanczajaca: kierunek XY, krok ") + (c.step == 0.3 ? "0.3" : "0.1") + " mm)"),
                  std::string::npos);
        // The same grid finished along its own rows: how closely the grid itself lets the tool follow.
        const test::PassDepths onGrid = test::measurePass(exact, finished(c.cell).front(), 0, kSampleStep);
        const test::PassDepths d = test::measurePass(exact, programs[0], 0, kSampleStep);
        std::printf("%-10s step %.1f on %.2f: %7zu samples  normal %7.4f mm (on the grid's rows %7.4f mm)  rapid %8.4f mm\n",
                    c.name.c_str(), c.step, c.cell, d.samples, d.normal, onGrid.normal, d.rapid);
        EXPECT_LE(d.normal, std::max(kFinishBound, onGrid.normal) + 1e-4) << " at " << d.worstNormal.string();
        EXPECT_LE(d.rapid, 1e-6) << " at " << d.worstRapid.string();
        // The rows of each pass: the coordinate of feed moves along X (then along Y), neighbours one
        // step-over apart but for the last cell centre.
        for (const bool alongX : {true, false}) {
            std::set<double> rows;
            for (std::size_t i = 1; i < programs[0].moves.size(); ++i) {
                const Move& m = programs[0].moves[i];
                const V& from = programs[0].moves[i - 1].p;
                if (m.rapid) continue;
                if (alongX && m.p.y == from.y && m.p.x != from.x) rows.insert(m.p.y);
                if (!alongX && m.p.x == from.x && m.p.y != from.y) rows.insert(m.p.x);
            }
            ASSERT_GE(rows.size(), 3u);
            const double last = (alongX ? relief.maxY() : relief.maxX()) - relief.cell / 2;
            for (auto it = std::next(rows.begin()); it != rows.end(); ++it)
                if (std::abs(*it - last) > 1e-9) {
                    EXPECT_NEAR(*it - *std::prev(it), c.step, 1e-9) << *it;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshAudit, ::testing::ValuesIn(kMeshes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace qv
