// Speed of the project document on a 20 MB drawing of 100,000 objects: loading, listing, re-saving.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FreshProcess.h"
#include "LargeProject.h"
#include "document/Project.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"

namespace {

using qv::bench::largeProject;

void BM_ProjectLoad(benchmark::State& state) {
    const std::string& bytes = largeProject();
    for (auto _ : state) {
        qv::Project project(bytes);
        benchmark::DoNotOptimize(project.shapes().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

// What the project tree and the canvas read of every object.
void BM_ProjectListShapes(benchmark::State& state) {
    qv::Project project(largeProject());
    for (auto _ : state) {
        size_t points = 0;
        for (const qv::Shape& shape : project.shapes()) {
            benchmark::DoNotOptimize(shape.label());
            points += shape.sampled().size();
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ProjectListShapes)->Unit(benchmark::kMillisecond);

// An unchanged CamBam project hands back its bytes; a changed one is serialised.
void BM_ProjectDataChanged(benchmark::State& state) {
    qv::Project project(largeProject());
    project.setChanged(true);
    for (auto _ : state) benchmark::DoNotOptimize(project.data());
}
BENCHMARK(BM_ProjectDataChanged)->Unit(benchmark::kMillisecond);

void BM_ProjectSaveOwnFormatWithBackup(benchmark::State& state) {
    qv::Project project(largeProject());
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        project.setChanged(true);
        project.save(folder / "duzy.qvx");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProjectSaveOwnFormatWithBackup)->Unit(benchmark::kMillisecond);

// The whole round a user makes: open the project, list every object as the tree and canvas do, save it
// again in our own format.
void BM_ProjectLoadListSave(benchmark::State& state) {
    const std::string& bytes = largeProject();
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        qv::Project project(bytes);
        size_t points = 0;
        for (const qv::Shape& shape : project.shapes()) {
            benchmark::DoNotOptimize(shape.label());
            points += shape.sampled().size();
        }
        benchmark::DoNotOptimize(points);
        project.setChanged(true);
        project.save(folder / "duzy.qvx");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProjectLoadListSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first load of a process against later loads in the same process. The child reads and loads the
// file once, then loads it again `repeats` times, each new project replacing the previous one as the
// session does; it prints the first load's milliseconds, the median later load's, the page faults of
// each, its peak resident memory, its resident memory after the last load and after a background copy
// of the project came and went on a worker thread (KiB).
int firstLoadChild(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::filesystem::path file = argv[0];
    const int repeats = std::max(1, std::atoi(argv[1]));
    auto faults = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    auto load = [&](std::unique_ptr<qv::Project>& project, double& ms, long& pageFaults) {
        const long faultsBefore = faults();
        const auto start = std::chrono::steady_clock::now();
        project = std::make_unique<qv::Project>(qv::Project::readFile(file), file);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        pageFaults = faults() - faultsBefore;
        benchmark::DoNotOptimize(project->shapes().size());
    };
    std::unique_ptr<qv::Project> project;
    double firstMs = 0;
    long firstFaults = 0;
    load(project, firstMs, firstFaults);
    std::vector<double> warmMs(static_cast<size_t>(repeats));
    std::vector<long> warmFaults(static_cast<size_t>(repeats));
    for (int i = 0; i < repeats; ++i) load(project, warmMs[static_cast<size_t>(i)], warmFaults[static_cast<size_t>(i)]);
    std::sort(warmMs.begin(), warmMs.end());
    std::sort(warmFaults.begin(), warmFaults.end());
    auto residentKiB = [] {
        long residentPages = 0, ignored = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &ignored, &residentPages) != 2) residentPages = 0;
            std::fclose(statm);
        }
        return residentPages * (::sysconf(_SC_PAGESIZE) / 1024);
    };
    const long afterLoads = residentKiB();
    // A background computation's copy, built from the changed document's bytes on a worker and dropped
    // there, as a CAM run does.
    project->setChanged(true);
    std::thread worker([&] {
        qv::Project copy(project->data());
        benchmark::DoNotOptimize(copy.shapes().size());
    });
    worker.join();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %.3f %ld %ld %ld %ld %ld\n", firstMs, warmMs[warmMs.size() / 2], firstFaults,
                warmFaults[warmFaults.size() / 2], usage.ru_maxrss, afterLoads, residentKiB());
    return 0;
}
const bool firstLoadChildRegistered = qv::bench::registerChildMode("first-load", firstLoadChild);

// Opening the large project in a fresh process against reloading it in that process: each run starts
// the benchmark program as a child that loads the file once and then again five times. Prints the
// medians over the children: first and warm milliseconds, their ratio, page faults, the child's peak
// resident memory, its resident memory after the loads and after a background copy (MB), and the
// machine's load average over one minute.
void BM_ProjectFirstLoadFreshProcess(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "duzy.cb";
    qv::writeFileAtomically(file, largeProject());
    const int children = static_cast<int>(state.range(0));
    std::vector<double> first, warm, ratio, firstFaults, warmFaults, peak, after, afterCopy;
    for (auto _ : state) {
        for (int i = 0; i < children; ++i) {
            qv::ChildLimits limits;
            limits.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            limits.maxResidentBytes = std::uint64_t{4} << 30;
            limits.maxOutputBytes = 4096;
            const qv::ChildResult result =
                qv::runChild("/proc/self/exe", {"quorvane_bench", "--child", "first-load", file.string(), "5"}, "", limits);
            std::istringstream line(result.output);
            double f = 0, w = 0, ff = 0, wf = 0, p = 0, a = 0, c = 0;
            if (result.end != qv::ChildResult::End::exited || result.status != 0 ||
                !(line >> f >> w >> ff >> wf >> p >> a >> c)) {
                state.SkipWithError("the child load failed");
                break;
            }
            first.push_back(f);
            warm.push_back(w);
            ratio.push_back(f / w);
            firstFaults.push_back(ff);
            warmFaults.push_back(wf);
            peak.push_back(p / 1024);
            after.push_back(a / 1024);
            afterCopy.push_back(c / 1024);
        }
    }
    std::filesystem::remove_all(folder);
    if (first.empty()) return;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double load[1] = {0};
    ::getloadavg(load, 1);
    state.counters["first_ms"] = median(first);
    state.counters["warm_ms"] = median(warm);
    state.counters["ratio"] = median(ratio);
    state.counters["first_faults"] = median(firstFaults);
    state.counters["warm_faults"] = median(warmFaults);
    state.counters["peak_MB"] = median(peak);
    state.counters["after_MB"] = median(after);
    state.counters["after_copy_MB"] = median(afterCopy);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_ProjectFirstLoadFreshProcess)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
