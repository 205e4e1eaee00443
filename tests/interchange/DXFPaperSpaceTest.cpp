// Paper space is no part of the drawing to machine: a layout's title frame and title block, marked with
// group 67 in the ENTITIES section or held in a layout's block, are left out of the import and named; a
// drawing of paper space alone says that its model space is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "DXFTestSupport.h"
#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {
// Its own names: the test files are compiled together.
namespace paperspace {

using test::DXFLines;
using test::dxfFile;
using test::dxfLine;
using test::operator+;

// A 297 × 210 frame, marked as paper space or not.
DXFLines frame(bool marked) {
    DXFLines out = {"0", "LWPOLYLINE", "8", "RAMKA", "90", "4", "70", "1", "10", "0", "20", "0", "10", "297", "20", "0",
                    "10", "297", "20", "210", "10", "0", "20", "210"};
    if (marked) out.insert(out.begin() + 2, {"67", "1"});
    return out;
}

// The lines of a block.
DXFLines block(const std::string& name, const DXFLines& entities, bool marked = false) {
    DXFLines out = {"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", "0", "20", "0"};
    if (marked) out.insert(out.begin() + 2, {"67", "1"});
    return out + entities + DXFLines{"0", "ENDBLK", "8", "0"};
}

const DXFLines titleLines = dxfLine(0, 0, 180, 0, "RAMKA") + dxfLine(0, 0, 0, 56, "RAMKA");

// Each form of paper space: its entities and blocks, and what the report counts of it by type.
struct Form {
    const char* what;
    DXFLines entities, blocks;
    std::map<std::string, int> paper;
};

const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"a frame marked as paper space", frame(true), {}, {{"LWPOLYLINE", 1}}},
        {"a POLYLINE frame marked, its vertices too",
         {"0", "POLYLINE", "67", "1", "8", "RAMKA", "66", "1", "70", "1", "0", "VERTEX", "67", "1", "8", "RAMKA", "10", "0",
          "20", "0", "0", "VERTEX", "67", "1", "8", "RAMKA", "10", "297", "20", "0", "0", "VERTEX", "67", "1", "8", "RAMKA",
          "10", "297", "20", "210", "0", "SEQEND", "67", "1", "8", "RAMKA"},
         {},
         {{"POLYLINE", 1}}},
        {"a title block inserted in paper space, with a text",
         DXFLines{"0", "INSERT", "67", "1", "8", "RAMKA", "2", "TABELKA", "10", "112", "20", "5", "0", "TEXT", "67", "1", "8",
                  "RAMKA", "10", "120", "20", "20", "40", "5", "1", "RYS-01"},
         block("TABELKA", titleLines),
         {{"INSERT", 1}, {"TEXT", 1}}},
        {"a frame in the block of a second layout", {}, block("*Paper_Space0", frame(true), true), {{"LWPOLYLINE", 1}}},
        {"a frame in the active layout's block, unmarked", {}, block("*PAPER_SPACE", frame(false)), {{"LWPOLYLINE", 1}}},
        {"lines in an older program's layout block", {}, block("$PAPER_SPACE", titleLines), {{"LINE", 2}}},
    };
    return all;
}

// With a LINE in model space the import keeps the LINE alone and names the paper space it left out; without
// it the model space is empty, which the report says and the command line and the window refuse.
TEST(DXFPaperSpace, EveryFormOfPaperSpaceIsLeftOutAndNamed) {
    const DXFLines model = dxfLine(0, 0, 100, 8, "RYSUNEK");
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.what);
        std::string paperLine = "Pominięto obszar papieru: ";
        paperLine += DXFImportReport::counted(form.paper) + " (import czyta tylko obszar modelu)";
        {
            Project project = Project::blank();
            const DXFImportReport report = importDXF(project, dxfFile(model + form.entities, 4, form.blocks), false);
            ASSERT_EQ(report.created.size(), 1u) << report.text();
            EXPECT_EQ(project.shapes().size(), 1u);
            EXPECT_EQ(project.shape(report.created[0])->vertices(), (std::vector<V>{V(0, 0), V(100, 8)}));
            EXPECT_TRUE(report.skipped.empty()) << report.text();
            EXPECT_EQ(report.paperSpace, form.paper);
            EXPECT_EQ(report.text(), "Zaimportowano obiektów: 1\n" + paperLine);
        }
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(form.entities, 4, form.blocks), false);
        EXPECT_TRUE(report.created.empty());
        EXPECT_TRUE(project.shapes().empty());
        const std::string empty = std::string(emptyModelSpaceText) + "\n" + paperLine;
        EXPECT_EQ(report.text(), empty);
        EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }), empty);
    }
    // Damage in model space that leaves nothing there is refused as damage; the paper space is named with it.
    Project project = Project::blank();
    EXPECT_EQ(test::thrownMessage([&] {
                  importDXF(project, dxfFile(DXFLines{"0", "LINE", "8", "0", "10", "0", "180", "1"} + frame(true)));
              }),
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE z nieznanym kodem 180 ×1.\n"
              "Pominięto obszar papieru: LWPOLYLINE ×1 (import czyta tylko obszar modelu)");
}

