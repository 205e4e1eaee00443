// G-code comparison: programs read as sampled cutting paths and compared at their lowest level.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <utility>

#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "document/Utf8.h"
#include "interchange/RoundTrip.h"
#include "nc/GCodeWords.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv::RoundTrip {

namespace {

constexpr double step = 0.05;  // mm of XY length between samples
// mm: an arc whose start lies this close to its end (R) or its centre (I, J, K) has no circle to follow.
constexpr double arcTolerance = 1e-9;
// mm: how far an R arc's chord may reach beyond its diameter, and an arc's end beyond its circle, for a
// controller to still run it (LinuxCNC's interpreter allows more in both).
constexpr double radiusTolerance = 0.0005;
constexpr double endTolerance = 0.01;

// The number of steps of at most `step` along a length. A length that is a whole number of steps but for
// the rounding of its end points (20 mm given in inches and read back) takes that number, so that the same
// path in other units is sampled at the same points.
double samples(double length) { return std::ceil(length / step * (1 - 1e-12)); }

// One line of a program and its number as an editor shows it, from 1.
struct NumberedLine {
    std::size_t number;
    std::string_view text;
};

// The lines of a text one by one, split at LF, CR and CR LF, where a controller ends a line; empty lines
// are passed over. Any other character (a form feed, U+0085, U+2028) stays in its line: in a comment it is
// part of the comment.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // The next line that is not empty; false after the last.
    bool next(NumberedLine& line) {
        while (start_ < text_.size()) {
            size_t end = start_;
            while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
            line = {number_, text_.substr(start_, end - start_)};
            start_ = end == text_.size() ? end : end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
            ++number_;
            if (!line.text.empty()) return true;
        }
        return false;
    }

private:
    std::string_view text_;
    size_t start_ = 0, number_ = 1;
};

class PathBuilder {
public:
    explicit PathBuilder(size_t maxPoints) : maxPoints_(maxPoints) {}
    NCPath path;

    // Makes sure n more points fit the budget before any of them is made; refuses the program otherwise.
    void room(double n) {
        if (!(n <= static_cast<double>(maxPoints_ - path.cut.size())))
            throw CAMError("Program G-code jest za długi do porównania.");
    }

private:
    size_t maxPoints_;
};

// The axes of an arc's plane: the first and second across it, turning counter-clockwise from the first
// towards the second, and the one along it; G17 is XY, G18 ZX and G19 YZ (as their normals Z, Y and X
// see them). The centre word of an axis is I, J or K by its index.
struct PlaneAxes {
    int first, second, along;
};

std::optional<PlaneAxes> planeAxes(double plane) {
    if (plane == 17) return PlaneAxes{0, 1, 2};
    if (plane == 18) return PlaneAxes{2, 0, 1};
    if (plane == 19) return PlaneAxes{1, 2, 0};
    return std::nullopt;
}

double& axis(V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }

// A word a controller knows: the group of words of which a line may hold only one (0: the G words that act
// once), and, for a word the comparison cannot follow, what it does.
struct KnownWord {
    double value;
    int group;
    const char* unsupported = nullptr;
};

constexpr int coordinateSystems = 12;  // the group of G54 … G59.3

