// The C geometry interface over Clipper 1 (polyclipping): reading and snapping path sets, their canonical
// even-odd form, round offsets, pocket passes computed in parallel, island trees written depth first and
// the packing of results into C records. Nothing thrown inside ever leaves an entry point.
#include "geometry/RCGeometry.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "geometry/CulledOffset.h"
#include "geometry/KernelPrep.h"
#include "platform/OrderedParallel.h"
#include "platform/RunControl.h"
#include "platform/ThreadBudget.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using ClipperLib::PolyNode;

constexpr double gridPerMm = 100000.0;
constexpr uint32_t maxInputPoints = 2000000;
constexpr uint32_t maxInputPaths = 100000;
constexpr size_t maxResultPoints = 2000000;
constexpr size_t maxResultPaths = 100000;
constexpr double maxCoordinate = 10000000.0;
constexpr double maxDistance = 100000.0;
constexpr double zeroDistance = 0.000005;  // half a grid unit, mm
constexpr int32_t maxPassLimit = 10000;
// Points ClipperOffset may make for one offset before it is refused: four times the result limit.
constexpr double maxOffsetPoints = 8000000.0;
// Edge steps of one library sweep before the input is refused (about a second of work).
constexpr double maxSweepCost = 1e9;
// Edge steps below which a call is never moved into the turned plane (some milliseconds of work).
constexpr double noticeableWork = 1e7;
// Edge steps all passes of one pocket may take (some seconds on one core). Passes offset the same input
// ever farther, and the cost bound of an offset never falls with the distance, so pass i holding
// (i + 1) times its own cost within this bounds the passes up to it.
constexpr double maxPocketCost = 3e10;
// How close the inradius bound of a pocket's input comes to the true inradius (mm), and the edge distance
// evaluations it may take for that (some milliseconds).
constexpr double inradiusPrecision = 0.005;
constexpr double inradiusWork = 3e7;
// A pocket pass is offset only from the input that can reach the region of the pass this many before it
// eroded by the difference of their distances: a fixed count, so the rings never depend on the threads.
constexpr size_t cullLag = 2;

namespace msg {
constexpr const char* unknownOperation = "Nieznana operacja geometryczna.";
constexpr const char* inputLimit = "Przekroczony limit geometrii.";
constexpr const char* pointsWithoutPaths = "Punkty bez konturow.";
constexpr const char* noArrays = "Brak tablic geometrii.";
constexpr const char* badBounds = "Nieprawidlowe granice tablicy konturow.";
constexpr const char* fewPoints = "Kontur wymaga co najmniej trzech punktow.";
constexpr const char* badCoordinate = "Nieprawidlowe lub zbyt duze wspolrzedne.";
constexpr const char* collapsed = "Kontur zapada sie na siatce 0.00001 mm.";
constexpr const char* canonicalFailed = "Nie udalo sie uporzadkowac konturow.";
constexpr const char* booleanFailed = "Blad operacji na konturach.";
constexpr const char* treeFailed = "Nie udalo sie zbudowac drzewa wysp.";
constexpr const char* resultLimit = "Przekroczony limit wynikowej geometrii.";
constexpr const char* workBudget = "Przekroczony budzet pracy obliczen geometrii.";
constexpr const char* badTolerance = "Tolerancja luku musi wynosic 0.00001..1 mm.";
constexpr const char* badDistance = "Nieprawidlowe odsuniecie (maksymalnie 100000 mm).";
constexpr const char* offsetFailed = "Blad obliczania odsuniecia konturu.";
constexpr const char* badStep = "Krok kieszeni musi byc dodatni i nie wiekszy od promienia frezu.";
constexpr const char* badPassLimit = "Nieprawidlowy limit przejsc kieszeni.";
constexpr const char* passLimit = "Przekroczony limit przejsc kieszeni; wynik nie zostal uciety.";
constexpr const char* unknown = "Nieznany blad geometrii.";
constexpr const char* outOfMemory = "Brak pamieci dla obliczen geometrii.";
constexpr const char* cancelled = "Obliczenia zostaly anulowane.";
}  // namespace msg

// A kernel failure carrying one of the constant texts above.
class Failure : public std::exception {
public:
    explicit Failure(const char* text) : text_(text) {}
    const char* what() const noexcept override { return text_; }

private:
    const char* text_;
};

