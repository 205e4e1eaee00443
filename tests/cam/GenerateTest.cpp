// Whole operations through the generator: header and footer, depth, piece order, pass order, pocket
// links and walls, overlap notes, determinism and an unchanged document.
#include "cam/AdvancedCAM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "TestSupport.h"
#include "cam/NCBody.h"
#include "cam/PathBuilder.h"
#include "cam/RegionRules.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"

namespace qv {
namespace {

using test::baseParameters;
using test::edgeDistance;
using test::segmentDistance;
using test::operationProject;
using test::Parameters;
using test::rect;
using test::thrownMessage;
using test::with;

using test::generated;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

double lowestZ(const NCProgram& program) {
    double z = std::numeric_limits<double>::infinity();
    for (const Move& m : program.moves) z = std::min(z, m.p.z);
    return z;
}

// Smallest distance between two segments that do not cross.
double segmentsDistance(const V& a, const V& b, const V& c, const V& d) {
    return std::min({segmentDistance(a, c, d), segmentDistance(b, c, d), segmentDistance(c, a, b),
                     segmentDistance(d, a, b)});
}

// Smallest distance from the cutting moves below Z 0 to the polygon's edges.
double clearance(const NCProgram& program, const std::vector<V>& polygon) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < program.moves.size(); ++i) {
        const Move& m = program.moves[i];
        const V& from = program.moves[i - 1].p;
        if (m.rapid || (m.p.z >= 0 && from.z >= 0)) continue;
        for (size_t k = 0; k < polygon.size(); ++k)
            best = std::min(best, segmentsDistance(from, m.p, polygon[k], polygon[(k + 1) % polygon.size()]));
    }
    return best;
}

TEST(Generate, EngraveProgramFrame) {
    const Project p = operationProject("engrave", rect("1", 0, 0, 10, 5) + rect("2", 20, 0, 30, 5) +
                                                      rect("3", 40, 0, 50, 5),
                                       baseParameters("engrave"), {"3", "1", "2"}, "Napis");
    const std::string before = p.data();
    const NCProgram program = generated(p, CAMOverlapPolicy::reject, test::plainRun());
    const std::vector<std::string> text = lines(program.text);
    const std::vector<std::string> head(text.begin(), text.begin() + 13);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "(Quorvane 0.5 - Mach3 - mm)", "(Napis)",
                        "(Kolejnosc: 3 sztuk - kazda obrabiana w calosci, potem nastepna)",
                        "(Grawerowanie: srodek narzedzia na linii rysunku)",
                        "(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)",
                        "G21 G90 G17 G94 G40 G49 G80", "G91.1", "G54", "G61", "G0 Z5", "T3 M6", "G0 Z5",
                        "S24000 M3"}));
    EXPECT_TRUE(program.text.ends_with("G0 Z5\nM5\nM9\nM30\n"));
    EXPECT_NEAR(lowestZ(program), -3, 1e-8);
    EXPECT_EQ(p.data(), before);

    // Each line is cut to the target depth before the tool moves to the next, nearest the origin first.
    double lastX = -1;
    bool deepAtLine = false;
    for (const Move& m : program.moves) {
        if (m.rapid || m.p.z > -1e-9) continue;
        const double lineX = std::floor(m.p.x / 20) * 20;
        if (lineX != lastX) {
            EXPECT_TRUE(lastX < 0 || deepAtLine);
            EXPECT_GT(lineX, lastX);
            lastX = lineX;
            deepAtLine = false;
        }
        deepAtLine = deepAtLine || m.p.z < -3 + 1e-9;
    }
}

