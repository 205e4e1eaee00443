// Extruding the selected contours on a headless session: the form answered from the queue, the one edit
// with stock, feature and operation, its undo, the status line, the remembered tool and every refusal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SessionTestSupport.h"
#include "app/WorkerDialogs.h"
#include "app/ExtrudeCommands.h"
#include "cam/CreateOperation.h"
#include "document/ExtrudeMarker.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "threed/ExtrudeForm.h"
#include "threed/ExtrudeOperation.h"
#include "threed/ExtrudeTestSupport.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// A plate 60 × 40 (id 1), a circle Ø10 inside it (id 3) and an open line (id 4).
const std::string kExtrudePlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<circle id=\"3\" c=\"20,20,0\" d=\"10\"><mat m=\"Identity\"/></circle>"
    "<pline id=\"4\" Closed=\"false\"><mat m=\"Identity\"/><pts><p>70,0,0</p><p>80,5,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

struct ExtrudeFixture : SessionFixture {
    ToolLibrary library{folder / "narzedzia.json"};
    std::vector<std::int64_t> shown;  // features handed to the part window

    ExtrudeFixture() { openFile("Plyta.cb", kExtrudePlate); }
    explicit ExtrudeFixture(WorkerDialogs& dialogs) : SessionFixture(dialogs) {
        dialogs.mainThread = &platform.mainThread;
        openFile("Plyta.cb", kExtrudePlate);
    }

    std::optional<ExtrudeFeature> extrude(const std::set<std::string>& selected, std::optional<ModelDialogAnswer> answer) {
        platform.dialogs.answers.push_back(std::move(answer));
        return extrudeSelection(session, library, selected, [this](std::int64_t id) { shown.push_back(id); });
    }
    const Project& project() const { return *session.project(); }
    std::string errors() const {
        std::string out;
        for (const AlertRequest& alert : platform.alerts.shown) out += alert.informative + "|";
        return out;
    }
    size_t stockComments() const { return commentChildren(project().root(), ExtrudeMarker::stock).size(); }
};

// The status line translates whole, its kind and depth included, whatever the depth's decimals.
TEST(ExtrudeSelection, StatusLineInTheInterfaceLanguage) {
    const ExtrudeFeature cut{1, "Gniazdo", "cut", 6.5, {"1"}, std::nullopt};
    const ExtrudeFeature boss{2, "Wyspa B", "boss", 2, {"1"}, std::nullopt};
    const ExtrudeFeature through{3, "Otwór C", "through", 3, {"1"}, std::nullopt};
    const ExtrudeFeature outline{4, "Obrys D", "outline", 3, {"1"}, std::nullopt};
    const std::string statuses[] = {extrudeStatus(cut, true), extrudeStatus(boss, false), extrudeStatus(through, true),
                                    extrudeStatus(outline, false)};
    EXPECT_EQ(statuses[0], "Wyciągnięcie „Gniazdo”: Wycięcie (kieszeń) 6,5 mm + operacja CAM");
    EXPECT_EQ(statuses[1], "Wyciągnięcie „Wyspa B”: Wyspa (obniż otoczenie) 2 mm");
    EXPECT_EQ(statuses[2], "Wyciągnięcie „Otwór C”: Otwór przelotowy + operacja CAM");
    EXPECT_EQ(statuses[3], "Wyciągnięcie „Obrys D”: Obrys detalu (wytnij na zewnątrz)");
    const test::LanguageScope english("en");
    EXPECT_EQ(Loc::t(statuses[0]), "Extrusion “Gniazdo”: Cutout (pocket) 6,5 mm + CAM operation");
    EXPECT_EQ(Loc::t(statuses[1]), "Extrusion “Wyspa B”: Island (lower the surroundings) 2 mm");
    EXPECT_EQ(Loc::t(statuses[2]), "Extrusion “Otwór C”: Through hole + CAM operation");
    EXPECT_EQ(Loc::t(statuses[3]), "Extrusion “Obrys D”: Workpiece outline (cut outside)");
}

