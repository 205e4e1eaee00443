// The stock preview's logic: opening texts, the figures text, the checks of a recompute and the settings
// they write, and jobs of older recomputes or of a closed window that never report.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "document/NumberText.h"
#include "nc/StockMesh.h"
#include "nc/StockPreview.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessMainThread.h"

namespace qv::test {
namespace {

const std::string kClosing =
    "Góra materiału = Z 0. Frez płaski lub stożek V (przyjęty kąt). Nie symuluje oprawki, mocowania ani ugięcia. "
    "Obrót: przeciągnij · przesunięcie: Alt + przeciągnij · zoom: szczypanie / kółko.";

// A 3 mm cutter around the 40 × 30 rectangle at the depth (a profile on the line).
NCProgram rectangleProgram(double depth) {
    NCProgram program;
    program.toolDiameter = 3;
    program.moves.push_back(Move{V(0, 0, 5), true, std::nullopt, std::nullopt});
    for (const V& p : {V(0, 0, depth), V(40, 0, depth), V(40, 30, depth), V(0, 30, depth), V(0, 0, depth)})
        program.moves.push_back(Move{p, false, 300.0, std::nullopt});
    return program;
}

struct PreviewFixture {
    TempFolder folder;
    Settings settings{folder / "settings.json"};
    HeadlessMainThread mainThread;
    WorkerPool pool{1};
    std::unique_ptr<StockPreviewModel> model;
    std::vector<StockPreview::Outcome> outcomes;

