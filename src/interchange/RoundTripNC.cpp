// G-code comparison: programs read as LinuxCNC's interpreter runs them, keeping the cutting moves near the
// lowest point, and compared at their lowest level.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "document/DrawingNumber.h"
#include "document/NamedErrors.h"
#include "document/NcNumber.h"
#include "document/Utf8.h"
#include "interchange/NCMoves.h"
#include "interchange/RoundTrip.h"
#include "nc/GCodeWords.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv::RoundTrip {

namespace {

// mm: an R arc whose end lies this close to its start has no circle to follow.
constexpr double arcTolerance = 1e-9;
// The most turns of one arc (its P) the comparison follows.
constexpr double mostArcTurns = 1'000'000;
// mm: the controller's own tolerances of an arc: the least radius of an arc given by its centre, and how
// far an R may fall short of half the chord (both 0.00005 in).
constexpr double smallestRadius = 0.00127;
constexpr double radiusShortfall = 0.00127;
// The bytes the controller reads of a line at once, its line feed included: 254 of them without a NUL byte
// are a line too long (252 bytes and a line feed, or 253 in a last line without one, are the most).
constexpr size_t lineRead = 254;

// One line of a program as the controller reads it: its number as an editor shows it (from 1), its bytes
// up to the first NUL (without the line feed), and whether it runs past the controller's limit.
struct NumberedLine {
    std::size_t number;
    std::string_view text;
    bool tooLong;
};

// The lines of a text one by one as the controller reads them: only a line feed ends a line (a carriage
// return, form feed, U+0085 or U+2028 stays in it), a line is read lineRead bytes at a time and taken up to
// its first NUL byte, and the rest of a longer line after a NUL is read as the next line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // The next line; false after the last. Only the bytes read at once are looked at, so a text of many
    // pieces cut at NUL bytes is read at the cost of its bytes.
    bool next(NumberedLine& line) {
        if (start_ >= text_.size()) return false;
        const std::string_view window = text_.substr(start_, lineRead);
        const size_t feed = window.find('\n');
        std::string_view read = feed == std::string_view::npos ? window : window.substr(0, feed + 1);
        const bool ends = feed != std::string_view::npos || start_ + read.size() == text_.size();
        start_ += read.size();
        const size_t nul = read.find('\0');
        line.number = number_;
        line.tooLong = nul == std::string_view::npos && read.size() == lineRead;
        if (nul != std::string_view::npos) read = read.substr(0, nul);
        if (!read.empty() && read.back() == '\n') read.remove_suffix(1);
        line.text = read;
        if (ends) ++number_;
        return true;
    }

private:
    std::string_view text_;
    size_t start_ = 0, number_ = 1;
};

// A line as the controller reads its words: white space at its end dropped (form feeds and vertical tabs
// too), then the blanks (space, tab) and carriage returns outside its comments left out. at: where each
// character of text stands in the line.
struct ControllerLine {
    std::string text;
    std::vector<size_t> at;
};

void readLine(std::string_view line, ControllerLine& out) {
    out.text.clear(), out.at.clear();
    size_t end = line.size();
    while (end > 0 && std::string_view(" \t\n\v\f\r").find(line[end - 1]) != std::string_view::npos) --end;
    bool comment = false, rest = false;  // within "(…)", after ";"
    for (size_t k = 0; k < end; ++k) {
        const char c = line[k];
        if (!comment && !rest) {
            if (c == ' ' || c == '\t' || c == '\r') continue;
            comment = c == '(';
            rest = c == ';';
        } else if (comment && c == ')') {
            comment = false;
        }
        out.text.push_back(c);
        out.at.push_back(k);
    }
}

// What the comparison does not follow, in the order in which a line that holds several is refused by one of
// them (the order the user's guide lists them in); the rest come after these, by their place in the line.
enum class Unfollowed { cannedCycle, offset, subroutine, compensation, parameter, polar, diameterMode, modalState, other };

// A construct the comparison does not follow: what it does, as its refusal says, and its kind.
struct Construct {
    const char* what;
    Unfollowed kind;
};

constexpr Construct drilling{"cykl wiercenia", Unfollowed::cannedCycle};
constexpr Construct boring{"cykl wytaczania", Unfollowed::cannedCycle};
constexpr Construct threading{"cykl gwintowania", Unfollowed::cannedCycle};
constexpr Construct turning{"cykl toczenia", Unfollowed::cannedCycle};
constexpr Construct coordinateShift{"przesunięcie współrzędnych", Unfollowed::offset};
constexpr Construct lengthOffset{"korekcja długości narzędzia", Unfollowed::offset};
constexpr Construct systemChange{"zmiana układu współrzędnych", Unfollowed::offset};
constexpr Construct flow{"podprogram lub sterowanie przebiegiem", Unfollowed::subroutine};
constexpr Construct radiusCompensation{"kompensacja promienia narzędzia", Unfollowed::compensation};
constexpr Construct namedParameter{"parametr nazwany", Unfollowed::parameter};
constexpr Construct numberedParameter{"parametr numerowany", Unfollowed::parameter};
constexpr Construct expression{"wyrażenie", Unfollowed::parameter};
constexpr Construct polarCoordinates{"współrzędne biegunowe", Unfollowed::polar};
constexpr Construct diameterMode{"tryb średnicy tokarki", Unfollowed::diameterMode};
constexpr Construct radiusMode{"tryb promienia tokarki", Unfollowed::diameterMode};
constexpr Construct saveState{"zapis stanu modalnego", Unfollowed::modalState};
constexpr Construct dropState{"unieważnienie zapisanego stanu modalnego", Unfollowed::modalState};
constexpr Construct saveStateForCall{"zapis stanu modalnego do końca podprogramu", Unfollowed::modalState};
constexpr Construct curve{"ruch po krzywej", Unfollowed::other};
constexpr Construct probing{"ruch pomiarowy", Unfollowed::other};
constexpr Construct machineMove{"ruch poza współrzędnymi programu", Unfollowed::other};
constexpr Construct spindleOrientation{"orientacja wrzeciona", Unfollowed::other};
constexpr Construct overrides{"sterowanie korektami posuwu i obrotów", Unfollowed::other};
constexpr Construct palletChange{"zmiana palety", Unfollowed::other};
constexpr Construct toolNumber{"ustawienie numeru narzędzia", Unfollowed::other};
constexpr Construct inputOutput{"wejście lub wyjście sterownika", Unfollowed::other};
constexpr Construct userCommand{"polecenie użytkownika", Unfollowed::other};
constexpr Construct spindleSelection{"wybór wrzeciona", Unfollowed::other};
constexpr Construct blockDelete{"pomijanie bloku", Unfollowed::other};
constexpr Construct otherAxis{"oś dodatkowa", Unfollowed::other};
constexpr Construct beyondMachine{"ponad 10 000 000 mm", Unfollowed::other};
constexpr Construct arcTurns{"ponad 1 000 000 obrotów łuku", Unfollowed::other};
constexpr Construct unknownWord{"nieznane słowo", Unfollowed::other};

