// The 3D machining window without widgets: the form and its checks, library tools, the model list, the
// thickness it suggests, runs on the worker with their undo step, cancel and supersede, the report, the
// G-code and STL exports and removing a model, on headless services.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "TestSupport.h"
#include "document/Model3DMarker.h"
#include "document/StoredRecordTestSupport.h"
#include "app/Machining3DController.h"
#include "app/NCExport.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "document/DrawingNumber.h"
#include "nc/MachineProfile.h"
#include "nc/PostProcessor.h"
#include "nc/Rs274.h"
#include "platform/WorkerPool.h"
#include "threed/Machining3DWriter.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const std::string kWarning = "\u26A0\uFE0E ";

// The G-code of each program: what tells two runs' programs apart.
Texts codes(const std::vector<NCProgram>& programs) {
    Texts out;
    for (const NCProgram& program : programs) out.push_back(program.text);
    return out;
}

struct Machining3DFixture : SessionFixture {
    ReliefCache adding;   // models are checked on the way in here, so the controller's cache starts empty
    ReliefCache reliefs;  // the controller's
    ToolLibrary tools{folder / "narzedzia.json"};
    WorkerPool pool{1};
    std::unique_ptr<Machining3DController> controller;
    std::vector<std::pair<std::shared_ptr<const MeshBuffer>, bool>> shown;
    std::vector<std::vector<Move>> toolpaths;
    int closes = 0;

    Machining3DFixture() { openBlank(); }

    std::int64_t addGrid(const std::string& name, int nx, int ny, const std::function<float(int, int)>& height) {
        auto [bytes, params] = gridModel(nx, ny, height);
        return addModel3D(*session.project(), adding, "grid", name, bytes, params);
    }
    std::int64_t addFlat(const std::string& name, float z) {
        return addGrid(name, 30, 20, [z](int, int) { return z; });
    }
    std::int64_t addSTL(const std::string& name) {
        return addModel3D(*session.project(), adding, "stl", name, STLFile::binary(step()), test::stlParams());
    }
    void open(std::optional<std::int64_t> select = std::nullopt) {
        controller = std::make_unique<Machining3DController>(session, pool, &reliefs, &tools);
        controller->display = [this](std::shared_ptr<const MeshBuffer> mesh, bool frame) { shown.emplace_back(mesh, frame); };
        controller->toolpath = [this](std::vector<Move> moves) { toolpaths.push_back(std::move(moves)); };
        controller->close = [this] { ++closes; };
        controller->reloadModels(select);
        settle();
    }
    void settle() {
        if (!settleWorkers(pool, platform.mainThread, &reliefs)) FAIL() << "the workers never settled";
    }
    Machining3DForm& form() { return controller->form; }
    const std::string& info() { return controller->info(); }
};

TEST(Machining3DForm, StartsWithTheDefaultSettingsAndListsOnlyMillingTools) {
    const Machining3DForm form;
    const Texts fields = {form.rT,   form.rD,    form.down, form.rOver, form.allow, form.rF, form.rPl, form.rS,
                          form.ramp, form.fOver, form.xThr, form.xOver, form.clear, form.xT, form.thickness};
    EXPECT_EQ(fields, (Texts{"2", "6", "2", "2,7", "0,5", "1200", "300", "24000", "3", "0,3", "0,05", "0,1", "5", "10", ""}));
    EXPECT_FALSE(form.rough || form.finish || form.rest || form.roughBall || form.finishBall || form.inside);
    EXPECT_EQ(Machining3DForm::directionItems(), (Texts{"Wzdłuż X", "Wzdłuż Y", "X, potem Y (krzyżowo)"}));

    std::vector<ToolEntry> library = ToolLibrary::defaults();
    const std::vector<Machining3DToolItem> items =
        Machining3DForm::toolItems(ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(library)));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], (Machining3DToolItem{"— własne parametry —", 0}));
    std::vector<Machining3DToolItem> expected = {items[0]};
    for (const ToolEntry& tool : library)
        if (tool.profile == "EndMill" || tool.profile == "BallNose") expected.push_back({tool.label(), tool.number, tool.name});
    EXPECT_EQ(items, expected);
    EXPECT_LT(items.size(), library.size() + 1) << "the samples hold V cutters and drills, which are left out";
}

TEST(Machining3DForm, ReadsEveryValueBackAndRefusesBadNumbers) {
    Machining3DSettings odd;
    odd.roughing = false;
    odd.roughTool = 5;
    odd.roughDiameter = 6.35;
    odd.finishStepOver = 0.25;
    odd.direction = "XY";
    odd.stayInside = true;
    odd.rest = true;
    odd.restThreshold = 0.125;
    Machining3DForm form;
    form.show(odd);
    EXPECT_EQ(form.rD, "6,35");
    EXPECT_EQ(form.direction, 2);
    EXPECT_EQ(form.read(), odd);

    struct Case {
        std::string Machining3DForm::*field;
        std::string text;
        std::string message;  // empty: accepted
    };
    // The tool number names its pass and the text as typed.
    const auto toolRule = [](const std::string& pass, const std::string& text) {
        return pass + ", numer narzędzia: „" + text + "” — dozwolone: liczba całkowita od 0 do 9999.";
    };
    const Case cases[] = {
        {&Machining3DForm::rT, "3,0", ""},
        {&Machining3DForm::rT, " 0 ", ""},
        {&Machining3DForm::rT, "3,5", toolRule("Zgrubna", "3,5")},
        {&Machining3DForm::fT, "-1", toolRule("Wykańczająca", "-1")},
        {&Machining3DForm::xT, "10000", toolRule("Resztki", "10000")},
        {&Machining3DForm::rD, "", "Nieprawidłowa liczba: "},
        {&Machining3DForm::fF, "szybko", "Nieprawidłowa liczba: szybko"},
    };
    for (const Case& k : cases) {
        Machining3DForm f;
        f.rough = true;
        f.*k.field = k.text;
        std::string message;
        try {
            f.read();
        } catch (const CAMError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, k.message) << k.text;
    }
    Machining3DForm three;
    three.rough = true;
    three.rT = "3,0";
    EXPECT_EQ(three.read().roughTool, 3);
    // A value out of the record's range is refused by the record's own check.
    Machining3DForm zero;
    zero.rough = true;
    zero.rD = "0";
    EXPECT_THROW(zero.read(), CAMError);
}