TEST(ExtrudeSelection, OneEditMakesStockFeatureAndOperationAndOneUndoTakesThemAll) {
    ExtrudeFixture f;
    const std::string before = f.project().data();
    const std::optional<ExtrudeFeature> made =
        f.extrude({"3", "1"}, ModelDialogAnswer{{"name", "  Kieszeń  "}, {"kind", "Wycięcie (kieszeń)"}});
    ASSERT_TRUE(made) << f.errors();
    EXPECT_EQ(f.platform.dialogs.shown, std::vector<std::string>{"Wyciągnięcie 2.5D: 2 kontury"});
    EXPECT_EQ(made->name, "Kieszeń");
    EXPECT_EQ(made->ids, (std::vector<std::string>{"1", "3"})) << "document order";
    EXPECT_EQ(extrudes(f.project()), std::vector<ExtrudeFeature>{*made});
    EXPECT_EQ(opParameter(f.project(), made->id, "TargetDepth"), "-3");
    EXPECT_EQ(f.project().operations().size(), 1u);
    EXPECT_EQ(f.stockComments(), 1u) << "the first extrusion stores the stock as shown";
    EXPECT_EQ(stockSetup(f.project(), 99).thickness, 10);
    EXPECT_EQ(f.session.status(), "Wyciągnięcie „Kieszeń”: Wycięcie (kieszeń) 3 mm + operacja CAM");
    EXPECT_EQ(f.shown, std::vector<std::int64_t>{made->id});
    EXPECT_EQ(f.settings.value(ExtrudeForm::toolSettingKey), nlohmann::json(1));
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Wyciągnięcie");

    f.session.undo();
    EXPECT_TRUE(extrudes(f.project()).empty());
    EXPECT_TRUE(f.project().operations().empty());
    EXPECT_EQ(f.stockComments(), 0u);
    EXPECT_EQ(f.project().data(), before);
}

TEST(ExtrudeSelection, FormStartsFromTheCircleTheStockAndTheRememberedMill) {
    ExtrudeFixture f;
    f.settings.setValue(ExtrudeForm::toolSettingKey, 2);
    ASSERT_TRUE(f.session.mutate("Grubość materiału", [](Project& p) { setStock(p, 2, 1); }));
    ASSERT_TRUE(f.extrude({"3"}, ModelDialogAnswer{}));
    const std::string& log = f.platform.dialogs.log.back();
    EXPECT_NE(log.find("kind=Otwór przelotowy | depth=2 | thickness=2 | operation=tak | tool=" +
                       f.library.tool(2)->label()),
              std::string::npos)
        << log;
    // An empty name is handed over as it is; the feature takes its default name.
    EXPECT_EQ(f.session.status(), "Wyciągnięcie „Wyciągnięcie”: Otwór przelotowy + operacja CAM");
    EXPECT_EQ(stockSetup(f.project(), 10), (StockSetup{2, 1}));
}

TEST(ExtrudeSelection, UnchangedThicknessLeavesTheStockCommentWhereItIs) {
    ExtrudeFixture f;
    ASSERT_TRUE(f.extrude({"1"}, ModelDialogAnswer{{"name", "Obrys"}, {"kind", "Obrys detalu (wytnij na zewnątrz)"},
                                                   {"operation", "nie"}}));
    EXPECT_EQ(f.session.status(), "Wyciągnięcie „Obrys”: Obrys detalu (wytnij na zewnątrz)");
    EXPECT_TRUE(f.project().operations().empty());
    EXPECT_FALSE(f.settings.contains(ExtrudeForm::toolSettingKey)) << "no tool, nothing remembered";
    ASSERT_TRUE(f.extrude({"3"}, ModelDialogAnswer{{"name", "Otwór"}}));
    // Still before the first feature's comment: it was not written again.
    const std::vector<xmlNode*> features = commentChildren(f.project().root(), ExtrudeMarker::feature);
    ASSERT_EQ(features.size(), 2u);
    const xmlNode* stock = commentChildren(f.project().root(), ExtrudeMarker::stock).front();
    bool stockFirst = false;
    for (const xmlNode* node = f.project().root()->children; node; node = node->next) {
        if (node == stock) stockFirst = true;
        if (node == features.front()) break;
    }
    EXPECT_TRUE(stockFirst);
    EXPECT_EQ(f.stockComments(), 1u);
}

TEST(ExtrudeSelection, RefusalsChangeNothing) {
    // Nothing selected: the message, no form.
    {
        ExtrudeFixture f;
        EXPECT_FALSE(extrudeSelection(f.session, f.library, {}));
        EXPECT_EQ(f.errors(), std::string(ExtrudeForm::emptySelection) + "|");
        EXPECT_TRUE(f.platform.dialogs.shown.empty());
    }
    // No flat end mill: the form refuses until the operation is switched off.
    {
        ExtrudeFixture f;
        f.library.replaceAll({sampleTool(8)});
        const std::string before = f.project().data();
        EXPECT_FALSE(f.extrude({"1"}, ModelDialogAnswer{}));
        EXPECT_EQ(f.platform.dialogs.refusals, std::vector<std::string>{std::string(ExtrudeForm::noEndMill)});
        EXPECT_EQ(f.project().data(), before);
        EXPECT_FALSE(f.session.history().canUndo());
        f.platform.dialogs.answers.push_back(ModelDialogAnswer{});
        ASSERT_TRUE(f.extrude({"1"}, ModelDialogAnswer{{"operation", "nie"}}));
        EXPECT_TRUE(f.project().operations().empty());
    }
    // Refused in the edit (a thickness the stock refuses, an open contour): the project as before, the
    // error shown, the tool still remembered, no status and no part window.
    for (const auto& [ids, answer, message] :
         std::vector<std::tuple<std::set<std::string>, ModelDialogAnswer, std::string>>{
             {{"1"}, {{"thickness", "2000"}, {"tool", ""}}, "Grubość materiału: od 0 do 1000 mm, margines ≥ 0."},
             {{"4"}, {{"tool", ""}}, ""}}) {
        ExtrudeFixture f;
        ModelDialogAnswer fields = answer;
        fields.back().second = f.library.tool(2)->label();
        const std::string before = f.project().data();
        const std::string status = f.session.status();
        EXPECT_FALSE(f.extrude(ids, fields));
        EXPECT_EQ(f.project().data(), before);
        EXPECT_FALSE(f.session.history().canUndo());
        EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
        if (!message.empty()) {
            EXPECT_EQ(f.errors(), message + "|");
        }
        EXPECT_EQ(f.settings.value(ExtrudeForm::toolSettingKey), nlohmann::json(2));
        EXPECT_EQ(f.session.status(), status);
        EXPECT_TRUE(f.shown.empty());
    }
    // An island whose cutter does not fit in the band of stock margin round it (3 mm at the least): named by
    // the band the user gave, not by the boundary the edit would have made.
    {
        ExtrudeFixture f;
        std::string plate = kExtrudePlate;
        plate.insert(plate.rfind("</CADFile>"), "<!--Quorvane.Stock.v1 thickness=10;margin=1-->");
        f.openFile("Plyta.cb", plate);
        const std::string before = f.project().data();
        const ModelDialogAnswer island{{"kind", ExtrudeFeature::label("boss")}, {"tool", f.library.tool(2)->label()}};
        EXPECT_FALSE(f.extrude({"3"}, island));
        EXPECT_EQ(f.project().data(), before);
        EXPECT_EQ(f.errors(), "Frez Ø6 mm nie mieści się w pasie 3 mm między wyspą a krawędzią obróbki (margines materiału). "
                              "Zwiększ margines materiału albo wybierz mniejszy frez.|");
    }
    // A name the project file could not hold as text, with or without an operation to name after it.
    for (const char* operation : {"tak", "nie"}) {
        ExtrudeFixture f;
        const std::string before = f.project().data();
        EXPECT_FALSE(f.extrude({"1"}, ModelDialogAnswer{{"name", "Obrys\x1b"}, {"operation", operation}}));
        EXPECT_EQ(f.project().data(), before);
        EXPECT_EQ(f.errors(), "Tekst zawiera znak niedozwolony w pliku projektu.|");
        EXPECT_TRUE(f.shown.empty());
    }
    // Cancelled: nothing at all.
    {
        ExtrudeFixture f;
        EXPECT_FALSE(f.extrude({"1"}, std::nullopt));
        EXPECT_FALSE(f.session.history().canUndo());
        EXPECT_TRUE(f.platform.alerts.shown.empty());
        EXPECT_FALSE(f.settings.contains(ExtrudeForm::toolSettingKey));
    }
}

