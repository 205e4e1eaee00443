// Rest machining over the leftover of a simulated stock.
#include "threed/RestMachining.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "nc/StockSimulation.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/OrderedParallel.h"
#include "platform/ThreadBudget.h"
#include "threed/JumpRefinement.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DWriter.h"

namespace qv::Machining3D {

namespace {

constexpr std::int64_t kSimulationCells = 600'000;
constexpr double kMaxRestSamples = 30'000'000;
constexpr int kMaxLayers = 200;
constexpr double kRunTolerance = 0.002;  // mm, run thinning
constexpr double kBelowBefore = 0.0001;  // mm a layer must cut below the height before it
constexpr double kEps = 1e-9;
constexpr std::string_view kRestProgress = "Resztki";

// Turns a cancel test into the token the stock simulation polls: a watcher thread asks the test every
// 10 ms while the simulation runs and cancels the token once it answers true; poll asks it at once.
class CancelWatch {
public:
    explicit CancelWatch(const Cancelled& cancelled) : cancelled_(cancelled) {
        if (!cancelled) return;
        watcher_ = std::thread([this, &cancelled] {
            std::unique_lock lock(mutex_);
            while (!done_) {
                if (cancelled()) {
                    token_.cancel();
                    return;
                }
                wake_.wait_for(lock, std::chrono::milliseconds(10));
            }
        });
    }
    ~CancelWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    const CAMCancellation* token() const { return &token_; }
    void poll() {
        if (cancelled_ && cancelled_()) token_.cancel();
    }

private:
    const Cancelled& cancelled_;
    CAMCancellation token_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

// One rest row: per position whether it is cut, the rest tool's tip height and the highest stock under
// the tool (both 0 where it is not cut). Empty when nothing of the row is cut or its task found the run
// cancelled.
struct RowRecord {
    std::vector<char> cut;
    std::vector<double> tip;
    std::vector<double> stock;
};

// The rows the rest tool follows over the relief: exactly restStepOver apart (between cell centres too),
// sampled about every 0.05 mm along on cell centres, parallel to Y when the direction is "Y", else to X.
struct RestRows {
    bool alongY = false;
    std::vector<double> offsets;    // mm, each row's X (rows along Y) or Y
    std::vector<double> positions;  // mm, the samples' places along every row
    int stride = 1;                 // cells between neighbouring positions

