// One triangle of a mesh: the element of STL files, placed meshes, reliefs and the 3D self-tests.
#pragma once

#include "document/V.h"

namespace qv {

// Three vertices in mm, in file order (the right-hand rule gives the facet's outward normal); bulges are 0.
struct Tri3 {
    V a, b, c;

    friend constexpr bool operator==(const Tri3&, const Tri3&) = default;
};

// Cross product in space (bulge 0) and length in space.
constexpr V cross3(const V& p, const V& q) {
    return V(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
}
inline double len3(const V& p) { return p.length3(); }
constexpr double dot3(const V& p, const V& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }

}  // namespace qv
