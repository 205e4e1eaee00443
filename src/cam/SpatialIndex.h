// Spatial indexes of the toolpath machinery: nearest points, ring edges and bounding boxes, each
// answering exactly what a scan over every element would, ties included, in far less time.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/V.h"

namespace qv::AdvancedCAM {

// Planar distance in mm, the one every route and nearest-point rule compares.
inline double planarDistance(const V& a, const V& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Nearest-point queries (a k-d tree) over a fixed set of planar points, any of which can be set aside and
// brought back. Among equally near points the smallest key wins, so no answer depends on the tree.
class PointIndex {
public:
    // Without keys each point's key is its index.
    explicit PointIndex(const std::vector<V>& points, std::vector<size_t> keys = {});

    size_t size() const { return xs_.size(); }
    size_t remaining() const { return nodes_.empty() ? 0 : nodes_[0].alive; }

    // The index of the active point nearest to p (planarDistance), the smallest key on ties; none when
    // every point is set aside.
    std::optional<size_t> nearest(const V& p) const;
    void remove(size_t point);
    void restoreAll();

private:
    struct Node {
        double minX, minY, maxX, maxY;  // bounds of every point below, active or not
        uint32_t begin, end;            // range in order_
        int32_t left = -1, right = -1, parent = -1;
        uint32_t alive = 0;             // active points below
    };
    int32_t build(uint32_t begin, uint32_t end, int32_t parent);
    void search(int32_t node, const V& p, double& best, size_t& bestKey, std::optional<size_t>& found) const;

    std::vector<double> xs_, ys_;
    std::vector<size_t> keys_;
    std::vector<char> alive_;
    std::vector<uint32_t> order_;   // points grouped by leaf
    std::vector<int32_t> leafOf_;   // the leaf node of each point
    std::vector<Node> nodes_;
};

// The edges of closed rings (closing edge included) on a uniform grid. Its queries are const but mark the
// edges they visit in scratch kept by the index, so one thread at a time queries one index (each path
// builder owns its own).
class EdgeIndex {
public:
    explicit EdgeIndex(const std::vector<std::vector<V>>& rings);

    // Whether the segment crosses an edge: the edge's ends lie strictly on opposite sides of the segment's
    // line and the segment's ends strictly on opposite sides of the edge's line (cross products beyond
    // ±1e-9). Touching and collinear overlaps do not count.
    bool crosses(const V& a, const V& b) const;
    // Even-odd ray test over all rings together, the same rule as AdvancedCAM::contains.
    bool inside(const V& p) const;

private:
    struct Edge {
        V a, b;
    };
    template <typename Visit>
    void cellsAlong(const V& a, const V& b, Visit&& visit) const;
    int column(double x) const;
    int row(double y) const;
    bool firstVisit(uint32_t edge) const;

    std::vector<Edge> edges_;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, cell_ = 1;
    double margin_ = 0;  // slack of every band and row bound, above any rounding of the coordinates
    int nx_ = 0, ny_ = 0;
    std::vector<uint32_t> cellStart_;  // nx_ * ny_ + 1 offsets into cellEdges_
    std::vector<uint32_t> cellEdges_;
    mutable std::vector<uint32_t> seen_;  // per edge, the query that last looked at it
    mutable uint32_t query_ = 0;
};

// Axis-aligned boxes in a bounding-volume tree, for "which boxes hold this point".
class BoxIndex {
public:
    struct Box {
        double minX, minY, maxX, maxY;
    };
    // An empty box (minX > maxX) holds nothing.
    explicit BoxIndex(std::vector<Box> boxes);

    // The indices of the boxes that hold p (edges included), ascending.
    std::vector<size_t> holding(const V& p) const;

    static Box bounds(const std::vector<V>& points);

private:
    struct Node {
        Box box;
        uint32_t begin, end;
        int32_t left = -1, right = -1;
    };
    int32_t build(uint32_t begin, uint32_t end);

    std::vector<Box> boxes_;
    std::vector<uint32_t> order_;
    std::vector<Node> nodes_;
};

}  // namespace qv::AdvancedCAM