// The form's fields meet the floors of the stored settings: a diameter, step, step-over or clearance of
// 0.0029 mm (written by G-code as none) and a spindle below 1 rpm are refused, 0.003 mm and 1 rpm taken.
TEST(Machining3DForm, FieldsMeetTheFloorsGCodeKeeps) {
    const std::map<std::string, std::string Machining3DForm::*> fields = {
        {"rD", &Machining3DForm::rD},       {"down", &Machining3DForm::down}, {"rOver", &Machining3DForm::rOver},
        {"fD", &Machining3DForm::fD},       {"fOver", &Machining3DForm::fOver}, {"clear", &Machining3DForm::clear},
        {"xD", &Machining3DForm::xD},       {"xOver", &Machining3DForm::xOver}, {"xDown", &Machining3DForm::xDown},
        {"rS", &Machining3DForm::rS},       {"fS", &Machining3DForm::fS},     {"xS", &Machining3DForm::xS}};
    for (const SettingsFloor& floor : machining3DFloors())
        for (const double value : {floor.refused, floor.accepted}) {
            Machining3DForm form;
            form.show(Machining3DSettings{.rest = floor.rest});
            for (const std::string& key : floor.keys) form.*fields.at(key) = drawingNumber(value, 4);
            std::string message;
            try {
                form.read();
            } catch (const CAMError& error) {
                message = error.what();
            }
            EXPECT_EQ(message, value == floor.refused ? floor.message : "") << floor.keys.front() << " " << value;
        }
}

// A stored value that did not read shows "?" and refuses the form with the key's name until it is typed
// anew (or filled from a library tool); the other fields show the record as stored.
TEST(Machining3DForm, StoredValuesThatDidNotReadShowAndRefuse) {
    Machining3DForm form;
    form.show(Machining3DSettings{.roughSpindle = std::nan(""), .finishTool = -1},
              {{"rS", "Nieprawidłowa liczba rS: nan."}, {"fT", "Nieprawidłowa liczba fT: x."}});
    EXPECT_EQ(form.rS, "?");
    EXPECT_EQ(form.fT, "?");
    EXPECT_EQ(form.rD, "6");
    EXPECT_EQ(thrownMessage([&] { form.read(); }), "Nieprawidłowa liczba rS: nan.");
    form.rS = "12000";
    EXPECT_EQ(thrownMessage([&] { form.read(); }), "Nieprawidłowa liczba fT: x.");
    ToolEntry ball{4, "Kulisty 3", "BallNose", 3, std::nullopt, 2, 1200, 300, 20000, 1, 0.1, ""};
    form.fill(Machining3DPass::finishing, ball);
    EXPECT_EQ(form.read().finishTool, 4);
    // A later record shows whole again.
    form.show(Machining3DSettings{});
    EXPECT_EQ(form.read(), Machining3DSettings{});
}

// The window refuses a stored record as the headless modes do, with the same words, for every key the
// reader reads; a direction that did not read leaves the pop-up without a choice until one is made. (A
// check box cannot show that its field did not read: it shows its default, which a run then uses.)
TEST(Machining3DForm, RefusesEveryStoredKeyAsTheHeadlessModesDo) {
    const std::string body = machining3DComment(Machining3DSettings{}, 1).substr(Model3DMarker::machining.size());
    std::vector<std::string> values = hostileFieldValues();
    values.insert(values.end(), {"0.0029999", "Q"});
    size_t compared = 0;
    for (const std::string& key : machining3DKeys())
        for (const std::string& value : values) {
            Project project = Project::blank();
            appendRootComment(project, std::string(Model3DMarker::machining) + withField(body, key, value));
            const std::string headless = thrownMessage([&] { machining3D(project, 1); });
            if (headless.empty() || headless.starts_with("Nieprawidłowe pole logiczne")) continue;
            const StoredMachining3D stored = storedMachining3D(project, 1);
            Machining3DForm form;
            form.show(stored.settings, stored.unread);
            EXPECT_EQ(thrownMessage([&] { form.read(); }), headless) << key << "=" << value;
            ++compared;
        }
    EXPECT_GT(compared, 100u);

    Project project = Project::blank();
    appendRootComment(project, std::string(Model3DMarker::machining) + withField(body, "dir", "Q"));
    const StoredMachining3D stored = storedMachining3D(project, 1);
    Machining3DForm form;
    form.show(stored.settings, stored.unread);
    EXPECT_EQ(form.direction, -1);
    form.direction = 1;
    EXPECT_EQ(form.read().direction, "Y");
    form.direction = -1;
    form.show(Machining3DSettings{});
    EXPECT_EQ(form.direction, 0);
    form.direction = -1;
    EXPECT_EQ(thrownMessage([&] { form.read(); }), "Wybierz kierunek przejść wykańczających.");
}

