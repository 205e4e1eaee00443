// DXF import into a project: ids, layers, inserts, limits, ranges, the report and touching pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "document/XmlAllocationFailure.h"
#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/JoinPieces.h"

namespace qv {
namespace {

using test::DXFLines;
using test::dxfFile;
using test::operator+;
using test::dxfLine;

TEST(DXFImport, HeaderOnlyFileImportsNothing) {
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, dxfFile({}));
    EXPECT_TRUE(report.created.empty());
    EXPECT_EQ(report.text(), "Plik nie zawiera geometrii (tylko nagłówek i tabele).");
    EXPECT_TRUE(project.shapes().empty());
}

TEST(DXFImport, IdsFillTheGapsAmongExistingIds) {
    Project project = Project::blank();
    project.addCircle(V(0, 0), 2);
    project.addCircle(V(5, 0), 2);
    project.addCircle(V(10, 0), 2);
    project.removeShapes({"2"});
    const DXFImportReport report =
        importDXF(project, dxfFile(dxfLine(0, 0, 1, 0) + dxfLine(0, 5, 1, 5) + dxfLine(0, 9, 1, 9)), false);
    EXPECT_EQ(report.created, (std::vector<std::string>{"2", "4", "5"}));
}

TEST(DXFImport, ReportTextWithUnitsJoinedAndSkipped) {
    Project project = Project::blank();
    const DXFLines entities = dxfLine(0, 0, 1, 0) + dxfLine(1, 0, 1, 1) + dxfLine(1, 1, 0, 0) +
                              DXFLines{"0", "TEXT", "1", "NAPIS"};
    const DXFImportReport report = importDXF(project, dxfFile(entities, 1));
    EXPECT_EQ(report.text(),
              "Zaimportowano obiektów: 1\nPołączono w kontury: 1\nJednostki pliku: cale — przeliczono na mm (×25,4).\n"
              "Pominięto: TEXT ×1 (napisy, wypełnienia i bryły nie są geometrią do obróbki)");
}

// Coordinates land in the drawing's own unit: the file's unit (millimetres when it names none) converted.
TEST(DXFImport, CoordinatesAreConvertedIntoTheDrawingsUnit) {
    struct Case {
        const char* drawing;
        int fileUnits;
        double drawnLength;  // in the file
        double expected;     // in the drawing
        const char* note;
    };
    const Case cases[] = {
        {"Inches", 4, 25.4, 1, "Jednostki pliku: mm — przeliczono na jednostki rysunku (Inches, ×0,03937)."},
        {"Inches", 1, 2, 2, ""},
        {"Inches", 0, 50.8, 2,
         "Plik nie podaje jednostek — przyjęto milimetry.\n"
         "Jednostki pliku: mm — przeliczono na jednostki rysunku (Inches, ×0,03937)."},
        {"Centimeters", 6, 1.5, 150, "Jednostki pliku: m — przeliczono na jednostki rysunku (Centimeters, ×100)."},
        {"Millimeters", 1, 2, 50.8, "Jednostki pliku: cale — przeliczono na mm (×25,4)."},
        {"Millimeters", 4, 25.4, 25.4, ""},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        setAttr(project.root(), "units", c.drawing);
        const DXFImportReport report = importDXF(project, dxfFile(dxfLine(1, 1, 1 + c.drawnLength, 1), c.fileUnits));
        const std::string label = std::string(c.drawing) + " " + std::to_string(c.fileUnits);
        ASSERT_EQ(report.created.size(), 1u) << label;
        const std::vector<V> points = project.shape(report.created[0])->sampled();
        ASSERT_GE(points.size(), 2u) << label;
        EXPECT_NEAR((points.back() - points.front()).length(), c.expected, 1e-9) << label;
        EXPECT_EQ(report.unitNote, c.note) << label;
    }
}

// Units the file gives but that do not read are taken as millimetres, and the report says so.
TEST(DXFImport, UnitsThatDoNotReadAreNoted) {
    for (const std::string units : {"1.0", "cale", "99999999999"}) {
        SCOPED_TRACE(units);
        std::string text = dxfFile(dxfLine(0, 0, 2, 0));
        const std::string given = "$INSUNITS\n70\n4\n";
        text.replace(text.find(given), given.size(), "$INSUNITS\n70\n" + units + "\n");
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text);
        EXPECT_EQ(report.unitNote, "Jednostek pliku nie można odczytać — przyjęto milimetry.");
        ASSERT_EQ(report.created.size(), 1u);
        EXPECT_EQ(project.shape(report.created[0])->vertices().back(), V(2, 0));
        Project inches = Project::blank();
        setAttr(inches.root(), "units", "Inches");
        EXPECT_EQ(importDXF(inches, text).unitNote,
                  "Jednostek pliku nie można odczytać — przyjęto milimetry.\n"
                  "Jednostki pliku: mm — przeliczono na jednostki rysunku (Inches, ×0,03937).");
    }
}

TEST(DXFImport, SkippedLabels) {
    Project project = Project::blank();
    const DXFLines entities = {"0", "INSERT", "2", "NOPE", "0", "INSERT", "8", "0",
                               "0", "POLYLINE", "70", "64", "0", "VERTEX", "10", "1", "0", "SEQEND",
                               "0", "SPLINE", "71", "3", "10", "1", "20", "1", "0", "HATCH", "8", "0"};
    const DXFImportReport report = importDXF(project, dxfFile(entities), false);
    EXPECT_EQ(report.skipped, (std::map<std::string, int>{{"INSERT bez bloku", 2},
                                                          {"POLYLINE 3D/siatka", 1},
                                                          {"SPLINE bez danych", 1},
                                                          {"HATCH", 1}}));
    EXPECT_TRUE(report.created.empty());
    // A record without a single pair is no object with every value taken by default.
    Project empty = Project::blank();
    const DXFImportReport records =
        importDXF(empty, dxfFile(DXFLines{"0", "INSERT", "0", "POINT", "0", "LINE"} + dxfLine(0, 0, 1, 0)), false);
    EXPECT_EQ(records.skipped, (std::map<std::string, int>{{"INSERT bez danych", 1}, {"POINT bez danych", 1},
                                                           {"LINE bez danych", 1}}));
    EXPECT_EQ(records.created.size(), 1u);
}

