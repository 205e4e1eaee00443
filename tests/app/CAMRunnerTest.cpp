// CAM runs on the headless services: the texts, the worker's limits and wording, superseded and cancelled
// runs held at a gate, the overlap question, the completion's paths and the parameter source commands.
#include <gtest/gtest.h>

#include <set>


#include "app/CAMRunner.h"
#include "app/SessionTestSupport.h"
#include "cam/CreateOperation.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveJobs.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "nc/MachineProfile.h"
#include "nc/SamplePrograms.h"
#include "platform/LanguageScope.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {
namespace {

// A rectangle 1, two overlapping circles 12 and 15, a profile, a pocket over both circles and an
// operation without geometry that carries an Enabled child.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>40,0,0</p><p>40,30,0</p><p>0,30,0</p></pts></pline>"
    "<circle id=\"12\" c=\"10,10,0\" d=\"12\"><mat m=\"Identity\"/></circle>"
    "<circle id=\"15\" c=\"16,10,0\" d=\"12\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts><part Name=\"P\"><machineops>"
    "<profile><Name>Obrys</Name><primitive><prim>1</prim></primitive></profile>"
    "<pocket><Name>Kieszeń</Name><primitive><prim>12</prim><prim>15</prim></primitive></pocket>"
    "<engrave Enabled=\"false\"><Name>Pusta</Name><Enabled>false</Enabled><primitive/></engrave>"
    "</machineops></part></parts></CADFile>\n";

// A program of `moves` cutting moves with the tool number and diameter.
NCProgram program(size_t moves, int tool = 1, double diameter = 3) {
    NCProgram p;
    p.text = "(prog)\nT" + std::to_string(tool) + " M6\nG1 X1 Y1 F100\n";
    p.moves.assign(moves, Move{V(1, 1), false, 100.0, std::nullopt});
    p.toolNumber = tool;
    p.toolDiameter = diameter;
    return p;
}

struct RunnerFixture : SessionFixture {
    ToolLibrary library;
    CAMRunner runner{session, library};
    std::vector<std::string> calls;  // what the view was asked, in order
    std::vector<std::string> generatedNames;
    std::map<std::string, NCProgram> programs;  // by operation name; others get one move
    Gate* gate = nullptr;
    int questions = 0;
    int overlapAnswer = 1;
    std::string previewed;  // the text the NC preview was given
    std::string previewController;

    RunnerFixture() {
        openFile("Plyta.cb", kDocument);
        runner.view.showSheet = [this](const std::string& text) { calls.push_back("sheet " + text); };
        runner.view.hideSheet = [this] { calls.push_back("hide"); };
        runner.view.showNC = [this](const MachineProgram& converted, const std::string& title) {
            calls.push_back("nc " + title + " " + std::to_string(session.generated()->moves.size()));
            previewed = converted.text();
            previewController = std::string(converted.profile.controller.title());
        };
        runner.view.showToolpath = [this](const std::vector<Move>& moves, bool on) {
            calls.push_back("path " + std::to_string(moves.size()) + (on ? " on" : ""));
        };
        runner.view.askOverlap = [this](const OverlapQuestion& question) {
            ++questions;
            calls.push_back("ask " + question.alert.message + " | " + question.alert.informative.substr(
                                                                             question.alert.informative.find("Pary ID")));
            EXPECT_FALSE(question.xorRegion.empty());
            EXPECT_FALSE(question.unionRegion.empty());
            return overlapAnswer;
        };
        runner.generators.operation = [this](const Project&, const Operation& operation, const CAMRunContext& context,
                                              const CAMStyleEnvironment&, CAMDefaultPolicy, CAMOverlapPolicy) {
            if (gate) gate->wait();
            context.control.check();
            generatedNames.push_back(operation.name());
            const auto found = programs.find(operation.name());
            return found == programs.end() ? program(1) : found->second;
        };
        runner.generators.vcarve = [](const std::vector<std::vector<V>>&, const std::vector<std::string>&,
                                      const VCarveSettings&, const std::string&,
                                      const CAMRunContext&) { return program(2, 4, 6); };
    }
    ~RunnerFixture() { runner.waitForWorkers(); }

