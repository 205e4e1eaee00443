// The machining setup commands on a headless session: a new operation from the form, holding tabs, the
// feeds calculator, a library tool, text as contours and V-carving behind the progress sheet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SessionTestSupport.h"
#include "app/CAMRunner.h"
#include "app/SetupCommands.h"
#include "app/WorkerDialogs.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/LanguageScope.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// A plate 60 × 40 (id 1), a bar 40 × 10 (id 2) and a circle (id 3).
const std::string kSetupPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<pline id=\"2\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>70,0,0</p><p>110,0,0</p><p>110,10,0</p><p>70,10,0</p></pts></pline>"
    "<circle id=\"3\" c=\"20,20,0\" d=\"10\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts/></CADFile>\n";

struct SetupFixture : SessionFixture {
    ToolLibrary library{folder / "narzedzia.json"};
    CAMRunner runner{session, library};
    SetupCommands commands{session, library, runner};
    std::vector<std::string> calls;
    std::vector<std::string> previewNames;  // the names the last preview's title holds

    SetupFixture() { setUp(); }
    explicit SetupFixture(WorkerDialogs& dialogs) : SessionFixture(dialogs) {
        dialogs.mainThread = &platform.mainThread;
        setUp();
    }
    void setUp() {
        openFile("Plyta.cb", kSetupPlate);
        commands.hooks.selectOperation = [this](const xmlNode*) { calls.push_back("select operation"); };
        commands.hooks.selectShapes = [this](const std::set<std::string>& ids) {
            std::string joined;
            for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
            calls.push_back("select " + joined);
        };
        runner.view.showSheet = [this](const std::string& text) { calls.push_back("sheet " + text); };
        runner.view.hideSheet = [this] { calls.push_back("hide"); };
        runner.view.showStockPreview = [this](const std::vector<NCProgram>& programs, const Loc::Named& title,
                                              const std::vector<std::string>&) {
            calls.push_back("preview " + std::to_string(programs.size()) + " " + title.text);
            previewNames = title.names;
        };
    }
    ~SetupFixture() { runner.waitForWorkers(); }

    void finish() {
        runner.waitForWorkers();
        platform.mainThread.drain();
    }
    void answer(ModelDialogAnswer fields) { platform.dialogs.answers.emplace_back(std::move(fields)); }
    std::string errors() const {
        std::string out;
        for (const AlertRequest& alert : platform.alerts.shown) out += alert.informative + "|";
        return out;
    }
    const Operation& operation(size_t index) const { return session.project()->operations().at(index); }
};

}  // namespace

TEST(SetupCommands, CreateFromTheFormAfterACorrection) {
    SetupFixture f;
    f.commands.createCAM(0, {});
    EXPECT_EQ(f.errors(), "Najpierw zaznacz geometrię w rysunku lub drzewie (kontur, okręgi otworów albo linie do "
                          "grawerowania).|");
    EXPECT_TRUE(f.platform.dialogs.shown.empty());

    // A finish as wide as the cutter is refused; the corrected form creates the named operation.
    f.answer({{"finish", "3"}});
    f.answer({{"finish", "0,5"}, {"name", " Obrys "}});
    f.commands.createCAM(0, {"1"});
    EXPECT_EQ(f.platform.dialogs.refusals,
              (std::vector<std::string>{"Naddatek na wykańczanie: od 0 do mniej niż średnica frezu.\nPopraw wartości. "
                                        "Dotychczasowe wpisy zostały zachowane."}));
    ASSERT_EQ(f.session.project()->operations().size(), 1u);
    EXPECT_EQ(f.operation(0).name(), "Obrys");
    EXPECT_EQ(f.session.history().undoName(), "Dodaj operację CAM");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"select operation"}));

    // A cancelled form adds nothing; an empty name leaves the generated one.
    f.platform.dialogs.answers.emplace_back(std::nullopt);
    f.commands.createCAM(1, {"1"});
    EXPECT_EQ(f.session.project()->operations().size(), 1u);
    f.answer({});
    f.commands.createCAM(2, {"3"});
    ASSERT_EQ(f.session.project()->operations().size(), 2u);
    EXPECT_EQ(f.operation(1).kind(), "drill");
}