TEST(Generate, RefusalsLeaveTheDocumentAsItWas) {
    Project p = operationProject("pocket", rect("1", 0, 0, 20, 20) + rect("2", 10, 10, 30, 30),
                                 baseParameters("pocket"), {"1", "2"});
    const std::string before = p.data();
    EXPECT_THROW(generated(p), CAMOverlapError);
    EXPECT_EQ(p.data(), before);
    for (const auto& [policy, note] : std::vector<std::pair<CAMOverlapPolicy, std::string>>{
             {CAMOverlapPolicy::unionNested, "(Wybrana jawnie regula przeciec: suma z zagniezdzonymi wyspami)"},
             {CAMOverlapPolicy::evenOdd, "(Wybrana jawnie regula przeciec: XOR)"}}) {
        const std::vector<std::string> text = lines(generated(p, policy).text);
        const auto spindle = std::find(text.begin(), text.end(), "S24000 M3");
        ASSERT_NE(spindle, text.end());
        EXPECT_EQ(*(spindle + 1), note);
    }
    EXPECT_EQ(serializeXml(p.xml()), serializeXml(Project(before).xml()));
}

// One vertex of bulge 100,000 turns a 12 x 10 mm outline into an arc of about 300 m radius: its pocket
// passes would each offset tens of thousands of points, so the pocket is refused before they run.
TEST(Generate, PocketOfAHugeArcIsRefusedBeforeItsPasses) {
    const std::string outline = "<pline id=\"1\" Closed=\"true\"><pts><p b=\"100000\">71,5,0</p><p>83,5,0</p>"
                                "<p>83,15,0</p><p>71,15,0</p></pts></pline>";
    const Project p = operationProject("pocket", outline, baseParameters("pocket"), {"1"});
    EXPECT_EQ(thrownMessage([&] { generated(p); }), std::string(Geometry::workLimitMessage));
}

// A step so fine that the passes or hatch lines it asks for could not fit one path is refused before
// they are counted out; a step that G-code would write as no step at all (under 0.003 mm) is refused as
// a step out of range.
TEST(Generate, StepsTooFineForAPathAreRefused) {
    const std::string square = rect("1", 0, 0, 2000, 2000);
    const std::string limit(AdvancedCAM::pathMoveLimitMessage);
    const std::string widening = "Krok poszerzenia (StepOver) musi wynosić (0; 0,5] średnicy narzędzia.";
    const std::string pocketStep = "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia.";
    struct Case {
        std::string kind;
        Parameters changes;
        std::string message;
    };
    const Case cases[] = {
        {"profile", {{"CutWidth", "1600"}, {"StepOver", "0.001"}}, limit},
        {"pocket", {{"RegionFillStyle", "HorizontalHatch"}, {"StepOver", "0.001"}}, limit},
        {"profile", {{"CutWidth", "100"}, {"StepOver", "1e-300"}}, widening},
        {"profile", {{"CutWidth", "100"}, {"StepOver", "0.00001"}}, widening},
        {"pocket", {{"RegionFillStyle", "HorizontalHatch"}, {"StepOver", "1e-300"}}, pocketStep + " Powód: StepOver = 1e-300."},
        {"pocket", {{"RegionFillStyle", "VerticalHatch"}, {"StepOver", "0.0009"}}, pocketStep + " Powód: StepOver = 0.0009."},
    };
    for (const Case& c : cases) {
        const Project p = operationProject(c.kind, square, with(baseParameters(c.kind), c.changes), {"1"});
        EXPECT_EQ(thrownMessage([&] { generated(p); }), c.message) << c.kind << " " << c.changes.back().second;
    }
}

