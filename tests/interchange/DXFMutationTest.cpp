// One table over a small drawing of every kind of object the DXF reader draws: each pair of the object
// removed, doubled and damaged, its value swapped with the next code-0 line (as written, and as each code of
// its kind, in drawings with and without handles), and the file cut after every line of it. Each outcome
// is the object as drawn, or the object skipped and named by its kind (or the file refused at the line that
// a swap made a code line that is no number); a removed pair may also give the object the format's default
// for it, as ezdxf reads the same file. Never other geometry without a word, and a record after the object
// that a swap took the start of is named too.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "DXFTestSupport.h"
#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {
// Its own names: the test files are compiled together.
namespace mutation {

using test::DXFLines;
using test::operator+;

// The object of each kind, every code the reader reads from it given once (with the subclass markers
// ezdxf needs), on layer L; an INSERT with its block.
struct Fixture {
    std::string kind;
    DXFLines object, blocks;
};

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"LINE",
         {"0", "LINE", "5", "A1", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbLine", "10", "1", "20", "2", "30", "0", "11",
          "21", "21", "5", "31", "0", "210", "0", "220", "0", "230", "1"},
         {}},
        {"LWPOLYLINE",
         {"0", "LWPOLYLINE", "5", "A2", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbPolyline", "90", "3", "70", "1", "10", "0",
          "20", "0", "42", "0.3", "10", "10", "20", "0", "10", "10", "20", "8", "210", "0", "220", "0", "230", "1"},
         {}},
        {"POLYLINE",
         {"0", "POLYLINE", "5", "A3", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDb2dPolyline", "66", "1", "10", "0", "20", "0",
          "30", "0", "70", "1", "210", "0", "220", "0", "230", "1",
          "0", "VERTEX", "5", "A4", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbVertex", "100", "AcDb2dVertex", "10", "0",
          "20", "0", "30", "0", "42", "0.5", "70", "0",
          "0", "VERTEX", "5", "A5", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbVertex", "100", "AcDb2dVertex", "10", "10",
          "20", "0", "30", "0", "70", "0",
          "0", "VERTEX", "5", "A6", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbVertex", "100", "AcDb2dVertex", "10", "10",
          "20", "8", "30", "0", "70", "0",
          "0", "SEQEND", "5", "A7", "100", "AcDbEntity", "67", "0", "8", "L"},
         {}},
        {"CIRCLE",
         {"0", "CIRCLE", "5", "A8", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbCircle", "10", "3", "20", "4", "30", "0", "40",
          "5", "210", "0", "220", "0", "230", "1"},
         {}},
        {"ARC",
         {"0", "ARC", "5", "A9", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbCircle", "10", "3", "20", "4", "30", "0", "40",
          "5", "210", "0", "220", "0", "230", "1", "100", "AcDbArc", "50", "10", "51", "100"},
         {}},
        {"ELLIPSE",
         {"0", "ELLIPSE", "5", "AA", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbEllipse", "10", "3", "20", "4", "30", "0",
          "11", "8", "21", "3", "31", "0", "210", "0", "220", "0", "230", "1", "40", "0.5", "41", "0.2", "42", "3.5"},
         {}},
        {"SPLINE",
         {"0", "SPLINE", "5", "AB", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbSpline", "210", "0", "220", "0", "230", "1",
          "70", "12", "71", "3", "72", "8", "73", "4", "74", "2", "40", "0", "40", "0", "40", "0", "40", "0", "40", "1",
          "40", "1", "40", "1", "40", "1", "41", "1", "41", "2", "41", "1", "41", "1", "10", "0", "20", "0", "30", "0",
          "10", "5", "20", "9", "30", "0", "10", "12", "20", "-2", "30", "0", "10", "18", "20", "6", "30", "0",
          "11", "0", "21", "0", "31", "0", "11", "18", "21", "6", "31", "0"},
         {}},
        {"POINT",
         {"0", "POINT", "5", "AC", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbPoint", "10", "3", "20", "4", "30", "0", "210",
          "0", "220", "0", "230", "1"},
         {}},
        {"INSERT",
         {"0", "INSERT", "5", "AD", "100", "AcDbEntity", "67", "0", "8", "L", "100", "AcDbBlockReference", "2", "B", "10", "5", "20",
          "7", "30", "0", "41", "1.5", "42", "1.25", "43", "1", "50", "15", "70", "2", "71", "1", "44", "30", "45", "0",
          "210", "0", "220", "0", "230", "1"},
         {"0", "BLOCK", "5", "AE", "100", "AcDbEntity", "8", "0", "100", "AcDbBlockBegin", "2", "B", "70", "0", "10", "1",
          "20", "1", "30", "0", "3", "B", "0", "LINE", "5", "AF", "100", "AcDbEntity", "8", "0", "100", "AcDbLine", "10",
          "1", "20", "1", "11", "6", "21", "3", "0", "ENDBLK", "5", "B0", "100", "AcDbEntity", "8", "0", "100",
          "AcDbBlockEnd"}},
    };
    return all;
}

