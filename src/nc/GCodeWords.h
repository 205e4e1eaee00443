// G-code as a controller reads it: the words of one line, and the modes its G words set line to line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qv::GCode {

// One word: its letter in upper case and its number, none when the letter is not followed by a plain
// decimal number (optional sign, digits with at most one decimal point, no exponent).
struct Word {
    char letter = 0;
    std::optional<double> value;
};

// The words of one line, in order. Letters count in either case; blanks may stand between a letter and
// its number. A comment in parentheses is passed over wherever it stands (the line goes on after its
// ")"; one left open ends the line) and ";" ends the line. The number of a word runs over every digit,
// point and comma that follow its sign, and over an exponent ("E", a sign and digits) right after them,
// so that "X10,5", "X10.0.7" and "X1E3" are each one word without a number and never read as X10 or X1.
// Characters outside words (blanks, "%", "/", "#" ...) are passed over. out is cleared first.
void words(std::string_view line, std::vector<Word>& out);

// The modes a program's G words set, kept from line to line.
struct Modes {
    int motion = -1;             // G0 … G3; -1 before the first
    double unit = 1;             // mm per program unit: 25.4 after G20, 1 after G21
    bool incremental = false;    // G91 (positions relative to the last), G90 absolute
    bool absoluteCentres = false;  // G90.1 (arc centres I, J absolute), G91.1 relative to the arc's start

    // Applies the value of one G word; false when it sets none of these modes.
    bool apply(double g);
};

}  // namespace qv::GCode
