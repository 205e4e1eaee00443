// Drop-cutter tip heights over a relief through a precomputed kernel of row spans, and their parallel
// sampling over rows.
#include "threed/DropCutter.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>

#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "platform/OrderedParallel.h"
#include "platform/ThreadBudget.h"

// Row loops built also for wider vector units where the processor has them: the same additions and
// comparisons, so the same heights. ThreadSanitizer builds take the default width only: the dispatch
// resolver runs before the sanitizer's runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QV_VECTOR_CLONES
#endif

namespace qv {

namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

// A cell index from a finite coordinate in cells, clamped far outside any grid so that adding a kernel
// offset never overflows.
std::int64_t cellIndex(double v) {
    constexpr double limit = 1e15;
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}

}  // namespace

namespace Machining3D {

double cutterBytes(const Relief& relief, const Tool3D& tool, double allowance) {
    const double cells = static_cast<double>(relief.nx) * static_cast<double>(relief.ny);
    const double n = std::ceil((tool.diameter / 2 + std::max(allowance, 0.0)) / relief.cell);
    const double widest = std::min(2 * n + 1, static_cast<double>(relief.nx));
    const double levels = widest >= 2 ? std::floor(std::log2(widest)) : 0;
    const double grids = cells * sizeof(float) * (1 + levels) + cells / 8 * sizeof(float);
    // The cells within a circle of n + 1 cells' radius, each kept as an entry and again as a bare height.
    const double footprint = std::numbers::pi * (n + 1) * (n + 1) * (sizeof(DropCutter::KernelEntry) + sizeof(float));
    return grids + footprint;
}

void requireMemory(double bytes) {
    if (bytes <= maxRunBytes) return;
    // Beyond a million gigabytes the figure says nothing more.
    throw CAMError("Za drobna siatka modelu dla tego frezu: potrzeba ok. " + drawingNumber(std::min(bytes / 1e9, 1e6), 1) +
                   " GB pamięci (najwięcej 2 GB) — zwiększ komórkę siatki.");
}

}  // namespace Machining3D

DropCutter::DropCutter(Relief relief, Tool3D tool, double allowance, bool stayInside)
    : relief_(std::move(relief)), tool_(tool), allowance_(allowance), stayInside_(stayInside) {
    QV_ASSERT(std::isfinite(tool_.diameter) && tool_.diameter >= 0 && std::isfinite(allowance_));
    QV_ASSERT(std::isfinite(relief_.cell) && relief_.cell > 0);
    Machining3D::requireMemory(Machining3D::cutterBytes(relief_, tool_, allowance_));
    const double r = tool_.diameter / 2;
    const double a = std::max(allowance_, 0.0);
    const double R = r + a;
    const int n = static_cast<int>(std::ceil(R / relief_.cell));
    for (int dy = -n; dy <= n; ++dy) {
        Span span{dy, 0, -1, kernel_.size(), kNone};
        for (int dx = -n; dx <= n; ++dx) {
            const double rho = relief_.cell * std::hypot(static_cast<double>(dx), static_cast<double>(dy));
            if (!(R + 1e-9 >= rho)) continue;
            const float h = static_cast<float>(tool_.ball ? std::sqrt(std::max(R * R - rho * rho, 0.0)) - r : a);
            // The entries of a row are contiguous: the distance grows with |dx|.
            if (span.dx1 < span.dx0) span.dx0 = dx;
            span.dx1 = dx;
            if (span.maxH != kNone && h != span.maxH) span.uniform = false;
            span.maxH = std::max(span.maxH, h);
            kernel_.push_back({dx, dy, h});
            heights_.push_back(h);
        }
        if (span.dx1 >= span.dx0) spans_.push_back(span);
    }
    std::stable_sort(spans_.begin(), spans_.end(),
                     [](const Span& p, const Span& q) { return std::abs(p.dy) < std::abs(q.dy); });
    if (relief_.nx > 0 && relief_.ny > 0) {
        blocksPerRow_ = (relief_.nx + kBlock - 1) / kBlock;
        blockMax_.assign(static_cast<std::size_t>(blocksPerRow_ * relief_.ny), kNone);
        for (std::int64_t row = 0; row < relief_.ny; ++row)
            for (std::int64_t c = 0; c < relief_.nx; ++c) {
                float& m = blockMax_[static_cast<std::size_t>(row * blocksPerRow_ + c / kBlock)];
                m = std::max(m, relief_.z[static_cast<std::size_t>(row * relief_.nx + c)]);
            }
        const std::int64_t nx = relief_.nx, widest = std::min<std::int64_t>(2 * static_cast<std::int64_t>(n) + 1, nx);
        for (std::int64_t j = 1; (std::int64_t{1} << j) <= widest; ++j) {
            const std::vector<float>& below = j == 1 ? relief_.z : levels_.back();
            std::vector<float> level(below.size());
            const std::int64_t half = std::int64_t{1} << (j - 1);
            for (std::int64_t row = 0; row < relief_.ny; ++row) {
                const std::size_t base = static_cast<std::size_t>(row * nx);
                for (std::int64_t c = 0; c < nx; ++c)
                    level[base + c] = c + half < nx ? std::max(below[base + c], below[base + c + half]) : below[base + c];
            }
            levels_.push_back(std::move(level));
        }
    }
}