TEST(DXFImport, OutOfRangeAndSizelessEntitiesAreSkippedAndCounted) {
    Project project = Project::blank();
    const DXFLines entities = dxfLine(0, 0, 1e7, 0) +
                              DXFLines{"0", "CIRCLE", "10", "0", "20", "0", "40", "0",
                                       "0", "ARC", "10", "0", "20", "0", "40", "-2", "50", "0", "51", "90",
                                       "0", "LWPOLYLINE", "10", "0", "20", "0", "42", "1e300", "10", "1", "20", "0",
                                       "0", "LINE", "10", "inf", "20", "nan", "11", "2", "21", "2"};
    const DXFImportReport report = importDXF(project, dxfFile(entities + dxfLine(0, 0, 1, 0), 4), false);
    // "inf" and "nan" are not numbers: the line is no line from a default (0, 0) but a skipped entity.
    EXPECT_EQ(report.skipped, (std::map<std::string, int>{{"LINE poza zakresem", 1},
                                                          {"CIRCLE bez rozmiaru", 1},
                                                          {"ARC bez rozmiaru", 1},
                                                          {"LWPOLYLINE poza zakresem", 1},
                                                          {"LINE z nieprawidłową liczbą", 1}}));
    EXPECT_EQ(report.created.size(), 1u);
    // Scaled by the units, a line well inside in the file's units can leave the range.
    Project metres = Project::blank();
    EXPECT_EQ(importDXF(metres, dxfFile(dxfLine(0, 0, 20000, 0), 6), false).skipped.at("LINE poza zakresem"), 1);
}

