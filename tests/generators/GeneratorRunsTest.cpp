// The generator forms without a window: yes/no answers, the build steps' refusals and summaries, the
// cutter taken from the tool list, the initial values and the run's edit in a project.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "TestSupport.h"
#include "camsetup/ApplyTool.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/GeneratorRuns.h"
#include "generators/SlotForms.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "threed/StockSetup.h"

namespace qv::test {
namespace {

// The kind must be one that exists, since the lookup's result is dereferenced unchecked.
const GeneratorForm& generatorFormOf(std::string_view kind) { return *generatorForm(kind); }

// Keeps the order of the form's fields, which matters because the build steps take their answers
// by position.
std::vector<std::string> formDefaults(const GeneratorForm& f) {
    std::vector<std::string> values;
    for (const auto& field : f.fields) values.push_back(field.second);
    return values;
}

// The defaults of the kind with field i replaced.
std::vector<std::string> defaultsWith(std::string_view kind, std::initializer_list<std::pair<size_t, std::string>> changes) {
    // Changes go by field position, so inserting a field into a form shifts the indexes used
    // throughout these tests. at() throws on an index past the end instead of writing outside the
    // vector.
    std::vector<std::string> values = formDefaults(generatorFormOf(kind));
    for (const auto& [i, text] : changes) values.at(i) = text;
    return values;
}

TEST(GeneratorRuns, YesNoAnswers) {
    // Spaces and tabs around the answer and its letter case are ignored, and Polish and English
    // words both count.
    for (const char* text : {" TAK ", "\tt", "Yes", "y", "1"}) EXPECT_TRUE(yes(text)) << text;
    for (const char* text : {"nie", " N", "NO", "0"}) EXPECT_FALSE(yes(text)) << text;
    // An empty answer is refused like a wrong one; it does not pass for no.
    for (const char* text : {"może", "", "tak!", "2"})
        EXPECT_EQ(thrownMessage([&] { yes(text); }), "Wpisz tak albo nie.") << text;
}

TEST(GeneratorRuns, BuildStepsRefuseBadAnswersWithTheirMessages) {
    struct Case {
        std::string_view kind;
        std::vector<std::string> values;
        std::string message;
    };
    // With 24 teeth and the default size 2, standard tooth proportions give a root diameter of 2 *
    // (24 - 2.5) = 43 mm, so a bore of exactly 43 is already too big. "24,5" reads as a number,
    // with the decimal comma, and fails only because it is not whole. A box cutter of 0 gets the
    // same message as one that is too wide.
    const Case cases[] = {
        {"box.finger", defaultsWith("box.finger", {{7, "12"}}), "Frez musi być węższy niż wczep."},
        {"box.finger", defaultsWith("box.finger", {{7, "0"}}), "Frez musi być węższy niż wczep."},
        {"box.finger", defaultsWith("box.finger", {{6, "może"}}), "Wpisz tak albo nie."},
        {"box.finger", defaultsWith("box.finger", {{0, "abc"}, {6, "może"}}), "Nieprawidłowa liczba: abc"},  // field order
        {"box.finger", defaultsWith("box.finger", {{0, "10"}}), std::string(Generators::boxSizeMessage)},
        {"gear.spur", defaultsWith("gear.spur", {{1, "24,5"}}), "Liczba zębów: liczba całkowita."},
        {"gear.spur", defaultsWith("gear.spur", {{3, "43"}}), "Otwór musi być mniejszy niż średnica stóp zębów."},
        {"gear.spur", defaultsWith("gear.spur", {{3, "-1"}}), "Otwór musi być mniejszy niż średnica stóp zębów."},
        // Whole counts no integer holds are refused by the generator's range, never converted.
        {"gear.spur", defaultsWith("gear.spur", {{1, "1e30"}}), std::string(Generators::gearMessage)},
        {"gear.spur", defaultsWith("gear.spur", {{1, "-1e30"}}), std::string(Generators::gearMessage)},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "6,5"}}), "Kolumny i rzędy: liczby całkowite."},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{1, "1e300"}}), std::string(Generators::plateMessage)},
        {"holes.grid", defaultsWith("holes.grid", {{6, "może"}}), "Wpisz tak albo nie."},
        {"holes.honeycomb", defaultsWith("holes.honeycomb", {{1, "abc"}}), "Nieprawidłowa liczba: abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { buildGenerator(generatorFormOf(c.kind), c.values, toolsOf({}), DisplayUnit::mm); }),
                  c.message)
            << c.kind << " " << c.message;
}

