// Lines of a text as the G-code and program writers count them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The pieces between line feeds, empty ones included: a text that ends with a line feed ends with an
// empty piece, and the empty text is one empty piece. The views point into text, so a temporary string
// is refused.
std::vector<std::string_view> splitLines(std::string_view text);
std::vector<std::string_view> splitLines(std::string&& text) = delete;

// The lines, each followed by a line feed.
std::string joinLines(const std::vector<std::string>& lines);

// The text as one line of a line-based report (the audit, a script run's lines, the command line's
// reports), so that a name or a message in it can never start a line of its own: "\" as "\\", a line
// feed as "\n", a carriage return as "\r", a tab as "\t", every other control character (U+0000 to
// U+001F, U+007F to U+009F) and the line and paragraph separators (U+2028, U+2029) as "\u" and four
// upper-case hexadecimal digits ("\u0000", "\u0085"), a byte that starts no UTF-8 character as "\x" and
// two ("\xFF"). Every other character is kept: a text without these is written unchanged, and the form
// reads back to the one text it came from.
std::string oneLine(std::string_view text);

}  // namespace qv
