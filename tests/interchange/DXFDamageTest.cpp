// DXF files damaged in their structure: containers that are not closed, records whose start was lost,
// doubled markers, files cut short, empty files, and objects that do not lie in the drawing's plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXFImport.h"

namespace qv {
namespace {

using test::DXFLines;
using test::dxfFile;
using test::operator+;
using test::dxfLine;

// A drawing of one LINE, one CIRCLE, an INSERT of a square block, a POLYLINE of three vertices and an ARC
// on layer OBRYS, whose colour the layer table gives. Every record names its layer; the POLYLINE has its
// dummy point.
const DXFLines fixture = {
    "0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", "4", "0", "ENDSEC",
    "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1",
    "0", "LAYER", "2", "OBRYS", "70", "0", "62", "1", "0", "ENDTAB", "0", "ENDSEC",
    "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "KWADRAT", "70", "0", "10", "0", "20", "0",
    "0", "LWPOLYLINE", "8", "0", "90", "4", "70", "1", "10", "0", "20", "0", "10", "2", "20", "0", "10", "2", "20", "2",
    "10", "0", "20", "2", "0", "ENDBLK", "8", "0", "0", "ENDSEC",
    "0", "SECTION", "2", "ENTITIES",
    "0", "LINE", "8", "OBRYS", "10", "0", "20", "0", "11", "20", "21", "0",
    "0", "CIRCLE", "8", "OBRYS", "10", "30", "20", "5", "40", "4",
    "0", "INSERT", "8", "OBRYS", "2", "KWADRAT", "10", "50", "20", "0",
    "0", "POLYLINE", "8", "OBRYS", "66", "1", "10", "0", "20", "0", "30", "0", "70", "1",
    "0", "VERTEX", "8", "OBRYS", "10", "0", "20", "20", "0", "VERTEX", "8", "OBRYS", "10", "10", "20", "20",
    "0", "VERTEX", "8", "OBRYS", "10", "10", "20", "30", "0", "SEQEND", "8", "OBRYS",
    "0", "ARC", "8", "OBRYS", "10", "60", "20", "20", "40", "5", "50", "0", "51", "90",
    "0", "ENDSEC", "0", "EOF"};

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const DXFLines& lines) {
    Pairs out;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) out.emplace_back(lines[i], lines[i + 1]);
    return out;
}

std::string textOf(const Pairs& pairs) {
    std::string text;
    for (const auto& [code, value] : pairs) text += code + "\n" + value + "\n";
    return text;
}

// What an import made: each object as the document writes it (without its id) with its layer, sorted.
struct Outcome {
    std::string refusal;
    std::vector<std::string> shapes;
    std::map<std::string, int> skipped, noted;
    std::string report;
};

Outcome importOf(const std::string& text) {
    Outcome out;
    Project project = Project::blank();
    DXFImportReport report;
    out.refusal = test::thrownMessage([&] { report = importDXF(project, text, false); });
    if (!out.refusal.empty()) return out;
    static const std::regex id(R"( id="[0-9]+")");
    for (const std::string& created : report.created) {
        const Shape* shape = project.shape(created);
        out.shapes.push_back(attr(shape->layer(), "name").value_or("") + ": " +
                             std::regex_replace(serializeNode(shape->node()), id, ""));
    }
    std::sort(out.shapes.begin(), out.shapes.end());
    out.skipped = report.skipped;
    out.noted = report.noted;
    out.report = report.text();
    return out;
}

