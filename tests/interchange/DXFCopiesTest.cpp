// Copies of DXF blocks cost what the file holds, not what the copies would make: drawings of a few hundred
// kilobytes whose arrays and nested blocks place hundreds of thousands of copies of what makes nothing end,
// imported or refused naming the limit, and copies import as the same drawing written out copy by copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <regex>
#include <utility>

#include "DXFTestSupport.h"
#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXFImport.h"
#include "interchange/DXFImportLabels.h"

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

// Prints how many LINEs ezdxf finds in the drawing's model space with its inserts and arrays expanded, and
// how many of them differ (ends to 1e-6, either way round): argument DXF.
const char* const ezdxfLinesScript = R"PY(
import sys, ezdxf
lines = []
def walk(entity):
    if entity.dxftype() == 'INSERT':
        singles = entity.multi_insert() if entity.mcount > 1 else [entity]
        for single in singles:
            for child in single.virtual_entities():
                walk(child)
    elif entity.dxftype() == 'LINE':
        ends = sorted((round(p.x, 6) + 0.0, round(p.y, 6) + 0.0) for p in (entity.dxf.start, entity.dxf.end))
        lines.append(tuple(ends))
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    walk(e)
print(len(lines), len(set(lines)))
)PY";

// ezdxf's count of the drawing's lines and of the different ones; none when ezdxf is not there.
std::optional<std::pair<size_t, size_t>> ezdxfLines(const std::string& text) {
    const test::TempFolder folder;
    test::writeAll(folder / "in.dxf", text);
    const auto out = test::ezdxf(ezdxfLinesScript, (folder / "in.dxf").string());
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    size_t all = 0, different = 0;
    if (!(in >> all >> different)) ADD_FAILURE() << *out;
    return std::pair(all, different);
}