// Every kind of the new-operation form accepted with its defaults exports without the tool-library
// warning.
TEST(SetupCommands, OperationsAcceptedWithTheDefaultsExportWithoutAMismatch) {
    SetupFixture f;
    const std::vector<std::set<std::string>> geometry = {{"1"}, {"1"}, {"3"}, {"3"}, {"2"}};
    for (int preset = 0; preset < 5; ++preset) {
        f.answer({});
        f.commands.createCAM(preset, geometry[static_cast<size_t>(preset)]);
    }
    ASSERT_EQ(f.session.project()->operations().size(), 5u) << f.errors();
    std::vector<std::string> shown;
    f.runner.view.showNC = [&](const MachineProgram&, const std::string& title) { shown.push_back(title); };
    f.runner.exportAllCAM();
    f.finish();
    for (const AlertRequest& alert : f.platform.alerts.shown) ADD_FAILURE() << alert.message << ": " << alert.informative;
    EXPECT_EQ(shown.size(), 1u);
}

TEST(SetupCommands, HoldingTabsOnProfilesOnly) {
    SetupFixture f;
    f.answer({});
    f.commands.createCAM(1, {"1"});
    const xmlNode* pocket = f.operation(0).node();
    f.commands.configureTabs({pocket});
    EXPECT_EQ(f.errors(), "Zaznacz w drzewie operację profilu (wycięcie konturu).|");

    f.answer({});
    f.commands.createCAM(0, {"2"});
    const xmlNode* profile = f.operation(1).node();
    f.answer({});
    f.commands.configureTabs({pocket, profile, profile});
    EXPECT_EQ(f.platform.dialogs.shown.back(), "Mostki mocujące: „" + f.operation(1).name() + "”");
    EXPECT_EQ(f.session.status(),
              "Mostki: 6 × 2 mm, 4–8 szt., co 80 mm. Podgląd: Generuj ścieżki (Ctrl+G) albo symulacja (Ctrl+3).");
    EXPECT_EQ(text(child(f.operation(1).node(), "HoldingTabs"), "TabMethod"), "Automatic");
    EXPECT_EQ(child(f.operation(0).node(), "HoldingTabs"), nullptr);
    EXPECT_EQ(f.session.history().undoName(), "Mostki mocujące");
}

// Tabs from the dialog that would take the whole tool ring of a profile (the 10 mm circle cut inside by
// the 3 mm cutter: a 22 mm ring) are refused naming the profile, and the project stays as it was; tabs
// that leave stretches to cut are written.
TEST(SetupCommands, HoldingTabsThatLeaveNothingToCutAreRefused) {
    SetupFixture f;
    f.answer({{"side", "Wewnątrz konturu"}, {"tabs", "0"}});
    f.commands.createCAM(0, {"3"});
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    const std::string name = f.operation(0).name();
    const std::string before = f.session.project()->data();
    // The dialog refuses the covering tabs in place; cancelled then, it changes nothing.
    f.answer({{"width", "3"}, {"minimum", "4"}, {"maximum", "4"}});
    f.platform.dialogs.answers.emplace_back(std::nullopt);
    f.commands.configureTabs({f.operation(0).node()});
    ASSERT_EQ(f.platform.dialogs.refusals.size(), 1u);
    EXPECT_TRUE(f.platform.dialogs.refusals[0].starts_with("Operacja " + name +
                                                           ": Mostki zakrywają całą ścieżkę narzędzia konturu #3 ("))
        << f.platform.dialogs.refusals[0];
    EXPECT_EQ(f.session.project()->data(), before);
    // Corrected in the same dialog: the narrower tabs are written.
    f.answer({{"width", "3"}, {"minimum", "4"}, {"maximum", "4"}});
    f.answer({{"width", "2"}});
    f.commands.configureTabs({f.operation(0).node()});
    EXPECT_EQ(text(child(f.operation(0).node(), "HoldingTabs"), "Width"), "2");
    EXPECT_EQ(text(child(f.operation(0).node(), "HoldingTabs"), "MaximumTabs"), "4");
    EXPECT_EQ(f.session.history().undoName(), "Mostki mocujące");
}

