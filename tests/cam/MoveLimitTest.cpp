// The move limit of one operation holds for the program each kind ends in: 500,000 moves are taken, the
// next one is refused, also where the corner slow-down splits moves after the path was built.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GenerateFixture.h"
#include "TestSupport.h"
#include "cam/GenerateSetup.h"
#include "cam/PathBuilder.h"
#include "camsetup/CAMSetupForm.h"

namespace qv {
namespace {

using namespace test;
using AdvancedCAM::PathBuilder;

// An engraving of an open line of k points along X, 0.05 mm apart and 0.001 mm up and down (no sharp
// corner), one pass 1 mm deep; with `corner` one more point back at a sharp angle.
Project engraving(size_t k, bool corner) {
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < k; ++i) points.emplace_back(static_cast<double>(i) * 0.05, (i % 2) * 0.001);
    if (corner) points.emplace_back(points.back().first - 10, 10);
    return operationProject("engrave", pline("1", points, false), with(baseParameters("engrave"), {{"TargetDepth", "-1"}}),
                            {"1"});
}

// The program's moves; none when the move limit refused it (any other refusal fails the test).
std::optional<size_t> moves(const Project& project, const CAMRunContext& context) {
    try {
        return generated(project, CAMOverlapPolicy::reject, context).moves.size();
    } catch (const AdvancedCAM::MoveLimitError& error) {
        EXPECT_EQ(error.message(), std::string(AdvancedCAM::pathMoveLimitMessage));
        return std::nullopt;
    }
}

// An engraving with a sharp corner, whose moves grow by one with k: found at the limit from its count for a
// small k, then taken at exactly 500,000 moves and refused at 500,001, the moves the corner slow-down
// splits counted: there the path alone stays under the limit where the program passes it. (The path's own
// gate is PathBuilderMoves.TheFiveHundredThousandthMoveIsTheLast.)
TEST(MoveLimit, AnEngravingIsTakenAtTheLimitAndRefusedOneMovePast) {
    const size_t limit = PathBuilder::moveLimit;
    const CAMRunContext slowed = runWith(false);
    const std::optional<size_t> small = moves(engraving(1000, true), slowed);
    ASSERT_TRUE(small);
    ASSERT_EQ(moves(engraving(1001, true), slowed), *small + 1);
    const size_t k = 1000 + limit - *small;
    EXPECT_EQ(moves(engraving(k, true), slowed), limit);
    EXPECT_EQ(moves(engraving(k + 1, true), slowed), std::nullopt);
    const std::optional<size_t> path = moves(engraving(k + 1, true), plainRun());
    ASSERT_TRUE(path);
    EXPECT_LT(*path, limit);
}

// The kinds whose paths turn at sharp corners, each made of `levels` depth passes: a square pocket cleared
// by rings and a profile inside a comb of square teeth. Where the path stays under the limit and the slow-down at
// every corner takes the program past it, the program is refused (it was written with over 500,000 moves).
TEST(MoveLimit, EveryKindSlowedPastTheLimitIsRefused) {
    const struct {
        const char* what;
        std::function<Project(int)> make;
    } kinds[] = {
        {"pocket",
         [](int levels) {
             return operationProject("pocket", rect("1", 0, 0, 60, 60),
                                     with(baseParameters("pocket"), {{"ToolDiameter", "1"},
                                                                     {"DepthIncrement", "0.05"},
                                                                     {"TargetDepth", std::to_string(-0.05 * levels)}}),
                                     {"1"});
         }},
        {"profile",
         [](int levels) {
             // 100 teeth 5 mm wide and deep along a 1000 mm bar: the tool follows each.
             std::vector<std::pair<double, double>> comb = {{0, 0}, {1000, 0}};
             for (int t = 99; t >= 0; --t)
                 for (const double x : {10.0 * t + 7.5, 10.0 * t + 2.5})
                     for (const double y : x == 10.0 * t + 7.5 ? std::vector<double>{10, 15} : std::vector<double>{15, 10})
                         comb.emplace_back(x, y);
             return operationProject("profile", pline("1", comb),
                                     with(baseParameters("profile"), {{"InsideOutside", "Inside"},
                                                                      {"DepthIncrement", "0.01"},
                                                                      {"TargetDepth", std::to_string(-0.01 * levels)}}),
                                     {"1"});
         }},
    };
    const size_t limit = PathBuilder::moveLimit;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::optional<size_t> one = moves(kind.make(1), runWith(false)), two = moves(kind.make(2), runWith(false));
        ASSERT_TRUE(one && two);
        const int levels = static_cast<int>(std::ceil(1.02 * static_cast<double>(limit - *one) / static_cast<double>(*two - *one))) + 1;
        const std::optional<size_t> path = moves(kind.make(levels), plainRun());
        ASSERT_TRUE(path);
        EXPECT_LT(*path, limit);
        EXPECT_EQ(moves(kind.make(levels), runWith(false)), std::nullopt);
    }
}

// Every kind the operation form offers, each drilling method apart (the form's own list), ends in the one
// check of the finished program: a program of exactly 500,000 moves (a straight line, which the corner
// slow-down leaves whole) is written, one of 500,001 is refused, whatever the kind's setup.
TEST(MoveLimit, EveryKindsProgramIsHeldWhereItEnds) {
    const size_t limit = PathBuilder::moveLimit;
    for (const CAMSetupForm::Kind& kind : CAMSetupForm::kinds()) {
        const std::string name(kind.kind), method(kind.method);
        SCOPED_TRACE(name + " " + method);
        Parameters parameters = baseParameters(name);
        if (!method.empty()) parameters = with(parameters, {{"DrillingMethod", method}});
        const Project project = operationProject(
            name, name == "drill" ? circle("1", 20, 20, 8) : rect("1", 0, 0, 40, 30), parameters, {"1"});
        for (const size_t count : {limit, limit + 1}) {
            std::vector<Move> moves;
            moves.reserve(count);
            for (size_t i = 0; i < count; ++i)
                moves.push_back({V(static_cast<double>(i) * 0.01, 0, -1), false, 300.0, std::nullopt});
            AdvancedCAM::GenerateSetup setup = prepared(project);
            if (count <= limit) {
                EXPECT_EQ(AdvancedCAM::finishProgram(setup, std::move(moves), false, runWith(false)).moves.size(), count);
            } else {
                EXPECT_THROW((void)AdvancedCAM::finishProgram(setup, std::move(moves), false, runWith(false)),
                             AdvancedCAM::MoveLimitError);
            }
        }
    }
}

}  // namespace
}  // namespace qv