TEST(GeneratorRuns, DefaultOutputsAndSummaries) {
    // A case with 0 shapes or an empty summary leaves that point unchecked; the grid and the
    // honeycomb get theirs after the loop, where the count comes from the output itself.
    struct Case {
        std::string_view kind;
        std::string layer;
        size_t shapes;
        std::optional<double> stock;
        bool operations;
        std::string summary;
    };
    // The plate's numbers follow from 6 columns, 4 rows and a pitch of 19,05: 6 * 4 = 24 sockets,
    // 6 * 19.05 + 12 = 126.3 mm and 4 * 19.05 + 12 = 88.2 mm. Its 29 shapes are the sockets and
    // five more.
    const Case cases[] = {
        {"box.finger", "Pudełko", 5, 6, true,
         "Pudełko: 5 ścianek (Dno, Przód, Tył, Bok lewy, Bok prawy). Sprawdź w podglądzie 3D, czy dogbone i mostki pasują."},
        {"gear.spur", "Koło zębate", 2, std::nullopt, false,
         "Koło zębate: z = 24, średnica podziałowa 48 mm, zewnętrzna 52 mm."},
        {"plate.keyboard", "Płyta klawiatury", 29, std::nullopt, false, "Płyta: 24 gniazda, 126,3 mm × 88,2 mm."},
        {"holes.grid", "Siatka otworów", 0, std::nullopt, false, ""},
        {"holes.honeycomb", "Plaster miodu", 0, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        const GeneratorOutput out = buildGenerator(generatorFormOf(c.kind), formDefaults(generatorFormOf(c.kind)), toolsOf({}), DisplayUnit::mm);
        EXPECT_EQ(out.layer, c.layer);
        EXPECT_EQ(out.stockThickness, c.stock) << c.kind;
        // Only the box brings machining with it. For the other kinds the member stays empty, and
        // callers have to test it before use.
        EXPECT_EQ(bool(out.operations), c.operations) << c.kind;
        if (c.shapes) {
            EXPECT_EQ(out.shapes.size(), c.shapes) << c.kind;
        }
        if (!c.summary.empty()) {
            EXPECT_EQ(out.summary, c.summary);
        }
    }
    // The counts in the grid and honeycomb summaries are the circles and the cells without the outline.
    const GeneratorOutput grid = buildGenerator(generatorFormOf("holes.grid"), formDefaults(generatorFormOf("holes.grid")), toolsOf({}), DisplayUnit::mm);
    // The outline is one of the shapes but not a hole, hence the minus one.
    EXPECT_EQ(grid.summary, "Siatka: " + std::to_string(grid.shapes.size() - 1) + " otworów.");
    // Field 5 set to "nie" drops the outline, so here the number of shapes is the number of cells
    // with nothing to subtract.
    const GeneratorOutput comb = buildGenerator(generatorFormOf("holes.honeycomb"), defaultsWith("holes.honeycomb", {{5, "nie"}}),
                                                toolsOf({}), DisplayUnit::mm);
    EXPECT_EQ(comb.summary, "Plaster miodu: " + std::to_string(comb.shapes.size()) + " komórek.");
    // A gear without a bore is the outline alone; in inches the summary speaks inches.
    EXPECT_EQ(buildGenerator(generatorFormOf("gear.spur"), defaultsWith("gear.spur", {{3, "0"}}), toolsOf({}), DisplayUnit::mm).shapes.size(), 1u);
    EXPECT_NE(buildGenerator(generatorFormOf("gear.spur"), formDefaults(generatorFormOf("gear.spur")), toolsOf({}), DisplayUnit::inch)
                  .summary.find(" in"),
              std::string::npos);
}

// The plate's sockets and the box's walls are counted in the form the interface language gives the number.
TEST(GeneratorRuns, SummariesCountInTheFormOfTheLanguage) {
    // The counts are chosen for the grammar. Polish takes one form for 1, another for 2 and a
    // third for 5, and 22 goes back to the form of 2, which a rule of "five or more" would get
    // wrong; Ukrainian does the same. 22 is reached as 11 columns by 2 rows. For the box, "tak" in
    // field 6 raises the walls from 5 to 6.
    const struct {
        std::string_view kind;
        std::vector<std::string> values;
        const char* code;
        const char* shown;  // the summary's beginning
    } cases[] = {
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "1"}, {1, "1"}}), "pl", "Płyta: 1 gniazdo,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "2"}, {1, "1"}}), "pl", "Płyta: 2 gniazda,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "5"}, {1, "1"}}), "pl", "Płyta: 5 gniazd,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "11"}, {1, "2"}}), "pl", "Płyta: 22 gniazda,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "1"}, {1, "1"}}), "en", "Plate: 1 socket,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "2"}, {1, "1"}}), "en", "Plate: 2 sockets,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "1"}, {1, "1"}}), "de", "Platte: 1 Aussparung,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "5"}, {1, "1"}}), "cs", "Deska: 5 pozic,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "11"}, {1, "2"}}), "uk", "Пластина: 22 гнізда,"},
        {"plate.keyboard", defaultsWith("plate.keyboard", {{0, "5"}, {1, "1"}}), "uk", "Пластина: 5 гнізд,"},
        {"box.finger", formDefaults(generatorFormOf("box.finger")), "pl", "Pudełko: 5 ścianek ("},
        {"box.finger", defaultsWith("box.finger", {{6, "tak"}}), "pl", "Pudełko: 6 ścianek ("},
        {"box.finger", formDefaults(generatorFormOf("box.finger")), "en", "Box: 5 walls (Bottom, Front, Rear, Left side, Right side)."},
        {"box.finger", formDefaults(generatorFormOf("box.finger")), "de", "Kiste: 5 Wände (Boden, Vorderseite, Rückseite, "},
        {"box.finger", formDefaults(generatorFormOf("box.finger")), "cs", "Krabička: 5 stěn ("},
        {"box.finger", formDefaults(generatorFormOf("box.finger")), "uk", "Коробка: 5 стінок ("},
    };
    for (const auto& c : cases) {
        // The generator runs in the interface language, as in the program.
        const LanguageScope language(c.code);
        const GeneratorOutput out = buildGenerator(generatorFormOf(c.kind), c.values, toolsOf({}), DisplayUnit::mm);
        // The summary passes through Loc::t before it is compared, so the text checked is the one
        // in the scope's language.
        const std::string shown = Loc::t(out.summary);
        // Only the beginning is compared, because the sizes and names that follow are not the
        // point here. Both lengths count bytes, so letters outside ASCII do not upset the cut.
        EXPECT_EQ(shown.substr(0, std::string_view(c.shown).size()), c.shown) << shown;
        // A brace left in the text would mean a placeholder that was not filled in.
        EXPECT_EQ(shown.find_first_of("{}"), std::string::npos) << shown;
    }
}

