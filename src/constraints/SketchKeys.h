// Reading sketch constraint and dimension keys: the kind and its decimal indices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A key split at ":" with empty pieces dropped: the first piece and every later piece that reads as a
// decimal integer (optional sign, digits, no overflow), in order; other pieces are skipped.
struct SketchKey {
    std::string kind;
    std::vector<long long> indices;
};
SketchKey parseSketchKey(std::string_view key);

// The ":"-pieces of a key, empty pieces dropped.
std::vector<std::string> keyPieces(std::string_view key);

// A whole text read as a decimal integer (optional sign and digits); none otherwise.
std::optional<long long> decimalInteger(std::string_view text);

}  // namespace qv
