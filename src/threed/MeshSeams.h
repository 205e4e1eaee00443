// Where a triangle mesh is not closed: its open edges, grouped into the loops they form, and the
// triangles wound against a neighbour.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "threed/Tri3.h"

namespace qv {

// Vertices are the same when their coordinates are exactly equal (as an exporter writes a shared vertex
// each time); an edge is a pair of different vertices, whichever way a triangle runs along it.
struct MeshSeams {
    // An edge used by an odd number of triangles: in a closed mesh every edge has two (or another even
    // number), so an odd one borders a hole or the rim of an open surface. A triangle without area (a
    // vertex repeated, or three in a line) still uses its edges: one whose third vertex repeats its second
    // uses the edge of its first two twice, so it covers nothing and closes nothing.
    struct OpenEdge {
        V a, b;
        std::size_t triangle = 0;  // one that uses it: one without area when there is any, else one with area
        bool zeroArea = false;     // that triangle has no area
        std::size_t loop = 0;      // open edges that touch, directly or through others, share this number
    };
    std::vector<OpenEdge> open;
    // Per triangle: it shares an edge with exactly one other triangle with area, both running the same way
    // along it, so one of the two faces the wrong way and neither tells inside from outside.
    std::vector<bool> turned;

    bool closed() const { return open.empty(); }

    // Triangles with a coordinate that is not finite are not expected (the readers leave them out).
    static MeshSeams of(std::span<const Tri3> mesh);

    // Whether of(mesh) would be closed, in one pass without a table: the 64-bit fingerprints of an edge's
    // uses cancel in pairs, so a mesh with open edges passes only when the fingerprints of those happen
    // to cancel (about one chance in 2^64).
    static bool closedMesh(std::span<const Tri3> mesh);
};

}  // namespace qv
