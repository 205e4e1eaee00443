// Five generated meshes for the audit of the 3D toolpaths, 30 × 30 mm in plan from (0, 0) with their
// top at Z 0: facets, edges and vertices of every kind a cutter can touch, steep and vertical walls.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "threed/ThreeDTestSupport.h"
#include "threed/Tri3.h"

namespace qv::test {

// A solid under a profile z(u) (points in increasing u, vertical runs allowed, from u 0 to 30) down to
// `base`, extruded 30 mm across: along Y, or along X when alongX (u is then y).
inline std::vector<Tri3> extrudedProfile(const std::vector<std::pair<double, double>>& profile, double base,
                                         bool alongX) {
    const double width = 30;
    const auto at = [&](double u, double w, double z) { return alongX ? V(w, u, z) : V(u, w, z); };
    std::vector<Tri3> mesh;
    const auto quad = [&](V p, V q, V r, V s) {
        if (alongX) std::swap(q, s);  // swapping the axes mirrors the solid: keep it wound outwards
        mesh.push_back({p, q, r});
        mesh.push_back({p, r, s});
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const auto [u0, z0] = profile[i];
        const auto [u1, z1] = profile[i + 1];
        quad(at(u0, 0, z0), at(u1, 0, z1), at(u1, width, z1), at(u0, width, z0));  // top strip or wall
        if (u1 > u0) {
            quad(at(u0, 0, base), at(u1, 0, base), at(u1, 0, z1), at(u0, 0, z0));              // front cap
            quad(at(u1, width, base), at(u0, width, base), at(u0, width, z0), at(u1, width, z1));  // back cap
        }
    }
    const auto [uFirst, zFirst] = profile.front();
    const auto [uLast, zLast] = profile.back();
    quad(at(uFirst, width, base), at(uFirst, 0, base), at(uFirst, 0, zFirst), at(uFirst, width, zFirst));
    quad(at(uLast, 0, base), at(uLast, width, base), at(uLast, width, zLast), at(uLast, 0, zLast));
    quad(at(uFirst, 0, base), at(uFirst, width, base), at(uLast, width, base), at(uLast, 0, base));
    return mesh;
}

// The upper half of a sphere (centre, radius) as `around` slices and `rings` bands from the equator to
// the pole, every vertex on the sphere.
inline std::vector<Tri3> upperSphere(V centre, double radius, int around, int rings) {
    const auto point = [&](int ring, int slice) {
        const double lat = std::numbers::pi / 2 * ring / rings, lon = 2 * std::numbers::pi * slice / around;
        return V(centre.x + radius * std::cos(lat) * std::cos(lon), centre.y + radius * std::cos(lat) * std::sin(lon),
                 centre.z + radius * std::sin(lat));
    };
    std::vector<Tri3> mesh;
    for (int ring = 0; ring < rings; ++ring)
        for (int slice = 0; slice < around; ++slice) {
            const V p = point(ring, slice), q = point(ring, slice + 1);
            const V r = point(ring + 1, slice + 1), s = point(ring + 1, slice);
            mesh.push_back({p, q, r});
            if (ring + 1 < rings) mesh.push_back({p, r, s});  // the last band closes on the pole
        }
    return mesh;
}

// A right circular cone: apex, base radius and height, as `around` slices.
inline std::vector<Tri3> coneSurface(V apex, double radius, double height, int around) {
    std::vector<Tri3> mesh;
    const auto rim = [&](int slice) {
        const double lon = 2 * std::numbers::pi * slice / around;
        return V(apex.x + radius * std::cos(lon), apex.y + radius * std::sin(lon), apex.z - height);
    };
    for (int slice = 0; slice < around; ++slice) mesh.push_back({rim(slice), rim(slice + 1), apex});
    return mesh;
}

inline std::vector<Tri3> joined(std::vector<Tri3> a, const std::vector<Tri3>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct AuditMesh {
    std::string name;
    std::vector<Tri3> mesh;
};

// A hemisphere of radius 10 on a 2 mm plate (the dome of the 3D tests as facets), a 45° cone 12 mm
// high, a 5 mm step across Y, a 90° V-groove 8 mm deep along X, and a 1 mm wall 10 mm high along Y.
inline std::vector<AuditMesh> auditMeshes() {
    const std::vector<Tri3> plate10 = box(V(0, 0, -12), V(30, 30, -10));
    return {
        {"hemisphere", joined(plate10, upperSphere(V(15, 15, -10), 10, 128, 32))},
        {"cone", joined(box(V(0, 0, -14), V(30, 30, -12)), coneSurface(V(15, 15, 0), 12, 12, 128))},
        {"step", extrudedProfile({{0, 0}, {15, 0}, {15, -5}, {30, -5}}, -7, false)},
        {"vgroove", extrudedProfile({{0, 0}, {7, 0}, {15, -8}, {23, 0}, {30, 0}}, -10, true)},
        {"thinwall", extrudedProfile({{0, -10}, {14.5, -10}, {14.5, 0}, {15.5, 0}, {15.5, -10}, {30, -10}}, -12, false)},
    };
}

}  // namespace qv::test
