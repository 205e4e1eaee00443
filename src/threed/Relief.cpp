// The height grid of a 3D model and its builders.
#include "threed/Relief.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "threed/MeshSeams.h"
#include "threed/STLFile.h"

namespace qv {

namespace {

// The cell grows until nx × ny (each at least 2) fits the budget; a grid thinner than one cell would
// otherwise keep the finest cell along its length.
void fitCells(double width, double height, double budget, double& cell, double& nx, double& ny,
              double (*count)(double extent, double cell)) {
    const auto recount = [&] {
        nx = std::max(2.0, count(width, cell));
        ny = std::max(2.0, count(height, cell));
    };
    recount();
    while (nx * ny > budget) {
        cell *= std::max(1.01, std::sqrt(nx * ny / budget));
        recount();
    }
}

double ceilCount(double extent, double cell) { return std::ceil(extent / cell); }
double roundCount(double extent, double cell) { return std::round(extent / cell); }

// Source positions and weights of one output pixel of a resampling from `from` to `to` pixels: a tent
// filter widened by the reduction factor, so a reduced picture averages every pixel it covers.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> resamplingTaps(int from, int to) {
    const double scale = static_cast<double>(from) / to;
    const double support = std::max(1.0, scale);
    std::vector<Taps> taps(static_cast<size_t>(to));
    for (int j = 0; j < to; ++j) {
        const double centre = (j + 0.5) * scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::ceil(centre - support)));
        const int hi = std::min(from - 1, static_cast<int>(std::floor(centre + support)));
        Taps& t = taps[static_cast<size_t>(j)];
        t.first = lo;
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double w = std::max(0.0, 1 - std::fabs(k - centre) / support);
            t.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        if (sum <= 0) {  // only at the edge of a stretched picture: the nearest pixel
            t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1);
            t.weights.assign(1, 1.0f);
        } else {
            for (float& w : t.weights) w = static_cast<float>(w / sum);
        }
    }
    return taps;
}

// The picture drawn over black into a grey bitmap of width × height bytes, top row first.
std::vector<std::uint8_t> greyBitmap(const Image& image, int width, int height) {
    const std::vector<Taps> across = resamplingTaps(image.width, width);
    const std::vector<Taps> down = resamplingTaps(image.height, height);
    // Rows of the picture reduced across first, then down.
    std::vector<float> reduced(static_cast<size_t>(image.height) * width);
    std::vector<float> grey(static_cast<size_t>(image.width));
    for (int r = 0; r < image.height; ++r) {
        for (int c = 0; c < image.width; ++c) {
            const std::uint8_t* p = image.pixel(c, r);  // premultiplied: already over black
            grey[static_cast<size_t>(c)] = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
        }
        float* out = reduced.data() + static_cast<size_t>(r) * width;
        for (int j = 0; j < width; ++j) {
            const Taps& t = across[static_cast<size_t>(j)];
            float sum = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) sum += t.weights[k] * grey[static_cast<size_t>(t.first) + k];
            out[j] = sum;
        }
    }
    std::vector<std::uint8_t> bitmap(static_cast<size_t>(width) * height);
    std::vector<float> row(static_cast<size_t>(width));
    for (int i = 0; i < height; ++i) {
        const Taps& t = down[static_cast<size_t>(i)];
        std::fill(row.begin(), row.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const float* in = reduced.data() + (static_cast<size_t>(t.first) + k) * width;
            for (int j = 0; j < width; ++j) row[static_cast<size_t>(j)] += t.weights[k] * in[j];
        }
        for (int j = 0; j < width; ++j)
            bitmap[static_cast<size_t>(i) * width + j] =
                static_cast<std::uint8_t>(std::lround(std::clamp(row[static_cast<size_t>(j)], 0.0f, 1.0f) * 255));
    }
    return bitmap;
}

// Twice the signed area of the triangle seen from above (its XY projection).
double twiceTopArea(const Tri3& t) {
    return (t.a.x - t.c.x) * (t.b.y - t.c.y) + (t.c.x - t.b.x) * (t.a.y - t.c.y);
}