    std::size_t size() const { return offsets.size(); }
    // The X and Y of sample k of a row.
    std::pair<double, double> point(std::size_t row, std::size_t k) const {
        return alongY ? std::pair{offsets[row], positions[k]} : std::pair{positions[k], offsets[row]};
    }
};

// Refuses rows of more than kMaxRestSamples samples together.
RestRows restRows(const Relief& relief, const Machining3DSettings& s) {
    requireRestSize(relief, s);
    RestRows rows;
    rows.alongY = s.direction == "Y";
    rows.positions = rows.alongY ? gridLine(relief.minY, relief.ny, relief.cell, 0.05)
                                 : gridLine(relief.minX, relief.nx, relief.cell, 0.05);
    rows.offsets = rows.alongY ? passLine(relief.minX, relief.nx, relief.cell, s.restStepOver)
                               : passLine(relief.minY, relief.ny, relief.cell, s.restStepOver);
    if (rows.positions.size() > 1)
        rows.stride = static_cast<int>(std::lround((rows.positions[1] - rows.positions[0]) / relief.cell));
    return rows;
}

// The record of one row: the samples over cells the rest tool of radius r (mm) can reach, with its tip
// height and the highest stock under it.
RowRecord sampleRow(const RestRows& rows, std::size_t row, const StockHeightmap& map, const std::vector<bool>& reach,
                    double r, const DropCutter& cutter, const Cancelled& cancelled) {
    RowRecord record;
    if (cancelled && cancelled()) return record;
    const std::size_t count = rows.positions.size();
    record.cut.assign(count, 0);
    record.tip.assign(count, 0);
    record.stock.assign(count, 0);
    bool any = false;
    // The row may lie between cell centres: one line cutter serves its samples.
    const LineCutter line(cutter, rows.offsets[row], !rows.alongY);
    for (std::size_t k = 0; k < count; ++k) {
        const auto [x, y] = rows.point(row, k);
        const double mx = std::floor((x - map.minX) / map.cell), my = std::floor((y - map.minY) / map.cell);
        if (!(mx >= 0 && mx < static_cast<double>(map.nx) && my >= 0 && my < static_cast<double>(map.ny))) continue;
        if (!reach[static_cast<std::size_t>(static_cast<std::int64_t>(my) * map.nx + static_cast<std::int64_t>(mx))])
            continue;
        record.cut[k] = 1;
        record.tip[k] = line.at(rows.alongY ? cutter.cellRow(y) : cutter.cellColumn(x));
        record.stock[k] = map.maxAround(x, y, r);
        any = true;
    }
    if (!any) return RowRecord{};  // a row with nothing to cut keeps no samples
    return record;
}

// Layers: enough to take the thickest leftover down to the tip, d (mm) at a time; one when d is 0.
int layerCount(const std::vector<RowRecord>& records, double d) {
    if (!(d > 0)) return 1;
    double most = 1;
    for (const RowRecord& record : records)
        for (std::size_t k = 0; k < record.cut.size(); ++k)
            if (record.cut[k]) most = std::max(most, std::ceil((record.stock[k] - record.tip[k]) / d - kEps));
    return static_cast<int>(std::min(most, static_cast<double>(kMaxLayers)));
}

// The height of sample k in layer n (from 1), and the height the stock stands at there before it.
double cutHeight(const RowRecord& record, std::size_t k, int n, double d) {
    return d > 0 ? std::max(record.tip[k], record.stock[k] - n * d) : record.tip[k];
}

double heightBefore(const RowRecord& record, std::size_t k, int n, double d) {
    return n == 1 ? record.stock[k] : std::max(record.tip[k], record.stock[k] - (n - 1) * d);
}

// The runs of samples that layer n cuts below the height before it: first and last position, inclusive,
// in increasing order.
std::vector<std::pair<std::size_t, std::size_t>> openRuns(const RowRecord& record, int n, double d) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const auto open = [&](std::size_t i) {
        return record.cut[i] && cutHeight(record, i, n, d) < heightBefore(record, i, n, d) - kBelowBefore;
    };
    for (std::size_t k = 0; k < record.cut.size();) {
        if (!open(k)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < record.cut.size() && open(end + 1)) ++end;
        runs.emplace_back(k, end);
        k = end + 1;
    }
    return runs;
}

// The cut points of a run of layer n from its first to its last position, either way along the row.
std::vector<V> runPoints(const RestRows& rows, std::size_t row, const RowRecord& record, std::size_t first,
                         std::size_t last, int n, double d) {
    std::vector<V> points;
    const std::size_t count = (first <= last ? last - first : first - last) + 1;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = first <= last ? first + i : first - i;
        const auto [x, y] = rows.point(row, k);
        points.emplace_back(x, y, cutHeight(record, k, n, d));
    }
    return points;
}

// Takes the tool onto a run's first point p, where the stock stands at stockTop: from below the
// clearance and near enough, a hop just over the stock (map, read one cell beyond the rest tool's
// radius r); else the standard approach.
void moveOnto(Writer& writer, const V& p, double stockTop, const StockHeightmap& map, double r,
              const Machining3DSettings& s) {
    const double hopReach = 3 * s.restStepOver + 0.5;
    const bool low = writer.at && writer.at->z < s.clearance - kEps;
    const double D = low ? std::hypot(p.x - writer.at->x, p.y - writer.at->y) : 0;
    if (!(low && D <= hopReach)) {
        writer.approach(p, stockTop + 0.5, s.restPlunge);
        return;
    }
    // A hop just over the stock between the tool and p, sampled about every 0.25 mm and at least once per
    // stock cell, reading the stock one cell beyond the tool's radius: beside a steep wall the stock rises
    // faster than the 0.3 mm margin between sparser samples.
    const V from = *writer.at;
    const int K = std::max({static_cast<int>(std::ceil(4 * D)), static_cast<int>(std::ceil(D / map.cell)), 1});
    double top = std::max(stockTop, from.z);
    for (int i = 0; i <= K; ++i) {
        const double t = static_cast<double>(i) / K;
        top = std::max(top, map.maxAround(from.x + (p.x - from.x) * t, from.y + (p.y - from.y) * t, r + map.cell));
    }
    const double zh = std::min(top + 0.3, s.clearance);
    if (from.z < zh - kEps) writer.rapid(V(from.x, from.y, zh));
    writer.rapid(V(p.x, p.y, zh));
    writer.feed(p, s.restPlunge);
}

// Layer n (from 1): the open runs of every row, rows alternating in direction. Where a run jumps beside a
// wall, points between its samples come from the cutter and the stock as the samples' own heights do.
void writeLayer(Writer& writer, const RestRows& rows, const std::vector<RowRecord>& records, int n,
                const StockHeightmap& map, double r, const DropCutter& cutter, const Machining3DSettings& s,
                const Cancelled& cancelled) {
    const double d = s.restStepDown;
    const HeightAt tipHeight = [&cutter](double x, double y) { return cutter.heightAt(x, y); };
    const HeightAt layerHeight = [&](double x, double y) {
        const double tip = cutter.heightAt(x, y);
        return d > 0 ? std::max(tip, map.maxAround(x, y, r) - n * d) : tip;
    };
    bool forward = true;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        throwIfCancelled(cancelled);
        const RowRecord& record = records[row];
        std::vector<std::pair<std::size_t, std::size_t>> runs = openRuns(record, n, d);
        if (runs.empty()) continue;
        if (!forward) {
            std::reverse(runs.begin(), runs.end());
            for (auto& run : runs) std::swap(run.first, run.second);
        }
        for (const auto& [first, last] : runs) {
            const std::vector<V> path = refineJumps(simplify(runPoints(rows, row, record, first, last, n, d), kRunTolerance),
                                                    cutter.relief().cell, rows.stride, kRunTolerance, layerHeight, tipHeight);
            moveOnto(writer, path.front(), record.stock[first], map, r, s);
            for (std::size_t i = 1; i < path.size(); ++i) writer.feed(path[i], s.restFeed);
        }
        forward = !forward;
    }
}

}  // namespace