TEST(Machining3DForm, LibraryToolsFillOnlyTheirPass) {
    ToolEntry ball;
    ball.number = 12;
    ball.profile = "BallNose";
    ball.diameter = 6;
    ball.feed = 1800;
    ball.plunge = 400;
    ball.spindle = 18000;
    ball.depthPerPass = 1.5;
    ball.stepOver = 0.4;
    ToolEntry flat = ball;
    flat.profile = "EndMill";

    Machining3DForm form, expected;
    form.fill(Machining3DPass::finishing, ball);
    expected.fT = "12", expected.fD = "6", expected.finishBall = true, expected.fOver = "0,6";
    expected.fF = "1800", expected.fPl = "400", expected.fS = "18000";
    EXPECT_EQ(form, expected);
    form.fill(Machining3DPass::finishing, flat);
    EXPECT_EQ(form.fOver, "0,9");
    EXPECT_FALSE(form.finishBall);

    Machining3DForm rest, restExpected;
    rest.fill(Machining3DPass::rest, ball);
    restExpected.xT = "12", restExpected.xD = "6", restExpected.restBall = true, restExpected.xOver = "0,6";
    restExpected.xDown = "1,5", restExpected.xF = "1800", restExpected.xPl = "400", restExpected.xS = "18000";
    EXPECT_EQ(rest, restExpected);

    Machining3DForm rough;
    rough.fill(Machining3DPass::roughing, flat);
    EXPECT_EQ((Texts{rough.rT, rough.rD, rough.rOver, rough.down}), (Texts{"12", "6", "2,4", "1,5"}));
    EXPECT_EQ(rough.fOver, Machining3DForm().fOver);
}

TEST(Machining3DTexts, ModelLineAndSuggestedThickness) {
    Relief relief = grid(400, 300, 0.2, [](double x, double) { return x < 1 ? -12.5 : 0; });
    EXPECT_EQ(Machining3DTexts::modelLine(relief), "Model 80 × 60 mm, od Z -12,5 do Z 0, siatka 0,2 mm.");
    const std::pair<double, std::string> depths[] = {{-12.5, "14"}, {-3, "4"}, {0, "1"}, {-0.2, "2"}};
    for (const auto& [lowest, text] : depths)
        EXPECT_EQ(Machining3DTexts::defaultThickness(grid(3, 3, 1, [&, &lowest = lowest](double, double) { return lowest; })), text);
}

TEST(Machining3DTexts, ReportLines) {
    NCProgram flat;
    flat.toolProfile = "EndMill";
    flat.toolDiameter = 6;
    flat.toolNumber = 2;
    for (int i = 0; i < 950; ++i) flat.moves.push_back(Move{V(i % 2 ? 10 : 0, 0, -1), false, 2500.0, std::nullopt});
    NCProgram ball = flat;
    ball.toolProfile = "BallNose";
    ball.toolDiameter = 3;
    ball.toolNumber = 8;
    ball.moves.resize(10);
    StockHeightmap stock(0, 0, 10, 10, 0, -5, 4000);
    stock.cell = 0.5;

    Machining3DSettings settings;  // roughing and finishing on
    const std::string clean = Machining3DTexts::report({flat, ball}, settings, stock, {0.05, 0.25, 1.5});
    const std::string closing =
        "Czas bez przyspieszeń maszyny — realnie dłużej. Pozostałe po kulistym frezie grzbiety zależą od kroku bocznego.";
    EXPECT_EQ(clean, "Frez płaski D6 T2: 950 ruchów, ok. 4 min\n"
                     "Frez kulisty D3 T8: 10 ruchów, ok. " + drawingNumber(Machining3D::minutes(ball.moves), 0) + " min\n"
                     "Model nie jest podcięty (tolerancja 0,05 mm na siatce symulacji 0,5 mm).\n"
                     "Pozostało materiału ponad model: średnio 0,25 mm, maks. 1,5 mm.\n" + closing);

    settings.rest = true;
    stock.spoilboardDepth = 0.2;
    stock.rapidsInMaterial = 3;
    const std::string warned = Machining3DTexts::report({flat, ball}, settings, stock, {0.06, 0, 0});
    EXPECT_EQ(warned.substr(0, warned.find('\n')),
              "Resztki: poprzednie frezy niczego nie zostawiły powyżej progu — program resztek pominięty.");
    EXPECT_NE(warned.find("\n" + kWarning + "Podcięcie modelu do 0,06 mm (sprawdź narzędzie / siatkę).\n"), std::string::npos);
    EXPECT_NE(warned.find("\n" + kWarning + "Frez schodzi 0,2 mm poniżej spodu materiału.\n"), std::string::npos);
    EXPECT_NE(warned.find("\n" + kWarning + "3 szybkie ruchy G0 w materiale.\n"), std::string::npos);
    // Three programs: the rest pass ran, so no rest-skipped line.
    const std::string ran = Machining3DTexts::report({flat, ball, ball}, settings, stock, {0, 0, 0});
    EXPECT_EQ(ran.find("Resztki:"), std::string::npos);
    // No program without a tool: D0 T0.
    EXPECT_EQ(Machining3DTexts::report({NCProgram{}}, Machining3DSettings{}, stock, {}).rfind("Frez płaski D0 T0: 0 ruchów, ok.", 0), 0u);
}

TEST(Machining3DController, ListsModelsAndChoosesById) {
    Machining3DFixture f;
    f.addSTL("Pokrętło");
    addModel3D(*f.session.project(), f.adding, "image", "Logo", readAll(fs::path(QUORVANE_FIXTURES) / "ramp.png"),
               test::imageParams({{"width", "50"}}));
    f.addFlat("Płyta", -2);
    f.open(2);
    EXPECT_EQ(f.controller->modelItems(),
              (Texts{"Pokrętło · STL", "Logo · płaskorzeźba z obrazu", "Płyta · powierzchnia ze skryptu"}));
    EXPECT_EQ(f.controller->modelIndex(), 1);
    f.controller->reloadModels(3);
    EXPECT_EQ(f.controller->modelIndex(), 2);
    f.controller->reloadModels(99);
    EXPECT_EQ(f.controller->modelIndex(), 0);
    // Without an id the current model stays chosen.
    f.controller->chooseModel(1);
    f.settle();
    ASSERT_TRUE(f.session.mutate("Dodaj", [&f](Project& project) {
        auto [bytes, params] = gridModel(3, 3, [](int, int) { return -1.0f; });
        addModel3D(project, f.adding, "grid", "Nowy", bytes, params);
    }));
    f.controller->reloadModels();
    EXPECT_EQ(f.controller->modelItems().size(), 4u);
    EXPECT_EQ(f.controller->model()->name, "Logo");
}