// The G words a controller knows. Motion, plane, distance, arc-centre and unit words are read; dwell, feed
// mode, path blending, spindle mode, return mode and the cancels of compensation and offsets leave the path
// alone; the rest would move or shift it in ways the comparison does not follow.
constexpr KnownWord gWords[] = {
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {80, 1}, {4, 0},
    {5, 1, "ruch po krzywej"}, {5.1, 1, "ruch po krzywej"}, {5.2, 1, "ruch po krzywej"}, {5.3, 1, "ruch po krzywej"},
    {33, 1, "cykl gwintowania"}, {33.1, 1, "cykl gwintowania"}, {76, 1, "cykl gwintowania"}, {84, 1, "cykl gwintowania"},
    {38.2, 1, "ruch pomiarowy"}, {38.3, 1, "ruch pomiarowy"}, {38.4, 1, "ruch pomiarowy"}, {38.5, 1, "ruch pomiarowy"},
    {73, 1, "cykl wiercenia"}, {81, 1, "cykl wiercenia"}, {82, 1, "cykl wiercenia"}, {83, 1, "cykl wiercenia"},
    {85, 1, "cykl wytaczania"}, {86, 1, "cykl wytaczania"}, {87, 1, "cykl wytaczania"}, {88, 1, "cykl wytaczania"},
    {89, 1, "cykl wytaczania"},
    {17, 2}, {18, 2}, {19, 2}, {17.1, 2}, {18.1, 2}, {19.1, 2}, {90, 3}, {91, 3}, {90.1, 4}, {91.1, 4},
    {93, 5}, {94, 5}, {95, 5}, {20, 6}, {21, 6},
    {40, 7}, {41, 7, "kompensacja promienia narzędzia"}, {41.1, 7, "kompensacja promienia narzędzia"},
    {42, 7, "kompensacja promienia narzędzia"}, {42.1, 7, "kompensacja promienia narzędzia"},
    {49, 8}, {43, 8, "korekcja długości narzędzia"}, {43.1, 8, "korekcja długości narzędzia"},
    {43.2, 8, "korekcja długości narzędzia"},
    {98, 10}, {99, 10},
    {54, coordinateSystems}, {55, coordinateSystems}, {56, coordinateSystems}, {57, coordinateSystems},
    {58, coordinateSystems}, {59, coordinateSystems}, {59.1, coordinateSystems}, {59.2, coordinateSystems},
    {59.3, coordinateSystems},
    {61, 13}, {61.1, 13}, {64, 13}, {96, 14}, {97, 14},
    {10, 0, "przesunięcie współrzędnych"}, {52, 0, "przesunięcie współrzędnych"}, {92, 0, "przesunięcie współrzędnych"},
    {92.1, 0, "przesunięcie współrzędnych"}, {92.2, 0, "przesunięcie współrzędnych"},
    {92.3, 0, "przesunięcie współrzędnych"},
    {28, 0, "ruch poza współrzędnymi programu"}, {28.1, 0, "ruch poza współrzędnymi programu"},
    {30, 0, "ruch poza współrzędnymi programu"}, {30.1, 0, "ruch poza współrzędnymi programu"},
    {53, 0, "ruch poza współrzędnymi programu"},
};

// The M words the comparison passes over (pauses, ends, spindle, tool change, coolant, overrides), and the
// subroutine calls it cannot follow.
constexpr KnownWord mWords[] = {
    {0, 4}, {1, 4}, {2, 4}, {30, 4}, {3, 7}, {4, 7}, {5, 7}, {6, 6}, {7, 8}, {8, 8}, {9, 8}, {48, 9}, {49, 9},
    {98, -1, "podprogram lub sterowanie przebiegiem"}, {99, -1, "podprogram lub sterowanie przebiegiem"},
};

// What the letters that carry no G, M, O, position, arc, dwell or blending word stand for; the rest (N, F,
// S, T) leave the path alone.
const char* otherLetter(char letter) {
    switch (letter) {
        case 'N': case 'F': case 'S': case 'T': return nullptr;
        case 'A': case 'B': case 'C': case 'U': case 'V': case 'W': return "oś dodatkowa";
        case 'D': return "kompensacja promienia narzędzia";
        case 'H': return "korekcja długości narzędzia";
        default: return "nieznane słowo";
    }
}

template <size_t N>
const KnownWord* known(const KnownWord (&table)[N], double value) {
    for (const KnownWord& word : table)
        if (word.value == value) return &word;
    return nullptr;
}

// The refusal of a word whose number does not read, is not finite or lies beyond any machine.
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

