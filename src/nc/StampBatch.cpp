// Exact cutter kernels over row spans and the application of stamp series on several threads.
#include "nc/StampBatch.h"
#include "platform/ThreadBudget.h"
#include "tools/CutterShape.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

namespace qv {

namespace {

constexpr double kCrewWork = 1 << 18;          // cell visits pending before helper threads are started
constexpr double kSetWork = 1 << 19;           // cell visits of a set handed to the crew
constexpr auto kSpin = std::chrono::microseconds(100);  // a thread without a pass watches this long
constexpr int kSetsWaiting = 16;               // sets handed over and unfinished before the collector helps
constexpr std::size_t kMaxPending = 1 << 17;   // series held before they are applied anyway
constexpr std::int64_t kSweepMinStamps = 4;    // equal-depth series this long take the nearest stamp
constexpr double kSweepCellWork = 4;           // stamp-cell visits one cell of a sweep costs, about

// Cutter height over a cell centre at squared distance d2 from the tip (x, y, z); false when the cell
// is left alone (a ball or V flank at or above top).
inline bool toolHeight(const StampCutter& c, double z, double d2, double top, double& t) {
    switch (c.shape) {
        case StampCutter::Shape::flat:
            t = z;
            return true;
        case StampCutter::Shape::ball:
            t = z + c.r - std::sqrt(std::max(c.r2 - d2, 0.0));
            return t < top;
        case StampCutter::Shape::v:
            t = z + std::sqrt(d2) * c.k;
            return t < top;
    }
    return false;
}

// Lowers the cells lo..hi of one row that lie within the tool's circle (d2 = dx^2 + dy2 <= r2, the test
// cellSpan makes) to the cutter; the others are left alone. Flat rows must be exact spans. Ball and V
// heights are computed in double precision a chunk at a time (a cell outside the circle, or a flank at or
// above top, becomes +inf, which lowers nothing), then merged into the floats; both loops vectorise, with
// wider vectors where the processor has them (the same correctly rounded operations, never fused, so every
// width gives the same heights). A chunk's heights are computed in whole groups of 8 cells, the extra
// ones never merged. ThreadSanitizer builds take the default width only: the dispatch resolver runs before
// the sanitizer's runtime is ready.
#if defined(__SANITIZE_THREAD__)
#define QV_ROW_WIDTHS
#else
#define QV_ROW_WIDTHS __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
QV_ROW_WIDTHS
void cutRow(float* row, std::int64_t lo, std::int64_t hi, double minX, double cell, double x, double dy2,
            const StampCutter& c, double z, double top, float fb) {
    if (c.shape == StampCutter::Shape::flat) {
        const float v = std::max(fb, static_cast<float>(z));
        for (std::int64_t i = lo; i <= hi; ++i) row[i] = std::min(row[i], v);
        return;
    }
    constexpr int kChunk = 64;
    double heights[kChunk];
    const bool ball = c.shape == StampCutter::Shape::ball;
    const double zr = z + c.r, r2 = c.r2, k = c.k;
    for (std::int64_t start = lo; start <= hi; start += kChunk) {
        const int count = static_cast<int>(std::min<std::int64_t>(kChunk, hi - start + 1));
        const int groups = (count + 7) / 8;
        const double base = static_cast<double>(start);  // base + j is exact: indices stay below 2^53
        if (ball) {
            for (int j = 0; j < groups * 8; ++j) {
                const double dx = cellCentre(minX, cell, base + static_cast<double>(j)) - x;
                const double d2 = dx * dx + dy2;
                const double t = zr - std::sqrt(r2 - d2);  // not a number outside the circle
                heights[j] = d2 <= r2 && t < top ? t : HUGE_VAL;
            }
        } else {
            for (int j = 0; j < groups * 8; ++j) {
                const double dx = cellCentre(minX, cell, base + static_cast<double>(j)) - x;
                const double d2 = dx * dx + dy2;
                const double t = z + std::sqrt(d2) * k;
                heights[j] = d2 <= r2 && t < top ? t : HUGE_VAL;
            }
        }
        float* out = row + start;
        for (int j = 0; j < count; ++j) {
            const float v = std::max(fb, static_cast<float>(heights[j]));
            out[j] = std::min(out[j], v);
        }
    }
}

}  // namespace

bool cellSpan(double origin, double cell, double p, double off2, double r2, std::int64_t cLo, std::int64_t cHi,
              std::int64_t& lo, std::int64_t& hi) {
    if (!(off2 <= r2) || cLo > cHi) return false;
    const double w = std::sqrt(r2 - off2);
    // An estimate within one cell (clamped, then truncated), corrected by testing its ends with the exact
    // expression.
    const double scale = 1 / cell;
    lo = clampIndex((p - w - origin) * scale - 0.5, cLo, cHi);
    hi = clampIndex((p + w - origin) * scale - 0.5, cLo, cHi);
    auto inside = [&](std::int64_t i) {
        const double d = cellCentre(origin, cell, static_cast<double>(i)) - p;
        return d * d + off2 <= r2;
    };
    while (lo > cLo && inside(lo - 1)) --lo;
    while (lo <= hi && !inside(lo)) ++lo;
    while (hi < cHi && inside(hi + 1)) ++hi;
    while (hi >= lo && !inside(hi)) --hi;
    return lo <= hi;
}

std::optional<StampCutter> StampCutter::of(const StockSimTool& tool) {
    const double r = tool.diameter * 0.5;
    if (!(std::isfinite(r) && r > 0)) return std::nullopt;
    StampCutter c;
    c.r = r;
    c.r2 = r * r;
    if (tool.vAngle) {
        double a = *tool.vAngle;
        if (!(a < 179)) a = 179;
        if (a < 1) a = 1;
        c.shape = Shape::v;
        c.k = 1.0 / CutterShape::flankSpread(a);
    } else if (tool.ball) {
        c.shape = Shape::ball;
    }
    return c;
}

bool linearIndexRange(double a0, double da, double lo, double hi, std::int64_t n, std::int64_t jMin,
                      std::int64_t jMax, std::int64_t& jLo, std::int64_t& jHi) {
    if (jMin > jMax) return false;
    if (da == 0) {
        if (!(a0 >= lo && a0 <= hi)) return false;
        jLo = jMin, jHi = jMax;
        return true;
    }
    const double nD = static_cast<double>(n);
    double t1 = (lo - a0) / da * nD, t2 = (hi - a0) / da * nD;
    if (t1 > t2) std::swap(t1, t2);
    const double a = std::floor(t1) - 1, b = std::ceil(t2) + 1;
    if (!(a <= static_cast<double>(jMax) && b >= static_cast<double>(jMin))) return false;
    jLo = clampIndex(a, jMin, jMax);
    jHi = clampIndex(b, jMin, jMax);
    return jLo <= jHi;
}

bool StampSeries::reaching(const StockHeightmap& map, double r, std::int64_t cx0, std::int64_t cx1,
                           std::int64_t cy0, std::int64_t cy1, std::int64_t& jLo, std::int64_t& jHi) const {
    const double cell = map.cell;
    const double bx0 = map.minX + static_cast<double>(cx0) * cell - r - cell;
    const double bx1 = map.minX + static_cast<double>(cx1 + 1) * cell + r + cell;
    const double by0 = map.minY + static_cast<double>(cy0) * cell - r - cell;
    const double by1 = map.minY + static_cast<double>(cy1 + 1) * cell + r + cell;
    std::int64_t a = 0, b = -1;
    return linearIndexRange(x0, x1 - x0, bx0, bx1, n, jFirst, jLast, a, b) &&
           linearIndexRange(y0, y1 - y0, by0, by1, n, a, b, jLo, jHi);
}

void applyStamp(StockHeightmap& map, const StampCutter& cutter, double x, double y, double z,
                std::int64_t ix0, std::int64_t ix1, std::int64_t iy0, std::int64_t iy1, RowShare rows) {
    std::int64_t ylo = 0, yhi = -1;
    if (!cellSpan(map.minY, map.cell, y, 0.0, cutter.r2, iy0, iy1, ylo, yhi)) return;
    const float fb = static_cast<float>(map.bottom);
    const double scale = 1 / map.cell;
    for (std::int64_t iy = rows.first(ylo); iy <= yhi; iy += rows.step) {
        const double dy = cellCentre(map.minY, map.cell, static_cast<double>(iy)) - y;
        const double dy2 = dy * dy;
        std::int64_t lo = 0, hi = -1;
        if (cutter.shape == StampCutter::Shape::flat) {
            if (!cellSpan(map.minX, map.cell, x, dy2, cutter.r2, ix0, ix1, lo, hi)) continue;
        } else {
            // The estimate of cellSpan, which is within a cell, widened: cutRow skips the cells outside.
            const double w = std::sqrt(std::max(cutter.r2 - dy2, 0.0));
            lo = std::max(clampIndex((x - w - map.minX) * scale - 0.5, ix0, ix1) - 2, ix0);
            hi = std::min(clampIndex((x + w - map.minX) * scale - 0.5, ix0, ix1) + 2, ix1);
        }
        cutRow(map.h.data() + iy * map.nx, lo, hi, map.minX, map.cell, x, dy2, cutter, z, map.top, fb);
    }
}

// The crew: helper threads and the queue of passes they and the collecting thread take. A pass applies one
// set of series to one share of the rows (every classes-th row); passes of one share write the same rows
// and never run at once, passes of different shares never meet. Sets may be applied in any order.
struct StampBatch::Crew {
    struct Set {
        std::vector<StampSeries> series;
        int open = 0;  // its passes not finished yet
    };
    struct Pass {
        Set* set = nullptr;
        std::int64_t share = 0;  // rows iy with iy % classes == share
    };