[[noreturn]] void fail(const char* text) { throw Failure(text); }

// The caller's cancellation poll, serialised across worker threads; once it says stop, every later
// check fails at once without asking again.
class Poll {
public:
    Poll(rc_geometry_poll poll, void* context) : poll_(poll), context_(context) {}

    void check() {
        if (!poll_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopped_ && poll_(context_) != 0) stopped_ = true;
        if (stopped_) fail(msg::cancelled);
    }

private:
    rc_geometry_poll poll_;
    void* context_;
    std::mutex mutex_;
    bool stopped_ = false;
};

// mm onto the 0.00001 mm grid, halves rounded away from zero.
cInt snap(double mm) { return static_cast<cInt>(std::llround(mm * gridPerMm)); }

// Checks one path set and snaps it onto the grid, dropping repeated points and the closing one.
Paths readPaths(const RCPoint* points, int32_t pointCount, const int32_t* offsets, int32_t pathCount) {
    if (static_cast<uint32_t>(pointCount) > maxInputPoints || static_cast<uint32_t>(pathCount) > maxInputPaths)
        fail(msg::inputLimit);
    if (pathCount == 0) {
        if (pointCount == 0) return {};
        fail(msg::pointsWithoutPaths);
    }
    if (!points || !offsets) fail(msg::noArrays);
    if (offsets[0] != 0 || offsets[pathCount] != pointCount) fail(msg::badBounds);
    Paths paths;
    paths.reserve(static_cast<size_t>(pathCount));
    for (int32_t i = 0; i < pathCount; ++i) {
        const int32_t start = offsets[i], end = offsets[i + 1];
        if (start < 0 || end < start || end > pointCount || end - start < 3) fail(msg::fewPoints);
        Path path;
        path.reserve(static_cast<size_t>(end - start));
        for (int32_t j = start; j < end; ++j) {
            const double x = points[j].x, y = points[j].y;
            if (!std::isfinite(x) || std::fabs(x) > maxCoordinate || !std::isfinite(y) ||
                std::fabs(y) > maxCoordinate)
                fail(msg::badCoordinate);
            const IntPoint p(snap(x), snap(y));
            if (path.empty() || path.back() != p) path.push_back(p);
        }
        if (path.size() < 2) fail(msg::collapsed);
        if (path.back() == path.front()) path.pop_back();
        if (path.size() < 3) fail(msg::collapsed);
        paths.push_back(std::move(path));
    }
    return paths;
}

// The library sweeps its input along y, inserting each local minimum into the edges active at its height
// by a linear search, so features lined up along x (a comb's teeth side by side) can cost it quadratic
// work. Turned by a right angle about the origin (x, y -> -y, x) the grid maps onto itself exactly and
// such features line up along y instead, where they cost little: a call whose work in the drawing's own
// plane would exceed its budget runs in the turned plane when that one is affordable, and turns its
// rings back on the way out. turnedNow tells which plane the paths are in.
void switchPlane(Paths& paths, bool turnedNow) {
    for (Path& ring : paths)
        for (IntPoint& p : ring) p = turnedNow ? IntPoint(p.Y, -p.X) : IntPoint(-p.Y, p.X);
}

// Whether the library's sweep over the paths stays within the budget in their own plane.
bool sweepAffordable(const Paths& paths) { return qv::RCKernel::sweepCost(paths) <= maxSweepCost; }

// Whether work of cost0 edge steps in one plane is better done at cost1 in the other: only work that
// is noticeable at all, and only for a clear gain, so that ordinary drawings keep their own plane.
bool turnPays(double cost0, double cost1) { return cost0 > noticeableWork && cost1 < cost0 / 2; }

// Moves the paths into the other plane when their sweep costs clearly less there.
void choosePlane(Paths& paths, bool& turned) {
    if (paths.empty()) return;
    const double cost = qv::RCKernel::sweepCost(paths);
    if (cost <= noticeableWork) return;
    Paths other = paths;
    switchPlane(other, turned);
    if (!turnPays(cost, qv::RCKernel::sweepCost(other))) return;
    paths = std::move(other);
    turned = !turned;
}

