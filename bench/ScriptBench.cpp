// Speed of project scripts: a default-cell surface (1200 × 1000 = 1.2 million points) whose heights call
// the library's fractal noise and the signed distance to a registered 1,000-point contour at every point,
// with the lighter surfaces beside it for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Project.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace {

const std::string kContour =
    "const c = [];\n"
    "for (let i = 0; i < 1000; i++) {\n"
    "  const a = 2 * Math.PI * i / 1000;\n"
    "  c.push([60 + 50 * Math.cos(a) * (1 + 0.1 * Math.sin(7 * a)), 50 + 40 * Math.sin(a)]);\n"
    "}\n";

void runSurface(benchmark::State& state, const std::string& z) {
    const std::string script = kContour + "surface({ name: 'Bench', width: 120, height: 100, z: (u, v) => " + z + " });";
    qv::DesignScript::RunOptions options;
    options.timeLimit = 600;
    const qv::ToolSnapshot tools = qv::sampleTools();
    for (auto _ : state) {
        qv::Project project = qv::Project::blank();
        qv::ReliefCache reliefs;
        const qv::ScriptRun run = qv::DesignScript::run(script, std::nullopt, project, tools, reliefs, options);
        if (run.error) throw qv::CAMError(*run.error);
        benchmark::DoNotOptimize(run.output.models.size());
    }
    state.counters["points"] = 1'200'000;
}

void BM_ScriptSurfaceFlat(benchmark::State& state) { runSurface(state, "-1"); }
void BM_ScriptSurfaceFbm(benchmark::State& state) { runSurface(state, "-2 - fbm(u / 10, v / 10)"); }
void BM_ScriptSurfaceFbmPolyDistance(benchmark::State& state) {
    runSurface(state, "-2 - fbm(u / 10, v / 10) - 0.01 * Math.max(0, polyDistance(c, u, v))");
}

BENCHMARK(BM_ScriptSurfaceFlat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptSurfaceFbm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptSurfaceFbmPolyDistance)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
