// The key=value field coding shared by every root-comment marker of the document, and the markers of
// stored 3D models.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qv::Model3DMarker {

// Comment prefix of a stored 3D model (ends in one blank).
inline constexpr std::string_view model = "Quorvane.Model3D.v1 ";
// Comment prefix of a model's 3D machining settings (ends in one blank).
inline constexpr std::string_view machining = "Quorvane.Machining3D.v1 ";

// ASCII letters and digits unchanged; every other byte as "%" and two upper-case hexadecimal digits.
// The result is ASCII without "-", so it can never end or break an XML comment.
std::string esc(std::string_view value);

// A marker body ("k=v;k=v") as a map: pieces split at ";" (empty ones dropped), each at its first "="
// (pieces without one dropped); values percent-decoded, a malformed escape or invalid UTF-8 giving "";
// a later key replaces an earlier one.
std::map<std::string, std::string> fields(std::string_view body);

// FNV-1a 64 of the bytes.
std::uint64_t fnv(std::string_view bytes);

}  // namespace qv::Model3DMarker
