// The main window's share of importing the 300,000-line drawing (75,000 squares joined into contours):
// after the worker has read and joined it, what the GUI thread does — the undo snapshot, the tree swap and
// reload, the project tree with the new objects selected, framing — and the first full repaint of the
// canvas. Goal: under 1 s together. Counters: apply_s (the result's hand-back through the edit path),
// paint_s (the repaint), objects; both the best of three. The repaint shades and marks the vertices of
// every selected contour, and the import selects all 75,000; the outlines come built from the import's
// worker and the selected contours' handles are built on the lent threads. Measured at load ~23 on 8
// cores: apply_s 0.16-0.28, paint_s 0.36-0.50 (each round's own share about 1 s at that load).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "../DXFSquares.h"
#include "app/InterchangeCommands.h"
#include "canvas/gui/DrawingView.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace {

void BM_ImportWindowShare300000Lines(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("quorvane-bench-" + std::to_string(::getpid()) + "-kwadraty.dxf");
    std::ofstream(file, std::ios::binary) << qv::bench::squaresDXF();
    qv::HeadlessPlatform platform;
    qv::AppController controller(platform.services());
    controller.start({"quorvane"});
    controller.window()->resize(1440, 900);
    qv::DrawingView& view = *controller.drawingView();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    double apply = 1e300, paint = 1e300;
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform.panels.openAnswers.push_back(file);
        controller.action(QStringLiteral("Plik"), QStringLiteral("Importuj DXF…"))->trigger();
        controller.interchange().waitForWorker();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        platform.mainThread.drain();
        const auto applied = std::chrono::steady_clock::now();
        view.invalidateLayers();
        {
            QPainter painter(&image);
            view.paint(painter);
        }
        const auto painted = std::chrono::steady_clock::now();
        state.PauseTiming();
        apply = std::min(apply, std::chrono::duration<double>(applied - start).count());
        paint = std::min(paint, std::chrono::duration<double>(painted - applied).count());
        objects = controller.session().project()->shapes().size();
        if (objects != 75000) state.SkipWithError("the squares were not imported and joined");
        controller.session().undo();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
    state.counters["apply_s"] = apply;
    state.counters["paint_s"] = paint;
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_ImportWindowShare300000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
