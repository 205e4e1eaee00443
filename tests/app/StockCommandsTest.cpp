// Which part the stock simulation runs (with and without the question), the purpose left behind, and the
// G2/G3 switch, on the headless services with generators that return one move per operation.
#include <gtest/gtest.h>

#include "app/CAMRunner.h"
#include "app/SessionTestSupport.h"
#include "app/StockCommands.h"
#include "camsetup/VCarveJobs.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "tools/ToolLibrary.h"

namespace qv::test {
namespace {

// Two rectangles; part "Płyta" with two profiles, a part without a name with one, a disabled profile in
// a third part, and `jobs` enabled V-carve jobs.
std::string stockProject(int firstPartOperations = 2, bool secondPart = true) {
    std::string ops;
    for (int i = 0; i < firstPartOperations; ++i)
        ops += "<profile><Name>A" + std::to_string(i) + "</Name><primitive><prim>1</prim></primitive></profile>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
           "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>40,0,0</p><p>40,30,0</p><p>0,30,0</p></pts></pline>"
           "</objects></layer></layers><parts><part Name=\"Płyta\"><machineops>" +
           ops + "</machineops></part>" +
           (secondPart ? "<part><machineops><profile><Name>B</Name><primitive><prim>1</prim></primitive></profile>"
                         "</machineops></part>"
                       : "") +
           "<part Name=\"Wyłączona\"><machineops><profile Enabled=\"false\"><Name>C</Name><primitive><prim>1</prim>"
           "</primitive></profile></machineops></part></parts></CADFile>\n";
}

struct StockFixture : SessionFixture {
    ToolLibrary library;
    CAMRunner runner{session, library};
    std::vector<std::string> previews;  // the titles of the previews opened
    std::vector<std::string> shownPreviews;  // the same in the interface language

    explicit StockFixture(const std::string& document, int jobs = 0) {
        openFile("Plyta.cb", document);
        if (jobs > 0) {
            EXPECT_TRUE(session.mutate("V", [&](Project& p) {
                for (int i = 0; i < jobs; ++i) saveVCarveJob(p, VCarveJob{0, "Napis", {"1"}, {}, true});
            }));
        }
        runner.view.showStockPreview = [this](const std::vector<NCProgram>&, const Loc::Named& title,
                                              const std::vector<std::string>&) {
            previews.push_back(title.text);
            shownPreviews.push_back(title.shown());
        };
        runner.generators.operation = [](const Project&, const Operation&, const CAMRunContext&,
                                         const CAMStyleEnvironment&, CAMDefaultPolicy, CAMOverlapPolicy) {
            NCProgram p;
            p.moves.push_back(Move{V(1, 1, -1), false, 100.0, std::nullopt});
            p.toolDiameter = 3;
            return p;
        };
        runner.generators.vcarve = [this](const std::vector<std::vector<V>>&, const std::vector<std::string>&,
                                          const VCarveSettings&, const std::string&, const CAMRunContext& context) {
            return runner.generators.operation(*session.project(), session.project()->operations()[0], context, {},
                                               CAMDefaultPolicy::useDrawingCache, CAMOverlapPolicy::evenOdd);
        };
    }
    ~StockFixture() { runner.waitForWorkers(); }

    const xmlNode* part(size_t index) const { return elements(child(session.project()->root(), "parts"))[index]; }
    // Runs the command and its worker to the end; the purpose must be back at its default.
    void simulate(const xmlNode* selectedPart = nullptr) {
        simulateStock(session, runner, selectedPart);
        runner.waitForWorkers();
        platform.mainThread.drain();
        EXPECT_EQ(session.camPurpose(), CAMPurpose::export_);
    }
};

TEST(SimulationParts, ListTheEnabledPartsWithTheirEnabledOperations) {
    StockFixture f(stockProject(), 1);
    const std::vector<SimulationPart> parts = simulationParts(f.session.project());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].part, f.part(0));
    EXPECT_EQ(parts[0].operations.size(), 2u);
    EXPECT_EQ(parts[1].operations.size(), 1u);
    EXPECT_EQ(SimulationPartModel(parts, 1).part.options,
              (std::vector<std::string>{"Płyta · 2 operacje", "bez nazwy · 1 operacja",
                                        "Cały projekt (wszystkie części razem + 1 V-carving)"}));
    EXPECT_EQ(SimulationPartModel(parts, 0).part.options.back(), "Cały projekt (wszystkie części razem)");
    EXPECT_TRUE(simulationParts(nullptr).empty());
    // An Enabled flag that does not read stops the command with its message.
    ASSERT_TRUE(f.session.mutate("E", [&](Project& p) { setAttr(p.operations()[0].part(), "Enabled", "może"); }));
    EXPECT_THROW(simulationParts(f.session.project()), CAMError);
    f.simulate();
    EXPECT_EQ(f.alertTexts().size(), 1u);
    EXPECT_TRUE(f.previews.empty());
}

