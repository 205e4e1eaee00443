// The 3D part window without widgets on a headless session: the feature list and its choice, the info
// lines, changing, deleting and machining a feature, the stock fields, and the preview built on the pool.
#include <gtest/gtest.h>

#include <functional>

#include "SessionTestSupport.h"
#include "app/Machining3DTestSupport.h"
#include "app/PartController.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/LanguageScope.h"
#include "platform/WorkerPool.h"
#include "threed/ExtrudeForm.h"
#include "threed/ExtrudeOperation.h"
#include "threed/ExtrudeTestSupport.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv::test {
namespace {

using Texts = std::vector<std::string>;

// A plate 60 × 40 (id 1), a circle Ø10 (id 3) and a square 10 × 10 (id 5) inside it.
const std::string kPartPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<circle id=\"3\" c=\"20,20,0\" d=\"10\"><mat m=\"Identity\"/></circle>"
    "<pline id=\"5\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>40,10,0</p><p>50,10,0</p><p>50,20,0</p><p>40,20,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

struct PartFixture : SessionFixture {
    ReliefCache reliefs;
    ToolLibrary tools{folder / "narzedzia.json"};
    WorkerPool pool{1};
    std::unique_ptr<PartController> controller;
    std::vector<std::shared_ptr<const MeshBuffer>> shown;
    std::vector<bool> framed;  // whether each mesh shown framed the camera
    std::vector<std::set<std::string>> selections;
    int closes = 0;

    PartFixture() { openFile("Plyta.cb", kPartPlate); }

    // Adds a feature (with an operation cut by sample tool 1 when asked) as one edit.
    std::int64_t add(const std::string& name, const std::string& kind, double depth, const Texts& ids, bool operation = false) {
        std::int64_t id = 0;
        EXPECT_TRUE(session.mutate("Wyciągnięcie", [&](Project& p) {
            const ExtrudeFeature feature = addExtrude(p, name, kind, depth, ids);
            if (operation) createExtrudeOperation(p, feature, sampleTool(1), 10, tools.snapshot());
            id = feature.id;
        }));
        return id;
    }
    void open(std::optional<std::int64_t> select = std::nullopt) {
        controller = std::make_unique<PartController>(session, pool, &tools, &reliefs);
        controller->display = [this](std::shared_ptr<const MeshBuffer> mesh, bool frame) {
            shown.push_back(std::move(mesh));
            framed.push_back(frame);
        };
        controller->selectShapes = [this](const std::set<std::string>& ids) { selections.push_back(ids); };
        controller->close = [this] { ++closes; };
        controller->reload(select);
        settle();
    }
    void settle() {
        if (!settleWorkers(pool, platform.mainThread, &reliefs)) FAIL() << "the workers never settled";
    }
    Texts infoLines() const {
        Texts lines;
        std::string rest = controller->info();
        for (size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) lines.push_back(rest.substr(0, at));
        lines.push_back(rest);
        return lines;
    }
    Texts errors() const { return alertTexts(); }
    const Project& project() const { return *session.project(); }
};

// The plate grown by the 5 mm margin, in whole cells of the 800,000-cell grid.
const std::string kStockLine = "Materiał 70,046 × 50,005 × 10 mm. Podgląd gotowej części (bez promieni freza w narożach wewnętrznych).";

TEST(PartController, ListsTheFeaturesChoosesByIdAndSelectsTheChosenContours) {
    PartFixture f;
    f.add("Obrys", "outline", 3, {"1"});
    f.add("Wyspy", "boss", 2, {"3", "5"});
    f.open();
    EXPECT_EQ(f.controller->featureItems(), (Texts{"1. Obrys", "2. Wyspy"}));
    EXPECT_EQ(f.controller->kindItems(), (Texts{"Wycięcie (kieszeń)", "Otwór przelotowy", "Obrys detalu (wytnij na zewnątrz)",
                                                 "Wyspa (obniż otoczenie)"}));
    EXPECT_EQ(f.controller->featureIndex(), 0);
    EXPECT_EQ(f.controller->name, "Obrys");
    EXPECT_EQ(f.controller->kindIndex, 2);
    EXPECT_EQ(f.controller->thickness, "10");
    EXPECT_EQ(f.controller->toolItems().size(), endMills(f.tools).size());
    EXPECT_EQ(f.controller->toolIndex(), 0);
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_FALSE(f.shown.back()->empty());
    EXPECT_EQ(f.infoLines(), (Texts{"1. Obrys: Obrys detalu (wytnij na zewnątrz), 1 kont. — bez operacji CAM",
                                    "2. Wyspy: Wyspa (obniż otoczenie) 2 mm, 2 kont. — bez operacji CAM", kStockLine}));

    f.controller->reload(2);
    f.settle();
    EXPECT_EQ(f.controller->name, "Wyspy");
    EXPECT_EQ(f.controller->kindIndex, 3);
    EXPECT_EQ(f.controller->depth, "2");
    EXPECT_EQ(f.selections.back(), (std::set<std::string>{"3", "5"}));
    // No id keeps the feature shown; an unknown id shows the first.
    f.controller->reload();
    EXPECT_EQ(f.controller->name, "Wyspy");
    f.controller->reload(99);
    EXPECT_EQ(f.controller->name, "Obrys");
    EXPECT_EQ(f.selections.back(), std::set<std::string>{"1"});
    f.controller->chooseFeature(1);
    EXPECT_EQ(f.controller->name, "Wyspy");
}

// The info is in the interface language, each line whole, its kind and depth included whatever the depth's
// decimals; the features' names stay as they are stored (a name that is also an interface word too), and
// the operation made in English has an English name.
TEST(PartController, InfoLinesInTheInterfaceLanguage) {
    PartFixture f;
    const test::LanguageScope english("en");
    f.add("Płyta A", "outline", 3, {"1"});
    f.add("Wyspy B", "boss", 2, {"3"});
    f.add("Kieszeń", "cut", 6.5, {"5"}, true);
    f.open();
    EXPECT_EQ(f.infoLines(),
              (Texts{"1. Płyta A: Workpiece outline (cut outside), 1 cont. — no CAM operation",
                     "2. Wyspy B: Island (lower the surroundings) 2 mm, 1 cont. — no CAM operation",
                     "3. Kieszeń: Cutout (pocket) 6,5 mm, 1 cont. — operation “Extrusion: Kieszeń”, Z -6,5",
                     "Stock 70,046 × 50,005 × 10 mm. Preview of the finished part (without cutter radii in inside corners)."}));
}

TEST(PartController, ApplyChangesTheChosenFeatureInOneStepAndKeepsItChosen) {
    PartFixture f;
    f.add("Obrys", "outline", 3, {"1"});
    const std::int64_t pocket = f.add("Kieszeń", "cut", 3, {"5"}, true);
    f.open(pocket);
    f.controller->depth = "5";
    f.controller->name = "  Głęboka\t";
    f.controller->apply();
    f.settle();
    EXPECT_TRUE(f.errors().empty()) << f.errors().front();
    EXPECT_EQ(f.session.history().undoName(), "Zmień wyciągnięcie");
    EXPECT_EQ(f.controller->featureItems(), (Texts{"1. Obrys", "2. Głęboka"}));
    EXPECT_EQ(f.controller->featureIndex(), 1);
    EXPECT_EQ(f.controller->depth, "5");
    EXPECT_EQ(f.infoLines().at(1), "2. Głęboka: Wycięcie (kieszeń) 5 mm, 1 kont. — operacja „Wyciągnięcie: Kieszeń”, Z -5")
        << "the operation follows the depth";

    f.controller->depth = "abc";
    const std::string before = f.project().data();
    f.controller->apply();
    EXPECT_EQ(f.errors(), Texts{"Nieprawidłowa liczba: abc"});
    EXPECT_EQ(f.controller->depth, "abc") << "a refused value stays for correcting";
    EXPECT_EQ(f.project().data(), before);

    // A name the project file could not hold as text is refused when it is applied.
    f.controller->depth = "5";
    f.controller->name = "Głęboka\x07";
    f.controller->apply();
    EXPECT_EQ(f.errors(), (Texts{"Nieprawidłowa liczba: abc", "Tekst zawiera znak niedozwolony w pliku projektu."}));
    EXPECT_EQ(f.project().data(), before);
}

TEST(PartController, KindChangesThatTheOperationOrAnIslandCannotFollowAreRefused) {
    struct Case {
        const char* kind;
        bool operation;
        int newKind;  // index into the kinds
        const char* refusal;  // none: applied
    };
    const std::string opKind(PartController::operationKindRefused), boss(PartController::bossKindRefused);
    const Case cases[] = {
        {"cut", true, 1, opKind.c_str()},  {"cut", false, 1, nullptr},        {"through", true, 2, opKind.c_str()},
        {"through", true, 1, nullptr},     {"outline", true, 1, opKind.c_str()}, {"cut", true, 3, boss.c_str()},
        {"cut", false, 3, boss.c_str()},   {"boss", false, 0, boss.c_str()},  {"boss", true, 0, boss.c_str()},
        {"through", false, 2, nullptr},
    };
    for (const Case& c : cases) {
        PartFixture f;
        const std::int64_t id = f.add("F", c.kind, 3, {"5"}, c.operation);
        f.open(id);
        const std::string before = f.project().data();
        const size_t steps = f.session.history().undoGroups();
        f.controller->kindIndex = c.newKind;
        f.controller->apply();
        const std::string label = std::string(c.kind) + (c.operation ? " with operation" : "") + " → " +
                                  std::string(ExtrudeFeature::kinds()[static_cast<size_t>(c.newKind)]);
        if (c.refusal) {
            EXPECT_EQ(f.errors(), Texts{c.refusal}) << label;
            EXPECT_EQ(f.project().data(), before) << label;
            EXPECT_EQ(f.session.history().undoGroups(), steps) << label;
        } else {
            EXPECT_TRUE(f.errors().empty()) << label;
            EXPECT_EQ(extrudes(f.project()).front().kind, ExtrudeFeature::kinds()[static_cast<size_t>(c.newKind)]) << label;
        }
    }
}

TEST(PartController, RemovingAsksKeepsOrDropsTheOperationAndTheLastFeatureClosesTheWindow) {
    PartFixture f;
    const std::int64_t first = f.add("Obrys", "outline", 3, {"1"}, true);
    const std::int64_t second = f.add("Kieszeń", "cut", 3, {"5"}, true);
    f.open(second);

    f.platform.alerts.answers = {2};
    f.controller->remove();
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Usunąć wyciągnięcie „Kieszeń”?");
    EXPECT_EQ(f.platform.alerts.shown[0].informative, "Kontury zostają na rysunku. Można cofnąć (Ctrl+Z).");
    EXPECT_EQ(f.platform.alerts.shown[0].buttons, (Texts{"Usuń z operacją CAM", "Usuń, zostaw operację", "Anuluj"}));
    EXPECT_EQ(extrudes(f.project()).size(), 2u) << "Anuluj";

    f.platform.alerts.answers = {1};
    f.controller->remove();
    EXPECT_EQ(extrudes(f.project()).size(), 1u);
    EXPECT_EQ(f.project().operations().size(), 2u) << "the operation stays";
    EXPECT_EQ(f.session.history().undoName(), "Usuń wyciągnięcie");
    EXPECT_EQ(f.controller->featureItems(), Texts{"1. Obrys"});
    EXPECT_EQ(f.closes, 0);

    f.platform.alerts.answers = {0};
    f.controller->remove();
    EXPECT_TRUE(extrudes(f.project()).empty());
    EXPECT_EQ(f.project().operations().size(), 1u) << "only the untagged operation of the first removal is left";
    EXPECT_EQ(f.closes, 1);
    f.session.undo();
    ASSERT_EQ(extrudes(f.project()).size(), 1u);
    EXPECT_EQ(extrudes(f.project()).front().id, first);
}

TEST(PartController, TheOperationIsCutWithTheMillShownEvenAfterTheLibraryChanged) {
    PartFixture f;
    const std::int64_t id = f.add("Kieszeń", "cut", 3, {"5"});
    f.open(id);
    EXPECT_EQ(f.infoLines().front(), "1. Kieszeń: Wycięcie (kieszeń) 3 mm, 1 kont. — bez operacji CAM");
    const std::vector<ToolEntry> mills = endMills(f.tools);
    ASSERT_GE(mills.size(), 2u);
    f.controller->chooseTool(1);
    // The library loses its first mill: the pop-up is refilled at the next reload, still on the same mill.
    f.tools.remove(mills[0].number);
    f.controller->reload();
    EXPECT_EQ(f.controller->toolIndex(), 0);
    EXPECT_EQ(f.controller->toolItems().front(), mills[1].label());
    f.controller->makeOperation();
    f.settle();
    EXPECT_EQ(f.session.history().undoName(), "Operacja z wyciągnięcia");
    const std::optional<Operation> operation = extrudeOperation(f.project(), id);
    ASSERT_TRUE(operation);
    EXPECT_EQ(text(operation->node(), "ToolNumber"), std::to_string(mills[1].number));
    EXPECT_EQ(f.infoLines().front(), "1. Kieszeń: Wycięcie (kieszeń) 3 mm, 1 kont. — operacja „Wyciągnięcie: Kieszeń”, Z -3");

    f.tools.replaceAll({});
    f.controller->reload();
    const std::string before = f.project().data();
    f.controller->makeOperation();
    EXPECT_EQ(f.errors(), Texts{std::string(ExtrudeForm::noEndMill)});
    EXPECT_EQ(f.project().data(), before);
}

TEST(PartController, StockFieldsApplyAsOneStepAndReturnAfterARefusal) {
    PartFixture f;
    f.add("Obrys", "outline", 3, {"1"});
    f.open();
    f.controller->thickness = "abc";
    f.controller->margin = "4";
    const std::string before = f.project().data();
    f.controller->applyStock();
    EXPECT_EQ(f.errors(), Texts{"Nieprawidłowa liczba: abc"});
    EXPECT_EQ(f.controller->thickness, "10");
    EXPECT_EQ(f.project().data(), before);

    f.controller->thickness = "12,5";
    f.controller->margin = "4";
    f.controller->applyStock();
    f.settle();
    EXPECT_EQ(f.session.history().undoName(), "Grubość materiału");
    EXPECT_EQ(stockSetup(f.project(), 10).thickness, 12.5);
    EXPECT_EQ(f.controller->margin, "4");
    EXPECT_EQ(f.infoLines().back(), "Materiał 68,027 × 48,034 × 12,5 mm. Podgląd gotowej części (bez promieni freza w narożach wewnętrznych).");
}

// "Zastosuj" and "Zastosuj materiał" with nothing changed change nothing: no undo step, no unsaved mark,
// the stock record where it was; a changed stock is one step.
TEST(PartController, ApplyingWithoutAChangeChangesNothing) {
    PartFixture f;
    ASSERT_TRUE(f.session.mutate("Materiał", [](Project& p) { setStock(p, 8, 4); }));
    f.add("Obrys", "outline", 3, {"1"}, true);
    f.session.project()->setChanged(false);
    f.open();
    const std::string before = f.project().data();
    const size_t steps = f.session.history().undoGroups();
    f.controller->applyStock();
    f.settle();
    f.controller->apply();
    f.settle();
    EXPECT_TRUE(f.errors().empty());
    EXPECT_EQ(f.project().data(), before);
    EXPECT_FALSE(f.project().changed());
    EXPECT_EQ(f.session.history().undoGroups(), steps);

    f.controller->thickness = "9";
    f.controller->applyStock();
    f.settle();
    EXPECT_EQ(f.session.history().undoName(), "Grubość materiału");
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    EXPECT_EQ(stockSetup(f.project(), 10), (StockSetup{9, 4}));
}

// With the display in inches the fields show rounded inch text: applied untouched they keep the stored
// depth, thickness and margin; a typed depth is read from what was typed.
TEST(PartController, FieldsLeftAsShownInInchesKeepTheStoredValues) {
    PartFixture f;
    f.add("Obrys", "outline", 3.1751, {"1"});
    ASSERT_TRUE(f.session.mutate("Materiał", [](Project& p) { setStock(p, 6.35001, 2.54001); }));
    const DisplayIn inches(DisplayUnit::inch);
    f.open();
    EXPECT_EQ(f.controller->depth, "0,125");
    const std::string before = f.project().data();
    f.controller->apply();
    f.settle();
    f.controller->applyStock();
    f.settle();
    EXPECT_EQ(f.project().data(), before);
    f.controller->depth = "0,12";
    f.controller->apply();
    f.settle();
    EXPECT_DOUBLE_EQ(extrudes(f.project()).front().depth, 0.12 * 25.4);
}

// The window stays open while the display unit changes, either way: its fields show the same lengths in
// the new unit, a value typed before the change keeps its length, and what is typed next is read in the
// unit the labels name.
TEST(PartController, FieldsFollowTheDisplayUnitBothWays) {
    struct Case {
        DisplayUnit from, to;
        Texts before;  // depth, thickness, margin as opened
        const char* typedThickness;
        Texts after;  // after the change
        const char* typedDepth;
        double depth, thickness;  // mm, applied
        const char* featureLine;  // after the change
        const char* stockLineEnd;
    };
    const Case cases[] = {
        {DisplayUnit::mm, DisplayUnit::inch, {"3,175", "6,35", "2,54"}, "7,62", {"0,125", "0,3", "0,1"}, "0,2", 5.08, 7.62,
         "1. Kieszeń: Wycięcie (kieszeń) 0,125 in, 1 kont. — bez operacji CAM", " × 0,25 in. "},
        {DisplayUnit::inch, DisplayUnit::mm, {"0,125", "0,25", "0,1"}, "0,3", {"3,175", "7,62", "2,54"}, "4", 4, 7.62,
         "1. Kieszeń: Wycięcie (kieszeń) 3,175 mm, 1 kont. — bez operacji CAM", " × 6,35 mm. "},
    };
    for (const Case& c : cases) {
        PartFixture f;
        f.add("Kieszeń", "cut", 3.1751, {"5"});
        ASSERT_TRUE(f.session.mutate("Materiał", [](Project& p) { setStock(p, 6.35001, 2.54001); }));
        const DisplayIn shown(c.from);
        f.open();
        EXPECT_EQ(f.controller->unit(), c.from);
        EXPECT_EQ((Texts{f.controller->depth, f.controller->thickness, f.controller->margin}), c.before);
        f.controller->thickness = c.typedThickness;
        int changes = 0;
        f.controller->changed = [&changes] { ++changes; };
        f.session.setDisplayUnit(c.to);
        EXPECT_EQ(f.controller->unit(), c.to);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ((Texts{f.controller->depth, f.controller->thickness, f.controller->margin}), c.after);
        // The info lines follow too, the stock line of the preview built before the change included.
        const Texts lines = f.infoLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.featureLine);
        EXPECT_NE(lines[1].find(c.stockLineEnd), std::string::npos) << lines[1];
        // The untouched margin keeps its value; the thickness typed before the change keeps its length.
        f.controller->applyStock();
        f.settle();
        EXPECT_EQ(stockSetup(f.project(), 10).margin, 2.54001);
        EXPECT_DOUBLE_EQ(stockSetup(f.project(), 10).thickness, c.thickness);
        f.controller->depth = c.typedDepth;
        f.controller->apply();
        f.settle();
        EXPECT_DOUBLE_EQ(extrudes(f.project()).front().depth, c.depth);
        f.controller->changed = nullptr;
    }
}

TEST(PartController, OnlyTheNewestPreviewIsShownAndAFailedOneLeavesTheView) {
    PartFixture f;
    const std::int64_t id = f.add("Obrys", "outline", 3, {"1"});
    f.open();
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.infoLines().back(), kStockLine);
    // Two reloads before the pool runs: the first build is superseded and never shown.
    f.controller->reload();
    f.controller->reload();
    EXPECT_TRUE(f.controller->building());
    f.settle();
    EXPECT_FALSE(f.controller->building());
    EXPECT_EQ(f.shown.size(), 2u);

    // The outline's contour is deleted elsewhere: the warning ends the info, the view keeps its part.
    ASSERT_TRUE(f.session.mutate("Usuń", [](Project& p) { p.removeShapes({"1"}); }));
    ASSERT_EQ(extrudes(f.project()).front().id, id);
    f.controller->reload();
    f.settle();
    EXPECT_EQ(f.shown.size(), 2u);
    EXPECT_EQ(f.infoLines().back(), "\u26A0\uFE0E Kontury wyciągnięć zostały usunięte.");

    // A close drops a build under way.
    f.controller->reload();
    f.controller->windowWillClose();
    f.settle();
    EXPECT_EQ(f.shown.size(), 2u);
}

// A new operation for a feature is test-generated on a copy of the document on the controller's worker
// while the window shows its sheet, nothing is stored meanwhile, and the edit follows on the main thread.
// Refused there (a hole narrower than the mill), the alert is the edit's as before and the document stays
// byte-identical; cancelled (the sheet's "Anuluj", the window closed) or overtaken by an edit, the check is
// dropped and nothing is added.
TEST(PartController, ANewOperationIsTestGeneratedOnAWorkerBehindTheSheet) {
    PartFixture f;
    const std::int64_t pocket = f.add("Kieszeń", "cut", 3, {"5"});
    std::string dot;
    ASSERT_TRUE(f.session.mutate("Kropka", [&](Project& p) { dot = p.addCircle(V(52, 32), 2); }));
    f.add("Otwór", "through", 3, {dot});
    f.open(pocket);
    Texts sheet;
    f.controller->checks.view = {[&](const std::string& text) { sheet.push_back("pokaż " + text); },
                                 [&] { sheet.push_back("ukryj"); }};
    const std::string shown = "pokaż Próbne generowanie ścieżek nowej operacji…";
    // Starts the check and holds what the document is while it runs and before its outcome is taken.
    const auto start = [&] {
        const std::string before = f.project().data();
        f.controller->makeOperation();
        EXPECT_TRUE(f.controller->checks.running());
        EXPECT_EQ(f.project().data(), before);
        f.controller->checks.waitForWorker();
        EXPECT_EQ(f.project().data(), before);
        return before;
    };

    std::string before = start();
    EXPECT_EQ(sheet, Texts{shown});
    EXPECT_FALSE(extrudeOperation(f.project(), pocket));
    f.settle();
    EXPECT_EQ(sheet, (Texts{shown, "ukryj"}));
    EXPECT_FALSE(f.controller->checks.running());
    ASSERT_TRUE(extrudeOperation(f.project(), pocket));
    EXPECT_EQ(f.session.history().undoName(), "Operacja z wyciągnięcia");
    EXPECT_EQ(f.infoLines().front(), "1. Kieszeń: Wycięcie (kieszeń) 3 mm, 1 kont. — operacja „Wyciągnięcie: Kieszeń”, Z -3");
    f.session.undo();
    EXPECT_EQ(f.project().data(), before);

    // Dropped: by the sheet's "Anuluj", by the window closing, by an edit made meanwhile.
    const std::vector<std::function<void()>> drops = {
        [&] { f.controller->checks.cancel(); },
        [&] { f.controller->windowWillClose(); },
        [&] { ASSERT_TRUE(f.session.mutate("Inna", [](Project& p) { (void)p.addCircle(V(5, 5), 1); })); },
    };
    for (size_t i = 0; i < drops.size(); ++i) {
        SCOPED_TRACE(i);
        f.controller->reload(pocket);
        sheet.clear();
        before = start();
        drops[i]();
        EXPECT_FALSE(f.controller->checks.running());
        const std::string after = f.project().data();
        f.settle();
        EXPECT_EQ(sheet, (Texts{shown, "ukryj"}));
        EXPECT_EQ(f.project().data(), after);
        EXPECT_FALSE(extrudeOperation(f.project(), pocket));
        EXPECT_TRUE(f.errors().empty());
    }

    f.controller->reload();
    f.controller->chooseFeature(1);
    ASSERT_EQ(f.controller->feature()->name, "Otwór");
    sheet.clear();
    before = start();
    f.settle();
    EXPECT_EQ(sheet, (Texts{shown, "ukryj"}));
    EXPECT_EQ(f.errors(), Texts{"Narzędzie nie mieści się w konturze #" + dot + "."});
    EXPECT_EQ(f.project().data(), before);
    EXPECT_EQ(f.session.history().undoName(), "Inna");
}

TEST(PartController, BecomingKeyReloadsOrClosesWhenNoFeatureIsLeft) {
    PartFixture f;
    f.add("Obrys", "outline", 3, {"1"});
    f.open();
    f.controller->name = "typed";
    f.controller->windowDidBecomeKey();
    f.settle();
    EXPECT_EQ(f.controller->name, "Obrys");
    EXPECT_EQ(f.closes, 0);
    // Undoing the only feature closes the window at once.
    f.session.undo();
    EXPECT_EQ(f.closes, 1);
}

// An open window shows what the document holds at once: after an undo or redo, an edit made elsewhere or
// another document, without being clicked; the drawing's selection stays. A refused edit (the document as
// it was) and a closed window follow nothing.
TEST(PartController, AnOpenWindowFollowsUndoRedoAndEditsAtOnce) {
    PartFixture f;
    ASSERT_TRUE(f.session.mutate("Materiał", [](Project& p) { setStock(p, 10, 5); }));
    const std::int64_t id = f.add("Obrys", "outline", 3, {"1"});
    f.open();
    f.controller->margin = "6";
    f.controller->applyStock();
    ASSERT_EQ(f.controller->margin, "6");
    f.settle();
    const size_t selections = f.selections.size();
    const struct {
        const char* what;
        std::function<void()> action;
        std::string margin, depth;
    } steps[] = {
        {"undo", [&] { f.session.undo(); }, "5", "3"},
        {"redo", [&] { f.session.redo(); }, "6", "3"},
        {"stock edited elsewhere", [&] { f.session.mutate("Materiał", [](Project& p) { setStock(p, 10, 7); }); }, "7", "3"},
        {"feature edited elsewhere",
         [&] {
             f.session.mutate("Wyciągnięcie", [&](Project& p) {
                 ExtrudeFeature feature = extrudes(p).front();
                 feature.depth = 4;
                 updateExtrude(p, feature, 10);
             });
         },
         "7", "4"},
        {"undo", [&] { f.session.undo(); }, "7", "3"},
    };
    for (const auto& step : steps) {
        f.controller->name = "typed";
        step.action();
        EXPECT_EQ(f.controller->margin, step.margin) << step.what;
        EXPECT_EQ(f.controller->depth, step.depth) << step.what;
        EXPECT_EQ(f.controller->name, "Obrys") << step.what;
        ASSERT_EQ(f.controller->featureIndex(), 0) << step.what;
        f.settle();
        EXPECT_EQ(f.selections.size(), selections) << step.what << ": the drawing's selection stays";
    }
    EXPECT_EQ(f.controller->feature()->id, id);

    // A refused edit leaves the document and the typed fields as they were.
    f.controller->margin = "9";
    EXPECT_FALSE(f.session.mutate("Błąd", [](Project& p) {
        setStock(p, 10, 1);
        throw CAMError("nie");
    }));
    EXPECT_EQ(f.controller->margin, "9");
    // A closed window follows nothing until it is opened again.
    f.controller->windowWillClose();
    f.session.undo();
    EXPECT_EQ(f.controller->margin, "9");
    EXPECT_EQ(f.closes, 0);
    f.settle();
}

// The camera is aimed at the first part, at the first part of another document, and at a part grown or
// shrunk beyond twice the size it was aimed at; other parts keep the user's view.
TEST(PartController, TheViewFramesTheFirstPartAnotherDocumentAndAPartOfAnotherSize) {
    PartFixture f;
    const std::int64_t square = f.add("Wyspa", "outline", 3, {"5"});
    f.open();
    f.controller->depth = "4";
    f.controller->apply();
    f.settle();
    f.session.undo();
    f.controller->reload();
    f.settle();
    EXPECT_EQ(f.framed, (std::vector<bool>{true, false, false})) << "an edit and its undo keep the view";
    // The plate is seven times the square's stock: the part no longer fits the view aimed at the square.
    f.add("Obrys", "outline", 3, {"1"});
    f.controller->reload(square);
    f.settle();
    EXPECT_EQ(f.framed.back(), true);
    f.controller->reload();
    f.settle();
    EXPECT_EQ(f.framed.back(), false);

    // Another document, though its part is the same size.
    f.session.project()->setChanged(false);
    f.openFile("Druga.cb", kPartPlate);
    f.add("Obrys", "outline", 3, {"1"});
    f.controller->windowDidBecomeKey();
    f.settle();
    EXPECT_EQ(f.framed.back(), true);
    EXPECT_EQ(f.framed.size(), 6u);
}

}  // namespace
}  // namespace qv::test