bool isSubset(std::vector<std::string> part, std::vector<std::string> whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The closing marker of each container and the pairs a structural record spans: a container up to and
// with its closing record, a section's name its whole section, any other record up to the next record.
const std::map<std::string, std::string> closers = {
    {"SECTION", "ENDSEC"}, {"TABLE", "ENDTAB"}, {"BLOCK", "ENDBLK"}, {"POLYLINE", "SEQEND"}};

size_t recordEnd(const Pairs& pairs, size_t i) {
    size_t j = i + 1;
    while (j < pairs.size() && pairs[j].first != "0") ++j;
    return j;
}

std::pair<size_t, size_t> elementOf(const Pairs& pairs, size_t i) {
    if (pairs[i].first == "2") return elementOf(pairs, i - 1);  // a section's name: the section
    // A vertex or the end of a polyline's sequence: the polyline, which is not drawn without it.
    if (pairs[i].second == "VERTEX" || pairs[i].second == "SEQEND") {
        size_t polyline = i;
        while (pairs[polyline].second != "POLYLINE") --polyline;
        return elementOf(pairs, polyline);
    }
    const auto closer = closers.find(pairs[i].second);
    if (closer == closers.end()) return {i, recordEnd(pairs, i)};
    size_t j = i + 1;
    while (j < pairs.size() && !(pairs[j].first == "0" && pairs[j].second == closer->second)) ++j;
    return {i, recordEnd(pairs, j)};
}

bool isOpener(const std::string& value) { return closers.contains(value); }

// The same drawing as written by a program that gives no layers: pairs of code 8 left out.
Pairs withoutLayers(const Pairs& pairs) {
    Pairs out;
    for (const auto& pair : pairs)
        if (pair.first != "8") out.push_back(pair);
    return out;
}

// A record whose start was lost leaves its data after the record before it, which cannot be told whole
// (a value of it may have traded places with that start): the record before is lost too, and named.
// layered: every record names its layer, as the writers of real drawings do, so the record before holds
// the layer code twice and nothing else is lost. Without layers the data may run on further.
void checkEveryStructuralRecord(const Pairs& pairs, bool layered) {
    const Outcome whole = importOf(textOf(pairs));
    ASSERT_TRUE(whole.refusal.empty()) << whole.refusal;
    ASSERT_EQ(whole.shapes.size(), 5u);
    EXPECT_TRUE(whole.skipped.empty() && whole.noted.empty()) << whole.report;
    std::string section;
    int positions = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        const bool sectionName = code == "2" && i > 0 && pairs[i - 1].second == "SECTION";
        if (code == "0" && value == "SECTION") section = i + 2 < pairs.size() ? pairs[i + 1].second : "";
        const bool marker = code == "0" && (value == "SECTION" || value == "ENDSEC" || value == "TABLE" ||
                                            value == "ENDTAB" || value == "BLOCK" || value == "ENDBLK" ||
                                            value == "EOF" || value == "VERTEX" || value == "SEQEND");
        const bool entity = code == "0" && (section == "ENTITIES" || section == "BLOCKS") && !marker && value != "ENDSEC";
        if (!marker && !entity && !sectionName) continue;
        ++positions;
        // The geometry without the element: a closing marker holds none of it. A SEQEND whose start is lost
        // leaves data where a vertex could have been: the polyline's.
        const bool closer = code == "0" && !isOpener(value) && (value.starts_with("END") || value == "EOF");
        Pairs without = pairs;
        const auto [from, to] = elementOf(pairs, i);
        if (!closer) without.erase(without.begin() + static_cast<std::ptrdiff_t>(from), without.begin() + static_cast<std::ptrdiff_t>(to));
        const Outcome reference = importOf(textOf(without));
        Pairs removed = pairs, doubled = pairs;
        removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
        doubled.insert(doubled.begin() + static_cast<std::ptrdiff_t>(i), pairs[i]);
        const Pairs cut(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i));
        const struct {
            const char* how;
            Pairs damaged;
        } variants[] = {{"removed", removed}, {"doubled", doubled}, {"cut before", cut}};
        for (const auto& variant : variants) {
            SCOPED_TRACE(std::string(variant.how) + " pair " + std::to_string(i) + " (" + code + " " + value + ")");
            const Outcome outcome = importOf(textOf(variant.damaged));
            if (!outcome.refusal.empty()) {
                EXPECT_TRUE(outcome.refusal.starts_with("Plik DXF jest uszkodzony") || outcome.refusal == "Plik DXF jest pusty.")
                    << outcome.refusal;
                continue;
            }
            if (outcome.shapes == whole.shapes) continue;  // nothing lost
            const bool cutOff = std::string(variant.how) == "cut before";
            const bool expected =
                cutOff ? isSubset(outcome.shapes, whole.shapes)
                       : isSubset(outcome.shapes, reference.shapes) && (!layered || outcome.shapes.size() + 1 >= reference.shapes.size());
            EXPECT_TRUE(expected) << outcome.report << "\n" << ::testing::PrintToString(outcome.shapes);
            EXPECT_FALSE(outcome.skipped.empty() && outcome.noted.empty()) << "a loss without a word: " << outcome.report;
            EXPECT_FALSE(outcome.shapes.empty()) << "nothing made, yet no refusal: " << outcome.report;
        }
    }
    EXPECT_EQ(positions, 27);
}

// Every structural record of the fixture (section markers and names, table, block and polyline markers,
// vertices, EOF, each entity start) removed, doubled, or the file cut just before it: the import gives the
// geometry of the fixture without that element (a polyline without one of its vertices is not drawn) and
// names the loss, or refuses naming the damage; it never gives other geometry without a word.
// The fixture is checked as written and without its layers.
TEST(DXFDamage, EveryStructuralRecordRemovedDoubledOrCutOff) {
    for (const bool layered : {true, false}) {
        SCOPED_TRACE(layered ? "with layers" : "without layers");
        checkEveryStructuralRecord(layered ? pairsOf(fixture) : withoutLayers(pairsOf(fixture)), layered);
    }
}