TEST(GeneratorRuns, CutterFromTheToolListOrItsOwnPass) {
    // The entries are filled by position, so their values must follow the order of ToolEntry's
    // members. The number comes first and the diameter fourth.
    const ToolEntry mill3{7, "Frez 3", "EndMill", 3, std::nullopt, 2, 800, 150, 18000, 1.2, 0.4, ""};
    const ToolEntry ball3{2, "Kulisty 3", "BallNose", 3, std::nullopt, 2, 500, 100, 16000, 0.5, 0.4, ""};
    const ToolSnapshot tools = toolsOf({ball3, mill3});
    // Diameters match within a small tolerance: 3.0000005 is 5e-7 away from 3 and still finds the
    // tool, while 3.1 finds none.
    EXPECT_EQ(toolLike(tools, 3.0000005)->number, 7);  // the end mill, not the ball nose listed first
    EXPECT_FALSE(toolLike(tools, 3.1));
    // d is the cutter diameter asked for and cap the depth of the cut, which no pass may exceed.
    // The other three are the tool number, feed and pass expected in the settings.
    struct Case {
        double d, cap;
        double tool, feed, increment;
    };
    const CAMSettings plain;
    // For a cutter that is not in the list, the pass is its diameter raised to at least 0.5 and
    // then limited by the cap: 4 stays 4, 0.2 becomes 0.5 and 8 becomes 6.3. The tool number and
    // the feed stay as the settings had them.
    const Case cases[] = {
        {3, 6, 7, 800, 1.2},           // found: its number, feed and pass
        {3, 1, 7, 800, 1},             // its pass capped at the cut
        {4, 6, plain.tool, plain.feed, 4},   // not found: one diameter per pass
        {0.2, 6, plain.tool, plain.feed, 0.5},  // at least 0.5 mm
        {8, 6.3, plain.tool, plain.feed, 6.3},  // at most the cut
    };
    for (const Case& c : cases) {
        // New settings for each case, so a number or feed taken from the library in one case
        // cannot leak into the next.
        CAMSettings settings;
        // The blank project has no operations and so claims no tool numbers, which lets the
        // default number stand for a cutter the list lacks.
        useCutter(settings, c.d, c.cap, tools, Project::blank());
        EXPECT_EQ(settings.diameter, c.d);
        EXPECT_EQ(settings.tool, c.tool) << c.d;
        EXPECT_EQ(settings.feed, c.feed) << c.d;
        EXPECT_EQ(settings.increment, c.increment) << c.d;
    }
}