// A face whose normal lies within 30° of the horizontal (steeper than 60°, vertical walls too). Between
// two cell centres such a face can rise by several cells' widths, so the top edge of a wall lying between
// them would be lost by up to a whole cell, and a cutter resting on the centres would reach inside it:
// such faces give each cell their highest point within one cell of its centre (the square of two cells'
// side around it), so the raised centres always enclose the face's top edge. Gentler faces are kept at
// the cell centre, where the height between centres differs from the sampled one by little more than the
// slope times half a cell.
bool steepFace(const Tri3& t) {
    const V n = cross3(t.b - t.a, t.c - t.a);
    const double length = len3(n);
    return length > 0 && std::isfinite(length) && std::fabs(n.z) < 0.5 * length;
}

// A convex polygon in space of at most 7 corners: a triangle cut by up to four axis-parallel planes.
struct Polygon {
    std::array<V, 8> p;
    int n = 0;
};

// The part of `in` with lo ≤ coordinate ≤ hi, the coordinate x (alongX) or y.
Polygon clipToSlab(const Polygon& in, bool alongX, double lo, double hi) {
    const auto coord = [alongX](const V& v) { return alongX ? v.x : v.y; };
    const auto cut = [&](const Polygon& poly, double bound, bool keepAbove) {
        Polygon out;
        const auto inside = [&](const V& v) { return keepAbove ? coord(v) >= bound : coord(v) <= bound; };
        for (int i = 0; i < poly.n; ++i) {
            const V& a = poly.p[static_cast<size_t>(i)];
            const V& b = poly.p[static_cast<size_t>((i + 1) % poly.n)];
            const bool ina = inside(a), inb = inside(b);
            if (ina) out.p[static_cast<size_t>(out.n++)] = a;
            if (ina != inb) {
                const double t = (bound - coord(a)) / (coord(b) - coord(a));
                V m = a + (b - a) * t;
                (alongX ? m.x : m.y) = bound;  // exactly on the plane, whatever the rounding
                out.p[static_cast<size_t>(out.n++)] = m;
            }
        }
        return out;
    };
    return cut(cut(in, lo, true), hi, false);
}

// Raises every cell whose square of two cells' side around its centre (closed) a steep face crosses to
// the face's highest point over that square.
template <class Raise>
void raiseUnderSteepFace(const Tri3& t, double minX, double minY, double cell, int columns, int rows, const Raise& raise) {
    const double loX = std::min({t.a.x, t.b.x, t.c.x}), hiX = std::max({t.a.x, t.b.x, t.c.x});
    const double loY = std::min({t.a.y, t.b.y, t.c.y}), hiY = std::max({t.a.y, t.b.y, t.c.y});
    const int c0 = static_cast<int>(std::max(0.0, std::ceil((loX - minX) / cell - 1.5)));
    const int c1 = static_cast<int>(std::min(columns - 1.0, std::floor((hiX - minX) / cell + 0.5)));
    const int r0 = static_cast<int>(std::max(0.0, std::ceil((loY - minY) / cell - 1.5)));
    const int r1 = static_cast<int>(std::min(rows - 1.0, std::floor((hiY - minY) / cell + 0.5)));
    Polygon face;
    face.p[0] = t.a, face.p[1] = t.b, face.p[2] = t.c, face.n = 3;
    for (int col = c0; col <= c1; ++col) {
        const Polygon strip = clipToSlab(face, true, minX + (col - 0.5) * cell, minX + (col + 1.5) * cell);
        if (strip.n == 0) continue;
        for (int r = r0; r <= r1; ++r) {
            const Polygon piece = clipToSlab(strip, false, minY + (r - 0.5) * cell, minY + (r + 1.5) * cell);
            if (piece.n == 0) continue;
            double top = -std::numeric_limits<double>::infinity();
            for (int i = 0; i < piece.n; ++i) top = std::max(top, piece.p[static_cast<size_t>(i)].z);
            raise(col, r, top);
        }
    }
}