// The even-odd union of one set, so overlaps count by parity and orientation is normalised.
Paths canonical(const Paths& paths) {
    if (paths.empty()) return {};
    if (!sweepAffordable(paths)) fail(msg::workBudget);
    ClipperLib::Clipper clipper;
    // Rings without area add no edges: a set of only those is empty, not a failure.
    if (!clipper.AddPaths(paths, ClipperLib::ptSubject, true)) return {};
    Paths out;
    if (!clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
        fail(msg::canonicalFailed);
    return out;
}

// The edge steps of library work one round-joined offset of the prepared input by distance mm takes with
// the arc tolerance in mm (0 for no work).
double offsetWork(const qv::RCKernel::OffsetInput& input, double distance, double tolerance) {
    if (input.paths.empty() || std::fabs(distance) < zeroDistance) return 0;
    const double delta = distance * gridPerMm, arc = tolerance * gridPerMm;
    return qv::RCKernel::sweepCost(input.paths, delta) + qv::RCKernel::joinCost(input, delta, arc);
}

// Refuses an offset whose raw output would exceed every limit, or whose library work would exceed budget
// edge steps, before it starts.
void checkOffsetCost(const qv::RCKernel::OffsetInput& input, double distance, double tolerance, double budget) {
    if (input.paths.empty() || std::fabs(distance) < zeroDistance || std::isinf(budget)) return;
    if (qv::RCKernel::offsetPointBound(input, distance * gridPerMm, tolerance * gridPerMm) > maxOffsetPoints)
        fail(msg::resultLimit);
    if (offsetWork(input, distance, tolerance) > budget) fail(msg::workBudget);
}

// The input prepared for offsetting by distance mm in the other plane when the offset clearly costs less
// there (turned then tells the new plane); else the input unchanged.
qv::RCKernel::OffsetInput offsetPlane(qv::RCKernel::OffsetInput input, double distance, double tolerance,
                                      bool& turned) {
    const double cost = offsetWork(input, distance, tolerance);
    if (cost <= noticeableWork) return input;
    Paths other = input.original;
    switchPlane(other, turned);
    qv::RCKernel::OffsetInput turnedInput = qv::RCKernel::prepareOffsetInput(std::move(other), tolerance * gridPerMm);
    if (!turnPays(cost, offsetWork(turnedInput, distance, tolerance))) return input;
    turned = !turned;
    return turnedInput;
}

// One round-joined offset of closed rings by distance mm with the arc tolerance in mm, refused when its
// library work would exceed budget edge steps. The input is expected prepared for offsetting
// (qv::RCKernel::OffsetInput).
Paths inflate(const qv::RCKernel::OffsetInput& input, double distance, double tolerance,
              double budget = maxSweepCost, const Paths* earlier = nullptr, double earlierDistance = 0) {
    if (input.paths.empty()) return {};
    if (std::fabs(distance) < zeroDistance) return input.original;
    checkOffsetCost(input, distance, tolerance, budget);
    const double delta = distance * gridPerMm, arc = tolerance * gridPerMm;
    try {
        if (earlier && delta < 0)
            return qv::RCKernel::culledRoundOffset(input, delta, arc, *earlier, -earlierDistance * gridPerMm);
        return qv::RCKernel::roundOffset(input, delta, arc);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        fail(msg::offsetFailed);
    }
}

// The accumulator of one call's rings in the layout of the C record.
struct FlatResult {
    std::vector<RCPoint> points;
    std::vector<int32_t> offsets{0};
    std::vector<int32_t> parents;
    std::vector<int32_t> depths;
    std::vector<int32_t> levels;
    bool turned = false;  // the rings appended come from the turned plane (see switchPlane)

    // Unites the paths with the non-zero rule into an island tree and appends it depth first,
    // skipping a node of fewer than 3 points together with its descendants.
    void append(const Paths& paths, int32_t level) {
        if (paths.empty()) return;
        ClipperLib::Clipper clipper;
        if (!clipper.AddPaths(paths, ClipperLib::ptSubject, true)) return;
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            fail(msg::treeFailed);
        struct Pending {
            const PolyNode* node;
            int32_t parent;
            int32_t depth;
        };
        // An explicit stack: nesting can be far deeper than the call stack allows.
        std::vector<Pending> stack;
        for (auto it = tree.Childs.rbegin(); it != tree.Childs.rend(); ++it) stack.push_back({*it, -1, 0});
        while (!stack.empty()) {
            const Pending top = stack.back();
            stack.pop_back();
            const Path& contour = top.node->Contour;
            if (contour.size() < 3) continue;
            reserveRing(contour.size());
            const auto index = static_cast<int32_t>(parents.size());
            for (const IntPoint& p : contour) {
                const IntPoint q = turned ? IntPoint(p.Y, -p.X) : p;
                points.push_back({static_cast<double>(q.X) / gridPerMm, static_cast<double>(q.Y) / gridPerMm});
            }
            offsets.push_back(static_cast<int32_t>(points.size()));
            parents.push_back(top.parent);
            depths.push_back(top.depth);
            levels.push_back(level);
            const auto& children = top.node->Childs;
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, index, top.depth + 1});
        }
    }

    // Appends another accumulator's rings after these, as if they had been appended here one by one.
    void append(const FlatResult& other) {
        const auto base = static_cast<int32_t>(parents.size());
        for (size_t k = 0; k < other.parents.size(); ++k) {
            const auto from = static_cast<size_t>(other.offsets[k]), to = static_cast<size_t>(other.offsets[k + 1]);
            reserveRing(to - from);
            points.insert(points.end(), other.points.begin() + static_cast<std::ptrdiff_t>(from),
                          other.points.begin() + static_cast<std::ptrdiff_t>(to));
            offsets.push_back(static_cast<int32_t>(points.size()));
            parents.push_back(other.parents[k] < 0 ? -1 : other.parents[k] + base);
            depths.push_back(other.depths[k]);
            levels.push_back(other.levels[k]);
        }
    }