// The box's machining with the default cutter is the library's 3 mm end mill; a cutter the library lacks
// gets a number no library tool has, so the export warns of no mismatch either way.
TEST(GeneratorRuns, MachiningAgreesWithTheLibrary) {
    // The path is meant to lead to no file, so the test depends on the tools the library has by
    // itself and not on a list saved on this machine. The number 1 expected for the 3 mm cutter
    // comes from those tools.
    const ToolLibrary library(std::filesystem::path("/nonexistent/narzedzia.json"));
    const GeneratorForm& box = generatorFormOf("box.finger");
    for (const auto& [cutter, number] : std::vector<std::pair<std::string, std::string>>{{"3", "1"}, {"4", "11"}}) {
        // Each cutter gets its own project, so neither number can depend on what the other run
        // left behind.
        Project project = Project::blank();
        const std::vector<std::string> values = defaultsWith("box.finger", {{7, cutter}});
        const GeneratorOutput out = buildGenerator(box, values, library.snapshot(), DisplayUnit::mm);
        applyGeneratorRun(project, box, values, out, std::nullopt);
        ASSERT_EQ(project.operations().size(), 1u);
        EXPECT_EQ(text(project.operations()[0].node(), "ToolNumber"), number) << cutter;
        // An empty list is the expected result for both cutters: for 3 mm because number and
        // diameter agree with the library, for 4 mm because 11 belongs to no library tool.
        EXPECT_EQ(toolLibraryMismatches(project, library), std::vector<std::string>{}) << cutter;
    }
}