// A line on its own layer before the object, far from it: what the import keeps of the rest.
const DXFLines companion = {"0", "LINE", "5", "B1", "100", "AcDbEntity", "8", "OK", "100", "AcDbLine", "10", "-500", "20",
                            "-500", "11", "-490", "21", "-500"};
// Another such line, after the object.
const DXFLines trailer = {"0", "LINE", "5", "B2", "100", "AcDbEntity", "8", "OK", "100", "AcDbLine", "10", "-500", "20",
                          "-400", "11", "-490", "21", "-400"};

// A DXF 2000 file, as ezdxf reads it, of the blocks and the entities.
std::string drawing(const DXFLines& entities, const DXFLines& blocks) {
    std::string text = test::dxfFile(entities, 4, blocks);
    return text.replace(text.find("9\n$INSUNITS"), 0, "9\n$ACADVER\n1\nAC1015\n");
}

struct Outcome {
    std::string refusal;
    std::vector<std::string> shapes;  // the object's, as the document writes them (no id, no layer)
    bool companion = false, trailer = false;
    std::map<std::string, int> skipped;
    std::string report;
};

Outcome importOf(const std::string& text, Project& project) {
    Outcome out;
    DXFImportReport report;
    out.refusal = test::thrownMessage([&] { report = importDXF(project, text, true); });
    if (!out.refusal.empty()) return out;
    static const std::regex id(R"( id="[0-9]+")");
    for (const std::string& created : report.created) {
        const Shape* shape = project.shape(created);
        if (attr(shape->layer(), "name").value_or("") == "OK") {
            // The companion lies at y −500, the trailer at y −400.
            (shape->vertices().front().y == -500 ? out.companion : out.trailer) = true;
            continue;
        }
        out.shapes.push_back(std::regex_replace(serializeNode(shape->node()), id, ""));
    }
    std::sort(out.shapes.begin(), out.shapes.end());
    out.skipped = report.skipped;
    out.report = report.text();
    return out;
}

// Skipped and named by its kind: nothing of it drawn, and a label or the refusal names the kind (an
// INSERT's block, a POLYLINE's vertex are its own).
bool namedByKind(const Outcome& outcome, const std::string& kind) {
    if (!outcome.shapes.empty()) return false;
    const auto names = [&kind](const std::string& text) {
        return text.find(kind) != std::string::npos || (kind == "INSERT" && text.find("BLOCK") != std::string::npos);
    };
    if (!outcome.refusal.empty()) return names(outcome.refusal);
    // Cut right after its code 0, not even its kind is left in the file: it is named as such.
    if (outcome.skipped.contains("obiekt bez typu urwany na końcu pliku")) return true;
    for (const auto& [label, count] : outcome.skipped)
        if (names(label)) return true;
    return false;
}

// A lost record is named: the trailer line after the object is drawn, or the data without a record start
// is named, or a label names a LINE besides the object (when that is a LINE lost itself).
bool trailerNamed(const Outcome& outcome, const std::string& kind) {
    if (outcome.trailer || outcome.skipped.contains(std::string(DXF::strayDataLabel))) return true;
    int lines = 0;
    for (const auto& [label, count] : outcome.skipped)
        if (label.starts_with("LINE ")) lines += count;
    return lines >= (kind == "LINE" && outcome.shapes.empty() ? 2 : 1);
}