// The check of the tabs against the profile runs on the dialog's worker, over the document as it stands:
// refused or cancelled, the document stays byte-identical with no step in the history; passed, the tabs are
// written only after the check, as one edit.
TEST(SetupCommands, HoldingTabsCheckedOnTheDialogsWorker) {
    WorkerDialogs dialogs;
    SetupFixture f(dialogs);
    dialogs.answers.push_back({{{"side", "Wewnątrz konturu"}, {"tabs", "0"}}});
    f.commands.createCAM(0, {"3"});
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    dialogs.progress.clear();  // the new operation's own test generation
    const std::string name = f.operation(0).name();
    const std::string before = f.session.project()->data();
    std::vector<std::string> seen;  // the document while each check ran
    dialogs.duringCheck = [&] { seen.push_back(f.session.project()->data()); };

    dialogs.answers.push_back({{{"width", "3"}, {"minimum", "4"}, {"maximum", "4"}}});
    dialogs.answers.push_back({{{"width", "2"}}, true});
    f.commands.configureTabs({f.operation(0).node()});
    ASSERT_EQ(dialogs.refusals.size(), 1u);
    EXPECT_TRUE(dialogs.refusals[0].starts_with("Operacja " + name + ": Mostki zakrywają całą ścieżkę narzędzia konturu #3 ("))
        << dialogs.refusals[0];
    EXPECT_EQ(dialogs.progress, (std::vector<std::string>{"Sprawdzanie mostków na profilach…",
                                                          "Sprawdzanie mostków na profilach…"}));
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_EQ(f.session.history().undoName(), "Dodaj operację CAM");

    dialogs.answers.push_back({{{"width", "2"}, {"minimum", "4"}, {"maximum", "4"}}});
    f.commands.configureTabs({f.operation(0).node()});
    EXPECT_EQ(seen, std::vector<std::string>(3, before));
    EXPECT_EQ(text(child(f.operation(0).node(), "HoldingTabs"), "Width"), "2");
    EXPECT_EQ(f.session.history().undoName(), "Mostki mocujące");
    EXPECT_EQ(f.session.status(),
              "Mostki: 2 × 2 mm, 4–4 szt., co 80 mm. Podgląd: Generuj ścieżki (Ctrl+G) albo symulacja (Ctrl+3).");
}

// An edit made while the dialog's check ran (a document changed behind a modal dialog) is not trusted to
// the check: the tabs are checked again as they are written, and refused there.
TEST(SetupCommands, HoldingTabsCheckedAgainAfterTheDocumentChanged) {
    WorkerDialogs dialogs;
    SetupFixture f(dialogs);
    dialogs.answers.push_back({{{"side", "Wewnątrz konturu"}, {"tabs", "0"}}});
    f.commands.createCAM(0, {"3"});
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    // The check sees the 40 mm circle; meanwhile the circle becomes the 10 mm one the tabs cover whole.
    f.session.mutate("Okrąg", [](Project& project) { setAttr(project.shape("3")->node(), "d", "40"); });
    std::string changed;
    dialogs.duringCheck = [&] {
        f.session.mutate("Mniejszy okrąg", [](Project& project) { setAttr(project.shape("3")->node(), "d", "10"); });
        changed = f.session.project()->data();
    };
    dialogs.answers.push_back({{{"width", "3"}, {"minimum", "4"}, {"maximum", "4"}}});
    f.commands.configureTabs({f.operation(0).node()});
    EXPECT_TRUE(dialogs.refusals.empty()) << dialogs.refusals.front();
    EXPECT_NE(f.errors().find("Mostki zakrywają całą ścieżkę narzędzia konturu #3 ("), std::string::npos) << f.errors();
    EXPECT_EQ(f.session.history().undoName(), "Mniejszy okrąg");
    EXPECT_EQ(f.session.project()->data(), changed);
}