// Boxes cut with cutters the library lacks (4 mm, then 2,5 mm) in one project: each cutter gets a number of
// its own, never one the project already gives the other cutter. A box whose library cutter's number the
// project gives another diameter is refused naming both.
TEST(GeneratorRuns, ACutterTheLibraryLacksGetsANumberTheProjectLeavesFree) {
    const ToolLibrary library(std::filesystem::path("/nonexistent/narzedzia.json"));
    const GeneratorForm& box = generatorFormOf("box.finger");
    Project project = Project::blank();
    for (const std::string cutter : {"4", "2,5"}) {
        const std::vector<std::string> values = defaultsWith("box.finger", {{7, cutter}});
        // buildGenerator is given only the library, so the number can be checked against the
        // project no earlier than in applyGeneratorRun. That is why the two runs must go one after
        // the other into the same project.
        applyGeneratorRun(project, box, values, buildGenerator(box, values, library.snapshot(), DisplayUnit::mm), std::nullopt);
    }
    ASSERT_EQ(project.operations().size(), 2u);
    EXPECT_EQ(text(project.operations()[0].node(), "ToolNumber"), "11");
    // The library alone would offer 11 again for the 2,5 mm cutter; 11 is taken by the first box's
    // 4 mm cutter, so the second box gets 12.
    EXPECT_EQ(text(project.operations()[1].node(), "ToolNumber"), "12");

    put(project.operations()[0].node(), "Name", "Stare ścianki");
    // The first operation still cuts with 4 mm but now claims T1, the library's number for the 3
    // mm cutter that the next box asks for. The new name lets the message show which operation is
    // in the way.
    put(project.operations()[0].node(), "ToolNumber", "1", true);
    const std::vector<std::string> values = defaultsWith("box.finger", {{7, "3"}});
    // Unlike the made-up numbers above, a library tool's number is not swapped for a free one: the
    // run is refused, and the message names the new operation, the old one and the old diameter.
    EXPECT_EQ(thrownMessage([&] {
                  applyGeneratorRun(project, box, values, buildGenerator(box, values, library.snapshot(), DisplayUnit::mm),
                                    std::nullopt);
              }),
              "Operacja " + Loc::t("Pudełko: ścianki") +
                  ": T1 tnie już w projekcie frezem Ø4 mm („Stare ścianki”); jeden numer narzędzia to jeden frez.");
}

TEST(GeneratorRuns, InitialValuesFromTheRecordTheStoredArrayOrTheDefaults) {
    const GeneratorForm& gear = generatorFormOf("gear.spur");
    const std::vector<std::string> defaults = formDefaults(gear);
    GeneratorRecord record;
    // Only two of the four parameters are given. The other two must come from the form's defaults,
    // 2 and 20, and not from the stored array of nines.
    record.params = {{"p1", "30"}, {"p3", "8"}};
    EXPECT_EQ(generatorInitialValues(gear, &record, std::vector<std::string>{"9", "9", "9", "9"}),
              (std::vector<std::string>{"2", "30", "20", "8"}));
    EXPECT_EQ(generatorInitialValues(gear, nullptr, std::vector<std::string>{"3", "40", "25", "10"}),
              (std::vector<std::string>{"3", "40", "25", "10"}));
    // Two values do not fit a form of four fields, so the whole stored array is dropped instead of
    // filling the first two.
    EXPECT_EQ(generatorInitialValues(gear, nullptr, std::vector<std::string>{"3", "40"}), defaults);
    EXPECT_EQ(generatorInitialValues(gear, nullptr, std::nullopt), defaults);
}

