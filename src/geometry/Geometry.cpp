// Offsets, pocket passes and Booleans through the C geometry interface: checking and flattening rings,
// reading result records back and turning kernel failures into CAMError.
#include "geometry/Geometry.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"

namespace qv {

// Flattens rings of vertices into plain arrays, hands them to the C geometry kernel and turns its
// result record back into GeometryRing lists. offset, pocket and boolean first pass their rings
// through input, so a bad contour throws before the kernel runs, and finish in read, which takes
// over the record and frees it. offset and pocket go through polled, which parks a cancellation
// exception in PollContext while the C call unwinds and rethrows it afterwards.
double GeometryRing::area() const { return Geometry::area(points); }

namespace Geometry {

namespace {

constexpr size_t maxPoints = 2000000;

// The text of a kernel failure as the user reads it: a limit's plain text told with its limit and what
// brings the work under it; the others as the kernel wrote them.
std::string failureMessage(std::string_view kernel) {
    // Matched on the whole text, so each key must stay identical to what the kernel writes; any
    // difference falls through to the raw kernel text.
    static constexpr std::pair<std::string_view, std::string_view> limits[] = {
        {"Przekroczony limit geometrii.", inputLimitMessage},
        {"Przekroczony limit wynikowej geometrii.", resultLimitMessage},
        {"Przekroczony limit przejsc kieszeni; wynik nie zostal uciety.", pocketPassLimitMessage},
        {"Przekroczony budzet pracy obliczen geometrii.", workLimitMessage},
    };
    for (const auto& [plain, told] : limits)
        if (kernel == plain) return std::string(told);
    return std::string(kernel);
}

// Carries the cancellation token through the C poll and keeps what its check threw.
struct PollContext {
    const CAMCancellation* cancellation;
    std::exception_ptr thrown;
};

int32_t pollCheck(void* context) noexcept {
    auto* poll = static_cast<PollContext*>(context);
    try {
        poll->cancellation->check();
        return 0;
    } catch (...) {
        // The exception must not travel through the C interface, and leaving this noexcept
        // function would terminate the program, so it is stored and only a nonzero code goes back.
        poll->thrown = std::current_exception();
        return 1;
    }
}

// Runs one polled interface call; what the check threw is rethrown in place of the kernel's failure.
template <class Call>
std::vector<GeometryRing> polled(const CAMCancellation* cancellation, Call&& call) {
    PollContext context{cancellation, nullptr};
    RCGeometryResult* result = cancellation ? call(&pollCheck, &context) : call(nullptr, nullptr);
    // Tested before read, which would report the interrupted call as an ordinary CAMError. Since
    // read is then skipped, the record has to be freed here.
    if (context.thrown) {
        rc_geometry_free(result);
        std::rethrow_exception(context.thrown);
    }
    return read(result);
}

// Result records are released on every path, also when reading them throws.
struct ResultFree {
    void operator()(RCGeometryResult* result) const { rc_geometry_free(result); }
};

}  // namespace

double area(const std::vector<V>& points) {
    const size_t n = points.size();
    if (n < 3) return 0;
    double sum = 0;
    // The modulo joins the last point to the first. For (0,0), (2,0), (2,2), (0,2) the terms are
    // 0, 4, 4, 0, giving an area of 4.
    for (size_t i = 0; i < n; ++i) sum += cross(points[i], points[(i + 1) % n]);
    return sum / 2;
}

GeometryInput input(const Rings& rings) {
    GeometryInput flat;
    // With this leading 0, ring i spans offsets[i] to offsets[i + 1]: rings of 4 and 3 points give
    // 0, 4, 7.
    flat.offsets.push_back(0);
    for (const std::vector<V>& ring : rings) {
        size_t count = ring.size();
        // Drops at most one closing point, before the size test: a square given as 5 points counts
        // 4, while A, B, A counts 2 and is refused.
        if (count >= 2 && std::hypot(ring[count - 1].x - ring[0].x, ring[count - 1].y - ring[0].y) <= 1e-9) --count;
        bool usable = count >= 3;
        for (size_t i = 0; usable && i < count; ++i) {
            const V& p = ring[i];
            usable = std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < maxCoordinate &&
                     std::fabs(p.y) < maxCoordinate;
        }
        if (!usable) throw CAMError("Nieprawidłowy lub otwarty kontur geometrii.");
        // Checked before appending, so the running total stays within maxPoints and the int32_t
        // casts cannot overflow.
        if (flat.points.size() + count > maxPoints) throw CAMError(std::string(inputLimitMessage));
        for (size_t i = 0; i < count; ++i) flat.points.push_back({ring[i].x, ring[i].y});
        flat.offsets.push_back(static_cast<int32_t>(flat.points.size()));
    }
    return flat;
}

std::vector<GeometryRing> read(RCGeometryResult* result) {
    if (!result) throw CAMError("Brak pamięci dla wyniku geometrii.");
    // From here every return or throw releases the record, so callers must not free it themselves.
    const std::unique_ptr<RCGeometryResult, ResultFree> owned(result);
    if (result->failed) throw CAMError(result->message ? failureMessage(result->message) : "Błąd silnika geometrii.");
    // Returns before the array checks, so an empty result may carry null arrays.
    if (result->path_count == 0) return {};
    const CAMError incomplete("Niekompletny wynik silnika geometrii.");
    // The order matters: null pointers and a negative path_count are ruled out before offsets is
    // indexed.
    if (!result->points || !result->offsets || !result->parents || !result->depths || !result->levels ||
        result->path_count < 0 || result->point_count < 0 || result->offsets[0] != 0 ||
        result->offsets[result->path_count] != result->point_count)
        throw incomplete;
    std::vector<GeometryRing> rings(static_cast<size_t>(result->path_count));
    for (int32_t i = 0; i < result->path_count; ++i) {
        const int32_t from = result->offsets[i], to = result->offsets[i + 1];
        // As offsets start at 0 and may not fall, each range stays inside points. A parent must
        // precede its child, so ring 0 can only have -1.
        if (to < from || to > result->point_count || result->parents[i] >= i || result->parents[i] < -1)
            throw incomplete;
        GeometryRing& ring = rings[static_cast<size_t>(i)];
        ring.points.reserve(static_cast<size_t>(to - from));
        for (int32_t j = from; j < to; ++j) ring.points.emplace_back(result->points[j].x, result->points[j].y);
        ring.parent = result->parents[i];
        ring.depth = result->depths[i];
        ring.level = result->levels[i];
    }
    return rings;
}

std::vector<GeometryRing> offset(const Rings& rings, double delta, const CAMCancellation* cancellation) {
    const GeometryInput in = input(rings);
    const auto paths = static_cast<int32_t>(in.offsets.size() - 1);
    return polled(cancellation, [&](rc_geometry_poll poll, void* context) {
        return rc_geometry_offset_polled(in.points.data(), static_cast<int32_t>(in.points.size()), in.offsets.data(),
                                         paths, delta, tolerance, poll, context);
    });
}

std::vector<GeometryRing> pocket(const Rings& rings, double radius, double step, const RunControl& run) {
    const GeometryInput in = input(rings);
    const auto paths = static_cast<int32_t>(in.offsets.size() - 1);
    return polled(run.cancellation, [&](rc_geometry_poll poll, void* context) {
        return rc_geometry_pocket_polled(in.points.data(), static_cast<int32_t>(in.points.size()), in.offsets.data(),
                                         paths, pocketPassLimit, radius, step, tolerance, run.threadLimit(), poll,
                                         context);
    });
}

std::vector<GeometryRing> boolean(const Rings& subject, const Rings& clip, int32_t operation) {
    // An empty clip is valid: it flattens to the single offset 0 and a path count of 0. Each set
    // is held to the point limit separately.
    const GeometryInput a = input(subject);
    const GeometryInput b = input(clip);
    return read(rc_geometry_boolean(operation, a.points.data(), static_cast<int32_t>(a.points.size()),
                                    a.offsets.data(), static_cast<int32_t>(a.offsets.size() - 1), b.points.data(),
                                    static_cast<int32_t>(b.points.size()), b.offsets.data(),
                                    static_cast<int32_t>(b.offsets.size() - 1)));
}

}  // namespace Geometry

}  // namespace qv