// A word a controller knows: the group of words of which a line may hold only one (0: the G words that act
// once), and, for a word the comparison cannot follow, what it does.
struct KnownWord {
    double value;
    int group;
    const Construct* unfollowed = nullptr;
};

constexpr int coordinateSystems = 12;  // the group of G54 … G59.3

// The G words a controller knows. Motion, plane, distance, arc-centre and unit words are read; dwell, feed
// mode, path blending, spindle mode, return mode and the cancels of compensation and offsets leave the path
// alone; the rest would move or shift it in ways the comparison does not follow.
constexpr KnownWord gWords[] = {
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {80, 1}, {4, 0},
    {5, 1, &curve}, {5.1, 1, &curve}, {5.2, 1, &curve}, {5.3, 1, &curve},
    {33, 1, &threading}, {33.1, 1, &threading}, {74, 1, &threading}, {76, 1, &threading}, {84, 1, &threading},
    {38.2, 1, &probing}, {38.3, 1, &probing}, {38.4, 1, &probing}, {38.5, 1, &probing},
    {73, 1, &drilling}, {81, 1, &drilling}, {82, 1, &drilling}, {83, 1, &drilling},
    {85, 1, &boring}, {86, 1, &boring}, {87, 1, &boring}, {88, 1, &boring}, {89, 1, &boring},
    {70, 0, &turning}, {71, 0, &turning}, {71.1, 0, &turning}, {71.2, 0, &turning}, {72, 0, &turning},
    {72.1, 0, &turning}, {72.2, 0, &turning},
    {17, 2}, {18, 2}, {19, 2}, {17.1, 2}, {18.1, 2}, {19.1, 2}, {90, 3}, {91, 3}, {90.1, 4}, {91.1, 4},
    {93, 5}, {94, 5}, {95, 5}, {20, 6}, {21, 6},
    {40, 7}, {41, 7, &radiusCompensation}, {41.1, 7, &radiusCompensation}, {42, 7, &radiusCompensation},
    {42.1, 7, &radiusCompensation},
    {49, 8}, {43, 8, &lengthOffset}, {43.1, 8, &lengthOffset}, {43.2, 8, &lengthOffset},
    {98, 10}, {99, 10},
    {54, coordinateSystems}, {55, coordinateSystems}, {56, coordinateSystems}, {57, coordinateSystems},
    {58, coordinateSystems}, {59, coordinateSystems}, {59.1, coordinateSystems}, {59.2, coordinateSystems},
    {59.3, coordinateSystems},
    {61, 13}, {61.1, 13}, {64, 13}, {96, 14}, {97, 14},
    {7, 15, &diameterMode}, {8, 15, &radiusMode},
    {10, 0, &coordinateShift}, {52, 0, &coordinateShift}, {92, 0, &coordinateShift}, {92.1, 0, &coordinateShift},
    {92.2, 0, &coordinateShift}, {92.3, 0, &coordinateShift},
    {28, 0, &machineMove}, {28.1, 0, &machineMove}, {30, 0, &machineMove}, {30.1, 0, &machineMove},
    {53, 0, &machineMove},
};

// The M words the comparison passes over (pauses, ends, spindle, tool change, coolant, overrides), and those
// it cannot follow. M72, which restores a state M70 or M73 saved, is refused apart; M100 to M199 run
// commands of the user's own.
constexpr KnownWord mWords[] = {
    {0, 4}, {1, 4}, {2, 4}, {30, 4}, {3, 7}, {4, 7}, {5, 7}, {6, 6}, {7, 8}, {8, 8}, {9, 8}, {48, 9}, {49, 9},
    {60, 4, &palletChange}, {19, 7, &spindleOrientation}, {61, 6, &toolNumber},
    {50, 9, &overrides}, {51, 9, &overrides}, {52, 9, &overrides}, {53, 9, &overrides},
    {62, 5, &inputOutput}, {63, 5, &inputOutput}, {64, 5, &inputOutput}, {65, 5, &inputOutput},
    {66, 5, &inputOutput}, {67, 5, &inputOutput}, {68, 5, &inputOutput},
    {70, 10, &saveState}, {71, 10, &dropState}, {73, 10, &saveStateForCall},
    {98, 10, &flow}, {99, 10, &flow},
};

// The most M words a line may hold.
constexpr int mostMWords = 4;

// What the letters that carry no G, M, O, position, arc, dwell or blending word stand for, when the
// comparison does not follow them; N, F, S and T leave the path alone, and E and L are refused when no
// word of their line uses them (every word that does is one the comparison does not follow).
const Construct* otherLetter(char letter) {
    switch (letter) {
        case 'A': case 'B': case 'C': case 'U': case 'V': case 'W': return &otherAxis;
        case 'D': return &radiusCompensation;
        case 'H': return &lengthOffset;
        default: return nullptr;
    }
}

template <size_t N>
const KnownWord* known(const KnownWord (&table)[N], double value) {
    for (const KnownWord& word : table)
        if (word.value == value) return &word;
    return nullptr;
}