// Copies of blocks that lie apart but whose vertices' coordinates sum alike (lines turned about the
// origin through three levels of blocks, a closed polyline running back and forth through shears), or
// that all share one segment, are each imported once, as ezdxf finds them; the same copies inserted twice
// are dropped as doubled.
TEST(DXFCopies, CopiesWhoseCoordinatesSumAlikeAreEachImportedOnce) {
    std::string repeated = test::shearedCopiesDXF(6, 2'000);
    const std::string inserts = repeated.substr(repeated.rfind("ENTITIES\n") + 9);
    repeated.insert(repeated.rfind("ENTITIES\n") + 9, inserts.substr(0, inserts.find("0\nENDSEC")));
    const struct {
        const char* what;
        std::string text;
        size_t created;
        int doubled;
        bool lines;  // ezdxf counts them
    } cases[] = {
        {"lines through the origin", test::lineFanDXF(3, 13, true), 13 * 13 * 13, 0, true},
        {"lines from the origin outward", test::lineFanDXF(3, 13, false), 13 * 13 * 13, 0, true},
        {"a polyline back and forth through shears", test::shearedCopiesDXF(6, 2'000), 6, 0, false},
        {"the sheared copies twice", repeated, 6, 6, false},
        {"polylines sharing a segment through shears", test::sharedSegmentFanDXF(3, 13), 13 * 13 * 13, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, c.text, true);
        EXPECT_EQ(report.created.size(), c.created);
        EXPECT_EQ(report.joined, 0);
        std::map<std::string, int> skipped;
        if (c.doubled > 0) skipped["zdublowane"] = c.doubled;
        EXPECT_EQ(report.skipped, skipped);
        if (!c.lines) continue;
        const auto theirs = ezdxfLines(c.text);
        if (!theirs) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the copies were NOT checked";
        EXPECT_EQ(theirs->first, c.created);
        EXPECT_EQ(theirs->second, c.created);
    }
}

// A multiple insert (rows × columns) of a square of side 5, 10 apart along both axes unless `spacing` says.
std::string squareGrid(long long columns, long long rows, const std::string& columnSpacing = "10",
                       const std::string& rowSpacing = "10") {
    std::string text = test::blockGridDXF(test::dxfPolyline({{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true), columns, rows, 10);
    const std::string spacing = "44\n10\n45\n10\n";
    return text.replace(text.find(spacing), spacing.size(), "44\n" + columnSpacing + "\n45\n" + rowSpacing + "\n");
}

// What an array holds is said as it is. A column or row count below 1 is read as 1, as ezdxf reads an
// array whose counts are all 1 or below, and the insert is noted (once per INSERT of the file, however
// often its block is copied); the other count is read as it is (ezdxf reads one copy then). Copies dropped as
// doubled are no objects toward the object limit, also where the copies are first only counted. An insert
// of a block without entities is skipped once, whatever its array, never counted as copies; a drawing of
// blocks it never inserts says so.
TEST(DXFCopies, WhatAnArrayHoldsIsSaidAsItIs) {
    const std::string noted(dxfimport::countBelowOneLabel);
    for (const auto& [columns, rows] : std::vector<std::pair<long long, long long>>{{0, 1}, {1, 0}, {0, 0}, {-3, 2}, {2, -1}, {3, 3}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(columns) + " × " + std::to_string(rows));
        const std::string text = test::blockGridDXF(test::dxfLine(0, 0, 5, 0), columns, rows, 10);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text, false);
        const size_t copies = static_cast<size_t>(std::max(1LL, columns) * std::max(1LL, rows));
        EXPECT_EQ(report.created.size(), copies);
        std::map<std::string, int> expected;
        if (columns < 1 || rows < 1) expected[noted] = 1;
        EXPECT_EQ(report.noted, expected);
        if ((columns > 1 || rows > 1) && (columns < 1 || rows < 1)) continue;  // ezdxf reads one copy
        if (const auto theirs = ezdxfLines(text)) {
            EXPECT_EQ(theirs->first, copies);
        } else {
            ADD_FAILURE() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf)";
        }
    }
    // An array of no columns inside a block copied 3 × 9 times: 27 copies, one insert noted.
    {
        std::string text = test::blockGridDXF({"0", "INSERT", "2", "L", "10", "0", "20", "0", "70", "0"}, 3, 9, 10);
        text.replace(text.find("0\nENDSEC\n"), 0, "0\nBLOCK\n2\nL\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDBLK\n");
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text, false);
        EXPECT_EQ(report.created.size(), 27u);
        EXPECT_EQ(report.noted, (std::map<std::string, int>{{noted, 1}}));
        EXPECT_NE(report.text().find("Zaimportowano z uwagą: " + noted + " ×1"), std::string::npos) << report.text();
    }

    const struct {
        const char* what;
        std::string text;
        size_t created;
        std::map<std::string, int> skipped;
    } arrays[] = {
        {"512 × 512 on one place", squareGrid(512, 512, "0", "0"), 1, {{"zdublowane", 512 * 512 - 1}}},
        {"600 × 600 on one place", squareGrid(600, 600, "0", "0"), 1, {{"zdublowane", 600 * 600 - 1}}},
        {"600 × 600, the columns on one place", squareGrid(600, 600, "0", "10"), 600, {{"zdublowane", 600 * 599}}},
        {"600 × 600, the rows on one place", squareGrid(600, 600, "10", "0"), 600, {{"zdublowane", 600 * 599}}},
    };
    for (const auto& c : arrays) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        DXFImportReport report;
        EXPECT_EQ(test::thrownMessage([&] { report = importDXF(project, c.text, true); }), "");
        EXPECT_EQ(report.created.size(), c.created);
        EXPECT_EQ(report.skipped, c.skipped);
    }
    // 600 × 600 squares apart are more objects than a drawing may hold.
    Project apart = Project::blank();
    EXPECT_EQ(test::thrownMessage([&] { importDXF(apart, squareGrid(600, 600), true); }),
              "Plik DXF ma ponad 300 000 obiektów — to zwykle eksport Gerbera/ścieżek PCB, a nie rysunek do obróbki.");

    const std::string emptyBlock = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nE\n10\n0\n20\n0\n0\nENDBLK\n";
    const std::string lineBlock = "0\nBLOCK\n2\nL\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDBLK\n";
    const std::string layoutBlock = "0\nBLOCK\n2\n*Paper_Space\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDBLK\n";
    const auto drawing = [&](const std::string& blocks, const std::string& entities) {
        return emptyBlock + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
    };
    const std::string emptyInsert = "0\nINSERT\n2\nE\n10\n0\n20\n0\n";
    const std::string emptyArray = "0\nINSERT\n2\nE\n10\n0\n20\n0\n70\n5000\n71\n5000\n44\n1\n45\n1\n";
    const struct {
        const char* what;
        std::string text;
        std::string refusal;
    } empty[] = {
        {"an insert of an empty block", drawing("", emptyInsert),
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: INSERT pustego bloku ×1"},
        {"an array of 5000 × 5000 copies of an empty block", drawing("", emptyArray),
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: INSERT pustego bloku ×1"},
        {"a block never inserted", drawing(lineBlock, ""),
         "Plik nie zawiera geometrii (tylko nagłówek, tabele i bloki, których rysunek nie wstawia: 1)."},
        {"a block never inserted beside an empty block's insert", drawing(lineBlock, emptyInsert),
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: INSERT pustego bloku ×1"},
        // A layout's block is paper space, not a block the drawing leaves uninserted.
        {"a layout block", drawing(layoutBlock, ""),
         "Obszar modelu jest pusty: rysunek ma obiekty tylko w obszarze papieru.\nPominięto obszar papieru: LINE ×1 "
         "(import czyta tylko obszar modelu)"},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, c.text, true);
        EXPECT_TRUE(report.created.empty());
        // The report says the same as the refusal, after its count of nothing imported.
        const std::string skippedLines = c.refusal.substr(c.refusal.find('\n') + 1);
        EXPECT_EQ(report.text(), report.heldObjects() ? "Zaimportowano obiektów: 0\n" + skippedLines : c.refusal);
        EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }), c.refusal);
    }
}

}  // namespace copies
}  // namespace
}  // namespace qv