// The tops of a placed mesh over the cell centres of a grid: of the faces seen from above from their
// front (facing up; steep faces and triangles whose facing is not to be trusted count so too) and of those
// seen from their back (facing down), in mm, −∞ where none lies.
struct Tops {
    std::vector<float> front, back;

    // The first cell (row-major) whose top is the back of a face, more than a micrometre above any front.
    std::optional<std::size_t> insideSeen() const {
        for (std::size_t i = 0; i < back.size(); ++i)
            if (back[i] > front[i] + 0.001f) return i;
        return std::nullopt;
    }
};

// The grid's tops: over each cell centre the top of every face whose projection holds it (steep faces:
// their highest point within one cell of the centre; a face smaller than a cell lying between centres:
// its highest vertex, in the cell that holds it). `turned`: triangles counted as seen from the front.
Tops meshTops(std::span<const Tri3> mesh, const Relief& grid, const std::vector<bool>* turned) {
    const int columns = grid.nx, rows = grid.ny;
    const double minX = grid.minX, minY = grid.minY, cell = grid.cell;
    const auto none = -std::numeric_limits<float>::infinity();
    Tops tops{std::vector<float>(static_cast<size_t>(columns) * rows, none), std::vector<float>(static_cast<size_t>(columns) * rows, none)};
    const auto raiser = [&](bool back) {
        std::vector<float>& top = back ? tops.back : tops.front;
        return [&top, columns](int c, int r, double h) {
            float& cellTop = top[static_cast<size_t>(r) * columns + c];
            cellTop = std::max(cellTop, static_cast<float>(h));
        };
    };
    const auto raiseFront = raiser(false), raiseBack = raiser(true);
    for (std::size_t k = 0; k < mesh.size(); ++k) {
        const Tri3& t = mesh[k];
        const V &a = t.a, &b = t.b, &c = t.c;
        if (steepFace(t)) {
            raiseUnderSteepFace(t, minX, minY, cell, columns, rows, raiseFront);
            continue;
        }
        const double d = twiceTopArea(t);
        if (!std::isfinite(d) || std::fabs(d) <= 1e-14) continue;  // degenerate or not finite
        const bool back = d < 0 && !(turned && (*turned)[k]);
        const auto& raise = back ? raiseBack : raiseFront;
        const double loX = std::min({a.x, b.x, c.x}), hiX = std::max({a.x, b.x, c.x});
        const double loY = std::min({a.y, b.y, c.y}), hiY = std::max({a.y, b.y, c.y});
        const double c0 = std::max(0.0, std::ceil((loX - minX) / cell - 0.5));
        const double c1 = std::min(columns - 1.0, std::floor((hiX - minX) / cell - 0.5));
        const double r0 = std::max(0.0, std::ceil((loY - minY) / cell - 0.5));
        const double r1 = std::min(rows - 1.0, std::floor((hiY - minY) / cell - 0.5));
        if (c0 > c1 || r0 > r1) {
            // Smaller than a cell and between cell centres: its highest vertex marks the cell it lies in.
            const V& high = c.z > a.z && c.z > b.z ? c : b.z > a.z ? b : a;
            const int col = static_cast<int>(std::clamp(std::floor((high.x - minX) / cell), 0.0, columns - 1.0));
            const int row = static_cast<int>(std::clamp(std::floor((high.y - minY) / cell), 0.0, rows - 1.0));
            raise(col, row, high.z);
            continue;
        }
        for (int r = static_cast<int>(r0); r <= static_cast<int>(r1); ++r) {
            const double py = minY + (r + 0.5) * cell;
            for (int col = static_cast<int>(c0); col <= static_cast<int>(c1); ++col) {
                const double px = minX + (col + 0.5) * cell;
                const double wa = ((c.x - b.x) * (py - c.y) + (b.y - c.y) * (px - c.x)) / d;
                const double wb = ((a.x - c.x) * (py - c.y) + (c.y - a.y) * (px - c.x)) / d;
                const double wc = 1 - wa - wb;
                if (wa >= -1e-9 && wb >= -1e-9 && wc >= -1e-9) raise(col, r, wa * a.z + wb * b.z + wc * c.z);
            }
        }
    }
    return tops;
}