struct Mutant {
    std::string what;
    DXFLines object, blocks;
    std::string text;  // the file as mutated (a cut file is given whole)
    bool removed = false;
    size_t movedLine = 0;  // of a swap: the line (from 1) where the value now stands as a code
    bool trailer = false;  // the trailer line follows the object
    // The file the mutated one is compared with when it is not the fixture's: the object with the value
    // that the swap moves, in its place.
    std::string baseline = {};
};

DXFLines linesOf(const std::string& text) {
    DXFLines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each value of the record that begins with the lines "0", type, "5", handle (a POLYLINE's vertices and
// SEQEND are its own) swapped with the next code-0 line after it: the record reads "0" in its place, and
// the type of the record after it as the value of a code that was a value.
void addSwaps(const std::string& text, const std::string& type, const std::string& handle, const std::string& where,
              bool trailer, std::vector<Mutant>& out) {
    const DXFLines lines = linesOf(text);
    size_t start = 0;
    while (start + 3 < lines.size() &&
           !(lines[start] == "0" && lines[start + 1] == type && lines[start + 2] == "5" && lines[start + 3] == handle))
        start += 2;
    ASSERT_LT(start + 3, lines.size()) << type << " " << handle;
    // Its own lines run to the next record of another kind: a POLYLINE's go on through its SEQEND.
    size_t end = start + 2;
    for (bool sequence = type == "POLYLINE"; end < lines.size(); end += 2) {
        if (lines[end] != "0") continue;
        if (sequence && lines[end + 1] == "SEQEND") {
            sequence = false;
        } else if (!sequence || lines[end + 1] != "VERTEX") {
            break;
        }
    }
    for (size_t code = start + 2; code < end; code += 2) {
        if (lines[code] == "0") continue;
        size_t zero = code + 2;
        while (lines[zero] != "0") zero += 2;
        DXFLines swapped = lines;
        std::swap(swapped[code + 1], swapped[zero]);
        std::string mutated;
        for (const std::string& line : swapped) mutated += line + "\n";
        out.push_back({"swapped with the next 0 (" + where + ") " + lines[code] + " " + lines[code + 1] + " at line " +
                           std::to_string(code + 2),
                       {}, {}, mutated, false, zero + 1, trailer});
    }
}

// The lines without the pairs of the codes: a drawing without handles, subclass markers and space
// markers, as an R12 program writes it.
DXFLines without(const DXFLines& lines, const std::set<std::string>& codes) {
    DXFLines out;
    for (size_t at = 0; at + 1 < lines.size(); at += 2)
        if (!codes.contains(lines[at])) out.insert(out.end(), {lines[at], lines[at + 1]});
    return out;
}

// Where the lines of the object begin among the lines of the file.
size_t offsetOf(const DXFLines& lines, const DXFLines& object) {
    const auto found = std::search(lines.begin(), lines.end(), object.begin(), object.end());
    EXPECT_NE(found, lines.end());
    return static_cast<size_t>(found - lines.begin());
}

// Each value of the object (a POLYLINE's vertices and SEQEND are its own) set to each code its kind holds
// and swapped with the next code-0 line, the object last in its section and before the trailer line; with
// the handles, subclass and space markers the fixture has, and without them. An INSERT whose block name
// becomes the code inserts the block of that name.
void addCodedSwaps(const Fixture& f, std::vector<Mutant>& out) {
    std::set<std::string> codes;
    for (size_t at = 0; at + 1 < f.object.size(); at += 2)
        if (f.object[at] != "0") codes.insert(f.object[at]);
    for (const bool handles : {true, false}) {
        const auto written = [&](const DXFLines& lines) { return handles ? lines : without(lines, {"5", "100", "67"}); };
        const DXFLines object = written(f.object), blocks = written(f.blocks);
        for (size_t value = 3; value < object.size(); value += 2) {
            if (object[value - 1] == "0") continue;
            for (const std::string& code : codes) {
                DXFLines changed = object, changedBlocks = blocks;
                changed[value] = code;
                if (f.kind == "INSERT" && object[value - 1] == "2")
                    for (size_t at = 2; at + 1 < changedBlocks.size() && changedBlocks[at] != "0"; at += 2)
                        if (changedBlocks[at] == "2" || changedBlocks[at] == "3") changedBlocks[at + 1] = code;
                for (const bool before : {false, true}) {
                    const std::string text =
                        drawing(written(companion) + changed + (before ? written(trailer) : DXFLines{}), changedBlocks);
                    DXFLines lines = linesOf(text);
                    const size_t at = offsetOf(lines, changed) + value;
                    size_t zero = at + 1;
                    while (lines[zero] != "0") zero += 2;
                    std::swap(lines[at], lines[zero]);
                    std::string mutated;
                    for (const std::string& line : lines) mutated += line + "\n";
                    out.push_back({std::string(handles ? "with" : "without") + " handles, " + object[value - 1] + " " +
                                       object[value] + " at " + std::to_string(value) + " read as code " + code +
                                       (before ? " before a LINE" : " last"),
                                   {}, {}, mutated, false, zero + 1, before, text});
                }
            }
        }
    }
}

// The pair at `at` (its code line) of the lines removed, doubled, or with its value damaged.
DXFLines removedPair(DXFLines lines, size_t at) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(at + 2));
    return lines;
}
DXFLines doubledPair(DXFLines lines, size_t at) {
    const DXFLines pair(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(at + 2));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + 2), pair.begin(), pair.end());
    return lines;
}
DXFLines damagedPair(DXFLines lines, size_t at) {
    lines[at + 1] += "x";
    return lines;
}