    void open(double depth = -4, std::vector<std::string> warnings = {}) {
        model = std::make_unique<StockPreviewModel>(std::vector<NCProgram>{rectangleProgram(depth)}, "Płyta", settings,
                                                    ToolSnapshot{}, mainThread, pool, std::move(warnings));
        model->finished = [this](const StockPreview::Outcome& outcome) { outcomes.push_back(outcome); };
    }
    // Lets every job queued so far end (the one worker takes them in order), then runs what they handed
    // back. The pool itself stays: the model holds it.
    void finishJobs() {
        std::promise<void> done;
        pool.submit([&done] { done.set_value(); });
        done.get_future().wait();
        mainThread.drain();
    }
};

TEST(StockPreview, InitialFieldsFromSettingsOrTheProgram) {
    PreviewFixture f;
    const std::vector<NCProgram> deep = {rectangleProgram(-3.5)}, shallow = {rectangleProgram(0.5)};
    EXPECT_EQ(StockPreview::initialFields(f.settings, deep), (StockPreview::Fields{"3,5", "5", "90"}));
    EXPECT_EQ(StockPreview::initialFields(f.settings, shallow).thickness, "10");
    // A stored thickness of 0 does not count; stored margin and angle do, even 0.
    f.settings.setValue("sim.thickness", 0);
    f.settings.setValue("sim.margin", 0);
    f.settings.setValue("sim.vangle", 60.25);
    EXPECT_EQ(StockPreview::initialFields(f.settings, deep), (StockPreview::Fields{"3,5", "0", "60,25"}));
    f.settings.setValue("sim.thickness", 12.0005);
    EXPECT_EQ(StockPreview::initialFields(f.settings, deep).thickness, "12,001");
}

TEST(StockPreview, InfoTextWithAndWithoutWarnings) {
    StockHeightmap map(0, 0, 40, 30, 0, -5, 4800);
    map.cell = 0.5;
    map.nx = 80;
    map.ny = 60;
    map.h.assign(80 * 60, 0.0f);
    map.cuttingMoves = 12;
    EXPECT_EQ(StockPreview::infoText("Płyta", map, 5),
              "Płyta  •  Materiał 40 × 30 × 5 mm  •  siatka 0,5 mm  •  12 ruchów skrawania  •  przecięte na wylot: "
              "0 mm²\n" + kClosing);
    for (int i = 0; i < 8; ++i) map.h[static_cast<size_t>(i)] = -5;
    map.spoilboardDepth = 1.25;
    map.rapidsInMaterial = 3;
    EXPECT_EQ(StockPreview::infoText("Płyta", map, 5),
              "Płyta  •  Materiał 40 × 30 × 5 mm  •  siatka 0,5 mm  •  12 ruchów skrawania  •  przecięte na wylot: "
              "2 mm²\n⚠︎ Frez schodzi 1,25 mm poniżej spodu materiału (w podkład).\n⚠︎ 3 szybkie ruchy G0 poniżej "
              "powierzchni materiału — sprawdź wysokość bezpieczną.\n" + kClosing);
    // A depth just past the floor of the warning is not shown as 0.
    map.spoilboardDepth = 0.0000015;
    map.rapidsInMaterial = 0;
    EXPECT_NE(StockPreview::infoText("Płyta", map, 5).find("\n⚠︎ Frez schodzi 0,0000015 mm poniżej spodu materiału"),
              std::string::npos);
}

// What the run found about the stock it ran over is shown with every simulation's figures.
TEST(StockPreview, TheRunsStockWarningsStandWithTheFigures) {
    PreviewFixture f;
    const std::string stock = "Materiał części „P”: minimum (0; 0; 10) leży powyżej maksimum (100; 100; 0) — nie "
                              "jest traktowany jako materiał.";
    const std::string rapids = "Operacja Obrys: Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 10) — "
                               "szybkie ruchy G0 przejdą przez materiał.";
    f.open(-4, {stock, rapids});
    ASSERT_TRUE(f.model->recompute({"5", "5", "90"}).started);
    f.finishJobs();
    ASSERT_EQ(f.outcomes.size(), 1u);
    EXPECT_TRUE(f.outcomes[0].info.ends_with("\n⚠︎ " + stock + "\n⚠︎ " + rapids + "\n" + kClosing)) << f.outcomes[0].info;
    EXPECT_TRUE(f.outcomes[0].info.starts_with("Płyta  •  Materiał ")) << f.outcomes[0].info;
}

// Field texts the recompute refuses before a job, with the settings untouched, and the thickness that only
// the simulation refuses, after the settings were written.
TEST(StockPreview, RecomputeChecksAndSettings) {
    struct Case {
        StockPreview::Fields fields;
        bool started;
        std::string info;  // what shows at once, or the outcome's text
    };
    const std::vector<Case> cases = {
        {{"abc", "5", "90"}, false, "⚠︎ Nieprawidłowa liczba: abc"},
        {{"5", "5", "x1"}, false, "⚠︎ Nieprawidłowa liczba: x1"},
        {{"5", "1000", "90"}, false, "⚠︎ Margines musi wynosić od 0 do 1000 mm."},
        {{"5", "-1", "90"}, false, "⚠︎ Margines musi wynosić od 0 do 1000 mm."},
        {{"0", "5", "90"}, true, "⚠︎ Grubość materiału musi wynosić od 0 do 1000 mm."},
        {{"5", "999,5", "0,5"}, true, "⚠︎ Kąt freza V musi wynosić od 1° do 179°."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.thickness + " " + c.fields.margin + " " + c.fields.angle);
        PreviewFixture f;
        f.open();
        const StockPreviewModel::Request request = f.model->recompute(c.fields);
        EXPECT_EQ(request.started, c.started);
        f.finishJobs();
        if (!c.started) {
            EXPECT_EQ(request.info, c.info);
            EXPECT_FALSE(f.settings.contains("sim.thickness"));
            EXPECT_FALSE(f.settings.contains("sim.margin"));
            EXPECT_TRUE(f.outcomes.empty());
            continue;
        }
        EXPECT_EQ(request.info, "Symulacja zbierania materiału…");
        ASSERT_EQ(f.outcomes.size(), 1u);
        EXPECT_EQ(f.outcomes[0].info, c.info);
        EXPECT_FALSE(f.outcomes[0].mesh);
        EXPECT_EQ(f.settings.number("sim.thickness"), finiteNumber(c.fields.thickness));
        EXPECT_EQ(f.settings.number("sim.margin"), finiteNumber(c.fields.margin));
    }
}

// Two quick recomputes: only the second reports, and the first job hands nothing back. A result after the
// window closed goes nowhere.
TEST(StockPreview, OnlyTheNewestRecomputeReports) {
    PreviewFixture f;
    f.open();
    ASSERT_TRUE(f.model->recompute({"5", "2", "90"}).started);
    ASSERT_TRUE(f.model->recompute({"6", "2", "90"}).started);
    EXPECT_EQ(f.model->generation(), 2u);
    f.finishJobs();
    EXPECT_EQ(f.mainThread.posted(), 1u);
    ASSERT_EQ(f.outcomes.size(), 1u);
    const StockPreview::Outcome& outcome = f.outcomes[0];
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_TRUE(outcome.mesh);
    EXPECT_EQ(outcome.info.rfind("Płyta  •  Materiał ", 0), 0u);
    EXPECT_NE(outcome.info.find(" × 6 mm  •  siatka "), std::string::npos);
    EXPECT_NE(outcome.info.find("  •  5 ruchów skrawania  •  przecięte na wylot: 0 mm²\n"), std::string::npos);
    // The 3 mm cutter on the line widens the block by 2 mm margin and 1.5 mm radius on each side.
    EXPECT_NEAR(outcome.mesh->min.x, -3.5, 0.2);
    EXPECT_NEAR(outcome.mesh->max.x, 43.5, 0.2);
    EXPECT_NEAR(outcome.mesh->min.z, -6, 1e-6);
    EXPECT_NEAR(outcome.mesh->max.z, 0, 1e-6);

    f.model->recompute({"5", "2", "90"});
    f.model.reset();
    f.finishJobs();
    EXPECT_EQ(f.outcomes.size(), 1u);
}

TEST(MeshBuffer, PacksInterleavedVerticesAndBounds) {
    const StockHeightmap map(0, 0, 10, 6, 0, -3, 1000);
    const StockMesh mesh = map.geometry();
    const MeshBuffer buffer = MeshBuffer::of(mesh);
    ASSERT_EQ(buffer.vertexCount(), mesh.vertexCount());
    EXPECT_EQ(buffer.indices, mesh.indices);
    for (const size_t v : {size_t{0}, mesh.vertexCount() / 2, mesh.vertexCount() - 1}) {
        const float* out = buffer.vertices.data() + v * MeshBuffer::floatsPerVertex;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(out[MeshBuffer::positionOffset + k], static_cast<float>(mesh.positions[3 * v + k]));
            EXPECT_EQ(out[MeshBuffer::normalOffset + k], static_cast<float>(mesh.normals[3 * v + k]));
        }
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(out[MeshBuffer::colourOffset + k], mesh.colours[4 * v + k]);
    }
    // Vertices sit on cell centres: half a cell inside the block's edges, from the bottom to the top.
    EXPECT_NEAR(buffer.min.x, map.cell / 2, 1e-9);
    EXPECT_NEAR(buffer.max.y, map.cell * (static_cast<double>(map.ny) - 0.5), 1e-9);
    EXPECT_EQ(buffer.min.z, -3);
    EXPECT_EQ(buffer.max.z, 0);
    EXPECT_TRUE(MeshBuffer::pack({}, {}, {}, {}).empty());
}

}  // namespace
}  // namespace qv::test