// Squared distance in XY from (x, y) to the segment from p to q.
double squaredDistanceXY(double x, double y, const V& p, const V& q) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double length2 = dx * dx + dy * dy;
    const double s = length2 > 0 ? std::clamp(((x - p.x) * dx + (y - p.y) * dy) / length2, 0.0, 1.0) : 0;
    const double ex = p.x + s * dx - x, ey = p.y + s * dy - y;
    return ex * ex + ey * ey;
}

// The open edge of `seams` nearest in XY to the centre of the cell `first`.
std::size_t edgeNearest(const Relief& grid, std::size_t first, const MeshSeams& seams) {
    const auto columns = static_cast<std::size_t>(grid.nx);
    const double x = grid.minX + (static_cast<double>(first % columns) + 0.5) * grid.cell;
    const double y = grid.minY + (static_cast<double>(first / columns) + 0.5) * grid.cell;
    return static_cast<std::size_t>(std::min_element(seams.open.begin(), seams.open.end(),
                                                     [&](const MeshSeams::OpenEdge& p, const MeshSeams::OpenEdge& q) {
                                                         return squaredDistanceXY(x, y, p.a, p.b) < squaredDistanceXY(x, y, q.a, q.b);
                                                     }) -
                                    seams.open.begin());
}

// The refusal of a mesh through whose hole `loop` (a loop of seams.open) the cutter coming down would go
// inside the solid. The hole is named by a triangle beside it (the first in the mesh of those without
// area that leave it open, the likely cause, else the first) and the middle of its corners, so no grid
// size changes the refusal.
std::string holeMessage(std::size_t loop, const MeshSeams& seams, const Relief::TriangleName& name, bool backSeen) {
    const MeshSeams::OpenEdge* named = nullptr;
    std::vector<std::tuple<double, double, double>> corners;
    for (const MeshSeams::OpenEdge& edge : seams.open) {
        if (edge.loop != loop) continue;
        if (!named || std::pair(!edge.zeroArea, edge.triangle) < std::pair(!named->zeroArea, named->triangle)) named = &edge;
        for (const V* corner : {&edge.a, &edge.b}) corners.emplace_back(corner->x, corner->y, corner->z);
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    double middleX = 0, middleY = 0;
    for (const auto& [cx, cy, cz] : corners) {
        middleX += cx / static_cast<double>(corners.size());
        middleY += cy / static_cast<double>(corners.size());
    }
    std::string place = "nr " + std::to_string(named->triangle + 1);
    if (name) place = name(named->triangle);
    const std::string x = drawingNumber(middleX), y = drawingNumber(middleY);
    if (named->zeroArea && backSeen)
        return "Model ma dziurę przy trójkącie o zerowym polu " + place + " (wokół X " + x + ", Y " + y +
               "): frez schodzący z góry wszedłby przez nią do wnętrza bryły (widać tam spód trójkąta) — napraw model "
               "albo wyeksportuj go ponownie.";
    if (named->zeroArea)
        return "Model ma dziurę przy trójkącie o zerowym polu " + place + " (wokół X " + x + ", Y " + y +
               "): frez schodzący z góry wszedłby przez nią do wnętrza bryły — napraw model albo wyeksportuj go ponownie.";
    if (backSeen)
        return "Model ma dziurę przy trójkącie " + place + " (wokół X " + x + ", Y " + y +
               "): frez schodzący z góry wszedłby przez nią do wnętrza bryły (widać tam spód trójkąta) — napraw model "
               "albo wyeksportuj go ponownie.";
    return "Model ma dziurę przy trójkącie " + place + " (wokół X " + x + ", Y " + y +
           "): frez schodzący z góry wszedłby przez nią do wnętrza bryły — napraw model albo wyeksportuj go ponownie.";
}

// Under the cell the top seen is a face's front with the back of a face more than a micrometre under it:
// the inside of a solid lies between them.
bool solidColumn(const Tops& tops, std::size_t i) {
    return std::isfinite(tops.front[i]) && std::isfinite(tops.back[i]) && tops.back[i] < tops.front[i] - 0.001f;
}

// The first loop of seams.open through which the cutter coming down would go into a solid where nothing of
// it is seen from above, neither a face nor its back: a hole through the top and through the bottom under
// it (a tunnel without walls). Beside such a loop's edges, outside it, lie solid columns whose top the open
// edge lies on (within two cells of slope: the top is sampled at cell centres); inside it (by the crossings
// of its edges with each row of cell centres) a cell sees lower than the rim at that row and no higher
// than the bottom of those columns, so nothing of the solid stops the cutter there. Open surfaces have no
// solid columns, a hole in a side encloses no cell seen from above, and the loop of a T-junction encloses
// at most a sliver that sees the surface at its rim.
std::optional<std::size_t> loopIntoSolid(const Tops& tops, const Relief& grid, const MeshSeams& seams) {
    const int columns = grid.nx, rows = grid.ny;
    const double cell = grid.cell;
    constexpr float micrometre = 0.001f;
    const auto columnOf = [&](double x) { return static_cast<int>(std::floor((x - grid.minX) / cell)); };
    const auto rowOf = [&](double y) { return static_cast<int>(std::floor((y - grid.minY) / cell)); };
    std::vector<std::vector<std::size_t>> edgesOf;
    for (std::size_t e = 0; e < seams.open.size(); ++e) {
        if (seams.open[e].loop >= edgesOf.size()) edgesOf.resize(seams.open[e].loop + 1);
        edgesOf[seams.open[e].loop].push_back(e);
    }
    struct Crossing {
        int row;
        double x;
        double z;  // of the edge there, mm
    };
    std::vector<std::size_t> beside;
    std::vector<Crossing> crossings;
    for (std::size_t loop = 0; loop < edgesOf.size(); ++loop) {
        beside.clear();
        for (const std::size_t e : edgesOf[loop]) {
            const V &a = seams.open[e].a, &b = seams.open[e].b;
            const double steps = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / (0.5 * cell));
            for (double k = 0; k <= steps; ++k) {
                const V p = steps > 0 ? a + (b - a) * (k / steps) : a;
                const int c = columnOf(p.x), r = rowOf(p.y);
                for (int rr = std::max(0, r - 1); rr <= std::min(rows - 1, r + 1); ++rr)
                    for (int cc = std::max(0, c - 1); cc <= std::min(columns - 1, c + 1); ++cc) {
                        const std::size_t i = static_cast<std::size_t>(rr) * columns + cc;
                        if (solidColumn(tops, i) && std::fabs(tops.front[i] - p.z) <= micrometre + 2 * cell) beside.push_back(i);
                    }
            }
        }
        if (beside.empty()) continue;
        std::sort(beside.begin(), beside.end());
        beside.erase(std::unique(beside.begin(), beside.end()), beside.end());

        crossings.clear();
        for (const std::size_t e : edgesOf[loop]) {
            const V &a = seams.open[e].a, &b = seams.open[e].b;
            const int r0 = std::max(0, static_cast<int>(std::ceil((std::min(a.y, b.y) - grid.minY) / cell - 0.5)));
            const int r1 = std::min(rows - 1, static_cast<int>(std::floor((std::max(a.y, b.y) - grid.minY) / cell - 0.5)));
            for (int r = r0; r <= r1; ++r) {
                const double y = grid.minY + (r + 0.5) * cell;
                if ((a.y <= y) == (b.y <= y)) continue;  // half-open: a vertex on the row counts once
                const double t = (y - a.y) / (b.y - a.y);
                crossings.push_back({r, a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)});
            }
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.row != q.row ? p.row < q.row : p.x < q.x; });
        const auto rowStart = [&](int r) {
            return std::lower_bound(crossings.begin(), crossings.end(), r, [](const Crossing& p, int row) { return p.row < row; });
        };
        // The bottom of the solid columns beside the loop outside it: even crossings before the centre.
        float bottom = -std::numeric_limits<float>::infinity();
        for (const std::size_t i : beside) {
            const int r = static_cast<int>(i / static_cast<std::size_t>(columns));
            const double x = grid.minX + (static_cast<double>(i % static_cast<std::size_t>(columns)) + 0.5) * cell;
            std::size_t before = 0;
            for (auto it = rowStart(r); it != crossings.end() && it->row == r && it->x < x; ++it) ++before;
            if (before % 2 == 0) bottom = std::max(bottom, tops.back[i]);
        }
        if (!std::isfinite(bottom)) continue;
        for (auto it = crossings.begin(); it != crossings.end();) {
            const int r = it->row;
            auto end = it;
            while (end != crossings.end() && end->row == r) ++end;
            for (; it + 1 < end; it += 2) {
                const double rim = std::min(it->z, (it + 1)->z);
                const int c0 = std::max(0, static_cast<int>(std::ceil((it->x - grid.minX) / cell - 0.5)));
                const int c1 = std::min(columns - 1, static_cast<int>(std::floor(((it + 1)->x - grid.minX) / cell - 0.5)));
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t i = static_cast<std::size_t>(r) * columns + c;
                    const float seen = std::max(tops.front[i], tops.back[i]);
                    if (seen < rim - micrometre && seen <= bottom + micrometre) return loop;
                }
            }
            it = end;
        }
    }
    return std::nullopt;
}

}  // namespace