// The space marker is 0 for model space (as when it is absent) and 1 for paper space; any other value leaves
// the object's place unknown, and a second marker ends the record: both are damage named by the kind. In a
// block the marker does not move the block's objects: an insert places them where it stands.
TEST(DXFPaperSpace, TheSpaceMarkerIsZeroOrOne) {
    const DXFLines good = dxfLine(-50, 0, -60, 0, "OK");
    const auto line = [](const DXFLines& marker) {
        return DXFLines{"0", "LINE", "8", "A"} + marker + DXFLines{"10", "0", "20", "0", "11", "5", "21", "0"};
    };
    const struct {
        DXFLines marker;
        size_t created;
        std::map<std::string, int> skipped, paper;
    } cases[] = {
        {{}, 2, {}, {}},
        {{"67", "0"}, 2, {}, {}},
        {{"67", "1"}, 1, {}, {{"LINE", 1}}},
        {{"67", "2"}, 1, {{"LINE z nieprawidłowym kodem 67", 1}}, {}},
        {{"67", "-1"}, 1, {{"LINE z nieprawidłowym kodem 67", 1}}, {}},
        {{"67", "1.0"}, 1, {{"LINE z nieprawidłowym kodem 67", 1}}, {}},
        {{"67", ""}, 1, {{"LINE z nieprawidłowym kodem 67", 1}}, {}},
        {{"67", "0", "67", "1"}, 1, {{"LINE z powtórzonym kodem 67", 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.marker));
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(good + line(c.marker)), false);
        EXPECT_EQ(report.created.size(), c.created);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.paperSpace, c.paper);
    }
    // A block whose objects are marked, inserted in model space, is drawn; inserted in paper space, it is not.
    const DXFLines marked = block("B", line({"67", "1"}));
    for (const bool paper : {false, true}) {
        DXFLines insert = {"0", "INSERT", "8", "A", "2", "B", "10", "10", "20", "10"};
        if (paper) insert.insert(insert.begin() + 2, {"67", "1"});
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxfFile(good + insert, 4, marked), false);
        EXPECT_EQ(report.created.size(), paper ? 1u : 2u);
        EXPECT_EQ(report.paperSpace, (paper ? std::map<std::string, int>{{"INSERT", 1}} : std::map<std::string, int>{}));
    }
    // A layout's block is no block an insert can place: it is not among the blocks read.
    const DXF::Document doc = DXF::parse(dxfFile({}, 4, block("*Paper_Space7", frame(true)) + block("*Paper_SpaceX", frame(true))));
    EXPECT_TRUE(doc.blocks.empty());
    EXPECT_EQ(doc.paperSpace, (std::map<std::string, int>{{"LWPOLYLINE", 2}}));
}

// A drawing written by ezdxf, the independent reader: a line, a circle and a title block in model space;
// in the active layout a frame, the title block and a text; in a second layout a frame and a line. The
// import draws what ezdxf finds in model space, and names by type what ezdxf finds in the layouts.
TEST(DXFPaperSpace, TheModelSpaceIsWhatEzdxfFindsInIt) {
    const test::TempFolder folder;
    const std::string dxf = (folder / "arkusze.dxf").string();
    const auto written = test::ezdxf(R"PY(
import sys, ezdxf
doc = ezdxf.new('R2000')
doc.header['$INSUNITS'] = 4
title = doc.blocks.new('TABELKA')
title.add_line((0, 0), (180, 0))
title.add_line((0, 0), (0, 56))
msp = doc.modelspace()
msp.add_line((0, 0), (100, 8))
msp.add_circle((50, 50), 10)
msp.add_blockref('TABELKA', (200, 0))
frame = [(0, 0), (297, 0), (297, 210), (0, 210)]
active = doc.layout('Layout1')
active.add_lwpolyline(frame, close=True)
active.add_blockref('TABELKA', (112, 5))
active.add_text('RYS-01')
second = doc.layouts.new('Arkusz2')
second.add_lwpolyline(frame, close=True)
second.add_line((10, 10), (20, 10))
doc.saveas(sys.argv[1])
counts = {}
for layout in ezdxf.readfile(sys.argv[1]).layouts:
    if layout.name != 'Model':
        for e in layout:
            counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
print(' '.join('%s %d' % item for item in sorted(counts.items())))
)PY",
                                     dxf);
    if (!written) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf)";
    std::map<std::string, int> theirPaper;
    {
        std::istringstream in(*written);
        std::string type;
        int count = 0;
        while (in >> type >> count) theirPaper[type] = count;
    }
    ASSERT_EQ(theirPaper, (std::map<std::string, int>{{"INSERT", 1}, {"LINE", 1}, {"LWPOLYLINE", 2}, {"TEXT", 1}})) << *written;
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, test::readAll(dxf), false);
    EXPECT_EQ(report.created.size(), 4u) << report.text();  // the line, the circle, the title block's two lines
    EXPECT_EQ(report.paperSpace, theirPaper);
    project.save(folder / "arkusze.cb");
    const auto flat = test::ezdxf(test::flattenScript, dxf + " " + (folder / "arkusze.cb").string());
    ASSERT_TRUE(flat);
    std::vector<V> theirs, ours;
    std::istringstream in(*flat);
    for (std::string tag; in >> tag;) {
        double x = 0, y = 0;
        if (!(in >> x >> y)) break;
        (tag == "A" ? theirs : ours).emplace_back(x, y);
    }
    ASSERT_FALSE(theirs.empty() || ours.empty()) << flat->substr(0, 500);
    EXPECT_LT(RoundTrip::hausdorff(theirs, ours), 0.05);
}

}  // namespace paperspace
}  // namespace
}  // namespace qv
