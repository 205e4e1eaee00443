// The keyboard plate, the hole grid and the honeycomb: many equal openings in a rectangular sheet.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "generators/Generators.h"
#include "platform/CAMError.h"
#include "platform/OrderedParallel.h"
#include "platform/ThreadBudget.h"

namespace qv::Generators {

namespace {

constexpr double kMaxShapes = 5000;

GeneratedShape sheet(double width, double height) {
    return GeneratedShape{{V(0, 0), V(width, 0), V(width, height), V(0, height)}, std::nullopt};
}

bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

std::vector<GeneratedShape> keyboardPlate(long long cols, long long rows, double pitch, double cutout, double margin,
                                          double radius, double screw) {
    // Columns and rows are bounded one by one before their product is formed.
    if (cols <= 0 || rows <= 0 || cols > 400 || rows > 400 || cols * rows > 400 || !allFinite({pitch, margin}) ||
        !(cutout > 0) || !(cutout < pitch) || !(margin >= 0))
        throw CAMError(std::string(plateMessage));
    const double width = 2 * margin + double(cols) * pitch;
    const double height = 2 * margin + double(rows) * pitch;
    std::vector<GeneratedShape> shapes;
    shapes.push_back({roundedRect(0, 0, width, height, radius), std::nullopt});
    const double h = cutout / 2;
    for (long long i = 0; i < cols; ++i)
        for (long long j = 0; j < rows; ++j) {
            const double cx = (double(i) + 0.5) * pitch + margin;
            const double cy = (double(j) + 0.5) * pitch + margin;
            shapes.push_back({{V(cx - h, cy - h), V(cx + h, cy - h), V(cx + h, cy + h), V(cx - h, cy + h)}, std::nullopt});
        }
    if (screw > 0) {
        const double m = margin / 2, r = screw / 2;
        // The hole sits on the corner's diagonal. Its distance to the outline: to the straight edges, or
        // inside a rounded corner to the arc (negative when it lies in the corner cut away). Its
        // distance to the nearest cut-out: to that cut-out's corner on the same diagonal.
        const double R = roundedCornerRadius(width, height, radius);
        const double toEdge = m >= R ? m : R - std::sqrt(2.0) * (R - m);
        const double toCutout = std::sqrt(2.0) * (margin + (pitch - cutout) / 2 - m);
        if (!(toEdge - r >= plateScrewWeb) || !(toCutout - r >= plateScrewWeb))
            throw CAMError(std::string(plateScrewMessage));
        for (const V& c : {V(m, m), V(width - m, m), V(width - m, height - m), V(m, height - m)})
            shapes.push_back({{}, GeneratedShape::Circle{c, screw}});
    }
    return shapes;
}

std::vector<GeneratedShape> holeGrid(double width, double height, double diameter, double pitch, double margin,
                                     bool staggered, bool outline) {
    if (!(width > 0) || !(height > 0) || !(diameter > 0) || !(diameter < pitch) || !(margin >= 0) ||
        !(diameter <= width - 2 * margin) || !(diameter <= height - 2 * margin))
        throw CAMError(std::string(gridMessage));
    const double wi = width - 2 * margin;
    const double hi = height - 2 * margin;
    const double s = staggered ? pitch * std::sqrt(3.0) / 2 : pitch;
    const double r = std::floor((hi - diameter) / s + 1e-9);

    // The rows and holes are counted in double precision before any hole is made, so a request far
    // beyond the limit is refused at once (infinite sizes included).
    const auto rowLayout = [&](double k) {
        const double t = staggered && std::fmod(k, 2.0) == 1 ? pitch / 2 : 0;
        const double u = wi - diameter - t;
        const double n = std::floor(u / pitch + 1e-9);
        return std::array<double, 3>{t, u, n};
    };
    double count = outline ? 1 : 0;
    if (!std::isfinite(r) || r + 1 > kMaxShapes) throw CAMError(std::string(gridCountMessage));
    for (double k = 0; k <= r && count <= kMaxShapes; ++k) {
        const double n = rowLayout(k)[2];
        if (!std::isfinite(n)) count = std::numeric_limits<double>::infinity();
        else if (n + 1 > 0) count += n + 1;
    }
    if (count - (outline ? 1 : 0) < 1 || count > kMaxShapes) throw CAMError(std::string(gridCountMessage));

    std::vector<GeneratedShape> shapes;
    if (outline) shapes.push_back(sheet(width, height));
    for (double k = 0; k <= r; ++k) {
        const double y = margin + diameter / 2 + (hi - diameter - s * r) / 2 + s * k;
        const auto [t, u, n] = rowLayout(k);
        for (double j = 0; j <= n; ++j) {
            const double x = t + margin + diameter / 2 + (u - n * pitch) / 2 + pitch * j;
            shapes.push_back({{}, GeneratedShape::Circle{V(x, y), diameter}});
        }
    }
    return shapes;
}

namespace {

// The honeycomb lattice at one shift. A cell's x extent depends only on its centre x and its y extent
// only on its centre y, so the cells inside the inner rectangle are the inside rows crossed with the
// inside columns of the row's parity; only those lines near the rectangle are ever looked at.
struct HoneyLattice {
    double width, height, margin, F, s, R;
    std::array<double, 6> cosines, sines;

    long long jLast() const { return static_cast<long long>(std::min(std::floor(height / s), 1e12)) + 2; }
    long long kLast() const { return static_cast<long long>(std::min(std::floor(width / F), 1e12)) + 2; }

    static bool odd(long long j) { return j % 2 != 0; }

