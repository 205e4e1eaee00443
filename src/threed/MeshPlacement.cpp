// How an STL mesh sits on the stock.
#include "threed/MeshPlacement.h"

#include <cmath>
#include <numbers>

#include "threed/STLFile.h"

namespace qv {

std::function<V(const V&)> MeshPlacement::rotation(const V& from, const V& to) {
    const double d = dot3(from, to);
    if (d > 0.999999999999) return [](const V& v) { return v; };
    if (d < -0.999999999999) {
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

std::vector<Tri3> MeshPlacement::apply(const std::vector<Tri3>& mesh) const {
    std::function<V(const V&)> orient;
    if (down) {
        orient = rotation(*down, V(0, 0, -1));
    } else if (up == "Y") {
        orient = [](const V& v) { return V(v.z, v.x, v.y); };
    } else if (up == "X") {
        orient = [](const V& v) { return V(v.y, v.z, v.x); };
    } else if (up == "-Z") {
        orient = [](const V& v) { return V(v.x, -v.y, -v.z); };
    }
    const double a = tiltX * std::numbers::pi / 180, b = tiltY * std::numbers::pi / 180;
    const double cosA = std::cos(a), sinA = std::sin(a), cosB = std::cos(b), sinB = std::sin(b);
    const auto place = [&](V v) {
        if (orient) v = orient(v);
        if (tiltX != 0) v = V(v.x, v.y * cosA - v.z * sinA, v.y * sinA + v.z * cosA);
        if (tiltY != 0) v = V(v.x * cosB + v.z * sinB, v.y, -v.x * sinB + v.z * cosB);
        return V(v.x * scale, v.y * scale, v.z * scale);
    };
    std::vector<Tri3> placed;
    placed.reserve(mesh.size());
    for (const Tri3& t : mesh) placed.push_back({place(t.a), place(t.b), place(t.c)});
    const STLFile::Bounds box = STLFile::bounds(placed);
    const V shift(x - box.min.x, y - box.min.y, top - box.max.z);
    for (Tri3& t : placed) {
        t.a = t.a + shift;
        t.b = t.b + shift;
        t.c = t.c + shift;
    }
    return placed;
}

}  // namespace qv