    Operation op(const std::string& name) const {
        for (const Operation& operation : session.project()->operations())
            if (operation.name() == name) return operation;
        throw std::runtime_error(name);
    }
    // Lets the workers end and runs their completions.
    void finish() {
        if (gate) gate->release();
        runner.waitForWorkers();
        platform.mainThread.drain();
    }
};

TEST(CAMTexts, NamesCountsAndAlertTexts) {
    EXPECT_EQ(CAMTexts::wholeProjectName(3, 0), "Cały projekt · 3 operacje");
    EXPECT_EQ(CAMTexts::wholeProjectName(0, 1), "Cały projekt · 0 operacji + 1 V-carving");
    EXPECT_EQ(CAMTexts::sheetText(1, 0), "Obliczanie: 1 operacja. Możesz anulować.");
    EXPECT_EQ(CAMTexts::sheetText(2, 3), "Obliczanie: 2 operacje + 3 V-carving. Możesz anulować.");
    EXPECT_EQ(CAMTexts::conflictText({{3, {2.5, 3}}}).substr(0, 15), "T3: 2.5, 3 mm\nD");
    EXPECT_EQ(CAMTexts::toolpathStatus("A", 12), "Ścieżki: A · 12 ruchów · zielone = skrawanie, żółte przerywane = szybkie G0");
    EXPECT_TRUE(CAMTexts::overlapText({{"12", "15"}, {"15", "20"}}).ends_with("Pary ID: 12/15, 15/20"));
    EXPECT_TRUE(CAMTexts::emptyOperations({"A", "B"}).starts_with("Włączone operacje bez geometrii: A, B. Wyłącz"));
    // Eleven mismatch lines: eight shown, then how many more.
    std::vector<std::string> lines;
    for (int i = 1; i <= 11; ++i) lines.push_back("L" + std::to_string(i));
    const std::string text = CAMTexts::mismatchText(lines);
    EXPECT_TRUE(text.starts_with("L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\n…i 3 więcej\n\nSprawdź")) << text;
    EXPECT_TRUE(CAMTexts::mismatchText({"A"}).starts_with("A\n\nSprawdź"));
}

// The move limit counts every program of the run; the failure names the operation that passed it.
TEST(CAMRunner, MoveLimitCoversTheWholeRun) {
    struct Case {
        size_t first, second;
        std::optional<std::string> error;
    };
    for (const Case& c : {Case{1'000'000, 1'000'000, std::nullopt},
                          Case{1'000'000, 1'000'001, "Operacja Kieszeń: " + std::string(ToolPlan::projectMoveLimitMessage)}}) {
        RunnerFixture f;
        f.programs["Obrys"] = program(c.first);
        f.programs["Kieszeń"] = program(c.second);
        f.runner.computeCAM({f.op("Obrys"), f.op("Kieszeń")}, "Run");
        f.finish();
        if (c.error) {
            EXPECT_EQ(f.alertTexts(), std::vector<std::string>{*c.error});
            EXPECT_EQ(f.calls.back(), "hide");
        } else {
            EXPECT_TRUE(f.alertTexts().empty());
            EXPECT_EQ(f.calls.back(), "nc Run 2000000");
        }
        EXPECT_FALSE(f.session.generated().has_value() == c.error.has_value());
    }
}

// The worker reads the tree as it stands, not the bytes the project was read from.
TEST(CAMRunner, SnapshotIsTheSerialisedTree) {
    RunnerFixture f;
    const Operation profile = f.op("Obrys");
    put(profile.node(), "Name", "Zmieniona");  // the tree only: the project still counts as unchanged
    ASSERT_FALSE(f.session.project()->changed());
    f.runner.computeCAM({profile}, "Run");
    f.finish();
    EXPECT_EQ(f.generatedNames, std::vector<std::string>{"Zmieniona"});
}

// A lone V-carve job runs without the overlap question and without operations.
TEST(CAMRunner, LoneVCarveJobRunsWithoutTheQuestion) {
    RunnerFixture f;
    ASSERT_TRUE(f.session.mutate("V", [](Project& p) {
        for (const Operation& operation : p.operations()) setAttr(operation.node(), "Enabled", "false");
        saveVCarveJob(p, VCarveJob{0, "Napis", {"1"}, {}, true});
    }));
    f.runner.exportAllCAM();
    f.finish();
    EXPECT_EQ(f.questions, 0);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"sheet Obliczanie: 0 operacji + 1 V-carving. Możesz anulować.", "hide",
                                                 "path 2", "nc Cały projekt · 0 operacji + 1 V-carving 2"}));
}

