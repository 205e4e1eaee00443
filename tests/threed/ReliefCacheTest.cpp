// The relief cache: sharing, the flush, background preparation and the per-kind builders.
#include "threed/ReliefCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "TestSupport.h"
#include "document/Project.h"
#include "platform/headless/HeadlessMainThread.h"
#include "threed/Models3D.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;
using Params = std::map<std::string, std::string>;

const std::string kStepModelBytes = STLFile::binary(test::step());

ReliefModel model(std::string kind, Params params, std::string bytes, std::int64_t id = 1) {
    return ReliefModel::make(id, std::move(kind), "m", std::move(params), std::make_shared<const std::string>(std::move(bytes)));
}

std::string floats(std::vector<float> values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A 3 × 2 picture in BMP form (24 bits): left column black, the rest white.
std::string smallBmp() {
    std::string b = "BM";
    const auto u32 = [&](std::uint32_t v) { for (int k = 0; k < 4; ++k) b += static_cast<char>(v >> (8 * k)); };
    const auto u16 = [&](std::uint16_t v) { b += static_cast<char>(v); b += static_cast<char>(v >> 8); };
    u32(54 + 2 * 12), u32(0), u32(54), u32(40), u32(3), u32(2), u16(1), u16(24), u32(0), u32(24), u32(0), u32(0), u32(0), u32(0);
    for (int row = 0; row < 2; ++row) {
        b += std::string(3, '\0');
        b += std::string(6, '\xFF');
        b += std::string(3, '\0');  // padding to 12 bytes
    }
    return b;
}

TEST(ReliefCache, EqualModelsShareOneEntryWithoutCopies) {
    ReliefCache cache;
    const auto first = cache.relief(model("stl", {{"cell", "1"}}, kStepModelBytes, 1));
    EXPECT_EQ(cache.cached(model("stl", {{"cell", "1"}}, kStepModelBytes, 2)), first);
    EXPECT_EQ(cache.relief(model("stl", {{"cell", "1"}}, kStepModelBytes, 3)), first);
    EXPECT_TRUE(cache.image(model("stl", {{"cell", "1"}}, kStepModelBytes)));
    EXPECT_FALSE(cache.cached(model("stl", {{"cell", "2"}}, kStepModelBytes)));
}

TEST(ReliefCache, ThirteenthBuildFlushesTheOthers) {
    ReliefCache cache;
    for (int k = 1; k <= 13; ++k) cache.relief(model("stl", {{"x", std::to_string(k)}, {"cell", "1"}}, kStepModelBytes));
    EXPECT_FALSE(cache.cached(model("stl", {{"x", "1"}, {"cell", "1"}}, kStepModelBytes)));
    EXPECT_FALSE(cache.cached(model("stl", {{"x", "12"}, {"cell", "1"}}, kStepModelBytes)));
    EXPECT_TRUE(cache.cached(model("stl", {{"x", "13"}, {"cell", "1"}}, kStepModelBytes)));
    EXPECT_TRUE(cache.image(model("stl", {{"x", "13"}, {"cell", "1"}}, kStepModelBytes)));
    EXPECT_FALSE(cache.image(model("stl", {{"x", "12"}, {"cell", "1"}}, kStepModelBytes)));
}

TEST(ReliefCache, PrepareBuildsInTheBackgroundAndCallsBackOnTheMainThread) {
    HeadlessMainThread main;  // outlives the cache, whose destructor waits for its builds
    ReliefCache cache;
    int done = 0;
    const ReliefModel good = model("stl", {{"cell", "0.5"}}, kStepModelBytes);
    cache.prepare(good, [&] { ++done; }, main);
    cache.prepare(good, [&] { ++done; }, main);  // running or already cached: no second build
    ASSERT_TRUE(main.waitForQueued(1, test::workDeadline));
    EXPECT_EQ(done, 0);  // only the main thread runs it
    EXPECT_EQ(main.drain(), 1u);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(cache.cached(good));
    cache.prepare(good, [&] { ++done; }, main);  // cached
    EXPECT_EQ(main.posted(), 1u);

    // A failing build still calls back, and is tried again next time.
    const ReliefModel bad = model("stl", {}, "hello");
    for (int round = 1; round <= 2; ++round) {
        cache.prepare(bad, [&] { ++done; }, main);
        ASSERT_TRUE(main.waitForQueued(1, test::workDeadline));
        main.drain();
        EXPECT_EQ(done, 1 + round);
        EXPECT_FALSE(cache.cached(bad));
    }
}

TEST(ReliefCache, GridModels) {
    const auto grid = [](const std::string& nx, const std::string& ny, std::string bytes, const std::string& cell = "1") {
        return ReliefCache::build(model("grid", {{"nx", nx}, {"ny", ny}, {"cell", cell}, {"x", "3"}, {"y", "4"}}, std::move(bytes)));
    };
    const Relief r = grid("2", "2", std::string(16, '\0'));
    EXPECT_EQ(r.nx, 2);
    EXPECT_EQ(r.ny, 2);
    EXPECT_EQ(r.minX, 3);
    EXPECT_EQ(r.minY, 4);
    EXPECT_EQ(r.z, std::vector<float>(4, 0));
    EXPECT_EQ(grid("2", "2", std::string(16, '\0')).minX, 3);
    // A stored corner that does not read is refused, never taken as 0.
    EXPECT_EQ(thrownMessage([] {
                  ReliefCache::build(model("grid", {{"nx", "2"}, {"ny", "2"}, {"cell", "1"}, {"x", "nan"}}, std::string(16, '\0')));
              }),
              "Nieprawidłowa liczba x: nan.");
    EXPECT_EQ(grid("2", "2", floats({-1, -2, -3, -999.5f})).z, (std::vector<float>{-1, -2, -3, -999.5f}));
    EXPECT_EQ(grid("2", "2", floats({0.0000009f, 0, 0, 0})).z[0], 0.0000009f);

    // Bytes that do not fit the counts are refused saying both sizes, a grid of more points than a model
    // holds saying both counts; a count or cell that does not read (a count that is not a whole number
    // from 2 up, a cell that is not above 0) is refused with its key.
    for (const auto& [nx, ny, bytes, cell, message] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>>{
             {"2", "2", std::string(15, '\0'), "1", "Dane mają 15 B, a siatka nx × ny = 2 × 2 wymaga 16 B."},
             {"2000", "2001", std::string(2000 * 2001 * 4, '\0'), "1",
              "Siatka nx × ny = 2000 × 2001 przekracza 4 000 000 punktów."},
             {"1", "2", std::string(8, '\0'), "1", "Nieprawidłowa liczba nx: 1."},
             {"2.9", "2", std::string(16, '\0'), "1", "Nieprawidłowa liczba nx: 2.9."},
             {"nan", "2", std::string(16, '\0'), "1", "Nieprawidłowa liczba nx: nan."},
             {"inf", "2", std::string(16, '\0'), "1", "Nieprawidłowa liczba nx: inf."},
             {"1e300", "2", std::string(16, '\0'), "1", "Nieprawidłowa liczba nx: 1e300."},
             {"2", "-1e300", std::string(16, '\0'), "1", "Nieprawidłowa liczba ny: -1e300."},
             {"2", "2", std::string(16, '\0'), "0", "Nieprawidłowa liczba cell: 0."},
             {"2", "2", std::string(16, '\0'), "inf", "Nieprawidłowa liczba cell: inf."},
             {"2", "2", std::string(16, '\0'), "x", "Nieprawidłowa liczba cell: x."},
         })
        EXPECT_EQ(thrownMessage([&, &nx = nx, &ny = ny, &bytes = bytes, &cell = cell] { grid(nx, ny, bytes, cell); }), message)
            << nx << " " << ny << " " << cell;
    const std::string range = "Powierzchnia ze skryptu ma wysokości poza zakresem (Z od −1000 do 0).";
    for (float h : {-1000.0f, 0.00001f, NAN, INFINITY})
        EXPECT_EQ(thrownMessage([&] { grid("2", "2", floats({0, 0, h, 0})); }), range) << h;
}

TEST(ReliefCache, StlParameters) {
    const auto build = [](Params params) { return ReliefCache::build(model("stl", std::move(params), kStepModelBytes)); };
    EXPECT_EQ(thrownMessage([&] { build({{"scale", "0"}}); }), "Nieprawidłowa liczba scale: 0 (dozwolone: więcej niż 0 i mniej niż 10000).");
    EXPECT_EQ(thrownMessage([&] { build({{"scale", "10000"}}); }), "Nieprawidłowa liczba scale: 10000 (dozwolone: więcej niż 0 i mniej niż 10000).");
    const Relief plain = build({{"cell", "1"}});
    EXPECT_EQ(build({{"cell", "1"}, {"down", "0,0,0"}}).z, plain.z);
    EXPECT_EQ(build({{"cell", "1"}, {"down", "0, 0, -2"}}).z, plain.z);
    // Upside down: the block hangs under the plate, so the plate's bottom is the top everywhere.
    const Relief flipped = build({{"cell", "1"}, {"down", "0,0,2"}});
    EXPECT_EQ(flipped.at(2, 2), 0);
    EXPECT_EQ(flipped.at(15, 15), 0);
    // 0 asks for the cell the model's size gives; a negative cell is refused, not taken as 0.
    EXPECT_EQ(build({{"cell", "0"}}).cell, build({}).cell);
    EXPECT_EQ(thrownMessage([&] { build({{"cell", "-1"}}); }), "Nieprawidłowa liczba cell: -1.");
    EXPECT_EQ(thrownMessage([&] { build({{"cell", "1"}, {"up", "z"}}); }),
              "Nieprawidłowy wybór up: „z” (dozwolone: Z, Y, X, -Z).");
    // A stored number that does not read is refused with its key, never replaced by its default.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"scale", "nan"}, {"scale", "abc"}, {"x", "inf"}, {"y", "nan"}, {"top", "-inf"}, {"tiltX", "nan"},
             {"tiltY", "1,5"}, {"cell", "x"}, {"down", "0,nan,1"}, {"down", "z"}})
        EXPECT_EQ(thrownMessage([&, &key = key, &value = value] {
                      Params params = {{"cell", "1"}};
                      params[key] = value;
                      build(params);
                  }),
                  "Nieprawidłowa liczba " + key + ": " + value + ".")
            << key << "=" << value;
    EXPECT_EQ(build({{"up", "Y"}, {"cell", "1"}}).nx, 6);  // the model's z becomes x
    EXPECT_EQ(build({{"up", "Y"}, {"cell", "1"}}).ny, 30);
    EXPECT_EQ(thrownMessage([&] { ReliefCache::build(model("stl", {}, "hello")); }),
              "To nie jest poprawny plik STL (binarny ani tekstowy).");
    EXPECT_EQ(thrownMessage([&] { ReliefCache::build(model("voxels", {}, kStepModelBytes)); }), "Nieznany typ modelu 3D.");
}