// Every mutation of the fixture: each pair of the object (and of an INSERT's BLOCK record) removed,
// doubled and damaged, and the file cut after every line of the object, which is the last entity.
std::vector<Mutant> mutants(const Fixture& f) {
    std::vector<Mutant> out;
    const auto mutate = [&](bool inBlock, size_t at) {
        const DXFLines& lines = inBlock ? f.blocks : f.object;
        const std::string where = (inBlock ? "block " : "") + lines[at] + " " + lines[at + 1] + " at " + std::to_string(at);
        const auto add = [&](const std::string& how, DXFLines changed, bool removed) {
            Mutant m{how + " " + where, inBlock ? f.object : changed, inBlock ? changed : f.blocks, "", removed};
            m.text = drawing(companion + m.object, m.blocks);
            out.push_back(std::move(m));
        };
        add("removed", removedPair(lines, at), true);
        add("doubled", doubledPair(lines, at), false);
        add("damaged", damagedPair(lines, at), false);
    };
    for (size_t at = 0; at + 1 < f.object.size(); at += 2)
        if (f.object[at] != "0") mutate(false, at);
    // The BLOCK record's pairs, up to its first entity.
    for (size_t at = 2; at + 1 < f.blocks.size() && f.blocks[at] != "0"; at += 2) mutate(true, at);
    // Each value swapped with the next code-0 line: the object last in its section (the next is ENDSEC's),
    // and before another object; an INSERT's BLOCK record's, before the block's first entity.
    addSwaps(drawing(companion + f.object, f.blocks), f.object[1], f.object[3], "last", false, out);
    addSwaps(drawing(companion + f.object + trailer, f.blocks), f.object[1], f.object[3], "before a LINE", true, out);
    if (!f.blocks.empty()) addSwaps(drawing(companion + f.object, f.blocks), f.blocks[1], f.blocks[3], "block", false, out);
    addCodedSwaps(f, out);
    // Cut after each line of the object: the text up to it, the line end after it.
    const std::string whole = drawing(companion + f.object, f.blocks);
    size_t at = whole.find("\n0\n" + f.object[1] + "\n5\n" + f.object[3] + "\n") + 1;
    for (size_t line = 0; line < f.object.size(); ++line) {
        at = whole.find('\n', at) + 1;
        out.push_back({"cut after line " + std::to_string(line) + " (" + f.object[line] + ")", {}, {}, whole.substr(0, at), false});
    }
    return out;
}