// An edit while the worker is held closes the sheet at once and the result never shows; a cancel does the
// same, and no new run starts until the cancelled worker ended.
TEST(CAMRunner, SupersededAndCancelledRunsShowNothing) {
    for (bool cancel : {false, true}) {
        RunnerFixture f;
        Gate gate;
        f.gate = &gate;
        f.runner.computeCAM({f.op("Obrys")}, "Run");
        ASSERT_EQ(f.calls.size(), 1u);
        if (cancel) f.runner.cancelCAM();
        else ASSERT_TRUE(f.session.mutate("E", [](Project& p) { p.addCircle(V(50, 50), 2); }));
        EXPECT_EQ(f.calls.back(), "hide");
        f.runner.computeCAM({f.op("Obrys")}, "Second");
        // After a cancel the token stays until the worker ended: the second request is refused silently.
        EXPECT_EQ(f.calls.size(), cancel ? 2u : 3u);
        f.finish();
        EXPECT_TRUE(f.alertTexts().empty());
        EXPECT_FALSE(f.session.camCancellation());
        if (cancel) EXPECT_EQ(f.calls, (std::vector<std::string>{"sheet Obliczanie: 1 operacja. Możesz anulować.", "hide"}));
        else EXPECT_EQ(f.calls.back(), "nc Second 1");
    }
}

TEST(CAMRunner, RefusalsBeforeARun) {
    RunnerFixture f;
    f.runner.exportCAM();
    f.runner.runCAM({f.op("Obrys"), f.op("Pusta")}, "Run");
    f.runner.runCAM({}, "Run");
    // Operations of a part that is switched off are not part of the whole project.
    ASSERT_TRUE(f.session.mutate("E", [](Project& p) { setAttr(p.operations()[0].part(), "Enabled", "false"); }));
    f.runner.exportAllCAM();
    EXPECT_EQ(f.alertTexts(), (std::vector<std::string>{"Zaznacz jedną operację CAM w drzewie.",
                                                        CAMTexts::emptyOperations({"Pusta"}), "Brak włączonych operacji.",
                                                        "Brak włączonych operacji."}));
    EXPECT_TRUE(f.calls.empty());
}

// Overlapping circles 12 and 15 ask once with their ids; the answer lasts until an edit and never
// touches the document.
TEST(CAMRunner, OverlapQuestionIsAskedOncePerRevision) {
    RunnerFixture f;
    const std::string before = serializeXml(f.session.project()->xml());
    f.overlapAnswer = 0;
    EXPECT_FALSE(f.runner.chooseCAMContext({f.op("Obrys"), f.op("Kieszeń")}));
    EXPECT_TRUE(f.session.overlapDecisions().empty());
    f.overlapAnswer = 2;
    f.runner.runCAM({f.op("Kieszeń")}, "Run");
    EXPECT_EQ(f.session.overlapDecisions().at(f.op("Kieszeń").node()), CAMOverlapPolicy::unionNested);
    f.finish();
    f.runner.runCAM({f.op("Kieszeń")}, "Run");
    f.finish();
    EXPECT_EQ(f.questions, 2);
    EXPECT_EQ(f.calls.front(), "ask Nakładające się kontury: Kieszeń | Pary ID: 12/15");
    EXPECT_EQ(serializeXml(f.session.project()->xml()), before);
    ASSERT_TRUE(f.session.mutate("E", [](Project& p) { p.addCircle(V(50, 50), 2); }));
    f.runner.runCAM({f.op("Kieszeń")}, "Run");
    EXPECT_EQ(f.questions, 3);
    f.finish();
}