// The new operation is test-generated on a copy of the document on the dialog's worker, and nothing is
// stored while that runs. Refused there (a cutter wider than the circle it should cut inside), the refusal
// is the alert it always was once the dialog has closed, and the document stays byte-identical with no step
// in the history; cancelled, nothing at all; passed, the operation is added as one edit and selected.
TEST(SetupCommands, NewOperationTestGeneratedOnTheDialogsWorker) {
    WorkerDialogs dialogs;
    SetupFixture f(dialogs);
    const std::string before = f.session.project()->data();
    std::vector<std::string> seen;  // the document while each check ran
    dialogs.duringCheck = [&] { seen.push_back(f.session.project()->data()); };

    dialogs.answers.push_back({{{"side", "Wewnątrz konturu"}, {"tabs", "0"}, {"toolNumber", "42"}, {"diameter", "12"}}});
    f.commands.createCAM(0, {"3"});
    EXPECT_EQ(dialogs.progress, std::vector<std::string>{"Próbne generowanie ścieżek nowej operacji…"});
    EXPECT_TRUE(dialogs.refusals.empty()) << dialogs.refusals.front();
    EXPECT_EQ(f.errors(), "Narzędzie nie mieści się w konturze #3.|");
    EXPECT_EQ(f.platform.alerts.shown.back().message, "Nie można wykonać operacji");
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_FALSE(f.session.history().canUndo());

    dialogs.answers.push_back({{{"side", "Wewnątrz konturu"}, {"tabs", "0"}}, true});
    f.commands.createCAM(0, {"3"});
    EXPECT_EQ(dialogs.progress.size(), 2u);
    EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_TRUE(f.calls.empty());

    dialogs.answers.push_back({{{"side", "Wewnątrz konturu"}, {"tabs", "0"}, {"name", "Otwór"}}});
    f.commands.createCAM(0, {"3"});
    EXPECT_EQ(dialogs.progress.size(), 3u);
    EXPECT_EQ(seen, std::vector<std::string>(3, before));
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    EXPECT_EQ(f.operation(0).name(), "Otwór");
    EXPECT_EQ(text(f.operation(0).node(), "InsideOutside"), "Inside");
    EXPECT_EQ(f.session.history().undoName(), "Dodaj operację CAM");
    EXPECT_EQ(f.calls, std::vector<std::string>{"select operation"});
    // The step's snapshot, made on the worker, is the document as it was.
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
}

TEST(SetupCommands, FeedsCalculatorResultsAndTheWrittenValues) {
    SetupFixture f;
    struct Case {
        std::vector<std::string> typed;
        std::string informativeStart;
    };
    const std::vector<Case> cases = {
        {{"6", "2", "1", "24000", "10000"},
         "Obroty: 24000 obr/min\nPosuw roboczy: 5760 mm/min\nPosuw wgłębny: 1920 mm/min\nZagłębienie na przejście: 6 mm\n"
         "Wiór: 0.120 mm/ostrze"},
        {{"6", "2", "1,9", "24000", "3000"},
         "Obroty: 12500 obr/min\nPosuw roboczy: 3000 mm/min\nPosuw wgłębny: 1000 mm/min\nZagłębienie na przejście: 6 "
         "mm\nWiór: 0.120 mm/ostrze\n\nMaszyna nie da takiego posuwu przy 24000 obr/min"},
    };
    for (const Case& c : cases) {
        f.platform.form.answers.emplace_back(c.typed);
        f.commands.feedsCalculator();
        const AlertRequest& shown = f.platform.alerts.shown.back();
        EXPECT_EQ(shown.message, "Parametry dla: miękkie drewno (sosna, świerk), frez Ø6 2-ostrzowy");
        EXPECT_TRUE(shown.informative.starts_with(c.informativeStart)) << shown.informative;
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"OK"}));
    }
    EXPECT_EQ(f.settings.number("feeds.mat"), 1.9);
    f.platform.form.answers.emplace_back(std::vector<std::string>{"6", "2,5", "1", "24000", "3000"});
    EXPECT_EQ(thrownMessage([&] { f.commands.feedsCalculator(); }),
              "Średnica > 0, ostrza 1–8, materiał 1–6, obroty ≥ 1000, posuw > 0.");

    // With an operation selected its name is offered and the values go in as one edit.
    f.answer({});
    f.commands.createCAM(0, {"1"});
    put(f.operation(0).node(), "Name", "P");
    f.session.selectTreeItem({f.operation(0).node(), std::nullopt, nullptr});
    const size_t steps = f.session.history().undoGroups();
    f.platform.form.answers.emplace_back(std::vector<std::string>{"6", "2", "1", "24000", "3000"});
    f.platform.alerts.answers.push_back(0);
    f.session.beginUserEvent();
    f.commands.feedsCalculator();
    f.session.endUserEvent();
    EXPECT_EQ(f.platform.alerts.shown.back().buttons, (std::vector<std::string>{"Wpisz do operacji „P”", "Zamknij"}));
    EXPECT_EQ(f.session.status(), "Wpisano do „P”: 12500 obr/min, 3000 mm/min, 6 mm/przejście.");
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    EXPECT_EQ(f.session.history().undoName(), "Parametry z kalkulatora");
    EXPECT_EQ(text(f.operation(0).node(), "SpindleSpeed"), "12500");
    EXPECT_EQ(attr(child(f.operation(0).node(), "PlungeFeedrate"), "state"), "Value");
}