void requireRestSize(const Relief& relief, const Machining3DSettings& s) {
    const bool alongY = s.direction == "Y";
    const double positions = static_cast<double>(
        (alongY ? gridLine(relief.minY, relief.ny, relief.cell, 0.05) : gridLine(relief.minX, relief.nx, relief.cell, 0.05))
            .size());
    const double count = passLineCount(alongY ? relief.nx : relief.ny, relief.cell, s.restStepOver);
    if (count * positions > kMaxRestSamples)
        throw Machining3DRefusal("xOver", "Zbyt gęste resztki (limit 30 000 000 punktów) — zwiększ krok boczny.");
    // A model too large for the rest pass's stock simulation: the rest pass cannot run on it.
    try {
        StockHeightmap::check(relief.minX, relief.minY, relief.maxX(), relief.maxY(), 0, -stockThickness(relief),
                              kSimulationCells);
    } catch (const CAMError& error) {
        throw Machining3DRefusal("rest", error.message());
    }
}

Leftover leftover(const Relief& relief, const std::vector<NCProgram>& after, double threshold, const Cancelled& asked,
                  const RunControl& run) {
    const Cancelled cancelled = cancelTest(asked, run);
    // Only the programs' own diameters and profiles decide the cutters: no tool library is read.
    CAMRunContext context;
    context.control.threads = run.threads;
    StockHeightmap map = [&] {
        CancelWatch watch(cancelled);
        context.control.cancellation = watch.token();
        // The simulation's progress goes to the run's, and each report asks the cancel test too.
        context.control.progress = [&run, &watch](double fraction, std::string_view text) {
            run.report(fraction, text);
            watch.poll();
        };
        return StockSimulation::run(after, stockThickness(relief), 0, 90, context, kSimulationCells,
                                    StockSimulation::Rect{relief.minX, relief.minY, relief.maxX(), relief.maxY()});
    }();
    // A cancelled simulation's map is cut only in part: nothing is marked from it.
    throwIfCancelled(cancelled);

    Leftover result{std::move(map), {}, 0};
    const StockHeightmap& m = result.map;
    result.marked.assign(static_cast<std::size_t>(m.nx * m.ny), false);
    std::int64_t count = 0;
    for (std::int64_t iy = 0; iy < m.ny; ++iy) {
        const double cy = m.minY + m.cell * (static_cast<double>(iy) + 0.5);
        const double ry = std::floor((cy - relief.minY) / relief.cell);
        for (std::int64_t ix = 0; ix < m.nx; ++ix) {
            const double cx = m.minX + m.cell * (static_cast<double>(ix) + 0.5);
            const double rx = std::floor((cx - relief.minX) / relief.cell);
            // The highest model height of the 3 × 3 relief cells around the one under the centre.
            bool any = false;
            double t = 0;
            for (double dy = -1; dy <= 1; ++dy) {
                const double row = ry + dy;
                if (!(row >= 0 && row < relief.ny)) continue;
                for (double dx = -1; dx <= 1; ++dx) {
                    const double column = rx + dx;
                    if (!(column >= 0 && column < relief.nx)) continue;
                    const double z = relief.at(static_cast<int>(column), static_cast<int>(row));
                    t = any ? std::max(t, z) : z;
                    any = true;
                }
            }
            if (any && m.height(ix, iy) - t > threshold) {
                result.marked[static_cast<std::size_t>(iy * m.nx + ix)] = true;
                ++count;
            }
        }
    }
    result.area = static_cast<double>(count) * m.cell * m.cell;
    return result;
}