TEST(CAMRunner, ConflictingToolsAskForManualChanges) {
    for (int answer : {0, 1}) {
        RunnerFixture f;
        f.programs["Obrys"] = program(3, 3, 3);
        f.programs["Kieszeń"] = program(4, 3, 2.5);
        f.overlapAnswer = 1;
        f.platform.alerts.answers = {answer};
        f.runner.runCAM({f.op("Obrys"), f.op("Kieszeń")}, "Run");
        f.finish();
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        EXPECT_TRUE(f.platform.alerts.shown[0].informative.starts_with("T3: 2.5, 3 mm\n"));
        EXPECT_EQ(f.session.generated().has_value(), answer == 1);
        if (answer == 1) {
            EXPECT_NE(f.session.generated()->text.find("M0"), std::string::npos);
            EXPECT_EQ(f.calls.back(), "nc Run 7");
        }
    }
}

// With the imported styles as the source, a cutter a style resolves is called under its number: a program of
// T1 Ø6 (the library's T1 is a 3 mm end mill) is refused naming the operation, the style's cutter and the
// library's; read from the drawing's own values the same program goes on (the library warning judges those).
TEST(CAMRunner, AStyleThatGivesALibraryNumberAnotherCutterIsRefused) {
    for (const CAMDefaultPolicy policy : {CAMDefaultPolicy::useImportedStyles, CAMDefaultPolicy::useDrawingCache}) {
        RunnerFixture f;
        f.programs["Obrys"] = program(3, 1, 6);
        f.session.setCamSource(policy, "źródło");
        f.runner.runCAM({f.op("Obrys")}, "Obrys");
        f.finish();
        if (policy == CAMDefaultPolicy::useImportedStyles) {
            EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Operacja Obrys: Styl CAM daje narzędzie T1 Ø6 mm: T1 w "
                                                               "bibliotece narzędzi to frez płaski o średnicy 3 mm."});
            EXPECT_FALSE(f.session.generated());
        } else {
            EXPECT_TRUE(f.alertTexts().empty());
            EXPECT_TRUE(f.session.generated());
        }
    }
}

// The preview shows the program converted for the stored machine, and its save writes exactly those
// bytes, for every controller in millimetres and inches.
TEST(CAMRunner, PreviewIsTheSavedFile) {
    for (Controller controller : Controller::allCases()) {
        for (bool inches : {false, true}) {
            RunnerFixture f;
            MachineProfile profile;
            profile.controller = controller;
            profile.inches = inches;
            ASSERT_TRUE(MachineProfile::store(f.settings, profile));
            InternalProgramWriter writer("Obrys", 3, 6);
            writer.rapid(0, 0, 5);
            writer.feed(0, 0, -1.5, 300);
            writer.feed(40.12345, 0, -1.5, 1200);
            writer.arc(true, 40.12345, 30, -1.5, 40.12345, 15, 1200);
            f.programs["Obrys"] = writer.finish();
            f.runner.runCAM({f.op("Obrys")}, "Obrys");
            f.finish();
            const std::string label = std::string(controller.title()) + (inches ? " in" : " mm");
            ASSERT_FALSE(f.previewed.empty()) << label;
            EXPECT_EQ(f.previewController, controller.title()) << label;
            EXPECT_NE(f.previewed, f.session.generated()->text) << label;
            EXPECT_NE(f.previewed.find(inches ? "G20" : "G21"), std::string::npos) << label;
            // A stored profile changed after the preview does not change what its save writes.
            ASSERT_TRUE(MachineProfile::store(f.settings, MachineProfile{}));
            f.platform.alerts.defaultAnswer = 0;
            f.platform.panels.saveAnswers = {f.folder / "plyta.nc"};
            f.runner.saveNC();
            ASSERT_TRUE(std::filesystem::exists(f.folder / "plyta.nc")) << label;
            EXPECT_EQ(readAll(f.folder / "plyta.nc"), f.previewed) << label;
        }
    }
}