// A word as the messages name it: its letter in upper case and what follows as written.
std::string named(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// An O word with its number or name and the keyword after it ("O100 sub", "O<wiersz> call").
std::string oWord(std::string_view line, const GCode::Word& word) {
    size_t end = static_cast<size_t>(word.text.data() - line.data()) + word.text.size();
    if (end < line.size() && line[end] == '<') end = std::min(line.find('>', end), line.size() - 1) + 1;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
    const std::string_view whole = line.substr(static_cast<size_t>(word.text.data() - line.data()));
    std::string_view text = whole.substr(0, end - static_cast<size_t>(word.text.data() - line.data()));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return named(text);
}

// A character outside words as the messages name it: printable ASCII as it is, others as U+XXXX.
std::string characterName(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1 && lead > ' ' && lead < 0x7F) return std::string(character);
    const auto [decoded, length] = decodeUtf8(character, 0);
    const std::uint32_t code = length == character.size() ? decoded : lead;
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
    return hex;
}

// Refuses what a line holds outside words (a percent sign among words, block delete, parameters, a stray
// character) and the words the comparison does not follow, and the lines a controller stops at for the
// words alone: a letter twice, two G or M words of one group, a line number after other words. An O word that opens the line is refused as
// one first, whatever else the line holds; then a word whose number does not read.
// stray: the first character outside words, as GCode::words found it. Gives the line's coordinate system
// word (G54 … G59.3), if it has one.
std::optional<double> checkWords(std::size_t number, std::string_view line, const std::vector<GCode::Word>& found,
                const std::optional<std::string_view>& stray) {
    const char* const flow = "podprogram lub sterowanie przebiegiem";
    const size_t opening = !found.empty() && found[0].letter == 'N' ? 1 : 0;
    if (found.size() > opening && found[opening].letter == 'O') throw unsupported(number, oWord(line, found[opening]), flow);
    // A G or M word without a number might have been any word; a position without one goes nowhere.
    for (const GCode::Word& word : found)
        if (!word.value && std::string_view("GMXYZIJKR").find(word.letter) != std::string_view::npos) throw badNumber(number);
    if (stray && !(found.empty() && GCode::lonePercent(line))) {
        if (*stray == "/") throw unsupported(number, "/", "pomijanie bloku");
        if (*stray == "#") throw unsupported(number, "#", "parametr lub zmienna");
        throw CAMError("Linia " + std::to_string(number) + ": znak „" + characterName(*stray) +
                       "” — porównanie nie obsługuje tego znaku.");
    }
    // The G and M word of each group, and the first word of each other letter, the line has shown so far.
    constexpr size_t groups = 16;
    std::optional<double> groupWord[2][groups];
    std::uint32_t lettersSeen = 0;
    const GCode::Word* letterWord[26] = {};
    std::optional<double> system;
    for (size_t k = 0; k < found.size(); ++k) {
        const GCode::Word& word = found[k];
        if (word.letter == 'G' || word.letter == 'M') {
            const bool g = word.letter == 'G';
            const KnownWord* facts = g ? known(gWords, *word.value) : known(mWords, *word.value);
            auto name = [&word] { return std::string(1, word.letter) + ncNumber(*word.value); };
            if (!facts) throw unsupported(number, name(), "nieznane słowo");
            if (facts->unsupported) throw unsupported(number, name(), facts->unsupported);
            std::optional<double>& earlier = groupWord[g ? 0 : 1][static_cast<size_t>(facts->group)];
            if (earlier)
                throw refusedLine(number, std::string(1, word.letter) + ncNumber(*earlier) + ", " + name(),
                                  "dwa słowa z jednej grupy");
            earlier = *word.value;
            if (g && facts->group == coordinateSystems) system = *word.value;
            continue;
        }
        if (word.letter == 'O') throw unsupported(number, oWord(line, word), flow);
        if (word.letter == 'N' && k > 0) throw refusedLine(number, named(word.text), "numer wiersza nie na początku");
        if (std::string_view("XYZIJKRPQ").find(word.letter) == std::string_view::npos)
            if (const char* what = otherLetter(word.letter)) throw unsupported(number, named(word.text), what);
        const int index = word.letter - 'A';
        const std::uint32_t bit = std::uint32_t{1} << index;
        if (lettersSeen & bit)
            throw refusedLine(number, named(letterWord[index]->text) + ", " + named(word.text), "ta sama litera dwa razy");
        lettersSeen |= bit;
        letterWord[index] = &word;
    }
    return system;
}

}  // namespace