TEST(GeneratorRuns, NewPartBesideTheDrawingAndRebuildInPlace) {
    Project project = Project::blank();
    // Covers x from 0 to 100 and y from 10 to 50, which the expected position of the new part is
    // reckoned from.
    project.addRect(V(0, 10), 100, 40);
    const GeneratorForm& plate = generatorFormOf("plate.keyboard");
    const GeneratorOutput out = buildGenerator(plate, formDefaults(plate), toolsOf({}), DisplayUnit::mm);
    const std::vector<std::string> ids = applyGeneratorRun(project, plate, formDefaults(plate), out, std::nullopt);
    ASSERT_EQ(ids.size(), 29u);
    const Bounds placed = bounds(project, {ids.begin(), ids.end()});
    // The new part starts 20 mm to the right of the drawing's edge, 100 + 20 = 120, and keeps the
    // drawing's lower edge at y = 10.
    EXPECT_NEAR(placed.lo.x, 120, 1e-9);
    EXPECT_NEAR(placed.lo.y, 10, 1e-9);
    const std::vector<GeneratorRecord> records = generatorRecords(project);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "plate.keyboard");
    EXPECT_EQ(records[0].name, "Płyta klawiatury");
    // Parameters are stored under "p" and the field's position, as the text that was typed; the
    // decimal comma shows that the value was not turned into a number and back.
    EXPECT_EQ(records[0].params.at("p2"), "19,05");
    EXPECT_EQ(records[0].ids, ids);

    // Rebuilt smaller: same number, one record, same lower-left corner.
    const std::vector<std::string> fewer = defaultsWith("plate.keyboard", {{0, "3"}});
    const GeneratorOutput small = buildGenerator(plate, fewer, toolsOf({}), DisplayUnit::mm);
    // Passing the old record makes this a rebuild: its shapes give the corner to return to and are
    // then replaced, while its number is kept.
    const std::vector<std::string> rebuilt = applyGeneratorRun(project, plate, fewer, small, records[0]);
    // Half the columns give 3 * 4 = 12 sockets, and the same five further shapes make 17.
    EXPECT_EQ(rebuilt.size(), 17u);
    // The 17 new shapes and the rectangle drawn at the start; none of the old 29 may remain.
    EXPECT_EQ(project.shapes().size(), 18u);
    const Bounds again = bounds(project, {rebuilt.begin(), rebuilt.end()});
    EXPECT_NEAR(again.lo.x, 120, 1e-9);
    EXPECT_NEAR(again.lo.y, 10, 1e-9);
    ASSERT_EQ(generatorRecords(project).size(), 1u);
    EXPECT_EQ(generatorRecords(project)[0].id, records[0].id);
    EXPECT_EQ(generatorRecords(project)[0].params.at("p0"), "3");

    // A rebuild that would now overlap another object moves right of everything, 20 mm clear.
    const std::string blocker = project.addRect(V(130, 20), 10, 10);
    // Read again because the rebuild gave the record new shape ids; records[0] still lists those
    // of the first run, which are gone.
    const GeneratorRecord current = generatorRecords(project)[0];
    const std::vector<std::string> moved = applyGeneratorRun(project, plate, fewer, small, current);
    const Bounds clear = bounds(project, {moved.begin(), moved.end()});
    const Bounds other = bounds(project, {blocker});
    // The right edge is that of the square, 140, and not the old plate's 189.15, because the
    // shapes being replaced do not count. Only x changes; the lower edge stays at 10.
    EXPECT_NEAR(clear.lo.x, 140 + 20, 1e-9);
    EXPECT_NEAR(clear.lo.y, 10, 1e-9);
    EXPECT_LT(other.hi.x, clear.lo.x);
}

TEST(GeneratorRuns, BoxRunSetsTheStockAndTagsItsProfile) {
    Project project = Project::blank();
    const GeneratorForm& box = generatorFormOf("box.finger");
    const GeneratorOutput out = buildGenerator(box, formDefaults(box), toolsOf({}), DisplayUnit::mm);
    const std::vector<std::string> ids = applyGeneratorRun(project, box, formDefaults(box), out, std::nullopt);
    EXPECT_EQ(ids.size(), 5u);
    // The 10 passed in differs from the box's 6 mm, so the result shows that the run stored its
    // own thickness in the project.
    EXPECT_EQ(stockSetup(project, 10).thickness, 6);
    const std::vector<GeneratorRecord> records = generatorRecords(project);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(generatorOperations(project, records[0].id).size(), 1u);
    const Operation op = generatorOperations(project, records[0].id)[0];
    EXPECT_EQ(text(op.node(), "Name"), "Pudełko: ścianki");
    // The profile cuts exactly the shapes of this run, in the order in which the run returned
    // them.
    EXPECT_EQ(op.refs(), ids);
    // The last field "nie": panels and record, no operation.
    Project bare = Project::blank();
    // Field 8 switches only the machining off. The shapes and the record are made as before, so
    // the box can still be found and rebuilt.
    const std::vector<std::string> noMachining = defaultsWith("box.finger", {{8, "nie"}});
    applyGeneratorRun(bare, box, noMachining, buildGenerator(box, noMachining, toolsOf({}), DisplayUnit::mm), std::nullopt);
    EXPECT_EQ(bare.shapes().size(), 5u);
    EXPECT_TRUE(bare.operations().empty());
    EXPECT_EQ(generatorRecords(bare).size(), 1u);
}