// The part's stock rises to Z 10 over a program that traverses at Z 5, or to Z 5 itself, or cannot be
// read: the preview's save check and the simulation both tell it, by the operation's or the part's name.
TEST(CAMRunner, TraversesThroughThePartsStockAreWarnedOfBeforeSavingAndInTheSimulation) {
    const std::vector<std::pair<std::string, std::string>> stocks = {
        {"45,35,10", "Operacja Obrys: Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 10) — szybkie ruchy G0 "
                     "przejdą przez materiał."},
        {"45,35,5", "Operacja Obrys: Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału części (Z 5) — "
                    "szybkie ruchy G0 zahaczą o materiał."},
        {"45,35,inf", "nie można odczytać PMax „45,35,inf” — potrzebne trzy skończone liczby x,y,z; nie jest "
                      "traktowany jako materiał."},
    };
    for (size_t k = 0; k < stocks.size() * 2; ++k) {
        const std::string& high = stocks[k / 2].first;
        const std::string& ending = stocks[k / 2].second;
        const CAMPurpose purpose = k % 2 == 0 ? CAMPurpose::export_ : CAMPurpose::simulate;
        SCOPED_TRACE(high);
        RunnerFixture f;
        ASSERT_TRUE(f.session.mutate("Materiał", [&high](Project& project) {
            xmlNode* stock = ensure(project.operations()[0].part(), "Stock");
            put(stock, "PMin", "-5,-5,-10");
            put(stock, "PMax", high);
        }));
        std::string warning = ending;
        if (!ending.starts_with("Operacja"))
            warning = "Materiał części „" + attr(f.session.project()->operations()[0].part(), "Name").value_or("") +
                      "”: " + ending;
        InternalProgramWriter writer("Obrys", 3, 6);
        writer.rapid(0, 0, 5);
        writer.feed(0, 0, -1.5, 300);
        writer.rapid(0, 0, 5);
        writer.rapid(40, 0, 5);
        f.programs["Obrys"] = writer.finish();
        std::vector<std::string> previewWarnings;
        MachineProgram shown;
        f.runner.view.showStockPreview = [&](const std::vector<NCProgram>&, const Loc::Named&,
                                             const std::vector<std::string>& warnings) { previewWarnings = warnings; };
        f.runner.view.showNC = [&](const MachineProgram& converted, const std::string&) { shown = converted; };
        f.session.setCamPurpose(purpose);
        f.runner.runCAM({f.op("Obrys")}, "Obrys");
        f.finish();
        if (purpose == CAMPurpose::simulate) {
            EXPECT_EQ(previewWarnings, std::vector<std::string>{warning});
            continue;
        }
        EXPECT_NE(std::find(shown.warnings.begin(), shown.warnings.end(), warning), shown.warnings.end());
        f.platform.alerts.defaultAnswer = 1;  // "Anuluj" at the check
        f.runner.saveNC();
        ASSERT_FALSE(f.platform.alerts.shown.empty());
        EXPECT_EQ(f.platform.alerts.shown.back().message, "Sprawdź program przed zapisem");
        EXPECT_NE(f.platform.alerts.shown.back().informative.find("• " + warning), std::string::npos)
            << f.platform.alerts.shown.back().informative;
    }
}

// Toolpaths draw every move, switch the display on and name the run in the status line; no tool question.
TEST(CAMRunner, ToolpathsDrawEveryMoveWithoutQuestions) {
    RunnerFixture f;
    f.programs["Obrys"] = program(3, 3, 3);
    f.programs["Kieszeń"] = program(4, 3, 2.5);
    f.session.setCamPurpose(CAMPurpose::toolpaths);
    f.runner.runCAM({f.op("Obrys"), f.op("Kieszeń")}, "Run");
    EXPECT_EQ(f.session.camPurpose(), CAMPurpose::export_);
    f.finish();
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    EXPECT_EQ(f.calls.back(), "path 7 on");
    EXPECT_EQ(f.session.status(), CAMTexts::toolpathStatus("Run", 7));
    EXPECT_FALSE(f.session.generated());
}

// A profile the generator accepts, then a profile and a pocket over an open polyline and a pocket over an
// object the drawing lacks, all of which it refuses.
std::string refusedDocument() {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 40, 30);
    const std::string window = project.addRect(V(5, 5), 10, 10);
    const std::string line = project.addPolyline({V(50, 0), V(60, 10), V(70, 0)}, false);
    const Operation profile = createOperation(project, "profile", {plate}, {.depth = -3, .tool = 1}, false, sampleTools());
    const Operation pocket = createOperation(project, "pocket", {window}, {.depth = -2, .tool = 1}, false, sampleTools());
    put(profile.node(), "Name", "Obrys");
    const Operation open = project.duplicateOperation(profile);
    put(open.node(), "Name", "Otwarty profil");
    project.setReferences(open, {line});
    put(pocket.node(), "Name", "Otwarta kieszeń");
    project.setReferences(pocket, {line});
    const Operation missing = project.duplicateOperation(pocket);
    put(missing.node(), "Name", "Bez obiektu");
    setText(child(child(missing.node(), "primitive"), "prim"), "99");
    return project.data();
}

