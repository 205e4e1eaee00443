// The ASCII DXF reader: the bytes of a drawing as a lossless record of its units, layers, blocks and
// entities, plus the number, unit and colour tables the importer reads it with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/V.h"

namespace qv::DXF {

// Files above this many bytes are refused before they are read.
inline constexpr std::uintmax_t maxBytes = 256'000'000;
inline constexpr std::string_view tooLargeMessage = "Plik DXF jest większy niż 256 MB.";

// One group pair: the code and its value text (trimmed, Unicode escapes decoded).
using Pair = std::pair<std::int64_t, std::string>;

// One record: its type (the value of the opening code-0 pair, case as in the file), every pair up to
// the next code-0 pair in file order, and for a POLYLINE the pairs of each of its VERTEX records.
struct Entity {
    std::string type;
    std::vector<Pair> codes;
    std::vector<std::vector<Pair>> vertices;
};

// A block definition: its base point (code 10 and 20) and its entities.
struct Block {
    V base;
    std::vector<Entity> entities;
};

struct Document {
    int units = 4;                       // $INSUNITS; 4 (mm) when the file gives no readable one
    std::map<std::string, long long> layers;  // layer name → colour number (never negative)
    std::map<std::string, Block> blocks;
    std::vector<Entity> entities;         // the ENTITIES section outside any block, in file order
};

// Reads the bytes (UTF-8, else ISO Latin-1). Throws CAMError for a binary DXF, for a group-code line
// that is not an integer ("To nie jest poprawny plik DXF (wiersz N).") and for more than maxBytes.
Document parse(std::string_view bytes);

// The value of the entity's first pair with the code as a finite number; the default otherwise.
double num(const Entity& entity, std::int64_t code, double fallback = 0);
// The values of all pairs with the code that read as finite numbers, in order.
std::vector<double> nums(const std::vector<Pair>& codes, std::int64_t code);
// A whole value read as a finite decimal number (optional sign, fraction, exponent; nothing else).
std::optional<double> number(std::string_view value);
// A whole value read as a decimal integer (optional sign, digits only); saturated to the 64-bit range.
std::optional<std::int64_t> integer(std::string_view value);

// "\U+XXXX" and "_U+XXXX" decoded to their characters; surrogates and characters XML cannot hold stay
// as written.
std::string unescapeDXF(std::string_view value);
// The escape pattern: a backslash or underscore, "U+" and four hexadecimal digits (captured).
const std::regex& unicodeEscape();

// Millimetres per drawing unit for a $INSUNITS code, and the note for the import report.
struct UnitScale {
    double factor = 1;
    std::string note;
};
UnitScale unitScale(long long units);

// The "r,g,b" text of a DXF colour number (≥ 0).
std::string aciColour(long long index);

}  // namespace qv::DXF
