// The comment markers of generator records (on the root) and of the operations a generator made.
#pragma once

#include <string_view>

namespace qv::GeneratorMarker {

// Prefix of a generator record comment (ends in one blank); fields id, kind, ids, name, p.
inline constexpr std::string_view record = "Quorvane.Generator.v1 ";
// Whole text of an operation tag, followed by the record number.
inline constexpr std::string_view op = "Quorvane.GeneratorOp.v1 gen=";

}  // namespace qv::GeneratorMarker