float DropCutter::rangeMax(std::int64_t row, std::int64_t lo, std::int64_t hi) const {
    const int j = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(hi - lo + 1))) - 1;
    const std::vector<float>& level = j == 0 ? relief_.z : levels_[static_cast<std::size_t>(j - 1)];
    const std::size_t base = static_cast<std::size_t>(row * relief_.nx);
    return std::max(level[base + static_cast<std::size_t>(lo)],
                    level[base + static_cast<std::size_t>(hi - (std::int64_t{1} << j) + 1)]);
}

void DropCutter::spanAtCell(const Span& s, std::int64_t ix, std::int64_t row, float& h) const {
    const std::int64_t nx = relief_.nx;
    const std::int64_t c0 = ix + s.dx0, c1 = ix + s.dx1;
    const float* k = heights_.data() + s.first;  // k[c - c0] belongs to column c
    const std::int64_t lo = std::max<std::int64_t>(c0, 0), hi = std::min<std::int64_t>(c1, nx - 1);
    if (stayInside_ && (lo > c0 || hi < c1)) {
        for (std::int64_t c = c0; c <= c1 && c < lo; ++c) h = std::max(h, k[c - c0]);
        for (std::int64_t c = std::max(hi + 1, c0); c <= c1; ++c) h = std::max(h, k[c - c0]);
    }
    if (lo > hi) return;
    const float top = rangeMax(row, lo, hi);
    if (s.uniform) {
        h = std::max(h, top + s.maxH);  // one height over the span: its highest ground decides
        return;
    }
    if (!(top + s.maxH > h)) return;
    const float* g = relief_.z.data() + row * nx;
    const float* blocks = blockMax_.data() + row * blocksPerRow_;
    // Block by block: the largest kernel height over a block's columns belongs to the column nearest
    // the axis (heights fall away from it), so blockMax + that bounds every sum of the block exactly.
    for (std::int64_t b0 = lo; b0 <= hi;) {
        const std::int64_t b1 = std::min(hi, (b0 / kBlock + 1) * kBlock - 1);
        const float blockTop = blocks[b0 / kBlock];
        const float kTop = k[std::clamp(ix, b0, b1) - c0];
        if (blockTop + kTop > h)
            for (std::int64_t c = b0; c <= b1; ++c) h = std::max(h, g[c] + k[c - c0]);
        b0 = b1 + 1;
    }
}

