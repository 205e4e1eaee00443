// G-code comparison: programs read as sampled cutting paths and compared at their lowest level.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/DrawingNumber.h"
#include "interchange/RoundTrip.h"
#include "nc/GCodeWords.h"
#include "platform/CAMError.h"

namespace qv::RoundTrip {

namespace {

constexpr double step = 0.05;  // mm of XY length between samples

// The number of steps of at most `step` along a length. A length that is a whole number of steps but for
// the rounding of its end points (20 mm given in inches and read back) takes that number, so that the same
// path in other units is sampled at the same points.
double samples(double length) { return std::ceil(length / step * (1 - 1e-12)); }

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
    GCode::Modes modes;
    modes.motion = 0;
    std::vector<GCode::Word> found;
    for (const auto& [number, line] : nonEmptyLines(text)) {
        GCode::words(line, found);
        if (found.empty()) continue;
        // A number that does not read, is not finite or lies beyond any machine gives no path to compare.
        auto refuse = [number] { return CAMError("Nieprawidłowa liczba w wierszu " + std::to_string(number) + "."); };
        // The line's modes hold for its own coordinates, wherever they stand in it.
        for (const GCode::Word& word : found) {
            if (word.letter != 'G') continue;
            if (!word.value) throw refuse();
            modes.apply(*word.value);
        }
        V target = current;
        double I = 0, J = 0, R = 0;
        bool hasR = false, moves = false;
        for (const GCode::Word& word : found) {
            if (std::string_view("XYZIJR").find(word.letter) == std::string_view::npos) continue;
            const double mm = word.value.value_or(NAN) * modes.unit;
            if (!(std::fabs(mm) <= maxNCCoordinate)) throw refuse();
            switch (word.letter) {
                case 'X': target.x = modes.incremental ? target.x + mm : mm, moves = true; break;
                case 'Y': target.y = modes.incremental ? target.y + mm : mm, moves = true; break;
                case 'Z': target.z = modes.incremental ? target.z + mm : mm, moves = true; break;
                case 'I': I = mm; break;
                case 'J': J = mm; break;
                default: R = mm, hasR = true; break;
            }
        }
        if (!(std::fabs(target.x) <= maxNCCoordinate && std::fabs(target.y) <= maxNCCoordinate &&
              std::fabs(target.z) <= maxNCCoordinate))
            throw refuse();
        if (!moves) continue;

        const int motion = modes.motion;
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
            } else if (modes.absoluteCentres) {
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
            const double n = std::max(2.0, samples(r * std::fabs(sweep)));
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
