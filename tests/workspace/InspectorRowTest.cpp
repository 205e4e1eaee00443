// The inspector's rows for each kind of tree item, the texts above them and the canvas selection beside them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "document/Project.h"
#include "cam/CAMValidation.h"
#include "platform/LanguageScope.h"
#include "workspace/InspectorTestSupport.h"

namespace qv::test {
namespace {

// Pins the exact label, value, state and editability of the inspector's rows for operations,
// drawing objects, layers, parts and the machining options. The usual path is to set the display
// unit or language, build an InspectorDesk from the sample project, select a tree item, and
// compare the shown rows by key, along with the heading, the subtitle and the canvas selection.
// Unit and language are set before the rows are built; when the unit changes later, the inspector
// has to be refilled. The last tests check that labels come from the translation tables while
// names stored in the file stay as written.
struct Expected {
    std::string key;
    std::string label;
    std::string value;
    std::string state;
    bool editable;
};

// Looks rows up by key among those shown, so a row hidden by the basic view or a collapsed group
// counts as missing, while order and additional rows are not checked. A missing row ends only this
// helper: the remaining expected rows are skipped, but the calling test goes on.
void expectRows(const InspectorDesk& desk, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        const InspectorRow* row = desk.row(e.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label, e.label);
        EXPECT_EQ(row->value, e.value);
        EXPECT_EQ(row->state, e.state);
        EXPECT_EQ(row->editable, e.editable);
    }
}

// Every row shown, advanced and grouped views alike: the advanced view keeps all rows of an operation.
InspectorDesk& advanced(InspectorDesk& desk) {
    desk.inspector.changeOrder(false, true);
    // Returns the same desk, so that select can be chained and runs with the advanced view already
    // on.
    return desk;
}

TEST(InspectorRows, LibraryToolMatchesNumberAndDiameterWithinAMillionthOfAMillimetre) {
    struct Case {
        std::string number, diameter;
        double libraryDiameter;
        std::string shown;
    };
    // With a tool diameter of 6, a library diameter of 6.0000005 is off by 0.0000005 and matches,
    // while 6.00001 is off by 0.00001 and does not. The number is compared by value, so "03" finds
    // T3, but it has to be readable as a whole: "3 " with its space, an empty number or the
    // diameter "x" gives "-".
    const std::vector<Case> cases = {
        {"3", "6", 6.0000005, "T3"}, {"3", "6", 6.00001, "-"}, {"", "6", 6, "-"},
        {"3", "x", 6, "-"},          {"03", "6", 6, "T3"},     {"3 ", "6", 6, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number + " / " + c.diameter);
        // The smallest project that holds one pocket. The texts go into the XML unchanged, so
        // spaces and unreadable numbers reach the matching as they are.
        Project project(std::string("<CADFile><layers/><parts><part><machineops><pocket><ToolNumber>") + c.number +
                        "</ToolNumber><ToolDiameter>" + c.diameter + "</ToolDiameter></pocket></machineops></part></parts></CADFile>");
        const std::vector<InspectorRow> rows = operationRows(&project, project.operations().at(0), toolsWithT3(c.libraryDiameter));
        // The library tool is an operation's first row, and it is present and editable even when
        // no tool matches.
        EXPECT_EQ(rows.at(0), (InspectorRow{"Narzędzie z biblioteki", c.shown, "", "LibraryTool", true}));
    }
}

TEST(InspectorRows, OperationParametersWithTheirStatesUnitsAndEditability) {
    InspectorDesk desk;
    advanced(desk).select(desk.operation(0, 0));
    EXPECT_EQ(desk.inspector.heading(), "Profil 1");
    EXPECT_EQ(desk.inspector.subtitle(), "Profil · 2 obiekty · włączona");
    // Selecting an operation also selects its source objects on the canvas, the same two that the
    // "primitive" row lists.
    EXPECT_EQ(desk.canvas, (ShapeIDSet{"2", "3"}));
    // An element with children, such as HoldingTabs, shows their count and cannot be edited here.
    // The state is a separate text beside the value, empty where the row has none to report.
    expectRows(desk, {
                         {"LibraryTool", "Narzędzie z biblioteki", "T3", "", true},
                         {"TabsOnOff", "Mostki", "0", "", true},
                         {"Name", "Nazwa", "Profil 1", "", true},
                         {"Enabled", "Włączona", "true", "", false},
                         {"primitive", "Obiekty źródłowe", "2,3", "", true},
                         {"TargetDepth", "Głębokość docelowa", "-3", "Domyślna", true},
                         {"CutFeedrate", "Posuw roboczy", "300", "Auto", true},
                         {"HoldingTabs", "Mostki mocujące", "[2 elementy]", "", false},
                         {"StartPoint", "Punkt startowy", "1,2", "Inny", true},
                         {"CutOrdering", "Kolejność przejść", "DepthFirst", "", true},
                         {"LeadInMove/LeadInType", "Wejście: rodzaj", "None", "Domyślna", true},
                         {"LeadOutMove/LeadInType", "Wyjście: rodzaj", "None", "Domyślna", true},
                     });
    // The advanced view filters nothing, so these rows were not built at all: a profile has
    // neither a V angle nor a fill style.
    EXPECT_EQ(desk.row("VAngle"), nullptr);
    EXPECT_EQ(desk.row("RegionFillStyle"), nullptr);

    // In inches lengths and feeds are converted and labelled; plain values stay.
    DisplayIn inches(DisplayUnit::inch);
    // The rows on display were made in millimetres; changing the unit alone does not rewrite them,
    // so they are built again.
    desk.inspector.refill();
    // Lengths are divided by 25.4 and rounded to four decimals with a decimal comma: -3 becomes
    // -0,1181 and a diameter of 6 becomes 0,2362. The label names the unit, "[in]" for a length
    // and "[in/min]" for a feed, while the tool number keeps both its label and its 3.
    expectRows(desk, {
                         {"TargetDepth", "Głębokość docelowa [in]", "-0,1181", "Domyślna", true},
                         {"StepoverFeedrate", "Posuw kroku bocznego [in/min]", "40", "Jawna", true},
                         {"ToolDiameter", "Średnica narzędzia [in]", "0,2362", "Jawna", true},
                         {"ToolNumber", "Numer narzędzia", "3", "Jawna", true},
                     });
}

TEST(InspectorRows, LeadsVAngleAndDefaultsPerOperationKind) {
    struct Case {
        size_t part, operation;
        std::vector<Expected> rows;
        std::vector<std::string> absent;
    };
    // Operations are addressed by part and position, and their kind decides which rows exist.
    // Where the file stores nothing, the state tells that the value shown is a default.
    const std::vector<Case> cases = {
        // A pocket without leads or fill style: the values it would be generated with.
        {0, 1,
         {{"LeadInMove/LeadInType", "Wejście: rodzaj", "Spiral", "Domyślna", true},
          {"RegionFillStyle", "Sposób wypełnienia", "InsideOutsideOffsets", "Domyślna", true}},
         {"LeadOutMove/LeadInType", "TabsOnOff", "VAngle"}},
        // A V cutter without a stored angle and no library tool: 90, noted as coming from elsewhere.
        {0, 2, {{"VAngle", "Kąt freza V [°]", "90", "z biblioteki / domyślny", true}},
         {"LeadInMove/LeadInType", "RegionFillStyle", "TabsOnOff"}},
        // A lead-in without its type: "None", the other two empty, all with the lead's own state.
        {0, 3,
         {{"LeadInMove/LeadInType", "Wejście: rodzaj", "None", "Jawna", true},
          {"LeadInMove/SpiralAngle", "Wejście: kąt rampy [°]", "12", "Jawna", true},
          {"LeadInMove/TangentRadius", "Wejście: promień łuku [mm]", "", "Jawna", true},
          {"LeadOutMove/LeadInType", "Wyjście: rodzaj", "None", "Domyślna", true}},
         {"LeadOutMove/SpiralAngle"}},
        // A drill: no leads, tabs or fill style.
        {1, 0, {{"Name", "Nazwa", "Wiercenie", "", true}}, {"LeadInMove/LeadInType", "RegionFillStyle", "TabsOnOff"}},
    };
    for (const Case& c : cases) {
        InspectorDesk desk;
        advanced(desk).select(desk.operation(c.part, c.operation));
        // The heading is the selected operation's name, so the trace can be set only after the
        // selection.
        SCOPED_TRACE(desk.inspector.heading());
        expectRows(desk, c.rows);
        // These cases use the advanced view, so an absent key means that the row does not apply to
        // the operation, not that it was filtered out.
        for (const std::string& key : c.absent) EXPECT_EQ(desk.row(key), nullptr) << key;
    }
    // A stored angle shows as the operation's own.
    InspectorDesk desk;
    // The angle is stored before the selection because selecting builds the rows. The state is
    // then empty instead of "z biblioteki / domyślny". This desk stays in the basic view, so the
    // row has to be shown there too.
    desk.operation(0, 2).operation->setVAngle(60);
    desk.select(desk.operation(0, 2));
    expectRows(desk, {{"VAngle", "Kąt freza V [°]", "60", "", true}});
}

TEST(InspectorRows, DrawingObjectsInTheDisplayUnit) {
    struct Case {
        std::string id;
        DisplayUnit unit;
        std::vector<Expected> rows;
        std::vector<std::string> absent;
    };
    // Measurements use a decimal comma, so a radius of 5 mm shows as 0,19685 in. Points keep the
    // decimal point because commas separate their coordinates: 20,10 becomes 0.7874,0.3937, while
    // the bulge of 0.5 is no length and stays. Whether points can be edited depends on the object:
    // those of "2" can, those of "3" and "4" cannot. Object "4" has no width or height row and
    // shows "(brak)" for its missing Closed value.
    const std::vector<Case> cases = {
        {"1", DisplayUnit::mm,
         {{"id", "Identyfikator", "1", "", false},
          {"geo:cx", "Środek X", "5", "", true},
          {"geo:cy", "Środek Y", "5", "", true},
          {"geo:d", "Średnica", "10", "", true},
          {"geo:r", "Promień", "5", "", true},
          {"mat", "Macierz", "Identity", "", false}},
         {"Closed", "p:0", "geo:x"}},
        {"1", DisplayUnit::inch, {{"geo:r", "Promień [in]", "0,19685", "", true}}, {}},
        {"2", DisplayUnit::mm,
         {{"geo:x", "X (lewy dolny róg)", "0", "", true},
          {"geo:w", "Szerokość", "20", "", true},
          {"Closed", "Zamknięty", "true", "", false},
          {"p:2", "Punkt 3", "20,10,0;0.5", "XYZ;bulge", true}},
         {"geo:cx"}},
        {"2", DisplayUnit::inch,
         {{"geo:w", "Szerokość [in]", "0,7874", "", true},
          {"p:1", "Punkt 2 [in]", "0.7874,0,0;0", "XYZ;bulge", true},
          {"p:2", "Punkt 3 [in]", "0.7874,0.3937,0;0.5", "XYZ;bulge", true}},
         {}},
        {"3", DisplayUnit::mm, {{"p:0", "Punkt 1", "0,0,0;0", "XYZ;bulge", false}, {"geo:h", "Wysokość", "2", "", true}}, {}},
        {"4", DisplayUnit::mm,
         {{"geo:y", "Y (lewy dolny róg)", "2", "", true},
          {"Closed", "Zamknięty", "(brak)", "", false},
          {"p:1", "Punkt 2", "3,5,0;0", "XYZ;bulge", false}},
         {"geo:w", "geo:h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Set before the desk exists, so the rows are built in this unit from the start and need
        // no refill.
        DisplayIn unit(c.unit);
        InspectorDesk desk;
        desk.select(*desk.object(c.id));
        EXPECT_EQ(desk.inspector.subtitle(), "Warstwa: Warstwa A");
        EXPECT_EQ(desk.canvas, ShapeIDSet{c.id});
        expectRows(desk, c.rows);
        for (const std::string& key : c.absent) EXPECT_EQ(desk.row(key), nullptr) << key;
    }
}

// A part's read-only rows show its lengths and feeds like an operation's, in the display unit.
TEST(InspectorRows, PartRowsShowLengthsInTheDisplayUnit) {
    std::string bytes = inspectorProject();
    const std::string stock = "<Stock>drewno</Stock>";
    // Inserts two elements right after Stock by replacing it with itself plus the new text. If the
    // sample project no longer held exactly this element, find would return npos and replace would
    // throw.
    bytes.replace(bytes.find(stock), stock.size(),
                  stock + "<StockSurface state=\"Value\">25.4</StockSurface><CutFeedrate>254</CutFeedrate>");
    // In millimetres the stored text is shown as it is, with its decimal point. In inches 25.4
    // becomes 1 and a feed of 254 becomes 10. Only StockSurface carries a state attribute, so only
    // its row shows "Jawna"; Stock is text and is the same in both units.
    for (const auto& [unit, rows] : std::vector<std::pair<DisplayUnit, std::vector<Expected>>>{
             {DisplayUnit::mm,
              {{"StockSurface", "Powierzchnia materiału", "25.4", "Jawna", false},
               {"CutFeedrate", "Posuw roboczy", "254", "", false},
               {"Stock", "Półfabrykat", "drewno", "", false}}},
             {DisplayUnit::inch,
              {{"StockSurface", "Powierzchnia materiału [in]", "1", "Jawna", false},
               {"CutFeedrate", "Posuw roboczy [in/min]", "10", "", false},
               {"Stock", "Półfabrykat", "drewno", "", false}}}}) {
        DisplayIn shown(unit);
        InspectorDesk desk(bytes);
        desk.select(desk.part(0));
        expectRows(desk, rows);
    }
}

// The heading's subtitle names the kind as the menus do (a drill by its method), never the file's element.
TEST(InspectorRows, SubtitleNamesTheOperationKindAsTheMenusDo) {
    InspectorDesk desk;
    const std::vector<std::pair<int, std::string>> pocketAndEngrave = {{1, "Kieszeń · 1 obiekt · włączona"},
                                                                       {2, "Grawerowanie · 1 obiekt · włączona"}};
    for (const auto& [index, subtitle] : pocketAndEngrave) {
        desk.select(desk.operation(0, index));
        EXPECT_EQ(desk.inspector.subtitle(), subtitle);
    }
    // A drill without a method mills a spiral hole, as the generator does; a canned cycle drills.
    desk.select(desk.operation(1, 0));
    EXPECT_EQ(desk.inspector.subtitle(), "Otwór spiralny · 1 obiekt · włączona");
    // The method decides a drill's title: "CannedCycle" gives "Wiercenie", while a spiral method
    // and an empty one both give "Otwór spiralny".
    for (const auto& [method, title] : std::vector<std::pair<std::string, std::string>>{
             {"SpiralMill_CW", "Otwór spiralny"}, {"CannedCycle", "Wiercenie"}, {"", "Otwór spiralny"}})
        EXPECT_EQ(operationKindTitle("drill", method), title) << method;
    // A kind without a title of its own is shown by its element name.
    EXPECT_EQ(operationKindTitle("vcarve", ""), "vcarve");
}

TEST(InspectorRows, LayersPartsMachiningAndSelectionsOfSeveralRows) {
    struct Case {
        // Returns a list because the last case selects two rows at once; the pointers belong to
        // the tree of the desk passed in.
        std::function<std::vector<const TreeItem*>(InspectorDesk&)> rows;
        std::string heading, subtitle;
        std::vector<std::string> keys;
        ShapeIDSet canvas;
    };
    const std::vector<Case> cases = {
        {[](InspectorDesk& d) { return std::vector<const TreeItem*>{&d.layer(0)}; }, "Warstwa A",
         "Widoczność zmienisz w menu Widok.", {"name", "color", "visible"}, {"1", "2", "3", "4"}},
        {[](InspectorDesk& d) { return std::vector<const TreeItem*>{&d.part(0)}; }, "P",
         "Część · 4 operacje · tylko odczyt", {"Name", "Stock", "Extra"}, {}},
        {[](InspectorDesk& d) { return std::vector<const TreeItem*>{d.tree.roots()[1].get()}; }, "Obróbka skrawaniem",
         "Ustawienia obróbki projektu (MachiningOptions) · tylko odczyt", {"Stock", "PostProcessor"}, {}},
        {[](InspectorDesk& d) { return std::vector<const TreeItem*>{d.tree.roots()[0].get()}; }, "Właściwości",
         "Wybierz warstwę, obiekt, część lub operację.", {}, {}},
        {[](InspectorDesk& d) { return std::vector<const TreeItem*>{d.object("1"), d.object("4")}; }, "Zaznaczenie: 2",
         "Wspólna geometria do operacji, przesuwania i kopiowania.", {}, {"1", "4"}},
    };
    for (const Case& c : cases) {
        InspectorDesk desk;
        // Selects an object first so that the canvas is not empty. The cases that expect an empty
        // canvas then prove that the new selection clears it.
        desk.select(*desk.object("2"));
        desk.tree.setSelection(c.rows(desk));
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(desk.inspector.heading(), c.heading);
        EXPECT_EQ(desk.inspector.subtitle(), c.subtitle);
        // Compares the rows as built, so no group headers appear among the keys.
        EXPECT_EQ(desk.rawKeys(), c.keys);
        EXPECT_EQ(desk.canvas, c.canvas);
        // Of all these rows only a layer's "name" can be edited. The comparison is case-sensitive:
        // a part's "Name" stays read-only.
        for (const InspectorRow& row : desk.inspector.rawRows()) EXPECT_EQ(row.editable, row.key == "name") << row.key;
    }
    InspectorDesk desk;
    desk.select(desk.part(0));
    // "Extra" is not a key the program knows, so its label is the element's own name, while
    // "Stock" gets a Polish one.
    expectRows(desk, {{"Extra", "Extra", "[2 elementy]", "", false}, {"Stock", "Półfabrykat", "drewno", "", false}});
    desk.select(*desk.tree.roots()[1]);
    expectRows(desk, {{"PostProcessor", "Postprocesor", "Mach3", "Jawna", false}});
}

// A count of elements is the program's own text, in the interface language.
TEST(InspectorRows, CountsInTheInterfaceLanguage) {
    for (const auto& [language, count] : {std::pair<std::string, std::string>{"pl", "[2 elementy]"}, {"en", "[2 items]"},
                                          {"de", "[2 Elemente]"}}) {
        // The language is set before the desk is built because the count is worded while the rows
        // are made and becomes part of the row's value.
        const LanguageScope scope(language);
        InspectorDesk desk;
        desk.select(desk.part(0));
        expectRows(desk, {{"Extra", "Extra", count, "", false}});
        advanced(desk).select(desk.operation(0, 0));
        // Stops here if the row is missing, since the next line reads through the pointer.
        ASSERT_NE(desk.row("HoldingTabs"), nullptr);
        EXPECT_EQ(desk.row("HoldingTabs")->value, count) << language;
    }
}

TEST(InspectorRows, PolishLabelsAreExactAndCaseSensitive) {
    // The same lookup serves row keys and state words: "Value" becomes "Jawna". Text it does not
    // know comes back unchanged, as "NAME" and the empty string do, so a caller can tell a missing
    // label by comparing the result with the key.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Name", "Nazwa"},    {"name", "Nazwa"},      {"NAME", "NAME"},        {"Value", "Jawna"},
        {"Default", "Domyślna"}, {"Auto", "Auto"},     {"RegionFillStyle", "Sposób wypełnienia"},
        {"visible", "Widoczność"}, {"DrillingMethod", "Metoda otworu"}, {"", ""},
    };
    for (const auto& [key, label] : cases) EXPECT_EQ(polish(key), label) << key;
}

// A layer's name in the file is the user's: the subtitle of its objects shows it as stored in every language,
// also when it is a text the tables translate; only the subtitle's own words and the layers the program
// makes follow the language.
TEST(InspectorRows, ALayerNameFromTheFileShowsAsStored) {
    // Renames the sample project's layer in the XML text. The name goes in without escaping, so it
    // must not contain quotes or other XML markup.
    const auto withLayer = [](const std::string& name) {
        std::string bytes = inspectorProject();
        const std::string layer = "name=\"Warstwa A\"";
        return bytes.replace(bytes.find(layer), layer.size(), "name=\"" + name + "\"");
    };
    for (const std::string code : {"en", "de"}) {
        const LanguageScope scope(code);
        for (const std::string name : {"Płyta klawiatury", "Kieszeń", "Warstwa A"}) {
            SCOPED_TRACE(code + " " + name);
            InspectorDesk desk(withLayer(name));
            desk.select(*desk.object("2"));
            // subtitle() stays in Polish whatever the language, and shownSubtitle() is the
            // translated form, in which the layer's name is inserted as it stands.
            EXPECT_EQ(desk.inspector.subtitle(), "Warstwa: " + name);
            EXPECT_EQ(desk.inspector.shownSubtitle(), Loc::format("Warstwa: %@", {name}));
            // Guards the check above: if the pattern had no translation, both sides there would be
            // the same Polish text and would still agree.
            EXPECT_NE(desk.inspector.shownSubtitle(), "Warstwa: " + name);
        }
        InspectorDesk desk(withLayer("Ramka dwustronna"));
        desk.select(*desk.object("2"));
        // This is the name of a layer the program makes, so here the name is translated as well as
        // the words around it, even though it was read from the file.
        EXPECT_EQ(desk.inspector.shownSubtitle(), Loc::format("Warstwa: %@", {Loc::t("Ramka dwustronna")}));
    }
}

// Every parameter an operation may hold and every child of the machining options or a part that the
// program knows shows under a label of its own, which every language translates; only names the program
// does not know show as written in the file.
TEST(InspectorRows, EveryKnownRowKeyHasALabelFromTheTables) {
    std::set<std::string, std::less<>> keys = CAMValidation::operationParameters();
    // The iterators come from two separate calls, so optionChildren() must return a reference to
    // one lasting set, not a copy.
    keys.insert(CAMValidation::optionChildren().begin(), CAMValidation::optionChildren().end());
    keys.erase("machineops");  // never a row: a part's operations are its tree's children
    // The keys of a layer's rows, which neither of the two sets is relied on to contain.
    for (const std::string_view key : {"name", "color", "visible"}) keys.emplace(key);
    std::set<std::string> labels;
    for (const std::string& key : keys) {
        const std::string label = polish(key);
        // polish returns an unknown key unchanged, so a label equal to its key means that no label
        // was found.
        EXPECT_NE(label, key) << key;
        // A set, because several keys may share a label: "Name" and "name" both give "Nazwa",
        // which then needs looking up only once.
        labels.insert(label);
    }
    for (const Loc::Language& language : Loc::languages) {
        // Polish is skipped because the Polish labels are themselves the keys under which the
        // other languages' tables hold their translations.
        if (language.code == "pl") continue;
        std::ifstream in(languageTables() / (std::string(language.code) + ".json"));
        // A table that is missing or is not valid JSON makes parse throw, so the test fails
        // instead of passing over that language.
        const nlohmann::json table = nlohmann::json::parse(in);
        for (const std::string& label : labels) EXPECT_TRUE(table.contains(label)) << language.code << ": " << label;
    }
}

}  // namespace
}  // namespace qv::test