// With an operation the extrusion is tried whole on a copy of the document on the dialog's worker, and
// nothing is stored while that runs. Refused there (an open line no profile follows), the alert is the one
// the edit gives without a worker, after the dialog, and the document stays byte-identical; cancelled,
// nothing at all; passed, stock, feature and operation are one edit. Without an operation there is nothing
// to try.
TEST(ExtrudeSelection, WithAnOperationTriedOnTheDialogsWorker) {
    std::string inPlace;
    {
        ExtrudeFixture f;
        EXPECT_FALSE(f.extrude({"4"}, ModelDialogAnswer{{"tool", f.library.tool(2)->label()}}));
        inPlace = f.errors();
    }
    ASSERT_FALSE(inPlace.empty());
    WorkerDialogs dialogs;
    ExtrudeFixture f(dialogs);
    const std::string before = f.project().data();
    std::vector<std::string> seen;  // the document while each check ran
    dialogs.duringCheck = [&] { seen.push_back(f.project().data()); };
    const std::string mill = f.library.tool(2)->label();

    dialogs.answers.push_back({{{"tool", mill}}});
    EXPECT_FALSE(extrudeSelection(f.session, f.library, {"4"}));
    EXPECT_EQ(dialogs.progress, std::vector<std::string>{"Próbne generowanie ścieżek nowej operacji…"});
    EXPECT_TRUE(dialogs.refusals.empty());
    EXPECT_EQ(f.errors(), inPlace);
    EXPECT_EQ(f.project().data(), before);
    EXPECT_FALSE(f.session.history().canUndo());

    dialogs.answers.push_back({{{"tool", mill}}, true});
    EXPECT_FALSE(extrudeSelection(f.session, f.library, {"1"}));
    EXPECT_EQ(dialogs.progress.size(), 2u);
    EXPECT_EQ(f.errors(), inPlace);
    EXPECT_EQ(f.project().data(), before);

    dialogs.answers.push_back({{{"name", "Obrys"}, {"kind", "Obrys detalu (wytnij na zewnątrz)"}, {"tool", mill}}});
    const std::optional<ExtrudeFeature> made = extrudeSelection(f.session, f.library, {"1"});
    ASSERT_TRUE(made) << f.errors();
    EXPECT_EQ(seen, std::vector<std::string>(3, before));
    EXPECT_EQ(f.project().operations().size(), 1u);
    EXPECT_EQ(f.stockComments(), 1u);
    EXPECT_EQ(f.session.status(), "Wyciągnięcie „Obrys”: Obrys detalu (wytnij na zewnątrz) + operacja CAM");
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
    f.session.undo();
    EXPECT_EQ(f.project().data(), before);

    dialogs.answers.push_back({{{"operation", "nie"}}});
    ASSERT_TRUE(extrudeSelection(f.session, f.library, {"3"}));
    EXPECT_EQ(dialogs.progress.size(), 3u);
}

// A project read with T1 as a 4 mm cutter: an extrusion cut with the library's T1 (3 mm) is refused naming
// both, and nothing of it is kept.
TEST(ExtrudeSelection, AMillWhoseNumberTheProjectCutsWithAnotherDiameterIsRefused) {
    ExtrudeFixture f;
    ASSERT_TRUE(f.session.mutate("Stary obrys", [](Project& project) {
        put(createOperation(project, "profile", {"1"}, {.diameter = 4, .tool = 1}, false, toolsOf({})).node(), "Name",
            "Stary obrys");
    }));
    const std::string before = f.project().data();
    EXPECT_FALSE(f.extrude({"3"}, ModelDialogAnswer{{"name", "Gniazdo"}}));
    EXPECT_EQ(f.errors(), "Operacja Wyciągnięcie: Gniazdo: T1 tnie już w projekcie frezem Ø4 mm („Stary obrys”); jeden "
                          "numer narzędzia to jeden frez.|");
    EXPECT_EQ(f.project().data(), before);
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
}

TEST(ExtrudeSelection, PartWindowNeedsAFeature) {
    ExtrudeFixture f;
    EXPECT_FALSE(partWindowAllowed(f.session));
    EXPECT_EQ(f.errors(), "Brak wyciągnięć. Zaznacz zamknięte kontury i użyj Rysowanie → Wyciągnięcie 2.5D…|");
    ASSERT_TRUE(f.extrude({"3"}, ModelDialogAnswer{}));
    EXPECT_TRUE(partWindowAllowed(f.session));
}

}  // namespace

}  // namespace qv::test