std::vector<bool> dilate(const std::vector<bool>& mask, std::int64_t nx, std::int64_t ny, std::int64_t c) {
    if (nx <= 0 || ny <= 0) return std::vector<bool>(mask.size(), false);
    // The runs of marked cells of each row, in increasing order.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> runs(static_cast<std::size_t>(ny));
    for (std::int64_t iy = 0; iy < ny; ++iy)
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            if (!mask[static_cast<std::size_t>(iy * nx + ix)]) continue;
            auto& row = runs[static_cast<std::size_t>(iy)];
            if (!row.empty() && row.back().second == ix - 1) row.back().second = ix;
            else row.emplace_back(ix, ix);
        }
    // Half width of the disc in each row offset.
    std::vector<std::int64_t> half(static_cast<std::size_t>(2 * c + 1));
    for (std::int64_t dy = -c; dy <= c; ++dy) {
        std::int64_t w = static_cast<std::int64_t>(std::floor(std::sqrt(static_cast<double>(c * c - dy * dy))));
        while ((w + 1) * (w + 1) + dy * dy <= c * c) ++w;
        while (w > 0 && w * w + dy * dy > c * c) --w;
        half[static_cast<std::size_t>(dy + c)] = w;
    }
    // Each row of the result is the union of the runs of the rows around it, each widened by the disc's
    // half width at that row offset; the runs are sorted, so every cell is filled at most once per offset.
    std::vector<char> out(mask.size(), 0);
    for (std::int64_t iy = 0; iy < ny; ++iy) {
        char* row = out.data() + iy * nx;
        for (std::int64_t dy = -c; dy <= c; ++dy) {
            const std::int64_t source = iy + dy;
            if (source < 0 || source >= ny) continue;
            const std::int64_t w = half[static_cast<std::size_t>(dy + c)];
            std::int64_t filled = -1;  // columns up to here are set for this offset
            for (const auto& [first, last] : runs[static_cast<std::size_t>(source)]) {
                const std::int64_t lo = std::max({first - w, filled + 1, std::int64_t{0}}), hi = std::min(last + w, nx - 1);
                for (std::int64_t ix = lo; ix <= hi; ++ix) row[ix] = 1;
                filled = std::max(filled, hi);
            }
        }
    }
    return std::vector<bool>(out.begin(), out.end());
}

RestResult restMachining(const Relief& relief, const Machining3DSettings& s, const std::vector<NCProgram>& after,
                         const Cancelled& asked, const RunControl& run) {
    const Cancelled cancelled = cancelTest(asked, run);
    const Leftover left = leftover(relief, after, s.restThreshold, cancelled, run);
    if (left.area == 0) return {};
    const StockHeightmap& map = left.map;

    const double r = s.restDiameter / 2;
    const std::int64_t c = static_cast<std::int64_t>(std::ceil((map.cell + r) / map.cell));
    const std::vector<bool> reach = dilate(left.marked, map.nx, map.ny, c);

    const RestRows rows = restRows(relief, s);

    const DropCutter cutter(relief, Tool3D{s.restDiameter, s.restBall}, 0, s.stayInside);
    std::vector<RowRecord> records(rows.size());
    const ThreadLease threads = lease(run, rows.size());
    std::size_t sampled = 0;
    orderedParallel(
        rows.size(), threads.count(),
        [&](std::size_t row) { return sampleRow(rows, row, map, reach, r, cutter, cancelled); },
        [](const RowRecord&) { return false; },
        [&](std::size_t row, RowRecord&& record) {
            records[row] = std::move(record);
            run.report(static_cast<double>(++sampled) / static_cast<double>(rows.size()), kRestProgress);
            return !(cancelled && cancelled());
        });
    throwIfCancelled(cancelled);

    const int layers = layerCount(records, s.restStepDown);
    Writer writer(s.clearance);
    for (int n = 1; n <= layers; ++n) {
        writeLayer(writer, rows, records, n, map, r, cutter, s, cancelled);
        run.report(static_cast<double>(n) / layers, kRestProgress);
    }
    writer.retract();
    return {std::move(writer.moves), left.area};
}

}  // namespace qv::Machining3D
