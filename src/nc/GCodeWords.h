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
    std::string_view text;  // the letter and its number as the line holds them
};

// A comment a controller refuses: one left open at the end of its line, or one that opens another inside.
struct CommentFault {
    bool open = true;       // left open; else a "(" inside it
    std::string_view text;  // from its "(" to the end of the line when open, else to its ")"
};

// The words of one line, in order. Letters count in either case; blanks may stand between a letter and
// its number. A comment in parentheses is passed over wherever it stands (the line goes on after its
// ")"; one left open ends the line) and ";" ends the line. The number of a word runs over every digit,
// point and comma that follow its sign, and over an exponent ("E", a sign and digits) right after them,
// so that "X10,5", "X10.0.7" and "X1E3" are each one word without a number and never read as X10 or X1.
// Characters outside words (blanks, "%", "/", "#" ...) are passed over. out is cleared first.
// stray, when given, is set to the first character that belongs to none of the line's words, comments and
// blanks (space, tab): a "%", "/", "#", a stray digit, a control character or one beyond ASCII (its whole
// UTF-8 sequence, or the one byte that starts none); none when there is no such character.
// comment, when given, is set to the line's first comment fault; none when its comments are whole. Either
// way the words are the same: a comment left open ends the line, one holding a "(" ends at its first ")".
// strays, when given, is set to where each character that belongs to none of the line's words, comments and
// blanks starts, in order (the first of them the one stray gives).
void words(std::string_view line, std::vector<Word>& out, std::optional<std::string_view>* stray = nullptr,
           std::optional<CommentFault>* comment = nullptr, std::vector<size_t>* strays = nullptr);

// A lone percent sign: "%" with nothing but blanks and comments around it.
bool lonePercent(std::string_view line);

// The modes a program's G words set, kept from line to line.
struct Modes {
    int motion = -1;             // G0 … G3; -1 before the first
    double unit = 1;             // mm per program unit: 25.4 after G20, 1 after G21
    bool incremental = false;    // G91 (positions relative to the last), G90 absolute
    bool absoluteCentres = false;  // G90.1 (arc centres I, J absolute), G91.1 relative to the arc's start
    double plane = 17;           // the plane of arcs: G17 (XY, the start), G18 (ZX), G19 (YZ), or one of
                                 // the U, V and W axes (G17.1, G18.1, G19.1)

    // Applies the value of one G word; false when it sets none of these modes.
    bool apply(double g);
};

// Where a program ends, as a controller reads it line by line: after a line with M2 or M30 (its other
// words still run), or at a line that holds a lone "%" (blanks and comments aside) after the program's
// first line that is not blank; a lone "%" as that first line only opens the program.
class ProgramEnd {
public:
    // started: lines that are not blank come before the first one given (a file's opening comments),
    // so a lone "%" ends the program wherever it stands.
    explicit ProgramEnd(bool started = false) : started_(started) {}

    // Takes the next line and its words (as words() found them); true when the program ended before this
    // line, so that neither it nor any line after it is run.
    bool before(std::string_view line, const std::vector<Word>& found);
    // Whether the lines taken so far ended the program.
    bool ended() const { return ended_; }

private:
    bool started_ = false;  // a line that is not blank was read
    bool ended_ = false;
};

}  // namespace qv::GCode