NCPath parseNC(std::string_view text, size_t maxPoints) {
    PathBuilder builder(maxPoints);
    NCPath& path = builder.path;
    V current(0, 0, 0);
    GCode::Modes modes;  // no motion until a line selects one, as a controller starts
    GCode::ProgramEnd end;
    std::optional<double> system;  // the coordinate system the moves are in, fixed by the first of them
    double feed = 0;               // the last F since the feed mode was set; a cut without one does not run
    double feedMode = 94;          // G93 (every cut carries its own F), G94 (per minute), G95 (per revolution)
    double spindle = 0;            // the last S; a feed per revolution needs one
    std::vector<GCode::Word> found;
    std::optional<std::string_view> stray;
    Lines lines(text);
    for (NumberedLine numbered; lines.next(numbered);) {
        const std::size_t number = numbered.number;  // a plain copy: lambdas capture no structured bindings
        const std::string_view line = numbered.text;
        GCode::words(line, found, &stray);
        if (end.before(line, found)) break;
        const std::optional<double> systemWord = checkWords(number, line, found, stray);
        if (found.empty()) continue;
        // A number that is not finite or lies beyond any machine gives no path to compare.
        auto refuse = [number] { return badNumber(number); };
        // The line's modes hold for its own coordinates, wherever they stand in it.
        std::optional<int> motionWord;
        bool dwell = false, blending = false;
        for (const GCode::Word& word : found) {
            if (word.letter != 'G') continue;
            const double g = *word.value;
            if (systemWord == g) {
                if (system.value_or(g) != g) throw unsupported(number, "G" + ncNumber(g), "zmiana układu współrzędnych");
                system = g;
            }
            if (g == 80) modes.motion = -1;
            if (g >= 0 && g <= 3) motionWord = static_cast<int>(g);
            dwell = dwell || g == 4;
            blending = blending || g == 64;
            if (g == 93 || g == 94 || g == 95) feedMode = g, feed = 0;  // a feed mode word clears the feed
            modes.apply(g);
        }
        bool feedWord = false;
        for (const GCode::Word& word : found) {
            if (word.letter == 'F' && word.value) feed = *word.value, feedWord = true;
            if (word.letter == 'S' && word.value) spindle = *word.value;
        }
        V target = current;
        double centreWords[3] = {0, 0, 0};  // I, J, K
        const GCode::Word* centreWord[3] = {nullptr, nullptr, nullptr};
        const GCode::Word* radiusWord = nullptr;
        const GCode::Word* positionWord = nullptr;
        double R = 0;
        for (const GCode::Word& word : found) {
            if (std::string_view("XYZIJKR").find(word.letter) == std::string_view::npos) continue;
            const double mm = word.value.value_or(NAN) * modes.unit;
            if (!(std::fabs(mm) <= maxNCCoordinate)) throw refuse();
            switch (word.letter) {
                case 'X': target.x = modes.incremental ? target.x + mm : mm; break;
                case 'Y': target.y = modes.incremental ? target.y + mm : mm; break;
                case 'Z': target.z = modes.incremental ? target.z + mm : mm; break;
                case 'R': R = mm, radiusWord = &word; break;
                default: centreWords[word.letter - 'I'] = mm, centreWord[word.letter - 'I'] = &word; break;
            }
            if (word.letter == 'X' || word.letter == 'Y' || word.letter == 'Z') positionWord = positionWord ? positionWord : &word;
        }
        if (!(std::fabs(target.x) <= maxNCCoordinate && std::fabs(target.y) <= maxNCCoordinate &&
              std::fabs(target.z) <= maxNCCoordinate))
            throw refuse();

        const int motion = modes.motion;
        const bool arc = motion == 2 || motion == 3;
        const GCode::Word* arcWord = radiusWord;
        for (const GCode::Word* word : centreWord) arcWord = arcWord ? arcWord : word;
        // Words that no command of their line uses stop a controller.
        const char* unused = "słowo bez polecenia, które go używa";
        if (positionWord && motion < 0) throw refusedLine(number, named(positionWord->text), unused);
        if (arcWord && !arc) throw refusedLine(number, named(arcWord->text), unused);
        for (const GCode::Word& word : found) {
            if (word.letter == 'P' && arc && !dwell && !blending) throw unsupported(number, named(word.text), "liczba obrotów łuku");
            if ((word.letter == 'P' && !dwell && !blending) || (word.letter == 'Q' && !blending))
                throw refusedLine(number, named(word.text), unused);
        }
        // A line moves when it holds a position, names its motion, or gives an arc its centre or radius
        // (an arc without a position is a whole circle).
        if (!positionWord && !motionWord && !arcWord) continue;
        if (motion < 0) continue;
        if (!system) system = 54;
        if (motion >= 1 && (!(feed > 0) || (feedMode == 93 && !feedWord)))
            throw refusedLine(number, "G" + std::to_string(motion), "ruch bez posuwu F");
        if (motion >= 1 && feedMode == 95 && !(spindle > 0))
            throw refusedLine(number, "G" + std::to_string(motion), "posuw na obrót bez obrotów S");

        if (motion == 1) {
            ++path.lines;
            const double n = std::max(1.0, samples(std::hypot(target.x - current.x, target.y - current.y)));
            builder.room(n);
            const auto count = static_cast<long long>(n);
            for (long long k = 1; k <= count; ++k) {
                const double t = static_cast<double>(k) / n;
                path.cut.emplace_back(current.x + (target.x - current.x) * t, current.y + (target.y - current.y) * t,
                                      current.z + (target.z - current.z) * t);
            }
        } else if (arc) {
            const std::optional<PlaneAxes> plane = planeAxes(modes.plane);
            if (!plane)
                throw CAMError("Łuk w płaszczyźnie G" + ncNumber(modes.plane) + " w wierszu " + std::to_string(number) +
                               ": porównanie czyta łuki tylko w płaszczyznach G17, G18 i G19.");
            const std::string arcName = "G" + std::to_string(motion);
            if (const GCode::Word* along = centreWord[plane->along])
                throw refusedLine(number, named(along->text), "słowo spoza płaszczyzny łuku");
            if (!arcWord) throw refusedLine(number, arcName, "łuk bez R, I, J i K");
            if (radiusWord && (centreWord[0] || centreWord[1] || centreWord[2]))
                throw refusedLine(number, arcName, "R razem z I, J lub K");
            ++path.arcs;
            // The arc in its plane: u along the first axis, v along the second; w along the plane's normal.
            const int u = plane->first, v = plane->second, w = plane->along;
            const double u0 = axis(current, u), v0 = axis(current, v), u1 = axis(target, u), v1 = axis(target, v);
            const double offsetU = centreWords[plane->first], offsetV = centreWords[plane->second];
            double cu = 0, cv = 0;
            if (radiusWord) {
                const double du = u1 - u0, dv = v1 - v0;
                const double chord = std::hypot(du, dv);
                if (chord <= arcTolerance) throw refusedLine(number, arcName, "koniec łuku R w jego początku");
                if (chord / 2 > std::fabs(R) + radiusTolerance)
                    throw refusedLine(number, named(radiusWord->text), "promień za mały, by dojść do punktu końcowego");
                const double h = std::sqrt(std::max(0.0, R * R - chord * chord / 4));
                const double side = (motion == 3) == (R > 0) ? 1 : -1;
                cu = (u0 + u1) / 2 - dv / chord * h * side;
                cv = (v0 + v1) / 2 + du / chord * h * side;
            } else if (modes.absoluteCentres) {
                cu = offsetU, cv = offsetV;
            } else {
                cu = u0 + offsetU, cv = v0 + offsetV;
            }
            const double r = std::hypot(u0 - cu, v0 - cv);
            if (!radiusWord) {
                if (r <= arcTolerance) throw refusedLine(number, arcName, "łuk o promieniu 0");
                if (std::fabs(std::hypot(u1 - cu, v1 - cv) - r) > endTolerance)
                    throw refusedLine(number, arcName, "koniec łuku poza jego okręgiem");
            }
            const double a0 = std::atan2(v0 - cv, u0 - cu);
            const double a1 = std::atan2(v1 - cv, u1 - cu);
            const double turn = 2 * std::numbers::pi;
            double sweep = a1 - a0;  // within (−2π, 2π), so each correction runs at most twice
            if (motion == 3) {
                while (sweep <= 1e-12) sweep += turn;
            } else {
                while (sweep >= -1e-12) sweep -= turn;
            }
            const double n = std::max(2.0, samples(r * std::fabs(sweep)));
            // Across the XY plane the arc rises and falls: its lowest point (where Z is lowest on the
            // circle, u at −r in G18, v at −r in G19) is a sample of its own when the arc passes it.
            std::optional<double> lowest;
            if (w != 2) {
                const double bottom = u == 2 ? std::numbers::pi : -std::numbers::pi / 2;
                for (int k = -2; k <= 2; ++k) {
                    const double t = (bottom + k * turn - a0) / sweep;
                    if (t > 0 && t < 1) lowest = t;
                }
            }
            builder.room(n + (lowest ? 1 : 0));
            const auto count = static_cast<long long>(n);
            auto sample = [&](double t) {
                const double a = a0 + sweep * t;
                V p;
                axis(p, u) = cu + r * std::cos(a);
                axis(p, v) = cv + r * std::sin(a);
                axis(p, w) = axis(current, w) + (axis(target, w) - axis(current, w)) * t;
                path.cut.push_back(p);
                if (w != 2) path.minZ = std::min(path.minZ, p.z);
            };
            for (long long k = 1; k <= count; ++k) {
                const double t = static_cast<double>(k) / n;
                if (lowest && *lowest < t) sample(*std::exchange(lowest, std::nullopt));
                sample(t);
            }
        }
        current = target;
        if (motion >= 1 && motion <= 3) path.minZ = std::min(path.minZ, target.z);
    }
    return path;
}

