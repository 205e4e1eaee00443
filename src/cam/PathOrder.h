// Short routes: the visiting order of drill holes and piece corners, and the order of a pocket's rings.
#pragma once

#include <optional>
#include <vector>

#include "cam/SpatialIndex.h"
#include "document/V.h"

namespace qv::AdvancedCAM {

// A short open route from `from` through every point, as indices into points. Fewer than 3 points keep
// their order. Otherwise nearest neighbour (the lowest index among equally near points), improved by
// 2-opt (at most 50 passes) for 2000 points or fewer. Planar distances.
std::vector<size_t> tour(const std::vector<V>& points, const V& from);

// The cutting order of one piece's pocket rings at one depth level: always among the remaining rings of
// the highest pass level, the one nearest to the tool (the earlier ring on ties), or the earliest of
// them before the tool has a position.
class PocketRingOrder {
public:
    // rings: the piece's pocket rings in their order; levels: the pass level of each.
    PocketRingOrder(const std::vector<std::vector<V>>& rings, const std::vector<int>& levels);

    // The next ring to cut from the tool position, which it marks cut; none when every ring is cut.
    std::optional<size_t> take(const std::optional<V>& from);
    // Every ring is to be cut again (the next depth level).
    void restart();
    // The planar distance from p to the nearest point of the ring; infinity for a ring without points.
    double dist(size_t ring, const V& p) const;

private:
    struct Group {
        int level = 0;
        std::vector<size_t> rings;          // ascending
        std::vector<size_t> vertexStart;    // per ring of the group, its first vertex in index; one more at the end
        std::vector<char> done;             // per ring of the group
        size_t pending = 0;
        PointIndex index;                   // the vertices, keyed by ring
    };
    std::vector<Group> groups_;  // highest level first
    std::vector<std::vector<V>> rings_;
};

}  // namespace qv::AdvancedCAM