TEST(DXFMutation, EveryPairOfEveryKindRemovedDoubledDamagedSwappedOrCutOff) {
    // A fixture for every kind the reader draws, holding every code it reads from that kind.
    std::set<std::string> kinds;
    for (const Fixture& f : fixtures()) {
        kinds.insert(f.kind);
        std::set<std::string> given;
        for (size_t at = 0; at + 1 < f.object.size(); at += 2) given.insert(f.object[at]);
        for (const std::int64_t code : DXF::numberCodes(f.kind)) EXPECT_TRUE(given.contains(std::to_string(code))) << f.kind << " " << code;
        for (const std::int64_t code : DXF::singleCodes(f.kind)) EXPECT_TRUE(given.contains(std::to_string(code))) << f.kind << " " << code;
    }
    for (const std::string_view kind : DXF::drawnKinds()) EXPECT_TRUE(kinds.contains(std::string(kind))) << kind;

    const test::TempFolder folder;
    // The removals handed to the oracle: what each was, with our report.
    std::vector<std::string> forOracleWhat;
    size_t count = 0;
    for (const Fixture& f : fixtures()) {
        Project wholeProject = Project::blank();
        const Outcome whole = importOf(drawing(companion + f.object, f.blocks), wholeProject);
        ASSERT_TRUE(whole.refusal.empty()) << f.kind << ": " << whole.refusal;
        ASSERT_FALSE(whole.shapes.empty()) << f.kind << ": " << whole.report;
        ASSERT_TRUE(whole.skipped.empty()) << f.kind << ": " << whole.report;
        // The fixture itself goes to the oracle too: ezdxf draws it as we do.
        std::vector<std::pair<std::string, Mutant>> cases = {{"whole", Mutant{"whole", f.object, f.blocks, drawing(companion + f.object, f.blocks), true}}};
        for (Mutant& m : mutants(f)) cases.emplace_back(m.what, std::move(m));
        // The objects the swapped files are compared with, by file.
        std::map<std::string, std::vector<std::string>> baselines;
        for (const auto& [what, m] : cases) {
            SCOPED_TRACE(f.kind + ": " + what);
            ++count;
            Project project = Project::blank();
            const Outcome outcome = importOf(m.text, project);
            if (outcome.refusal.empty()) {
                EXPECT_TRUE(outcome.companion) << outcome.report;
                if (m.trailer) {
                    EXPECT_TRUE(trailerNamed(outcome, f.kind)) << "a record lost without a word:\n" << outcome.report;
                }
            }
            const std::vector<std::string>* drawn = &whole.shapes;
            if (!m.baseline.empty()) {
                auto [at, added] = baselines.try_emplace(m.baseline);
                if (added) {
                    Project baseline = Project::blank();
                    at->second = importOf(m.baseline, baseline).shapes;
                }
                drawn = &at->second;
            }
            if (what != "whole" && (outcome.shapes == *drawn || namedByKind(outcome, f.kind))) continue;
            // A swap that made a code line of a value that is no number: the file is refused at that line.
            if (m.movedLine != 0 &&
                outcome.refusal == "To nie jest poprawny plik DXF (wiersz " + std::to_string(m.movedLine) + ").")
                continue;
            // Otherwise only the removal of a pair whose default the object takes: as ezdxf reads the file.
            ASSERT_TRUE(m.removed) << "other geometry without a word:\n" << outcome.report << "\n" << outcome.refusal << "\n"
                                   << ::testing::PrintToString(outcome.shapes);
            ASSERT_TRUE(outcome.refusal.empty()) << outcome.refusal;
            const size_t i = forOracleWhat.size();
            test::writeAll(folder / (std::to_string(i) + ".dxf"), m.text);
            project.save(folder / (std::to_string(i) + ".cb"));
            forOracleWhat.push_back(f.kind + ": " + what + "\n" + outcome.report);
        }
    }
    EXPECT_GT(count, 10000u);
    const auto out = test::ezdxf(test::flattenScript, folder.path().string() + " " + std::to_string(forOracleWhat.size()) + " OK");
    if (!out) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); " << forOracleWhat.size()
                           << " removals that give the object a default were NOT checked";
    std::vector<std::vector<V>> theirs(forOracleWhat.size()), ours(forOracleWhat.size());
    std::vector<bool> refused(forOracleWhat.size(), false);
    std::istringstream in(*out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        size_t i = 0;
        std::string tag;
        double x = 0, y = 0;
        if (!(words >> i >> tag) || i >= forOracleWhat.size()) continue;
        if (tag == "ERR") refused[i] = true;
        else if (words >> x >> y) (tag == "A" ? theirs : ours)[i].emplace_back(x, y);
    }
    for (size_t i = 0; i < forOracleWhat.size(); ++i) {
        SCOPED_TRACE(forOracleWhat[i]);
        EXPECT_FALSE(refused[i]) << "ezdxf refuses the file our import drew";
        ASSERT_FALSE(theirs[i].empty() || ours[i].empty()) << out->substr(0, 500);
        EXPECT_LT(RoundTrip::hausdorff(theirs[i], ours[i]), 0.05);
    }
}