// Every number an entity is built from must read as a finite number when the file gives it: an entity with
// one that does not is skipped and counted, never built from a default in its place.
TEST(DXFImport, EntitiesWithANumberThatDoesNotReadAreSkippedAndCounted) {
    const DXFLines line = {"0", "LINE", "10", "0", "20", "0", "11", "5", "21", "5"};
    const DXFLines lwpolyline = {"0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "42", "0.5", "10", "5", "20", "0",
                                 "10", "5", "20", "5"};
    const DXFLines polyline = {"0", "POLYLINE", "66", "1", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "42", "0",
                               "0", "VERTEX", "10", "5", "20", "0", "0", "VERTEX", "10", "5", "20", "5", "0", "SEQEND"};
    const DXFLines circle = {"0", "CIRCLE", "10", "1", "20", "1", "40", "2"};
    const DXFLines arc = {"0", "ARC", "10", "1", "20", "1", "40", "2", "50", "0", "51", "90"};
    const DXFLines ellipse = {"0", "ELLIPSE", "10", "0", "20", "0", "11", "4", "21", "0", "40", "0.5", "41", "0", "42", "3"};
    const DXFLines spline = {"0", "SPLINE", "70", "0", "71", "2", "40", "0", "40", "0", "40", "0", "40", "1", "40", "1",
                             "40", "1", "41", "1", "41", "1", "41", "1", "10", "0", "20", "2", "10", "1", "20", "4",
                             "10", "2", "20", "2"};
    const DXFLines fitSpline = {"0", "SPLINE", "70", "0", "11", "0", "21", "0", "11", "3", "21", "1"};
    const DXFLines point = {"0", "POINT", "10", "3", "20", "3"};
    const DXFLines insert = {"0", "INSERT", "2", "B", "10", "0", "20", "0", "41", "1", "42", "1", "50", "0",
                             "70", "2", "71", "2", "44", "10", "45", "10"};
    const DXFLines block = {"0", "BLOCK", "2", "B", "10", "0", "20", "0", "0", "LINE", "10", "0", "20", "0", "11", "1",
                            "21", "1", "0", "ENDBLK"};
    // The entity with the value of the n-th pair of that code replaced.
    const auto with = [](DXFLines entity, const std::string& code, const std::string& value, int n = 1) {
        for (size_t i = 0; i + 1 < entity.size(); i += 2)
            if (entity[i] == code && --n == 0) {
                entity[i + 1] = value;
                return entity;
            }
        ADD_FAILURE() << "no pair " << code;
        return entity;
    };
    // Each number of each entity, by its code and which pair of that code it is (0: a pair added first).
    struct Numbers {
        std::string label;
        DXFLines entity;
        std::vector<std::pair<std::string, int>> pairs;
        DXFLines blocks;
    };
    const Numbers numbers[] = {
        {"LINE", line, {{"10", 1}, {"20", 1}, {"11", 1}, {"21", 1}, {"230", 0}}, {}},
        {"LWPOLYLINE", lwpolyline, {{"70", 1}, {"10", 1}, {"20", 1}, {"42", 1}, {"10", 2}, {"20", 3}}, {}},
        {"POLYLINE", polyline, {{"70", 1}, {"10", 1}, {"20", 1}, {"42", 1}, {"20", 3}}, {}},
        {"CIRCLE", circle, {{"10", 1}, {"20", 1}, {"40", 1}, {"230", 0}}, {}},
        {"ARC", arc, {{"10", 1}, {"20", 1}, {"40", 1}, {"50", 1}, {"51", 1}}, {}},
        {"ELLIPSE", ellipse, {{"10", 1}, {"20", 1}, {"11", 1}, {"21", 1}, {"40", 1}, {"41", 1}, {"42", 1}}, {}},
        {"SPLINE", spline, {{"70", 1}, {"71", 1}, {"40", 1}, {"40", 4}, {"41", 1}, {"10", 1}, {"20", 3}}, {}},
        {"SPLINE", fitSpline, {{"11", 2}, {"21", 2}}, {}},
        {"POINT", point, {{"10", 1}, {"20", 1}}, {}},
        {"INSERT", insert, {{"10", 1}, {"20", 1}, {"41", 1}, {"42", 1}, {"50", 1}, {"70", 1}, {"71", 1}, {"44", 1}, {"45", 1}},
         block},
    };
    for (const std::string bad : {"nan", "inf", "-inf", "1e999", "12abc", "1,5", ""}) {
        std::vector<std::pair<std::string, std::pair<DXFLines, DXFLines>>> cases;
        for (const Numbers& n : numbers) {
            // Each code the import reads as a number that the entity does not give yet (the extrusion
            // direction among them) is added as the first pair after the type.
            std::vector<std::pair<std::string, int>> pairs = n.pairs;
            for (const std::int64_t number : DXF::numberCodes(n.label)) {
                const std::string code = std::to_string(number);
                bool given = false;
                for (size_t i = 0; i + 1 < n.entity.size(); i += 2) given = given || n.entity[i] == code;
                if (!given && std::find(pairs.begin(), pairs.end(), std::pair(code, 0)) == pairs.end()) pairs.emplace_back(code, 0);
            }
            for (const auto& [code, which] : pairs) {
                DXFLines entity = n.entity;
                if (which == 0) entity.insert(entity.begin() + 2, {code, bad});
                else entity = with(entity, code, bad, which);
                cases.push_back({n.label + " " + code + " #" + std::to_string(which), {entity, n.blocks}});
            }
        }
        cases.push_back({"INSERT of a block whose base is " + bad, {insert, with(block, "10", bad)}});
        for (const auto& [what, texts] : cases) {
            SCOPED_TRACE(what + " = \"" + bad + "\"");
            const std::string label = what.substr(0, what.find(' ')) + " z nieprawidłową liczbą";
            Project project = Project::blank();
            const DXFImportReport report =
                importDXF(project, dxfFile(texts.first + dxfLine(0, 0, 1, 0, "OK"), 4, texts.second), false);
            EXPECT_EQ(report.skipped, (std::map<std::string, int>{{label, 1}}));
            EXPECT_EQ(report.created.size(), 1u);  // the good line only
        }
    }
    // The untouched entities all import; an INSERT scaled by NaN and turned by infinity says why it is left out.
    Project project = Project::blank();
    const DXFImportReport clean = importDXF(
        project, dxfFile(line + lwpolyline + polyline + circle + arc + ellipse + spline + fitSpline + point + insert, 4, block),
        false);
    EXPECT_TRUE(clean.skipped.empty());
    EXPECT_EQ(clean.created.size(), 13u);
    // Alone in the drawing, it leaves nothing: the file is refused as damaged.
    Project scaled = Project::blank();
    EXPECT_EQ(test::thrownMessage([&] { importDXF(scaled, dxfFile(with(with(insert, "41", "NaN"), "50", "inf"), 4, block), false); }),
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: INSERT z nieprawidłową liczbą ×1.");
}

// A file that ends inside a section, without its ENDSEC and EOF, was cut off: the record the end cut is
// skipped and counted, not read with defaults for what it lost.
TEST(DXFImport, ARecordCutOffByTheEndOfTheFileIsSkippedAndCounted) {
    const std::string whole = dxfFile(dxfLine(0, 0, 10, 0) + dxfLine(3, 4, 7, 8));
    const auto upTo = [&](const std::string& marker, size_t extra) {
        const size_t at = whole.rfind(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        return whole.substr(0, at + extra);
    };
    const std::string polyline =
        dxfFile(dxfLine(0, 0, 10, 0) + DXFLines{"0", "POLYLINE", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "0",
                                                "VERTEX", "10", "5", "20", "0", "0", "VERTEX", "10", "5", "20", "5"});
    struct Case {
        const char* what;
        std::string text;
        std::map<std::string, int> skipped;
        size_t created;
    };
    const Case cases[] = {
        {"in the middle of a line's pairs", upTo("10\n3\n", 5), {{"LINE urwany na końcu pliku", 1}}, 1},
        {"between a code and its value", upTo("21\n8\n", 3), {{"LINE urwany na końcu pliku", 1}}, 1},
        {"after the last pair of a line", upTo("0\nENDSEC\n0\nEOF", 0), {{"LINE urwany na końcu pliku", 1}}, 1},
        {"right after the record type", upTo("LINE\n8\n0\n10\n3", 5), {{"LINE urwany na końcu pliku", 1}}, 1},
        {"among a polyline's vertices", polyline.substr(0, polyline.rfind("0\nENDSEC")),
         {{"POLYLINE urwany na końcu pliku", 1}}, 1},
        // The line before the data is named too: it runs into data of no record (a good line stands first).
        {"in the data of a line whose start was lost",
         (upTo("0\nLINE\n8\n0\n10\n3", 0) + "8\n0\n10\n3\n").insert(whole.find("0\nLINE"), "0\nLINE\n8\nG\n10\n-5\n20\n-5\n11\n-1\n21\n-5\n"),
         {{"dane bez początku rekordu", 1}, {"LINE z powtórzonym kodem 8", 1}}, 1},
        {"the sections closed, no EOF", upTo("EOF", 0), {}, 2},
        {"whole", whole, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, c.text, false);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.created.size(), c.created);
        for (const std::string& id : report.created) EXPECT_NE(project.shape(id)->vertices().back(), V(0, 0));
    }
    Project project = Project::blank();
    EXPECT_EQ(importDXF(project, upTo("10\n3\n", 5), false).text(),
              "Zaimportowano obiektów: 1\nZaimportowano z uwagą: SECTION bez ENDSEC (zakończona przed następną sekcją) "
              "×1, brak EOF (plik mógł zostać ucięty) ×1\nPominięto: LINE urwany na końcu pliku ×1");
}

// A POLYLINE whose SEQEND is missing ends where the next record begins (an entity, the end of its block
// or section) and is kept with its vertices; the report notes it.
TEST(DXFImport, APolylineWithoutItsSEQENDEndsAtTheNextRecordAndIsNoted) {
    const DXFLines open = {"0", "POLYLINE", "66", "1", "70", "1", "0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX",
                           "10", "5", "20", "0", "0", "VERTEX", "10", "5", "20", "5"};
    const DXFLines ended = open + DXFLines{"0", "SEQEND"};
    // The same on its own layer, so that it is never the doubled copy of the first.
    DXFLines openOnB = open, endedOnB = ended;
    openOnB.insert(openOnB.begin() + 2, {"8", "B"});
    endedOnB.insert(endedOnB.begin() + 2, {"8", "B"});
    const DXFLines insert = {"0", "INSERT", "2", "B", "10", "0", "20", "0"};
    const DXFLines block = {"0", "BLOCK", "2", "B", "10", "0", "20", "0"};
    const struct {
        const char* what;
        DXFLines entities, blocks;
        size_t created;
        int noted, triangles;
    } cases[] = {
        {"followed by a line", open + dxfLine(20, 0, 30, 0), {}, 2, 1, 1},
        {"followed by another polyline", open + endedOnB, {}, 2, 1, 2},
        {"followed by a polyline without its SEQEND", open + openOnB + dxfLine(20, 0, 30, 0), {}, 3, 2, 2},
        {"last in its section", dxfLine(20, 0, 30, 0) + open, {}, 2, 1, 1},
        {"last in a block", insert, block + open + DXFLines{"0", "ENDBLK"}, 1, 1, 1},
        {"with its SEQEND", ended + dxfLine(20, 0, 30, 0), {}, 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(c.entities, 4, c.blocks), false);
        EXPECT_TRUE(report.skipped.empty());
        ASSERT_EQ(report.created.size(), c.created);
        if (c.noted > 0) {
            EXPECT_EQ(report.noted, (std::map<std::string, int>{
                                        {"POLYLINE bez SEQEND (zakończona przed następnym obiektem)", c.noted}}));
        } else {
            EXPECT_TRUE(report.noted.empty());
        }
        int triangles = 0;
        for (const std::string& id : report.created) {
            const Shape* shape = project.shape(id);
            triangles += shape->closed() && shape->vertices() == std::vector<V>{V(0, 0), V(5, 0), V(5, 5)} ? 1 : 0;
        }
        EXPECT_EQ(triangles, c.triangles);
    }
    Project project = Project::blank();
    EXPECT_EQ(importDXF(project, dxfFile(open + dxfLine(20, 0, 30, 0)), false).text(),
              "Zaimportowano obiektów: 2\nZaimportowano z uwagą: POLYLINE bez SEQEND (zakończona przed następnym "
              "obiektem) ×1");
}

// An INSERT scaled by 0 on an axis would flatten its block into lines or a point: it is skipped and counted.
// An object whose points are all one point as the document writes them has no size: skipped and counted,
// never a closed contour. Vertices the document writes alike are one vertex.
TEST(DXFImport, FlatInsertsAndObjectsWithoutSizeAreSkippedAndCounted) {
    const DXFLines triangle = {"0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "10", "4", "20", "0", "10", "0", "20", "3"};
    // S: the triangle of block T inserted squeezed to 1e-300 along Y.
    const DXFLines block = DXFLines{"0", "BLOCK", "2", "T", "10", "0", "20", "0"} + triangle +
                           DXFLines{"0", "ENDBLK", "0", "BLOCK", "2", "S", "10", "0", "20", "0", "0", "INSERT", "2", "T",
                                    "41", "1", "42", "1e-300", "0", "ENDBLK"};
    const auto insert = [](const std::string& sx, const std::string& sy) {
        return DXFLines{"0", "INSERT", "2", "T", "10", "1", "20", "1", "41", sx, "42", sy};
    };
    const struct {
        const char* what;
        DXFLines entities;
        std::map<std::string, int> skipped;
    } cases[] = {
        {"an insert scaled by 0 along X", insert("0", "1"), {{"INSERT ze skalą 0", 1}}},
        {"an insert scaled by 0 along Y", insert("2", "0"), {{"INSERT ze skalą 0", 1}}},
        {"an insert scaled by 0 on both axes", insert("0", "-0"), {{"INSERT ze skalą 0", 1}}},
        {"an insert scaled by 1e-300 along X", insert("1e-300", "1"), {{"INSERT ze skalą 0", 1}}},
        {"an insert scaled by 1e-300 along Y", insert("3", "-1e-300"), {{"INSERT ze skalą 0", 1}}},
        {"an insert of a block whose own insert is squeezed to a line",
         DXFLines{"0", "INSERT", "2", "S", "10", "0", "20", "0", "50", "45"}, {{"INSERT ze skalą 0", 1}}},
        {"a circle of radius 0", {"0", "CIRCLE", "10", "2", "20", "2", "40", "0"}, {{"CIRCLE bez rozmiaru", 1}}},
        {"a circle of radius 1e-300", {"0", "CIRCLE", "10", "2", "20", "2", "40", "1e-300"}, {{"CIRCLE bez rozmiaru", 1}}},
        {"an arc of negative radius",
         {"0", "ARC", "10", "2", "20", "2", "40", "-1", "50", "0", "51", "90"}, {{"ARC bez rozmiaru", 1}}},
        {"an ellipse without an axis", {"0", "ELLIPSE", "10", "2", "20", "2", "11", "0", "21", "0", "40", "0.5"},
         {{"ELLIPSE bez rozmiaru", 1}}},
        {"an ellipse of ratio 0", {"0", "ELLIPSE", "10", "2", "20", "2", "11", "3", "21", "0", "40", "0"},
         {{"ELLIPSE bez rozmiaru", 1}}},
        {"a closed polyline of three equal points",
         {"0", "LWPOLYLINE", "70", "1", "10", "2", "20", "2", "10", "2", "20", "2", "10", "2", "20", "2"},
         {{"LWPOLYLINE bez rozmiaru", 1}}},
        {"a closed polyline whose points the document writes alike",
         {"0", "LWPOLYLINE", "70", "1", "10", "1000", "20", "7", "10", "1000.0000000000001", "20", "7", "10",
          "1000.0000000000002", "20", "7.0000000000000009", "10", "1000", "20", "7"},
         {{"LWPOLYLINE bez rozmiaru", 1}}},
        {"a polyline of one vertex", {"0", "LWPOLYLINE", "70", "0", "10", "2", "20", "2"}, {{"LWPOLYLINE bez rozmiaru", 1}}},
        {"a polyline without vertices", {"0", "LWPOLYLINE", "70", "1"}, {{"LWPOLYLINE bez rozmiaru", 1}}},
        {"a line of no length", dxfLine(3, 3, 3, 3), {{"LINE bez rozmiaru", 1}}},
        {"a spline whose control points are one point",
         {"0", "SPLINE", "71", "1", "40", "0", "40", "0", "40", "1", "40", "1", "10", "2", "20", "2", "10", "2", "20", "2"},
         {{"SPLINE bez rozmiaru", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(c.entities + dxfLine(0, 0, 1, 0, "OK"), 4, block), false);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.created.size(), 1u);  // the good line only
    }
    // Repeated vertices are merged, a scaled insert keeps its contour.
    Project project = Project::blank();
    const DXFImportReport report = importDXF(
        project,
        dxfFile(insert("2", "-1") + DXFLines{"0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "10", "0", "20", "0",
                                             "10", "4", "20", "0", "10", "4.00000000000000001", "20", "0", "10", "0",
                                             "20", "3"},
                4, block),
        false);
    EXPECT_TRUE(report.skipped.empty());
    ASSERT_EQ(report.created.size(), 2u);
    EXPECT_EQ(project.shape(report.created[0])->vertices(), (std::vector<V>{V(1, 1), V(9, 1), V(1, -2)}));
    EXPECT_EQ(project.shape(report.created[1])->vertices(), (std::vector<V>{V(0, 0), V(4, 0), V(0, 3)}));
}

// A SPLINE whose control data is whole but cannot make a curve is skipped and counted as a SPLINE with the
// reason, or drawn through its fit points when it has them; the document's spline reader refuses the
// same data for the same reason.
TEST(DXFImport, SplinesWhoseControlDataCannotMakeACurveAreCountedWithTheReason) {
    // Degree 2, three control points, six knots.
    const auto spline = [](const std::vector<std::string>& knots, const std::vector<std::string>& weights) {
        DXFLines out = {"0", "SPLINE", "70", "0", "71", "2"};
        for (const std::string& k : knots) out = std::move(out) + DXFLines{"40", k};
        for (const std::string& w : weights) out = std::move(out) + DXFLines{"41", w};
        return out + DXFLines{"10", "0", "20", "2", "10", "1", "20", "4", "10", "2", "20", "2"};
    };
    const std::vector<std::string> knots = {"0", "0", "0", "1", "1", "1"}, weights = {"1", "1", "1"};
    const struct {
        const char* what;
        DXFLines entity;
        std::string label;
    } cases[] = {
        {"a weight of 0", spline(knots, {"1", "0", "1"}), "SPLINE z niedodatnią wagą"},
        {"a negative weight", spline(knots, {"1", "1", "-2"}), "SPLINE z niedodatnią wagą"},
        {"falling knots", spline({"0", "0", "0", "1", "0.5", "1"}, weights), "SPLINE z malejącymi węzłami"},
        {"knots that span nothing", spline({"1", "1", "1", "1", "1", "1"}, weights), "SPLINE z węzłami bez rozpiętości"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(c.entity + dxfLine(0, 0, 1, 0, "OK")), false);
        EXPECT_EQ(report.skipped, (std::map<std::string, int>{{c.label, 1}}));
        EXPECT_EQ(report.created.size(), 1u);
        // With fit points it is drawn through them.
        Project fitted = Project::blank();
        const DXFImportReport withFit = importDXF(
            fitted, dxfFile(c.entity + DXFLines{"11", "0", "21", "0", "11", "3", "21", "1", "11", "6", "21", "0"}), false);
        EXPECT_TRUE(withFit.skipped.empty());
        ASSERT_EQ(withFit.created.size(), 1u);
        EXPECT_EQ(fitted.shape(withFit.created[0])->vertices(), (std::vector<V>{V(0, 0), V(3, 1), V(6, 0)}));
        // Written into a document as a spline element, the same numbers give no curve, for the same reason.
        Project document = Project::blank();
        const DXFImportReport good = importDXF(document, dxfFile(spline(knots, weights)), false);
        ASSERT_EQ(good.created.size(), 1u);
        xmlNode* element = document.shape(good.created[0])->node();
        xmlNode* knotList = child(element, "knots");
        xmlNode* weightList = child(element, "weights");
        std::vector<std::string> k, w;
        for (size_t i = 0; i + 1 < c.entity.size(); i += 2) {
            if (c.entity[i] == "40") k.push_back(c.entity[i + 1]);
            if (c.entity[i] == "41") w.push_back(c.entity[i + 1]);
        }
        size_t i = 0;
        for (xmlNode* node : elements(knotList)) setText(node, k[i++]);
        i = 0;
        for (xmlNode* node : elements(weightList)) setText(node, w[i++]);
        EXPECT_EQ(splineFaultText("SPLINE", camBamSplineFault(element)), c.label);
        EXPECT_TRUE(camBamSplinePoints(element).empty());
    }
}

TEST(DXFImport, ArcWithEqualAnglesIsAFullCircleAndHugeAnglesEnd) {
    Project project = Project::blank();
    const DXFLines entities = {"0", "ARC", "10", "0", "20", "0", "40", "5", "50", "30", "51", "30",
                               "0", "ARC", "10", "20", "20", "0", "40", "5", "50", "-1e300", "51", "1e300"};
    const DXFImportReport report = importDXF(project, dxfFile(entities), false);
    ASSERT_EQ(report.created.size(), 2u);
    const Shape* full = project.shape(report.created[0]);
    EXPECT_TRUE(full->closed());
    ASSERT_EQ(full->vertices().size(), 2u);
    EXPECT_EQ(full->vertices()[0].bulge, 1);
}

// A chain of blocks B1 … Bn, each inserting the next, the last holding one line.
std::string nested(int depth) {
    DXFLines blocks;
    for (int i = 1; i <= depth; ++i) {
        blocks = blocks + DXFLines{"0", "BLOCK", "2", "B" + std::to_string(i), "10", "0", "20", "0"};
        blocks = blocks + (i < depth ? DXFLines{"0", "INSERT", "2", "B" + std::to_string(i + 1)} : dxfLine(0, 0, 1, 0));
        blocks = blocks + DXFLines{"0", "ENDBLK"};
    }
    return dxfFile({"0", "INSERT", "2", "B1"}, 4, blocks);
}

TEST(DXFImport, NestingDepthAndSelfInsertion) {
    Project ok = Project::blank();
    EXPECT_EQ(importDXF(ok, nested(15)).created.size(), 1u);
    for (const std::string& text :
         {nested(16), dxfFile({"0", "INSERT", "2", "S"}, 4, {"0", "BLOCK", "2", "S", "0", "INSERT", "2", "S", "0", "ENDBLK"})}) {
        Project project = Project::blank();
        // The refusal names its limit.
        const std::string message = test::thrownMessage([&] { importDXF(project, text); });
        EXPECT_EQ(message, std::string(dxfNestingLimitMessage));
        EXPECT_NE(message.find("ponad 15 poziomów"), std::string::npos) << message;
    }
}

TEST(DXFImport, InsertArraysAreBoundedAndARefusalChangesNothing) {
    Project project = Project::blank();
    project.addCircle(V(0, 0), 3);
    const std::string before = project.data();
    // A billion copies of a block holding a text: refused after ten million visits, not after a billion.
    // (An empty block's copies hold nothing: its insert is skipped once.)
    const std::string text =
        dxfFile(DXFLines{"0", "INSERT", "8", "NEW", "2", "E", "70", "100000", "71", "10000"} + dxfLine(0, 0, 1, 0, "OTHER"), 4,
                {"0", "BLOCK", "2", "E", "0", "TEXT", "1", "NAPIS", "0", "ENDBLK"});
    const std::string message = test::thrownMessage([&] { importDXF(project, text); });
    EXPECT_EQ(message, std::string(dxfVisitLimitMessage));
    EXPECT_NE(message.find("ponad 10 000 000 obiektów"), std::string::npos) << message;
    EXPECT_EQ(project.data(), before);
}

TEST(DXFImport, ADrawingThatWouldTakeTheProjectPastItsLimitIsRefused) {
    // A project 2000 bytes below the limit: a comment fills it.
    std::string bytes = Project::blank().data();
    bytes.insert(bytes.rfind("</CADFile>"), "<!--" + std::string(Project::maxBytes - bytes.size() - 2007, 'x') + "-->");
    Project project(bytes);
    const std::string before = project.data();
    DXFLines lines;
    for (int i = 0; i < 40; ++i) lines = std::move(lines) + dxfLine(i, 0, i, 10);
    EXPECT_EQ(test::thrownMessage([&] { importDXF(project, dxfFile(lines)); }), "Projekt byłby większy niż 50 MB.");
    EXPECT_EQ(project.data(), before);
    EXPECT_FALSE(project.changed());
    EXPECT_EQ(importDXF(project, dxfFile(dxfLine(0, 0, 1, 0))).created.size(), 1u);
}

// A few kilobytes that expand to 299,000 copies of a 200-vertex outline stay within the object and visit
// limits, but their 60 million vertices would make gigabytes of document: they are refused while what
// the inserts expand to is counted, before a node of it is built.
TEST(DXFImport, AnInsertArrayPastTheProjectLimitIsRefusedBeforeItIsBuilt) {
    const std::string text = test::insertArrayDXF(299'000);
    EXPECT_LT(text.size(), 4000u);
    for (const bool join : {true, false}) {
        SCOPED_TRACE(join ? "joining" : "not joining");
        Project project = Project::blank();
        project.addCircle(V(0, 0), 3);
        const std::string before = project.data();
        std::string refusal;
        const auto growth = test::peakMemoryGrowth([&] { refusal = test::thrownMessage([&] { importDXF(project, text, join); }); });
        EXPECT_EQ(refusal, "Projekt byłby większy niż 50 MB.");
        EXPECT_EQ(project.data(), before);
        if (growth) {
            EXPECT_LT(*growth, 100'000'000u);
        }
    }
    // A short array is a drawing like any other.
    Project project = Project::blank();
    EXPECT_EQ(importDXF(project, test::insertArrayDXF(150)).created.size(), 150u);
    // What the copies add decides, not what the first one would add times their number: of 100,000 copies
    // 1,000 km apart the first ten lie in the drawing's range, the others are left out.
    std::string far = test::insertArrayDXF(100'000);
    const std::string spacing = "45\n12\n";
    far.replace(far.find(spacing), spacing.size(), "45\n1000000\n");
    Project spread = Project::blank();
    const DXFImportReport report = importDXF(spread, far, false);
    EXPECT_EQ(report.created.size(), 10u);
    EXPECT_EQ(report.skipped, (std::map<std::string, int>{{"LWPOLYLINE poza zakresem", 99'990}}));
}

// Drawings of a few kilobytes whose copies would write far more than the project may hold are refused
// while the walk counts what they make, each vertex by the length of its text as the writers format it:
// vertices the document writes alike are one vertex, and the rest count as written, wherever the drawing
// lies. Refused, the project is as it was and the refusal took little memory.
TEST(DXFImport, SmallDrawingsThatExpandPastTheProjectLimitAreRefusedAsTheyAreCounted) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"200 vertices 1e-6 apart near X 9,000,000, 299,000 rows 1 mm apart",
         test::blockArrayDXF(test::nearPointPolyline(9'000'000), 299'000, 1)},
        {"the same near the origin, 299,000 rows 1 mm apart", test::blockArrayDXF(test::nearPointPolyline(0), 299'000, 1)},
        {"a block inserting a 200-vertex outline 400 times, inserted 50 times",
         test::nestedInsertsDXF(test::outlinePolyline(), 400, 50)},
        {"a block inserting a spline of 400 control points 400 times, inserted 50 times",
         test::nestedInsertsDXF(
             [] {
                 DXFLines spline = {"0", "SPLINE", "70", "0", "71", "1", "72", "402", "73", "400"};
                 spline.insert(spline.end(), {"40", "0"});
                 for (int i = 0; i < 400; ++i) spline = std::move(spline) + DXFLines{"40", std::to_string(i)};
                 spline.insert(spline.end(), {"40", "399"});
                 for (int i = 0; i < 400; ++i)
                     spline = std::move(spline) + DXFLines{"10", std::to_string(i % 7), "20", std::to_string(i % 5)};
                 return spline;
             }(),
             400, 50)},
    };
    for (const Case& c : cases) {
        for (const bool join : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (join ? ", joining" : ", not joining"));
            EXPECT_LT(c.text.size(), 40'000u);
            Project project = Project::blank();
            project.addCircle(V(0, 0), 3);
            const std::string before = project.data();
            std::string refusal;
            const auto growth =
                test::peakMemoryGrowth([&] { refusal = test::thrownMessage([&] { importDXF(project, c.text, join); }); });
            EXPECT_EQ(refusal, "Projekt byłby większy niż 50 MB.");
            EXPECT_EQ(project.data(), before);
            if (growth) {
                EXPECT_LT(*growth, 400'000'000u);
            }
        }
    }
}

// What the import counts before it builds is what it then writes: never less than the elements of the new
// objects take in the saved project, and not much more.
TEST(DXFImport, TheCountBeforeBuildingCoversWhatIsBuilt) {
    const DXFLines spline = {"0", "SPLINE", "71", "2", "40", "0", "40", "0", "40", "0", "40", "1", "40", "1", "40", "1",
                             "41", "1", "41", "0.5", "41", "1", "10", "0", "20", "2", "10", "1", "20", "4", "10", "2", "20", "2"};
    const DXFLines mixed = dxfLine(0, 0, 10, 0) + dxfLine(10, 0, 10, 10) + dxfLine(10, 10, 0, 0) + dxfLine(50, 50, 60, 55) +
                           DXFLines{"0", "CIRCLE", "10", "3.3", "20", "-4.25", "40", "1.125",
                                    "0", "ARC", "10", "1", "20", "1", "40", "2", "50", "10", "51", "97",
                                    "0", "POINT", "10", "7.5", "20", "-0.001",
                                    "0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "42", "0.3", "10", "5", "20", "0",
                                    "10", "5", "20", "5"} +
                           test::nearPointPolyline(9'000'000) + test::nearPointPolyline(123.456);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"lines, a circle, an arc, a point, bulges and near points", dxfFile(mixed)},
        {"the same with a spline", dxfFile(mixed + spline)},
        {"an outline in 150 rows", test::insertArrayDXF(150)},
        {"near points in 40 rows 0 apart", test::blockArrayDXF(test::nearPointPolyline(9'000'000), 40, 0)},
        {"near points in 40 rows 0.01 apart", test::blockArrayDXF(test::nearPointPolyline(9'000'000), 40, 0.01)},
        {"nested inserts", test::nestedInsertsDXF(test::outlinePolyline() + dxfLine(0, 0, 1, 1), 4, 3)},
    };
    for (const auto& c : cases) {
        for (const bool join : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (join ? ", joining" : ", not joining"));
            Project project = Project::blank();
            const DXFImportReport report = importDXF(project, c.text, join);
            size_t built = 0;
            for (const std::string& id : report.created) built += serializeNode(project.shape(id)->node()).size();
            ASSERT_FALSE(report.created.empty());
            EXPECT_GE(report.plannedBytes, built);
            // "<mat …/>" is written shorter; pieces joined in the document after it was built take less.
            if (!(join && c.text.find("SPLINE") != std::string::npos)) {
                EXPECT_LE(report.plannedBytes, built + 6 * report.created.size());
            }
        }
    }
}

// The copies of an array are the first copy moved: a 299,000-row array whose rows leave the drawing's
// range after the tenth imports those ten and counts the rest, whatever the block holds.
TEST(DXFImport, ArrayCopiesOutsideTheRangeAreCountedLikeTheFirst) {
    const DXFLines block = test::outlinePolyline() +
                           DXFLines{"0", "TEXT", "1", "NAPIS", "0", "CIRCLE", "10", "0", "20", "0", "40", "2"};
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, test::blockArrayDXF(block, 299'000, 1'000'000), false);
    EXPECT_EQ(report.created.size(), 20u);
    EXPECT_EQ(report.skipped, (std::map<std::string, int>{
                                  {"CIRCLE poza zakresem", 298'990}, {"LWPOLYLINE poza zakresem", 298'990}, {"TEXT", 299'000}}));
    std::set<double> rows, expected;
    for (const std::string& id : report.created)
        if (project.shape(id)->kind() == "pline") rows.insert(project.shape(id)->vertices().front().y);
    for (int r = 0; r < 10; ++r) expected.insert(r * 1e6);
    EXPECT_EQ(rows, expected);
}

// The document is built only after the walk; an allocation of the XML library that fails while it is
// built, wherever it falls, ends the import with the out-of-memory message and the project as it was.
TEST(DXFImport, RunningOutOfMemoryWhileBuildingTheDocumentChangesNothing) {
    const DXFLines entities = dxfLine(0, 0, 10, 0, "A") + dxfLine(10, 0, 10, 10, "A") +
                              DXFLines{"0", "CIRCLE", "8", "B", "10", "3", "20", "3", "40", "1",
                                       "0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "42", "0.5", "10", "5", "20", "0",
                                       "10", "5", "20", "5", "0", "POINT", "10", "7", "20", "7"};
    const std::string text = dxfFile(entities, 4, {}, {{"A", 2}});
    auto start = [] {
        Project project = Project::blank();
        project.addCircle(V(0, 0), 3);
        return project;
    };
    Project expected = start();
    importDXF(expected, text);
    const std::string after = expected.data();
    int refusals = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Project project = start();
        const std::string before = project.data();
        std::string refusal;
        bool failed = false;
        {
            const test::XmlAllocationFailure failure(n);
            refusal = test::thrownMessage([&] { importDXF(project, text); });
            failed = test::XmlAllocationFailure::failed();
        }
        if (refusal.empty()) {
            EXPECT_EQ(project.data(), after);
        } else {
            ++refusals;
            EXPECT_EQ(refusal, xmlNoMemoryMessage);
            EXPECT_EQ(project.data(), before);
        }
        if (!failed) break;
    }
    EXPECT_GT(refusals, 10);
}

TEST(DXFImport, InsertArrayAndLayerInheritance) {
    Project project = Project::blank();
    const DXFLines block = DXFLines{"0", "BLOCK", "2", "P", "10", "1", "20", "1", "0", "POINT", "8", "0", "10", "1", "20",
                                    "1", "0", "POINT", "8", "OWN", "10", "2", "20", "1", "0", "ENDBLK"};
    const DXFImportReport report = importDXF(
        project,
        dxfFile({"0", "INSERT", "8", "W", "2", "P", "10", "10", "20", "0", "70", "2", "71", "2", "44", "5", "45", "7",
                 "50", "90"},
                4, block, {{"W", 3}}),
        false);
    ASSERT_EQ(report.created.size(), 8u);
    std::set<std::pair<double, double>> points;
    std::map<std::string, int> layers;
    for (const std::string& id : report.created) {
        const Shape* shape = project.shape(id);
        ++layers[attr(shape->layer(), "name").value_or("")];
        const V p = shape->vertices().front();
        points.emplace(std::round(p.x * 1e6) / 1e6, std::round(p.y * 1e6) / 1e6);
    }
    EXPECT_EQ(layers, (std::map<std::string, int>{{"W", 4}, {"OWN", 4}}));
    // The base point goes to the insertion point; the array turns with the insert: columns (5 apart)
    // run along +Y and rows (7 apart) along -X after the quarter turn.
    EXPECT_EQ(points, (std::set<std::pair<double, double>>{{10, 0}, {10, 5}, {3, 0}, {3, 5}, {10, 1}, {10, 6}, {3, 1}, {3, 6}}));
    // An existing layer keeps its colour; a new one takes the table's colour, 7 without an entry.
    const xmlNode* own = nullptr;
    for (const xmlNode* layer : elements(child(project.root(), "layers")))
        if (attr(layer, "name") == "OWN") own = layer;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(attr(own, "color"), "220,220,220");
}

TEST(DXFImport, BulgesUnderANonUniformInsertAreSampledOnTheEllipse) {
    Project project = Project::blank();
    // A half circle of radius 1 about (1, 0), scaled 3 × 1: it must lie on the ellipse (x−3)²/9 + y² = 1.
    const DXFLines block = {"0", "BLOCK", "2", "H", "0", "LWPOLYLINE", "10", "0", "20", "0", "42", "1", "10", "2", "20", "0",
                            "0", "ENDBLK"};
    const DXFImportReport report =
        importDXF(project, dxfFile({"0", "INSERT", "2", "H", "41", "3", "42", "1"}, 4, block), false);
    ASSERT_EQ(report.created.size(), 1u);
    const std::vector<V> points = project.shape(report.created[0])->sampled();
    ASSERT_GT(points.size(), 8u);
    double lowest = 0;
    for (const V& p : points) {
        EXPECT_NEAR((p.x - 3) * (p.x - 3) / 9 + p.y * p.y, 1, 1e-9);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_NEAR(lowest, -1, 0.01);  // the bulge 1 runs counter-clockwise from (0, 0): below the chord
}

TEST(DXFImport, NonSimilarCircleBecomesAPolyline) {
    Project project = Project::blank();
    const DXFLines block = {"0", "BLOCK", "2", "C", "0", "CIRCLE", "10", "0", "20", "0", "40", "1", "0", "ENDBLK"};
    const DXFImportReport report =
        importDXF(project, dxfFile({"0", "INSERT", "2", "C", "41", "2", "42", "1"}, 4, block), false);
    ASSERT_EQ(report.created.size(), 1u);
    const Shape* shape = project.shape(report.created[0]);
    EXPECT_EQ(shape->kind(), "pline");
    EXPECT_TRUE(shape->closed());
    EXPECT_EQ(shape->vertices().size(), 180u);
}

TEST(JoinTouchingPieces, OnlyUnbranchedChainsOnOneLayerJoin) {
    Project project = Project::blank();
    // A T (three ends at (10, 0)) with a tail, two lines on different layers, a closed square and a
    // triangle that joins.
    const DXFLines entities = dxfLine(0, 0, 10, 0) + dxfLine(10, 0, 20, 0) + dxfLine(10, 0, 10, 10) +
                              dxfLine(10, 10, 10, 20) + dxfLine(50, 0, 60, 0, "A") + dxfLine(60, 0, 70, 0, "B") +
                              DXFLines{"0", "LWPOLYLINE", "70", "1", "10", "80", "20", "0", "10", "90", "20", "0", "10",
                                       "90", "20", "10"} +
                              dxfLine(100, 0, 110, 0) + dxfLine(110, 0, 105, 8) + dxfLine(105, 8, 100, 0);
    const DXFImportReport report = importDXF(project, dxfFile(entities));
    EXPECT_EQ(report.joined, 1);
    EXPECT_EQ(report.created.size(), 8u);
    int closed = 0;
    for (const std::string& id : report.created) closed += project.shape(id)->closed() ? 1 : 0;
    EXPECT_EQ(closed, 2);
}

TEST(JoinTouchingPieces, ThousandsOfPiecesOnTheSameEndsTakeLinearMemory) {
    // Pieces, every one bent through a middle of its own, half of them drawn the other way, all meet at
    // two grid keys: one branching group, found key by key. Visiting every pair once took 1.1 GB for 10,000
    // pieces.
    DXFLines lines;
    for (int i = 0; i < 10000; ++i) {
        const double bend = 0.01 * (i + 1);
        lines = std::move(lines) + (i % 2 ? test::dxfPolyline({{0, 0}, {5, bend}, {10, 0}}, false)
                                          : test::dxfPolyline({{10, 0}, {5, -bend}, {0, 0}}, false));
    }
    const std::string text = dxfFile(lines);
    Project project = Project::blank();
    DXFImportReport report;
    const auto growth = test::peakMemoryGrowth([&] { report = importDXF(project, text); });
    EXPECT_EQ(report.joined, 0);
    EXPECT_EQ(report.created.size(), 10000u);
    if (!growth) GTEST_SKIP() << "MISSING: the peak memory of this process cannot be reset here";
    EXPECT_LT(*growth, 256'000'000u);
}

TEST(JoinTouchingPieces, EndsInNeighbouringGridCellsDoNotMeet) {
    Project project = Project::blank();
    // 0.0004 and 0.0006 round to different multiples of 0.001 although they lie 0.0002 apart.
    const DXFImportReport report =
        importDXF(project, dxfFile(dxfLine(-10, 0, 0.0004, 0) + dxfLine(0.0006, 0, 10, 0)));
    EXPECT_EQ(report.joined, 0);
    EXPECT_EQ(report.created.size(), 2u);
}

TEST(JoinTouchingPieces, PiecesAnOperationUsesStayAsTheyWere) {
    Project project = Project::blank();
    importDXF(project, dxfFile(dxfLine(0, 0, 10, 0) + dxfLine(10, 0, 10, 10)), false);
    xmlNode* part = ensure(ensure(project.root(), "parts"), "part");
    xmlNode* profile = appendElement(ensure(part, "machineops"), "profile");
    setText(appendElement(appendElement(profile, "primitive"), "prim"), "2");
    project.setChanged(true);
    project.reload();
    const std::string before = project.data();
    EXPECT_EQ(joinTouchingPieces(project, {"1", "2"}), 0);
    EXPECT_EQ(project.data(), before);
}

// Joining on import works on the drawing before it is in the document; the result must be the one the
// join over the document gives after a plain import, byte for byte.
TEST(JoinTouchingPieces, JoiningOnImportMatchesJoiningTheImportedDocument) {
    auto arc = [](double cx, double cy, double r, double a0, double a1, const std::string& layer = "0") {
        auto n = [](double v) { return formatGeneral(v, 17); };
        return DXFLines{"0", "ARC", "8", layer, "10", n(cx), "20", n(cy), "40", n(r), "50", n(a0), "51", n(a1)};
    };
    // Lines of a zig-zag of 40 pieces, created in a scrambled order so that id order is not chain order.
    DXFLines zigzag;
    for (int k = 0; k < 40; ++k) {
        const int i = (k * 17) % 40;
        zigzag = std::move(zigzag) + (i % 3 ? dxfLine(i, i % 2, i + 1, (i + 1) % 2) : dxfLine(i + 1, (i + 1) % 2, i, i % 2));
    }
    const DXFLines block = {"0", "BLOCK", "2", "B", "10", "0", "20", "0"};
    const struct {
        const char* name;
        DXFLines entities;
        DXFLines blocks;
    } cases[] = {
        {"square with reversed sides", dxfLine(0, 0, 10, 0) + dxfLine(10, 10, 10, 0) + dxfLine(10, 10, 0, 10) +
                                           dxfLine(0, 0, 0, 10), {}},
        {"lines and arcs, one reversed", dxfLine(0, 0, 20, 0) + arc(20, 5, 5, 270, 90) + dxfLine(20, 10, 0, 10) +
                                             arc(0, 5, 5, 90, 270), {}},
        {"an arc at odd angles between lines (the join reads the written numbers)",
         arc(0, 0, 7, 10, 77) + dxfLine(7 * std::cos(10 * std::numbers::pi / 180), 7 * std::sin(10 * std::numbers::pi / 180),
                                        20, 0) +
             dxfLine(0, 20, 7 * std::cos(77 * std::numbers::pi / 180), 7 * std::sin(77 * std::numbers::pi / 180)), {}},
        {"open bulged polyline and a line",
         DXFLines{"0", "LWPOLYLINE", "70", "0", "10", "0", "20", "0", "42", "0.5", "10", "10", "20", "0", "10", "10",
                  "20", "5"} + dxfLine(0, 0, -5, 3) + dxfLine(10, 5, 12, 9), {}},
        {"ends in one grid cell and in neighbouring cells",
         dxfLine(0, 0, 1.0005, 0) + dxfLine(1.0013, 0, 2, 0) + dxfLine(3, 0, 4.0004, 0) + dxfLine(4.0006, 0, 5, 0), {}},
        {"one grid key farther apart than the tolerance",
         dxfLine(0, 0, 0.0005, 0.0005) + dxfLine(0.00149, 0.00149, 1, 1), {}},
        {"closed and open chains", dxfLine(0, 0, 5, 0) + dxfLine(5, 0, 2, 4) + dxfLine(2, 4, 0, 0) +
                                       dxfLine(10, 0, 15, 0) + dxfLine(15, 0, 15, 5) + dxfLine(15, 5, 20, 5), {}},
        {"duplicate and branching ends", dxfLine(0, 0, 10, 0) + dxfLine(0, 0, 10, 0) + dxfLine(20, 0, 30, 0) +
                                             dxfLine(30, 0, 20, 0) + dxfLine(40, 0, 50, 0) + dxfLine(50, 0, 60, 0) +
                                             dxfLine(50, 0, 50, 10) + dxfLine(70, 0, 70, 0) + dxfLine(70, 0, 80, 0), {}},
        {"layers kept apart", dxfLine(0, 0, 10, 0, "A") + dxfLine(10, 0, 10, 10, "B") + dxfLine(10, 10, 0, 0, "A") +
                                  dxfLine(0, 0, 10, 0, "B") + dxfLine(10, 0, 10, 10, "A"), {}},
        {"pieces from a turned block meet top-level lines",
         DXFLines{"0", "INSERT", "8", "W", "2", "B", "10", "100", "20", "0", "41", "2", "42", "2", "50", "90"} +
             dxfLine(100, 20, 90, 20, "W") + dxfLine(90, 20, 100, 0, "W"),
         block + dxfLine(0, 0, 10, 0) + DXFLines{"0", "ENDBLK"}},
        {"a long scrambled chain", zigzag, {}},
        {"a spline among the pieces",
         dxfLine(0, 0, 10, 0) + dxfLine(10, 0, 10, 10) +
             DXFLines{"0", "SPLINE", "71", "2", "40", "0", "40", "0", "40", "0", "40", "1", "40", "1", "40", "1",
                      "10", "0", "20", "2", "10", "1", "20", "4", "10", "2", "20", "2"}, {}},
    };
    for (const bool existing : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", into a drawing with ids 1 and 3" : ""));
            auto start = [&] {
                Project project = Project::blank();
                if (existing) {
                    project.addCircle(V(0, 0), 2);
                    project.addCircle(V(5, 0), 2);
                    project.addCircle(V(10, 0), 2);
                    project.removeShapes({"2"});
                }
                return project;
            };
            const std::string text = dxfFile(c.entities, 4, c.blocks);
            Project joinedOnImport = start();
            const DXFImportReport report = importDXF(joinedOnImport, text, true);

            Project joinedAfter = start();
            const DXFImportReport plain = importDXF(joinedAfter, text, false);
            const int joined =
                joinTouchingPieces(joinedAfter, std::set<std::string>(plain.created.begin(), plain.created.end()));
            std::vector<std::string> created;
            for (const std::string& id : plain.created)
                if (joinedAfter.shape(id)) created.push_back(id);

            EXPECT_EQ(report.joined, joined);
            EXPECT_EQ(report.created, created);
            EXPECT_EQ(joinedOnImport.data(), joinedAfter.data());
        }
    }
}

}  // namespace
}  // namespace qv
