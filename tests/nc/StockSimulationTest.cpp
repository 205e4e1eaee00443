// Stock simulation: bounds, deepest cut, cutter choice, argument checks and whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "TestSupport.h"
#include "nc/StockMesh.h"
#include "nc/StockSimulation.h"
#include "tools/ToolLibrary.h"
#include "cam/MoveTestSupport.h"

namespace qv {
namespace {

namespace Sim = StockSimulation;

using test::feed;
using test::rapid;

// These tests build small NC programs from rapid and feed moves and compare what the simulation
// returns with values worked out by hand. program() wraps a move list together with tool data,
// slot() builds the cut reused by several tests, and runError() turns a refused run into its
// message, or an empty string when the run goes through. The smaller steps (bounds, deepest cut,
// cutter choice) are tested alone first, then run() is tested as a whole through the height field
// it returns. Expected numbers follow from the default 4 mm cutter, so a changed default shifts
// them.
NCProgram program(std::vector<Move> moves, std::optional<double> diameter = 4,
                  std::optional<std::string> profile = "EndMill", std::optional<double> vAngle = std::nullopt,
                  std::optional<int> toolNumber = std::nullopt) {
    NCProgram p;
    p.moves = std::move(moves);
    p.toolDiameter = diameter;
    p.toolProfile = std::move(profile);
    p.vAngle = vAngle;
    p.toolNumber = toolNumber;
    return p;
}

// A slot along X at Y 5 from X 0 to 20 and the retract.
NCProgram slot(double z, std::optional<double> diameter = 4) {
    // Three feed moves: the plunge, 20 mm along X, then 5 mm along Y. The cuttingMoves count and
    // the bounds expected below rest on this shape.
    return program({rapid(0, 5, 5), feed(0, 5, z), feed(20, 5, z), feed(20, 10, z), rapid(20, 10, 5)}, diameter);
}

std::string runError(const std::vector<NCProgram>& programs, double thickness, double vAngle,
                     std::optional<Sim::Rect> stock = std::nullopt) {
    // The margin is fixed at 0 and the budget at 400000, so a message can come only from the
    // programs, thickness, angle or stock rectangle under test.
    return test::thrownMessage([&] { Sim::run(programs, thickness, 0, vAngle, sampleRun(), 400000, stock); });
}

TEST(StockSimulation, BoundsCoverFeedTargetsWithMarginAndRadius) {
    const NCProgram p = program({rapid(-50, -50, 5), feed(0, 0, -1), feed(20, 10, -1), rapid(90, 90, 5)}, 4);
    // The feed targets span 0 to 20 by 0 to 10. Radius 2 plus margin 3 widens that by 5 on each
    // side, while the rapids at -50 and 90 are left out.
    EXPECT_EQ(Sim::bounds({p}, 3), (Sim::Rect{-5, -5, 25, 15}));
    // A negative margin counts as zero, so the radius of 2 alone remains.
    EXPECT_EQ(Sim::bounds({p}, -7), (Sim::Rect{-2, -2, 22, 12}));
    // The largest radius of all programs counts, even one without feed moves.
    const NCProgram big = program({rapid(0, 0, 5)}, 10);
    EXPECT_EQ(Sim::bounds({p, big}, 0), (Sim::Rect{-5, -5, 25, 15}));
    // Without a feed target there is no rectangle to give, even though the program has a tool.
    EXPECT_FALSE(Sim::bounds({big}, 3));
    EXPECT_FALSE(Sim::bounds({}, 3));
}

TEST(StockSimulation, DeepestCut) {
    // The rapid to Z -9 is ignored, so the feed to Z -6 decides, and the depth comes back as a
    // positive number.
    EXPECT_EQ(Sim::deepestCut({program({feed(0, 0, -2), rapid(1, 1, -9), feed(2, 2, -6)})}), 6);
    // Feeds at or above Z 0 cut nothing, and the depth does not turn negative.
    EXPECT_EQ(Sim::deepestCut({program({feed(0, 0, 2), feed(2, 2, 0)})}), 0);
    EXPECT_EQ(Sim::deepestCut({}), 0);
}

TEST(StockSimulation, CutterFollowsTheProgramsTool) {
    // Tool 7 is a 45 degree V cutter, tool 3 a flat end mill.
    ToolEntry vBit, flat;
    vBit.number = 7;
    vBit.profile = "VCutter";
    vBit.diameter = 6;
    vBit.vAngle = 45;
    flat.number = 3;
    flat.profile = "EndMill";
    flat.diameter = 6;
    const ToolSnapshot library(std::make_shared<const std::vector<ToolEntry>>(std::vector<ToolEntry>{flat, vBit}));
    const ToolSnapshot samples = sampleTools();
    struct Case {
        const char* name;
        NCProgram program;
        // The angle expected back. It is empty unless the profile is exactly "VCutter", even where
        // the program carries an angle of its own.
        std::optional<double> vAngle;
        bool ball;
    };
    // The first three cases fix the order of sources for a V angle: the program's own, then the
    // library tool with its number, then the run's 90. Tool 3 is found but is an end mill without
    // an angle, so the run's angle is used.
    const Case cases[] = {
        {"own V angle wins", program({}, 6, "VCutter", 60.0, 7), 60, false},
        {"library by number", program({}, 6, "VCutter", std::nullopt, 7), 45, false},
        {"run's angle", program({}, 6, "VCutter", std::nullopt, 3), 90, false},
        {"ball nose", program({}, 6, "BallNose", 30.0), std::nullopt, true},
        {"drill is flat", program({}, 6, "Drill"), std::nullopt, false},
        {"no profile", program({}, 6, std::nullopt, 30.0), std::nullopt, false},
        {"profiles are case-sensitive", program({}, 6, "vcutter", 30.0), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tool = Sim::cutter(c.program, 90, library);
        // A fatal check, because the lines after it read through the optional.
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->diameter, 6);
        EXPECT_EQ(tool->vAngle, c.vAngle);
        EXPECT_EQ(tool->ball, c.ball);
    }
    EXPECT_EQ(Sim::cutter(program({}, 6, "VCutter", std::nullopt, 7), 90, ToolSnapshot())->vAngle, 90);  // no tools
    // Sample tool 6 is a 30 degree V cutter, tool 7 a drill.
    EXPECT_EQ(Sim::cutter(program({}, 3.175, "VCutter", std::nullopt, 6), 90, samples)->vAngle, 30);
    // Number 7 is found among the samples, but a drill gives no V angle.
    EXPECT_EQ(Sim::cutter(program({}, 3, "VCutter", std::nullopt, 7), 90, samples)->vAngle, 90);
    EXPECT_FALSE(Sim::cutter(program({}, std::nullopt), 90, samples));
    EXPECT_FALSE(Sim::cutter(program({}, 0.0), 90, samples));
    EXPECT_FALSE(Sim::cutter(program({}, -1.0), 90, samples));
    // NaN needs its own case because it compares false with everything, so a test for "zero or
    // less" would let it through.
    EXPECT_FALSE(Sim::cutter(program({}, std::numeric_limits<double>::quiet_NaN()), 90, samples));
}

TEST(StockSimulation, ArgumentChecksInOrder) {
    const std::string thick = "Grubość materiału musi wynosić od 0 do 1000 mm.";
    const std::string angle = "Kąt freza V musi wynosić od 1° do 179°.";
    const std::string none = "Brak ruchów skrawania do symulacji.";
    const std::vector<NCProgram> flat = {slot(-1)};
    const std::vector<NCProgram> rapidsOnly = {program({rapid(0, 0, 5), rapid(10, 10, 5)})};
    EXPECT_EQ(runError(flat, 0, 90), thick);
    // Both ends of the thickness range are excluded: 1000 is refused and 999.9 is accepted.
    EXPECT_EQ(runError(flat, 1000, 90), thick);
    EXPECT_EQ(runError(flat, -1, 90), thick);
    // Thickness and angle are both wrong here, and the thickness is reported, so it is checked
    // first.
    EXPECT_EQ(runError(flat, std::numeric_limits<double>::quiet_NaN(), 0.5), thick);
    EXPECT_EQ(runError(flat, 999.9, 90), "");
    EXPECT_EQ(runError(flat, 5, 0.5), angle);
    EXPECT_EQ(runError(flat, 5, 179.5), angle);
    EXPECT_EQ(runError(flat, 5, std::numeric_limits<double>::infinity()), angle);
    // The ends of the angle range are included, unlike those of the thickness.
    EXPECT_EQ(runError(flat, 5, 1), "");
    EXPECT_EQ(runError(flat, 5, 179), "");
    // The angle is reported before the absence of cutting moves.
    EXPECT_EQ(runError(rapidsOnly, 5, 0.5), angle);
    EXPECT_EQ(runError(rapidsOnly, 5, 90), none);
    // Maximum X equals minimum X, so the rectangle has no width.
    EXPECT_EQ(runError(flat, 5, 90, Sim::Rect{0, 0, 0, 10}), "Nieprawidłowe wymiary materiału.");
    EXPECT_EQ(runError(flat, 5, 90, Sim::Rect{0, 0, 100000, 0.01}), std::string(simulationAreaMessage));

    // With a stock rectangle, programs without feed moves give an uncut field.
    const StockHeightmap m = Sim::run(rapidsOnly, 5, 0, 90, sampleRun(), 400000, Sim::Rect{0, 0, 10, 10});
    // The fatal form stops at the first wrong cell instead of reporting a failure for each cell of
    // the field.
    for (float v : m.h) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(m.cuttingMoves, 0);
    EXPECT_EQ(m.rapidsInMaterial, 0);
}

TEST(StockSimulation, RunCutsEveryUsableProgram) {
    // Of the four programs, the first cuts, the next two have no usable diameter, and the last has
    // a tool but makes rapids only.
    const std::vector<NCProgram> programs = {slot(-6), slot(-3, std::nullopt), slot(-3, 0.0),
                                             program({rapid(2, 8, 5), rapid(2, 8, -1), rapid(2, 8, 5)})};
    const StockHeightmap m = Sim::run(programs, 5, 2, 90, sampleRun());
    // Feed target X 0 less radius 2 and margin 2 gives -4. In the same way Y 5 gives 1.
    EXPECT_EQ(m.minX, -4);
    EXPECT_EQ(m.minY, 1);
    EXPECT_EQ(m.top, 0);
    EXPECT_EQ(m.bottom, -5);
    // The slot goes 6 mm deep in 5 mm stock, which leaves 1 mm in the spoilboard.
    EXPECT_NEAR(m.spoilboardDepth, 1, 1e-12);
    EXPECT_GE(m.throughCells(), 1);
    EXPECT_EQ(m.cuttingMoves, 3);  // the programs without a diameter are not simulated
    // The rapid down to Z -1 at (2, 8) meets stock: the cutter spans Y 6 to 10 there, and the slot
    // has cleared only up to Y 7. The retracts are not counted.
    EXPECT_EQ(m.rapidsInMaterial, 1);
    EXPECT_LE(static_cast<double>(m.h.size()), 800000.0);

    // The 3D callers' shape: their own rectangle and budget; the field keeps the rectangle's corner.
    const StockHeightmap r = Sim::run({slot(-1)}, 3, 0, 90, sampleRun(), 600000, Sim::Rect{-10, -10, 30, 20});
    EXPECT_EQ(r.minX, -10);
    EXPECT_EQ(r.minY, -10);
    EXPECT_NEAR(r.surface(10, 5), -1, 1e-6);
}

TEST(StockSimulation, VCutterAngleShapesTheGroove) {
    // Cuts one groove 2 mm deep along Y 5 and reads the height beside it. An empty own angle
    // leaves the choice to runAngle.
    auto groove = [](std::optional<double> own, double runAngle) {
        const NCProgram p = program({rapid(0, 5, 1), feed(0, 5, -2), feed(20, 5, -2), rapid(20, 5, 5)}, 10,
                                    "VCutter", own);
        const StockHeightmap m = Sim::run({p}, 5, 0, runAngle, sampleRun(), 400000, Sim::Rect{0, 0, 20, 10});
        return m.surface(10, 6);  // 1 mm beside the groove's centre line
    };
    // A V flank rises by 1 / tan(half the angle) per millimetre sideways: about 1.732 for 60
    // degrees and 1 for 90. The expected heights are therefore about -0.268 and -1.
    const double k60 = 1 / std::tan(std::numbers::pi / 6), k90 = 1;
    EXPECT_NEAR(groove(60.0, 90), -2 + k60, 0.05);
    EXPECT_NEAR(groove(std::nullopt, 90), -2 + k90, 0.05);
}

TEST(StockSimulation, CancelledRunReturnsTheIncompleteField) {
    const std::vector<NCProgram> programs = {slot(-1), slot(-2)};
    CAMCancellation token;
    token.cancel();
    // The token is cancelled before the run starts. The run must return normally rather than
    // throw, with the stock still uncut at height 0.
    const StockHeightmap m = Sim::run(programs, 5, 0, 90, sampleRun(&token));
    for (float v : m.h) ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace qv