    std::unique_ptr<ThreadLease> lease;
    std::int64_t classes = 1;  // row shares: one more than the threads, so a free thread finds one
    std::vector<std::thread> helpers;
    std::mutex mutex;
    std::condition_variable changed;  // a pass was queued or finished, or the crew is to stop
    std::vector<Pass> queue;          // passes not started, oldest set first
    std::vector<char> busy;           // per share: a pass of it is running
    std::vector<std::unique_ptr<Set>> sets;
    std::vector<Set*> spare;
    int unfinished = 0;  // sets with passes not finished
    bool stop = false;
    // Counts the changes above (changed under the lock), so that a thread without a pass can watch for
    // the next one without the lock.
    std::atomic<std::uint64_t> events{0};

    // Under the lock: takes the oldest pass whose share no running pass holds.
    bool take(Pass& pass) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (busy[static_cast<std::size_t>(it->share)]) continue;
            pass = *it;
            queue.erase(it);
            busy[static_cast<std::size_t>(pass.share)] = 1;
            return true;
        }
        return false;
    }

    // Under the lock: the pass is applied.
    void finished(const Pass& pass) {
        busy[static_cast<std::size_t>(pass.share)] = 0;
        if (--pass.set->open == 0) {
            --unfinished;
            spare.push_back(pass.set);
        }
        events.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }
};

