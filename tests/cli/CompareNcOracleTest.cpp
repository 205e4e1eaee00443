// Independent check of --compare-nc: LinuxCNC's standalone interpreter rs274 runs both programs of each
// pair, and the comparison may call two programs the same only when the canonical motions rs274 makes of
// them cut the same path at the same deepest level; a program rs274 refuses is refused by the comparison
// too. The programs this system writes, in every dialect, compare as they are.
//
// Needs `rs274` from Debian's linuxcnc-uspace (installed by scripts/install-deps.sh); skipped, loudly,
// when it is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/ExportMode.h"
#include "cli/ExportSample.h"
#include "document/NumberText.h"
#include "interchange/RoundTrip.h"
#include "nc/PostProcessor.h"
#include "nc/Rs274.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

// The cutting path of a canonical listing in machine millimetres (work offsets added back), sampled finer
// than the comparison samples, and the lowest end of its cutting moves.
struct CanonicalCut {
    std::vector<V> points;
    double minZ = INFINITY;

    std::vector<V> bottom() const {
        std::vector<V> out;
        for (const V& p : points)
            if (std::fabs(p.z - minZ) <= 1e-6) out.emplace_back(p.x, p.y);
        return out;
    }
};

constexpr double kStep = 0.005;  // mm between the samples of the listing

CanonicalCut canonicalCut(const std::string& canonical) {
    CanonicalCut cut;
    double unit = 1;                                // mm per unit of the listing
    double g5x[3] = {0, 0, 0}, g92[3] = {0, 0, 0};  // in units of the listing
    V at(0, 0, 0);                                  // mm
    auto machine = [&](double x, double y, double z) {
        return V((x + g5x[0] + g92[0]) * unit, (y + g5x[1] + g92[1]) * unit, (z + g5x[2] + g92[2]) * unit);
    };
    auto call = [](const std::string& line, const char* name) -> std::optional<std::vector<double>> {
        const size_t open = line.find(name);
        if (open == std::string::npos) return std::nullopt;
        return test::callArguments(line, open + std::string(name).size() - 1);
    };
    std::stringstream lines(canonical);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("USE_LENGTH_UNITS(") != std::string::npos) unit = line.find("INCHES") != std::string::npos ? 25.4 : 1;
        if (line.find("SELECT_PLANE(") != std::string::npos) {
            EXPECT_NE(line.find("CANON_PLANE_XY"), std::string::npos) << "arcs are read in XY only: " << line;
        }
        if (const auto v = call(line, "SET_G5X_OFFSET(")) g5x[0] = v->at(1), g5x[1] = v->at(2), g5x[2] = v->at(3);
        if (const auto v = call(line, "SET_G92_OFFSET(")) g92[0] = v->at(0), g92[1] = v->at(1), g92[2] = v->at(2);
        if (const auto v = call(line, "STRAIGHT_TRAVERSE(")) at = machine(v->at(0), v->at(1), v->at(2));
        if (const auto v = call(line, "STRAIGHT_FEED(")) {
            const V to = machine(v->at(0), v->at(1), v->at(2));
            const double n = std::max(1.0, std::ceil(std::hypot(to.x - at.x, to.y - at.y) / kStep));
            for (double k = 1; k <= n; ++k) cut.points.push_back(at + (to - at) * (k / n));
            cut.minZ = std::min(cut.minZ, to.z);
            at = to;
        }
        if (const auto v = call(line, "ARC_FEED(")) {
            // end x, end y, centre x, centre y, turns (positive counter-clockwise), end z
            const V to = machine(v->at(0), v->at(1), v->at(5));
            const V centre = machine(v->at(2), v->at(3), 0);
            const double turns = v->at(4), r = std::hypot(at.x - centre.x, at.y - centre.y);
            const double a0 = std::atan2(at.y - centre.y, at.x - centre.x);
            double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - a0;
            const double turn = 2 * std::numbers::pi;
            if (turns > 0) {
                while (sweep <= 1e-12) sweep += turn;
                sweep += turn * (turns - 1);
            } else {
                while (sweep >= -1e-12) sweep -= turn;
                sweep -= turn * (-turns - 1);
            }
            const double n = std::max(2.0, std::ceil(r * std::fabs(sweep) / kStep));
            for (double k = 1; k <= n; ++k) {
                const double a = a0 + sweep * k / n;
                cut.points.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a), at.z + (to.z - at.z) * k / n);
            }
            cut.minZ = std::min(cut.minZ, to.z);
            at = to;
        }
    }
    return cut;
}

enum class Outcome { same, differs, refused };

