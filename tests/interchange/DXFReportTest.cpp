// The DXF import report and its refusals: what each line says of which objects, and every part of a
// composed line in the user's language.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>

#include "TestSupport.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/DXFImportLabels.h"
#include "platform/Loc.h"

namespace qv {
namespace {

// The remark that objects are no geometry to machine goes only to texts, fills and solids; damage and
// objects that cannot be drawn say their own reason; kinds the import does not read are said to be so.
TEST(DXFReport, EachSkippedObjectIsToldItsOwnReason) {
    DXFImportReport report;
    report.created = {"1"};
    report.skipped = {{"TEXT", 2},       {"HATCH", 1},      {"3DSOLID", 1},   {"POLYLINE 3D/siatka", 1},
                      {"VIEWPORT", 1},   {"XLINE", 2},      {"zdublowane", 3}, {"LINE poza płaszczyzną rysunku", 1},
                      {"dane bez początku rekordu", 1}, {"CIRCLE bez rozmiaru", 1}};
    EXPECT_EQ(report.text(),
              "Zaimportowano obiektów: 1\n"
              "Pominięto: CIRCLE bez rozmiaru ×1, LINE poza płaszczyzną rysunku ×1, dane bez początku rekordu ×1, "
              "zdublowane ×3\n"
              "Pominięto: 3DSOLID ×1, HATCH ×1, POLYLINE 3D/siatka ×1, TEXT ×2 (napisy, wypełnienia i bryły nie są "
              "geometrią do obróbki)\n"
              "Pominięto: VIEWPORT ×1, XLINE ×2 (tych rodzajów obiektów import nie odczytuje)");
    // A drawing that gives nothing is refused with the same lines; one of a header alone says so.
    report.created.clear();
    report.skipped = {{"CIRCLE poza płaszczyzną rysunku", 1}};
    EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }),
              "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE poza płaszczyzną rysunku ×1");
    EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(DXFImportReport()); }),
              "Plik nie zawiera geometrii (tylko nagłówek i tabele).");
    // Paper space left out is its own line, last; a drawing of paper space alone says its model space is
    // empty.
    report.paperSpace = {{"LWPOLYLINE", 1}, {"INSERT", 2}};
    const std::string paper = "Pominięto obszar papieru: INSERT ×2, LWPOLYLINE ×1 (import czyta tylko obszar modelu)";
    EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }),
              "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE poza płaszczyzną rysunku ×1\n" + paper);
    report.skipped.clear();
    EXPECT_EQ(report.text(), "Obszar modelu jest pusty: rysunek ma obiekty tylko w obszarze papieru.\n" + paper);
    EXPECT_EQ(test::thrownMessage([&] { requireImportedObjects(report); }), report.text());
}

// Every label the reader and the import can give, for every kind the reader draws and a kind it does not
// read, with the notes of the units.
DXFImportReport everyLabelReport() {
    DXFImportReport report;
    report.created = {"1", "2"};
    report.joined = 1;
    std::vector<std::string_view> kinds = DXF::drawnKinds();
    kinds.insert(kinds.end(), {"TEXT", "VIEWPORT", "VERTEX", "BLOCK"});
    int count = 1;
    for (const std::string_view kind : kinds)
        for (const std::string& label : dxfimport::everyLabel(kind)) report.skipped[label] = count++ % 7 + 1;
    report.noted = {{std::string(DXF::unendedPolylineLabel), 2},
                    {std::string(DXF::missingEOFLabel), 1},
                    {std::string(dxfimport::countBelowOneLabel), 3}};
    report.paperSpace = {{"LWPOLYLINE", 2}, {"TEXT", 1}};
    report.unitNote = std::string(DXF::unreadUnitsNote) + "\n" + DXF::unitScale(1).note;
    return report;
}

// The words of a text: runs of letters.
std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    static const std::regex word(R"([^\s\d.,:;()×·—\-–/"„”“'’«»]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) words.insert(it->str());
    return words;
}

// The program goes back to Polish when the test ends.
class DXFReportLanguage : public ::testing::Test {
protected:
    void TearDown() override {
        Loc::recordUntranslated(false);
        Loc::load("pl", std::nullopt);
    }
};

// The report with every label and paper space left out, its refusals as a damaged drawing, as an empty one
// and as one of paper space alone, shown in English and German: no Polish word is left in any composed line
// (a word of the Polish text that no text of the language's table holds), and every label the report
// composes translates on its own.
TEST_F(DXFReportLanguage, ComposedReportLinesShowNoPolishWord) {
    const DXFImportReport report = everyLabelReport();
    DXFImportReport empty = report;
    empty.created.clear();
    const std::string refusal = test::thrownMessage([&] { requireImportedObjects(empty); });
    ASSERT_FALSE(refusal.empty());
    // A drawing of blocks it never inserts.
    DXFImportReport unplaced;
    unplaced.unplacedBlocks = 2;
    DXFImportReport paperOnly;
    paperOnly.paperSpace = report.paperSpace;
    const std::string emptyModel = test::thrownMessage([&] { requireImportedObjects(paperOnly); });
    ASSERT_FALSE(emptyModel.empty());
    const std::vector<std::string> texts = {report.text(), report.damagedMessage(), refusal, unplaced.text(),
                                            test::thrownMessage([&] { requireImportedObjects(unplaced); }),
                                            emptyModel};
    const std::filesystem::path tables = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki";
    for (const char* code : {"en", "de"}) {
        SCOPED_TRACE(code);
        std::set<std::string> theirs;
        {
            std::ifstream in(tables / (std::string(code) + ".json"));
            const nlohmann::json table = nlohmann::json::parse(in);
            for (const auto& [key, value] : table.items())
                for (const std::string& w : wordsOf(value.get<std::string>())) theirs.insert(w);
        }
        ASSERT_GT(Loc::load(code, tables), 1000u);
        Loc::recordUntranslated(true);
        for (const std::string& polish : texts) {
            const std::string shown = Loc::t(polish);
            std::set<std::string> polishWords;
            for (const std::string& w : wordsOf(polish))
                if (!theirs.contains(w) && w != std::regex_replace(w, std::regex("[a-ząćęłńóśźż]"), "")) polishWords.insert(w);
            ASSERT_FALSE(polishWords.empty());
            for (const std::string& w : wordsOf(shown)) EXPECT_FALSE(polishWords.contains(w)) << w << " in\n" << shown;
        }
        // Each label on its own: a text of the table (the kinds the import does not read are names).
        for (const auto& [label, count] : report.skipped) {
            if (dxfimport::groupOf(label) != dxfimport::LabelGroup::fault) continue;
            EXPECT_NE(Loc::t(label), label) << label;
        }
        EXPECT_TRUE(Loc::untranslated().empty()) << ::testing::PrintToString(Loc::untranslated());
        Loc::recordUntranslated(false);
    }
}

}  // namespace
}  // namespace qv