// The layer and the operation a run makes for the user are named in the interface language.
TEST(GeneratorRuns, LayerAndOperationNamedInTheInterfaceLanguage) {
    // The first tuple is written out in full to give the braced list its element type; the second
    // is converted to it.
    for (const auto& [language, layer, operation] : {std::tuple<std::string, std::string, std::string>{"en", "Box", "Box: walls"},
                                                     {"de", "Kiste", "Kiste: Wände"}}) {
        // The scope covers both building and applying, since the names are settled during these
        // two steps and not when they are read back.
        const LanguageScope scope(language);
        Project project = Project::blank();
        const GeneratorForm& box = generatorFormOf("box.finger");
        const GeneratorOutput out = buildGenerator(box, formDefaults(box), toolsOf({}), DisplayUnit::mm);
        applyGeneratorRun(project, box, formDefaults(box), out, std::nullopt);
        // The project started blank, so every shape in it comes from the run and must be on the
        // named layer.
        for (const Shape& shape : project.shapes()) EXPECT_EQ(attr(shape.layer(), "name"), layer) << language;
        ASSERT_EQ(project.operations().size(), 1u);
        EXPECT_EQ(project.operations()[0].name(), operation) << language;
    }
}

TEST(SlotForms, CommonValuesTreeAndCombAnswers) {
    GeneratorRecord record;
    record.params = {{"thickness", "6"}, {"clearance", "0,2"}, {"tool", "2"}};
    // The record wins over the stored array, even though that array has the right length.
    EXPECT_EQ(slotDefaults(&record, std::vector<std::string>{"1", "2", "3"}, 10),
              (std::array<std::string, 3>{"6", "0,2", "2"}));
    EXPECT_EQ(slotDefaults(nullptr, std::vector<std::string>{"5", "0,1", "2,5"}, 10),
              (std::array<std::string, 3>{"5", "0,1", "2,5"}));
    // Two stored values instead of three are discarded together. The thickness then comes from the
    // last argument, written with a decimal comma, and the other two are fixed defaults.
    EXPECT_EQ(slotDefaults(nullptr, std::vector<std::string>{"5", "0,1"}, 12.5),
              (std::array<std::string, 3>{"12,5", "0,15", "3"}));

    // The answers may have spaces in front and use a decimal comma.
    const SlotSettings s = readSlotCommon({" 4,5", "0,1", "3"});
    EXPECT_EQ(s.thickness, 4.5);
    EXPECT_EQ(s.clearance, 0.1);
    // Not among the three answers, so this is the value the settings bring along.
    EXPECT_EQ(s.through, 0.3);
    EXPECT_EQ(thrownMessage([] { readSlotCommon({"4", "x", "3"}); }), "Nieprawidłowa liczba: x");

    struct Case {
        std::string tiers;
        std::string message;
    };
    // The tiers are the sixth answer. An empty message means that nothing was thrown, so 3 is the
    // accepted count; 0 and 13 are out of range, 2,5 is not whole, and 1e300 fits no integer and
    // has to be refused before it is converted.
    for (const Case& c : std::vector<Case>{{"3", ""}, {"0", std::string(treeRefusedMessage)},
                                           {"13", std::string(treeRefusedMessage)},
                                           {"2,5", std::string(treeRefusedMessage)},
                                           {"1e300", std::string(treeRefusedMessage)}})
        EXPECT_EQ(thrownMessage([&] { readTreeSize({"4", "0,15", "3", "300", "200", c.tiers, "30", "25"}); }), c.message)
            << c.tiers;

    // The first three answers are the common ones, then come the step and the count. The slots
    // start at the clearance of 0 and grow by 0.1, so the fifth has 0 + 4 * 0.1 = 0.4.
    const std::vector<double> clearances = readCombClearances({"4", "0", "3", "0,1", "5"});
    ASSERT_EQ(clearances.size(), 5u);
    EXPECT_NEAR(clearances[4], 0.4, 1e-12);
    // One message covers a bad count and a bad step. Counts of 0 and 13 are out of range, 2.5 is
    // not whole and 1e30 is too large for an integer; with a step of 0 all the slots would be
    // alike.
    for (const auto& [step, count] : std::vector<std::pair<std::string, std::string>>{
             {"0,1", "0"}, {"0,1", "13"}, {"0,1", "2.5"}, {"0", "5"}, {"0,1", "1e30"}})
        EXPECT_EQ(thrownMessage([&, &step = step, &count = count] { readCombClearances({"4", "0", "3", step, count}); }), combCountMessage)
            << step << " " << count;
}

}  // namespace
}  // namespace qv::test
