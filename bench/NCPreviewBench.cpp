// The NC preview's table data for a program of 2,000,000 lines: building the row offsets, the bytes held
// per line, and reading rows as the table scrolls.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "app/NCPreviewSource.h"

namespace {

// Lines as the generator writes them: feed moves with three coordinates and a feed.
std::string program(size_t lines) {
    std::string text;
    text.reserve(lines * 32);
    for (size_t i = 0; i < lines; ++i)
        text += "G1 X" + std::to_string(i % 600) + ".125 Y" + std::to_string(i % 400) + ".5 Z-1 F300\n";
    return text;
}

void BM_NCPreviewBuild(benchmark::State& state) {
    const std::string text = program(2'000'000);
    size_t bytes = 0, rows = 0;
    for (auto _ : state) {
        // The program's text is handed over, as the preview takes the generated text.
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        qv::NCPreviewSource source(std::move(copy));
        bytes = source.bytes();
        rows = source.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytesPerLine"] = static_cast<double>(bytes) / static_cast<double>(rows);
    state.counters["offsetBytesPerLine"] = static_cast<double>(bytes - text.size()) / static_cast<double>(rows);
}
BENCHMARK(BM_NCPreviewBuild)->Unit(benchmark::kMillisecond);

// One screen of rows read from the middle of the program, both columns.
void BM_NCPreviewScreen(benchmark::State& state) {
    const qv::NCPreviewSource source(program(2'000'000));
    std::int64_t first = 1'000'000;
    for (auto _ : state) {
        for (std::int64_t row = first; row < first + 40; ++row) {
            benchmark::DoNotOptimize(source.value("line", row));
            benchmark::DoNotOptimize(source.value("code", row));
        }
        first = (first + 7919) % 1'999'000;
    }
}
BENCHMARK(BM_NCPreviewScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