private:
    void reserveRing(size_t count) const {
        if (parents.size() >= maxResultPaths || points.size() + count > maxResultPoints) fail(msg::resultLimit);
    }
};

template <class T>
T* copyBlock(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    auto* block = static_cast<T*>(std::malloc(values.size() * sizeof(T)));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, values.data(), values.size() * sizeof(T));
    return block;
}

// Copies the accumulator into a new record; NULL when not even the record can be allocated.
RCGeometryResult* pack(const FlatResult& flat) {
    auto* record = static_cast<RCGeometryResult*>(std::calloc(1, sizeof(RCGeometryResult)));
    if (!record) return nullptr;
    try {
        record->points = copyBlock(flat.points);
        record->offsets = copyBlock(flat.offsets);
        record->parents = copyBlock(flat.parents);
        record->depths = copyBlock(flat.depths);
        record->levels = copyBlock(flat.levels);
    } catch (...) {
        rc_geometry_free(record);
        throw;
    }
    record->point_count = static_cast<int32_t>(flat.points.size());
    record->path_count = static_cast<int32_t>(flat.parents.size());
    return record;
}

RCGeometryResult* failure(const char* text) noexcept {
    auto* record = static_cast<RCGeometryResult*>(std::calloc(1, sizeof(RCGeometryResult)));
    if (!record) return nullptr;
    record->failed = 1;
    record->message = ::strdup(text ? text : msg::unknown);
    if (!record->message) {
        std::free(record);
        return nullptr;
    }
    return record;
}

// Runs one entry point's body and turns anything it throws into a failure record.
template <class Body>
RCGeometryResult* guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return failure(msg::outOfMemory);
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure(msg::unknown);
    }
}

void checkTolerance(double tolerance) {
    if (!(tolerance >= 0.00001 && tolerance <= 1.0)) fail(msg::badTolerance);
}

// The passes of one pocket. Passes are independent offsets of the same input, so several threads
// compute them at once; finished passes are merged strictly in pass order, and the first pass that
// ends the pocket (empty, out of range, over the limit, failed) settles the outcome.
class PocketPasses {
public:
    PocketPasses(const qv::RCKernel::OffsetInput& input, int32_t maxPasses, double radius, double step,
                 double tolerance, unsigned maxThreads, Poll& poll, bool turned)
        : input_(input), turned_(turned), maxPasses_(maxPasses), radius_(radius), step_(step), tolerance_(tolerance),
          poll_(poll),
          limit_(qv::RunControl::limitedTo(maxThreads)),
          inradius_(qv::RCKernel::inradiusBound(input.original) / gridPerMm),
          closeInradius_(qv::RCKernel::inscribedRadiusBound(input.original, inradiusPrecision * gridPerMm,
                                                            inradiusWork) /
                         gridPerMm) {}