double Relief::lowest() const { return z.empty() ? 0 : *std::min_element(z.begin(), z.end()); }
double Relief::highest() const { return z.empty() ? 0 : *std::max_element(z.begin(), z.end()); }

double Relief::gridCell(double width, double height, int maxCells, double finest) {
    return std::max(finest, std::sqrt(std::max(width * height, 1e-9) / std::max(maxCells, 1000)));
}

Relief Relief::fromMesh(std::span<const Tri3> mesh, std::optional<double> requested, int maxCells,
                        const TriangleName& name) {
    const STLFile::Bounds box = STLFile::bounds(mesh);
    const double width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    if (!(width > 1e-6) || !(height > 1e-6))
        throw CAMError("Model nie ma wymiaru w X lub Y (widziany z góry jest linią).");
    QV_ASSERT(std::isfinite(width) && std::isfinite(height) && std::isfinite(box.min.z) && std::isfinite(box.max.z));
    // Triangles without area seen from above give no height; a mesh of only those would come out as a
    // flat floor over its whole box.
    if (std::none_of(mesh.begin(), mesh.end(), [](const Tri3& t) { return std::fabs(twiceTopArea(t)) > 1e-14; }))
        throw CAMError("Model nie ma powierzchni.");

    const double asked = requested && std::isfinite(*requested) && *requested > 0 ? *requested : 0;
    double cell = std::max({asked, 0.02, gridCell(width, height, maxCells)});
    double nx = 0, ny = 0;
    fitCells(width, height, 1.05 * std::max(maxCells, 1000), cell, nx, ny, ceilCount);

    Relief relief{box.min.x, box.min.y, cell, static_cast<int>(nx), static_cast<int>(ny), {}};
    Tops tops = meshTops(mesh, relief, nullptr);
    // The seams of an open mesh, made when first asked for; none for a closed one, which the edges'
    // fingerprints spare the table of its edges (a closed solid seen from above, or one wound inside out).
    std::optional<MeshSeams> seams;
    bool seamsKnown = false;
    const auto openSeams = [&]() -> const MeshSeams* {
        if (!seamsKnown && !MeshSeams::closedMesh(mesh)) seams = MeshSeams::of(mesh);
        seamsKnown = true;
        return seams && !seams->closed() ? &*seams : nullptr;
    };
    // The back of a facet on top is the inside of a solid, or the underside of a surface: a closed mesh
    // seen from its inside is only wound inside out, but through a hole in an open one the cutter would go
    // down into the solid. Triangles wound against a neighbour do not say which side is inside. A mesh
    // without solid columns (an open surface seen from its front) has no inside to reach.
    if (std::optional<std::size_t> inside = tops.insideSeen())
        if (const MeshSeams* openMesh = openSeams()) {
            if (std::find(openMesh->turned.begin(), openMesh->turned.end(), true) != openMesh->turned.end()) {
                tops = meshTops(mesh, relief, &openMesh->turned);
                inside = tops.insideSeen();
            }
            if (inside)
                throw CAMError(holeMessage(openMesh->open[edgeNearest(relief, *inside, *openMesh)].loop, *openMesh, name, true));
        }
    bool solid = false;
    for (std::size_t i = 0; i < tops.front.size() && !solid; ++i) solid = solidColumn(tops, i);
    if (solid)
        if (const MeshSeams* openMesh = openSeams())
            if (std::optional<std::size_t> loop = loopIntoSolid(tops, relief, *openMesh))
                throw CAMError(holeMessage(*loop, *openMesh, name, false));
    const auto lowestZ = static_cast<float>(box.min.z);
    relief.z = std::move(tops.front);
    for (std::size_t i = 0; i < relief.z.size(); ++i) {
        float& h = relief.z[i];
        h = std::max(h, tops.back[i]);
        if (!std::isfinite(h)) h = lowestZ;
    }
    return relief;
}