TEST(SetupCommands, LibraryToolPreselectsTheOperationsOwn) {
    SetupFixture f;
    f.commands.applyLibraryTool();
    EXPECT_EQ(f.errors(), "Zaznacz operację w drzewie.|");
    f.answer({{"tool", f.library.tool(2)->label()}});
    f.commands.createCAM(0, {"1"});
    f.session.selectTreeItem({f.operation(0).node(), std::nullopt, nullptr});
    f.answer({});
    f.commands.applyLibraryTool();
    EXPECT_TRUE(f.platform.dialogs.log.back().ends_with("tool=" + f.library.tool(2)->label())) << f.platform.dialogs.log.back();
    EXPECT_EQ(f.session.history().undoName(), "Narzędzie z biblioteki");
    EXPECT_EQ(attr(child(f.operation(0).node(), "ToolNumber"), "state"), "Value");
}

// One number names one cutter in the whole project: the new-operation form and the V-carve dialog refuse a
// number the project already cuts with another diameter, in place, naming the number and who cuts with it;
// a library tool is not applied beside another diameter of its number. Nothing is stored.
TEST(SetupCommands, ToolFormsRefuseANumberTheProjectCutsWithAnotherDiameter) {
    SetupFixture f;
    f.answer({{"toolNumber", "42"}, {"diameter", "6"}});
    f.commands.createCAM(0, {"1"});
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    const std::string first = f.operation(0).name();
    const std::string retry(CAMSetupForm::retry);
    const std::string refusal =
        "Numer narzędzia 42: T42 tnie już w projekcie frezem Ø6 mm („" + first + "”); jeden numer narzędzia to jeden frez.";

    f.answer({{"toolNumber", "42"}, {"diameter", "4"}});
    f.answer({{"diameter", "6"}});
    f.commands.createCAM(1, {"2"});
    EXPECT_EQ(f.platform.dialogs.refusals, std::vector<std::string>{refusal + retry});
    ASSERT_EQ(f.session.project()->operations().size(), 2u);
    EXPECT_EQ(text(f.operation(1).node(), "ToolDiameter"), "6");

    const std::string before = serializeXml(f.session.project()->xml());
    f.answer({{"toolNumber", "42"}, {"diameter", "20"}, {"maxDepth", "4"}});
    f.commands.vCarveSelection({"2"});
    ASSERT_EQ(f.platform.dialogs.refusals.size(), 2u);
    EXPECT_EQ(f.platform.dialogs.refusals[1], refusal);
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_TRUE(vcarveJobs(*f.session.project()).empty());

    // A project read with T2 as a 3 mm cutter: the library's T2 (6 mm) is not applied to another operation.
    f.session.mutate("Stary numer", [](Project& project) {
        put(project.operations().at(1).node(), "ToolNumber", "2", true);
        put(project.operations().at(1).node(), "ToolDiameter", "3", true);
    });
    const std::string stored = serializeXml(f.session.project()->xml());
    const size_t steps = f.session.history().undoGroups();
    f.session.selectTreeItem({f.operation(0).node(), std::nullopt, nullptr});
    f.answer({{"tool", f.library.tool(2)->label()}});
    f.commands.applyLibraryTool();
    EXPECT_EQ(f.errors(), "Operacja " + first + ": T2 tnie już w projekcie frezem Ø3 mm („" + f.operation(1).name() +
                              "”); jeden numer narzędzia to jeden frez.|");
    EXPECT_EQ(serializeXml(f.session.project()->xml()), stored);
    EXPECT_EQ(f.session.history().undoGroups(), steps);
}