// A block or section that is not closed ends where the next one begins; nothing after it is lost, and the
// report says so.
TEST(DXFDamage, UnclosedBlocksAndSectionsEndAtTheNextOne) {
    const DXFLines square = {"0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0", "10", "2", "20", "0", "10", "2", "20", "2"};
    const DXFLines blockA = DXFLines{"0", "BLOCK", "2", "A", "10", "0", "20", "0"} + square;
    const DXFLines blockB = DXFLines{"0", "BLOCK", "2", "B", "10", "0", "20", "0"} + dxfLine(0, 0, 5, 5) + DXFLines{"0", "ENDBLK"};
    const DXFLines inserts = DXFLines{"0", "INSERT", "2", "A", "10", "10", "20", "0"} + dxfLine(0, 0, 1, 0) +
                             DXFLines{"0", "CIRCLE", "10", "0", "20", "0", "40", "1"};
    const std::string closed = dxfFile(inserts, 4, blockA + DXFLines{"0", "ENDBLK"});
    const std::string open = dxfFile(inserts, 4, blockA);
    const Outcome good = importOf(closed), ended = importOf(open);
    ASSERT_EQ(good.shapes.size(), 3u);
    EXPECT_EQ(ended.shapes, good.shapes) << ended.report;
    EXPECT_EQ(ended.noted, (std::map<std::string, int>{{"BLOCK bez ENDBLK (zakończony przed następnym blokiem lub końcem sekcji)", 1}}));
    // Followed by another block: both blocks are there.
    const Outcome next = importOf(dxfFile(inserts + DXFLines{"0", "INSERT", "2", "B"}, 4, blockA + blockB));
    EXPECT_EQ(next.shapes.size(), 4u) << next.report;
    EXPECT_FALSE(next.skipped.contains("INSERT bez bloku")) << next.report;
    // A section without ENDSEC ends where the next section begins.
    std::string text = closed;
    text.erase(text.find("0\nENDSEC\n0\nSECTION\n2\nENTITIES"), 9);
    const Outcome section = importOf(text);
    EXPECT_EQ(section.shapes, good.shapes) << section.report;
    EXPECT_EQ(section.noted, (std::map<std::string, int>{{"SECTION bez ENDSEC (zakończona przed następną sekcją)", 1}}));
}

// A drawing whose objects were all lost to damage is refused naming the damage; an empty file is refused
// as empty; a file of a header and tables only, undamaged, imports nothing.
TEST(DXFDamage, ADrawingLostToDamageOrAnEmptyFileIsRefused) {
    for (const std::string text : {"", "   \n\r\n\t\n"}) {
        Project project = Project::blank();
        const std::string before = project.data();
        EXPECT_EQ(test::thrownMessage([&] { importDXF(project, text); }), "Plik DXF jest pusty.");
        EXPECT_EQ(project.data(), before);
    }
    // Only a cut-off line.
    const std::string cut = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\n20\n1\n11\n";
    Project project = Project::blank();
    const std::string before = project.data();
    EXPECT_EQ(test::thrownMessage([&] { importDXF(project, cut); }),
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE urwany na końcu pliku ×1, "
              "SECTION bez ENDSEC (zakończona przed następną sekcją) ×1, brak EOF (plik mógł zostać ucięty) ×1.");
    EXPECT_EQ(project.data(), before);
    Project header = Project::blank();
    EXPECT_EQ(importDXF(header, dxfFile({})).text(), "Plik nie zawiera geometrii (tylko nagłówek i tabele).");
}

// A drawing that holds no object says so, also when a container in it was left open or an ENDSEC stands
// where no section is open: nothing of it was lost. A file that may have been cut short (no EOF) still
// says that nothing was left of it.
TEST(DXFDamage, ADrawingOfNoObjectsWithAContainerLeftOpenHoldsNoObjects) {
    const std::string empty = dxfFile({});
    const std::string cases[] = {
        // The ENTITIES section's ENDSEC after the next section.
        "0\nSECTION\n2\nENTITIES\n0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nENDSEC\n0\nEOF\n",
        // A second ENDSEC after the empty ENTITIES section.
        std::string(empty).insert(empty.rfind("0\nEOF"), "0\nENDSEC\n"),
        // A block left open in a drawing of no entities.
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nX\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        Project project = Project::blank();
        DXFImportReport report;
        ASSERT_EQ(test::thrownMessage([&] { report = importDXF(project, text); }), "");
        EXPECT_EQ(report.text(), "Plik nie zawiera geometrii (tylko nagłówek i tabele).");
        EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }),
                  "Plik nie zawiera geometrii (tylko nagłówek i tabele).");
    }
    Project project = Project::blank();
    EXPECT_EQ(test::thrownMessage([&] { importDXF(project, empty.substr(0, empty.rfind("0\nEOF"))); }),
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: brak EOF (plik mógł zostać ucięty) ×1.");
}

