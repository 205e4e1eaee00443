// Speed of the dialogs' checks of their values: the V-carve dialog's contour check on lines of 8, 40 and 200
// characters with what the window's thread still does for it (reading the contours, the quick check), and
// the holding-tabs dialog's check of a profile of many points with the document snapshot it starts from.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchShapes.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace {

using qv::V;
namespace VCarve = qv::VCarve;

// A line of `characters` characters, 20 mm high, in the sans-serif face.
std::vector<VCarve::Ring> lettering(size_t characters) {
    const std::string sentence = "Quorvane: V-carving 40 znakow, 20 mm! OK";
    std::string text;
    while (text.size() < characters) text += sentence;
    text.resize(characters);
    return qv::TextOutline::rings(text, "Helvetica", 20, V(0, 0));
}

std::vector<std::string> idsFor(size_t count) {
    std::vector<std::string> ids;
    for (size_t i = 1; i <= count; ++i) ids.push_back(std::to_string(i));
    return ids;
}

size_t points(const std::vector<VCarve::Ring>& rings) {
    size_t total = 0;
    for (const VCarve::Ring& ring : rings) total += ring.size();
    return total;
}

// The check the dialog's worker runs: the contours merged, each region's first loop tried.
void BM_VCarveDialogContourCheck(benchmark::State& state) {
    const std::vector<VCarve::Ring> rings = lettering(static_cast<size_t>(state.range(0)));
    const std::vector<std::string> ids = idsFor(rings.size());
    qv::VCarveSettings settings;
    settings.tool = 0;
    for (auto _ : state) VCarve::requireEveryContourCut(rings, ids, settings);
    state.counters["rings"] = static_cast<double>(rings.size());
    state.counters["points"] = static_cast<double>(points(rings));
}
BENCHMARK(BM_VCarveDialogContourCheck)->Arg(8)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's thread for a 200-character job: its contours read from the document before the dialog opens
// (argument 0) and the quick check of the values on OK (argument 1).
void BM_VCarveDialogWindowThread(benchmark::State& state) {
    qv::Project project = qv::Project::blank();
    qv::VCarveJob job{0, "Napis", {}, {}, true};
    job.settings.tool = 0;
    for (const VCarve::Ring& ring : lettering(200)) job.ids.push_back(project.addPolyline(ring, true));
    const qv::VCarveForm form(job, qv::ToolLibrary::defaults(), qv::vcarveOutlines(project, job));
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(qv::vcarveOutlines(project, job).data());
        else form.check();
    }
}
BENCHMARK(BM_VCarveDialogWindowThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A profile around a wavy contour of `points` points, 240 mm across.
qv::Project profileOf(int points) {
    qv::Project project = qv::Project::blank();
    const std::string outline = project.addPolyline(qv::bench::wavy(0, 0, 120, 4, 37, points), true);
    qv::CAMSettings settings;
    settings.tool = 1;
    (void)qv::createOperation(project, "profile", {outline}, settings, false, qv::sampleTools());
    return project;
}

// The holding-tabs dialog: the document's bytes taken on OK (argument 1 = 0) on the window's thread, and
// the check its worker runs on them (argument 1 = 1): a trial copy read, the tabs written and the profile's
// tool rings laid out.
void BM_HoldingTabsDialogCheck(benchmark::State& state) {
    const qv::Project project = profileOf(static_cast<int>(state.range(0)));
    const qv::ToolSnapshot tools = qv::sampleTools();
    const qv::HoldingTabValues values{"Automatic", "Square", 6, 2, 4, 8, 80, false};
    const std::string bytes = project.data();
    for (auto _ : state) {
        if (state.range(1) == 0) {
            benchmark::DoNotOptimize(project.data().size());
        } else {
            qv::Project trial(bytes);
            qv::writeHoldingTabs(trial, trial.operations().at(0), values, tools);
        }
    }
    state.counters["kbytes"] = static_cast<double>(bytes.size()) / 1000;
}
BENCHMARK(BM_HoldingTabsDialogCheck)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
