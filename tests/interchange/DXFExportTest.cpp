// DXF R12 export: header and tables, entities by kind and matrix, names, colours and numbers, the
// round trip through the importer, and ezdxf's audit of what we write.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <set>

#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXFExport.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

// The text between two CR LF line ends split into lines (the last, empty line dropped).
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Moving start past both characters of CR LF keeps the line ends out of the result. A lone LF
    // does not split, so text written with LF alone gives no lines at all and the checks on its
    // groups fail.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

// The values of every group with the code, in order.
std::vector<std::string> values(const std::string& text, const std::string& code) {
    const std::vector<std::string> lines = linesOf(text);
    std::vector<std::string> out;
    // DXF is a run of line pairs, a code and then its value, so only the even lines are compared
    // with the code. Stepping by one would take a value such as the coordinate 0 for the code 0.
    // An unpaired line at the end is left out.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == code) out.push_back(lines[i + 1]);
    return out;
}

size_t countOf(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

TEST(DXFExport, EmptySelectionWritesTheFrame) {
    Project project = Project::blank();
    // The circle shows that an empty set selects nothing, whereas leaving the set out exports
    // every shape.
    project.addCircle(V(0, 0), 5);
    const DXFExport out = exportDXF(project, std::set<std::string>{});
    EXPECT_EQ(out.entities, 0);
    EXPECT_TRUE(out.text.starts_with("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1009\r\n9\r\n$INSUNITS\r\n70\r\n4\r\n"));
    // The 70 after the table's name is the number of layers. It is 0 here and ENDTAB follows at
    // once, although the project holds a circle.
    EXPECT_NE(out.text.find("2\r\nLAYER\r\n70\r\n0\r\n0\r\nENDTAB\r\n"), std::string::npos);
    EXPECT_TRUE(out.text.ends_with("2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n"));
}

// The header declares millimetres, so a drawing in another unit is written converted: an inch drawing
// comes out 25.4 times its numbers, and reads back as the same size into a drawing of either unit.
TEST(DXFExport, CoordinatesAreWrittenInTheDeclaredMillimetres) {
    Project inches = Project::blank();
    setAttr(inches.root(), "units", "Inches");
    inches.addPolyline({V(0, 0), V(2, 0), V(2, 1), V(0, 1)}, true);
    // The second argument is a diameter: 0.5 inch is 12.7 mm, and group 40 carries the radius,
    // 6.35.
    inches.addCircle(V(1, 0.5), 0.5);
    const DXFExport out = exportDXF(inches);
    EXPECT_EQ(values(out.text, "9"), (std::vector<std::string>{"$ACADVER", "$INSUNITS"}));
    EXPECT_EQ(values(out.text, "70").front(), "4");
    EXPECT_EQ(values(out.text, "40"), std::vector<std::string>{"6.35"});
    const std::vector<std::string> xs = values(out.text, "10");
    // The set drops repeats. The polyline gives 0 and 2 × 25.4 = 50.8, and the circle's centre at
    // 1 inch gives 25.4.
    EXPECT_EQ(std::set<std::string>(xs.begin(), xs.end()), (std::set<std::string>{"0", "50.8", "25.4"}));
    for (const char* unit : {"Millimeters", "Inches"}) {
        Project back = Project::blank();
        setAttr(back.root(), "units", unit);
        const DXFImportReport report = importDXF(back, out.text, false);
        // The shapes are picked by position below, the polyline first and then the circle, so a
        // wrong count has to stop the test here.
        ASSERT_EQ(report.created.size(), 2u) << unit;
        const double width = std::string(unit) == "Inches" ? 2 : 50.8;
        // Starting from the infinities lets the first sample set both ends. With no samples at all
        // the width is −infinity and the check fails.
        double low = INFINITY, high = -INFINITY;
        for (const V& p : back.shape(report.created[0])->sampled()) {
            low = std::min(low, p.x);
            high = std::max(high, p.x);
        }
        EXPECT_NEAR(high - low, width, 1e-9) << unit;
        // The circle is a quarter as wide as the rectangle in either unit: 0.5 of 2 inches, 12.7
        // of 50.8 mm. A shape that came back without a diameter counts as 0 and fails.
        EXPECT_NEAR(back.shape(report.created[1])->diameter().value_or(0), width / 4, 1e-9) << unit;
    }
}

// A circle of diameter 10 doubled both ways is still a circle and leaves with the radius 10.
// Doubled along X alone it is an ellipse, for which R12 has no entity, so it leaves as a POLYLINE.
// Each is scaled about its own centre and stays in place.
TEST(DXFExport, CirclesUnderUniformAndNonUniformScales) {
    Project project = Project::blank();
    const std::string uniform = project.addCircle(V(0, 0), 10);
    const std::string stretched = project.addCircle(V(50, 0), 10);
    project.affine({uniform}, V(0, 0), 0, 2, 2);
    project.affine({stretched}, V(50, 0), 0, 2, 1);
    const DXFExport out = exportDXF(project);
    EXPECT_EQ(out.entities, 2);
    EXPECT_EQ(countOf(values(out.text, "0"), "CIRCLE"), 1u);
    // Comparing the whole list also shows that the POLYLINE writes no group 40 of its own.
    EXPECT_EQ(values(out.text, "40"), std::vector<std::string>{"10"});
    EXPECT_EQ(countOf(values(out.text, "0"), "POLYLINE"), 1u);
}

TEST(DXFExport, PolylinesPointsAndNumbers) {
    Project project = Project::blank();
    project.addPolyline({V(0, 0), V(10, 0), V(10, 10), V(0, 0)}, true);
    // At the ten decimals written, −1e-13 rounds to zero and has to appear as 0 rather than -0,
    // while 1/3 shows where the digits are cut.
    project.addPolyline({V(-1e-13, 25.4), V(1.0 / 3, 0)}, false);
    const std::string single = project.addPolyline({V(7, 8), V(9, 9)}, false);
    // Taking the last point out of the XML leaves a polyline with a single vertex, which is
    // exported as a POINT. The nodes are edited directly, so the project is marked changed and
    // reloaded before the export.
    xmlNode* pts = child(project.shape(single)->node(), "pts");
    project.detach(elements(pts).back());
    project.setChanged(true);
    project.reload();

    const DXFExport out = exportDXF(project);
    EXPECT_EQ(out.entities, 3);
    const std::vector<std::string> types = values(out.text, "0");
    EXPECT_EQ(countOf(types, "VERTEX"), 5u);  // the repeated first vertex is written once
    EXPECT_EQ(countOf(types, "POINT"), 1u);
    // In file order: 4 for the unit, 1 for the number of layers, 0 for that layer's flags, then 1
    // for the closed polyline and 0 for the open one. The vertices and the point add no 70.
    EXPECT_EQ(values(out.text, "70"), (std::vector<std::string>{"4", "1", "0", "1", "0"}));
    const std::vector<std::string> xs = values(out.text, "10");
    EXPECT_NE(std::find(xs.begin(), xs.end(), "0.3333333333"), xs.end());
    const std::vector<std::string> ys = values(out.text, "20");
    EXPECT_NE(std::find(ys.begin(), ys.end(), "25.4"), ys.end());
    for (const std::string& x : xs) EXPECT_NE(x, "-0");
}

TEST(DXFExport, NumbersIgnoreThePolishLocale) {
    // Polish writes a decimal comma, so a number formatted through the C locale would come out as
    // 25,4. setlocale returns null when the locale is missing, and the test is then skipped rather
    // than passed.
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 locale is not installed";
    Project project = Project::blank();
    project.addPolyline({V(25.4, 0.5, 0, 0.25), V(1, 2)}, false);
    const std::string text = exportDXF(project).text;
    // The locale belongs to the whole process, so it goes back to C as soon as the text is made,
    // before the checks and the tests that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(values(text, "10"), (std::vector<std::string>{"0", "25.4", "1"}));
    // The second vertex has the bulge 0, and no 42 is written for it.
    EXPECT_EQ(values(text, "42"), std::vector<std::string>{"0.25"});
}

TEST(DXFExport, MirroredBulgesChangeSign) {
    Project project = Project::blank();
    const std::string id = project.addPolyline({V(0, 0, 0, 0.5), V(10, 0)}, false);
    EXPECT_EQ(values(exportDXF(project).text, "42"), std::vector<std::string>{"0.5"});
    project.affine({id}, V(0, 0), 0, -1, 1);
    EXPECT_EQ(values(exportDXF(project).text, "42"), std::vector<std::string>{"-0.5"});
}

TEST(DXFExport, RegionLoopsUnderANonUniformMatrixAreSampled) {
    // Two points with the bulge 1 are two half circles that together make the circle. The first
    // number of the matrix stretches it along X.
    Project project(
        "<CADFile><layers><layer name=\"R\"><objects><entity id=\"1\"><mat m=\"2 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>"
        "<OuterCurve><pts><p b=\"1\">0,0,0</p><p b=\"1\">10,0,0</p></pts></OuterCurve></entity></objects></layer></layers>"
        "</CADFile>");
    const DXFExport out = exportDXF(project);
    ASSERT_EQ(out.entities, 1);
    // A bulge can describe only a circular arc, so an ellipse has to be written as plain points
    // without any 42.
    EXPECT_TRUE(values(out.text, "42").empty());
    const std::vector<std::string> xs = values(out.text, "10"), ys = values(out.text, "20");
    ASSERT_GT(xs.size(), 10u);
    // The circle of diameter 10 about (5, 0), stretched twice along X: (x − 10)² / 100 + y² / 25 = 1.
    for (size_t i = 1; i < xs.size(); ++i) {  // the POLYLINE's own 10 is first
        const double x = std::stod(xs[i]), y = std::stod(ys[i]);
        EXPECT_NEAR((x - 10) * (x - 10) / 100 + y * y / 25, 1, 1e-3);
    }
}

TEST(DXFExport, LayerNamesAndColours) {
    EXPECT_EQ(dxfLayerName("Łączenie 1"), "Laczenie_1");
    EXPECT_EQ(dxfLayerName("$"), "$");
    EXPECT_EQ(dxfLayerName(""), "0");
    EXPECT_EQ(dxfLayerName("a.b\nc-d_e"), "a_b_c-d_e");
    // The replacement goes by character and not by byte: two characters of three UTF-8 bytes each
    // give two underscores, not six.
    EXPECT_EQ(dxfLayerName("切断"), "__");
    // Fields that are blank or not numbers are passed over, so "0, ,0,,255" reads as 0, 0, 255 and
    // "x,128,128,128" as a grey. Fewer than three numbers give 7.
    const std::vector<std::pair<std::string, int>> colours = {
        {"255,0,0", 1}, {"220,220,220", 9}, {"", 7}, {"10,20", 7}, {"250,250,250", 7}, {"0, ,0,,255", 5},
        {"x,128,128,128", 8}};
    for (const auto& [text, number] : colours) EXPECT_EQ(dxfColourNumber(text), number) << text;
}

// A project with every kind the writer handles: a kit sketch (fillets, trimmed arcs, mirrored copy),
// circles, a point list and a spline.
Project everyKind(const test::TempFolder& folder) {
    RoundTrip::buildKit(folder.path(), sampleTools());
    Project project(Project::readFile(folder / "01-szkic.cb"));
    // The added entities bring layer names of their own, one with a letter outside ASCII. The
    // spline has degree 2 and the knots 0 0 0 1 1 1, so it is one parabola from (0, 2) to (2, 2)
    // with its top at (1, 3).
    importDXF(project,
              "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nPunkty\n10\n3\n20\n3\n0\nSPLINE\n8\nŁuki 1\n71\n2\n40\n0\n40\n0\n40\n0\n"
              "40\n1\n40\n1\n40\n1\n10\n0\n20\n2\n10\n1\n20\n4\n10\n2\n20\n2\n0\nENDSEC\n0\nEOF\n",
              false);
    return project;
}

TEST(DXFExport, ReimportReproducesTheDrawing) {
    const test::TempFolder folder;
    const Project project = everyKind(folder);
    const DXFExport out = exportDXF(project);
    // Each shape has to become exactly one entity, so none is dropped or split.
    EXPECT_EQ(out.entities, static_cast<int>(project.shapes().size()));
    Project back = Project::blank();
    const DXFImportReport report = importDXF(back, out.text, false);
    // Outlines are compared as clouds of points, so long chords are cut into steps of at most
    // 0.05: a chord of 0.12 gives 3 steps of 0.04. Each chord adds its start but not its end,
    // hence the last point is added separately. A chord of no length still gives one point.
    auto dense = [](const std::vector<const Shape*>& shapes) {
        std::vector<V> points;
        for (const Shape* shape : shapes) {
            const std::vector<V> s = shape->sampled();
            for (size_t i = 0; i + 1 < s.size(); ++i) {
                const int n = std::max(1, static_cast<int>(std::ceil((s[i + 1] - s[i]).length() / 0.05)));
                for (int k = 0; k < n; ++k) points.push_back(s[i] + (s[i + 1] - s[i]) * (static_cast<double>(k) / n));
            }
            if (!s.empty()) points.push_back(s.back());
        }
        return points;
    };
    std::vector<const Shape*> before, after;
    for (const Shape& shape : project.shapes()) before.push_back(&shape);
    for (const std::string& id : report.created) after.push_back(back.shape(id));
    // Points 0.05 apart on the same line can already be 0.025 from their nearest neighbours, so
    // the limit has to lie a little above that.
    EXPECT_LT(RoundTrip::hausdorff(dense(before), dense(after)), 0.03);
}

// The text is handed on in pieces as it is made: the pieces make exactly the whole text, none is much
// over 64 KB, and a drawing of 400,000 vertices (about 30 MB of text) streams to a sink that keeps nothing
// without the text, or a line list of it, ever standing in memory.
TEST(DXFExport, TheTextIsHandedOnInBoundedPiecesAsItIsMade) {
    const test::TempFolder folder;
    const Project project = everyKind(folder);
    std::string joined;
    const int entities = exportDXF(project, std::nullopt, [&](std::string_view piece) { joined += piece; });
    const DXFExport whole = exportDXF(project);
    EXPECT_EQ(joined, whole.text);
    EXPECT_EQ(entities, whole.entities);

    Project large = Project::blank();
    for (int k = 0; k < 200; ++k) {
        std::vector<V> points;
        // The long fractions make the numbers long too: 25 MB over 400,000 vertices is more than
        // 62 bytes for each.
        for (int i = 0; i < 2000; ++i) points.emplace_back(k * 10.0 + std::sin(i * 0.01) * 3.3, i * 0.1234567);
        large.addPolyline(points, false);
    }
    size_t bytes = 0, pieces = 0, largest = 0;
    int written = 0;
    // The drawing is built before the measurement starts, so only what the export itself takes is
    // counted. The sink adds up sizes and keeps no text.
    const auto growth = test::peakMemoryGrowth([&] {
        written = exportDXF(large, std::nullopt, [&](std::string_view piece) {
            bytes += piece.size();
            largest = std::max(largest, piece.size());
            ++pieces;
        });
    });
    EXPECT_EQ(written, 200);
    EXPECT_GT(bytes, 25'000'000u);
    EXPECT_LE(largest, (size_t(1) << 16) + 1024);
    // The text holds bytes / 65536 whole blocks, at least 381 for 25 MB, and there have to be no
    // fewer pieces than that.
    EXPECT_GE(pieces, bytes >> 16);
    if (growth) {
        // The limit lies below the size of the text, so an export that held all of it in memory
        // would fail. Where the growth could not be measured this check is left out.
        EXPECT_LT(*growth, 16'000'000u);
    }
}

TEST(DXFExportOracle, EzdxfAuditsOurFilesCleanAndCountsOurEntities) {
    const test::TempFolder folder;
    const Project project = everyKind(folder);
    const DXFExport out = exportDXF(project);
    test::writeAll(folder / "out.dxf", out.text);
    const auto result = test::ezdxf(
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "auditor = doc.audit()\n"
        "print('errors', len(auditor.errors))\n"
        "for e in auditor.errors: print('E', e.message)\n"
        "print('entities', sum(1 for e in doc.modelspace() if e.dxftype() in ('CIRCLE', 'POINT', 'POLYLINE')))\n"
        "print('version', doc.dxfversion)\n",
        (folder / "out.dxf").string());
    if (!result) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the export was NOT checked";
    EXPECT_NE(result->find("errors 0\n"), std::string::npos) << *result;
    // The line end is part of the search, so that a count of 12 does not match 120. The script
    // counts a POLYLINE once, without its vertices, as the exporter does.
    EXPECT_NE(result->find("entities " + std::to_string(out.entities) + "\n"), std::string::npos) << *result;
    EXPECT_NE(result->find("version AC1009"), std::string::npos) << *result;
}

}  // namespace
}  // namespace qv