// Edits, undo and redo that change the model list: the list on screen follows and keeps the chosen model,
// so a run always machines the model the list names.
TEST(Machining3DController, FollowsTheProjectsModelsByID) {
    Machining3DFixture f;
    f.addFlat("Pierwszy", -1);
    f.addFlat("Drugi", -2);
    const std::int64_t third = f.addFlat("Trzeci", -3);
    f.open(third);
    ASSERT_TRUE(f.session.mutate("Usuń", [](Project& project) { removeModel3D(project, 1); }));
    EXPECT_EQ(f.controller->modelItems().size(), 2u);
    EXPECT_EQ(f.controller->modelIndex(), 1);
    EXPECT_EQ(f.controller->model()->id, third);
    f.session.undo();
    EXPECT_EQ(f.controller->modelItems().size(), 3u);
    EXPECT_EQ(f.controller->model()->id, third);
    // A run under way when its model goes away stops.
    f.form().finish = false;
    f.controller->generate();
    ASSERT_TRUE(f.session.mutate("Usuń", [third](Project& project) { removeModel3D(project, third); }));
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.controller->model()->name, "Pierwszy");
    f.settle();
    EXPECT_TRUE(f.controller->programs().empty());
    EXPECT_TRUE(f.toolpaths.empty());
    // An edit that leaves no model closes the window.
    EXPECT_EQ(f.closes, 0);
    ASSERT_TRUE(f.session.mutate("Usuń", [](Project& project) { removeModel3D(project, 1); removeModel3D(project, 2); }));
    EXPECT_EQ(f.closes, 1);
}

// The relief of a model not yet cached is built off the main thread; the figures, the thickness and the
// view follow when it is ready.
TEST(Machining3DController, UncachedReliefsArePreparedThenShown) {
    Machining3DFixture f;
    const std::int64_t id = f.addGrid("Stopień", 40, 30, [](int ix, int) { return ix < 20 ? -12.5f : 0.0f; });
    f.controller = std::make_unique<Machining3DController>(f.session, f.pool, &f.reliefs, &f.tools);
    f.controller->display = [&f](std::shared_ptr<const MeshBuffer> mesh, bool frame) { f.shown.emplace_back(mesh, frame); };
    f.controller->reloadModels(id);
    // Nothing waits for the relief here: figures and view come only through the main thread's queue.
    EXPECT_TRUE(f.shown.empty());
    EXPECT_EQ(f.form().rT, "2");
    EXPECT_TRUE(f.form().rough && f.form().finish) << "the stored settings (defaults) are shown at once";
    EXPECT_EQ(f.info(), "");
    f.settle();
    EXPECT_EQ(f.info(), "Model 40 × 30 mm, od Z -12,5 do Z 0, siatka 1 mm.");
    EXPECT_EQ(f.form().thickness, "14");
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_TRUE(f.shown[0].second) << "a shown model frames the camera";
    // The block reaches from the thickness's depth to the top: 40 × 30 mm, Z −14 ... 0.
    EXPECT_NEAR(f.shown[0].first->min.z, -14, 1e-6);
    EXPECT_NEAR(f.shown[0].first->max.x - f.shown[0].first->min.x, 40, 1.01);
}

TEST(Machining3DController, SuggestsEachModelsThickness) {
    Machining3DFixture f;
    f.addFlat("A", -12.5);
    f.addFlat("B", -3);
    f.addFlat("C", 0);
    f.open(1);
    EXPECT_EQ(f.form().thickness, "14");
    f.controller->chooseModel(1);
    f.settle();
    EXPECT_EQ(f.form().thickness, "4");
    f.controller->chooseModel(2);
    f.settle();
    EXPECT_EQ(f.form().thickness, "1");
    // A thickness typed for a model stays with it through its run (an edit of the project), and is not
    // carried to the model chosen next.
    f.form().thickness = "7";
    f.form().finish = false;
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.form().thickness, "7");
    f.controller->chooseModel(0);
    f.settle();
    EXPECT_EQ(f.form().thickness, "14");
}

TEST(Machining3DController, RunStoresChangedSettingsAsOneUndoStepFirst) {
    Machining3DFixture f;
    const std::int64_t id = f.addFlat("Płyta", -2);
    f.open();
    const size_t steps = f.session.history().undoGroups();
    f.form().finish = false;  // differs from the stored defaults
    f.controller->generate();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    EXPECT_EQ(f.session.history().undoName(), "Ustawienia obróbki 3D");
    // Stored before the worker starts.
    EXPECT_FALSE(machining3D(*f.session.project(), id).finishing);
    EXPECT_TRUE(f.controller->running());
    EXPECT_EQ(f.info(), "Liczenie ścieżek 3D (opuszczanie narzędzia na model)…");
    f.settle();
    EXPECT_FALSE(f.controller->running());
    ASSERT_EQ(f.controller->programs().size(), 1u);
    EXPECT_EQ(f.info().rfind("Frez płaski D6 T2:", 0), 0u) << f.info();
    ASSERT_EQ(f.toolpaths.size(), 1u);
    EXPECT_EQ(f.toolpaths[0], f.controller->programs()[0].moves);
    ASSERT_EQ(f.shown.size(), 2u);
    EXPECT_FALSE(f.shown[1].second) << "a run's result keeps the user's view";

    // The same settings again: no step.
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    // The form shows what the run stored when the model is chosen again.
    f.controller->reloadModels();
    EXPECT_FALSE(f.form().finish);
}

