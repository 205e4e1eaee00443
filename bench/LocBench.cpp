// Translating interface texts with a 1,500-entry table: 10,000 distinct texts on their first call (the
// cache filling up) and again from the cache, and a long report of sentences.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Loc.h"

namespace {

// 1,000 exact entries and 500 templates (400 filed by their start, 100 loose), and 10,000 texts: exact
// keys, template instances, lines and sentences of both, and names without any entry.
struct Fixture {
    std::filesystem::path folder = qv::createTemporaryFolder("quorvane-bench-");
    std::vector<std::string> texts;

    Fixture() {
        nlohmann::json table = nlohmann::json::object();
        for (int i = 0; i < 1000; ++i) table["Polecenie numer " + std::to_string(i) + " z menu"] = "Command " + std::to_string(i);
        for (int i = 0; i < 400; ++i) table["Operacja " + std::to_string(i) + ": %@ przejść, głębokość %@"] = "Operation " + std::to_string(i) + ": %@ passes, depth %2$@";
        for (int i = 0; i < 100; ++i) table["%@ obiektów w warstwie " + std::to_string(i)] = "%@ objects in layer " + std::to_string(i);
        std::ofstream(folder / "en.json") << table.dump();
        for (int i = 0; i < 10000; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 5) {
                case 0: texts.push_back("Polecenie numer " + std::to_string(i % 1000) + " z menu\nObiekt " + n); break;
                case 1: texts.push_back("Operacja " + std::to_string(i % 400) + ": " + n + " przejść, głębokość " + n + ",5"); break;
                case 2: texts.push_back(n + " obiektów w warstwie " + std::to_string(i % 100)); break;
                case 3: texts.push_back("Płyta czołowa " + n + ". Polecenie numer " + std::to_string(i % 1000) + " z menu"); break;
                default: texts.push_back("Nazwa użytkownika " + n + "  ·  " + n + " mm"); break;
            }
        }
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        qv::Loc::load("pl", std::nullopt);
    }
};

void BM_LocFirstCalls(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        qv::Loc::load("en", fixture.folder);  // an empty cache
        state.ResumeTiming();
        for (const std::string& text : fixture.texts) benchmark::DoNotOptimize(qv::Loc::t(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fixture.texts.size()));
}
BENCHMARK(BM_LocFirstCalls)->Unit(benchmark::kMillisecond);

void BM_LocCachedCalls(benchmark::State& state) {
    Fixture fixture;
    qv::Loc::load("en", fixture.folder);
    for (const std::string& text : fixture.texts) qv::Loc::t(text);
    for (auto _ : state)
        for (const std::string& text : fixture.texts) benchmark::DoNotOptimize(qv::Loc::t(text));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fixture.texts.size()));
}
BENCHMARK(BM_LocCachedCalls)->Unit(benchmark::kMillisecond);

// A report of 100,000 sentences (about 2 MB), translated whole; it is too long to be cached.
void BM_LocLongReport(benchmark::State& state) {
    Fixture fixture;
    qv::Loc::load("en", fixture.folder);
    std::string report;
    for (int i = 0; i < 100000; ++i) report += "Polecenie numer " + std::to_string(i % 1000) + " z menu. ";
    report += "Koniec";
    for (auto _ : state) benchmark::DoNotOptimize(qv::Loc::t(report));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(report.size()));
}
BENCHMARK(BM_LocLongReport)->Unit(benchmark::kMillisecond);

}  // namespace
