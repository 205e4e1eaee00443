// Spatial indexes of the toolpath machinery: k-d tree of points, grid of ring edges, tree of boxes.
#include "cam/SpatialIndex.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "platform/CAMError.h"

namespace qv::AdvancedCAM {

namespace {

// Builds three indexes once, in their constructors, and answers queries by skipping whatever a
// bound rules out. Both trees reorder an index array in place, so a node is a range of that array
// plus a bounding box, and a node is stored before its children, which makes node 0 the root.
// PointIndex also keeps live counts up the tree, which remove lowers and restoreAll resets, so
// nearest passes over emptied branches. EdgeIndex lists edges by grid cell in one flat array, and
// its two queries share a visit stamp because an edge can sit in several cells.
constexpr uint32_t kLeafPoints = 8;
constexpr uint32_t kLeafBoxes = 4;
constexpr int kGridSide = 1024;  // most cells along one axis of an edge grid

// Distance from p to the box, never more than the distance to any point inside it (rounding is monotone).
double boxDistance(double minX, double minY, double maxX, double maxY, const V& p) {
    // At most one of the two differences is positive, and neither is when p lies within the span.
    // For a span of 0 to 10 and p.x = 13 the terms are -13, 3 and 0, so the gap is 3.
    const double gx = std::max({minX - p.x, p.x - maxX, 0.0});
    const double gy = std::max({minY - p.y, p.y - maxY, 0.0});
    return std::sqrt(gx * gx + gy * gy);
}

}  // namespace

// ---- PointIndex ----

PointIndex::PointIndex(const std::vector<V>& points, std::vector<size_t> keys) : keys_(std::move(keys)) {
    const size_t n = points.size();
    // order_ holds 32-bit indices, so the point count has to fit in them.
    QV_ASSERT(n < std::numeric_limits<uint32_t>::max());
    QV_ASSERT(keys_.empty() || keys_.size() == n);
    xs_.reserve(n);
    ys_.reserve(n);
    for (const V& p : points) {
        xs_.push_back(p.x);
        ys_.push_back(p.y);
    }
    // Default keys equal to the indices make ties go to the lowest index.
    if (keys_.empty()) {
        keys_.resize(n);
        std::iota(keys_.begin(), keys_.end(), size_t{0});
    }
    alive_.assign(n, 1);
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0u);
    leafOf_.assign(n, -1);
    if (n > 0) {
        // This is an estimate, not a bound: 18 points split into leaves of 4, 5, 4 and 5, which
        // takes 7 nodes where 6 are reserved. The vector may therefore grow while build runs.
        nodes_.reserve(2 * (n / kLeafPoints + 1));
        build(0, static_cast<uint32_t>(n), -1);
    }
}

// Takes its own index before recursing and fills in the child links by that index afterwards. A
// reference to the node would dangle if a deeper push_back moved the vector.
int32_t PointIndex::build(uint32_t begin, uint32_t end, int32_t parent) {
    const auto index = static_cast<int32_t>(nodes_.size());
    Node node{INFINITY, INFINITY, -INFINITY, -INFINITY, begin, end};
    node.parent = parent;
    node.alive = end - begin;
    for (uint32_t k = begin; k < end; ++k) {
        node.minX = std::min(node.minX, xs_[order_[k]]);
        node.maxX = std::max(node.maxX, xs_[order_[k]]);
        node.minY = std::min(node.minY, ys_[order_[k]]);
        node.maxY = std::max(node.maxY, ys_[order_[k]]);
    }
    nodes_.push_back(node);
    if (end - begin <= kLeafPoints) {
        // remove starts from this leaf, so each point has to be recorded in the one leaf that
        // holds it.
        for (uint32_t k = begin; k < end; ++k) leafOf_[order_[k]] = index;
        return index;
    }
    // Splitting the longer side keeps the boxes compact, which lets search rule out more of them.
    const bool alongX = node.maxX - node.minX >= node.maxY - node.minY;
    const std::vector<double>& coordinate = alongX ? xs_ : ys_;
    const uint32_t middle = begin + (end - begin) / 2;
    // The split is by count, not by coordinate value, so the recursion ends even when all points
    // coincide. Points equal to the median may fall on both sides; that is harmless, as every node
    // measures its own bounds.
    std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                     [&](uint32_t l, uint32_t r) { return coordinate[l] < coordinate[r]; });
    const int32_t left = build(begin, middle, index);
    const int32_t right = build(middle, end, index);
    nodes_[static_cast<size_t>(index)].left = left;
    nodes_[static_cast<size_t>(index)].right = right;
    return index;
}