// What runs, by the project and the tree selection, and whether the question was asked.
TEST(SimulateStock, PicksThePartOrAsks) {
    struct Case {
        const char* what;
        int firstPartOperations;
        bool secondPart;
        int jobs;
        int selectedPart;  // -1: none
        std::optional<std::string> answer;
        std::vector<std::string> previews;
        size_t questions;
    };
    const std::vector<Case> cases = {
        {"lone part", 3, false, 0, -1, std::nullopt, {"Część „Płyta” · 3 op."}, 0},
        {"selected second part", 2, true, 0, 1, std::nullopt, {"Część bez nazwy · 1 op."}, 0},
        {"lone part with a job asks", 3, false, 1, -1, "Płyta · 3 operacje", {"Część „Płyta” · 3 op."}, 1},
        {"whole project", 2, true, 1, -1, "Cały projekt (wszystkie części razem + 1 V-carving)",
         {"Cały projekt · 3 operacje + 1 V-carving"}, 1},
        {"cancelled question", 2, true, 0, -1, std::nullopt, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockFixture f(stockProject(c.firstPartOperations, c.secondPart), c.jobs);
        if (c.answer) f.platform.dialogs.answers.push_back(ModelDialogAnswer{{"part", *c.answer}});
        f.simulate(c.selectedPart >= 0 ? f.part(static_cast<size_t>(c.selectedPart)) : nullptr);
        EXPECT_EQ(f.previews, c.previews);
        EXPECT_EQ(f.platform.dialogs.shown.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(f.platform.dialogs.shown[0], "Którą część symulować?");
        }
        EXPECT_TRUE(f.alertTexts().empty());
    }
}

TEST(SimulateStock, JobsAloneAndNothingEnabled) {
    // The run of V-carve jobs alone counts them in the form the interface language gives the number.
    const struct {
        int jobs;
        const char* code;
        const char* shown;
    } counted[] = {
        {1, "pl", "V-carving · 1 zadanie"},  {2, "pl", "V-carving · 2 zadania"},     {5, "pl", "V-carving · 5 zadań"},
        {22, "pl", "V-carving · 22 zadania"}, {1, "en", "V-carving · 1 job"},        {2, "en", "V-carving · 2 jobs"},
        {1, "de", "V-Carving · 1 Auftrag"},  {5, "de", "V-Carving · 5 Aufträge"},   {2, "cs", "V-carving · 2 úlohy"},
        {5, "cs", "V-carving · 5 úloh"},     {22, "uk", "V-carving · 22 завдання"}, {5, "uk", "V-carving · 5 завдань"},
        {1, "fr", "Gravure en V · 1 tâche"}, {22, "zh", "V 雕刻 · 22 个任务"},
    };
    for (const auto& c : counted) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.jobs));
        const LanguageScope language(c.code);
        StockFixture jobs(stockProject(0, false), c.jobs);
        jobs.simulate();
        ASSERT_EQ(jobs.shownPreviews.size(), 1u);
        EXPECT_EQ(jobs.shownPreviews[0], c.shown);
    }
    StockFixture nothing(stockProject(0, false));
    nothing.simulate();
    EXPECT_TRUE(nothing.previews.empty());
    EXPECT_EQ(nothing.alertTexts(), (std::vector<std::string>{"Brak włączonych operacji."}));
    // A run that runCAM refuses (an enabled operation without geometry) leaves the default purpose.
    std::string withoutGeometry = stockProject(1, false);
    const std::string geometry = "<primitive><prim>1</prim></primitive>";
    withoutGeometry.replace(withoutGeometry.find(geometry), geometry.size(), "<primitive/>");
    StockFixture empty(withoutGeometry);
    empty.simulate();
    EXPECT_TRUE(empty.previews.empty());
    EXPECT_EQ(empty.alertTexts().size(), 1u);
}

// A part's name from the file shows as stored in every language, also when it is a table key: in the
// title of a part's run, in the question which part to simulate, and for an operation's own run; the
// program's words around it are translated.
TEST(SimulateStock, PartAndOperationNamesShowAsStoredInEveryLanguage) {
    for (const std::string code : {"en", "de"}) {
        LanguageScope language(code);
        for (const std::string name : {"Kieszeń", "Płyta klawiatury"}) {
            SCOPED_TRACE(code + " · " + name);
            ASSERT_NE(Loc::t(name), name);
            std::string document = stockProject(3, false);
            const std::string stored = "<part Name=\"Płyta\">";
            document.replace(document.find(stored), stored.size(), "<part Name=\"" + name + "\">");
            StockFixture f(document, 1);
            f.platform.dialogs.answers.push_back(ModelDialogAnswer{{"part", name + " · 3 operacje"}});
            f.simulate();
            EXPECT_EQ(f.shownPreviews, (std::vector<std::string>{Loc::format("Część „%@” · %@ op.", {name, "3"})}));
            const SimulationPartModel question(simulationParts(f.session.project()), 1);
            EXPECT_EQ(Loc::t(question.part.options[0], question.part.names),
                      name + " · " + Loc::t(Loc::counted("{%@ operacja|%@ operacje|%@ operacji|%@ operacji}", {"3"})));
            runSimulation(f.session, f.runner, f.session.project()->operations(), CAMRunName(name));
            f.runner.waitForWorkers();
            f.platform.mainThread.drain();
            ASSERT_EQ(f.shownPreviews.size(), 2u);
            EXPECT_EQ(f.shownPreviews[1], name);
        }
    }
}

TEST(ToggleArcFitting, InvertsStoresAndDropsResults) {
    StockFixture f(stockProject());
    ASSERT_TRUE(f.session.ncOptions().fitArcs);
    for (const bool on : {false, true}) {
        ASSERT_TRUE(f.finishCAMRun());
        toggleArcFitting(f.session);
        EXPECT_EQ(f.session.ncOptions().fitArcs, on);
        EXPECT_EQ(f.settings.boolean("nc.arcs"), on);
        EXPECT_FALSE(f.session.generated());
        EXPECT_EQ(f.session.status(),
                  on ? "G-kod: łuki G2/G3 włączone (dopasowanie 0,0025 mm)" : "G-kod: tylko odcinki G1");
    }
}

}  // namespace
}  // namespace qv::test