// Tool 0 changes no tool: an operation or a V-carve job for tool 0 after a 6 mm flat T42 is refused by its
// form, naming both programs and both cutters, and nothing is stored; tool 0 for the same cutter is taken.
TEST(SetupCommands, FormsRefuseToolZeroAfterAnotherCutter) {
    SetupFixture f;
    f.answer({{"toolNumber", "42"}, {"diameter", "6"}});
    f.commands.createCAM(0, {"1"});
    ASSERT_EQ(f.session.project()->operations().size(), 1u) << f.errors();
    const std::string first = f.operation(0).name();
    const std::string before = serializeXml(f.session.project()->xml());
    const auto reason = [&](const std::string& t0, const std::string& ownCutter) {
        return "Numer narzędzia 0: T0 nie zmienia narzędzia, więc „" + t0 + "” tnie frezem, który zostawia „" + first +
               "” (T42: Ø6 mm), a jego ścieżki policzono dla innego frezu (T0: " + ownCutter +
               "). Nadaj temu frezowi własny numer narzędzia.";
    };

    // The operation form: refused as the new operation's trial is (it is placed in the sequence), nothing
    // stored; the same cutter then goes in.
    const size_t steps = f.session.history().undoGroups();
    f.answer({{"toolNumber", "0"}, {"diameter", "4"}});
    f.commands.createCAM(1, {"2"});
    EXPECT_EQ(f.errors(), reason("Kieszeń 2", "Ø4 mm") + "|");
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_EQ(f.session.history().undoGroups(), steps);
    f.answer({{"toolNumber", "0"}, {"diameter", "6"}});
    f.commands.createCAM(1, {"2"});
    ASSERT_EQ(f.session.project()->operations().size(), 2u) << f.errors();
    EXPECT_EQ(text(f.operation(1).node(), "ToolNumber"), "0");
    EXPECT_EQ(text(f.operation(1).node(), "ToolDiameter"), "6");
    f.session.undo();
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);

    // The V-carve dialog: a V bit under tool 0 after the flat end mill, refused in place.
    f.answer({{"toolNumber", "0"}, {"diameter", "20"}, {"maxDepth", "4"}});
    f.commands.vCarveSelection({"2"});
    ASSERT_EQ(f.platform.dialogs.refusals.size(), 1u);
    EXPECT_EQ(f.platform.dialogs.refusals[0], reason("V-carving 1", "Ø20 mm"));
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_TRUE(vcarveJobs(*f.session.project()).empty());
}

TEST(SetupCommands, TextAsContours) {
    SetupFixture f;
    f.answer({{"text", "a\\nb"}, {"font", "DejaVu Sans"}});
    f.commands.addTextOutline();
    EXPECT_EQ(f.session.history().undoName(), "Tekst „a\\nb”");
    // Both lines: "b" one line pitch below "a".
    double lowest = 0;
    for (const Shape& shape : f.session.project()->shapes())
        if (shape.id() != "1" && shape.id() != "2" && shape.id() != "3")
            for (const V& point : Geometry::source(shape)) lowest = std::min(lowest, point.y);
    EXPECT_LT(lowest, -15);
    EXPECT_EQ(f.settings.string("text.font"), "DejaVu Sans");

    f.answer({{"text", "O"}});
    f.commands.addTextOutline();
    EXPECT_EQ(f.session.status(), "Tekst: 2 kontury. Zaznaczone — Obróbka → V-carving…");
    EXPECT_EQ(f.platform.dialogs.log.back().find("font=DejaVu Sans") != std::string::npos, true) << "the family is remembered";
}

// A new job is named in the interface language.
TEST(SetupCommands, NewVCarveJobNamedInTheInterfaceLanguage) {
    const test::LanguageScope german("de");
    SetupFixture f;
    f.answer({{"toolNumber", "42"}, {"diameter", "20"}, {"step", "0,2"}, {"maxDepth", "4"}});
    f.commands.vCarveSelection({"2"});
    ASSERT_EQ(vcarveJobs(*f.session.project()).size(), 1u);
    EXPECT_EQ(vcarveJobs(*f.session.project())[0].name, "V-Carving 1");
    f.finish();
}

