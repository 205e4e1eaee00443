// The comment markers of 2.5D extrusion features, the stock setup and extrusion operations.
#pragma once

#include <string_view>

namespace qv::ExtrudeMarker {

// Prefix of a feature comment on the root (ends in one blank); fields id, kind, depth, ids, bound, name.
inline constexpr std::string_view feature = "Quorvane.Extrude.v1 ";
// Prefix of the stock comment on the root.
inline constexpr std::string_view stock = "Quorvane.Stock.v1 ";
// Prefix of the tag comment inside an extrusion's operation, followed by the feature id.
inline constexpr std::string_view op = "Quorvane.ExtrudeOp.v1 feature=";
// How far through-going cuts reach below the stock bottom, mm.
inline constexpr double breakthrough = 0.2;

}  // namespace qv::ExtrudeMarker
