// Ring helpers shared by the 2D generator and V-carving: ring start, point in polygon, corner reliefs,
// and the source contours of result rings.
#include "cam/RingTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "cam/SpatialIndex.h"

namespace qv::AdvancedCAM {

// Projects p onto each edge, keeps the closest foot, then walks the vertices from there in their
// given order, so an orientation chosen beforehand survives.
std::vector<V> starting(const std::vector<V>& ring, const V& p) {
    const size_t n = ring.size();
    if (n < 3) return ring;
    size_t best = 0;
    V foot;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < n; ++i) {
        const V& a = ring[i];
        const V& b = ring[(i + 1) % n];
        const V d = b - a;
        // Position of the foot along the edge, held to its ends. For a = (0, 0), b = (10, 0), p =
        // (4, 3) this is 40 / 100 = 0.4, so the foot is (4, 0). The 1e-20 floor keeps a
        // zero-length edge from dividing by zero.
        const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / std::max(d.x * d.x + d.y * d.y, 1e-20),
                                    0.0, 1.0);
        const V f = a + d * t;
        const double distance = (p - f).length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            foot = f;
        }
    }
    std::vector<V> out{foot};
    out.reserve(n + 1);
    // Starts at the end of the chosen edge and finishes at its beginning, ring[best]. Points
    // coinciding with the previous one are dropped, as when the foot is itself a vertex.
    for (size_t k = 1; k <= n; ++k) {
        const V& v = ring[(best + k) % n];
        if ((v - out.back()).length() > 1e-8) out.push_back(V(v.x, v.y, v.z));
    }
    if (out.size() > 1 && (out.back() - foot).length() <= 1e-8) out.pop_back();
    return out;
}

bool contains(const std::vector<V>& polygon, const V& p) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const V& a = polygon[i];
        const V& b = polygon[j];
        // The half-open comparison counts a vertex at exactly p.y once for a crossing boundary,
        // and it skips horizontal edges, so the division never meets b.y == a.y.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

std::vector<std::pair<V, V>> dogbones(const std::vector<V>& ring, const std::vector<V>& source, double radius) {
    std::vector<std::pair<V, V>> out;
    const size_t n = ring.size();
    if (n < 3 || source.empty()) return out;
    const double minTurn = 20 * std::numbers::pi / 180;
    for (size_t i = 0; i < n; ++i) {
        const V& u = ring[(i + n - 1) % n];
        const V& v = ring[i];
        const V& w = ring[(i + 1) % n];
        const V h = v - u, l = w - v;
        if (h.length() <= 1e-9 || l.length() <= 1e-9) continue;
        if (std::fabs(std::atan2(cross(h, l), h.x * l.x + h.y * l.y)) <= minTurn) continue;
        const V* nearest = &source.front();
        for (const V& s : source)
            if ((s - v).length() < (*nearest - v).length()) nearest = &s;
        const V s(nearest->x, nearest->y);
        const double a = (v - s).length();
        // A 90 degree inside corner with radius 3 puts v about 4.24 from s, so the tip lands 3
        // from s and the cutter edge just reaches the corner. Up to radius + 0.01 no relief is
        // needed; from 4 * radius on, the vertex is skipped.
        if (radius + 0.01 < a && a < 4 * radius) {
            const V tip = s + (V(v.x, v.y) - s) * (radius / a);
            out.emplace_back(V(v.x, v.y), V(tip.x, tip.y));
        }
    }
    return out;
}

std::vector<std::vector<std::size_t>> sourceRings(const std::vector<std::vector<V>>& sources,
                                                  const std::vector<const std::vector<V>*>& rings) {
    std::vector<V> points;
    // Runs parallel to points, turning the index of a found point back into its ring.
    std::vector<std::size_t> ringOf;
    for (std::size_t r = 0; r < rings.size(); ++r)
        for (const V& p : *rings[r]) {
            points.push_back(p);
            ringOf.push_back(r);
        }
    std::vector<std::vector<std::size_t>> found(sources.size());
    if (points.empty()) return found;
    const PointIndex index(points);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        for (const V& v : sources[s]) {
            const std::optional<std::size_t> nearest = index.nearest(v);
            if (nearest && planarDistance(points[*nearest], v) <= sourceVertexReach) found[s].push_back(ringOf[*nearest]);
        }
        // Several vertices usually hit the same ring; unique removes only adjacent repeats, so the
        // sort must come first.
        std::sort(found[s].begin(), found[s].end());
        found[s].erase(std::unique(found[s].begin(), found[s].end()), found[s].end());
    }
    return found;
}

}  // namespace qv::AdvancedCAM