TEST(Machining3DController, BadValuesAreReportedAndNothingRuns) {
    Machining3DFixture f;
    f.addFlat("Płyta", -2);
    f.open();
    const size_t steps = f.session.history().undoGroups();
    const std::pair<std::string, std::string> cases[] = {
        {"0", "Grubość materiału: od 0 do 1000 mm."},
        {"1000", "Grubość materiału: od 0 do 1000 mm."},
        {"", "Nieprawidłowa liczba: "},
    };
    for (const auto& [thickness, message] : cases) {
        f.form().thickness = thickness;
        f.form().finish = false;
        f.controller->generate();
        EXPECT_EQ(f.info(), kWarning + message) << thickness;
        EXPECT_FALSE(f.controller->running());
    }
    f.form().thickness = "5";
    f.form().rT = "3,5";
    f.controller->generate();
    EXPECT_EQ(f.info(), kWarning + "Zgrubna, numer narzędzia: „3,5” — dozwolone: liczba całkowita od 0 do 9999.");
    EXPECT_EQ(f.session.history().undoGroups(), steps);
    EXPECT_EQ(f.controller->generation(), 0u);
    f.form().rT = "2";
    f.form().thickness = "999,5";
    f.controller->generate();
    EXPECT_TRUE(f.controller->running());
    f.settle();
}

// Models the job cannot take (999.5 mm deep: the stock under it would be 1000.5 mm thick; so long that the
// window's stock block would need too large a grid) are refused by the run before any pass: the window
// says why and shows no toolpath nor stock.
TEST(Machining3DController, AModelTheJobCannotTakeIsRefusedBeforeAnyPass) {
    Machining3DFixture f;
    f.addFlat("Studnia", -999.5f);
    f.open();
    const std::size_t shown = f.shown.size();
    f.form().thickness = "5";
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.info(), kWarning + "Materiał pod modelem musiałby mieć 1000,5 mm grubości (model jest głęboki na 999,5 mm, "
                                   "do tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.");
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.shown.size(), shown);
    EXPECT_TRUE(f.toolpaths.empty());

    // A model of 2 × 2,000,000 cells of 1 mm: its finishing fits, the window's block of 900,000 cells does
    // not; refused before the finishing pass.
    f.controller->reloadModels(f.addGrid("Listwa", 2, 2'000'000, [](int, int) { return -1.0f; }));
    f.settle();
    f.form().rough = false;
    f.form().finish = true;
    f.form().fOver = "3";
    f.form().thickness = "5";
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.info(), kWarning + "Obszar symulacji przekracza limit komórek siatki materiału: materiał jest zbyt duży albo "
                                "zbyt wydłużony. Zmniejsz obszar materiału (wymiary albo margines).");
    EXPECT_TRUE(f.toolpaths.empty());
}

// A model whose stored settings hold a value that does not read is never run with a default in its
// place: the form shows "?" and the run is refused with the key's name; typed anew, the settings are
// stored whole and the run goes ahead.
TEST(Machining3DController, StoredSettingsThatDoNotReadAreRefusedUntilTyped) {
    Machining3DFixture f;
    const std::int64_t id = f.addFlat("Płyta", -2);
    appendRootComment(*f.session.project(), test::settingsRecord(id, "rS=nan;finish=0;rBall=x"));
    f.open();
    EXPECT_EQ(f.form().rS, "?");
    EXPECT_FALSE(f.form().finish);
    // A check box cannot show "?": a damaged on/off field shows its default and refuses the run, in the
    // record's order, until the box is set.
    EXPECT_FALSE(f.form().roughBall);
    const size_t steps = f.session.history().undoGroups();
    f.controller->generate();
    EXPECT_EQ(f.info(), kWarning + Model3DMarker::recordRefusal(Model3DMarker::machining, "Nieprawidłowe pole logiczne rBall."));
    EXPECT_FALSE(f.controller->running());
    f.form().setCheck(&Machining3DForm::roughBall, true);
    f.form().setCheck(&Machining3DForm::roughBall, false);
    f.controller->generate();
    EXPECT_EQ(f.info(), kWarning + Model3DMarker::recordRefusal(Model3DMarker::machining, "Nieprawidłowa liczba rS: nan."));
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.session.history().undoGroups(), steps);
    f.form().rS = "12000";
    f.controller->generate();
    EXPECT_TRUE(f.controller->running());
    f.settle();
    EXPECT_EQ(machining3D(*f.session.project(), id).roughSpindle, 12000);
    EXPECT_FALSE(machining3D(*f.session.project(), id).roughBall);
    ASSERT_EQ(f.controller->programs().size(), 1u);
    EXPECT_NE(f.controller->programs()[0].text.find("S12000 M3"), std::string::npos);
}

// A key given twice and a second record of the model refuse the run with the headless modes' words, and
// nothing is stored or run.
TEST(Machining3DController, AKeyGivenTwiceOrASecondRecordIsRefusedAsHeadless) {
    for (const bool secondRecord : {false, true}) {
        Machining3DFixture f;
        const std::int64_t id = f.addFlat("Płyta", -2);
        const std::string model = std::to_string(id);
        Project& project = *f.session.project();
        appendRootComment(project, test::settingsRecord(id, "allow=0.5") + (secondRecord ? "" : ";allow=0.25"));
        if (secondRecord) appendRootComment(project, test::settingsRecord(id, "allow=0.25"));
        const std::string message = secondRecord ? Model3DMarker::repeatedRecordMessage("model", model)
                                                 : Model3DMarker::repeatedKeyMessage(Model3DMarker::machining, "allow");
        EXPECT_EQ(thrownMessage([&] { machining3D(project, id); }), message);
        f.open();
        const size_t steps = f.session.history().undoGroups();
        f.controller->generate();
        EXPECT_EQ(f.info(), kWarning + message) << secondRecord;
        EXPECT_FALSE(f.controller->running());
        EXPECT_EQ(f.session.history().undoGroups(), steps);
    }
}

