// Speed of the part height map at the part window's 800,000 cells: a 300 × 200 mm plate outline with
// 200 through holes and a 40-letter line of text cut as one pocket; each feature's mask pass is kept to
// its own bounding box.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "camsetup/TextOutline.h"
#include "document/Project.h"
#include "threed/ExtrudeFeature.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace {

using qv::Project;
using qv::V;

// The plate, its holes (each its own feature, or all in one) and the lettering, on 12 mm stock.
Project plate(bool holesInOneFeature) {
    Project project = Project::blank();
    qv::setStock(project, 12, 5);
    qv::addExtrude(project, "Obrys", "outline", 0, {project.addRect(V(0, 0), 300, 200)});
    std::vector<std::string> holes;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 20; ++column)
            holes.push_back(project.addCircle(V(10 + column * 14.5, 10 + row * 14), 5));
    if (holesInOneFeature) {
        qv::addExtrude(project, "Otwory", "through", 0, holes);
    } else {
        for (const std::string& hole : holes) qv::addExtrude(project, "Otwór", "through", 0, {hole});
    }
    std::vector<std::string> letters;
    for (const auto& ring : qv::TextOutline::rings("Quorvane: 2.5D plyta 40 znakow, 300x200!", "Helvetica", 9,
                                                   V(10, 150)))
        letters.push_back(project.addPolyline(ring, true));
    qv::addExtrude(project, "Napis", "cut", 1.5, letters);
    return project;
}

void partMap(benchmark::State& state, bool holesInOneFeature) {
    Project project = plate(holesInOneFeature);
    qv::ReliefCache reliefs;
    std::int64_t cells = 0;
    for (auto _ : state) {
        const qv::StockHeightmap map = qv::partHeightmap(project, reliefs, qv::unsetStockThickness, 800000);
        cells = map.nx * map.ny;
        benchmark::DoNotOptimize(map.h.data());
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PartHeightmap_HoleFeatures(benchmark::State& state) { partMap(state, false); }
void BM_PartHeightmap_OneHoleFeature(benchmark::State& state) { partMap(state, true); }

// The rasteriser alone on the lettering.
void BM_ExtrudeFill_Text(benchmark::State& state) {
    const auto rings = qv::TextOutline::rings("Quorvane: 2.5D plyta 40 znakow, 300x200!", "Helvetica", 9, V(10, 150));
    const qv::StockHeightmap grid(-5, -5, 305, 205, 0, -12, 800000);
    for (auto _ : state) benchmark::DoNotOptimize(qv::Extrude::fillWindow(rings, grid).flags.data());
}

}  // namespace

BENCHMARK(BM_PartHeightmap_HoleFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartHeightmap_OneHoleFeature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeFill_Text)->Unit(benchmark::kMillisecond);
