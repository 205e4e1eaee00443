// G-code comparison: programs read as sampled cutting paths and compared at their lowest level.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "interchange/RoundTrip.h"
#include "platform/CAMError.h"

namespace qv::RoundTrip {

namespace {

constexpr double step = 0.05;  // mm of XY length between samples

// One line of a program and its number as an editor shows it, from 1.
struct NumberedLine {
    std::size_t number;
    std::string_view text;
};

// Splits at LF, CR, CR LF, VT, FF and U+0085, U+2028, U+2029; empty lines are dropped.
std::vector<NumberedLine> nonEmptyLines(std::string_view text) {
    std::vector<NumberedLine> out;
    size_t start = 0, i = 0, number = 1;
    auto cut = [&](size_t end, size_t next) {
        if (end > start) out.push_back({number, text.substr(start, end - start)});
        ++number;
        start = i = next;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            cut(i, i + 2);
        } else if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            cut(i, i + 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, i + 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, i + 3);
        } else {
            ++i;
        }
    }
    if (text.size() > start) out.push_back({number, text.substr(start)});
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Word {
    char letter;
    double value;
};

// Every word: a capital letter, optional white space and a signed decimal number without exponent
// (digits with an optional point and fraction, or a point and digits). A number too long for a finite
// value, a letter without a number ("X", "XNAN", "XINF") and a number with an exponent ("X1E308", which is
// no X1 followed by an E word) read as not a number, so that the caller refuses a coordinate it cannot read.
void words(std::string_view line, std::vector<Word>& out) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char letter = line[i];
        if (letter < 'A' || letter > 'Z') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < line.size() && isSpace(line[j])) ++j;
        const size_t numberStart = j;
        if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
        size_t digits = j;
        if (j < line.size() && isDigit(line[j])) {
            while (j < line.size() && isDigit(line[j])) ++j;
            if (j < line.size() && line[j] == '.') ++j;
            while (j < line.size() && isDigit(line[j])) ++j;
        } else if (j + 1 < line.size() && line[j] == '.' && isDigit(line[j + 1])) {
            ++j;
            while (j < line.size() && isDigit(line[j])) ++j;
        }
        constexpr double unread = std::numeric_limits<double>::quiet_NaN();
        if (j == digits) {  // no number after this letter
            out.push_back({letter, unread});
            ++i;
            continue;
        }
        std::optional<double> value = parseDouble(line.substr(numberStart, j - numberStart));
        size_t exponent = j + 1;
        if (exponent < line.size() && (line[exponent] == '-' || line[exponent] == '+')) ++exponent;
        if (j < line.size() && line[j] == 'E' && exponent < line.size() && isDigit(line[exponent])) {
            while (exponent < line.size() && isDigit(line[exponent])) ++exponent;
            value.reset();
            j = exponent;
        }
        out.push_back({letter, value.value_or(unread)});
        i = j;
    }
}

class PathBuilder {
public:
    explicit PathBuilder(size_t maxPoints) : maxPoints_(maxPoints) {}
    NCPath path;

    // Makes sure n more points fit the budget; refuses the program otherwise.
    void room(double n) {
        if (!(n <= static_cast<double>(maxPoints_ - path.cut.size())))
            throw CAMError("Program G-code jest za długi do porównania.");
    }

private:
    size_t maxPoints_;
};

}  // namespace

NCPath parseNC(std::string_view text, size_t maxPoints) {
    PathBuilder builder(maxPoints);
    NCPath& path = builder.path;
    V current(0, 0, 0);
    int motion = 0;
    bool absoluteCentres = false;
    std::string line;
    std::vector<Word> found;
    for (const auto& [number, whole] : nonEmptyLines(text)) {
        std::string_view raw = whole.substr(0, whole.find('('));
        raw = raw.substr(0, raw.find(';'));
        line.assign(raw);
        for (char& c : line)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const bool absolute = line.find("G90.1") != std::string::npos;
        const bool incremental = line.find("G91.1") != std::string::npos;
        if (absolute) absoluteCentres = true;
        if (incremental) absoluteCentres = false;

        V target = current;
        double I = 0, J = 0, R = 0;
        bool hasR = false, moves = false;
        words(line, found);
        for (const Word& word : found) {
            // A coordinate that does not read, is not finite or lies beyond any machine has no path to compare.
            const bool coordinate = std::string_view("XYZIJR").find(word.letter) != std::string_view::npos;
            if (coordinate && !(std::fabs(word.value) <= maxNCCoordinate))
                throw CAMError("Nieprawidłowa liczba w wierszu " + std::to_string(number) + ".");
            switch (word.letter) {
                case 'G':
                    if (word.value == std::floor(word.value) && word.value >= 0 && word.value <= 3)
                        motion = static_cast<int>(word.value);
                    break;
                case 'X': target.x = word.value, moves = true; break;
                case 'Y': target.y = word.value, moves = true; break;
                case 'Z': target.z = word.value, moves = true; break;
                case 'I': I = word.value; break;
                case 'J': J = word.value; break;
                case 'R': R = word.value, hasR = true; break;
                default: break;
            }
        }
        if (!moves) continue;

        if (motion == 1) {
            ++path.lines;
            const double n = std::max(1.0, std::ceil(std::hypot(target.x - current.x, target.y - current.y) / step));
            builder.room(n);
            const auto count = static_cast<long long>(n);
            for (long long k = 1; k <= count; ++k) {
                const double t = static_cast<double>(k) / n;
                path.cut.emplace_back(current.x + (target.x - current.x) * t, current.y + (target.y - current.y) * t,
                                      current.z + (target.z - current.z) * t);
            }
        } else if (motion == 2 || motion == 3) {
            ++path.arcs;
            V centre;
            if (hasR) {
                const double dx = target.x - current.x, dy = target.y - current.y;
                const double chord = std::hypot(dx, dy);
                const double h = std::sqrt(std::max(0.0, R * R - chord * chord / 4));
                const double L = std::max(chord, 1e-12);
                const V mid((current.x + target.x) / 2, (current.y + target.y) / 2);
                const V normal(-dy / L, dx / L);
                const double side = (motion == 3) == (R > 0) ? 1 : -1;
                centre = V(mid.x + normal.x * h * side, mid.y + normal.y * h * side);
            } else if (absoluteCentres) {
                centre = V(I, J);
            } else {
                centre = V(current.x + I, current.y + J);
            }
            const double r = std::hypot(current.x - centre.x, current.y - centre.y);
            const double a0 = std::atan2(current.y - centre.y, current.x - centre.x);
            const double a1 = std::atan2(target.y - centre.y, target.x - centre.x);
            const double turn = 2 * std::numbers::pi;
            double sweep = a1 - a0;  // within (−2π, 2π), so each correction runs at most twice
            if (motion == 3) {
                while (sweep <= 1e-12) sweep += turn;
            } else {
                while (sweep >= -1e-12) sweep -= turn;
            }
            const double n = std::max(2.0, std::ceil(r * std::fabs(sweep) / step));
            builder.room(n);
            const auto count = static_cast<long long>(n);
            for (long long k = 1; k <= count; ++k) {
                const double t = static_cast<double>(k) / n;
                const double a = a0 + sweep * t;
                path.cut.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a),
                                      current.z + (target.z - current.z) * t);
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
    if (A.cut.empty() || B.cut.empty()) {
        report.warn("Brak ruchów skrawania w jednym z plików");
        return report;
    }
    report.info("Quorvane: " + std::to_string(A.lines) + " G1, " + std::to_string(A.arcs) + " łuków · CamBam: " +
                std::to_string(B.lines) + " G1, " + std::to_string(B.arcs) + " łuków");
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
