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
    floor_ = relief_.lowest() + std::max(allowance_, 0.0);
    base_ = footprint(0, 0);
    const int n = static_cast<int>(std::ceil((tool_.diameter / 2 + std::max(allowance_, 0.0)) / relief_.cell));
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

DropCutter::Footprint DropCutter::footprint(double ex, double ey) const {
    QV_ASSERT(std::abs(ex) <= relief_.cell / 2 + 1e-9 && std::abs(ey) <= relief_.cell / 2 + 1e-9);
    const bool centred = ex == 0 && ey == 0;
    const double r = tool_.diameter / 2;
    const double a = std::max(allowance_, 0.0);
    const double R = r + a;
    // Off the centre the reach grows by up to half a cell on each side.
    const int n = static_cast<int>(std::ceil(R / relief_.cell)) + (centred ? 0 : 1);
    Footprint f;
    for (int dy = -n; dy <= n; ++dy) {
        Span span{dy, 0, -1, f.entries.size(), kNone};
        for (int dx = -n; dx <= n; ++dx) {
            double rho = centred ? relief_.cell * std::hypot(static_cast<double>(dx), static_cast<double>(dy))
                                 : std::hypot(dx * relief_.cell - ex, dy * relief_.cell - ey);
            if (!(R + 1e-9 >= rho)) {
                if (dx != 0 || dy != 0) continue;
                rho = R;  // the cell under the axis always counts
            }
            const float h = static_cast<float>(tool_.ball ? std::sqrt(std::max(R * R - rho * rho, 0.0)) - r : a);
            // The entries of a row are contiguous: the distance grows with |dx| away from the axis.
            if (span.dx1 < span.dx0) span.dx0 = dx;
            span.dx1 = dx;
            if (span.maxH != kNone && h != span.maxH) span.uniform = false;
            span.maxH = std::max(span.maxH, h);
            f.entries.push_back({dx, dy, h});
            f.heights.push_back(h);
        }
        if (span.dx1 >= span.dx0) f.spans.push_back(span);
    }
    std::stable_sort(f.spans.begin(), f.spans.end(),
                     [](const Span& p, const Span& q) { return std::abs(p.dy) < std::abs(q.dy); });
    return f;
}

float DropCutter::rangeMax(std::int64_t row, std::int64_t lo, std::int64_t hi) const {
    const int j = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(hi - lo + 1))) - 1;
    const std::vector<float>& level = j == 0 ? relief_.z : levels_[static_cast<std::size_t>(j - 1)];
    const std::size_t base = static_cast<std::size_t>(row * relief_.nx);
    return std::max(level[base + static_cast<std::size_t>(lo)],
                    level[base + static_cast<std::size_t>(hi - (std::int64_t{1} << j) + 1)]);
}