    FlatResult run() {
        // Passes beyond the first one the close bound rules out are never started.
        int32_t last = 0;
        while (last < maxPasses_ && !beyond(passDistance(last), closeInradius_)) ++last;
        const size_t count = static_cast<size_t>(last) + 1;
        // The cost bound of an offset never falls with the distance and the budget of a pass never rises
        // with its index: when the last pass that may start is affordable, every pass is.
        const double lastDistance = passDistance(last);
        if (std::isfinite(lastDistance) && lastDistance <= maxDistance) {
            try {
                checkOffsetCost(input_, -lastDistance, tolerance_, budgetOf(last));
                affordable_ = true;
            } catch (const Failure&) {
            }
        }
        // One thread per pass at most, and one for a small input.
        unsigned wanted = input_.pointCount < 400 ? 1u : static_cast<unsigned>(count);
        // Keeps the passes in memory at once near the one-offset budget.
        const double perPass = qv::RCKernel::offsetPointBound(input_, radius_ * gridPerMm, tolerance_ * gridPerMm);
        wanted = std::max(1u, std::min(wanted, static_cast<unsigned>(2 * maxOffsetPoints / std::max(perPass, 1.0))));
        const qv::ThreadLease lease = qv::lease(limit_, wanted);
        return inOrder(count, lease.count());
    }

private:
    struct Pass {
        bool empty = false;
        Paths rings;  // kept until the pass cullLag later has used them
        FlatResult flat;
    };

    // One pass's place in a run: computed (or left out after an ending pass), or failed.
    struct Slot {
        bool done = false;
        bool computed = false;
        std::optional<Pass> pass;
        std::exception_ptr error;
    };

    // The passes taken up in pass order by the threads; pass i waits for pass i - cullLag and is offset
    // only from the input that can reach into that pass's region. Finished passes are merged strictly in
    // pass order as they come, exactly as one after another: the first failure in pass order is thrown,
    // nothing after the first empty pass counts, and no pass starts once one has ended the pocket.
    FlatResult inOrder(size_t count, unsigned threads) {
        std::vector<Slot> slots(count);
        std::mutex lock;
        std::condition_variable finished;
        std::atomic<size_t> next{0};
        std::atomic<bool> ended{false};
        FlatResult accumulated;
        size_t merged = 0;
        std::exception_ptr failure;
        // Under the lock: merges the finished passes that follow the merged ones.
        const auto merge = [&] {
            for (; merged < count && slots[merged].done && !ended.load(); ++merged) {
                Slot& slot = slots[merged];
                if (!slot.computed || slot.error || slot.pass->empty) {
                    failure = slot.error;
                    ended = true;
                    break;
                }
                try {
                    accumulated.append(slot.pass->flat);
                } catch (...) {
                    failure = std::current_exception();
                    ended = true;
                    break;
                }
                slot.pass->flat = FlatResult{};
            }
        };
        const auto work = [&]() noexcept {
            for (size_t index = next.fetch_add(1); index < count && !ended.load(); index = next.fetch_add(1)) {
                Paths* earlier = nullptr;
                bool leftOut = false;
                if (index >= cullLag) {
                    Slot& before = slots[index - cullLag];
                    std::unique_lock<std::mutex> hold(lock);
                    // A pass abandoned once the pocket has ended is never finished.
                    finished.wait(hold, [&] { return before.done || ended.load(); });
                    if (!before.done || !before.computed || before.error || before.pass->empty) leftOut = true;
                    else earlier = &before.pass->rings;
                }
                std::optional<Pass> pass;
                std::exception_ptr error;
                if (!leftOut) {
                    try {
                        pass.emplace(compute(index, earlier));
                    } catch (...) {
                        error = std::current_exception();
                    }
                    if (earlier) Paths().swap(*earlier);  // only this pass reads them
                }
                std::lock_guard<std::mutex> hold(lock);
                Slot& slot = slots[index];
                slot.computed = !leftOut;
                slot.pass = std::move(pass);
                slot.error = error;
                slot.done = true;
                merge();
                finished.notify_all();
            }
        };
        qv::runOnThreads(threads, work);
        if (failure) std::rethrow_exception(failure);
        return accumulated;
    }

