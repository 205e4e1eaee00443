// The 3D models on the canvas without pixels: where picture, outline and label go, which models are ready
// to draw, and how often a missing grid is handed to the relief cache's background build.
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>

#include "TestSupport.h"
#include "canvas/CanvasModels.h"
#include "canvas/ModelFixtures.h"
#include "platform/headless/HeadlessMainThread.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {
namespace {

// A 20 × 10 mm grid from (10, 5) whose highest height is -1 mm.
Relief lowGrid() {
    Relief relief;
    relief.minX = 10;
    relief.minY = 5;
    relief.cell = 1;
    relief.nx = 20;
    relief.ny = 10;
    relief.z.assign(200, -4.0f);
    relief.z[7] = -1.0f;
    return relief;
}

TEST(CanvasModels, CornersAtTheHighestHeightAndLabelBesideC) {
    struct Case {
        const char* view;
        double pitch;
        ModelPlacement expected;
    };
    // The default camera: scale 2, origin (60, 60), centre (0, 0, 0). From the front the view's y is the
    // height, so all four corners stand at 60 + 2 · (-1).
    const Case cases[] = {
        {"top", 0, {{80, 70}, {120, 70}, {80, 90}, {120, 90}, {82, 92}}},
        {"front", -std::numbers::pi / 2, {{80, 58}, {120, 58}, {80, 58}, {120, 58}, {82, 60}}},
    };
    for (const Case& c : cases) {
        ViewportCamera camera;
        camera.pitch = c.pitch;
        const ModelPlacement place = modelPlacement(lowGrid(), camera.projection());
        for (const auto& [got, want] : {std::pair{place.a, c.expected.a}, std::pair{place.b, c.expected.b},
                                        std::pair{place.c, c.expected.c}, std::pair{place.d, c.expected.d},
                                        std::pair{place.label, c.expected.label}}) {
            EXPECT_NEAR(got.x, want.x, 1e-9) << c.view;
            EXPECT_NEAR(got.y, want.y, 1e-9) << c.view;
        }
    }
    ReliefModel logo;
    logo.name = "Logo";
    EXPECT_EQ(modelLabel(logo), "3D: Logo");
}

struct Gathering : ::testing::Test {
    Project project = Project::blank();
    HeadlessMainThread mainThread;
    std::unique_ptr<ReliefCache> reliefs = std::make_unique<ReliefCache>();
    CanvasModels models;
    int readies = 0;

    Gathering() {
        ReliefCache adding;  // checks the model on the way in; the canvas's cache starts empty
        auto [bytes, params] = storedGridModel(40, 30, "0.5", [](int c, int r) { return -0.1f * float(c % 7 + r % 5); });
        addModel3D(project, adding, "grid", "Logo", bytes, params);
        appendBrokenModel(project, 2, "Zla");
    }
    std::vector<CanvasModels::Shown> gather(std::uint64_t revision) {
        return models.gather(&project, revision, *reliefs, mainThread, [this] { ++readies; });
    }
    // Waits for the cache's builds (its destructor finishes them) and starts a new, empty cache.
    void finishBuilds() { reliefs = std::make_unique<ReliefCache>(); }
};

TEST_F(Gathering, MissingGridsShowNothingUntilBuiltAndAFailingModelIsBuiltOncePerRevision) {
    EXPECT_TRUE(gather(1).empty());  // the first paint draws no model
    ASSERT_TRUE(mainThread.waitForQueued(2, workDeadline));
    EXPECT_EQ(models.finished(), 0u);
    mainThread.drain();
    EXPECT_EQ(models.finished(), 2u);  // both builds ended, the failed one too
    EXPECT_EQ(readies, 2);

    // The built model is shown with its picture; the failing one is not asked for again at this revision.
    for (int paint = 0; paint < 5; ++paint) {
        const std::vector<CanvasModels::Shown> shown = gather(1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].label, "3D: Logo");
        EXPECT_NEAR(shown[0].relief->maxX(), 20, 1e-9);
        ASSERT_TRUE(shown[0].image);
        EXPECT_GT(shown[0].image->width, 0);
    }
    finishBuilds();
    EXPECT_EQ(mainThread.posted(), 2u);

    // A change of the document: each missing grid is handed over once more, and only once.
    EXPECT_TRUE(gather(2).empty());
    gather(2);
    finishBuilds();
    EXPECT_EQ(mainThread.posted(), 4u);
    mainThread.drain();
    EXPECT_EQ(models.finished(), 4u);
}

TEST_F(Gathering, NothingWithoutProjectOrRevisionAndNoCallAfterTheCanvasWent) {
    EXPECT_TRUE(models.gather(nullptr, 1, *reliefs, mainThread, {}).empty());
    EXPECT_TRUE(models.gather(&project, std::nullopt, *reliefs, mainThread, {}).empty());
    finishBuilds();
    EXPECT_EQ(mainThread.posted(), 0u);

    int late = 0;
    {
        CanvasModels gone;
        gone.gather(&project, 1, *reliefs, mainThread, [&late] { ++late; });
    }
    finishBuilds();
    EXPECT_EQ(mainThread.drain(), 2u);
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace qv::test
