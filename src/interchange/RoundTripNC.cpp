// G-code comparison: programs read as sampled cutting paths and compared at their lowest level.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "interchange/RoundTrip.h"
#include "nc/GCodeWords.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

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

// The axes of an arc's plane: the first and second across it, turning counter-clockwise from the first
// towards the second, and the one along it; G17 is XY, G18 ZX and G19 YZ (as their normals Z, Y and X
// see them).
struct PlaneAxes {
    int first, second, along;
    char firstCentre, secondCentre;  // the centre words of the first and second axis
};

std::optional<PlaneAxes> planeAxes(double plane) {
    if (plane == 17) return PlaneAxes{0, 1, 2, 'I', 'J'};
    if (plane == 18) return PlaneAxes{2, 0, 1, 'K', 'I'};
    if (plane == 19) return PlaneAxes{1, 2, 0, 'J', 'K'};
    return std::nullopt;
}

double& axis(V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }

}  // namespace

NCPath parseNC(std::string_view text, size_t maxPoints) {
    PathBuilder builder(maxPoints);
    NCPath& path = builder.path;
    V current(0, 0, 0);
    GCode::Modes modes;
    modes.motion = 0;
    GCode::ProgramEnd end;
    std::vector<GCode::Word> found;
    for (const NumberedLine& numbered : nonEmptyLines(text)) {
        const std::size_t number = numbered.number;  // a plain copy: lambdas capture no structured bindings
        const std::string_view line = numbered.text;
        GCode::words(line, found);
        if (end.before(line, found)) break;
        if (found.empty()) continue;
        // A number that does not read, is not finite or lies beyond any machine gives no path to compare.
        auto refuse = [number] { return CAMError("Nieprawidłowa liczba w wierszu " + std::to_string(number) + "."); };
        // The line's modes hold for its own coordinates, wherever they stand in it. An M word that does not
        // read might have ended the program.
        for (const GCode::Word& word : found) {
            if (word.letter != 'G' && word.letter != 'M') continue;
            if (!word.value) throw refuse();
            if (word.letter == 'G') modes.apply(*word.value);
        }
        V target = current;
        double centreWords[3] = {0, 0, 0};  // I, J, K
        double R = 0;
        bool hasR = false, moves = false;
        for (const GCode::Word& word : found) {
            if (std::string_view("XYZIJKR").find(word.letter) == std::string_view::npos) continue;
            const double mm = word.value.value_or(NAN) * modes.unit;
            if (!(std::fabs(mm) <= maxNCCoordinate)) throw refuse();
            switch (word.letter) {
                case 'X': target.x = modes.incremental ? target.x + mm : mm, moves = true; break;
                case 'Y': target.y = modes.incremental ? target.y + mm : mm, moves = true; break;
                case 'Z': target.z = modes.incremental ? target.z + mm : mm, moves = true; break;
                case 'I': centreWords[0] = mm; break;
                case 'J': centreWords[1] = mm; break;
                case 'K': centreWords[2] = mm; break;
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
            const std::optional<PlaneAxes> plane = planeAxes(modes.plane);
            if (!plane)
                throw CAMError("Łuk w płaszczyźnie G" + ncNumber(modes.plane) + " w wierszu " + std::to_string(number) +
                               ": porównanie czyta łuki tylko w płaszczyznach G17, G18 i G19.");
            ++path.arcs;
            // The arc in its plane: u along the first axis, v along the second; w along the plane's normal.
            const int u = plane->first, v = plane->second, w = plane->along;
            const double u0 = axis(current, u), v0 = axis(current, v), u1 = axis(target, u), v1 = axis(target, v);
            const double offsetU = centreWords[plane->firstCentre - 'I'], offsetV = centreWords[plane->secondCentre - 'I'];
            double cu = 0, cv = 0;
            if (hasR) {
                const double du = u1 - u0, dv = v1 - v0;
                const double chord = std::hypot(du, dv);
                const double h = std::sqrt(std::max(0.0, R * R - chord * chord / 4));
                const double L = std::max(chord, 1e-12);
                const double side = (motion == 3) == (R > 0) ? 1 : -1;
                cu = (u0 + u1) / 2 - dv / L * h * side;
                cv = (v0 + v1) / 2 + du / L * h * side;
            } else if (modes.absoluteCentres) {
                cu = offsetU, cv = offsetV;
            } else {
                cu = u0 + offsetU, cv = v0 + offsetV;
            }
            const double r = std::hypot(u0 - cu, v0 - cv);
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