    // Pass index; a distance out of range and a pass beyond the limit that still holds rings fail.
    // earlier: the rings of the pass cullLag before, or none to offset the whole input.
    Pass compute(size_t pass, const Paths* earlier) {
        const auto index = static_cast<int32_t>(pass);
        poll_.check();
        const double distance = passDistance(index);
        if (!std::isfinite(distance) || distance > maxDistance) fail(msg::badDistance);
        const double budget = affordable_ ? std::numeric_limits<double>::infinity() : budgetOf(index);
        // A pass a bound shows empty is refused when too costly exactly as if it were computed; only its
        // offset is spared. So whether a run is refused never depends on which passes finished first.
        if (beyond(distance, inradius_.load()) || beyond(distance, closeInradius_)) {
            checkOffsetCost(input_, -distance, tolerance_, budget);
            return Pass{true, {}, {}};
        }
        Paths rings = inflate(input_, -distance, tolerance_, budget, earlier,
                              passDistance(index - static_cast<int32_t>(cullLag)));
        if (rings.empty()) return Pass{true, {}, {}};
        // The region's inradius is at most this pass's distance plus the inradius of what is left.
        const double reach = distance + qv::RCKernel::inradiusBound(rings) / gridPerMm;
        double known = inradius_.load();
        while (reach < known && !inradius_.compare_exchange_weak(known, reach)) {
        }
        if (index >= maxPasses_) fail(msg::passLimit);
        poll_.check();
        Pass result;
        result.flat.turned = turned_;
        result.flat.append(rings, index);
        result.rings = std::move(rings);
        return result;
    }

    // The edge steps the offset of pass index may take: all passes up to it share the pocket's budget.
    static double budgetOf(int32_t index) {
        return std::min(maxSweepCost, maxPocketCost / (static_cast<double>(index) + 1));
    }

    double passDistance(int32_t index) const { return std::fma(static_cast<double>(index), step_, radius_); }

    // Beyond the inradius (with the offset's own slack) no pass can hold anything.
    bool beyond(double distance, double inradius) const { return distance - 2 * tolerance_ > inradius; }

    const qv::RCKernel::OffsetInput& input_;
    const bool turned_;  // the input lies in the turned plane
    const int32_t maxPasses_;
    const double radius_, step_, tolerance_;
    Poll& poll_;
    const qv::RunControl limit_;  // only the thread limit: the poll stands for the cancellation
    std::atomic<double> inradius_;  // mm, at least the largest distance a pass can reach: coarse, then
                                    // lowered by the passes computed
    bool affordable_ = false;       // every pass that may start is within its cost budget
    const double closeInradius_;    // mm, the same within a few micrometres, found before any pass
};

}  // namespace