// Three refused operations of four: one message names each refused operation with its reason. Toolpaths
// draw the accepted operation; export and simulation need every operation and show nothing but the list.
TEST(CAMRunner, EveryRefusalIsListedAndToolpathsDrawTheRest) {
    for (const CAMPurpose purpose : {CAMPurpose::toolpaths, CAMPurpose::export_, CAMPurpose::simulate}) {
        SessionFixture f;
        f.openFile("Odmowy.cb", refusedDocument());
        ToolLibrary library;
        CAMRunner runner(f.session, library);
        std::vector<std::string> calls;
        runner.view.showToolpath = [&](const std::vector<Move>& moves, bool) {
            calls.push_back(moves.empty() ? "empty path" : "path");
        };
        runner.view.showNC = [&](const MachineProgram&, const std::string&) { calls.push_back("nc"); };
        runner.view.showStockPreview = [&](const std::vector<NCProgram>&, const Loc::Named&,
                                           const std::vector<std::string>&) { calls.push_back("stock"); };
        f.session.setCamPurpose(purpose);
        runner.exportAllCAM();
        runner.waitForWorkers();
        f.platform.mainThread.drain();
        ASSERT_EQ(f.alertTexts().size(), 1u);
        const std::string message = f.alertTexts()[0];
        std::vector<std::string> lines;
        for (std::string_view line : splitKeepingEmpty(message, '\n')) lines.emplace_back(line);
        ASSERT_EQ(lines.size(), 3u) << message;
        EXPECT_TRUE(lines[0].starts_with("Operacja Otwarty profil: Obiekt #")) << lines[0];
        EXPECT_TRUE(lines[1].starts_with("Operacja Otwarta kieszeń: Obiekt #")) << lines[1];
        EXPECT_EQ(lines[2], "Operacja Bez obiektu: Brakuje obiektu #99.");
        EXPECT_EQ(calls, purpose == CAMPurpose::toolpaths ? std::vector<std::string>{"path"} : std::vector<std::string>{});
        EXPECT_FALSE(f.session.generated());
        EXPECT_FALSE(f.session.camCancellation());
    }
}

// Operation names in refusals show as stored in every language, also names that are table keys, with
// the program's words around them translated: an operation without geometry before the run, and one that
// the generator refuses.
TEST(CAMRunner, OperationNamesInRefusalsShowAsStoredInEveryLanguage) {
    for (const std::string code : {"en", "de"}) {
        const LanguageScope language(code);
        for (const std::string name : {"Kieszeń", "Płyta klawiatury"}) {
            SCOPED_TRACE(code + " · " + name);
            ASSERT_NE(Loc::t(name), name);
            SessionFixture f;
            std::string document = refusedDocument();
            const std::string stored = "<Name>Bez obiektu</Name>";
            ASSERT_NE(document.find(stored), std::string::npos);
            document.replace(document.find(stored), stored.size(), "<Name>" + name + "</Name>");
            f.openFile("Odmowy.cb", document);
            ToolLibrary library;
            CAMRunner runner(f.session, library);
            runner.exportAllCAM();
            runner.waitForWorkers();
            f.platform.mainThread.drain();
            ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
            const AlertRequest& alert = f.platform.alerts.shown[0];
            const std::string shown = Loc::t(alert.informative, alert.names);
            EXPECT_NE(shown.find(Loc::format("Operacja %@: %@", {name, Loc::t("Brakuje obiektu #99.")})), std::string::npos)
                << shown;

            ASSERT_TRUE(f.session.mutate("Pusta", [&](Project& p) {
                p.setReferences(p.operations()[0], {});
                put(p.operations()[0].node(), "Name", name);
            }));
            runner.runCAM({f.session.project()->operations()[0]}, "Run");
            ASSERT_EQ(f.platform.alerts.shown.size(), 2u);
            const AlertRequest& empty = f.platform.alerts.shown[1];
            EXPECT_EQ(Loc::t(empty.informative, empty.names),
                      Loc::format("Włączone operacje bez geometrii: %@. Wyłącz je w drzewie lub wybierz Obróbka → Wyłącz operacje "
                                  "bez geometrii. Niczego nie pominięto automatycznie.",
                                  {name}));
        }
    }
}