double DropCutter::heightAtCell(std::int64_t ix, std::int64_t iy) const {
    const std::int64_t ny = relief_.ny;
    float h = kNone;
    for (const Span& s : spans_) {
        const std::int64_t row = iy + s.dy;
        if (row < 0 || row >= ny) {
            if (stayInside_) h = std::max(h, s.maxH);  // ground 0 under the whole span
            continue;
        }
        spanAtCell(s, ix, row, h);
    }
    if (h != kNone) return h;
    return relief_.lowest() + std::max(allowance_, 0.0);
}

QV_VECTOR_CLONES void DropCutter::heightsAlongRow(std::int64_t ix0, std::int64_t iy, std::vector<double>& out) const {
    const std::int64_t nx = relief_.nx, ny = relief_.ny, count = static_cast<std::int64_t>(out.size());
    std::vector<float> acc(out.size(), kNone);
    float* h = acc.data();
    for (std::size_t si = 0; si < spans_.size(); ++si) {
        const Span& s = spans_[si];
        const std::int64_t row = iy + s.dy;
        if (row < 0 || row >= ny) {
            if (stayInside_)
                for (std::int64_t i = 0; i < count; ++i) h[i] = std::max(h[i], s.maxH);
            continue;
        }
        // Cells whose span lies wholly in the grid run through the fast loops; the rest cell by cell.
        const std::int64_t first = std::clamp<std::int64_t>(-s.dx0 - ix0, 0, count);
        const std::int64_t last = std::clamp<std::int64_t>(nx - 1 - s.dx1 - ix0 + 1, first, count);
        for (std::int64_t i = 0; i < first; ++i) spanAtCell(s, ix0 + i, row, h[i]);
        for (std::int64_t i = last; i < count; ++i) spanAtCell(s, ix0 + i, row, h[i]);
        if (first >= last) continue;
        const std::int64_t c0 = ix0 + first + s.dx0;  // the span's first column at cell `first`
        if (s.uniform) {
            // The highest ground of a fixed-width window sliding along the row: the maximum of two
            // overlapping power-of-two windows, exactly as rangeMax takes it.
            const std::int64_t width = s.dx1 - s.dx0 + 1;
            const int j = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(width))) - 1;
            const std::vector<float>& level = j == 0 ? relief_.z : levels_[static_cast<std::size_t>(j - 1)];
            const float* a = level.data() + row * nx + c0;
            const float* b = a + (width - (std::int64_t{1} << j));
            const float kh = s.maxH;
            float* hh = h + first;
            const std::int64_t n = last - first;
            // The mirror row (-dy, the next span) shares columns and height: both windows in one sweep.
            // Rounding keeps order, so max(p, q) + kh is max(p + kh, q + kh).
            const Span* m = si + 1 < spans_.size() ? &spans_[si + 1] : nullptr;
            const std::int64_t mirrorRow = m ? iy + m->dy : -1;
            if (m && m->dy == -s.dy && m->uniform && m->dx0 == s.dx0 && m->dx1 == s.dx1 && m->maxH == s.maxH &&
                mirrorRow >= 0 && mirrorRow < ny) {
                const float* ma = level.data() + mirrorRow * nx + c0;
                const float* mb = ma + (width - (std::int64_t{1} << j));
                for (std::int64_t i = 0; i < first; ++i) spanAtCell(*m, ix0 + i, mirrorRow, h[i]);
                for (std::int64_t i = last; i < count; ++i) spanAtCell(*m, ix0 + i, mirrorRow, h[i]);
                for (std::int64_t i = 0; i < n; ++i)
                    hh[i] = std::max(hh[i], std::max(std::max(a[i], b[i]), std::max(ma[i], mb[i])) + kh);
                ++si;
                continue;
            }
            for (std::int64_t i = 0; i < n; ++i) hh[i] = std::max(hh[i], std::max(a[i], b[i]) + kh);
            continue;
        }
        // Every column of the span, each with its own kernel height, along all the cells at once.
        const float* k = heights_.data() + s.first;
        const float* g = relief_.z.data() + row * nx + c0;
        float* hh = h + first;
        for (std::int64_t d = 0, w = s.dx1 - s.dx0; d <= w; ++d) {
            const float kd = k[d];
            const float* gd = g + d;
            for (std::int64_t i = 0, n = last - first; i < n; ++i) hh[i] = std::max(hh[i], gd[i] + kd);
        }
    }
    for (std::int64_t i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = h[i] != kNone ? h[i] : relief_.lowest() + std::max(allowance_, 0.0);
}