std::optional<std::string> Relief::imagePixelsRefusal(std::uint64_t columns, std::uint64_t rows) {
    if (columns >= minImagePixels && rows >= minImagePixels) return std::nullopt;
    return "Obraz ma " + std::to_string(columns) + " × " + std::to_string(rows) +
           " pikseli, a płaskorzeźba potrzebuje co najmniej 2 × 2 — wybierz obraz szerszy i wyższy niż 1 piksel.";
}

std::optional<std::string> Relief::imageSizeRefusal(double width, std::uint64_t columns, std::uint64_t rows) {
    if (auto refusal = imagePixelsRefusal(columns, rows)) return refusal;
    if (!std::isfinite(width) || !(width > 0 && width < maxImageSide) || columns == 0) return std::nullopt;
    const double length = static_cast<double>(rows) * width / static_cast<double>(columns);
    if (length < maxImageSide) return std::nullopt;
    return std::string(imageTooLongMessage);
}

Relief Relief::fromImage(const Image& image, double width, double depth, bool invert, int smooth, double x, double y,
                         double top, int maxCells) {
    if (!std::isfinite(width) || !(width > 0 && width < maxImageSide) || !std::isfinite(depth) ||
        !(depth > 0 && depth < 1000))
        throw CAMError("Szerokość i głębokość płaskorzeźby muszą być dodatnie.");
    if (auto refusal = imagePixelsRefusal(static_cast<std::uint64_t>(std::max(image.width, 0)),
                                          static_cast<std::uint64_t>(std::max(image.height, 0))))
        throw CAMError(*refusal);
    if (image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        throw CAMError("Nie można odczytać obrazu.");
    if (auto refusal = imageSizeRefusal(width, static_cast<std::uint64_t>(image.width),
                                        static_cast<std::uint64_t>(image.height)))
        throw CAMError(*refusal);

    const double height = static_cast<double>(image.height) * width / image.width;
    const double pixel = width / image.width;
    double cell = std::max({pixel, 0.01, std::sqrt(std::max(height * width, 1e-9) / std::max(maxCells, 1000))});
    double nxd = 0, nyd = 0;
    fitCells(width, height, 1.05 * std::max(maxCells, 1000), cell, nxd, nyd, roundCount);
    const int nx = static_cast<int>(nxd), ny = static_cast<int>(nyd);

    const std::vector<std::uint8_t> bitmap = greyBitmap(image, nx, ny);
    std::vector<float> values(static_cast<size_t>(nx) * ny);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            float v = bitmap[static_cast<size_t>(ny - 1 - r) * nx + c] / 255.0f;
            values[static_cast<size_t>(r) * nx + c] = invert ? 1 - v : v;
        }

    const int passes = std::clamp(smooth, 0, 10);
    std::vector<float> next(values.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                float sum = 0;
                int count = 0;
                for (int rr = std::max(0, r - 1); rr <= std::min(ny - 1, r + 1); ++rr)
                    for (int cc = std::max(0, c - 1); cc <= std::min(nx - 1, c + 1); ++cc) {
                        sum += values[static_cast<size_t>(rr) * nx + cc];
                        ++count;
                    }
                next[static_cast<size_t>(r) * nx + c] = sum / static_cast<float>(count);
            }
        values.swap(next);
    }

    const auto fDepth = static_cast<float>(depth), base = static_cast<float>(top - depth);
    for (float& v : values) v = v * fDepth + base;
    return Relief{x, y, width / nx, nx, ny, std::move(values)};
}