void PointIndex::search(int32_t index, const V& p, double& best, size_t& bestKey,
                        std::optional<size_t>& found) const {
    const Node& node = nodes_[static_cast<size_t>(index)];
    // The comparison is strict on purpose: a box exactly at the best distance may still hold an
    // equally near point with a smaller key.
    if (node.alive == 0 || boxDistance(node.minX, node.minY, node.maxX, node.maxY, p) > best) return;
    if (node.left < 0) {
        for (uint32_t k = node.begin; k < node.end; ++k) {
            const uint32_t i = order_[k];
            if (!alive_[i]) continue;
            const double d = planarDistance(V(xs_[i], ys_[i]), p);
            // The key decides exact ties, so the order in which leaves are visited cannot change
            // the answer.
            if (d < best || (d == best && keys_[i] < bestKey)) {
                best = d;
                bestKey = keys_[i];
                found = i;
            }
        }
        return;
    }
    const Node& l = nodes_[static_cast<size_t>(node.left)];
    const Node& r = nodes_[static_cast<size_t>(node.right)];
    // Entering the nearer child first tends to shrink best early, and the other child is then
    // often dropped by the test at the top.
    const bool leftFirst = boxDistance(l.minX, l.minY, l.maxX, l.maxY, p) <= boxDistance(r.minX, r.minY, r.maxX, r.maxY, p);
    search(leftFirst ? node.left : node.right, p, best, bestKey, found);
    search(leftFirst ? node.right : node.left, p, best, bestKey, found);
}

std::optional<size_t> PointIndex::nearest(const V& p) const {
    std::optional<size_t> found;
    // This also covers an index without points, where search would have no node 0 to read.
    if (remaining() == 0) return found;
    double best = INFINITY;
    size_t bestKey = std::numeric_limits<size_t>::max();
    search(0, p, best, bestKey, found);
    // A point at a non-finite distance (a NaN query) is never "nearer"; fall back to the smallest key.
    if (!found)
        for (size_t i = 0; i < size(); ++i)
            if (alive_[i] && (!found || keys_[i] < keys_[*found])) found = i;
    return found;
}

// The point must be a valid index. Removing it twice is harmless: the early return keeps the live
// counts from being lowered a second time.
void PointIndex::remove(size_t point) {
    if (!alive_[point]) return;
    alive_[point] = 0;
    // The walk ends past the root, whose parent is -1, so its cost is the depth of the tree.
    for (int32_t node = leafOf_[point]; node >= 0; node = nodes_[static_cast<size_t>(node)].parent)
        --nodes_[static_cast<size_t>(node)].alive;
}

void PointIndex::restoreAll() {
    std::fill(alive_.begin(), alive_.end(), 1);
    for (Node& node : nodes_) node.alive = node.end - node.begin;
}

// ---- EdgeIndex ----

EdgeIndex::EdgeIndex(const std::vector<std::vector<V>>& rings) {
    x0_ = y0_ = INFINITY;
    x1_ = y1_ = -INFINITY;
    for (const std::vector<V>& ring : rings) {
        const size_t n = ring.size();
        // A ring of fewer than two points has no edge and does not widen the bounds either.
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            // The closing edge comes first: for four points the edges run 3-0, 0-1, 1-2, 2-3.
            edges_.push_back({ring[i == 0 ? n - 1 : i - 1], ring[i]});
            x0_ = std::min(x0_, ring[i].x);
            x1_ = std::max(x1_, ring[i].x);
            y0_ = std::min(y0_, ring[i].y);
            y1_ = std::max(y1_, ring[i].y);
        }
    }
    if (edges_.empty()) return;
    QV_ASSERT(edges_.size() < std::numeric_limits<uint32_t>::max());
    const double width = x1_ - x0_, height = y1_ - y0_;
    // Aims at about one cell per edge. A 100 × 50 area with 50 edges gives sqrt(5000 / 50) = 10,
    // hence 11 columns and 6 rows. The second term caps the cells along an axis for flat or
    // crowded input, and the last keeps the size above zero when all points coincide.
    cell_ = std::max({std::sqrt(width * height / static_cast<double>(edges_.size())),
                      std::max(width, height) / kGridSide, 1e-9});
    margin_ = cell_ * 1e-3 + 1e-12 * std::max({std::fabs(x0_), std::fabs(x1_), std::fabs(y0_), std::fabs(y1_)});
    nx_ = static_cast<int>(std::min(width / cell_, kGridSide - 1.0)) + 1;
    ny_ = static_cast<int>(std::min(height / cell_, kGridSide - 1.0)) + 1;

    // Two passes over the cells each edge runs through: count, then fill.
    std::vector<uint32_t> counts(static_cast<size_t>(nx_) * static_cast<size_t>(ny_) + 1, 0);
    // Counting one slot ahead lets the running sum turn counts into start offsets: 0, 2, 0, 3
    // becomes 0, 2, 2, 5, so cell 1 is empty and cell 2 owns entries 2 to 4.
    for (const Edge& e : edges_) cellsAlong(e.a, e.b, [&](size_t cell) { ++counts[cell + 1]; });
    std::partial_sum(counts.begin(), counts.end(), counts.begin());
    // The offsets are copied before the second pass, which advances counts as write positions.
    // Both passes walk the edges with the same arguments, so each cell receives exactly as many
    // entries as were counted.
    cellStart_ = counts;
    cellEdges_.resize(cellStart_.back());
    for (uint32_t k = 0; k < edges_.size(); ++k)
        cellsAlong(edges_[k].a, edges_[k].b, [&](size_t cell) { cellEdges_[counts[cell]++] = k; });
    // Stamp 0 means not yet visited; queries raise query_ before using it, so the first one runs
    // as 1.
    seen_.assign(edges_.size(), 0);
}

