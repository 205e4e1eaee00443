// How an STL mesh sits on the stock.
#include "threed/MeshPlacement.h"

#include <cmath>
#include <numbers>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ThreadBudget.h"

namespace qv {

// Rotates by the axis-angle formula: the axis is the normalised cross product of the two vectors,
// and their dot product is the cosine. Both must be unit vectors, since neither is normalised
// here.
std::function<V(const V&)> MeshPlacement::rotation(const V& from, const V& to) {
    const double d = dot3(from, to);
    // For nearly equal vectors the cross product is almost zero, so dividing by its length below
    // would give a meaningless axis.
    if (d > 0.999999999999) return [](const V& v) { return v; };
    if (d < -0.999999999999) {
        // The helper axis must not be parallel to `from`, or the cross product vanishes; the y
        // axis takes over once |from.x| reaches 0.9.
        const V h = std::fabs(from.x) < 0.9 ? V(1, 0, 0) : V(0, 1, 0);
        const V c = cross3(from, h);
        const V k = c * (1 / len3(c));
        return [k](const V& v) { return k * (2 * dot3(k, v)) - v; };
    }
    const V c = cross3(from, to);
    const double sine = len3(c);
    const V k = c * (1 / sine);
    const double cosine = d;
    return [k, sine, cosine](const V& v) {
        return v * cosine + cross3(k, v) * sine + k * (dot3(k, v) * (1 - cosine));
    };
}

std::vector<Tri3> MeshPlacement::apply(const std::vector<Tri3>& mesh, const RunControl& run) const {
    return apply(std::vector<Tri3>(mesh), run);
}

std::vector<Tri3> MeshPlacement::apply(std::vector<Tri3>&& mesh, const RunControl& run) const {
    enum class Turn { none, down, y, x, minusZ };
    // The cases for `up` are cyclic swaps of the axes or a half turn about X, not mirrorings, so
    // the triangles keep their winding.
    const Turn turn = down ? Turn::down : up == "Y" ? Turn::y : up == "X" ? Turn::x : up == "-Z" ? Turn::minusZ : Turn::none;
    const std::function<V(const V&)> turnDown = down ? rotation(*down, V(0, 0, -1)) : nullptr;
    const double a = tiltX * std::numbers::pi / 180, b = tiltY * std::numbers::pi / 180;
    const double cosA = std::cos(a), sinA = std::sin(a), cosB = std::cos(b), sinB = std::sin(b);
    const auto place = [&](V v) {
        switch (turn) {
            case Turn::none: break;
            case Turn::down: v = turnDown(v); break;
            case Turn::y: v = V(v.z, v.x, v.y); break;
            case Turn::x: v = V(v.y, v.z, v.x); break;
            case Turn::minusZ: v = V(v.x, -v.y, -v.z); break;
        }
        // The tilts act on the already turned mesh, so they are about the stock's axes. With tiltX
        // = 90, (0, 1, 0) becomes (0, 0, 1).
        if (tiltX != 0) v = V(v.x, v.y * cosA - v.z * sinA, v.y * sinA + v.z * cosA);
        if (tiltY != 0) v = V(v.x * cosB + v.z * sinB, v.y, -v.x * sinB + v.z * cosB);
        return V(v.x * scale, v.y * scale, v.z * scale);
    };

    // Two passes over the triangles, each split across the threads: turn and scale (with the bounds of
    // the result), then the translation.
    const auto count = static_cast<std::int64_t>(mesh.size());
    std::vector<Tri3> placed = std::move(mesh);
    // A mesh of 100,000 triangles or fewer asks for one thread. The lease is a local, so it lasts
    // through both loops.
    const ThreadLease leased = lease(run, count > 100'000 ? static_cast<std::size_t>(count) : 1);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
    constexpr double inf = std::numeric_limits<double>::infinity();
    double loX = inf, loY = inf, hiZ = -inf;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) reduction(min : loX, loY) reduction(max : hiZ)
    for (std::int64_t k = 0; k < count; ++k) {
        Tri3& out = placed[static_cast<size_t>(k)];
        out = {place(out.a), place(out.b), place(out.c)};
        for (const V* v : {&out.a, &out.b, &out.c}) {
            loX = std::min(loX, v->x);
            loY = std::min(loY, v->y);
            hiZ = std::max(hiZ, v->z);
        }
    }
    // The shift needs the bounds of the whole mesh, so it cannot join the first loop. With loX =
    // -12 and x = 5, every x moves by 17. An empty mesh leaves the bounds infinite, but then no
    // triangle uses the shift.
    const V shift(x - loX, y - loY, top - hiZ);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (std::int64_t k = 0; k < count; ++k) {
        Tri3& t = placed[static_cast<size_t>(k)];
        t.a = t.a + shift;
        t.b = t.b + shift;
        t.c = t.c + shift;
    }
    return placed;
}

}  // namespace qv