void DropCutter::spanAtCell(const Span& s, const float* heights, std::int64_t ix, std::int64_t row, float& h) const {
    const std::int64_t nx = relief_.nx;
    const std::int64_t c0 = ix + s.dx0, c1 = ix + s.dx1;
    const float* k = heights + s.first;  // k[c - c0] belongs to column c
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

double DropCutter::heightAtCell(std::int64_t ix, std::int64_t iy, const Footprint& f) const {
    const std::int64_t ny = relief_.ny;
    float h = kNone;
    for (const Span& s : f.spans) {
        const std::int64_t row = iy + s.dy;
        if (row < 0 || row >= ny) {
            if (stayInside_) h = std::max(h, s.maxH);  // ground 0 under the whole span
            continue;
        }
        spanAtCell(s, f.heights.data(), ix, row, h);
    }
    return h != kNone ? h : floor_;
}

QV_VECTOR_CLONES void DropCutter::heightsAlongRow(std::int64_t ix0, std::int64_t iy, std::vector<double>& out,
                                                  const Footprint& f) const {
    const std::vector<Span>& spans = f.spans;
    const float* const kh0 = f.heights.data();
    const std::int64_t nx = relief_.nx, ny = relief_.ny, count = static_cast<std::int64_t>(out.size());
    std::vector<float> acc(out.size(), kNone);
    float* h = acc.data();
    for (std::size_t si = 0; si < spans.size(); ++si) {
        const Span& s = spans[si];
        const std::int64_t row = iy + s.dy;
        if (row < 0 || row >= ny) {
            if (stayInside_)
                for (std::int64_t i = 0; i < count; ++i) h[i] = std::max(h[i], s.maxH);
            continue;
        }
        // Cells whose span lies wholly in the grid run through the fast loops; the rest cell by cell.
        const std::int64_t first = std::clamp<std::int64_t>(-s.dx0 - ix0, 0, count);
        const std::int64_t last = std::clamp<std::int64_t>(nx - 1 - s.dx1 - ix0 + 1, first, count);
        for (std::int64_t i = 0; i < first; ++i) spanAtCell(s, kh0, ix0 + i, row, h[i]);
        for (std::int64_t i = last; i < count; ++i) spanAtCell(s, kh0, ix0 + i, row, h[i]);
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
            const Span* m = si + 1 < spans.size() ? &spans[si + 1] : nullptr;
            const std::int64_t mirrorRow = m ? iy + m->dy : -1;
            if (m && m->dy == -s.dy && m->uniform && m->dx0 == s.dx0 && m->dx1 == s.dx1 && m->maxH == s.maxH &&
                mirrorRow >= 0 && mirrorRow < ny) {
                const float* ma = level.data() + mirrorRow * nx + c0;
                const float* mb = ma + (width - (std::int64_t{1} << j));
                for (std::int64_t i = 0; i < first; ++i) spanAtCell(*m, kh0, ix0 + i, mirrorRow, h[i]);
                for (std::int64_t i = last; i < count; ++i) spanAtCell(*m, kh0, ix0 + i, mirrorRow, h[i]);
                for (std::int64_t i = 0; i < n; ++i)
                    hh[i] = std::max(hh[i], std::max(std::max(a[i], b[i]), std::max(ma[i], mb[i])) + kh);
                ++si;
                continue;
            }
            for (std::int64_t i = 0; i < n; ++i) hh[i] = std::max(hh[i], std::max(a[i], b[i]) + kh);
            continue;
        }
        // Every column of the span, each with its own kernel height, along all the cells at once.
        const float* k = kh0 + s.first;
        const float* g = relief_.z.data() + row * nx + c0;
        float* hh = h + first;
        for (std::int64_t d = 0, w = s.dx1 - s.dx0; d <= w; ++d) {
            const float kd = k[d];
            const float* gd = g + d;
            for (std::int64_t i = 0, n = last - first; i < n; ++i) hh[i] = std::max(hh[i], gd[i] + kd);
        }
    }
    for (std::int64_t i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = h[i] != kNone ? h[i] : floor_;
}

std::int64_t DropCutter::cellColumn(double x) const {
    return cellIndex(std::round((x - relief_.minX) / relief_.cell - 0.5));
}

std::int64_t DropCutter::cellRow(double y) const { return cellIndex(std::round((y - relief_.minY) / relief_.cell - 0.5)); }

double DropCutter::height(double x, double y) const { return heightAtCell(cellColumn(x), cellRow(y)); }

namespace {

// e within half a cell, and 0 within 1e-9 mm, so that a row computed onto a centre is read as on it.
double offsetWithin(double e, double cell) {
    if (std::abs(e) <= 1e-9) return 0;
    return std::clamp(e, -cell / 2, cell / 2);
}

}  // namespace

double DropCutter::offsetX(double x) const {
    return offsetWithin(x - (relief_.minX + (static_cast<double>(cellColumn(x)) + 0.5) * relief_.cell), relief_.cell);
}

double DropCutter::offsetY(double y) const {
    return offsetWithin(y - (relief_.minY + (static_cast<double>(cellRow(y)) + 0.5) * relief_.cell), relief_.cell);
}

namespace {

// The cells within the tool's reach (grown by the allowance) of a cell, plus one for an axis off its centre.
std::int64_t reachCells(const DropCutter& cutter) {
    const double reach = cutter.tool().diameter / 2 + std::max(cutter.allowance(), 0.0);
    return static_cast<std::int64_t>(std::ceil(reach / cutter.relief().cell)) + 1;
}

}  // namespace

double DropCutter::heightAt(double x, double y) const {
    const double ex = offsetX(x), ey = offsetY(y);
    if ((ex == 0 && ey == 0) || relief_.nx < 1 || relief_.ny < 1) return height(x, y);
    const std::int64_t ix = cellColumn(x), iy = cellRow(y), n = reachCells(*this);
    const double onCentres = heightAtCell(ix, iy, footprint(ex, ey));
    const std::int64_t c0 = std::clamp<std::int64_t>(ix - n, 0, relief_.nx - 1);
    const std::int64_t c1 = std::clamp<std::int64_t>(ix + n, 0, relief_.nx - 1);
    const std::int64_t r0 = std::clamp<std::int64_t>(iy - n, 0, relief_.ny - 1);
    const std::int64_t r1 = std::clamp<std::int64_t>(iy + n, 0, relief_.ny - 1);
    return std::max(onCentres, resampled(c0, c1, r0, r1, ex, ey).heightAtCell(ix - c0, iy - r0));
}

DropCutter DropCutter::resampled(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, double ex,
                                 double ey) const {
    QV_ASSERT(c0 >= 0 && c1 < relief_.nx && c0 <= c1 && r0 >= 0 && r1 < relief_.ny && r0 <= r1);
    const double cell = relief_.cell;
    Relief patch;
    patch.cell = cell;
    patch.nx = static_cast<int>(c1 - c0 + 1);
    patch.ny = static_cast<int>(r1 - r0 + 1);
    patch.minX = relief_.minX + static_cast<double>(c0) * cell + ex;
    patch.minY = relief_.minY + static_cast<double>(r0) * cell + ey;
    patch.z.resize(static_cast<std::size_t>(patch.nx) * static_cast<std::size_t>(patch.ny));
    const double tx = ex / cell, ty = ey / cell;  // in cells
    const auto column = [&](std::int64_t c) { return std::clamp<std::int64_t>(c, 0, relief_.nx - 1); };
    const auto row = [&](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, relief_.ny - 1); };
    const auto ground = [&](std::int64_t c, std::int64_t r) {
        return static_cast<double>(relief_.z[static_cast<std::size_t>(row(r) * relief_.nx + column(c))]);
    };
    for (std::int64_t r = r0; r <= r1; ++r) {
        const double fy = static_cast<double>(r) + ty;
        const std::int64_t y0 = static_cast<std::int64_t>(std::floor(fy));
        const double v = fy - static_cast<double>(y0);
        for (std::int64_t c = c0; c <= c1; ++c) {
            const double fx = static_cast<double>(c) + tx;
            const std::int64_t x0 = static_cast<std::int64_t>(std::floor(fx));
            const double u = fx - static_cast<double>(x0);
            const double z = (1 - v) * ((1 - u) * ground(x0, y0) + u * ground(x0 + 1, y0)) +
                             v * ((1 - u) * ground(x0, y0 + 1) + u * ground(x0 + 1, y0 + 1));
            patch.z[static_cast<std::size_t>((r - r0) * patch.nx + (c - c0))] = static_cast<float>(z);
        }
    }
    return DropCutter(std::move(patch), tool_, allowance_, stayInside_);
}

