// The one reader of the JSON text the program reads: every fault the JSON library finds becomes the
// file's own Polish message.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

// The deepest nesting of arrays and objects a JSON text may have, the outermost value counting as level 1.
// The program's own files nest three levels at most. The library writes, copies and compares documents by
// recursion, one call per level, so a deeper text is refused as damaged before any value is built.
inline constexpr std::size_t maxJsonDepth = 64;

// The message of text that is not JSON, from the byte (counted from 1) where reading stopped.
using JsonFault = std::function<std::string(std::size_t byte)>;

// "<what> nie jest poprawnym plikiem JSON (błąd w bajcie <byte>)." — `what` names the file in the
// nominative ("Plik ustawień").
JsonFault invalidJsonFile(std::string what);

// The document of `bytes`. Throws CAMError(fault(byte)) for everything the library refuses: broken
// syntax, bytes that are not UTF-8 in a string, a number beyond the range of double ("1e400"), text
// after the document; and for nesting deeper than maxJsonDepth, at the bracket that opens the level past
// it (or at the first other fault, when that comes earlier). No exception of the library leaves it.
nlohmann::json readJson(std::string_view bytes, const JsonFault& fault);

// Streams `bytes` into `sax`, for files that must not be built whole in memory. Throws as above when the
// text is not JSON (the sax's own parse_error is called first) or nests too deep (the sax is not called
// at all); false when the sax stopped by itself.
bool readJson(std::string_view bytes, nlohmann::json_sax<nlohmann::json>& sax, const JsonFault& fault);

}  // namespace qv
