// UTF-8 decoding and validation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// The code point at text[pos] and its byte length; length 0 when the bytes there are not valid UTF-8.
std::pair<char32_t, size_t> decodeUtf8(std::string_view text, size_t pos);
// The character that starts at text[pos]: its whole UTF-8 sequence, or the one byte that starts none.
std::string_view characterAt(std::string_view text, size_t pos);

// True when the whole text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view text);

// A letter or a number of Unicode (general categories L and N).
bool isAlphanumeric(char32_t cp);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// ISO Latin-1 bytes as UTF-8: each byte the code point of its value.
std::string latin1ToUtf8(std::string_view bytes);

// The text with the ASCII letters A-Z lower-cased; every other byte unchanged, so UTF-8 stays valid.
std::string asciiLowercase(std::string_view text);

// A text as a message shows a value it names: cut after 40 bytes (at a character boundary) with "…".
std::string shortText(std::string_view text);

// The number of user-perceived characters: a base character with its combining marks, variation
// selectors and emoji modifiers, a joined emoji sequence, a flag (two regional indicators) and CR LF
// each count once; a byte that is not valid UTF-8 counts as one character.
size_t characterCount(std::string_view text);

}  // namespace qv