// A stored cell, position or height that puts the grid's corners or heights at the size the drawing
// refuses never becomes a grid, whatever the model's kind.
TEST(ReliefCache, GridsReachingTheDrawingsLimitAreRefused) {
    const std::string tooLarge = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";
    const Params grid = {{"nx", "2"}, {"ny", "2"}, {"cell", "1"}};
    const auto with = [](Params params, const std::string& key, const std::string& value) {
        params[key] = value;
        return params;
    };
    // A grid whose stored values are under the limit but whose edge is not says how far it reaches.
    const std::string reachesY = "Umieszczony model z obszarem pracy frezu sięga Y 10000020 mm. " + tooLarge;
    const std::string reachesX = "Umieszczony model z obszarem pracy frezu sięga X 10000001 mm. " + tooLarge;
    struct Case {
        std::string kind;
        Params params;
        std::string bytes;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"stl", {{"cell", "1e300"}}, kStepModelBytes, tooLarge},
        {"stl", {{"cell", "1"}, {"x", "1e300"}}, kStepModelBytes, tooLarge},
        {"stl", {{"cell", "1"}, {"y", "9999990"}}, kStepModelBytes, reachesY},
        {"stl", {{"cell", "1"}, {"top", "-1e300"}}, kStepModelBytes, tooLarge},
        {"stl", {{"cell", "1"}, {"top", "-10000000"}}, kStepModelBytes, tooLarge},
        {"stl", {{"cell", "1"}, {"x", "-9999000"}, {"top", "-9999000"}}, kStepModelBytes, ""},
        {"image", {{"x", "1e300"}}, smallBmp(), tooLarge},
        {"image", {{"top", "-1e300"}}, smallBmp(), tooLarge},
        {"image", {{"x", "9999000"}, {"top", "-9999000"}}, smallBmp(), ""},
        {"grid", with(grid, "cell", "1e300"), std::string(16, '\0'), tooLarge},
        {"grid", with(grid, "x", "1e300"), std::string(16, '\0'), tooLarge},
        {"grid", with(grid, "x", "9999999"), std::string(16, '\0'), reachesX},
        // The reach is worked out from the position and the cell: shown short, without float noise.
        {"grid", with(with(grid, "x", "9999999.95"), "cell", "0.1"), std::string(16, '\0'),
         "Umieszczony model z obszarem pracy frezu sięga X 10000000,15 mm. " + tooLarge},
        {"grid", with(grid, "y", "-9999998"), std::string(16, '\0'), ""},
        {"grid", with(grid, "cell", "4999999"), std::string(16, '\0'), ""},
    };
    for (const Case& c : cases) {
        const std::string message = thrownMessage([&] { ReliefCache::build(model(c.kind, c.params, c.bytes)); });
        EXPECT_EQ(message, c.refusal) << c.kind << " " << c.params.begin()->first << "=" << c.params.begin()->second;
    }
    // Nor is such a model stored.
    Project project = Project::blank();
    ReliefCache reliefs;
    EXPECT_EQ(thrownMessage([&] { addModel3D(project, reliefs, "grid", "g", std::string(16, '\0'), with(with(grid, "y", "0"), "x", "1e300")); }),
              tooLarge);
    EXPECT_TRUE(models3D(project).empty());
}