LineCutter::LineCutter(const DropCutter& cutter, double at, bool alongX) : cutter_(cutter), alongX_(alongX) {
    line_ = alongX ? cutter.cellRow(at) : cutter.cellColumn(at);
    offset_ = alongX ? cutter.offsetY(at) : cutter.offsetX(at);
    const Relief& grid = cutter.relief();
    if (offset_ == 0 || grid.nx < 1 || grid.ny < 1) {
        offset_ = 0;
        return;
    }
    footprint_ = alongX ? cutter.footprint(0, offset_) : cutter.footprint(offset_, 0);
    const std::int64_t n = reachCells(cutter), count = alongX ? grid.ny : grid.nx;
    bandFirst_ = std::clamp<std::int64_t>(line_ - n, 0, count - 1);
    const std::int64_t last = std::clamp<std::int64_t>(line_ + n, 0, count - 1);
    band_.push_back(alongX ? cutter.resampled(0, grid.nx - 1, bandFirst_, last, 0, offset_)
                           : cutter.resampled(bandFirst_, last, 0, grid.ny - 1, offset_, 0));
}

double LineCutter::at(std::int64_t cell) const {
    if (offset_ == 0) return alongX_ ? cutter_.heightAtCell(cell, line_) : cutter_.heightAtCell(line_, cell);
    const double onCentres =
        alongX_ ? cutter_.heightAtCell(cell, line_, footprint_) : cutter_.heightAtCell(line_, cell, footprint_);
    const double between =
        alongX_ ? band_.front().heightAtCell(cell, line_ - bandFirst_) : band_.front().heightAtCell(line_ - bandFirst_, cell);
    return std::max(onCentres, between);
}