// Every kind the reader draws, in paper space in each form a layout holds it: marked with 67 = 1 among the
// entities, marked in a second layout's block, unmarked in the active layout's block; with handles and
// without. The import leaves it out and names it by its kind, beside a model-space line and alone.
TEST(DXFMutation, EveryKindInPaperSpaceIsLeftOutAndNamed) {
    const auto marked = [](DXFLines lines) {
        for (size_t at = 0; at + 1 < lines.size(); at += 2)
            if (lines[at] == "67") lines[at + 1] = "1";
        return lines;
    };
    const auto layoutBlock = [](const std::string& name, const DXFLines& entities) {
        return DXFLines{"0", "BLOCK", "5", "C1", "100", "AcDbEntity", "8", "0", "100", "AcDbBlockBegin", "2", name, "70", "0",
                        "10", "0", "20", "0", "30", "0", "3", name} +
               entities + DXFLines{"0", "ENDBLK", "5", "C2", "100", "AcDbEntity", "8", "0", "100", "AcDbBlockEnd"};
    };
    for (const Fixture& f : fixtures())
        for (const bool handles : {true, false}) {
            const auto written = [&](const DXFLines& lines) { return handles ? lines : without(lines, {"5", "100"}); };
            const struct {
                const char* what;
                DXFLines entities, blocks;
            } forms[] = {
                {"marked among the entities", written(marked(f.object)), written(f.blocks)},
                {"marked in a second layout's block", {}, written(f.blocks + layoutBlock("*Paper_Space0", marked(f.object)))},
                {"unmarked in the active layout's block", {},
                 written(f.blocks + layoutBlock("*Paper_Space", without(f.object, {"67"})))},
            };
            for (const auto& form : forms)
                for (const bool model : {true, false}) {
                    SCOPED_TRACE(f.kind + (handles ? " with" : " without") + " handles, " + form.what +
                                 (model ? ", beside a line" : ", alone"));
                    Project project = Project::blank();
                    DXFImportReport report;
                    const std::string refusal = test::thrownMessage(
                        [&] { report = importDXF(project, drawing((model ? written(companion) : DXFLines{}) + form.entities, form.blocks), false); });
                    ASSERT_EQ(refusal, "");
                    EXPECT_EQ(report.created.size(), model ? 1u : 0u) << report.text();
                    EXPECT_TRUE(report.skipped.empty()) << report.text();
                    EXPECT_EQ(report.paperSpace, (std::map<std::string, int>{{f.kind, 1}})) << report.text();
                    if (!model) {
                        EXPECT_TRUE(report.text().starts_with(emptyModelSpaceText)) << report.text();
                    }
                }
        }
}

}  // namespace mutation
}  // namespace
}  // namespace qv