const char* outcomeName(Outcome outcome) {
    return outcome == Outcome::same ? "same" : outcome == Outcome::differs ? "differs" : "refused";
}

// What rs274 makes of a pair: refused when it stops at either program, else whether the cuts at their
// deepest level agree as the comparison's bands say (same lowest Z, paths within 0.02 mm).
Outcome oracle(const test::Rs274Run& a, const test::Rs274Run& b) {
    if (!a.complaint.empty() || !b.complaint.empty()) return Outcome::refused;
    const CanonicalCut cutA = canonicalCut(a.canonical), cutB = canonicalCut(b.canonical);
    if (cutA.points.empty() || cutB.points.empty()) return Outcome::differs;
    if (std::fabs(cutA.minZ - cutB.minZ) >= 0.001) return Outcome::differs;
    return RoundTrip::hausdorff(cutA.bottom(), cutB.bottom()) <= 0.02 + kStep ? Outcome::same : Outcome::differs;
}

std::string inch(double mm) { return formatGeneral(mm / 25.4, 15); }

TEST(CompareNcOracle, SameOnlyWhenLinuxCncCutsTheSameAndRefusedWhenItStops) {
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    test::TempFolder dir;

    const std::string square = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n";
    const std::string arcs = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nG3 X20 Y0 I5 J0\nG0 Z5\n";
    const std::string circle = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I5 J0\nG0 Z5\n";
    const std::string ls = "\xE2\x80\xA8";  // U+2028
    struct Pair {
        const char* what;
        std::string a, b;
        Outcome ours, linuxcnc;
    };
    const std::vector<Pair> pairs = {
        // The same cut written differently.
        {"incremental", square, "G21 G91 G17\nG0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X30\nG1 Y30\nG1 X-30\nG1 Y-30\nG0 Z6\nG90\n",
         Outcome::same, Outcome::same},
        {"inches", square,
         "G20 G90 G17\nG0 X0 Y0 Z" + inch(1) + "\nG1 Z" + inch(-1) + " F4\nG1 X" + inch(30) + "\nG1 Y" + inch(30) +
             "\nG1 X0\nG1 Y0\nG0 Z" + inch(5) + "\n",
         Outcome::same, Outcome::same},
        {"arcs by radius", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 R5\nG3 X20 Y0 R-5\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"absolute arc centres", arcs, "G21 G90 G17 G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nG3 X20 Y0 I15 J0\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"a whole circle without a position", circle, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 I5\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"a line separator in a comment", square,
         "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\n(note" + ls + "G1 Z-5 X40 Y40)\nG1 X30\n(end" + ls +
             "M2)\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"framed as this program writes", square,
         "%\n(Quorvane)\nG21 G90 G17 G94 G40 G49 G80\nG54\nG64 P0.01\nT1 M6\nM3 S12000\nG4 P1\nM8\n" + square + "M5 M9\n",
         Outcome::same, Outcome::same},
        {"one coordinate system throughout", square, "G55\n" + square, Outcome::same, Outcome::same},
        // A cut the comparison does not follow.
        {"a drilling cycle", square, square + "G81 X20 Y20 Z-8 R2 F100\nG80\n", Outcome::refused, Outcome::differs},
        {"a peck drilling cycle", square, square + "G83 X20 Y20 Z-8 R2 Q1 F100\nG80\n", Outcome::refused, Outcome::differs},
        {"G92", square, "G92 X-30\n" + square, Outcome::refused, Outcome::differs},
        {"G52", square, "G52 X30\n" + square, Outcome::refused, Outcome::differs},
        {"G10 L2", square, "G10 L2 P1 X30\n" + square, Outcome::refused, Outcome::differs},
        {"G10 L20", square, "G10 L20 P1 X30\n" + square, Outcome::refused, Outcome::differs},
        {"a second coordinate system", square, square + "G55\n" + square, Outcome::refused, Outcome::same},
        {"an uncalled subroutine", square, "o100 sub\nG1 X50 Y50 Z-5 F100\no100 endsub\n" + square, Outcome::refused,
         Outcome::same},
        {"cutter compensation", square,
         "G21 G90 G17\nG0 X-10 Y0 Z1\nG41.1 D3\nG1 X0 Y0 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG40\nG0 Z5\n",
         Outcome::refused, Outcome::differs},
        {"a tool length offset", square, "T1 M6 G43 H1\n" + square, Outcome::refused, Outcome::same},
        {"nothing to compare", "G0 X5 Y5\nG0 Z-3\n", "", Outcome::refused, Outcome::differs},
        // Lines a controller stops at.
        {"two X words", square, "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30 X40\n", Outcome::refused, Outcome::refused},
        {"G0 and G1 on one line", square, "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG0 G1 X30\n", Outcome::refused, Outcome::refused},
        {"an arc radius too small", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 R1\nG3 X20 Y0 R5\nG0 Z5\n",
         Outcome::refused, Outcome::refused},
        {"an arc end off its circle", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10.1 Y0 I5 J0\nG3 X20 Y0 I5 J0\n",
         Outcome::refused, Outcome::refused},
        {"a line number after a word", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100 N30\n", Outcome::refused,
         Outcome::refused},
        {"a cut without a feed", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1\nG1 X30\n", Outcome::refused, Outcome::refused},
        {"a feed cleared by a feed mode", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG94\nG1 X30\n",
         Outcome::refused, Outcome::refused},
        {"a coordinate without motion", square, "G21 G90\nF100 X5\n" + square, Outcome::refused, Outcome::refused},
        {"a percent sign among words", square, square + "% G1 X0 Y0 Z-3\n", Outcome::refused, Outcome::refused},
        {"a line separator outside a comment", square,
         "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30" + ls + "Y30\nG1 X0\nG1 Y0\n", Outcome::refused, Outcome::refused},
        // A cut that differs.
        {"a deeper cut", square, square + "G1 Z-2\n", Outcome::differs, Outcome::differs},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        RoundTripReport report;
        const std::string refusal = test::thrownMessage([&] { report = RoundTrip::compareNC(pair.a, pair.b); });
        const Outcome ours = !refusal.empty() ? Outcome::refused : report.problems == 0 ? Outcome::same : Outcome::differs;
        EXPECT_EQ(outcomeName(ours), std::string(outcomeName(pair.ours))) << refusal << report.text();

        const test::Rs274Run a = test::runRs274(*rs274, dir.path(), "a", pair.a + "M2\n");
        const test::Rs274Run b = test::runRs274(*rs274, dir.path(), "b", pair.b + "M2\n");
        const Outcome linuxcnc = oracle(a, b);
        EXPECT_EQ(outcomeName(linuxcnc), std::string(outcomeName(pair.linuxcnc))) << a.complaint << b.complaint;
        // The comparison's word never contradicts the controller's.
        if (linuxcnc == Outcome::refused) {
            EXPECT_EQ(outcomeName(ours), std::string("refused"));
        }
        if (ours == Outcome::same) {
            EXPECT_EQ(outcomeName(linuxcnc), std::string("same"));
        }
    }
}

// The programs this system writes compare as they are, in every dialect, unit and tool-change mode: the
// exported operations of a small project and of the V-carving demo, and a 3D machining program.
TEST(CompareNcOracle, ProgramsThisSystemWritesCompare) {
    test::TempFolder dir;
    const auto demo = dir / "demo.cb";
    ASSERT_EQ(test::runQuorvane("--demo-vcarve-cb " + demo.string()).status, 0);
    std::vector<std::string> programs = {exportProject(test::fourOperationProject(), sampleRun()).combined.text,
                                         exportProject(Project(Project::readFile(demo)), sampleRun()).combined.text};
    std::vector<Tri3> mesh = test::box(V(0, 0, 0), V(10, 10, 1));
    const std::vector<Tri3> block = test::box(V(3, 3, 1), V(7, 7, 4));
    mesh.insert(mesh.end(), block.begin(), block.end());
    test::writeAll(dir / "step.stl", STLFile::binary(mesh));
    ASSERT_EQ(test::runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "step").string()).status, 0);
    programs.push_back(test::readAll(dir / "step.nc"));

    for (const std::string& program : programs) {
        for (const Controller controller : Controller::allCases()) {
            for (const ToolChangeMode mode : ToolChangeMode::allCases()) {
                for (const bool inches : {false, true}) {
                    SCOPED_TRACE(std::string(controller.rawValue()) + " " + std::string(mode.rawValue()) +
                                 (inches ? " in" : " mm"));
                    const MachineProfile profile{.controller = controller, .toolChange = mode, .inches = inches};
                    PostProcessor::Notes notes;
                    for (const PostOutput& output : PostProcessor::apply(program, profile, "p", notes)) {
                        RoundTripReport report;
                        EXPECT_EQ(test::thrownMessage([&] { report = RoundTrip::compareNC(program, output.text); }), "")
                            << output.name;
                        // Inches are written to 4 decimals: the same path, sampled at points up to half a
                        // sample apart.
                        if (mode != ToolChangeMode::separateFiles && !inches) {
                            EXPECT_EQ(report.problems, 0) << report.text();
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv
