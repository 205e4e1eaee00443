// The tool library window's table without widgets: cell texts in both units, edits saved at once or
// refused with the old values kept, adding and the imports with their question and backup.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "camsetup/ToolLibraryController.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "platform/headless/HeadlessTimers.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// Each test builds its own window over a library file in a temporary folder, so edits in one test
// can't reach another. The controller's callbacks capture `this`; a copied or moved fixture would
// go on reporting into the vectors of the first one.
struct LibraryWindowFixture {
    // Members are built in this order and destroyed in reverse: the library needs the folder's
    // path, and the controller needs the library, the platform and both vectors, so it stays last.
    TempFolder folder;
    HeadlessPlatform platform;
    ToolLibrary library{folder / "narzedzia.json"};
    std::vector<std::string> errors, statuses;
    ToolLibraryController controller{
        library, platform.services(),
        {[this](const std::string& m) { errors.push_back(m); }, [this](const std::string& key, const std::vector<Loc::Value>& values) {
             statuses.push_back(Loc::shown(key, values));
         }},
        DisplayUnit::mm};

    // The tool as saved in the file.
    std::optional<ToolEntry> saved(std::int64_t number) const {
        // Reads the file again instead of asking `library`, so a match proves that the edit
        // reached the disk and not just memory.
        for (const ToolEntry& tool : ToolLibrary::readFile(folder / "narzedzia.json"))
            if (tool.number == number) return tool;
        return std::nullopt;
    }
};

}  // namespace

// In inches the cells show rounded inch text: a number cell committed as shown keeps the tool's exact
// value (tool 3: 800 and 200 mm/min, not 800.1 and 199.898); a typed one is converted from what was typed.
TEST(ToolLibraryController, NumberCellsLeftAsShownKeepTheirValues) {
    // Built by hand because the fixture's controller is fixed to millimetres.
    TempFolder folder;
    HeadlessPlatform platform;
    ToolLibrary library{folder / "narzedzia.json"};
    std::vector<std::string> errors;
    ToolLibraryController controller{library, platform.services(),
                                     {[&errors](const std::string& m) { errors.push_back(m); }, [](const std::string&, const std::vector<Loc::Value>&) {}},
                                     DisplayUnit::inch};
    const size_t row = 2;
    ASSERT_EQ(library.tools()[row].number, 3);
    // 800 / 25.4 is 31.496, shown as 31,5; reading that text back would give 800.1.
    EXPECT_EQ(controller.cellText(row, "feed"), "31,5");
    // The added spaces make the text differ from the cell's own, so the check for an unchanged
    // value has to look past them.
    for (std::string_view column : {"diameter", "feed", "plunge", "depthPerPass", "spindle", "stepOver"})
        EXPECT_FALSE(controller.setCell(row, column, " " + controller.cellText(row, column) + " ")) << column;
    EXPECT_EQ(library.tools()[row], ToolLibrary::defaults()[row]);
    EXPECT_TRUE(controller.setCell(row, "feed", "31,4"));
    // The comparison is exact, so the expected value is the same product the conversion makes,
    // about 797.56 mm/min.
    EXPECT_EQ(library.tools()[row].feed, 31.4 * 25.4);
    // `setCell` also returns false for a refused edit; the empty list shows that the false results
    // above meant "unchanged".
    EXPECT_TRUE(errors.empty());
}

TEST(ToolLibraryController, CellEditsSavedAtOnceOrRefused) {
    LibraryWindowFixture window;
    // An empty `error` marks an accepted edit. `shownAfter` is read back from the cell and may
    // differ from `typed`: 3.25 comes back as 3,25 and WIERTŁO in lower case.
    struct Case {
        std::string column, typed, error, shownAfter;
    };
    // Each on tool 1 (row 0) of the sample library, one after the other.
    const std::vector<Case> cases = {
        {"diameter", "3,5", "", "3,5"},
        {"diameter", "3.25", "", "3,25"},
        {"diameter", "0", "Średnica T1 „Frez płaski 3 mm”: 0 mm — dozwolone od 0,003 do mniej niż 200 mm.", "3,25"},
        {"diameter", "200", "Średnica T1 „Frez płaski 3 mm”: 200 mm — dozwolone od 0,003 do mniej niż 200 mm.",
         "3,25"},
        {"profile", "WIERTŁO", "", "wiertło"},
        {"profile", "Frez V", "", "frez V"},
        {"profile", "śrubokręt", "Typ: frez płaski, frez kulisty, frez V albo wiertło.", "frez V"},
        {"flutes", "2,5", "Liczba ostrzy musi być całkowita.", "2"},
        {"feed", " 700 ", "", "700"},
        {"number", "2", "Numer T2 jest już zajęty.", "1"},
        {"number", "x", "Numer musi być liczbą całkowitą.", "1"},
        // Whole numbers too large to read are out of the range, not "not whole".
        {"number", "99999999999999999999", "Numer narzędzia 99999999999999999999: dozwolone od 0 do 9999.", "1"},
        {"flutes", "-99999999999999999999",
         "Liczba ostrzy T1 „Frez płaski 3 mm”: -99999999999999999999 — dozwolone od 1 do 12.", "2"},
        {"flutes", "13", "Liczba ostrzy T1 „Frez płaski 3 mm”: 13 — dozwolone od 1 do 12.", "2"},
        // The floors of the operations that take the tool: a spindle that turns, a feed above F0, a step.
        {"spindle", "0,5", "Obroty wrzeciona T1 „Frez płaski 3 mm”: 0,5 obr/min — dozwolone od 1 do 100000 obr/min.", "24000"},
        {"feed", "0,0019", "Posuw roboczy T1 „Frez płaski 3 mm”: 0,0019 mm/min — dozwolone od 0,002 do 100000 mm/min.", "700"},
        {"plunge", "0,001", "Posuw wgłębny T1 „Frez płaski 3 mm”: 0,001 mm/min — dozwolone od 0,002 do 100000 mm/min.", "150"},
        {"depthPerPass", "0,0029999",
         "Zagłębienie na przejście T1 „Frez płaski 3 mm”: 0,0029999 mm — dozwolone od 0,003 do mniej niż 100 mm.", "1"},
        {"stepOver", "0,0009",
         "Krok boczny T1 „Frez płaski 3 mm”: 0,0009 średnicy to 0,002925 mm — dozwolone co najmniej 0,003 mm.", "0,4"},
        {"spindle", "1", "", "1"},
    };
    // The order matters, since each case starts from what the earlier ones left. The side step is
    // refused because the diameter is 3.25 by then: 0.0009 × 3.25 = 0.002925 mm, under the 0.003
    // floor.
    for (const Case& c : cases) {
        window.errors.clear();
        window.controller.setCell(0, c.column, c.typed);
        // Comparing the whole list also catches a second message for one edit, or any message for
        // an accepted one.
        EXPECT_EQ(window.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
            << c.column << " " << c.typed;
        EXPECT_EQ(window.controller.cellText(0, c.column), c.shownAfter) << c.column << " " << c.typed;
    }
    const ToolEntry saved = *window.saved(1);
    EXPECT_EQ(saved.diameter, 3.25);
    // The file keeps the profile's fixed identifier, while the cell shows its name in the
    // interface language.
    EXPECT_EQ(saved.profile, "VCutter");
    // No case typed an angle: the 90 came with the change of profile.
    EXPECT_EQ(saved.vAngle, 90) << "a V cutter gets its angle";
    EXPECT_EQ(window.controller.cellText(0, "vAngle"), "90");
    // A non-V tool's angle cell shows a dash; an angle typed there is refused, saying why.
    EXPECT_EQ(window.controller.cellText(1, "vAngle"), "—");
    window.errors.clear();
    EXPECT_FALSE(window.controller.setCell(1, "vAngle", "45"));
    EXPECT_EQ(window.errors, (std::vector<std::string>{"Kąt V T2 „Frez płaski 6 mm”: frez płaski nie ma kąta V — kąt "
                                                       "podaje się tylko dla frezu V."}));
    EXPECT_EQ(window.saved(2)->vAngle, std::nullopt);
    // Renumbering moves the row after tool 10.
    EXPECT_TRUE(window.controller.setCell(0, "number", "12"));
    // The rows follow the tool numbers: once tool 1 becomes 12, tools 2 to 10 move up to rows 0 to
    // 8. A row index taken before a number edit may point at another tool after it.
    EXPECT_EQ(window.controller.cellText(9, "number"), "12");
}

TEST(ToolLibraryController, AddSelectsTheNewToolAndInchesConvert) {
    LibraryWindowFixture window;
    // `add` returns the row of the new tool; the ten sample tools fill rows 0 to 9.
    EXPECT_EQ(window.controller.add(), 10u);
    EXPECT_EQ(window.controller.cellText(10, "number"), "11");
    EXPECT_EQ(window.controller.cellText(10, "name"), "Nowe narzędzie");
    EXPECT_TRUE(window.saved(11));
    {
        // The name the program gives a new tool is in the interface language.
        const test::LanguageScope czech("cs");
        // The language lasts as long as `czech`, so the block must close before the Polish column
        // titles are compared below.
        EXPECT_EQ(window.controller.add(), 11u);
        EXPECT_EQ(window.controller.cellText(11, "name"), "Nový nástroj");
    }

    // The unit belongs to the controller, not to the library, so two controllers can show one
    // library in different units at the same time.
    const ToolLibraryController inches(window.library, window.platform.services(), {}, DisplayUnit::inch);
    std::vector<std::string> titles;
    for (const ToolColumn& column : inches.columns()) titles.push_back(column.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Nr", "Nazwa", "Typ", "Ø [in]", "Kąt V [°]", "Ostrza", "Posuw [in/min]",
                                                "Wgłębny [in/min]", "Obroty", "Zagłęb. [in]", "Krok ×Ø", "Uwagi"}));
    // 3.175 mm / 25.4 = 0.125 in.
    EXPECT_EQ(inches.cellText(2, "diameter"), "0,125");
    EXPECT_EQ(window.controller.columns()[3].title, "Ø [mm]");
}

TEST(ToolLibraryController, CamBamImportAsksOnceAndChangesNothingOnCancel) {
    LibraryWindowFixture window;
    const std::filesystem::path file = window.folder / "narzedzia-cambam.xml";
    // One tool gives its number as an element, the other as an attribute. Only number 3 is already
    // in the library, so the question names T3 alone but counts both tools.
    writeAll(file,
             "<ToolLibrary><tools><tool><Index>3</Index><Name>Frez 2,5</Name><Diameter>2.5</Diameter></tool>"
             "<tool index=\"42\"><Name>V 60</Name><Diameter>6</Diameter><ToolProfile>VCutter</ToolProfile>"
             "<VeeAngle>60</VeeAngle></tool></tools></ToolLibrary>");
    window.platform.panels.openAnswers = {file, file};
    // One answer for each import, used in order: 1 cancels, 0 replaces.
    window.platform.alerts.answers = {1, 0};
    window.controller.importCamBam();
    ASSERT_EQ(window.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(window.platform.alerts.shown[0].message, "Zastąpić istniejące numery?");
    EXPECT_EQ(window.platform.alerts.shown[0].informative, "W bibliotece są już: T3. Znaleziono 2 narzędzia.");
    EXPECT_EQ(window.library.tool(3)->name, "Frez płaski 3,175 mm (1/8\")");
    // T42 clashes with nothing, yet cancelling leaves it out too: the import is taken whole or not
    // at all.
    EXPECT_FALSE(window.library.tool(42));

    window.controller.importCamBam();
    EXPECT_EQ(window.library.tool(3)->name, "Frez 2,5");
    // The angle from the file is kept, not the 90 that a change of profile fills in.
    EXPECT_EQ(window.saved(42)->vAngle, 60);
    // A single status for two imports: the cancelled one reports nothing.
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"Zaimportowano 2 narzędzia z narzedzia-cambam.xml."}));
}

// Tools of the file the library does not take are named after the import, each by its line and reason.
TEST(ToolLibraryController, CamBamImportNamesTheToolsLeftOut) {
    LibraryWindowFixture window;
    const std::filesystem::path file = window.folder / "czesciowo.xml";
    writeAll(file, "<tools>\n<tool><Index>42</Index><Diameter>6</Diameter></tool>\n<tool><Index>43</Index></tool>\n"
                   "<tool><Index>42</Index><Diameter>3</Diameter></tool>\n</tools>");
    window.platform.panels.openAnswers = {file};
    window.controller.importCamBam();
    // Of two entries with one number, the first in the file wins: 6, not 3.
    EXPECT_EQ(window.library.tool(42)->diameter, 6);
    EXPECT_FALSE(window.library.tool(43));
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"Zaimportowano 1 narzędzie z czesciowo.xml."}));
    // Neither number was in the library, so no question came first and the only alert is the list
    // of tools left out.
    ASSERT_EQ(window.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(window.platform.alerts.shown[0].message, "Pominięto 2 narzędzia z pliku:");
    EXPECT_EQ(window.platform.alerts.shown[0].informative,
              "Wiersz 3 pliku: brak średnicy większej od 0.\nWiersz 4 pliku: numer T42 ma już narzędzie z wiersza 2.");
    const test::LanguageScope english("en");
    // The recorded alert is finished Polish text with its numbers filled in; `Loc::t` has to find
    // the English sentence from that and carry the numbers over.
    EXPECT_EQ(Loc::t(window.platform.alerts.shown[0].message), "Skipped 2 tools from the file:");
    EXPECT_EQ(Loc::t("Wiersz 4 pliku: numer T42 ma już narzędzie z wiersza 2."),
              "Line 4 of the file: number T42 already has the tool from line 2.");
}

TEST(ToolLibraryController, JsonImportKeepsTheReplacedFileAndRefusesBadEntries) {
    LibraryWindowFixture window;
    // Writes the file first, so that there are bytes to compare with the backup at the end.
    window.library.save();
    const std::string before = readAll(window.folder / "narzedzia.json");
    const std::filesystem::path bad = window.folder / "zle.json";
    std::vector<ToolEntry> tools = {ToolLibrary::defaults()[0]};
    // The good file must be written before the diameter is spoiled, because both files are encoded
    // from the same vector.
    writeAll(window.folder / "jedno.json", ToolLibrary::encode(tools));
    tools[0].diameter = -1;
    writeAll(bad, ToolLibrary::encode(tools));
    window.platform.panels.openAnswers = {bad, window.folder / "jedno.json"};
    window.controller.importJSON();
    EXPECT_EQ(window.errors, (std::vector<std::string>{
                                 "Średnica T1 „Frez płaski 3 mm”: -1 mm — dozwolone od 0,003 do mniej niż 200 mm."}));
    // The refused file is tried first, while all ten tools are there to lose.
    EXPECT_EQ(window.library.tools().size(), 10u);
    window.controller.importJSON();
    // A JSON import replaces the whole library, ten tools with one, where the CamBam import merges
    // by number.
    EXPECT_EQ(window.library.tools().size(), 1u);
    EXPECT_EQ(readAll(window.folder / "narzedzia.json.bak"), before);
}

}  // namespace qv::test