extern "C" {

RCGeometryResult* rc_geometry_boolean(int32_t op, const RCPoint* a_points, int32_t a_point_count,
                                      const int32_t* a_offsets, int32_t a_path_count, const RCPoint* b_points,
                                      int32_t b_point_count, const int32_t* b_offsets, int32_t b_path_count) {
    return guarded([&]() -> RCGeometryResult* {
        static constexpr ClipperLib::ClipType types[] = {ClipperLib::ctUnion, ClipperLib::ctDifference,
                                                         ClipperLib::ctIntersection, ClipperLib::ctXor};
        if (op < 1 || op > 4) fail(msg::unknownOperation);
        Paths a = readPaths(a_points, a_point_count, a_offsets, a_path_count);
        Paths b = readPaths(b_points, b_point_count, b_offsets, b_path_count);
        // Both sets go into the plane where their sweeps together cost clearly less.
        bool turned = false;
        Paths both = a;
        both.insert(both.end(), b.begin(), b.end());
        choosePlane(both, turned);
        if (turned) {
            switchPlane(a, false);
            switchPlane(b, false);
        }
        Paths().swap(both);
        a = canonical(a);
        b = canonical(b);
        // Both sets empty (also after parity, as with two coinciding rings): the result is empty. Clipper
        // reports a clip without any edge as failed.
        if (a.empty() && b.empty()) return pack(FlatResult{});
        ClipperLib::Clipper clipper;
        clipper.AddPaths(a, ClipperLib::ptSubject, true);
        clipper.AddPaths(b, ClipperLib::ptClip, true);
        Paths out;
        if (!clipper.Execute(types[op - 1], out, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            fail(msg::booleanFailed);
        FlatResult flat;
        flat.turned = turned;
        flat.append(out, -1);
        return pack(flat);
    });
}

RCGeometryResult* rc_geometry_offset_polled(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                            int32_t path_count, double delta, double arc_tolerance,
                                            rc_geometry_poll poll, void* context) {
    return guarded([&]() -> RCGeometryResult* {
        checkTolerance(arc_tolerance);
        if (!std::isfinite(delta) || std::fabs(delta) > maxDistance) fail(msg::badDistance);
        Poll polling(poll, context);
        polling.check();
        Paths read = readPaths(points, point_count, offsets, path_count);
        bool turned = false;
        choosePlane(read, turned);
        Paths canon = canonical(read);
        Paths().swap(read);
        polling.check();
        const qv::RCKernel::OffsetInput input =
            offsetPlane(qv::RCKernel::prepareOffsetInput(std::move(canon), arc_tolerance * gridPerMm), delta,
                        arc_tolerance, turned);
        const Paths rings = inflate(input, delta, arc_tolerance);
        polling.check();
        FlatResult flat;
        flat.turned = turned;
        flat.append(rings, -1);
        return pack(flat);
    });
}

RCGeometryResult* rc_geometry_offset(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                     int32_t path_count, double delta, double arc_tolerance) {
    return rc_geometry_offset_polled(points, point_count, offsets, path_count, delta, arc_tolerance, nullptr,
                                     nullptr);
}

RCGeometryResult* rc_geometry_pocket_polled(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                            int32_t path_count, int32_t max_passes, double radius, double step,
                                            double arc_tolerance, uint32_t max_threads, rc_geometry_poll poll,
                                            void* context) {
    return guarded([&]() -> RCGeometryResult* {
        checkTolerance(arc_tolerance);
        if (!std::isfinite(radius) || std::fabs(radius) > maxDistance) fail(msg::badDistance);
        if (!(radius > 0 && step <= radius && step > 0 && std::isfinite(step))) fail(msg::badStep);
        if (max_passes < 1 || max_passes > maxPassLimit) fail(msg::badPassLimit);
        Poll polling(poll, context);
        polling.check();
        Paths read = readPaths(points, point_count, offsets, path_count);
        bool turned = false;
        choosePlane(read, turned);
        Paths canon = canonical(read);
        Paths().swap(read);
        polling.check();
        // The plane is chosen by the first pass.
        const qv::RCKernel::OffsetInput input =
            offsetPlane(qv::RCKernel::prepareOffsetInput(std::move(canon), arc_tolerance * gridPerMm), -radius,
                        arc_tolerance, turned);
        PocketPasses passes(input, max_passes, radius, step, arc_tolerance, max_threads, polling, turned);
        return pack(passes.run());
    });
}

RCGeometryResult* rc_geometry_pocket(const RCPoint* points, int32_t point_count, const int32_t* offsets,
                                     int32_t path_count, int32_t max_passes, double radius, double step,
                                     double arc_tolerance) {
    return rc_geometry_pocket_polled(points, point_count, offsets, path_count, max_passes, radius, step,
                                     arc_tolerance, 0, nullptr, nullptr);
}

void rc_geometry_free(RCGeometryResult* result) {
    if (!result) return;
    std::free(result->points);
    std::free(result->offsets);
    std::free(result->parents);
    std::free(result->depths);
    std::free(result->levels);
    std::free(result->message);
    std::free(result);
}

const char* rc_geometry_version(void) {
    return "Clipper " CLIPPER_VERSION " (polyclipping); grid=0.00001mm; EvenOdd input; Round offsets";
}

}  // extern "C"
