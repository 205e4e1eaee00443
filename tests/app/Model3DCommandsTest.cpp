// Showing a model just added and opening the 3D machining window, on headless services: the size text,
// ids that change nothing, grids built off the main thread, and the import offer of a project without models.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/Model3DCommands.h"
#include "app/SessionTestSupport.h"
#include "document/Model3DMarker.h"
#include "document/Xml.h"
#include "canvas/ModelFixtures.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {
namespace {

using Texts = std::vector<std::string>;

TEST(Model3DCommands, SizeTextInDrawingNumbers) {
    Relief relief;
    relief.minX = 5;
    relief.minY = -3;
    relief.cell = 0.25;
    relief.nx = 480;
    relief.ny = 320;
    relief.z.assign(480 * 320, -2.0f);
    relief.z.front() = 0;
    relief.z.back() = -12.5f;
    ReliefModel model;
    model.name = "Pokrywa";
    EXPECT_EQ(Model3DCommands::sizeText(model, relief), "Model 3D „Pokrywa”: 120 × 80 × 12,5 mm, siatka 0,25 mm");
}

struct Commands : ::testing::Test, SessionFixture {
    ReliefCache adding;   // where models are checked on the way in
    ReliefCache reliefs;  // the commands'
    WorkerPool pool{1};
    Model3DCommands commands{session, reliefs, pool};
    Texts calls;

    Commands() {
        openBlank();
        commands.hooks.fitCanvas = [this] { calls.push_back("fit"); };
        commands.hooks.showWindow = [this](std::optional<std::int64_t> model) {
            calls.push_back("window " + (model ? std::to_string(*model) : std::string("-")));
        };
        commands.hooks.importSTL = [this] { calls.push_back("import STL"); };
        commands.hooks.importRelief = [this] { calls.push_back("import image"); };
    }
    // The "Pokrywa" grid: 480 × 320 cells of 0.25 mm, 12.5 mm deep.
    std::int64_t addLid(ReliefCache& cache) {
        auto [bytes, params] =
            storedGridModel(480, 320, "0.25", [](int c, int r) { return c == 0 && r == 0 ? -12.5f : 0.0f; });
        return addModel3D(*session.project(), cache, "grid", "Pokrywa", bytes, params);
    }
    // Lets the pool finish and runs what it handed back.
    void settle() {
        std::promise<void> done;
        pool.submit([&done] { done.set_value(); });
        done.get_future().wait();
        platform.mainThread.drain();
    }
};

TEST_F(Commands, ShowsACachedModelAtOnceAndUnknownIdsChangeNothing) {
    const std::int64_t id = addLid(reliefs);
    const std::string before = session.status();
    for (const std::int64_t unknown : {std::int64_t(0), std::int64_t(-1), id + 1}) {
        commands.showModel3D(unknown);
        settle();
        EXPECT_TRUE(calls.empty()) << unknown;
        EXPECT_EQ(session.status(), before) << unknown;
    }
    commands.showModel3D(id);
    EXPECT_EQ(calls, (Texts{"fit", "window " + std::to_string(id)}));
    EXPECT_EQ(session.status(), "Model 3D „Pokrywa”: 120 × 80 × 12,5 mm, siatka 0,25 mm");
    EXPECT_TRUE(platform.alerts.shown.empty());
}

TEST_F(Commands, AGridNotCachedIsBuiltOnThePoolThenShownIfTheModelIsStillThere) {
    const std::int64_t id = addLid(adding);
    commands.showModel3D(id);
    EXPECT_TRUE(calls.empty());  // nothing on the main thread before the grid is back
    settle();
    EXPECT_EQ(calls, (Texts{"fit", "window " + std::to_string(id)}));
    EXPECT_TRUE(reliefs.cached(models3D(*session.project()).front()));

    // Removed while its grid was built: nothing. A grid that cannot be built: nothing either.
    calls.clear();
    session.setStatus("");
    auto [bytes, params] = storedGridModel(3, 3, "1", [](int, int) { return 0.0f; });
    const std::int64_t second = addModel3D(*session.project(), adding, "grid", "B", bytes, params);
    commands.showModel3D(second);
    removeModel3D(*session.project(), second);
    settle();
    appendBrokenModel(*session.project(), 7, "Zla");
    commands.showModel3D(7);
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(session.status(), "");
}

TEST_F(Commands, OpensTheWindowOnAModelOrOffersTheImports) {
    const struct {
        int answer;
        Texts calls;
    } answers[] = {{0, {"import STL"}}, {1, {"import image"}}, {2, {}}, {-1, {}}};
    for (const auto& a : answers) {
        calls.clear();
        platform.alerts.answers = {a.answer};
        commands.openMachining3D(std::nullopt);
        EXPECT_EQ(calls, a.calls) << a.answer;
    }
    ASSERT_EQ(platform.alerts.shown.size(), 4u);
    const AlertRequest& alert = platform.alerts.shown.front();
    EXPECT_EQ(alert.message, "Brak modelu 3D");
    EXPECT_EQ(alert.informative, "Najpierw zaimportuj model STL albo utwórz płaskorzeźbę z obrazu (menu Plik).");
    EXPECT_EQ(alert.buttons, (Texts{"Importuj STL…", "Obraz → płaskorzeźba…", "Anuluj"}));

    const std::int64_t id = addLid(adding);
    calls.clear();
    commands.openMachining3D(std::nullopt);
    commands.openMachining3D(id);
    EXPECT_EQ(calls, (Texts{"window -", "window " + std::to_string(id)}));
    EXPECT_EQ(platform.alerts.shown.size(), 4u);

    // Without a project: nothing at all.
    session.setProject(nullptr);
    calls.clear();
    commands.openMachining3D(std::nullopt);
    commands.showModel3D(id);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(platform.alerts.shown.size(), 4u);
}

// A model whose stored id does not read is named with its reason when the window is asked for, never
// taken for a project without models; the models that read still open the window.
TEST_F(Commands, AModelWhoseIdDoesNotReadIsNamedNotTakenForNone) {
    const std::int64_t id = addLid(adding);
    Project& project = *session.project();
    xmlNode* comment = commentChildren(project.root(), "Quorvane.Model3D.v1 ").at(0);
    const std::string text(commentText(comment));
    xmlNodeSetContent(comment, reinterpret_cast<const xmlChar*>(
                                   ("Quorvane.Model3D.v1 id=0" + text.substr(text.find(';'))).c_str()));
    project.dropDerived<DecodedModels3D>();
    const std::string refusal = "Model 3D „Pokrywa”: " + Model3DMarker::badRecordIDMessage(Model3DMarker::model, "id", "0");
    platform.alerts.answers = {0};
    commands.openMachining3D(std::nullopt);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(platform.alerts.shown.size(), 1u);
    EXPECT_EQ(platform.alerts.shown[0].informative, refusal);

    // Beside a model that reads: named, and the window opens on the other.
    const std::int64_t second = addLid(adding);
    EXPECT_EQ(second, id);  // the damaged comment's id does not count
    platform.alerts.answers = {0};
    commands.openMachining3D(std::nullopt);
    EXPECT_EQ(calls, Texts{"window -"});
    ASSERT_EQ(platform.alerts.shown.size(), 2u);
    EXPECT_EQ(platform.alerts.shown[1].informative, refusal);
}

}  // namespace
}  // namespace qv::test
