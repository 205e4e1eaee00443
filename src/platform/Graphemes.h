// User-perceived characters (extended grapheme clusters) and letter classes of UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::Graphemes {

// The number of characters of the text, counting stops at limit (so the answer is at most limit).
std::size_t count(std::string_view text, std::size_t limit = static_cast<std::size_t>(-1));

// The byte length of the first n characters; npos when the text has fewer than n.
std::size_t prefixBytes(std::string_view text, std::size_t n);

// Whether the code point is a letter of any script (Unicode general category L).
bool isLetter(char32_t codePoint);

// The byte offset of the last letter's first byte; npos when the text holds no letter.
std::size_t lastLetter(std::string_view text);

inline bool containsLetter(std::string_view text) { return lastLetter(text) != std::string_view::npos; }

// Whether the text holds a word: two letters in a row (a tool number "T3" or an axis "X" holds none).
bool containsWord(std::string_view text);

}  // namespace qv::Graphemes
