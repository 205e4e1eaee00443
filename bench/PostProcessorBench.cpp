// Speed of writing G-code for the machine: conversion and joining grow linearly with the program.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "document/NcNumber.h"
#include "camsetup/ToolPlan.h"
#include "nc/PostProcessor.h"

namespace {

// An internal program of about `lines` lines: feed moves with an arc every tenth line, one tool change
// per 100,000 lines, and as many moves as lines.
qv::NCProgram internalProgram(long lines, int firstTool = 1) {
    qv::NCProgram p;
    p.text.reserve(static_cast<size_t>(lines) * 40);
    p.moves.reserve(static_cast<size_t>(lines));
    double x = 0, y = 0;
    for (long i = 0; i < lines; ++i) {
        if (i % 100'000 == 0) {
            p.text += "T" + std::to_string(firstTool + i / 100'000) + " M6\nS24000 M3\n";
            i += 2;
        }
        if (i % 10 == 9) {
            // A half turn from the previous point; the centre is off by 3e-7 mm as fitted arcs are.
            x += 2;
            p.text += "G2 X" + qv::ncNumber(x) + " Y" + qv::ncNumber(y) + " Z-1.25 I1.0000003 J0 F1200\n";
        } else {
            x += 0.0137;
            y = (i % 2) * 10.0001234;
            p.text += "G1 X" + qv::ncNumber(x) + " Y" + qv::ncNumber(y) + " Z-1.25 F1200\n";
        }
        p.moves.push_back(qv::Move{qv::V(x, y, -1.25), false, 1200.0, std::nullopt});
    }
    p.text += "M5\nM30\n";
    return p;
}

void BM_PostProcessorApply(benchmark::State& state) {
    const auto program = internalProgram(state.range(0));
    const qv::MachineProfile profile{.controller = qv::Controller::grbl, .toolChange = qv::ToolChangeMode::m6,
                                     .inches = state.range(1) != 0};
    for (auto _ : state) {
        qv::PostProcessor::Notes notes;
        benchmark::DoNotOptimize(qv::PostProcessor::apply(program.text, profile, "bench", notes));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PostProcessorApply)
    ->ArgsProduct({{500'000, 1'000'000, 2'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ToolPlanCombine(benchmark::State& state) {
    const long half = state.range(0) / 2;
    const std::vector<qv::NCProgram> programs = {internalProgram(half, 1), internalProgram(half, 50)};
    for (auto _ : state) benchmark::DoNotOptimize(qv::ToolPlan::combine(programs));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToolPlanCombine)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
