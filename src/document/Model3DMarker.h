// The key=value field coding of every root-comment marker, the 3D model marker prefixes and the
// FNV-1a 64 checksum of model data.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace qv::Model3DMarker {

// Comment prefixes; each ends with one blank.
inline constexpr std::string_view model = "Quorvane.Model3D.v1 ";
inline constexpr std::string_view machining = "Quorvane.Machining3D.v1 ";

// ASCII letters and digits unchanged; every other byte of the UTF-8 text as "%" and two upper-case
// hexadecimal digits. The result is pure ASCII without "-", ";" or "=", so it is safe in a marker
// comment. Text that is not valid UTF-8 gives the empty text (it could not be read back).
std::string esc(std::string_view value);

// Decodes a marker body of ";"-joined key=value fields: empty pieces and pieces without "=" are dropped,
// keys are taken raw, values percent-decoded (a malformed escape or invalid UTF-8 gives the empty value),
// and a later field replaces an earlier one with the same key.
std::map<std::string, std::string> fields(std::string_view body);

// The text can be written as the content of an XML comment: it holds no "--" and does not end in "-".
// Every marker writer checks its comment text with this before it changes the document.
bool commentSafe(std::string_view text);

// FNV-1a 64 of the bytes.
std::uint64_t fnv(std::string_view bytes);
std::uint64_t fnv(std::span<const std::uint8_t> bytes);

}  // namespace qv::Model3DMarker
