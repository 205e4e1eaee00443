// Locale-independent number text of the document: writing, reading and strict parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Document number text: "%.10g" with a decimal point; magnitudes below 1e-10 are written "0".
std::string number(double value);

// A number typed by the user: white space trimmed, "," accepted as the decimal point.
// Throws CAMError "Nieprawidłowa liczba: " + text (as passed) when it is not a finite number.
double finiteNumber(std::string_view text);

// A plain number as stored in a document: the whole text must be a decimal or exponent number
// (optional sign, decimal point), no surrounding white space. Non-finite results are returned as read.
std::optional<double> parseDouble(std::string_view text);

// A plain decimal integer (optional sign), the whole text.
std::optional<long long> parseInteger(std::string_view text);

// A number as the document stores it (a machining parameter, a marker field): parseDouble of the whole
// text, finite and below 10,000,000 in size; none for anything else.
std::optional<double> storedNumber(std::string_view text);

// The refusal of a stored number that does not read: "Nieprawidłowa liczba " + name + ": " + text + ".".
std::string badNumberMessage(std::string_view name, std::string_view text);
// The refusal of a stored number outside the open range from `above` to `below` (their texts):
// "Nieprawidłowa liczba <name>: <text> (dozwolone: więcej niż <above> i mniej niż <below>).".
std::string outOfRangeMessage(std::string_view name, std::string_view text, std::string_view above,
                              std::string_view below);

// printf-style "%.<precision>g" and "%.<precision>f" in the POSIX locale.
std::string formatGeneral(double value, int precision);
std::string formatFixed(double value, int precision);

// Trims Unicode white space and newlines at both ends (UTF-8). The result is a view into text, so a
// temporary string is refused: its view would dangle.
std::string_view trimWhitespace(std::string_view text);
std::string_view trimWhitespace(std::string&& text) = delete;

// Trims only spaces and tabs at both ends (attribute values such as units and format versions); a view
// into text, never into a temporary string.
std::string_view trimSpacesAndTabs(std::string_view text);
std::string_view trimSpacesAndTabs(std::string&& text) = delete;

// A typed yes/no answer of a form field: "tak" / "nie", their words in the interface language, "t" / "n",
// "yes" / "no", "y", "1" / "0", in any letter case; none for anything else.
std::optional<bool> yesNoAnswer(std::string_view text);

// The end of a Unicode white-space character starting at text[pos], or pos when there is none.
size_t whitespaceEnd(std::string_view text, size_t pos);

}  // namespace qv