// The refusal of a word whose number does not read.
CAMError badNumber(std::size_t line) { return CAMError("Nieprawidłowa liczba w wierszu " + std::to_string(line) + "."); }

// The refusal of a word the comparison does not follow, named as written and by what it does.
CAMError unsupported(std::size_t line, std::string_view word, std::string_view what) {
    return CAMError("Linia " + std::to_string(line) + ": " + std::string(word) + " (" + std::string(what) +
                    ") — porównanie nie obsługuje tego słowa.");
}

// The refusal of a line a controller stops at, with its words and the reason.
CAMError refusedLine(std::size_t line, std::string_view words, std::string_view why) {
    return CAMError("Linia " + std::to_string(line) + ": " + std::string(words) + " (" + std::string(why) +
                    ") — sterownik nie wykona tego wiersza.");
}

// A G or M word with its number as the messages name it ("G54", "M100").
std::string wordName(char letter, double value) { return std::string(1, letter) + ncNumber(value); }

// How a program's bytes read, and the line being read.
class Source {
public:
    explicit Source(bool latin1) : latin1_(latin1) {}

    // The line being read: as written and as the controller reads it.
    void setLine(std::string_view written, const ControllerLine& read) { written_ = written, read_ = &read; }

    // A part of the read line as the line holds it, blanks between its characters included; any other text
    // as it is.
    std::string_view written(std::string_view part) const {
        if (!read_ || part.empty() || part.data() < read_->text.data() ||
            part.data() + part.size() > read_->text.data() + read_->text.size())
            return part;
        const auto first = static_cast<size_t>(part.data() - read_->text.data());
        const size_t from = read_->at[first], to = read_->at[first + part.size() - 1] + 1;
        return written_.substr(from, to - from);
    }

    // A part of a line as a message shows it: as written, UTF-8, cut after 40 bytes.
    std::string shown(std::string_view part) const {
        const std::string_view text = written(part);
        return shortText(latin1_ ? latin1ToUtf8(text) : std::string(text));
    }

    // A word as the messages name it: its letter in upper case and what follows as written.
    std::string named(std::string_view word) const {
        std::string out = shown(word);
        if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out;
    }