TEST(SetupCommands, VCarveJobsOpenedStoredComputedAndSaved) {
    SetupFixture f;
    f.commands.vCarveSelection({});
    EXPECT_TRUE(f.errors().starts_with("Zaznacz zamknięte kontury"));

    // A new job over the bar, cut 4 mm deep: stored, computed behind the sheet, shown.
    f.settings.setValue("sim.thickness", 3);
    f.answer({{"toolNumber", "42"}, {"diameter", "20"}, {"step", "0,2"}, {"maxDepth", "4"}});
    f.commands.vCarveSelection({"2"});
    EXPECT_EQ(f.platform.dialogs.shown.back(), "V-carving: 1 kontur");
    ASSERT_EQ(vcarveJobs(*f.session.project()).size(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "V-carving „V-carving 1”");
    f.finish();
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_EQ(f.calls[0], "sheet Obliczanie: 0 operacji + 1 V-carving. Możesz anulować.");
    EXPECT_EQ(f.calls[2], "preview 1 V-carving 1 · 1 kontur · najgłębiej 4 mm");
    EXPECT_EQ(f.previewNames, (std::vector<std::string>{"V-carving 1"}));
    EXPECT_EQ(f.settings.number("sim.thickness"), 7);
    EXPECT_EQ(f.settings.number("sim.vangle"), 90);
    EXPECT_TRUE(f.session.status().ends_with("Zadanie zapisane w projekcie — Obróbka → V-carving…")) << f.session.status();

    // The same contours open the stored job; unchanged, the document stays as it was.
    const std::string before = serializeXml(f.session.project()->xml());
    const size_t steps = f.session.history().undoGroups();
    f.answer({});
    f.commands.vCarveSelection({"2"});
    EXPECT_EQ(f.platform.dialogs.shown.back(), "V-carving: 1 kontur (zapisane w projekcie)");
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_EQ(f.session.history().undoGroups(), steps);
    f.finish();

    // A superset makes a second job; saving its G-code suggests the project's name.
    f.answer({{"action", "Zapisz G-kod…"}});
    f.commands.vCarveSelection({"2", "3"});
    EXPECT_EQ(f.platform.dialogs.shown.back(), "V-carving: 2 kontury");
    f.finish();
    EXPECT_EQ(vcarveJobs(*f.session.project()).size(), 2u);
    ASSERT_FALSE(f.platform.panels.saveShown.empty());
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Plyta-V-carving 2.nc");

    // No selection: the chooser; removing the chosen job is one edit.
    f.platform.dialogs.answers.emplace_back(ModelDialogAnswer{{"job", "V-carving 1 · 1 kontur · V 90°"}});
    f.answer({{"action", "Usuń z projektu"}});
    f.commands.vCarveSelection({});
    EXPECT_EQ(f.session.status(), "Usunięto zadanie V-carvingu „V-carving 1”.");
    EXPECT_EQ(vcarveJobs(*f.session.project()).size(), 1u);
}

// The job's moves reach the canvas as the run hands them over (the toolpath not switched on), before the
// stock preview takes the same moves in its program.
TEST(SetupCommands, VCarveJobsMovesReachTheCanvasBeforeThePreview) {
    SetupFixture f;
    std::vector<Move> shown;
    std::vector<Move> previewed;
    f.runner.view.showToolpath = [&](std::vector<Move> moves, bool switchOn) {
        f.calls.push_back(std::string("toolpath ") + (switchOn ? "on" : "as set"));
        shown = std::move(moves);
    };
    f.runner.view.showStockPreview = [&](std::vector<NCProgram> programs, const Loc::Named&,
                                         const std::vector<std::string>&) {
        f.calls.push_back("preview " + std::to_string(programs.size()));
        previewed = programs.at(0).moves;
    };
    f.answer({{"toolNumber", "42"}, {"diameter", "20"}, {"step", "0,2"}, {"maxDepth", "4"}});
    f.commands.vCarveSelection({"2"});
    f.finish();
    ASSERT_EQ(f.calls.size(), 4u) << f.errors();
    EXPECT_EQ(f.calls[2], "toolpath as set");
    EXPECT_EQ(f.calls[3], "preview 1");
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown, previewed);
}

// A selection holding an open contour is refused by its id before the dialog opens: the contour would never
// be carved, and nothing is stored.
TEST(SetupCommands, VCarveRefusesAnOpenContourInTheSelection) {
    SetupFixture f;
    f.session.mutate("Linia", [](Project& project) { project.addPolyline({{0, 50}, {40, 50}}, false); });
    const std::string before = serializeXml(f.session.project()->xml());
    f.commands.vCarveSelection({"2", "4"});
    EXPECT_EQ(f.errors(), "Obiekt #4 nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury.|");
    EXPECT_TRUE(f.platform.dialogs.shown.empty());
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
}

