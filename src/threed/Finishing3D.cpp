// Raster finishing over the drop-cutter surface of the finishing tool.
#include "threed/Finishing3D.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/CAMError.h"
#include "threed/JumpRefinement.h"
#include "threed/Machining3DWriter.h"

namespace qv::Machining3D {

namespace {

constexpr double kMaxSamples = 30'000'000;
constexpr double kTolerance = 0.002;  // mm, row thinning
constexpr double kInside = 1e-9;      // mm
constexpr std::string_view kFinishingProgress = "Obróbka wykańczająca (po powierzchni)";

// Whether each pass runs along X, in order.
std::vector<bool> passesOf(const Machining3DSettings& s) {
    if (s.direction == "XY") return {true, false};
    if (s.direction == "Y") return {false};
    return {true};
}

// The rows of one pass, and the positions along each, counted without making them.
double passRows(const Relief& relief, bool alongX, double stepOver) {
    return passLineCount(alongX ? relief.ny : relief.nx, relief.cell, stepOver);
}
double alongCount(const Relief& relief, bool alongX) {
    return static_cast<double>(
        gridLine(alongX ? relief.minX : relief.minY, alongX ? relief.nx : relief.ny, relief.cell, 0.05).size());
}

// The grids of one pass; rows lie on the row axis (Y for rows parallel to X), positions on the other.
struct PassGrid {
    bool alongX = true;
    std::vector<double> rows;   // exactly the step-over apart, between cell centres where it falls there
    std::vector<double> along;  // cell centres
    std::vector<double> links;  // every cell centre of the row axis
    int stride = 1;             // cells between neighbouring positions along a row
};

PassGrid passGrid(const Relief& relief, bool alongX, double stepOver) {
    PassGrid g;
    g.alongX = alongX;
    const double rowOrigin = alongX ? relief.minY : relief.minX, alongOrigin = alongX ? relief.minX : relief.minY;
    const int rowCells = alongX ? relief.ny : relief.nx, alongCells = alongX ? relief.nx : relief.ny;
    g.rows = passLine(rowOrigin, rowCells, relief.cell, stepOver);
    g.along = gridLine(alongOrigin, alongCells, relief.cell, 0.05);
    g.links = gridLine(rowOrigin, rowCells, relief.cell, 0);
    if (g.along.size() > 1) g.stride = static_cast<int>(std::lround((g.along[1] - g.along[0]) / relief.cell));
    return g;
}

}  // namespace

void requireFinishingSize(const Relief& relief, const Machining3DSettings& s) {
    for (const bool alongX : passesOf(s))
        if (passRows(relief, alongX, s.finishStepOver) * alongCount(relief, alongX) > kMaxSamples)
            throw Machining3DRefusal("fOver", "Zbyt gęsta obróbka wykańczająca (limit 30 000 000 punktów przejścia) — "
                                              "zwiększ krok boczny.");
}

double finishingRows(const Relief& relief, const Machining3DSettings& s) {
    double rows = 0;
    for (const bool alongX : passesOf(s)) rows += passRows(relief, alongX, s.finishStepOver);
    return rows;
}

double finishingLeastMoves(const Relief& relief, const Machining3DSettings& s) {
    double moves = 0;
    for (const bool alongX : passesOf(s)) {
        const double rows = passRows(relief, alongX, s.finishStepOver);
        // A row of two positions or more is cut along; every row after the first is reached by a move.
        moves += (alongCount(relief, alongX) >= 2 ? rows : 0) + std::max(rows - 1, 0.0);
    }
    return moves;
}

std::vector<Move> finishing(const Relief& relief, const Machining3DSettings& s, const Cancelled& asked,
                            const RunControl& run) {
    const Cancelled cancelled = cancelTest(asked, run);
    // Every pass's size is known from the grid alone: refuse before any work.
    requireFinishingSize(relief, s);
    std::vector<PassGrid> grids;
    for (const bool alongX : passesOf(s)) grids.push_back(passGrid(relief, alongX, s.finishStepOver));

    const DropCutter cutter(relief, Tool3D{s.finishDiameter, s.finishBall}, 0, s.stayInside);
    // Rows and links may lie between cell centres: every sample is dropped with the axis where it is.
    const HeightAt surface = [&cutter](double x, double y) { return cutter.heightAt(x, y); };
    Writer writer(s.clearance);
    for (const PassGrid& g : grids) {
        const std::vector<std::vector<double>> heights =
            field(cutter, g.rows, g.along, g.alongX, cancelled, run, kFinishingProgress);
        throwIfCancelled(cancelled);
        const auto point = [&](double rowAt, double alongAt, double z) {
            return g.alongX ? V(alongAt, rowAt, z) : V(rowAt, alongAt, z);
        };
        for (std::size_t k = 0; k < g.rows.size(); ++k) {
            throwIfCancelled(cancelled);
            if (k > 0) run.report(static_cast<double>(k) / static_cast<double>(g.rows.size()), kFinishingProgress);
            const std::size_t n = g.along.size();
            std::vector<V> row;
            row.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t j = k % 2 == 0 ? i : n - 1 - i;
                row.push_back(point(g.rows[k], g.along[j], heights[k][j]));
            }
            const std::vector<V> path =
                refineJumps(simplify(row, kTolerance), relief.cell, g.stride, kTolerance, surface);
            if (path.empty()) continue;
            const V& start = path.front();
            if (k == 0) {
                writer.approach(start, std::max(start.z + 1, 1.0), s.finishPlunge);
            } else {
                // Across to the new row over the surface, one cell centre at a time.
                const double a = g.alongX ? writer.at->y : writer.at->x;
                const double b = g.rows[k];
                const double alongAt = g.alongX ? start.x : start.y;
                const double lo = std::min(a, b) + kInside, hi = std::max(a, b) - kInside;
                std::vector<V> across{*writer.at};
                const auto visit = [&](double at) {
                    if (at > lo && at < hi) {
                        const V p = point(at, alongAt, 0);
                        across.emplace_back(p.x, p.y, cutter.heightAt(p.x, p.y));
                    }
                };
                if (a <= b)
                    for (double at : g.links) visit(at);
                else
                    for (auto it = g.links.rbegin(); it != g.links.rend(); ++it) visit(*it);
                across.push_back(start);
                across = refineJumps(across, relief.cell, 1, kTolerance, surface);
                for (std::size_t i = 1; i < across.size(); ++i) writer.feed(across[i], s.finishFeed);
            }
            for (std::size_t i = 1; i < path.size(); ++i) writer.feed(path[i], s.finishFeed);
        }
        writer.retract();
    }
    return std::move(writer.moves);
}

}  // namespace qv::Machining3D
