// How an STL mesh sits on the stock: orientation, tilts, scale, lower-left corner and top height.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunControl.h"
#include "threed/Tri3.h"

namespace qv {

struct MeshPlacement {
    double scale = 1;              // applied to every coordinate (file unit and extra scale combined)
    std::string up = "Z";          // the model axis that points up: "Z", "Y", "X" or "-Z"; else as "Z"
    double x = 0;                  // mm: where the placed model's smallest x lies
    double y = 0;                  // mm: where its smallest y lies
    double top = 0;                // mm: where its highest point lies
    std::optional<V> down;         // unit direction in model coordinates turned to point down; overrides up
    double tiltX = 0;              // degrees about X; positive raises the side of larger y
    double tiltY = 0;              // degrees about Y; positive lowers the side of larger x

    friend bool operator==(const MeshPlacement&, const MeshPlacement&) = default;

    // The rotation that turns the unit vector `from` onto the unit vector `to` (a half turn about a
    // perpendicular axis for opposite vectors).
    static std::function<V(const V&)> rotation(const V& from, const V& to);

    // The placed mesh: orientation, tilt about X, tilt about Y, scale, then the translation that brings
    // the result's smallest x, y to (x, y) and its highest z to top. Same triangles in the same order.
    // The scale is not checked. A large mesh is placed on the run's threads.
    std::vector<Tri3> apply(const std::vector<Tri3>& mesh, const RunControl& run = {}) const;
    // The same, placing the triangles in place (no second copy of a large mesh).
    std::vector<Tri3> apply(std::vector<Tri3>&& mesh, const RunControl& run = {}) const;
};

}  // namespace qv