// A contour the job's values would leave uncut is refused in the dialog, naming it, before anything is
// stored or computed; a step that reaches it is taken.
TEST(SetupCommands, VCarveDialogRefusesAContourLeftUncut) {
    SetupFixture f;
    std::string dot;
    f.session.mutate("Kropka", [&](Project& project) { dot = project.addCircle(V(90, 30), 0.05); });
    const std::string before = serializeXml(f.session.project()->xml());
    const std::string refusal = "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: #" + dot +
                                ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
    f.answer({});
    f.commands.vCarveSelection({"2", dot});
    EXPECT_EQ(f.platform.dialogs.refusals, std::vector<std::string>{refusal});
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_TRUE(f.calls.empty());

    f.answer({});
    f.answer({{"step", "0,04"}});
    f.commands.vCarveSelection({"2", dot});
    EXPECT_EQ(f.platform.dialogs.refusals, (std::vector<std::string>{refusal, refusal}));
    f.finish();
    ASSERT_EQ(vcarveJobs(*f.session.project()).size(), 1u);
    EXPECT_EQ(vcarveJobs(*f.session.project())[0].settings.step, 0.04);
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_TRUE(f.calls[2].starts_with("preview 1 V-carving 1 · 2 kontury")) << f.calls[2];
}

// A job name the project file could not hold as text is refused when the dialog is confirmed: nothing is
// stored and nothing computed.
TEST(SetupCommands, VCarveRefusesANameTheProjectCannotHold) {
    SetupFixture f;
    const std::string before = serializeXml(f.session.project()->xml());
    f.answer({{"name", "Znak\x07"}});
    f.commands.vCarveSelection({"2"});
    f.finish();
    EXPECT_EQ(f.errors(), "Tekst zawiera znak niedozwolony w pliku projektu.|");
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    EXPECT_TRUE(f.calls.empty());
}

// The contours are checked on the dialog's worker: refused or cancelled, nothing is stored or computed
// and the document stays byte-identical; passed, the job is stored only then, and computed.
TEST(SetupCommands, VCarveContoursCheckedOnTheDialogsWorker) {
    WorkerDialogs dialogs;
    SetupFixture f(dialogs);
    std::string dot;
    f.session.mutate("Kropka", [&](Project& project) { dot = project.addCircle(V(90, 30), 0.05); });
    const std::string before = f.session.project()->data();
    std::vector<size_t> storedDuringCheck;
    dialogs.duringCheck = [&] {
        storedDuringCheck.push_back(vcarveJobs(*f.session.project()).size());
        EXPECT_EQ(f.session.project()->data(), before);
    };
    dialogs.answers.push_back({});
    dialogs.answers.push_back({{{"step", "0,04"}}, true});
    f.commands.vCarveSelection({"2", dot});
    EXPECT_EQ(dialogs.refusals, std::vector<std::string>{"Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w "
                                                         "nich nie wycięto: #" + dot + ". Pierwsza pętla biegnie pół kroku "
                                                         "od krawędzi: zmniejsz krok albo usuń te kontury z zadania."});
    EXPECT_EQ(dialogs.progress, std::vector<std::string>(2, "Sprawdzanie konturów…"));
    f.finish();
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_EQ(f.session.history().undoName(), "Kropka");
    EXPECT_TRUE(f.calls.empty());

    dialogs.answers.push_back({{{"step", "0,04"}}});
    f.commands.vCarveSelection({"2", dot});
    f.finish();
    EXPECT_EQ(storedDuringCheck, std::vector<size_t>(3, 0));
    ASSERT_EQ(vcarveJobs(*f.session.project()).size(), 1u);
    EXPECT_EQ(vcarveJobs(*f.session.project())[0].settings.step, 0.04);
    EXPECT_EQ(f.session.history().undoName(), "V-carving „V-carving 1”");
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_TRUE(f.calls[2].starts_with("preview 1 V-carving 1 · 2 kontury")) << f.calls[2];
}

TEST(SetupCommands, VCarveCancelAndUnsavedProject) {
    SetupFixture f;
    f.openBlank();
    f.session.mutate("Pręt", [](Project& project) {
        project.addPolyline({{0, 0}, {40, 0}, {40, 8}, {0, 8}}, true);
    });
    const std::string id = f.session.project()->shapes().front().id();
    // A job whose name has a slash: the suggestion stays one file name.
    f.answer({{"name", "A/B"}, {"action", "Zapisz G-kod…"}});
    f.commands.vCarveSelection({id});
    f.finish();
    ASSERT_FALSE(f.platform.panels.saveShown.empty());
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Projekt-A_B.nc");

    // A cancelled run shows nothing.
    f.calls.clear();
    f.answer({});
    f.commands.vCarveSelection({id});
    f.runner.cancelCAM();
    f.finish();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"sheet Obliczanie: 0 operacji + 1 V-carving. Możesz anulować.", "hide"}));
}

}  // namespace qv::test
