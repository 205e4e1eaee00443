// Speed of the project tree's selection with 10,000 objects in one layer: a Shift-click range over every
// row (the view's selection into the tree and the canvas), and selecting all of them from the canvas
// (the tree's rows into the view). Goal: each well under one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QItemSelectionModel>

#include <memory>
#include <string>

#include "app/DocumentSession.h"
#include "platform/headless/HeadlessTimers.h"
#include "workspace/gui/ProjectTreeView.h"

namespace {

// Ids 1 to 10000 each get their own coordinate pair on a grid 100 wide: id 250 becomes "50,2,0"
// and id 10000 becomes "0,100,0".
std::string manyObjects() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
                      "<layer name=\"L\" color=\"60,180,230\"><objects>";
    for (int id = 1; id <= 10000; ++id)
        xml += "<circle id=\"" + std::to_string(id) + "\" c=\"" + std::to_string(id % 100) + "," +
               std::to_string(id / 100) + ",0\" d=\"0.5\"/>";
    return xml + "</objects></layer></layers><parts/></CADFile>\n";
}

// Member order matters: the session is built from the platform's services, and the controller,
// which works on the session and canvas, is declared last so that it is destroyed first.
struct Tree {
    qv::HeadlessPlatform platform;
    qv::DocumentSession session{platform.services()};
    qv::ShapeIDSet canvas;
    std::unique_ptr<qv::TreeController> controller;

    Tree() {
        session.setProject(std::make_unique<qv::Project>(manyObjects()));
        controller = std::make_unique<qv::TreeController>(session, canvas, [] {});
        controller->rebuild();
        controller->view()->resize(300, 800);
    }
    // The first child of the first top-level row; its own children are the rows the range
    // benchmark selects.
    QModelIndex layer() const { return controller->model().index(0, 0, controller->model().index(0, 0)); }
};

void BM_TreeRangeSelection(benchmark::State& state) {
    Tree tree;
    const QModelIndex layer = tree.layer();
    const int rows = tree.controller->model().rowCount(layer);
    QItemSelectionModel* selection = tree.controller->view()->selectionModel();
    for (auto _ : state) {
        // The range runs from row 0 to rows - 1 (9999 for 10000 rows) in column 0, and the Rows
        // flag widens it to whole rows.
        selection->select(QItemSelection(tree.controller->model().index(0, 0, layer),
                                         tree.controller->model().index(rows - 1, 0, layer)),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        state.PauseTiming();
        if (tree.canvas.size() != static_cast<size_t>(rows)) state.SkipWithError("the canvas did not follow");
        // Cleared with the clock paused, so that the next pass again selects from nothing;
        // selecting an unchanged range would leave no change to propagate.
        selection->clearSelection();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
// Wall-clock time in milliseconds compares directly with the frame goal.
BENCHMARK(BM_TreeRangeSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeSelectShapesFromCanvas(benchmark::State& state) {
    Tree tree;
    qv::ShapeIDSet ids;
    // Collected once, before timing starts.
    for (const qv::Shape& shape : tree.session.project()->shapes()) ids.insert(shape.id());
    for (auto _ : state) {
        tree.controller->tree().selectShapes(ids, false);
        state.PauseTiming();
        if (tree.controller->view()->selectionModel()->selectedRows().size() != static_cast<qsizetype>(ids.size()))
            state.SkipWithError("the view did not follow");
        // The empty set undoes the selection off the clock, so each timed call has every row to
        // select.
        tree.controller->tree().selectShapes({}, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeSelectShapesFromCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