int EdgeIndex::column(double x) const {
    // Clamping happens before the cast, so a coordinate far outside the grid becomes a border
    // column and not an integer overflow.
    return static_cast<int>(std::clamp(std::floor((x - x0_) / cell_), 0.0, nx_ - 1.0));
}

int EdgeIndex::row(double y) const {
    return static_cast<int>(std::clamp(std::floor((y - y0_) / cell_), 0.0, ny_ - 1.0));
}

// Visits every cell the segment passes through, with one spare cell on either side of each row's run,
// so that a crossing found by exact tests is never in a cell that is not visited. Cells outside the
// grid fold onto its border cells.
template <typename Visit>
void EdgeIndex::cellsAlong(const V& a, const V& b, Visit&& visit) const {
    const double lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
    // Only the height is tested here; a segment wholly to the left or right still folds onto a
    // border column.
    if (!(highY >= y0_ - cell_ && lowY <= y1_ + cell_)) return;
    const double margin = margin_;
    const int r0 = row(lowY - margin), r1 = row(highY + margin);
    for (int r = r0; r <= r1; ++r) {
        // The border rows reach to infinity, so the part of a segment above or below the grid
        // stays in a row.
        const double bandLow = r == 0 ? -INFINITY : y0_ + r * cell_ - margin;
        const double bandHigh = r == ny_ - 1 ? INFINITY : y0_ + (r + 1) * cell_ + margin;
        const double lo = std::max(lowY, bandLow), hi = std::min(highY, bandHigh);
        if (lo > hi) continue;
        double xa = std::min(a.x, b.x), xb = std::max(a.x, b.x);
        // A horizontal segment keeps its full x range, as the slope would divide by zero.
        // Otherwise the range is cut to the band: from (0, 0) to (10, 10), a band of 0 to 5 leaves
        // x from 0 to 5. Limiting it to the segment's own ends stops a steep slope from
        // overshooting.
        if (a.y != b.y) {
            const double slope = (b.x - a.x) / (b.y - a.y);
            const double u = a.x + (lo - a.y) * slope, v = a.x + (hi - a.y) * slope;
            xa = std::max(xa, std::min(u, v));
            xb = std::min(xb, std::max(u, v));
        }
        const int c0 = std::max(column(xa) - 1, 0), c1 = std::min(column(xb) + 1, nx_ - 1);
        for (int c = c0; c <= c1; ++c) visit(static_cast<size_t>(r) * static_cast<size_t>(nx_) + static_cast<size_t>(c));
    }
}

// Stamping with the query number spares clearing an array on every query. The caller must raise
// query_ first, or edges seen by the previous query would be skipped.
bool EdgeIndex::firstVisit(uint32_t edge) const {
    if (seen_[edge] == query_) return false;
    seen_[edge] = query_;
    return true;
}

bool EdgeIndex::crosses(const V& a, const V& b) const {
    if (edges_.empty()) return false;
    // When the counter wraps to 0, old stamps could match new query numbers, so they are cleared
    // and counting restarts at 1.
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const V d = b - a;
    bool hit = false;
    cellsAlong(a, b, [&](size_t cell) {
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1] && !hit; ++k) {
            const uint32_t index = cellEdges_[k];
            if (!firstVisit(index)) continue;
            const Edge& e = edges_[index];
            // Rejects an edge whose ends are not on opposite sides before testing the other way
            // round. For (0, 0) to (10, 0) against an edge from (5, -5) to (5, 5), both pairs of
            // products are 50 in size and opposite in sign, so they cross.
            const double s1 = cross(d, e.a - a), s2 = cross(d, e.b - a);
            if (!((s1 > 1e-9 && s2 < -1e-9) || (s1 < -1e-9 && s2 > 1e-9))) continue;
            const V f = e.b - e.a;
            const double t1 = cross(f, a - e.a), t2 = cross(f, b - e.a);
            hit = (t1 > 1e-9 && t2 < -1e-9) || (t1 < -1e-9 && t2 > 1e-9);
        }
    });
    return hit;
}