void LineCutter::along(std::int64_t first, std::vector<double>& out) const {
    if (!alongX_) {
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = at(first + static_cast<std::int64_t>(k));
        return;
    }
    if (offset_ == 0) {
        cutter_.heightsAlongRow(first, line_, out);
        return;
    }
    cutter_.heightsAlongRow(first, line_, out, footprint_);
    std::vector<double> between(out.size());
    band_.front().heightsAlongRow(first, line_ - bandFirst_, between);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = std::max(out[k], between[k]);
}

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

double passLineCount(std::int64_t cells, double cell, double step) {
    if (cells < 1) return 0;
    QV_ASSERT(std::isfinite(step) && step > 0);
    const double span = static_cast<double>(cells - 1) * cell;  // first to last centre
    // Rows k · step from the first centre; one more when the last centre is not one of them.
    const double steps = std::floor(span / step + 1e-9);
    const double lastAt = steps * step;
    return steps + 1 + (span - lastAt > 1e-9 ? 1 : 0);
}

std::vector<double> passLine(double origin, std::int64_t cells, double cell, double step) {
    std::vector<double> result;
    if (cells < 1) return result;
    const double count = passLineCount(cells, cell, step);
    const double first = origin + 0.5 * cell, last = origin + (static_cast<double>(cells) - 0.5) * cell;
    result.reserve(static_cast<std::size_t>(count));
    for (double k = 0; k + 1 < count; ++k) result.push_back(std::min(first + k * step, last));
    result.push_back(last);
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
                                       const RunControl& run, std::string_view pass) {
    const Cancelled cancelled = cancelTest(asked, run);
    std::vector<std::vector<double>> result(rowsAt.size());
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Along X over consecutive cells (every cell of a row, the finest sampling), rows are taken whole.
    std::vector<std::int64_t> cells;
    if (alongX)
        for (const double x : along) cells.push_back(cutter.cellColumn(x));
    bool runOfCells = alongX && !cells.empty();
    for (std::size_t k = 1; k < cells.size() && runOfCells; ++k) runOfCells = cells[k] == cells[k - 1] + 1;
    // Positions on cell centres share one footprint per row; any other is dropped on by itself.
    bool onCentres = true;
    for (const double a : along) onCentres = onCentres && (alongX ? cutter.offsetX(a) : cutter.offsetY(a)) == 0;
    runOfCells = runOfCells && onCentres;
    // Each task writes only its own row, so the stores need no lock.
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < rowsAt.size() && !failed.load(std::memory_order_relaxed); i = next++) {
                if (cancelled && cancelled()) continue;
                std::vector<double> row(along.size());
                const double at = rowsAt[i];
                if (onCentres) {
                    // One line cutter for the row, which may lie between cell centres.
                    const LineCutter line(cutter, at, alongX);
                    if (runOfCells) {
                        line.along(cells.front(), row);
                    } else {
                        for (std::size_t k = 0; k < along.size(); ++k)
                            row[k] = line.at(alongX ? cutter.cellColumn(along[k]) : cutter.cellRow(along[k]));
                    }
                } else {
                    for (std::size_t k = 0; k < along.size(); ++k)
                        row[k] = alongX ? cutter.heightAt(along[k], at) : cutter.heightAt(at, along[k]);
                }
                result[i] = std::move(row);
                run.report(static_cast<double>(++done) / static_cast<double>(rowsAt.size()), pass);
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