TEST(Machining3DController, CancelCloseAndASecondRunDropTheirResults) {
    Machining3DFixture f;
    f.addFlat("Płyta", -2);
    f.open();
    f.form().finish = false;
    f.controller->generate();
    f.settle();
    const Texts first = codes(f.controller->programs());
    ASSERT_EQ(first.size(), 1u);
    const size_t views = f.shown.size();

    // Cancelled: the message, the previous programs and view stay.
    f.form().finish = true;
    f.controller->generate();
    f.controller->cancel();
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.info(), kWarning + "Przerwano.");
    f.settle();
    EXPECT_EQ(f.info(), kWarning + "Przerwano.");
    EXPECT_EQ(codes(f.controller->programs()), first);
    EXPECT_EQ(f.shown.size(), views);
    EXPECT_EQ(f.toolpaths.size(), 1u);

    // Closed during the run: nothing arrives.
    f.controller->generate();
    f.controller->windowWillClose();
    EXPECT_FALSE(f.controller->running());
    f.settle();
    EXPECT_EQ(codes(f.controller->programs()), first);
    EXPECT_EQ(f.toolpaths.size(), 1u);

    // Two runs in a row: only the second's result, once.
    f.controller->generate();
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.toolpaths.size(), 2u);
    EXPECT_EQ(f.controller->programs().size(), 2u);
    EXPECT_FALSE(f.controller->running());
}

// On a flat model nothing is left for the rest pass: two programs and the report says why.
TEST(Machining3DController, RestSkippedWhenNothingIsLeft) {
    Machining3DFixture f;
    f.addFlat("Płyta", -1);
    f.open();
    f.form().rest = true;
    // A flat finishing cutter under a number the library does not give its ball nose.
    f.form().fT = "42";
    f.form().finishBall = false;
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.controller->programs().size(), 2u);
    EXPECT_EQ(f.info().substr(0, f.info().find('\n')),
              "Resztki: poprzednie frezy niczego nie zostawiły powyżej progu — program resztek pominięty.");
}

// The window opened on a model without settings shows the defaults; where the user's library gives their
// roughing number (T2) another cutter, the run is refused naming the pass, both cutters and what to do, and
// nothing is stored or computed.
TEST(Machining3DController, DefaultSettingsUnderALibraryNumberWithAnotherCutterAreRefused) {
    Machining3DFixture f;
    std::vector<ToolEntry> library = ToolLibrary::defaults();
    for (ToolEntry& tool : library)
        if (tool.number == 2) tool = {2, "Kulisty 6 mm", "BallNose", 6, std::nullopt, 2, 1500, 300, 24000, 1, 0.1, ""};
    f.tools.replaceAll(library);
    f.addFlat("Płyta", -2);
    f.open();
    const std::string before = f.session.project()->data();
    f.form().thickness = "5";
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.info(), kWarning + "Zgrubna: T2 w bibliotece narzędzi: frez kulisty Ø6 mm („Kulisty 6 mm”); przejście: "
                                   "frez płaski Ø6 mm. Wybierz przejściu narzędzie z listy „Narzędzie:” albo wpisz "
                                   "numer, którego biblioteka nie ma.");
    EXPECT_TRUE(f.controller->programs().empty());
    EXPECT_EQ(f.session.project()->data(), before);
}

// Tool 0 changes no tool: a pass typed as tool 0 after the roughing's 6 mm flat T2 is refused naming the pass,
// both programs and both cutters, and nothing is stored or computed; tool 0 for the roughing's own cutter runs.
TEST(Machining3DController, APassForToolZeroAfterAnotherCutterIsRefused) {
    Machining3DFixture f;
    const std::int64_t id = f.addFlat("Płyta", -2);
    f.open();
    const std::string before = f.session.project()->data();
    f.form().thickness = "5";
    f.form().finish = true;
    f.form().fT = "0";
    f.form().fD = "2";
    f.form().finishBall = true;
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.info(), kWarning + "Wykańczająca: T0 nie zmienia narzędzia, więc obróbka wykańczająca modelu „Płyta” tnie "
                                   "frezem, który zostawia obróbka zgrubna modelu „Płyta” (T2: Ø6 mm), a jej ścieżki "
                                   "policzono dla innego frezu (T0: Ø2 mm). Nadaj temu frezowi własny numer narzędzia.");
    EXPECT_TRUE(f.controller->programs().empty());
    EXPECT_EQ(f.controller->generation(), 0u);
    EXPECT_EQ(f.session.project()->data(), before);

    f.form().fD = "6";
    f.form().finishBall = false;
    f.controller->generate();
    f.settle();
    EXPECT_EQ(f.controller->programs().size(), 2u) << f.info();
    EXPECT_EQ(machining3D(*f.session.project(), id).finishTool, 0);
}

TEST(Machining3DController, SavesGCodeOfOneOrSeveralPrograms) {
    Machining3DFixture f;
    f.addGrid("Pokrętło", 30, 30, [](int ix, int iy) { return -0.1f * static_cast<float>(std::abs(ix - 15) + std::abs(iy - 15)); });
    f.open();
    f.controller->saveNC();
    EXPECT_EQ(f.info(), kWarning + "Najpierw wygeneruj ścieżki.");
    EXPECT_TRUE(f.platform.panels.saveShown.empty());

    // One program is saved as it is: the same bytes as exporting it directly.
    f.form().finish = false;
    f.controller->generate();
    f.settle();
    ASSERT_EQ(f.controller->programs().size(), 1u);
    f.platform.panels.saveAnswers = {f.folder / "raz.nc", f.folder / "wprost.nc"};
    f.controller->saveNC();
    ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "Pokrętło-3D.nc");
    exportNC(f.session, f.controller->programs()[0], "wprost.nc");
    EXPECT_EQ(readAll(f.folder / "raz.nc"), readAll(f.folder / "wprost.nc"));

    // Roughing and finishing with one tool number (one the library lacks) but two diameters: one program
    // with manual changes.
    f.form().finish = true;
    f.form().rT = "42";
    f.form().fT = "42";
    f.controller->generate();
    f.settle();
    ASSERT_EQ(f.controller->programs().size(), 2u);
    f.platform.panels.saveAnswers = {f.folder / "dwa.nc"};
    f.controller->saveNC();
    const std::string both = readAll(f.folder / "dwa.nc");
    EXPECT_NE(both.find("M0"), std::string::npos) << both.substr(0, 400);
    if (const std::optional<fs::path> rs274 = findRs274()) {
        EXPECT_EQ(runRs274(*rs274, f.folder.path(), "check", both).complaint, "");
    } else {
        ADD_FAILURE() << kMissingRs274;
    }
}