TEST(ReliefCache, StoredStlModelRebuildsAfterLoading) {
    ReliefCache reliefs;
    test::TempFolder folder;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "krok", kStepModelBytes, {{"scale", "1"}, {"up", "Z"}, {"x", "5"}, {"y", "5"}, {"top", "0"}, {"cell", "0.2"}});
    project.save(folder / "krok.cb");
    Project loaded(Project::readFile(folder / "krok.cb"));
    const auto models = models3D(loaded);
    ASSERT_EQ(models.size(), 1u);
    const Relief r = ReliefCache::build(models[0]);
    EXPECT_EQ(r.minX, 5);
    EXPECT_EQ(r.cell, 0.2);
    EXPECT_EQ(r.highest(), 0);
}

TEST(ReliefCache, RampPicturesBecomeRamps) {
    const auto ramp = [](const std::string& file) {
        return ReliefCache::build(model("image", {{"width", "50"}, {"depth", "5"}, {"smooth", "0"}, {"x", "10"}, {"y", "20"}},
                                        test::readAll(std::string(QUORVANE_FIXTURES) + "/" + file)));
    };
    for (const char* file : {"ramp.png", "ramp.jpg", "ramp.heic"}) {
        const Relief r = ramp(file);
        EXPECT_EQ(r.nx, 200) << file;
        EXPECT_EQ(r.ny, 100) << file;
        EXPECT_EQ(r.minX, 10);
        EXPECT_EQ(r.minY, 20);
        EXPECT_NEAR(r.at(0, 0), -5, 0.1) << file;
        EXPECT_NEAR(r.at(199, 0), 0, 0.1) << file;
    }
    // Half transparent over black: half as bright.
    const Relief half = ramp("ramp-half-transparent.png");
    EXPECT_NEAR(half.at(0, 0), -5, 0.05);
    EXPECT_NEAR(half.at(199, 99), -2.5, 0.05);
    EXPECT_EQ(thrownMessage([&] { ramp("not-an-image.png"); }), "Nie można odczytać obrazu.");
}