// Header variables written after their section was closed (a template of an empty drawing does this)
// stand where no record can: the drawing holds no object and says so, and the stray data is still counted.
// Beside an object it is counted as before; a record outside any section and an object damaged in the
// ENTITIES section are still lost, and a drawing left with nothing else is still refused as damaged.
TEST(DXFDamage, DataOutsideAnySectionIsNoLostObject) {
    const std::string text = test::readAll(std::string(QUORVANE_FIXTURES) + "/header-variables-outside-sections.dxf");
    const std::string stray = "Pominięto: dane bez początku rekordu ×1";
    {
        Project project = Project::blank();
        DXFImportReport report;
        ASSERT_EQ(test::thrownMessage([&] { report = importDXF(project, text); }), "");
        EXPECT_EQ(report.skipped, (std::map<std::string, int>{{"dane bez początku rekordu", 1}}));
        EXPECT_EQ(report.text(), "Plik nie zawiera geometrii (tylko nagłówek i tabele).\n" + stray);
        EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }),
                  "Plik nie zawiera geometrii (tylko nagłówek i tabele).\n" + stray);
    }
    const size_t entities = text.find("ENTITIES\n  0\nENDSEC");
    ASSERT_NE(entities, std::string::npos);
    auto withEntities = [&](const std::string& records) { return std::string(text).insert(entities + 9, records); };
    // Beside a line.
    const Outcome line = importOf(withEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n"));
    EXPECT_EQ(line.shapes.size(), 1u) << line.refusal;
    EXPECT_EQ(line.skipped, (std::map<std::string, int>{{"dane bez początku rekordu", 1}}));
    // Beside a line damaged by a code DXF does not define, and beside a line outside any section.
    EXPECT_EQ(importOf(withEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n180\n0\n")).refusal,
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE z nieznanym kodem 180 ×1, "
              "dane bez początku rekordu ×1.");
    std::string outside = text;
    outside.insert(outside.find("  0\nSECTION\n  2\nTABLES"), "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n");
    EXPECT_EQ(importOf(outside).refusal,
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE poza sekcją ×1, "
              "dane bez początku rekordu ×1.");
}

// A value line that traded places with the code-0 line after it is read as a code: the record that holds
// it is damage, never another object, and the record whose start went into it is named as data without
// its start. The ARC whose end angle 180 traded places with the next LINE's code 0 would read an end angle
// of 0 and a code 180, which no DXF record holds; a value that reads as a code the record already holds
// ends it there: the LINE without handles whose end Y 8 reads as a second layer (it would be a line to
// Y 0), the INSERT whose Y 2 reads as a second block name, the ARC whose end angle 8 does.
TEST(DXFDamage, AValueSwappedWithTheNextRecordStartIsDamageOfItsRecord) {
    const DXFLines block = DXFLines{"0", "BLOCK", "2", "B", "10", "0", "20", "0"} + dxfLine(0, 0, 5, 0) + DXFLines{"0", "ENDBLK"};
    const DXFLines good = dxfLine(-50, 0, -60, 0, "OK");
    const struct {
        const char* what;
        DXFLines record, next;
        std::string label;
    } cases[] = {
        {"an ARC's end angle read as code 180", {"0", "ARC", "5", "A1", "8", "0", "10", "0", "20", "0", "40", "5", "50", "0", "51", "180"},
         {"0", "LINE", "5", "A2", "8", "0", "10", "0", "20", "0", "11", "5", "21", "5"}, "ARC z nieznanym kodem 180"},
        {"a LINE's end Y read as a layer, no handles", {"0", "LINE", "8", "L", "10", "0", "20", "0", "11", "100", "21", "8"},
         {"0", "CIRCLE", "8", "L", "10", "50", "20", "50", "40", "10"}, "LINE z powtórzonym kodem 8"},
        {"an INSERT's Y read as a block name", {"0", "INSERT", "5", "30", "8", "0", "2", "B", "10", "10", "20", "2"},
         {"0", "CIRCLE", "5", "31", "8", "0", "10", "50", "20", "50", "40", "10"}, "INSERT z powtórzonym kodem 2"},
        {"an ARC's end angle read as a layer", {"0", "ARC", "5", "32", "8", "0", "10", "0", "20", "0", "40", "5", "50", "0", "51", "8"},
         {"0", "POINT", "5", "33", "8", "0", "10", "3", "20", "3"}, "ARC z powtórzonym kodem 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome whole = importOf(dxfFile(good + c.record + c.next, 4, block));
        ASSERT_EQ(whole.shapes.size(), 3u) << whole.report;
        DXFLines swapped = c.record + c.next;
        std::swap(swapped[c.record.size() - 1], swapped[c.record.size()]);  // "51 180 0 LINE" reads "51 0 180 LINE"
        const Outcome outcome = importOf(dxfFile(good + swapped, 4, block));
        ASSERT_EQ(outcome.refusal, "");
        EXPECT_EQ(outcome.shapes.size(), 1u) << outcome.report;  // the good line
        EXPECT_TRUE(isSubset(outcome.shapes, whole.shapes));
        EXPECT_EQ(outcome.skipped, (std::map<std::string, int>{{c.label, 1}, {"dane bez początku rekordu", 1}}));
    }
}

// An object in its own plane whose extrusion direction is not ±Z stands outside the drawing's plane:
// skipped and counted by kind, for every such kind. A −Z extrusion mirrors, an INSERT's too. An object in
// world coordinates is read as it stands whatever its extrusion: level, it is drawn; rising out of a level
// plane (a LINE from z 0 to z 5, an ELLIPSE whose extrusion stands its plane up or gives it none), it is
// skipped as outside the drawing's plane.
TEST(DXFDamage, ObjectsOutsideTheDrawingsPlaneAreSkippedByKind) {
    const struct {
        const char* label;
        DXFLines entity;
        bool world;
    } kinds[] = {
        {"LINE", dxfLine(0, 0, 5, 0), true},
        {"LWPOLYLINE", {"0", "LWPOLYLINE", "70", "0", "10", "0", "20", "0", "10", "5", "20", "0"}, false},
        {"POLYLINE", {"0", "POLYLINE", "70", "0", "0", "VERTEX", "10", "0", "20", "0", "0", "VERTEX", "10", "5", "20", "1", "0", "SEQEND"}, false},
        {"POLYLINE", {"0", "POLYLINE", "70", "8", "0", "VERTEX", "10", "0", "20", "0", "30", "2", "0", "VERTEX", "10", "5", "20", "1", "30", "2", "0", "SEQEND"}, true},
        {"CIRCLE", {"0", "CIRCLE", "10", "1", "20", "1", "40", "3"}, false},
        {"ARC", {"0", "ARC", "10", "1", "20", "1", "40", "3", "50", "0", "51", "90"}, false},
        {"SPLINE", {"0", "SPLINE", "70", "0", "11", "0", "21", "0", "11", "3", "21", "1"}, true},
        {"POINT", {"0", "POINT", "10", "3", "20", "3"}, true},
        {"INSERT", {"0", "INSERT", "2", "B", "10", "0", "20", "0"}, false},
    };
    const DXFLines block = DXFLines{"0", "BLOCK", "2", "B", "10", "0", "20", "0"} + dxfLine(1, 0, 3, 0) + DXFLines{"0", "ENDBLK"};
    const auto import = [&](const DXFLines& entity) { return importOf(dxfFile(entity + dxfLine(0, 0, 1, 0, "OK"), 4, block)); };
    const auto withExtrusion = [](DXFLines entity, const std::string& x, const std::string& y, const std::string& z) {
        entity.insert(entity.begin() + 2, {"210", x, "220", y, "230", z});
        return entity;
    };
    for (const auto& kind : kinds) {
        const Outcome plain = import(kind.entity);
        ASSERT_EQ(plain.shapes.size(), 2u) << plain.report;
        for (const auto& [x, y, z] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"1", "0", "0"}, {"0", "1", "0"}, {"0.6", "0", "0.8"}, {"0", "0", "0"}}) {
            SCOPED_TRACE(std::string(kind.label) + " (" + x + ", " + y + ", " + z + ")");
            const Outcome outcome = import(withExtrusion(kind.entity, x, y, z));
            if (kind.world) {
                EXPECT_EQ(outcome.shapes, plain.shapes);
                EXPECT_TRUE(outcome.skipped.empty()) << outcome.report;
                continue;
            }
            EXPECT_EQ(outcome.skipped, (std::map<std::string, int>{{std::string(kind.label) + " poza płaszczyzną rysunku", 1}}));
            EXPECT_EQ(outcome.shapes.size(), 1u);
        }
    }
    // Objects in world coordinates that rise out of a level plane, and ellipses whose extrusion stands
    // their plane up or gives them none; an ellipse whose extrusion tilts but keeps it level is drawn.
    const DXFLines ellipse = {"0", "ELLIPSE", "10", "0", "20", "0", "30", "7", "11", "4", "21", "0", "40", "0.5"};
    const struct {
        const char* label;
        DXFLines entity;
        bool drawn;
    } standing[] = {
        {"LINE", {"0", "LINE", "10", "0", "20", "0", "30", "0", "11", "5", "21", "0", "31", "5"}, false},
        {"LINE", {"0", "LINE", "10", "0", "20", "0", "30", "3", "11", "5", "21", "0", "31", "3"}, true},
        {"POLYLINE", {"0", "POLYLINE", "70", "8", "0", "VERTEX", "10", "0", "20", "0", "30", "0", "0", "VERTEX", "10", "5", "20", "1", "30", "1", "0", "SEQEND"}, false},
        {"SPLINE", {"0", "SPLINE", "70", "0", "11", "0", "21", "0", "31", "0", "11", "3", "21", "1", "31", "2"}, false},
        {"ELLIPSE", ellipse, true},
        {"ELLIPSE", withExtrusion(ellipse, "1", "0", "0"), false},
        {"ELLIPSE", withExtrusion(ellipse, "0", "1", "0"), false},
        {"ELLIPSE", withExtrusion(ellipse, "0", "0", "0"), false},
        {"ELLIPSE", withExtrusion(ellipse, "0.6", "0", "0.8"), true},
        {"ELLIPSE", withExtrusion(ellipse, "0", "0.6", "0.8"), false},
        {"ELLIPSE", {"0", "ELLIPSE", "10", "0", "20", "0", "11", "4", "21", "0", "31", "1", "40", "0.5"}, false},
    };
    for (const auto& c : standing) {
        SCOPED_TRACE(::testing::PrintToString(c.entity));
        const Outcome outcome = import(c.entity);
        EXPECT_EQ(outcome.shapes.size(), c.drawn ? 2u : 1u) << outcome.report;
        std::map<std::string, int> skipped;
        if (!c.drawn) skipped[std::string(c.label) + " poza płaszczyzną rysunku"] = 1;
        EXPECT_EQ(outcome.skipped, skipped);
    }
    // An INSERT whose extrusion is −Z mirrors its block: the line from (1, 0) to (3, 0) at (10, 0) lies
    // from (−11, 0) to (−13, 0).
    Project project = Project::blank();
    const DXFImportReport report = importDXF(
        project, dxfFile({"0", "INSERT", "2", "B", "10", "10", "20", "0", "230", "-1"}, 4, block), false);
    ASSERT_EQ(report.created.size(), 1u);
    EXPECT_EQ(project.shape(report.created[0])->vertices(), (std::vector<V>{V(-11, 0), V(-13, 0)}));
    // A LINE whose extrusion is −Z stays where it is: from (10, 5) to (30, 5).
    Project line = Project::blank();
    const DXFImportReport lineReport = importDXF(line, dxfFile(withExtrusion(dxfLine(10, 5, 30, 5), "0", "0", "-1")), false);
    ASSERT_EQ(lineReport.created.size(), 1u);
    EXPECT_EQ(line.shape(lineReport.created[0])->vertices(), (std::vector<V>{V(10, 5), V(30, 5)}));
}