RoundTripReport compareNC(std::string_view a, std::string_view b) {
    const NCPath A = parseNC(a), B = parseNC(b);
    RoundTripReport report;
    if (A.cut.empty() && B.cut.empty()) throw CAMError("Żaden z programów nie ma ruchów skrawania — nie ma czego porównać.");
    if (A.cut.empty() || B.cut.empty()) {
        report.warn("Brak ruchów skrawania w jednym z plików");
        return report;
    }
    report.info(Loc::counted("Quorvane: %@ G1, {%@ łuk|%@ łuki|%@ łuków|%@ łuku} · CamBam: %@ G1, {%@ łuk|%@ łuki|%@ łuków|%@ łuku}",
                             {std::to_string(A.lines), std::to_string(A.arcs), std::to_string(B.lines), std::to_string(B.arcs)}));
    if (std::fabs(A.minZ - B.minZ) < 0.001) {
        report.ok("Najniższe Z: " + drawingNumber(A.minZ) + " mm");
    } else {
        report.warn("Najniższe Z różne: " + drawingNumber(A.minZ) + " / " + drawingNumber(B.minZ) + " mm");
    }
    auto bottom = [](const NCPath& path) {
        std::vector<V> out;
        for (const V& p : path.cut)
            if (std::fabs(p.z - path.minZ) <= 1e-6) out.emplace_back(p.x, p.y);
        return out;
    };
    const std::vector<V> bottomA = bottom(A), bottomB = bottom(B);
    if (bottomA.empty() || bottomB.empty()) return report;
    const double d = hausdorff(bottomA, bottomB);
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

}  // namespace qv::RoundTrip
