// Copies of DXF blocks cost what the file holds, not what the copies would make: drawings of a few hundred
// kilobytes whose arrays and nested blocks place hundreds of thousands of copies of what makes nothing end,
// imported or refused naming the limit, and copies import as the same drawing written out copy by copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <utility>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXFImport.h"

namespace qv {
namespace {
// Its own names: the test files are compiled together.
namespace copies {

using test::DXFLines;
using test::operator+;
using Texts = std::pair<std::string, std::string>;

// A polyline of `n` vertices that all lie on one point, its code 90 giving `count`.
DXFLines onePointPolyline(int n, long long count) {
    return test::polylineOf(n, [](int) { return Texts("12.5", "-7.25"); }, count);
}
// 20,000 distinct vertices on a 200 × 100 grid.
DXFLines gridPolyline() {
    return test::polylineOf(20'000, [](int i) { return Texts(std::to_string(i % 200) + ".5", std::to_string(i / 200) + ".5"); },
                            20'000);
}
// 14,000 vertices that differ in the file but are one point once the document writes them (12 digits).
DXFLines nearPointPolyline() {
    return test::polylineOf(14'000, [](int i) { return Texts(formatGeneral(1 + i * 3e-16, 17), "3"); }, 14'000);
}

struct Outcome {
    std::string refusal;
    DXFImportReport report;
};

Outcome importOf(const std::string& text, Project& project) {
    Outcome out;
    out.refusal = test::thrownMessage([&] { out.report = importDXF(project, text, true); });
    return out;
}

// Each drawing is 300 to 400 KB: a block of one polyline (20,000 vertices on one point, its code 90 given
// right or disagreeing, or vertices that make an object but make it again at every copy's place, or make
// one point once written) placed 262,144 times, by one array of 512 × 512 copies or by 9 levels of blocks
// each inserting the one below 4 times, beside one good line. What every copy skips
// for what its record alone says is read once: the drawing imports the line and names each copy's skip,
// without reading a block again. What a copy skips for where it lies is read again and counted: the drawing
// is refused naming the limit of that work, and the project is as it was.
TEST(DXFCopies, DrawingsOfAFewHundredKilobytesWithAQuarterMillionCopiesEnd) {
    const DXFLines line = test::dxfLine(0, 0, 10, 0, "OK");
    const std::string sizeless = "LWPOLYLINE bez rozmiaru", mismatch = "LWPOLYLINE z kodem 90 niezgodnym z danymi";
    const struct {
        const char* what;
        std::string text;
        std::string skipped;  // each copy's label, or none when the drawing is refused
    } cases[] = {
        {"an array of one point", test::blockGridDXF(onePointPolyline(20'000, 20'000), 512, 512, 10, line), sizeless},
        {"an array of one point, 90 disagreeing", test::blockGridDXF(onePointPolyline(20'000, 20'001), 512, 512, 10, line),
         mismatch},
        {"nested blocks of one point", test::nestedBlocksDXF(onePointPolyline(20'000, 20'000), 9, 4, 100, 0, line), sizeless},
        {"nested blocks of one point, 90 disagreeing",
         test::nestedBlocksDXF(onePointPolyline(20'000, 19'999), 9, 4, 100, 0, line), mismatch},
        // Read again for each copy, and moved for each copy of an array.
        {"nested blocks of a polyline, every copy at one place", test::nestedBlocksDXF(gridPolyline(), 9, 4, 0, 0, line), ""},
        {"an array of points written as one", test::blockGridDXF(nearPointPolyline(), 512, 512, 10, line), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(c.text.size(), 300'000u);
        EXPECT_LE(c.text.size(), 400'000u);
        Project project = Project::blank();
        project.addCircle(V(0, 0), 3);
        const std::string before = project.data();
        const Outcome outcome = importOf(c.text, project);
        if (c.skipped.empty()) {
            EXPECT_EQ(outcome.refusal, dxfWorkLimitMessage);
            EXPECT_EQ(project.data(), before);
            continue;
        }
        ASSERT_EQ(outcome.refusal, "");
        EXPECT_EQ(outcome.report.created.size(), 1u);
        EXPECT_EQ(outcome.report.skipped, (std::map<std::string, int>{{c.skipped, 512 * 512}}));
        // Not one of the 262,144 copies read the block again.
        EXPECT_EQ(outcome.report.work, 0);
    }
}

// The objects of a block: a square, a circle, an arc and a point that make objects, and a line of no
// length, a polyline on one point, a circle of radius 0, a line whose number does not read and a text,
// which make none; all moved by dx along X.
DXFLines blockContent(long long dx) {
    const auto x = [dx](long long v) { return std::to_string(v + dx); };
    return test::dxfPolyline({{static_cast<double>(dx), 0}, {static_cast<double>(dx + 20), 0},
                              {static_cast<double>(dx + 20), 20}, {static_cast<double>(dx), 20}},
                             true) +
           DXFLines{"0", "CIRCLE", "10", x(5), "20", "5", "40", "3",  //
                    "0", "ARC", "10", x(30), "20", "0", "40", "4", "50", "0", "51", "90",
                    "0", "POINT", "10", x(7), "20", "8",
                    "0", "LINE", "10", x(3), "20", "3", "11", x(3), "21", "3",
                    "0", "CIRCLE", "10", x(9), "20", "9", "40", "0",
                    "0", "LINE", "10", x(1) + "x", "20", "3", "11", x(5), "21", "3",
                    "0", "TEXT", "1", "NAPIS", "10", x(2), "20", "2"} +
           test::polylineOf(5, [&](int) { return Texts(x(11), "11"); }, 5);
}

// The import's objects as the document writes them (without ids), sorted, and what it skipped.
std::pair<std::vector<std::string>, std::map<std::string, int>> drawn(const std::string& text) {
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, text, false);
    static const std::regex id(R"( id="[0-9]+")");
    std::vector<std::string> shapes;
    for (const std::string& created : report.created)
        shapes.push_back(std::regex_replace(serializeNode(project.shape(created)->node()), id, ""));
    std::sort(shapes.begin(), shapes.end());
    return {shapes, report.skipped};
}

// Copies through nested blocks and through arrays, some of them far enough along X to leave the drawing's
// range, import as the same drawing written out copy by copy: the same objects, the same skips counted.
TEST(DXFCopies, CopiesImportAsTheDrawingWrittenOutCopyByCopy) {
    // Nested copies lie up to 6 steps along X, the array's up to 3 steps: some of each leave the range.
    const long long step = 3'000'000, gridStep = 4'000'000;
    // 3 levels of blocks inserting the one below 3 times, step apart: copies 0 to 6 steps along X.
    std::vector<long long> nested;
    for (int i = 0; i < 27; ++i) nested.push_back((i % 3 + i / 3 % 3 + i / 9) * step);
    // An array of 4 columns and 2 rows, step apart.
    std::vector<std::pair<long long, long long>> grid;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) grid.emplace_back(k * gridStep, r * gridStep);
    DXFLines nestedOut, gridOut;
    for (const long long dx : nested) nestedOut = std::move(nestedOut) + blockContent(dx);
    for (const auto& [dx, dy] : grid) {
        DXFLines copy = blockContent(dx);
        // Every Y of the block is a code 20 or 21 value.
        for (size_t i = 0; i + 1 < copy.size(); i += 2)
            if (copy[i] == "20" || copy[i] == "21") copy[i + 1] = formatGeneral(std::stod(copy[i + 1]) + static_cast<double>(dy), 17);
        gridOut = std::move(gridOut) + copy;
    }
    const struct {
        const char* what;
        std::string copies, writtenOut;
    } cases[] = {
        {"nested blocks", test::nestedBlocksDXF(blockContent(0), 3, 3, static_cast<double>(step)), test::dxfFile(nestedOut)},
        {"an array", test::blockGridDXF(blockContent(0), 4, 2, static_cast<double>(gridStep)), test::dxfFile(gridOut)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [shapes, skipped] = drawn(c.copies);
        const auto [expectedShapes, expectedSkipped] = drawn(c.writtenOut);
        EXPECT_EQ(shapes, expectedShapes);
        EXPECT_EQ(skipped, expectedSkipped);
        EXPECT_TRUE(expectedSkipped.contains("LWPOLYLINE poza zakresem")) << ::testing::PrintToString(expectedSkipped);
        EXPECT_TRUE(expectedSkipped.contains("LINE bez rozmiaru")) << ::testing::PrintToString(expectedSkipped);
    }
}

}  // namespace copies
}  // namespace
}  // namespace qv