TEST(ReliefCache, ImageParameters) {
    const std::string bmp = smallBmp();
    const auto build = [&](Params params) { return ReliefCache::build(model("image", std::move(params), bmp)); };
    const Relief plain = build({{"width", "3"}, {"depth", "2"}, {"smooth", "0"}});
    EXPECT_EQ(plain.nx, 3);
    EXPECT_EQ(plain.at(0, 0), -2);
    EXPECT_EQ(plain.at(2, 0), 0);
    EXPECT_EQ(build({{"width", "3"}, {"depth", "2"}, {"smooth", "0"}, {"invert", "0"}}).z, plain.z);
    EXPECT_EQ(thrownMessage([&] { build({{"width", "3"}, {"depth", "2"}, {"smooth", "0"}, {"invert", "true"}}); }),
              "Nieprawidłowe pole logiczne invert.");
    EXPECT_EQ(build({{"width", "3"}, {"depth", "2"}, {"smooth", "0"}, {"invert", "1"}}).at(0, 0), 0);
    const Image image = ImageDecoder::decode(bmp);
    EXPECT_EQ(build({{"width", "3"}, {"depth", "2"}, {"smooth", "2"}}).z, Relief::fromImage(image, 3, 2, false, 2, 0, 0, 0).z);
    EXPECT_EQ(build({{"width", "3"}, {"depth", "2"}, {"smooth", "10"}}).z, Relief::fromImage(image, 3, 2, false, 10, 0, 0, 0).z);
    // Smoothing passes are a whole number from 0 to 10, as the import stores them; another is refused.
    for (const std::string smooth : {"2.9", "1e300", "11", "-1"})
        EXPECT_EQ(thrownMessage([&] { build({{"width", "3"}, {"depth", "2"}, {"smooth", smooth}}); }),
                  "Nieprawidłowa liczba smooth: " + smooth + ".");
    // A stored number that does not read is refused with its key, never replaced by its default.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"smooth", "nan"}, {"smooth", "-inf"}, {"width", "abc"}, {"depth", "inf"}, {"x", "1,5"}, {"top", "nan"}})
        EXPECT_EQ(thrownMessage([&, &key = key, &value = value] {
                      Params params = {{"width", "3"}, {"depth", "2"}};
                      params[key] = value;
                      build(params);
                  }),
                  "Nieprawidłowa liczba " + key + ": " + value + ".")
            << key << "=" << value;
    EXPECT_EQ(build({}).maxX(), 100);  // default width
    EXPECT_EQ(thrownMessage([&] { ReliefCache::build(model("image", {}, "Zwykły tekst")); }), "Nie można odczytać obrazu.");
    EXPECT_EQ(thrownMessage([&] { build({{"depth", "0"}}); }), "Nieprawidłowa liczba depth: 0 (dozwolone: więcej niż 0 i mniej niż 1000).");
}

TEST(ReliefCache, APictureLongerThanTheMachineIsRefusedFromItsHeader) {
    // 8 × 3,276,804 pixels in 94 bytes: 80 mm wide, its relief would be 32.8 km long.
    const std::string webp = test::readAll(std::string(QUORVANE_FIXTURES) + "/long-canvas.webp");
    const auto growth = test::peakMemoryGrowth([&] {
        EXPECT_EQ(thrownMessage([&] { ReliefCache::build(model("image", {{"width", "80"}}, webp)); }),
                  "Płaskorzeźba z tego obrazu byłaby dłuższa niż 10 000 mm.");
    });
    if (growth) {
        EXPECT_LT(*growth, 32'000'000u);
    }
}

}  // namespace
}  // namespace qv