StampBatch::StampBatch(StockHeightmap& map, const StampCutter& cutter, const RunControl& run)
    : map_(map), cutter_(cutter), run_(run), runsX_((map.nx + kCeilingRun - 1) / kCeilingRun) {}

StampBatch::~StampBatch() {
    if (!crew_) return;
    {
        std::lock_guard<std::mutex> lock(crew_->mutex);
        crew_->stop = true;
        crew_->events.fetch_add(1, std::memory_order_release);
    }
    crew_->changed.notify_all();
    for (std::thread& helper : crew_->helpers) helper.join();
}

// Whether the series may lower a cell: some run of cells under it has a ceiling above the lowest value the
// tool can write there (its deepest tip, kept at bottom). Ball and V heights never fall below the tip; the
// margin covers their rounding. A ceiling read while its row is being cut may be older, so higher: that
// only keeps a series that could have been left out.
bool StampBatch::canLower(const StampSeries& s) {
    if (ceiling_.empty()) {
        ceiling_.assign(static_cast<std::size_t>(map_.ny * runsX_), 0.0f);
        const ThreadLease leased = lease(run_, map_.nx * map_.ny > (1 << 18) ? static_cast<std::size_t>(map_.ny) : 1);
        [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (threads > 1)
        for (std::int64_t iy = 0; iy < map_.ny; ++iy) refreshCeilings(iy, iy, 0, map_.nx - 1, RowShare{});
    }
    double xa, ya, za, xb, yb, zb;
    s.point(s.jFirst, xa, ya, za);
    s.point(s.jLast, xb, yb, zb);
    double tip = std::min(za, zb);
    if (cutter_.shape != StampCutter::Shape::flat) tip -= 1e-9 * (1 + std::fabs(tip) + cutter_.r);
    const float lowest = std::max(static_cast<float>(map_.bottom), static_cast<float>(tip));
    for (std::int64_t iy = s.iy0; iy <= s.iy1; ++iy)
        for (std::int64_t rx = s.ix0 / kCeilingRun; rx <= s.ix1 / kCeilingRun; ++rx)
            if (!(std::atomic_ref<float>(ceiling_[static_cast<std::size_t>(iy * runsX_ + rx)])
                      .load(std::memory_order_relaxed) <= lowest))
                return true;
    return false;
}

// Recomputes the ceilings of the runs of the rows y0..y1 of the share that hold cells of columns x0..x1.
// The caller is the only thread writing those rows.
void StampBatch::refreshCeilings(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1,
                                 RowShare rows) {
    for (std::int64_t iy = rows.first(y0); iy <= y1; iy += rows.step) {
        const float* row = map_.h.data() + iy * map_.nx;
        for (std::int64_t rx = x0 / kCeilingRun; rx <= x1 / kCeilingRun; ++rx) {
            const std::int64_t a = rx * kCeilingRun, b = std::min(a + kCeilingRun, map_.nx);
            float m = row[a];
            for (std::int64_t ix = a + 1; ix < b; ++ix) m = std::max(m, row[ix]);
            std::atomic_ref<float>(ceiling_[static_cast<std::size_t>(iy * runsX_ + rx)])
                .store(m, std::memory_order_relaxed);
        }
    }
}

// The work of a series in stamp-cell visits: the tool's square per stamp, or for a sweep its box once,
// each of whose cells costs about as much as several stamp cells (it looks for the nearest stamp, one
// cell at a time).
double StampBatch::seriesWork(const StampSeries& s) const {
    const double r = cutter_.r, cell = map_.cell;
    const double area = static_cast<double>(s.ix1 - s.ix0 + 1) * static_cast<double>(s.iy1 - s.iy0 + 1);
    if (s.sweep) return area * kSweepCellWork;
    const double foot = (2 * r / cell + 2) * (2 * r / cell + 2);
    return std::min(area, foot) * static_cast<double>(s.jLast - s.jFirst + 1);
}

bool StampBatch::add(StampSeries s) {
    const double r = cutter_.r, cell = map_.cell;
    // Only stamps whose circle can reach a cell centre of the grid matter.
    std::int64_t c = 0, d = -1;
    if (!s.reaching(map_, r, 0, map_.nx - 1, 0, map_.ny - 1, c, d)) return false;
    s.jFirst = c;
    s.jLast = d;
    s.sweep = s.z0 == s.z1 && s.jLast - s.jFirst + 1 >= kSweepMinStamps;

    double xa, ya, za, xb, yb, zb;
    s.point(s.jFirst, xa, ya, za);
    s.point(s.jLast, xb, yb, zb);
    s.ix0 = clampIndex(std::floor((std::min(xa, xb) - r - map_.minX) / cell) - 1, 0, map_.nx - 1);
    s.ix1 = clampIndex(std::floor((std::max(xa, xb) + r - map_.minX) / cell) + 1, 0, map_.nx - 1);
    s.iy0 = clampIndex(std::floor((std::min(ya, yb) - r - map_.minY) / cell) - 1, 0, map_.ny - 1);
    s.iy1 = clampIndex(std::floor((std::max(ya, yb) + r - map_.minY) / cell) + 1, 0, map_.ny - 1);

    if (!canLower(s)) return false;

    work_ += seriesWork(s);
    series_.push_back(s);
    // With a crew at hand the series go to it in small sets, so that it is kept busy while more are
    // collected; alone, in large ones.
    if (series_.size() >= kMaxPending || (work_ >= kSetWork && run_.threadLimit() > 1)) publish();
    return true;
}

void StampBatch::apply(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0,
                       std::int64_t iy1, RowShare rows) {
    ix0 = std::max(ix0, s.ix0), ix1 = std::min(ix1, s.ix1);
    iy0 = std::max(iy0, s.iy0), iy1 = std::min(iy1, s.iy1);
    if (ix0 > ix1 || iy0 > iy1) return;
    if (s.sweep) {
        applySweep(s, ix0, ix1, iy0, iy1, rows);
        return;
    }
    // Only the stamps whose circle can reach the rectangle's cell centres; a single stamp is clipped to
    // the rectangle by the stamp itself.
    std::int64_t c = s.jFirst, d = s.jLast;
    if (c != d && !s.reaching(map_, cutter_.r, ix0, ix1, iy0, iy1, c, d)) return;
    for (std::int64_t j = c; j <= d; ++j) {
        double x, y, z;
        s.point(j, x, y, z);
        if (z < map_.top) applyStamp(map_, cutter_, x, y, z, ix0, ix1, iy0, iy1, rows);
    }
}

// An equal-depth series: the cutter height over a cell only grows with the distance to the stamp, so
// each cell takes its nearest stamp: one of the two stamps around the cell's projection on the segment,
// compared with their exact points. Stamps are over a third of a cell apart here, so rounding can never
// make a third stamp nearer. Far fewer cell visits than stamping every half cell.
void StampBatch::applySweep(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0,
                            std::int64_t iy1, RowShare rows) {
    const double r = cutter_.r, r2 = cutter_.r2, cell = map_.cell, minX = map_.minX, top = map_.top;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double scale = static_cast<double>(s.n) / (dx * dx + dy * dy);
    const float fb = static_cast<float>(map_.bottom);
    const double z = s.z0;
    for (std::int64_t iy = rows.first(iy0); iy <= iy1; iy += rows.step) {
        const double cy = cellCentre(map_.minY, cell, static_cast<double>(iy));
        std::int64_t ja = 0, jb = -1;
        if (!linearIndexRange(s.y0, dy, cy - r - cell, cy + r + cell, s.n, s.jFirst, s.jLast, ja, jb)) continue;
        double xa, ya, za, xb, yb, zb;
        s.point(ja, xa, ya, za);
        s.point(jb, xb, yb, zb);
        const std::int64_t lo = clampIndex(std::floor((std::min(xa, xb) - r - minX) / cell - 0.5) - 1, ix0, ix1);
        const std::int64_t hi = clampIndex(std::ceil((std::max(xa, xb) + r - minX) / cell - 0.5) + 1, ix0, ix1);
        float* row = map_.h.data() + iy * map_.nx;
        for (std::int64_t ix = lo; ix <= hi; ++ix) {
            const double cx = cellCentre(minX, cell, static_cast<double>(ix));
            const double u = ((cx - s.x0) * dx + (cy - s.y0) * dy) * scale;
            // The nearest stamp is one of the two around the projection (clamped, then truncated: floor).
            const std::int64_t j0 = clampIndex(u, s.jFirst, s.jLast);
            double best = HUGE_VAL;
            for (std::int64_t j = j0; j <= std::min(j0 + 1, s.jLast); ++j) {
                double px, py, pz;
                s.point(j, px, py, pz);
                const double ex = cx - px, ey = cy - py;
                best = std::min(best, ex * ex + ey * ey);
            }
            if (!(best <= r2)) continue;
            double t;
            if (!toolHeight(cutter_, z, best, top, t)) continue;
            const float v = std::max(fb, static_cast<float>(t));
            if (v < row[ix]) row[ix] = v;
        }
    }
}

// Applies the series to the share's rows, then renews those rows' ceilings where the series wrote.
void StampBatch::applyShare(const std::vector<StampSeries>& series, RowShare rows) {
    std::int64_t x0 = map_.nx, x1 = -1, y0 = map_.ny, y1 = -1;
    for (const StampSeries& s : series) {
        // A cancelled run's heights are thrown away: the rest of the set is left.
        if (run_.isCancelled()) break;
        apply(s, 0, map_.nx - 1, 0, map_.ny - 1, rows);
        x0 = std::min(x0, s.ix0), x1 = std::max(x1, s.ix1);
        y0 = std::min(y0, s.iy0), y1 = std::max(y1, s.iy1);
    }
    if (x0 <= x1) refreshCeilings(y0, y1, x0, x1, rows);
}

// The pending series on this thread, in the order they came.
void StampBatch::applyHere() {
    applyShare(series_, RowShare{});
    series_.clear();
    work_ = 0;
}

// Hands the pending series to the crew, one pass per share of the rows, and returns once few enough sets
// wait (applying passes meanwhile).
void StampBatch::handOver() {
    Crew& crew = *crew_;
    {
        std::lock_guard<std::mutex> lock(crew.mutex);
        Crew::Set* set = nullptr;
        if (crew.spare.empty()) {
            crew.sets.push_back(std::make_unique<Crew::Set>());
            set = crew.sets.back().get();
        } else {
            set = crew.spare.back();
            crew.spare.pop_back();
        }
        set->series.swap(series_);
        for (std::int64_t share = 0; share < crew.classes; ++share) crew.queue.push_back(Crew::Pass{set, share});
        set->open = static_cast<int>(crew.classes);
        ++crew.unfinished;
        crew.events.fetch_add(1, std::memory_order_release);
    }
    series_.clear();
    work_ = 0;
    crew.changed.notify_all();
    helpUntil(kSetsWaiting);
}

// Starts the helper threads when the run's budget has cores to spare; otherwise the series are applied
// here and the next set asks again.
void StampBatch::startCrew() {
    auto crew = std::make_unique<Crew>();
    crew->lease.reset(new ThreadLease(lease(run_, static_cast<std::size_t>(map_.ny))));
    if (crew->lease->count() < 2) return;
    // Every share is set before a helper starts, for the helpers read it.
    crew->classes = crew->lease->count() + 1;
    crew->busy.assign(static_cast<std::size_t>(crew->classes), 0);
    crew_ = std::move(crew);
    for (unsigned k = 1; k < crew_->lease->count(); ++k) {
        try {
            crew_->helpers.emplace_back([this] { serve(); });
        } catch (...) {
            break;  // a thread that cannot be started is left out; the others do its share
        }
    }
    if (crew_->helpers.empty()) crew_.reset();
}

// One pass, with the crew's lock held on entry and on return.
void StampBatch::runPass(std::unique_lock<std::mutex>& lock) {
    Crew& crew = *crew_;
    Crew::Pass pass;
    if (!crew.take(pass)) {
        // The next pass usually comes within microseconds (the collector hands over the next set): a
        // short spin keeps the core, where sleeping would leave it to other work on a busy machine and
        // wait to be scheduled again.
        const std::uint64_t seen = crew.events.load(std::memory_order_relaxed);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (crew.events.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        lock.lock();
        if (crew.events.load(std::memory_order_relaxed) == seen) crew.changed.wait(lock);
        return;
    }
    lock.unlock();
    applyShare(pass.set->series, RowShare{crew.classes, pass.share});
    lock.lock();
    crew.finished(pass);
}

// A helper thread: applies passes as they come until the crew stops.
void StampBatch::serve() {
    std::unique_lock<std::mutex> lock(crew_->mutex);
    while (!crew_->stop) runPass(lock);
}

// The collecting thread applies passes too (or waits for the crew) until at most `sets` sets are
// unfinished.
void StampBatch::helpUntil(int sets) {
    std::unique_lock<std::mutex> lock(crew_->mutex);
    while (crew_->unfinished > sets) runPass(lock);
}

void StampBatch::publish() {
    if (series_.empty()) return;
    if (!crew_ && work_ >= kCrewWork && run_.threadLimit() > 1) startCrew();
    if (crew_)
        handOver();
    else
        applyHere();
}

void StampBatch::flush() {
    if (run_.isCancelled()) {
        series_.clear();
        work_ = 0;
    }
    publish();
    if (crew_) helpUntil(0);
}

}  // namespace qv