std::optional<Image> Relief::shadedImage() const {
    const int step = std::max(1, static_cast<int>(std::ceil(std::max(nx, ny) / 1600.0)));
    const int w = nx / step, h = ny / step;
    if (w < 2 || h < 2) return std::nullopt;
    const double lo = lowest(), hi = highest();
    const double range = std::max(hi - lo, 0.000001);
    const auto height = [&](int c, int r) {
        return static_cast<double>(at(std::clamp(c, 0, nx - 1), std::clamp(r, 0, ny - 1)));
    };
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int u = 0; u < h; ++u) {
        const int r = u * step;
        std::uint8_t* out = image.rgba.data() + static_cast<size_t>(h - 1 - u) * w * 4;
        for (int i = 0; i < w; ++i, out += 4) {
            const int c = i * step;
            const double gx = (height(c + step, r) - height(c - step, r)) / (2 * step * cell);
            const double gy = (height(c, r + step) - height(c, r - step)) / (2 * step * cell);
            const double s = std::max(0.15, (0.5 * gx - 0.6 * gy + 0.62) / std::sqrt(gx * gx + gy * gy + 1));
            const double t = (height(c, r) - lo) / range;
            out[0] = static_cast<std::uint8_t>(std::min(s * (0.4 * t + 0.55) * 290, 255.0));
            out[1] = static_cast<std::uint8_t>(std::min(s * (0.35 * t + 0.45) * 290, 255.0));
            out[2] = static_cast<std::uint8_t>(std::min(s * (0.25 * t + 0.32) * 290, 255.0));
            out[3] = 255;
        }
    }
    return image;
}

