// How deep the 3D passes reach into the exact mesh: the five audit meshes machined with the default
// settings plus rest machining, each pass's worst depth vertically and square to the surface as
// counters in micrometres (roughing measured against the surface plus its allowance), so that a change
// which worsens them shows in numbers. The time is that of machining and measuring one mesh.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "threed/MeshAudit.h"

namespace {

void meshAudit(benchmark::State& state, const std::string& name) {
    qv::test::AuditMesh audited;
    for (const qv::test::AuditMesh& m : qv::test::auditMeshes())
        if (m.name == name) audited = m;
    const std::map<std::string, std::string> counterOf = {{"zgrubna", "rough"}, {"wykanczajaca", "finish"}, {"resztki", "rest"}};
    for (auto _ : state) {
        const qv::test::MachinedMesh machined = qv::test::machineMesh(audited.mesh);
        const qv::test::ExactDropCutter exact(machined.placed);
        for (const qv::NCProgram& program : machined.programs) {
            const std::string pass = qv::test::passOf(program);
            const double allowance = pass == "zgrubna" ? machined.settings.allowance : 0;
            const qv::test::PassDepths d = qv::test::measurePass(exact, program, allowance, 0.1);
            state.counters[counterOf.at(pass) + "_vert_um"] = d.vertical * 1000;
            state.counters[counterOf.at(pass) + "_norm_um"] = d.normal * 1000;
        }
    }
}

BENCHMARK_CAPTURE(meshAudit, hemisphere, std::string("hemisphere"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(meshAudit, cone, std::string("cone"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(meshAudit, step, std::string("step"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(meshAudit, vgroove, std::string("vgroove"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(meshAudit, thinwall, std::string("thinwall"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