    // A character outside words as the messages name it: printable ASCII as it is, others as U+XXXX.
    std::string characterName(std::string_view character) const {
        const auto lead = static_cast<unsigned char>(character[0]);
        if (lead > ' ' && lead < 0x7F) return std::string(1, character[0]);
        std::uint32_t code = lead;
        if (!latin1_) {
            const auto [decoded, length] = decodeUtf8(character, 0);
            if (length == character.size()) code = decoded;
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
        return hex;
    }

private:
    bool latin1_;
    std::string_view written_;
    const ControllerLine* read_ = nullptr;
};

// The helpers below read a line as the controller reads it (readLine): no blank stands outside its
// comments, so a value follows its letter or sign at once, and a function's name stands right before its "[".

// An O word with its number or name and the keyword after it ("O100 sub", "O<wiersz> call"): the longest
// keyword of the controller's (in either case) that follows; without one, the number or name alone.
std::string_view oWord(std::string_view line, const GCode::Word& word) {
    static constexpr std::string_view keywords[] = {"sub",    "endsub", "call",   "do",     "while",  "endwhile",
                                                    "if",     "elseif", "else",   "endif",  "break",  "continue",
                                                    "return", "repeat", "endrepeat"};
    const size_t start = static_cast<size_t>(word.text.data() - line.data());
    size_t end = start + word.text.size();
    if (end < line.size() && line[end] == '<') end = std::min(line.find('>', end), line.size() - 1) + 1;
    size_t longest = 0;
    for (const std::string_view keyword : keywords) {
        const std::string_view after = line.substr(end, keyword.size());
        if (keyword.size() > longest && after.size() == keyword.size() &&
            std::equal(after.begin(), after.end(), keyword.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            longest = keyword.size();
    }
    return line.substr(start, end + longest - start);
}

// What follows a word's letter in its line.
std::string_view afterLetter(std::string_view line, const GCode::Word& word) {
    return line.substr(static_cast<size_t>(word.text.data() - line.data()) + 1);
}

// An expression in brackets from its "[" to the matching "]" (to the line's end when it has none).
std::string_view bracketed(std::string_view text) {
    int depth = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '[') ++depth;
        if (text[k] == ']' && --depth == 0) return text.substr(0, k + 1);
    }
    return text;
}

// A parameter from its "#" as the line holds it, and what it is: "#<name>" to its ">" (to the line's end
// without one), "#[…]" to its "]", "#" and the digits after it; none after a "#" that starts none of them.
std::optional<std::pair<std::string_view, const Construct*>> parameterAt(std::string_view line, size_t at) {
    size_t end = at + 1;
    if (end == line.size()) return std::nullopt;
    if (line[end] == '<') {
        end = std::min(line.find('>', end), line.size() - 1) + 1;
        return std::pair(line.substr(at, end - at), &namedParameter);
    }
    if (line[end] == '[') return std::pair(line.substr(at, end - at + bracketed(line.substr(end)).size()), &numberedParameter);
    if (line[end] < '0' || line[end] > '9') return std::nullopt;
    while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.')) ++end;
    return std::pair(line.substr(at, end - at), &numberedParameter);
}

// The length of the name of a function the controller evaluates ("SIN", "ATAN", "EXISTS" ..., in either
// case) that ends right before `end`, the longest of them: "XSIN[" holds "SIN",
// "XASIN[" "ASIN"; 0 when no name ends there.
size_t functionNameBefore(std::string_view line, size_t end) {
    static constexpr std::string_view names[] = {"ABS", "ACOS", "ASIN", "ATAN", "BCD",   "BIN", "COS", "EXISTS",
                                                 "EXP", "FIX",  "FUP",  "LN",   "ROUND", "SIN", "SQRT", "TAN"};
    size_t longest = 0;
    for (const std::string_view name : names) {
        if (name.size() > end || name.size() <= longest) continue;
        const std::string_view text = line.substr(end - name.size(), name.size());
        if (std::equal(text.begin(), text.end(), name.begin(),
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            longest = name.size();
    }
    return longest;
}

// Where the expression of the bracket at `open` starts: at the name of its function when one stands before it.
size_t expressionStart(std::string_view line, size_t open) { return open - functionNameBefore(line, open); }

// Where the value after a word's letter or a sign starts: past a plus or minus sign.
size_t valueStart(std::string_view line, size_t afterLetter) {
    return afterLetter < line.size() && (line[afterLetter] == '-' || line[afterLetter] == '+') ? afterLetter + 1 : afterLetter;
}

// A sign that stands for a word ("@", "^", "$") with the value after it, as the line holds it: a number, an
// expression in brackets (its function's name before it) or a parameter; none when nothing after it makes a
// value, which the controller refuses as a number that does not read.
std::optional<std::string_view> signWord(std::string_view line, size_t at) {
    size_t end = valueStart(line, at + 1);
    if (end == line.size()) return std::nullopt;
    if (line[end] == '#') {
        const auto parameter = parameterAt(line, end);
        if (!parameter) return std::nullopt;
        end += parameter->first.size();
    } else if (line[end] == '[' || std::isalpha(static_cast<unsigned char>(line[end]))) {
        size_t open = end;
        while (open < line.size() && std::isalpha(static_cast<unsigned char>(line[open]))) ++open;
        if (open == line.size() || line[open] != '[' || expressionStart(line, open) != end) return std::nullopt;
        end = open + bracketed(line.substr(open)).size();
    } else {
        bool digit = false;
        for (; end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.' || line[end] == ','); ++end)
            digit = digit || line[end] != '.';
        if (!digit) return std::nullopt;
    }
    return line.substr(at, end - at);
}

// A whole number as the controller reads one (an M code, a tool number): within 0.0001 above a whole
// number, or more than 0.9999 above one (the next); none for any other number.
std::optional<double> wholeNumber(double value) {
    const double floor = std::floor(value), fraction = value - floor;
    if (fraction > 0.9999) return floor + 1;
    if (fraction > 0.0001) return std::nullopt;
    return floor;
}

// The code of a G or M word as the controller reads its number, or why it refuses the number: a G code
// in tenths (within 0.001 of a tenth, or more than 0.999 of one above it) from 0 to 99.9, an M code a
// whole number from 0 to 199. No controller takes another: one configured for it gives a meaning only to
// a code of these ranges that has none of its own.
std::variant<double, const char*> wordCode(char letter, double value) {
    if (letter == 'G') {
        const double tenths = value * 10, floor = std::floor(tenths), fraction = tenths - floor;
        if (fraction > 0.001 && fraction <= 0.999) return "kod G spoza zakresu 0–99,9 w dziesiątych";
        const double code = fraction > 0.999 ? floor + 1 : floor;
        if (code > 999) return "kod G spoza zakresu 0–99,9 w dziesiątych";
        if (code < 0) return "ujemny kod G";
        return code / 10;
    }
    const std::optional<double> code = wholeNumber(value);
    if (!code) return "kod M nie jest liczbą całkowitą";
    if (*code < 0) return "ujemny kod M";
    if (*code > 199) return "kod M większy niż 199";
    return *code;
}

// Whether the line holds a word that uses a spindle selected by "$": M3, M4, M5, M19, M51, G33, G33.1, G76,
// G95, G96 or G97.
bool selectsSpindleFor(const std::vector<GCode::Word>& found) {
    return std::any_of(found.begin(), found.end(), [](const GCode::Word& word) {
        if (!word.value) return false;
        const double v = *word.value;
        if (word.letter == 'M') return v == 3 || v == 4 || v == 5 || v == 19 || v == 51;
        return word.letter == 'G' && (v == 33 || v == 33.1 || v == 76 || v == 95 || v == 96 || v == 97);
    });
}

// A word no command of its line uses.
constexpr const char* unusedWord = "słowo bez polecenia, które go używa";

// Checks one line's words and what it holds outside them (the line as the controller reads it, without
// blanks), and gives its coordinate system word (G54 … G59.3), if it has one; system: the coordinate system
// the program's moves are in, once fixed. The numbers of its G and M words become their codes (wordCode).
//
// First what the comparison does not follow (Unfollowed): of several, the first kind, of one kind the first
// in the line. A parameter ("#1", "#<name>", "#[…]"), an expression in brackets (with the name of its
// function, "SIN[30]") and an O word that opens the line with the rest of it are one construct each: the
// letters in them are no words. Then what stops the reading of the line, the first in it as the controller
// reads from left to right: a word or a sign ("@", "^", "$") whose number does not read, a G or M code no
// controller takes, an O word that does not open the line, any other character outside words. Then what
// the controller stops at: a spindle selected ("$") where no word uses it, M72 (no state was saved: M70 and
// M73 are not followed), two G or M words of one group, more than four M words, a line number after other
// words or with a sign, a negative feed or spindle speed, a tool number that is not a whole number, E or L
// with no word that uses them, a letter twice. strays: where the line's characters outside its words and
// comments start (as GCode::words gives them).
std::optional<double> checkWords(const Source& source, std::size_t number, std::string_view line,
                                 std::vector<GCode::Word>& found, const std::vector<size_t>& strays,
                                 std::optional<double> system) {
    const auto at = [&line](const GCode::Word& word) { return static_cast<size_t>(word.text.data() - line.data()); };
    std::vector<std::pair<size_t, size_t>> spans;  // the bytes of parameters, expressions and O words
    const auto within = [&spans](size_t k) {
        return std::any_of(spans.begin(), spans.end(), [k](const auto& span) { return k >= span.first && k < span.second; });
    };
    struct Found {
        Unfollowed kind;
        size_t at;
        std::string message;
    };
    std::optional<Found> first;
    const auto offer = [&first](Unfollowed kind, size_t k, std::string message) {
        if (!first || std::pair(kind, k) < std::pair(first->kind, first->at)) first = Found{kind, k, std::move(message)};
    };
    const auto offerWord = [&](size_t k, const std::string& word, const Construct& construct) {
        offer(construct.kind, k, unsupported(number, word, construct.what).message());
    };
    // What stops the reading of the line, the first in it.
    std::optional<std::pair<size_t, CAMError>> stop;
    const auto offerStop = [&stop](size_t k, CAMError error) {
        if (!stop || k < stop->first) stop.emplace(k, std::move(error));
    };
    // A character outside words that is none of the constructs.
    const auto refuseCharacter = [&](size_t k) {
        offerStop(k, CAMError("Linia " + std::to_string(number) + ": znak „" + source.characterName(characterAt(line, k)) +
                              "” — sterownik nie wykona tego wiersza."));
    };

    // Parameters and brackets, then O words outside them, then what each bracket stands for.
    std::vector<size_t> brackets;
    for (const size_t k : strays) {
        if (within(k)) continue;
        if (line[k] == '#') {
            if (const auto parameter = parameterAt(line, k)) {
                spans.emplace_back(k, k + parameter->first.size());
                offerWord(k, source.shown(parameter->first), *parameter->second);
            }
        } else if (line[k] == '[') {
            // The letters of a function's name before it are no words.
            spans.emplace_back(expressionStart(line, k), k + bracketed(line.substr(k)).size());
            brackets.push_back(k);
        }
    }
    // An O word opens its line, after a line number at most, and the rest of the line is its own; the
    // controller reads no O word elsewhere.
    const size_t opening = !found.empty() && found[0].letter == 'N' ? 1 : 0;
    for (size_t k = 0; k < found.size(); ++k) {
        const GCode::Word& word = found[k];
        if (word.letter != 'O' || within(at(word))) continue;
        if (k != opening) {
            offerStop(at(word), refusedLine(number, source.named(oWord(line, word)), "słowo O nie na początku wiersza"));
            continue;
        }
        spans.emplace_back(at(word), line.size());
        offerWord(at(word), source.named(oWord(line, word)), flow);
    }
    for (const size_t k : brackets) {
        const size_t start = expressionStart(line, k), end = k + bracketed(line.substr(k)).size();
        size_t before = start == 0 ? std::string_view::npos : start - 1;
        if (before == std::string_view::npos || within(before)) {
            if (before == std::string_view::npos) refuseCharacter(k);
            continue;
        }
        // A plus or minus sign before it belongs to the value it stands for.
        if (line[before] == '-' || line[before] == '+')
            before = before == 0 ? std::string_view::npos : before - 1;
        // In place of a word's number, named with its letter or sign; the value given to a parameter; else
        // the controller does not read it.
        const auto word = std::find_if(found.begin(), found.end(), [&](const GCode::Word& w) {
            return !w.value && !within(at(w)) && valueStart(line, at(w) + 1) == start;
        });
        if (word != found.end()) {
            const size_t value = at(*word) + 1;
            offerWord(at(*word), std::string(1, word->letter) + source.shown(line.substr(value, end - value)), expression);
        } else if (before != std::string_view::npos && (line[before] == '@' || line[before] == '^' || line[before] == '$')) {
            offerWord(before, source.shown(line.substr(before, end - before)), expression);
        } else if (before != std::string_view::npos && line[before] == '=') {
            offerWord(start, source.shown(line.substr(start, end - start)), expression);
        } else {
            refuseCharacter(k);
        }
    }

    // The other characters outside words. A sign without a value does not read as a number; a spindle
    // selected where no word uses it the controller refuses.
    std::optional<std::string_view> unusedSpindle;
    for (const size_t k : strays) {
        if (within(k)) continue;
        const char c = line[k];
        if (c == '@' || c == '^' || c == '$') {
            const std::optional<std::string_view> sign = signWord(line, k);
            if (sign) spans.emplace_back(k, k + sign->size());  // its number is no stray
            if (!sign) {
                offerStop(k, badNumber(number));
            } else if (c != '$') {
                offerWord(k, source.shown(*sign), polarCoordinates);
            } else if (selectsSpindleFor(found)) {
                offerWord(k, source.shown(*sign), spindleSelection);
            } else {
                unusedSpindle = unusedSpindle.value_or(*sign);
            }
        } else if (c == '/' && k == 0) {
            offerWord(k, "/", blockDelete);
        } else {
            refuseCharacter(k);  // a "/" after the line's start, a "#" that starts no parameter, ...
        }
    }

    // The words. What the controller knows of each G and M word is looked up once, here.
    std::optional<double> systemWord;
    std::vector<const KnownWord*> knownOf(found.size());
    std::vector<std::optional<double>> codes(found.size());
    for (size_t k = 0; k < found.size(); ++k) {
        const GCode::Word& word = found[k];
        if (within(at(word))) continue;
        if (!word.value) {
            if (word.letter != 'O') offerStop(at(word), badNumber(number));
            continue;
        }
        if (word.letter == 'G' || word.letter == 'M') {
            const std::variant<double, const char*> code = wordCode(word.letter, *word.value);
            if (const char* const* refusal = std::get_if<const char*>(&code)) {
                offerStop(at(word), refusedLine(number, source.named(word.text), *refusal));
                continue;
            }
            codes[k] = std::get<double>(code);
        }
        const double value = codes[k].value_or(*word.value);
        if (word.letter == 'G' || word.letter == 'M') {
            const KnownWord* facts = knownOf[k] = word.letter == 'G' ? known(gWords, value) : known(mWords, value);
            const bool userM = word.letter == 'M' && value >= 100 && value <= 199 && value == std::floor(value);
            if (facts && facts->unfollowed) offerWord(at(word), wordName(word.letter, value), *facts->unfollowed);
            if (userM) offerWord(at(word), wordName(word.letter, value), userCommand);
            // A controller configured for it may run a word no controller knows of itself.
            if (!facts && !userM && !(word.letter == 'M' && value == 72))
                offerWord(at(word), wordName(word.letter, value), unknownWord);
            if (word.letter == 'G' && facts && facts->group == coordinateSystems) {
                systemWord = value;
                if (system.value_or(value) != value) offerWord(at(word), wordName(word.letter, value), systemChange);
            }
        } else if (const Construct* construct = otherLetter(word.letter)) {
            offerWord(at(word), source.named(word.text), *construct);
        }
    }
    if (first) throw CAMError(first->message);

    // What the controller stops at.
    if (stop) throw stop->second;
    for (size_t k = 0; k < found.size(); ++k)
        if (codes[k]) found[k].value = codes[k];
    if (unusedSpindle) throw refusedLine(number, source.shown(*unusedSpindle), unusedWord);
    // The G and M word of each group, and the first word of each other letter, the line has shown so far.
    constexpr size_t groups = 16;
    std::optional<double> groupWord[2][groups];
    std::uint32_t lettersSeen = 0;
    const GCode::Word* letterWord[26] = {};
    std::string mList;
    int mCount = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        const GCode::Word& word = found[k];
        if (within(at(word))) continue;  // the letters of a bracket the controller does not read
        if (word.letter == 'G' || word.letter == 'M') {
            const bool g = word.letter == 'G';
            if (!g && *word.value == 72)
                throw refusedLine(number, wordName(word.letter, *word.value), "przywrócenie stanu modalnego, którego nie zapisano");
            const KnownWord* facts = knownOf[k];
            QV_ASSERT(facts);
            std::optional<double>& earlier = groupWord[g ? 0 : 1][static_cast<size_t>(facts->group)];
            if (earlier)
                throw refusedLine(number, wordName(word.letter, *earlier) + ", " + wordName(word.letter, *word.value),
                                  "dwa słowa z jednej grupy");
            earlier = *word.value;
            if (!g) {
                mList += (mList.empty() ? "" : ", ") + wordName(word.letter, *word.value);
                if (++mCount > mostMWords) throw refusedLine(number, mList, "więcej niż cztery słowa M");
            }
            continue;
        }
        if (word.letter == 'O') continue;  // refused above as a character
        if (word.letter == 'N' && k > 0) throw refusedLine(number, source.named(word.text), "numer wiersza nie na początku");
        if (word.letter == 'N' && (afterLetter(line, word)[0] == '-' || afterLetter(line, word)[0] == '+'))
            throw refusedLine(number, source.named(word.text), "numer wiersza ze znakiem");
        if (word.letter == 'F' && *word.value < 0) throw refusedLine(number, source.named(word.text), "ujemny posuw");
        if (word.letter == 'S' && *word.value < 0) throw refusedLine(number, source.named(word.text), "ujemne obroty wrzeciona");
        if (word.letter == 'T' && (*word.value < 0 || !wholeNumber(*word.value)))
            throw refusedLine(number, source.named(word.text), "numer narzędzia nie jest liczbą całkowitą nieujemną");
        if (word.letter == 'E' || word.letter == 'L') throw refusedLine(number, source.named(word.text), unusedWord);
        const int index = word.letter - 'A';
        const std::uint32_t bit = std::uint32_t{1} << index;
        if (lettersSeen & bit)
            throw refusedLine(number, source.named(letterWord[index]->text) + ", " + source.named(word.text), "ta sama litera dwa razy");
        lettersSeen |= bit;
        letterWord[index] = &word;
    }
    return systemWord;
}

// The cutting moves of a program kept near its lowest point: a move that ends up more than ncZTolerance
// above the lowest point is dropped when the kept list has doubled since it was last thinned, and at the end.
class LevelKeeper {
public:
    LevelKeeper(NCPath& path, size_t cap) : path_(path), cap_(cap) {}

    void keep(const NCMove& move) {
        path_.minZ = std::min(path_.minZ, move.low);
        if (move.low > path_.minZ + ncZTolerance) return;
        path_.deepest.push_back(move);
        if (path_.deepest.size() > thinAt_) thin();
    }

    void thin() {
        const double top = path_.minZ + ncZTolerance;
        std::erase_if(path_.deepest, [top](const NCMove& move) { return move.low > top; });
        if (path_.deepest.size() > cap_) throw CAMError(tooLongNCMessage(cap_));
        thinAt_ = std::max<size_t>(2 * path_.deepest.size(), 1024);
    }

private:
    NCPath& path_;
    size_t cap_;
    size_t thinAt_ = 1024;
};

// The comparison's tolerance of an arc's end off its circle: the controller runs an arc whose end radius
// differs from its start radius by at most this many mm, or by at most 0.001 of the larger radius.
double endTolerance(double unit) { return (unit == 1 ? 0.02 : 0.002 * unit) * std::numbers::sqrt2; }

}  // namespace

std::string tooLongNCMessage(size_t maxLevelPieces) {
    // The count in groups of three digits: "2 000 000".
    std::string digits = std::to_string(maxLevelPieces), count;
    for (size_t k = 0; k < digits.size(); ++k) count += (k > 0 && (digits.size() - k) % 3 == 0 ? " " : "") + std::string(1, digits[k]);
    return "Program G-code jest za długi do porównania (limit ruchów na najniższym poziomie: " + count + ").";
}

NCPath parseNC(std::string_view text, const NCReadOptions& options) {
    Source source(options.latin1);
    NCPath path;
    LevelKeeper keeper(path, options.maxLevelPieces);
    V current(0, 0, 0);
    GCode::Modes modes;  // no motion until a line selects one, as a controller starts
    std::optional<double> system;  // the coordinate system the moves are in, fixed by the first of them
    double feed = 0;               // the last F since the feed mode was set; a cut without one does not run
    double feedMode = 94;          // G93 (every cut carries its own F), G94 (per minute), G95 (per revolution)
    double spindle = 0;            // the last S; a feed per revolution needs one
    bool started = false, opened = false, ended = false;
    std::vector<GCode::Word> found;
    std::vector<size_t> strays;
    std::optional<GCode::CommentFault> comment;
    std::vector<NCMove> pieces;
    Lines lines(text);
    ControllerLine read;
    for (NumberedLine numbered; !ended && lines.next(numbered);) {
        const std::size_t number = numbered.number;  // a plain copy: lambdas capture no structured bindings
        if (numbered.tooLong)
            throw CAMError("Linia " + std::to_string(number) + ": wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza.");
        readLine(numbered.text, read);
        source.setLine(numbered.text, read);
        const std::string_view line = read.text;
        if (line.empty()) continue;
        // A lone "%" (blanks around it are not read) opens the program as its first line that is not blank,
        // and then closes it.
        const bool first = !std::exchange(started, true);
        if (line == "%") {
            if (first) {
                opened = true;
                continue;
            }
            if (!opened) throw refusedLine(number, "%", "znak procentu, który nie otwiera ani nie zamyka programu");
            ended = true;
            break;
        }
        GCode::words(line, found, nullptr, &comment, &strays);
        if (comment)
            throw refusedLine(number, source.shown(comment->text), comment->open ? "komentarz bez nawiasu zamykającego" : "komentarz w komentarzu");
        const std::optional<double> systemWord = checkWords(source, number, line, found, strays, system);
        if (found.empty()) continue;
        for (const GCode::Word& word : found)
            if (word.letter == 'M' && (*word.value == 2 || *word.value == 30)) ended = true;  // after this line
        // The line's modes hold for its own coordinates, wherever they stand in it.
        std::optional<int> motionWord;
        bool dwell = false, blending = false;
        for (const GCode::Word& word : found) {
            if (word.letter != 'G') continue;
            const double g = *word.value;
            if (systemWord == g) system = g;  // checkWords refuses a change of it
            if (g == 80) modes.motion = -1;
            if (g >= 0 && g <= 3) motionWord = static_cast<int>(g);
            dwell = dwell || g == 4;
            blending = blending || g == 64;
            if (g == 93 || g == 94 || g == 95) feedMode = g, feed = 0;  // a feed mode word clears the feed
            modes.apply(g);
        }
        bool feedWord = false;
        const GCode::Word* dwellTime = nullptr;
        for (const GCode::Word& word : found) {
            if (word.letter == 'F') feed = *word.value, feedWord = true;
            if (word.letter == 'S') spindle = *word.value;
            if (word.letter == 'P') dwellTime = &word;
        }
        if (dwell && !dwellTime) throw refusedLine(number, "G4", "postój bez czasu P");
        if (dwell && *dwellTime->value < 0) throw refusedLine(number, source.named(dwellTime->text), "ujemny czas postoju");
        V target = current;
        double centreWords[3] = {0, 0, 0};  // I, J, K
        const GCode::Word* centreWord[3] = {nullptr, nullptr, nullptr};
        const GCode::Word* radiusWord = nullptr;
        const GCode::Word* positionWord = nullptr;
        double R = 0;
        for (const GCode::Word& word : found) {
            if (std::string_view("XYZIJKR").find(word.letter) == std::string_view::npos) continue;
            const double mm = *word.value * modes.unit;
            if (!(std::fabs(mm) <= maxNCCoordinate)) throw unsupported(number, source.named(word.text), beyondMachine.what);
            switch (word.letter) {
                case 'X': target.x = modes.incremental ? target.x + mm : mm; break;
                case 'Y': target.y = modes.incremental ? target.y + mm : mm; break;
                case 'Z': target.z = modes.incremental ? target.z + mm : mm; break;
                case 'R': R = mm, radiusWord = &word; break;
                default: centreWords[word.letter - 'I'] = mm, centreWord[word.letter - 'I'] = &word; break;
            }
            if (word.letter == 'X' || word.letter == 'Y' || word.letter == 'Z') {
                positionWord = positionWord ? positionWord : &word;
                if (!(std::fabs(target.x) <= maxNCCoordinate && std::fabs(target.y) <= maxNCCoordinate &&
                      std::fabs(target.z) <= maxNCCoordinate))
                    throw unsupported(number, source.named(word.text), beyondMachine.what);
            }
        }

        const int motion = modes.motion;
        const bool arc = motion == 2 || motion == 3;
        const GCode::Word* arcWord = radiusWord;
        for (const GCode::Word* word : centreWord) arcWord = arcWord ? arcWord : word;
        // A line moves when it holds a position, names its motion, or gives an arc its centre or radius
        // (an arc without a position is a whole circle). The P of a line that moves on an arc is the arc's
        // count of turns, unless G4 takes it: G4 and G2 or G3 on one line both want it.
        const bool moves = positionWord || motionWord || arcWord;
        if (dwell && (motionWord == 2 || motionWord == 3))
            throw refusedLine(number, "G4, G" + std::to_string(*motionWord), "postój i łuk w jednym wierszu: oba używają słowa P");
        const GCode::Word* turnsWord = nullptr;
        // Words that no command of their line uses stop a controller.
        if (positionWord && motion < 0) throw refusedLine(number, source.named(positionWord->text), unusedWord);
        if (arcWord && !arc) throw refusedLine(number, source.named(arcWord->text), unusedWord);
        for (const GCode::Word& word : found) {
            if (word.letter == 'P' && arc && moves && !dwell) turnsWord = &word;
            else if ((word.letter == 'P' && !dwell && !blending) || (word.letter == 'Q' && !blending))
                throw refusedLine(number, source.named(word.text), unusedWord);
        }
        if (!moves) continue;
        if (motion < 0) continue;
        if (!system) system = 54;
        if (motion >= 1 && (!(feed > 0) || (feedMode == 93 && !feedWord)))
            throw refusedLine(number, "G" + std::to_string(motion), "ruch bez posuwu F");
        if (motion >= 1 && feedMode == 95 && !(spindle > 0))
            throw refusedLine(number, "G" + std::to_string(motion), "posuw na obrót bez obrotów S");

        if (motion == 1) {
            ++path.lines;
            keeper.keep(lineMove(current, target));
        } else if (arc) {
            const std::optional<PlaneAxes> plane = planeAxes(modes.plane);
            if (!plane)
                throw CAMError("Łuk w płaszczyźnie G" + ncNumber(modes.plane) + " w wierszu " + std::to_string(number) +
                               ": porównanie czyta łuki tylko w płaszczyznach G17, G18 i G19.");
            const std::string arcName = "G" + std::to_string(motion);
            if (const GCode::Word* along = centreWord[plane->w])
                throw refusedLine(number, source.named(along->text), "słowo spoza płaszczyzny łuku");
            if (!arcWord) throw refusedLine(number, arcName, "łuk bez R, I, J i K");
            if (radiusWord && (centreWord[0] || centreWord[1] || centreWord[2]))
                throw refusedLine(number, arcName, "R razem z I, J lub K");
            // The controller takes a count of turns within 0.001 of a whole number.
            double turns = 1;
            if (turnsWord) {
                turns = std::round(*turnsWord->value);
                if (std::fabs(*turnsWord->value - turns) > 0.001)
                    throw refusedLine(number, source.named(turnsWord->text), "liczba obrotów łuku nie jest liczbą całkowitą");
                if (turns < 1) throw refusedLine(number, source.named(turnsWord->text), "liczba obrotów łuku mniejsza niż 1");
                if (turns > mostArcTurns) throw unsupported(number, source.named(turnsWord->text), arcTurns.what);
            }
            ++path.arcs;
            // The arc in its plane, on its axes u and v.
            const int u = plane->u, v = plane->v;
            const double u0 = coordinate(current, u), v0 = coordinate(current, v), u1 = coordinate(target, u),
                         v1 = coordinate(target, v);
            double cu = 0, cv = 0;
            if (radiusWord) {
                const double du = u1 - u0, dv = v1 - v0;
                const double chord = std::hypot(du, dv);
                if (chord <= arcTolerance) throw refusedLine(number, arcName, "koniec łuku R w jego początku");
                if (chord / 2 - std::fabs(R) > radiusShortfall)
                    throw refusedLine(number, source.named(radiusWord->text), "promień za mały, by dojść do punktu końcowego");
                const double h = std::sqrt(std::max(0.0, R * R - chord * chord / 4));
                const double side = (motion == 3) == (R > 0) ? 1 : -1;
                cu = (u0 + u1) / 2 - dv / chord * h * side;
                cv = (v0 + v1) / 2 + du / chord * h * side;
            } else if (modes.absoluteCentres) {
                cu = centreWords[u], cv = centreWords[v];
            } else {
                cu = u0 + centreWords[u], cv = v0 + centreWords[v];
            }
            const double r0 = std::hypot(u0 - cu, v0 - cv), r1 = std::hypot(u1 - cu, v1 - cv);
            if (!radiusWord) {
                if (std::min(r0, r1) < smallestRadius) throw refusedLine(number, arcName, "łuk o promieniu 0");
                const double off = std::fabs(r1 - r0);
                if (off > endTolerance(modes.unit) && off > 0.001 * std::max(r0, r1))
                    throw refusedLine(number, arcName, "koniec łuku poza jego okręgiem");
            }
            const ArcMove move{modes.plane == 17 ? 17 : modes.plane == 18 ? 18 : 19, current, target, cu, cv, motion == 3};
            forEachTurn(move, static_cast<long long>(turns), [&](const ArcMove& turn) {
                arcPieces(turn, pieces);
                for (const NCMove& piece : pieces) keeper.keep(piece);
            });
        }
        current = target;
    }
    if (!ended) throw CAMError("Program nie ma końca (M2, M30 ani zamykającego „%”) — sterownik go nie wykona.");
    keeper.thin();
    return path;
}

RoundTripReport compareNC(const NCText& a, const NCText& b) {
    auto parsed = [](const NCText& side) {
        try {
            return parseNC(side.text, {.latin1 = side.latin1});
        } catch (const CAMError& error) {
            if (side.name.empty()) throw;
            throw CAMError(fileMessage(side.name, error.message()));
        }
    };
    const NCPath A = parsed(a), B = parsed(b);
    RoundTripReport report;
    const bool cutsA = A.lines + A.arcs > 0, cutsB = B.lines + B.arcs > 0;
    if (!cutsA && !cutsB) throw CAMError("Żaden z programów nie ma ruchów skrawania — nie ma czego porównać.");
    if (!cutsA || !cutsB) {
        report.warn("Brak ruchów skrawania w jednym z plików");
        return report;
    }
    report.info(Loc::counted("Quorvane: %@ G1, {%@ łuk|%@ łuki|%@ łuków|%@ łuku} · CamBam: %@ G1, {%@ łuk|%@ łuki|%@ łuków|%@ łuku}",
                             {std::to_string(A.lines), std::to_string(A.arcs), std::to_string(B.lines), std::to_string(B.arcs)}));
    const bool sameDepth = std::fabs(A.minZ - B.minZ) < ncZTolerance;
    if (sameDepth) {
        report.ok("Najniższe Z: " + drawingNumber(A.minZ) + " mm");
    } else {
        report.warn("Najniższe Z różne: " + drawingNumber(A.minZ) + " / " + drawingNumber(B.minZ) + " mm");
    }
    // One depth is one level for both: the cuts within the tolerance above the lower of the two.
    const double floorA = sameDepth ? std::min(A.minZ, B.minZ) : A.minZ, floorB = sameDepth ? floorA : B.minZ;
    auto level = [](const NCPath& path, double floor, const NCText& side) {
        try {
            return levelPieces(path, floor + ncZTolerance);
        } catch (const CAMError& error) {
            if (side.name.empty()) throw;
            throw CAMError(fileMessage(side.name, error.message()));
        }
    };
    const double d = levelDistance(level(A, floorA, a), level(B, floorB, b));
    if (d <= 0.02) {
        report.ok("Ścieżki na dnie pokrywają się (odchyłka " + drawingNumber(d) + " mm)");
    } else if (d <= 0.2) {
        report.warn("Ścieżki na dnie różnią się o " + drawingNumber(d) + " mm (np. inne wejścia, mostki lub dogbone)");
    } else {
        report.warn("Ścieżki na dnie różnią się o " + drawingNumber(d) +
                    " mm — sprawdź średnicę narzędzia, stronę profilu i naddatki");
    }
    return report;
}

RoundTripReport compareNC(std::string_view a, std::string_view b) { return compareNC(NCText{a}, NCText{b}); }

}  // namespace qv::RoundTrip