    double centreX(long long k, bool oddRow, double dx) const { return F * double(k) + (oddRow ? F / 2 : 0) + dx; }
    double centreY(long long j, double dy) const { return s * double(j) + dy; }

    bool xInside(double cx) const {
        for (double c : cosines) {
            const double x = cx + R * c;
            if (!(x >= margin - 1e-9 && x <= width - margin + 1e-9)) return false;
        }
        return true;
    }
    bool yInside(double cy) const {
        for (double sn : sines) {
            const double y = cy + R * sn;
            if (!(y >= margin - 1e-9 && y <= height - margin + 1e-9)) return false;
        }
        return true;
    }

    // The lattice indices first..last (clamped to the lattice's own range) whose centre coordinate
    // origin + step·i might lie in [low, high]; the exact vertex test decides.
    static std::pair<long long, long long> window(double low, double high, double origin, double step, long long last) {
        const double first = std::max(-1.0, std::floor((low - origin) / step) - 1);
        const double end = std::min(double(last), std::ceil((high - origin) / step) + 1);
        if (!(first <= end)) return {0, -1};
        return {static_cast<long long>(first), static_cast<long long>(end)};
    }

    // The inside columns of even and odd rows, at most limit + 1 each.
    std::array<std::vector<long long>, 2> columns(double dx, size_t limit) const {
        std::array<std::vector<long long>, 2> result;
        for (int parity = 0; parity < 2; ++parity) {
            const double origin = (parity ? F / 2 : 0) + dx;
            const auto [first, last] = window(margin, width - margin, origin, F, kLast());
            for (long long k = first; k <= last && result[parity].size() <= limit; ++k)
                if (xInside(centreX(k, parity == 1, dx))) result[parity].push_back(k);
        }
        return result;
    }

    std::vector<long long> rows(double dy, const std::array<std::vector<long long>, 2>& cols, size_t limit) const {
        std::vector<long long> inside;
        if (cols[0].empty() && cols[1].empty()) return inside;
        const auto [first, last] = window(margin, height - margin, dy, s, jLast());
        size_t count = 0;
        for (long long j = first; j <= last && count <= limit; ++j)
            if (yInside(centreY(j, dy))) {
                inside.push_back(j);
                count += cols[odd(j) ? 1 : 0].size();
            }
        return inside;
    }
};

}  // namespace

std::vector<GeneratedShape> honeycomb(double width, double height, double cell, double wall, double margin,
                                      bool outline, const RunControl& run) {
    if (!(width > 0) || !(height > 0) || !(cell > 0) || !(wall > 0) || !(margin >= 0) ||
        !allFinite({width, height, cell, wall, margin}))
        throw CAMError(std::string(honeycombMessage));
    const double F = cell + wall;
    HoneyLattice lattice{width, height, margin, F, F * std::sqrt(3.0) / 2, cell / std::sqrt(3.0), {}, {}};
    const double pi = std::numbers::pi;
    const double angles[6] = {90, 150, 210, 270, 330, 30};
    for (int i = 0; i < 6; ++i) {
        lattice.cosines[i] = std::cos(angles[i] * pi / 180);
        lattice.sines[i] = std::sin(angles[i] * pi / 180);
    }
    const size_t limit = static_cast<size_t>(kMaxShapes);

    // Placement search: the first shift with the most inside cells wins. The 64 shifts are independent
    // and merged in order, so the winner is the one a sequential search picks.
    size_t bestCount = 0;
    double bestDx = 0, bestDy = 0;
    const auto countAt = [&](size_t index) {
        const double dx = F * double(index / 8) / 8;
        const double dy = lattice.s * double(index % 8) / 4;
        const auto cols = lattice.columns(dx, limit);
        size_t count = 0;
        for (long long j : lattice.rows(dy, cols, limit)) count += cols[HoneyLattice::odd(j) ? 1 : 0].size();
        if (count > limit) throw CAMError(std::string(honeycombCountMessage));
        return count;
    };
    const ThreadLease threads = lease(run, 64);
    orderedParallel(
        64, threads.count(), countAt, [](size_t) { return false; },
        [&](size_t index, size_t count) {
            if (count > bestCount) bestCount = count, bestDx = F * double(index / 8) / 8, bestDy = lattice.s * double(index % 8) / 4;
            return true;
        });
    if (bestCount == 0) throw CAMError(std::string(honeycombFitMessage));

    const auto cols = lattice.columns(bestDx, limit);
    std::vector<std::vector<V>> cells;
    cells.reserve(bestCount);
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (long long j : lattice.rows(bestDy, cols, limit))
        for (long long k : cols[HoneyLattice::odd(j) ? 1 : 0]) {
            const double cx = lattice.centreX(k, HoneyLattice::odd(j), bestDx);
            const double cy = lattice.centreY(j, bestDy);
            std::vector<V> hexagon;
            for (int i = 0; i < 6; ++i) {
                const V p(cx + lattice.R * lattice.cosines[i], cy + lattice.R * lattice.sines[i]);
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                hexagon.push_back(p);
            }
            cells.push_back(std::move(hexagon));
        }
    const double mx = (width - (minX + maxX)) / 2;
    const double my = (height - (minY + maxY)) / 2;

    std::vector<GeneratedShape> shapes;
    shapes.reserve(cells.size() + 1);
    if (outline) shapes.push_back(sheet(width, height));
    for (std::vector<V>& hexagon : cells) {
        for (V& p : hexagon) p = V(p.x + mx, p.y + my);
        shapes.push_back({std::move(hexagon), std::nullopt});
    }
    return shapes;
}

}  // namespace qv::Generators
