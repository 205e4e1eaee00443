// Sketch constraint kinds and the renumbering of marker keys after vertex edits.
#include "document/ConstraintKeys.h"

#include <vector>

#include "document/NumberText.h"
#include "document/TextList.h"

namespace qv {
namespace {

// ":cv::3" gives "cv" and "3". The pieces are views into the key and must not outlive its storage.
std::vector<std::string_view> constraintKeyPieces(std::string_view key) {
    std::vector<std::string_view> pieces;
    for (std::string_view piece : splitKeepingEmpty(key, ':'))
        if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

}  // namespace

const std::set<std::string, std::less<>>& constraintNames() {
    // The transparent comparator lets contains take a string_view without building a string.
    static const std::set<std::string, std::less<>> names = {"ch", "cv", "cpar", "cperp", "ceq", "ctan", "cfix"};
    return names;
}

bool isConstraintKey(std::string_view key) {
    const std::vector<std::string_view> pieces = constraintKeyPieces(key);
    return constraintNames().contains(pieces.empty() ? std::string_view() : pieces.front());
}

// With index 3 and shift 1, "cpar:2:3" becomes "cpar:2:4", "cfix:4" becomes "cfix:5" and "cfix:3"
// gives none.
std::optional<std::string> remapSketchKey(std::string_view key, long long index, long long shift) {
    const std::vector<std::string_view> pieces = constraintKeyPieces(key);
    if (pieces.size() < 2) return std::string(key);
    std::vector<long long> numbers;
    // All numbers are parsed before any is changed, so a key with one unreadable piece comes back
    // whole.
    for (size_t i = 1; i < pieces.size(); ++i) {
        auto number = parseInteger(pieces[i]);
        if (!number) return std::string(key);
        numbers.push_back(*number);
    }
    const std::string_view kind = pieces.front();
    const bool namesVertex = kind == "cfix" || kind == "angle";
    std::string out(kind);
    for (long long number : numbers) {
        if (namesVertex && number == index) return std::nullopt;
        const bool shifted = namesVertex ? number > index : number >= index;
        // The builtin stores the sum in the loop's own copy; on overflow the partly built result
        // is dropped.
        if (shifted && __builtin_add_overflow(number, shift, &number)) return std::string(key);
        out += ':';
        out += std::to_string(number);
    }
    return out;
}

}  // namespace qv