bool EdgeIndex::inside(const V& p) const {
    // Only an edge whose height range holds p.y can toggle, and only one that meets the ray right of p.
    if (edges_.empty() || !(p.y >= y0_ && p.y < y1_)) return false;
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    bool in = false;
    const size_t r = static_cast<size_t>(row(p.y));
    // One row is enough, since the ray is horizontal, and the scan starts one column left of p as
    // a spare against rounding.
    for (int c = std::max(column(p.x) - 1, 0); c < nx_; ++c) {
        const size_t cell = r * static_cast<size_t>(nx_) + static_cast<size_t>(c);
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
            const uint32_t index = cellEdges_[k];
            // An edge listed in several cells of the row must toggle once; a second toggle would
            // cancel the first.
            if (!firstVisit(index)) continue;
            // The edge runs from vertex j (a) to vertex i (b), written as AdvancedCAM::contains writes it.
            const V& vi = edges_[index].b;
            const V& vj = edges_[index].a;
            if ((p.y < vi.y) != (p.y < vj.y) && p.x < vi.x + (p.y - vi.y) * (vj.x - vi.x) / (vj.y - vi.y)) in = !in;
        }
    }
    return in;
}

// ---- BoxIndex ----

BoxIndex::BoxIndex(std::vector<Box> boxes) : boxes_(std::move(boxes)) {
    QV_ASSERT(boxes_.size() < std::numeric_limits<uint32_t>::max());
    for (uint32_t i = 0; i < boxes_.size(); ++i) {
        Box& box = boxes_[i];
        // The negated test also skips boxes with NaN bounds. Skipped boxes keep their place in
        // boxes_, so results still use the caller's indices.
        if (!(box.minX <= box.maxX && box.minY <= box.maxY)) continue;
        // Widened past any rounding of a point test that reads the box's points.
        const double grow = 1e-6 + 1e-12 * std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY),
                                                      std::fabs(box.maxY)});
        box = {box.minX - grow, box.minY - grow, box.maxX + grow, box.maxY + grow};
        order_.push_back(i);
    }
    if (!order_.empty()) build(0, static_cast<uint32_t>(order_.size()));
}

int32_t BoxIndex::build(uint32_t begin, uint32_t end) {
    const auto index = static_cast<int32_t>(nodes_.size());
    Node node{{INFINITY, INFINITY, -INFINITY, -INFINITY}, begin, end};
    Box centres{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (uint32_t k = begin; k < end; ++k) {
        const Box& b = boxes_[order_[k]];
        node.box = {std::min(node.box.minX, b.minX), std::min(node.box.minY, b.minY), std::max(node.box.maxX, b.maxX),
                    std::max(node.box.maxY, b.maxY)};
        const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
        centres = {std::min(centres.minX, cx), std::min(centres.minY, cy), std::max(centres.maxX, cx),
                   std::max(centres.maxY, cy)};
    }
    nodes_.push_back(node);
    if (end - begin <= kLeafBoxes) return index;
    // The spread of the centres picks the axis, not the outer bounds: boxes 100 wide stacked at
    // different heights share one centre x and have to be split by y.
    const bool alongX = centres.maxX - centres.minX >= centres.maxY - centres.minY;
    const uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end, [&](uint32_t l, uint32_t r) {
        const Box& a = boxes_[l];
        const Box& b = boxes_[r];
        // The sums are twice the centres, which sort the same way without halving.
        return alongX ? a.minX + a.maxX < b.minX + b.maxX : a.minY + a.maxY < b.minY + b.maxY;
    });
    const int32_t left = build(begin, middle);
    const int32_t right = build(middle, end);
    nodes_[static_cast<size_t>(index)].left = left;
    nodes_[static_cast<size_t>(index)].right = right;
    return index;
}

std::vector<size_t> BoxIndex::holding(const V& p) const {
    std::vector<size_t> out;
    if (nodes_.empty()) return out;
    auto holds = [&](const Box& b) { return b.minX <= p.x && p.x <= b.maxX && b.minY <= p.y && p.y <= b.maxY; };
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[static_cast<size_t>(stack.back())];
        stack.pop_back();
        if (!holds(node.box)) continue;
        if (node.left < 0) {
            for (uint32_t k = node.begin; k < node.end; ++k)
                if (holds(boxes_[order_[k]])) out.push_back(order_[k]);
            continue;
        }
        // Sibling boxes may overlap, so finding p in one child does not rule out the other.
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
    // Leaves are reached in tree order, so the indices need sorting.
    std::sort(out.begin(), out.end());
    return out;
}

// An empty list yields an inverted box, which the constructor leaves out of the tree.
BoxIndex::Box BoxIndex::bounds(const std::vector<V>& points) {
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const V& p : points)
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
    return box;
}

}  // namespace qv::AdvancedCAM