// The warnings before saving, each alert's text; every alert is answered "Anuluj", so nothing is saved.
Texts saveWarnings(Machining3DFixture& f) {
    f.platform.alerts.shown.clear();
    f.platform.alerts.defaultAnswer = 1;
    f.controller->saveNC();
    Texts out;
    for (const AlertRequest& alert : f.platform.alerts.shown) out.push_back(alert.informative);
    return out;
}

bool mentions(const Texts& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Saving judges the depth by the thickness of the run that made the programs, not the project's stock
// (10 mm here): a finisher at Z −10.5 is 4.5 mm under 6 mm of stock, and Z −12 is within 13 mm.
TEST(Machining3DController, SaveChecksTheDepthAgainstTheRunsThickness) {
    Machining3DFixture f;
    f.addFlat("Płyta", -10.5f);
    f.addFlat("Głęboka", -12);
    f.open();
    struct Case {
        int model;
        const char* thickness;
        bool warns;
    };
    for (const Case& c : {Case{0, "6", true}, Case{1, "13", false}, Case{1, "10", true}}) {
        f.controller->chooseModel(c.model);
        f.settle();
        f.form().rough = false;
        f.form().thickness = c.thickness;
        f.controller->generate();
        f.settle();
        ASSERT_EQ(f.controller->programs().size(), 1u) << f.info();
        const Texts warnings = saveWarnings(f);
        const std::string said = warnings.empty() ? "" : warnings[0];
        if (c.warns)
            EXPECT_TRUE(mentions(warnings, "ponad 1 mm poniżej spodu materiału (grubość " + std::string(c.thickness) + " mm)"))
                << c.thickness << ": " << said;
        else
            EXPECT_FALSE(mentions(warnings, "poniżej spodu materiału")) << c.thickness << ": " << said;
    }
}

// A groove in a floor at Z −2: the rest pass hops low between its runs, below Z 0 where the finisher has
// already cleared the stock. The run's simulation finds no rapid in material, and saving agrees with it.
TEST(Machining3DController, SaveJudgesRapidsByTheRunsSimulation) {
    Machining3DFixture f;
    auto [bytes, params] = gridModel(600, 400, [](int ix, int) { return std::abs((ix + 0.5) * 0.05 - 15) < 0.6 ? -3.5f : -2.0f; });
    params["cell"] = "0.05";
    addModel3D(*f.session.project(), f.adding, "grid", "Rowek", bytes, params);
    f.open();
    f.form().rough = false;
    f.form().rest = true;
    f.form().xDown = "0.5";
    f.form().thickness = "5";
    f.controller->generate();
    f.settle();
    ASSERT_EQ(f.controller->programs().size(), 2u) << f.info();
    EXPECT_EQ(f.info().find("G0 w materiale"), std::string::npos) << f.info();
    // Judged by Z alone the rest program's hops would count as rapids through material.
    const std::vector<std::string> byDepth =
        PostProcessor::check(f.controller->programs()[1], MachineProfile::load(f.session.settings()), 5);
    ASSERT_TRUE(mentions(byDepth, "G0 w materiale")) << "the rest pass never hops below Z 0";
    EXPECT_FALSE(mentions(saveWarnings(f), "G0 w materiale"));
}

TEST(Machining3DController, ExportsTheReliefAsAClosedSTL) {
    Machining3DFixture f;
    f.addGrid("Pokrętło", 30, 30, [](int ix, int iy) { return -0.1f * static_cast<float>(std::abs(ix - 15) + std::abs(iy - 15)); });
    f.open();
    const fs::path file = f.folder / "Pokrętło-model.stl";
    f.platform.panels.saveAnswers = {file};
    f.controller->exportResultSTL();
    f.settle();
    ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "Pokrętło-model.stl");
    EXPECT_EQ(f.platform.panels.saveShown[0].extensions, Texts{"stl"});
    EXPECT_EQ(f.platform.panels.saveShown[0].message,
              "Zapisuje model widziany z góry (mapa wysokości z podstawą) — np. do druku 3D lub sprawdzenia.");
    EXPECT_EQ(f.session.status(), "Zapisano STL: Pokrętło-model.stl");
    const std::string bytes = readAll(file);
    const Relief relief = *f.reliefs.relief(*f.controller->model());
    EXPECT_EQ(bytes, STLFile::binary(relief.triangles(relief.lowest() - 1)));
    if (std::system("command -v admesh >/dev/null 2>&1") == 0) {
        const std::string command = "admesh '" + file.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
        EXPECT_NE(out.find("Number of parts       :     1"), std::string::npos) << out;
        EXPECT_NE(out.find("Backwards edges       :     0"), std::string::npos) << out;
    } else {
        ADD_FAILURE() << "MISSING ORACLE: admesh (Debian package admesh) is not installed";
    }

    // A file that cannot be written: the error alert, the status unchanged.
    writeAll(f.folder / "plik", "x");
    f.platform.panels.saveAnswers = {f.folder / "plik" / "model.stl"};
    f.session.setStatus("");
    f.controller->exportResultSTL();
    f.settle();
    ASSERT_FALSE(f.platform.alerts.shown.empty());
    EXPECT_EQ(f.platform.alerts.shown.back().informative.rfind("Nie można zapisać pliku: ", 0), 0u)
        << f.platform.alerts.shown.back().informative;
    EXPECT_EQ(f.session.status(), "");
}