// A record that ends early at a code it holds twice is skipped and named by its kind, never kept with
// defaults for the rest: an ARC whose radius pair is doubled, an INSERT whose block name is, a vertex of a
// POLYLINE (the polyline is lost with it), the BLOCK record of an inserted block. So is a record that runs
// into data whose own start was lost.
TEST(DXFDamage, ARecordEndedEarlyAtARepeatedCodeIsSkippedByItsKind) {
    const DXFLines block = {"0", "BLOCK", "8", "0", "2", "B", "70", "0", "10", "5", "20", "5", "0", "LINE", "8", "0",
                            "10", "5", "20", "5", "11", "9", "21", "5", "0", "ENDBLK", "8", "0"};
    const DXFLines square = {"0", "POLYLINE", "8", "0", "66", "1", "70", "1", "0", "VERTEX", "8", "0", "10", "0", "20", "0",
                             "0", "VERTEX", "8", "0", "10", "4", "20", "0", "0", "VERTEX", "8", "0", "10", "4", "20", "4",
                             "0", "VERTEX", "8", "0", "10", "0", "20", "4", "0", "SEQEND", "8", "0"};
    // The entity with the pair at `at` (0-based, among its pairs after the type) written twice.
    const auto doubled = [](DXFLines entity, size_t at) {
        entity.insert(entity.begin() + static_cast<std::ptrdiff_t>(2 * at + 2), {entity[2 * at + 2], entity[2 * at + 3]});
        return entity;
    };
    const DXFLines arc = {"0", "ARC", "8", "0", "10", "0", "20", "0", "40", "5", "50", "0", "51", "90"};
    const DXFLines insert = {"0", "INSERT", "8", "0", "2", "B", "10", "40", "20", "40"};
    const struct {
        const char* what;
        DXFLines entities, blocks;
        std::map<std::string, int> skipped;
    } cases[] = {
        {"an ARC's radius", doubled(arc, 3), {}, {{"ARC z powtórzonym kodem 40", 1}}},
        {"an INSERT's block name", doubled(insert, 1), block, {{"INSERT z powtórzonym kodem 2", 1}}},
        {"a vertex's X", doubled(square, 9), {}, {{"POLYLINE z uszkodzonym wierzchołkiem", 1}}},
        {"a vertex's layer", doubled(square, 8), {}, {{"POLYLINE z uszkodzonym wierzchołkiem", 1}}},
        {"a POLYLINE's flags", doubled(square, 2), {}, {{"POLYLINE z powtórzonym kodem 70", 1}}},
        {"a BLOCK's base", insert, doubled(block, 3), {{"BLOCK z powtórzonym kodem 10", 1}, {"INSERT uszkodzonego bloku", 1}}},
        {"a LINE's layer", doubled(dxfLine(0, 0, 7, 7), 0), {}, {{"LINE z powtórzonym kodem 8", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = importOf(dxfFile(c.entities + dxfLine(-50, 0, -60, 0, "OK"), 4, c.blocks));
        ASSERT_TRUE(outcome.refusal.empty()) << outcome.refusal;
        EXPECT_EQ(outcome.skipped, c.skipped);
        EXPECT_EQ(outcome.shapes.size(), 1u) << ::testing::PrintToString(outcome.shapes);  // the good line only
    }
    // The same objects each followed by data whose start was lost (the next record's "0 LINE" pair): the
    // record that runs into it cannot be told from one that lost a value to the start (see the swaps), so
    // it is named by the code it then holds twice, and the data is named. Only a polyline stays when the
    // data follows its SEQEND, which holds nothing.
    const DXFLines good = dxfLine(-50, 0, -60, 0, "OK");
    for (const DXFLines& entity : {arc, insert, square}) {
        const DXFLines next = dxfLine(30, 30, 40, 30);
        const Outcome whole = importOf(dxfFile(good + entity + next, 4, block));
        const Outcome lostStart = importOf(dxfFile(good + entity + DXFLines(next.begin() + 2, next.end()), 4, block));
        ASSERT_EQ(whole.shapes.size(), 3u) << whole.report;
        EXPECT_TRUE(isSubset(lostStart.shapes, whole.shapes)) << lostStart.report;
        std::map<std::string, int> skipped = {{"dane bez początku rekordu", 1}};
        if (entity[1] == "POLYLINE") {
            EXPECT_EQ(lostStart.shapes.size(), 2u) << lostStart.report;
        } else {
            EXPECT_EQ(lostStart.shapes.size(), 1u) << lostStart.report;
            skipped[entity[1] + " z powtórzonym kodem 8"] = 1;
        }
        EXPECT_EQ(lostStart.skipped, skipped);
    }
}

// A polyline cut off by the end of the file is dropped and named as cut off wherever the cut falls: inside
// a vertex's pairs, inside the type of the next vertex ("VER"), right after its code 0 or just before it;
// never kept with the vertices it had, never noted as ended by a next object that is not there.
TEST(DXFDamage, APolylineCutOffByTheEndOfTheFileIsDroppedWhereverTheCutFalls) {
    const std::string head = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n0\n20\n0\n11\n5\n21\n0\n";
    const std::string polyline = "0\nPOLYLINE\n8\nA\n66\n1\n70\n1\n0\nVERTEX\n8\nA\n10\n0\n20\n0\n0\nVERTEX\n8\nA\n10\n10\n"
                                 "20\n0\n0\nVERTEX\n8\nA\n10\n10\n20\n10\n0\nVERTEX\n8\nA\n10\n0\n20\n10\n0\nSEQEND\n";
    // Every cut from the start of the second vertex to the end of the last one, at any byte.
    const size_t from = polyline.find("0\nVERTEX", polyline.find("VERTEX") + 6), to = polyline.find("0\nSEQEND");
    for (size_t cut = from; cut <= to + 5; ++cut) {
        const std::string text = head + polyline.substr(0, cut);
        SCOPED_TRACE("cut after " + ::testing::PrintToString(polyline.substr(0, cut).substr(cut > 20 ? cut - 20 : 0)));
        const Outcome outcome = importOf(text);
        ASSERT_TRUE(outcome.refusal.empty()) << outcome.refusal;
        EXPECT_EQ(outcome.shapes.size(), 1u) << ::testing::PrintToString(outcome.shapes);  // the line alone
        EXPECT_EQ(outcome.skipped, (std::map<std::string, int>{{"POLYLINE urwany na końcu pliku", 1}}));
        EXPECT_FALSE(outcome.noted.contains("POLYLINE bez SEQEND (zakończona przed następnym obiektem)")) << outcome.report;
    }
    // Cut after its SEQEND, the polyline is whole.
    const Outcome ended = importOf(head + polyline);
    EXPECT_EQ(ended.shapes.size(), 2u);
    EXPECT_TRUE(ended.skipped.empty()) << ended.report;
}

// An LWPOLYLINE whose count (code 90) disagrees with its vertices, or whose vertex misses or repeats its Y
// or bulge, and a SPLINE whose counts (72, 73, 74) or weights disagree with its data, or whose point misses
// a coordinate, are named and skipped: one vertex removed never turns a closed square into a triangle.
TEST(DXFDamage, CountsThatDisagreeWithTheDataAreNamed) {
    const DXFLines square = {"0", "LWPOLYLINE", "8", "0", "90", "4", "70", "1", "10", "0", "20", "0", "10", "4", "20", "0",
                             "10", "4", "20", "4", "42", "0.5", "10", "0", "20", "4"};
    const DXFLines spline = {"0", "SPLINE", "8", "0", "70", "4", "71", "2", "72", "6", "73", "3", "74", "0",
                             "40", "0", "40", "0", "40", "0", "40", "1", "40", "1", "40", "1", "41", "1", "41", "2",
                             "41", "1", "10", "0", "20", "2", "10", "1", "20", "4", "10", "2", "20", "2"};
    // The entity with the pairs [from, from + count) (0-based, among its pairs after the type) left out,
    // or written twice.
    const auto without = [](DXFLines entity, size_t from, size_t count = 1) {
        entity.erase(entity.begin() + static_cast<std::ptrdiff_t>(2 * from + 2),
                     entity.begin() + static_cast<std::ptrdiff_t>(2 * (from + count) + 2));
        return entity;
    };
    const auto twice = [](DXFLines entity, size_t at, size_t count = 1) {
        const DXFLines pairs(entity.begin() + static_cast<std::ptrdiff_t>(2 * at + 2),
                             entity.begin() + static_cast<std::ptrdiff_t>(2 * (at + count) + 2));
        entity.insert(entity.begin() + static_cast<std::ptrdiff_t>(2 * at + 2), pairs.begin(), pairs.end());
        return entity;
    };
    const struct {
        const char* what;
        DXFLines entity;
        const char* label;
    } cases[] = {
        {"a vertex left out", without(square, 5, 2), "LWPOLYLINE z kodem 90 niezgodnym z danymi"},
        {"a vertex doubled", twice(square, 5, 2), "LWPOLYLINE z kodem 90 niezgodnym z danymi"},
        {"a Y left out", without(square, 6), "LWPOLYLINE z uszkodzonym wierzchołkiem"},
        {"an X left out", without(square, 5), "LWPOLYLINE z uszkodzonym wierzchołkiem"},
        {"a Y doubled", twice(square, 6), "LWPOLYLINE z uszkodzonym wierzchołkiem"},
        {"a bulge doubled", twice(square, 9), "LWPOLYLINE z uszkodzonym wierzchołkiem"},
        {"a bulge before any vertex", square, "LWPOLYLINE z uszkodzonym wierzchołkiem"},
        {"a knot left out", without(spline, 7), "SPLINE z kodem 72 niezgodnym z danymi"},
        {"a control point left out", without(spline, 19, 2), "SPLINE z kodem 73 niezgodnym z danymi"},
        {"a weight left out", without(spline, 13), "SPLINE z kodem 41 niezgodnym z danymi"},
        {"a control Y left out", without(spline, 20), "SPLINE z niepełnym punktem"},
        {"a control X left out, no counts", without(without(spline, 19), 3, 3), "SPLINE z niepełnym punktem"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a bulge before any vertex") c.entity.insert(c.entity.begin() + 8, {"42", "0.5"});
        const Outcome outcome = importOf(dxfFile(c.entity + dxfLine(-50, 0, -60, 0, "OK")));
        ASSERT_TRUE(outcome.refusal.empty()) << outcome.refusal;
        EXPECT_EQ(outcome.skipped, (std::map<std::string, int>{{c.label, 1}}));
        EXPECT_EQ(outcome.shapes.size(), 1u) << ::testing::PrintToString(outcome.shapes);
    }
    // Whole, and without the counts (a writer need not give them), both are drawn.
    for (const DXFLines& entity : {square, spline, without(square, 1), without(spline, 3, 3)}) {
        const Outcome outcome = importOf(dxfFile(entity));
        EXPECT_EQ(outcome.shapes.size(), 1u) << outcome.report;
        EXPECT_TRUE(outcome.skipped.empty()) << outcome.report;
    }
}

}  // namespace
}  // namespace qv