std::int64_t DropCutter::cellColumn(double x) const {
    return cellIndex(std::round((x - relief_.minX) / relief_.cell - 0.5));
}

std::int64_t DropCutter::cellRow(double y) const { return cellIndex(std::round((y - relief_.minY) / relief_.cell - 0.5)); }

double DropCutter::height(double x, double y) const { return heightAtCell(cellColumn(x), cellRow(y)); }

double DropCutter::heightConservative(double x, double y) const {
    const std::int64_t a = cellIndex(std::floor((x - relief_.minX) / relief_.cell - 0.5));
    const std::int64_t b = cellIndex(std::floor((y - relief_.minY) / relief_.cell - 0.5));
    return std::max(std::max(heightAtCell(a, b), heightAtCell(a + 1, b)),
                    std::max(heightAtCell(a, b + 1), heightAtCell(a + 1, b + 1)));
}

namespace Machining3D {

std::vector<double> gridLine(double origin, std::int64_t cells, double cell, double step, std::int64_t maxCount) {
    std::vector<double> result;
    if (cells < 1) return result;
    const double byStep = std::floor(step / cell + 1e-9);
    std::int64_t k = 1;
    if (byStep > 1) k = byStep >= static_cast<double>(cells) ? cells : static_cast<std::int64_t>(byStep);
    if (maxCount >= 1) k = std::max(k, (cells + maxCount - 1) / maxCount);
    for (std::int64_t i = 0; i < cells; i += k) result.push_back(origin + (static_cast<double>(i) + 0.5) * cell);
    if ((cells - 1) % k != 0) result.push_back(origin + (static_cast<double>(cells - 1) + 0.5) * cell);
    return result;
}

void throwIfCancelled(const Cancelled& cancelled) {
    if (cancelled && cancelled()) throw CAMError("Przerwano.");
}

Cancelled cancelTest(const Cancelled& cancelled, const RunControl& run) {
    if (!run.cancellation) return cancelled;
    return [cancelled, token = run.cancellation] { return token->isCancelled() || (cancelled && cancelled()); };
}

std::vector<std::vector<double>> field(const DropCutter& cutter, const std::vector<double>& rowsAt,
                                       const std::vector<double>& along, bool alongX, const Cancelled& asked,
                                       const RunControl& run) {
    const Cancelled cancelled = cancelTest(asked, run);
    std::vector<std::vector<double>> result(rowsAt.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Along X over consecutive cells (every cell of a row, the finest sampling), rows are taken whole.
    std::vector<std::int64_t> cells;
    if (alongX)
        for (const double x : along) cells.push_back(cutter.cellColumn(x));
    bool runOfCells = alongX && !cells.empty();
    for (std::size_t k = 1; k < cells.size() && runOfCells; ++k) runOfCells = cells[k] == cells[k - 1] + 1;
    // Each task writes only its own row, so the stores need no lock.
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < rowsAt.size() && !failed.load(std::memory_order_relaxed); i = next++) {
                if (cancelled && cancelled()) continue;
                std::vector<double> row(along.size());
                if (runOfCells) {
                    cutter.heightsAlongRow(cells.front(), cutter.cellRow(rowsAt[i]), row);
                } else {
                    for (std::size_t k = 0; k < along.size(); ++k)
                        row[k] = alongX ? cutter.height(along[k], rowsAt[i]) : cutter.height(rowsAt[i], along[k]);
                }
                result[i] = std::move(row);
            }
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    const ThreadLease threads = lease(run, rowsAt.size());
    runOnThreads(threads.count(), work);
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace Machining3D

}  // namespace qv