std::vector<Tri3> Relief::triangles(double base) const {
    std::vector<Tri3> out;
    if (nx < 2 || ny < 2) return out;
    out.reserve(4 * static_cast<size_t>(nx - 1) * (ny - 1) + 4 * static_cast<size_t>(nx - 1) + 4 * static_cast<size_t>(ny - 1));
    const auto P = [&](int c, int r) { return V(minX + (c + 0.5) * cell, minY + (r + 0.5) * cell, at(c, r)); };
    const auto B = [&](int c, int r) { return V(minX + (c + 0.5) * cell, minY + (r + 0.5) * cell, base); };
    for (int r = 0; r + 1 < ny; ++r)
        for (int c = 0; c + 1 < nx; ++c) {
            out.push_back({P(c, r), P(c + 1, r), P(c + 1, r + 1)});
            out.push_back({P(c, r), P(c + 1, r + 1), P(c, r + 1)});
            out.push_back({B(c, r), B(c + 1, r + 1), B(c + 1, r)});
            out.push_back({B(c, r), B(c, r + 1), B(c + 1, r + 1)});
        }
    const int r0 = 0, rN = ny - 1, c0 = 0, cN = nx - 1;
    for (int c = 0; c + 1 < nx; ++c) {
        out.push_back({B(c, r0), B(c + 1, r0), P(c + 1, r0)});
        out.push_back({B(c, r0), P(c + 1, r0), P(c, r0)});
        out.push_back({B(c, rN), P(c + 1, rN), B(c + 1, rN)});
        out.push_back({B(c, rN), P(c, rN), P(c + 1, rN)});
    }
    for (int r = 0; r + 1 < ny; ++r) {
        out.push_back({B(c0, r), P(c0, r + 1), B(c0, r + 1)});
        out.push_back({B(c0, r), P(c0, r), P(c0, r + 1)});
        out.push_back({B(cN, r), B(cN, r + 1), P(cN, r + 1)});
        out.push_back({B(cN, r), P(cN, r + 1), P(cN, r)});
    }
    return out;
}

}  // namespace qv