TEST(Machining3DController, RemovesAModelAfterAskingAndUndoBringsItBack) {
    Machining3DFixture f;
    f.addFlat("Pierwszy", -1);
    f.addFlat("Pokrętło", -2);
    f.addFlat("Trzeci", -3);
    f.open(2);
    f.platform.alerts.answers = {1};
    f.controller->removeModel();
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    const AlertRequest& question = f.platform.alerts.shown[0];
    EXPECT_EQ(question.message, "Usunąć model „Pokrętło” z projektu?");
    EXPECT_EQ(question.informative, "Usuwa model 3D i jego ustawienia obróbki. Można cofnąć (Ctrl+Z).");
    EXPECT_EQ(question.buttons, (Texts{"Usuń", "Anuluj"}));
    EXPECT_EQ(f.controller->models().size(), 3u);

    // Removed: the model that followed is chosen.
    f.platform.alerts.answers = {0};
    f.controller->removeModel();
    EXPECT_EQ(f.session.history().undoName(), "Usuń model 3D");
    EXPECT_EQ(f.controller->modelItems(), (Texts{"Pierwszy · powierzchnia ze skryptu", "Trzeci · powierzchnia ze skryptu"}));
    EXPECT_EQ(f.controller->model()->name, "Trzeci");

    // The only model with its stored settings: removing it closes the window; undo brings both back.
    Machining3DFixture g;
    const std::int64_t id = g.addFlat("Sam", -1);
    g.open();
    g.form().inside = true;
    g.form().finish = false;
    g.controller->generate();
    g.settle();
    g.platform.alerts.answers = {0};
    g.controller->removeModel();
    EXPECT_EQ(g.closes, 1);
    EXPECT_TRUE(models3D(*g.session.project()).empty());
    g.session.undo();
    ASSERT_EQ(models3D(*g.session.project()).size(), 1u);
    EXPECT_TRUE(machining3D(*g.session.project(), id).stayInside);
}

// The tool pop-ups follow the library at every reload and keep the tool each had chosen.
TEST(Machining3DController, ToolPopupsFollowTheLibraryAndKeepTheirTool) {
    Machining3DFixture f;
    f.addFlat("Płyta", -1);
    f.open();
    const std::vector<Machining3DToolItem> items = f.controller->toolItems();
    ASSERT_GT(items.size(), 2u);
    const Machining3DToolItem chosen = items[2];
    Machining3DForm before = f.form();
    f.controller->chooseTool(Machining3DPass::finishing, 0);
    before.finishTool = 0;
    EXPECT_EQ(f.form(), before) << "own parameters change no field";
    f.controller->chooseTool(Machining3DPass::finishing, 2);
    EXPECT_EQ(f.form().fT, std::to_string(chosen.number));

    // The entry before it leaves the library: the chosen tool moves up one place.
    f.tools.remove(items[1].number);
    f.controller->reloadModels();
    const std::vector<Machining3DToolItem>& now = f.controller->toolItems();
    ASSERT_EQ(now.size(), items.size() - 1);
    EXPECT_EQ(now[static_cast<size_t>(f.form().finishTool)], chosen);
}

// The tool pop-ups follow the chosen model: each names the library tool the model's own settings were
// filled from, and own parameters when its fields are not that tool's.
// The form shows the chosen model's settings as stored: an undo or redo of the run's settings shows the
// settings it brought back at once, tool pop-ups included, while the form's own run leaves it as typed.
TEST(Machining3DController, FormFollowsUndoAndRedoOfTheSettings) {
    Machining3DFixture f;
    const std::int64_t id = f.addFlat("Płyta", -2);
    f.open();
    ASSERT_GT(f.controller->toolItems().size(), 2u);
    const Machining3DForm stored = f.form();
    f.controller->chooseTool(Machining3DPass::finishing, 2);
    f.form().rough = false;
    f.form().down = "1.5";
    const Machining3DForm typed = f.form();
    f.controller->generate();
    EXPECT_EQ(f.form().down, "1.5") << "the run leaves the form as typed";
    f.settle();
    ASSERT_FALSE(machining3D(*f.session.project(), id).roughing);

    f.session.undo();
    EXPECT_TRUE(f.form().rough);
    EXPECT_EQ(f.form().down, stored.down);
    EXPECT_EQ(f.form().fT, stored.fT);
    EXPECT_EQ(f.form().finishTool, stored.finishTool);
    f.settle();
    f.session.redo();
    EXPECT_FALSE(f.form().rough);
    EXPECT_EQ(f.form().fT, typed.fT);
    EXPECT_EQ(f.form().finishTool, 2);
    f.settle();
    EXPECT_EQ(f.closes, 0);
}

TEST(Machining3DController, ToolPopupsFollowTheChosenModel) {
    Machining3DFixture f;
    f.addFlat("A", -1);
    f.addFlat("B", -2);
    f.open(1);
    const std::vector<Machining3DToolItem> items = f.controller->toolItems();
    ASSERT_GT(items.size(), 2u);
    f.controller->chooseTool(Machining3DPass::finishing, 2);
    f.form().rough = false;
    f.controller->generate();
    f.settle();
    ASSERT_FALSE(f.controller->programs().empty()) << f.info();

    f.controller->chooseModel(1);
    f.settle();
    EXPECT_EQ(f.form().fT, "8") << "B shows its own (default) settings";
    const auto names = [&f](int chosen, const std::string& number) {
        return chosen == 0 || std::to_string(f.controller->toolItems()[static_cast<size_t>(chosen)].number) == number;
    };
    EXPECT_TRUE(names(f.form().finishTool, f.form().fT)) << f.form().finishTool;
    EXPECT_TRUE(names(f.form().roughTool, f.form().rT)) << f.form().roughTool;
    EXPECT_TRUE(names(f.form().restTool, f.form().xT)) << f.form().restTool;
    if (f.form().finishTool != 0) {
        Machining3DForm filled = f.form();
        filled.fill(Machining3DPass::finishing, *f.tools.tool(std::stoll(f.form().fT)));
        EXPECT_EQ(filled, f.form()) << "a library entry is named only for exactly its values";
    }

    // Back on A: the tool its run stored.
    f.controller->chooseModel(0);
    f.settle();
    EXPECT_EQ(f.form().finishTool, 2);
    EXPECT_EQ(f.form().fT, std::to_string(items[2].number));
}

}  // namespace
}  // namespace qv::test