// A 1 mm cutter clearing an 80 × 44 mm slot 7.37 mm deep in 0.25 mm steps needs over 570,000 moves: the
// refusal names the limit of one operation and what brings the work under it.
TEST(Generate, APocketBeyondTheMoveLimitIsRefusedNamingTheLimit) {
    const std::string slot = "<pline id=\"1\" Closed=\"true\"><pts><p>22,0,0</p><p b=\"1\">58,0,0</p><p>58,44,0</p>"
                             "<p b=\"1\">22,44,0</p></pts></pline>";
    const Parameters deep = with(baseParameters("pocket"),
                                 {{"ToolDiameter", "1"}, {"TargetDepth", "-7.37"}, {"DepthIncrement", "0.25"}});
    EXPECT_EQ(thrownMessage([&] { generated(operationProject("pocket", slot, deep, {"1"})); }),
              std::string(AdvancedCAM::pathMoveLimitMessage));
    // A four times deeper step gives a path under the limit.
    const NCProgram under = generated(operationProject("pocket", slot, with(deep, {{"DepthIncrement", "1"}}), {"1"}));
    EXPECT_GT(under.moves.size(), 100'000u);
    EXPECT_LE(under.moves.size(), AdvancedCAM::PathBuilder::moveLimit);
}

TEST(Generate, PocketWithIslandKeepsToolRadiusAndLinksWithoutLifting) {
    const Project p = operationProject("pocket", rect("1", 0, 0, 50, 50) + rect("2", 20, 20, 30, 30),
                                       baseParameters("pocket"), {"1", "2"});
    const NCProgram program = generated(p);
    EXPECT_GE(clearance(program, {V(0, 0), V(50, 0), V(50, 50), V(0, 50)}), 1.4999);
    EXPECT_GE(clearance(program, {V(20, 20), V(30, 20), V(30, 30), V(20, 30)}), 1.4999);
    int lifts = 0;
    for (size_t i = 1; i < program.moves.size(); ++i)
        if (program.moves[i].rapid && program.moves[i].p.z >= 5 - 1e-9 && program.moves[i - 1].p.z < 5 - 1e-9) ++lifts;
    EXPECT_LT(lifts, 4);
    EXPECT_NEAR(lowestZ(program), -3, 1e-8);
    EXPECT_NE(program.text.find("(Kieszen: od srodka na zewnatrz, bez podnoszenia miedzy obwodami)"), std::string::npos);
    EXPECT_NE(program.text.find("(Wejscie w kieszen: rampa 5 st. po sciezce)"), std::string::npos);
}

TEST(Generate, PocketRingsRunFromTheCentreOutwards) {
    // A 16 mm square with a 3 mm tool at 0.4: rings at 1.506, 2.706 and 3.906 mm from the walls.
    const NCProgram program = generated(operationProject(
        "pocket", rect("1", 0, 0, 16, 16), with(baseParameters("pocket"), {{"TargetDepth", "-2"}}), {"1"}));
    const std::vector<V> square = {V(0, 0), V(16, 0), V(16, 16), V(0, 16)};
    for (double z : {-1.0, -2.0}) {
        std::vector<int> rings;  // ring index by wall distance, in cutting order
        for (const Move& m : program.moves) {
            if (m.rapid || std::fabs(m.p.z - z) > 1e-9) continue;
            const double d = edgeDistance(m.p, square);
            const int ring = d < 2.1 ? 0 : d < 3.3 ? 1 : 2;
            if (rings.empty() || rings.back() != ring) rings.push_back(ring);
        }
        // After the outermost ring the tool may feed over to the next level's first ring: the link.
        if (rings.size() == 4 && rings.back() == 2) rings.pop_back();
        EXPECT_EQ(rings, (std::vector<int>{2, 1, 0})) << z;
    }
}

TEST(Generate, ProfilePiecesPassOrderAndFinishingLast) {
    const std::string squares = rect("1", 80, 0, 100, 20) + rect("2", 40, 0, 60, 20) + rect("3", 0, 0, 20, 20);
    const NCProgram three =
        generated(operationProject("profile", squares, baseParameters("profile"), {"1", "2", "3"}));
    EXPECT_NE(three.text.find("(Kolejnosc: 3 sztuk - kazda obrabiana w calosci, potem nastepna)"), std::string::npos);
    // Along the route from the origin, each square is finished, all levels, before the next is started.
    double band = -1;
    for (const Move& m : three.moves) {
        if (m.rapid || m.p.z >= 0) continue;
        const double here = std::floor((m.p.x + 10) / 40);
        EXPECT_GE(here, band);
        band = here;
    }

    // Finishing runs once at the target depth after the roughing levels; its ring is the last cut.
    const std::string centred = rect("1", -10, -10, 10, 10);
    const NCProgram finish = generated(operationProject(
        "profile", centred, with(baseParameters("profile"), {{"FinishStepover", "0.5"}, {"TargetDepth", "-2"}}), {"1"}));
    EXPECT_NE(finish.text.find("(Przejscie wykanczajace 0.5 mm na glebokosci docelowej)"), std::string::npos);
    const std::vector<V> square = {V(-10, -10), V(10, -10), V(10, 10), V(-10, 10)};
    auto nearestAt = [&](const NCProgram& program, double z) {
        double best = std::numeric_limits<double>::infinity();
        for (const Move& m : program.moves)
            if (!m.rapid && std::fabs(m.p.z - z) < 1e-9) best = std::min(best, edgeDistance(m.p, square));
        return best;
    };
    const Move* lastFeed = nullptr;
    for (const Move& m : finish.moves)
        if (!m.rapid) lastFeed = &m;
    ASSERT_NE(lastFeed, nullptr);
    EXPECT_NEAR(edgeDistance(lastFeed->p, square), 1.506, 2e-3);
    EXPECT_NEAR(nearestAt(finish, -1), 2.006, 2e-3);  // roughing only at the first level

    const NCProgram every = generated(operationProject(
        "profile", centred,
        with(baseParameters("profile"),
             {{"FinishStepover", "0.5"}, {"TargetDepth", "-2"}, {"FinishStepoverAtTargetDepth", "False"}}),
        {"1"}));
    EXPECT_NE(every.text.find("(Przejscie wykanczajace 0.5 mm na kazdym poziomie)"), std::string::npos);
    EXPECT_NEAR(nearestAt(every, -1), 1.506, 2e-3);
}

TEST(Generate, CutOrderingWithinOnePiece) {
    // A frame: the inner contour lies inside the outer one, so both are one piece.
    const std::string frame = rect("1", 0, 0, 40, 40) + rect("2", 10, 10, 30, 30);
    auto order = [&](const std::string& ordering) {
        const NCProgram program = generated(operationProject(
            "profile", frame, with(baseParameters("profile"), {{"CutOrdering", ordering}}), {"1", "2"}));
        std::vector<std::pair<bool, double>> passes;  // (inner contour, Z) in cutting order
        for (const Move& m : program.moves) {
            if (m.rapid || m.p.z >= 0) continue;
            const bool inner = m.p.x > 5 && m.p.x < 35 && m.p.y > 5 && m.p.y < 35;
            if (passes.empty() || passes.back() != std::make_pair(inner, m.p.z)) passes.push_back({inner, m.p.z});
        }
        passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
        return passes;
    };
    std::vector<std::pair<bool, double>> depthFirst = order("DepthFirst");
    std::vector<std::pair<bool, double>> levelFirst = order("LevelFirst");
    // Only the flat parts of each pass: Z at the level values.
    auto levels = [](std::vector<std::pair<bool, double>> passes) {
        std::vector<std::pair<bool, double>> out;
        for (const auto& p : passes)
            if (std::fabs(p.second - std::round(p.second)) < 1e-9 && (out.empty() || out.back() != p)) out.push_back(p);
        return out;
    };
    EXPECT_EQ(levels(depthFirst), (std::vector<std::pair<bool, double>>{
                                      {true, -1}, {true, -2}, {true, -3}, {false, -1}, {false, -2}, {false, -3}}));
    EXPECT_EQ(levels(levelFirst), (std::vector<std::pair<bool, double>>{
                                      {true, -1}, {false, -1}, {true, -2}, {false, -2}, {true, -3}, {false, -3}}));
}

TEST(Generate, NotesOfLeadsDogbonesAndPocketFinishing) {
    const NCProgram leads = generated(operationProject(
        "profile", rect("1", -10, -10, 10, 10),
        with(baseParameters("profile"), {{"LeadInMove", "<LeadInType>Spiral</LeadInType><SpiralAngle>10</SpiralAngle>"},
                                         {"CornerOvercut", "True"},
                                         {"InsideOutside", "Inside"}}),
        {"1"}));
    EXPECT_NE(leads.text.find("(Wejscie: rampa 10 st.  Wyjscie: None)"), std::string::npos);
    EXPECT_NE(leads.text.find("(Wybrania narozy - dogbone)"), std::string::npos);

    // Finishing ring at 1.506 from the walls at the target depth; clearing rings 1.806 away above it.
    const NCProgram pocket = generated(operationProject(
        "pocket", rect("1", -15, -15, 15, 15) + test::circle("2", 0, 0, 8),
        with(baseParameters("pocket"), {{"FinishStepover", "0.3"}, {"TargetDepth", "-2"}}), {"1", "2"}));
    const std::vector<V> outer = {V(-15, -15), V(15, -15), V(15, 15), V(-15, 15)};
    double wallAtTarget = 1e9, islandAtTarget = 1e9, nearestAbove = 1e9;
    for (const Move& m : pocket.moves) {
        if (m.rapid) continue;
        const double wall = edgeDistance(m.p, outer), island = std::hypot(m.p.x, m.p.y) - 4;
        if (std::fabs(m.p.z + 2) < 1e-9) {
            wallAtTarget = std::min(wallAtTarget, wall);
            islandAtTarget = std::min(islandAtTarget, island);
        } else if (std::fabs(m.p.z + 1) < 1e-9) {
            nearestAbove = std::min({nearestAbove, wall, island});
        }
    }
    EXPECT_NEAR(wallAtTarget, 1.506, 0.01);
    EXPECT_NEAR(islandAtTarget, 1.506, 0.01);
    EXPECT_GT(nearestAbove, 1.79);
}

TEST(Generate, RapidsStayAboveTheWorkAndTabsAreLeftStanding) {
    const std::string tabs =
        "<TabMethod>Automatic</TabMethod><TabStyle>Square</TabStyle><Width>4</Width><Height>1</Height>"
        "<MinimumTabs>2</MinimumTabs><MaximumTabs>4</MaximumTabs><TabDistance>20</TabDistance>"
        "<SizeThreshold>2</SizeThreshold><UseLeadIns>False</UseLeadIns>";
    Project tabbed = operationProject("profile", rect("1", 0, 0, 40, 20),
                                      with(baseParameters("profile"), {{"HoldingTabs", tabs}, {"DepthIncrement", "3"}}), {"1"});
    setAttr(child(tabbed.operations().at(0).node(), "HoldingTabs"), "state", "Value");
    const std::vector<NCProgram> programs = {
        generated(tabbed),
        generated(operationProject("pocket", rect("1", 0, 0, 50, 50) + rect("2", 20, 20, 30, 30),
                                   with(baseParameters("pocket"), {{"RegionFillStyle", "VerticalHatch"}}), {"1", "2"})),
        generated(operationProject("engrave", rect("1", 0, 0, 10, 5) + rect("2", 20, 0, 30, 5),
                                   baseParameters("engrave"), {"1", "2"}))};
    for (const NCProgram& program : programs)
        for (size_t i = 1; i < program.moves.size(); ++i) {
            const Move& m = program.moves[i];
            const V& from = program.moves[i - 1].p;
            if (!m.rapid) continue;
            const bool vertical = std::fabs(m.p.x - from.x) < 1e-9 && std::fabs(m.p.y - from.y) < 1e-9;
            EXPECT_TRUE(vertical || (m.p.z >= 5 - 1e-9 && from.z >= 5 - 1e-9)) << i;
        }
    // In its single pass the tool climbs over the tabs to 1 mm above the target depth.
    bool overTab = false;
    for (const Move& m : programs[0].moves) overTab = overTab || (!m.rapid && std::fabs(m.p.z + 2) < 1e-9);
    EXPECT_TRUE(overTab);
    EXPECT_NEAR(lowestZ(programs[0]), -3, 1e-8);
}

TEST(Generate, DeterministicAcrossSaveAndLoad) {
    const Project p = operationProject("pocket", rect("1", 0, 0, 30, 20) + test::circle("2", 15, 10, 6),
                                       with(baseParameters("pocket"), {{"FinishStepover", "0.3"}}), {"1", "2"});
    const NCProgram first = generated(p);
    const Project again(p.data());
    EXPECT_EQ(generated(again).text, first.text);
    EXPECT_NE(first.text.find("wykanczajace 0.3"), std::string::npos);
}

}  // namespace
}  // namespace qv