// Toolpaths of a run that refused some of its work: the status line counts the operations and V-carve
// jobs drawn, not those asked for.
TEST(CAMRunner, ToolpathStatusCountsWhatWasDrawn) {
    struct Case {
        std::set<std::string> refused;  // operation names, "Napis" for the job
        std::string name;
        size_t moves;  // one per operation, two for the job
    };
    const Case cases[] = {{{}, "Cały projekt · 2 operacje + 1 V-carving", 4},
                          {{"Kieszeń"}, "Cały projekt · 1 operacja + 1 V-carving", 3},
                          {{"Obrys", "Napis"}, "Cały projekt · 1 operacja", 1}};
    for (const Case& c : cases) {
        RunnerFixture f;
        ASSERT_TRUE(f.session.mutate("V", [](Project& p) { saveVCarveJob(p, VCarveJob{0, "Napis", {"1"}, {}, true}); }));
        const auto refuse = [&c](const std::string& name) {
            if (c.refused.contains(name)) throw CAMError("Nie.");
        };
        const auto operation = f.runner.generators.operation;
        f.runner.generators.operation = [&, operation](const Project& p, const Operation& op,
                                                       const CAMRunContext& context,
                                                       const CAMStyleEnvironment& environment, CAMDefaultPolicy policy,
                                                       CAMOverlapPolicy overlap) {
            refuse(op.name());
            return operation(p, op, context, environment, policy, overlap);
        };
        const auto vcarve = f.runner.generators.vcarve;
        f.runner.generators.vcarve = [&, vcarve](const std::vector<std::vector<V>>& outlines,
                                                 const std::vector<std::string>& ids, const VCarveSettings& settings,
                                                 const std::string& name, const CAMRunContext& context) {
            refuse(name);
            return vcarve(outlines, ids, settings, name, context);
        };
        f.session.setCamPurpose(CAMPurpose::toolpaths);
        f.runner.exportAllCAM();
        f.finish();
        EXPECT_EQ(f.session.status(), CAMTexts::toolpathStatus(c.name, c.moves)) << c.name;
    }
}

TEST(CAMRunner, DisableEmptyWritesAttributeAndChildInOneStep) {
    RunnerFixture f;
    ASSERT_TRUE(f.session.mutate("E", [](Project& p) {
        setAttr(p.operations()[2].node(), "Enabled", "true");
        put(p.operations()[2].node(), "Enabled", "true");
    }));
    const size_t steps = f.session.history().undoGroups();
    f.runner.disableEmpty();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    const xmlNode* empty = f.op("Pusta").node();
    EXPECT_EQ(attr(empty, "Enabled"), "false");
    EXPECT_EQ(text(empty, "Enabled"), "false");
    f.runner.disableEmpty();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
}

TEST(CAMRunner, SourceCommandsAndAFailedImport) {
    RunnerFixture f;
    f.runner.useImportedStyles();
    EXPECT_EQ(f.session.camPolicy(), CAMDefaultPolicy::useImportedStyles);
    EXPECT_TRUE(f.session.status().ends_with("CAM: zaimportowane style"));
    f.platform.panels.folderAnswers = {f.folder / "brak"};
    f.runner.importStyles();
    EXPECT_EQ(f.alertTexts().size(), 1u);
    EXPECT_EQ(f.session.camPolicy(), CAMDefaultPolicy::useImportedStyles);
    EXPECT_EQ(f.session.camSourceLabel(), "zaimportowane style");
    EXPECT_TRUE(f.session.camEnvironment().libraryNames().empty());
    // Switching the source cancels the running computation and closes its sheet.
    Gate gate;
    f.gate = &gate;
    f.runner.computeCAM({f.op("Obrys")}, "Run");
    f.runner.useCached();
    EXPECT_EQ(f.calls.back(), "hide");
    EXPECT_TRUE(f.session.status().ends_with("CAM: zapisane wartości .cb"));
    f.finish();
    EXPECT_EQ(f.alertTexts().size(), 1u);
}

}  // namespace
}  // namespace qv::test
