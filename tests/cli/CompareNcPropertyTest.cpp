// Property check of --compare-nc against LinuxCNC's interpreter rs274: random programs (lines, rapids and
// arcs in G17, G18 and G19) written plainly and rewritten so that they cut the same (moves and arcs split,
// R for I J K, G91, G90.1, inches to twelve decimals, comments, N words, CR LF, lower case, a "%" frame)
// compare the same with a deviation of 0; a single word that deepens the cut, or moves a cut of the lowest
// level, compares different whenever rs274's own motions differ; a line rs274 refuses is refused.
//
// Needs `rs274` from Debian's linuxcnc-uspace; skipped, loudly, when it is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/CompareNcOracle.h"
#include "document/NumberText.h"

namespace qv {
namespace {

using test::Outcome;
using test::outcomeName;
constexpr double pi = std::numbers::pi;

// One move of a program, in absolute millimetres: a rapid (0), a line (1) or an arc (2 clockwise, 3
// counter-clockwise) in its plane round the centre (cu, cv) on the plane's first and second axes.
struct Step {
    int motion = 0;
    int plane = 17;
    V to;
    double cu = 0, cv = 0;
    bool whole = false;  // an arc back to its start
};

int firstAxis(int plane) { return plane == 17 ? 0 : plane == 18 ? 2 : 1; }
int secondAxis(int plane) { return plane == 17 ? 1 : plane == 18 ? 0 : 2; }
double& axis(V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }
double axis(const V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }

// A random program: slots and G17 arcs at the deepest level (Z-5), helices down to it, and arcs across the
// XY plane (G18, G19) whose bottoms reach Z-5 or stop above it, each entered by a rapid and a plunge.
std::vector<Step> randomProgram(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    auto grid = [&](double lo, double hi) { return lo + std::round(unit(random) * (hi - lo) * 2) / 2; };
    std::vector<Step> steps;
    V at(0, 0, 0);
    auto move = [&](int motion, V to) {
        steps.push_back({motion, 17, to});
        at = to;
    };
    auto arc = [&](int plane, double r, double startAngle, double sweep, double climb) {
        const int u = firstAxis(plane), v = secondAxis(plane), w = 3 - u - v;
        Step s{sweep > 0 ? 3 : 2, plane, at};
        s.cu = axis(at, u) - r * std::cos(startAngle), s.cv = axis(at, v) - r * std::sin(startAngle);
        s.whole = std::fabs(std::fabs(sweep) - 2 * pi) < 1e-12;
        if (!s.whole) {
            axis(s.to, u) = s.cu + r * std::cos(startAngle + sweep);
            axis(s.to, v) = s.cv + r * std::sin(startAngle + sweep);
        }
        axis(s.to, w) += climb;
        steps.push_back(s);
        at = s.to;
    };
    const int features = 2 + static_cast<int>(unit(random) * 3);
    for (int f = 0; f < features; ++f) {
        const int kind = f == 0 ? 0 : static_cast<int>(unit(random) * 3);
        move(0, V(at.x, at.y, 2));
        move(0, V(grid(0, 60), grid(0, 60), 2));
        if (kind == 0) {
            // A slot at the deepest level: lines and G17 arcs.
            move(1, V(at.x, at.y, -5));
            for (int k = 1 + static_cast<int>(unit(random) * 3); k > 0; --k) {
                if (unit(random) < 0.6) {
                    move(1, V(grid(0, 60), grid(0, 60), -5));
                } else {
                    const double sweep = (unit(random) < 0.2 ? 2 * pi : 0.4 + unit(random) * 5.4) * (unit(random) < 0.5 ? 1 : -1);
                    arc(17, 1 + unit(random) * 9, unit(random) * 2 * pi, sweep, 0);
                }
            }
        } else if (kind == 1) {
            // A helix down to the deepest level and a circle there.
            move(1, V(at.x, at.y, -4));
            const double r = 1 + unit(random) * 5, start = unit(random) * 2 * pi, turn = unit(random) < 0.5 ? 2 * pi : -2 * pi;
            arc(17, r, start, turn, -1);
            arc(17, r, start, turn, 0);
        } else {
            // An arc across the XY plane whose bottom lies at Z-5 or Z-4.5, from its start above the bottom.
            const int plane = unit(random) < 0.5 ? 18 : 19;
            const int u = firstAxis(plane), v = secondAxis(plane);
            const double r = 0.5 + unit(random) * 2, bottom = unit(random) < 0.5 ? -5 : -4.5;
            // Z is the first axis in G18 (bottom at angle π) and the second in G19 (bottom at −π/2).
            const double bottomAngle = plane == 18 ? pi : -pi / 2, start = bottomAngle + (0.3 + unit(random) * 1.2) * (unit(random) < 0.5 ? 1 : -1);
            V begin = at;
            const double centreZ = bottom + r;
            double centreOther = axis(at, plane == 18 ? v : u);
            (plane == 18 ? begin.z : begin.z) = centreZ + r * (plane == 18 ? std::cos(start) : std::sin(start));
            axis(begin, plane == 18 ? v : u) = centreOther + r * (plane == 18 ? std::sin(start) : std::cos(start));
            move(1, begin);
            const double toBottom = bottomAngle - start;
            const double sweep = unit(random) < 0.7 ? toBottom * (1.5 + unit(random)) : toBottom * 0.5;
            arc(plane, r, start, sweep, unit(random) < 0.3 ? unit(random) * 2 - 1 : 0);
        }
    }
    move(0, V(at.x, at.y, 2));
    return steps;
}

// How a program is written: the base form is millimetres, absolute, arc centres relative, I J K, moves
// whole, plain upper case with LF, ending with M2.
struct Style {
    bool inches = false, incremental = false, absoluteCentres = false, radius = false, split = false;
    bool decorated = false, percent = false, modal = false;
};

std::string number(double mm, const Style& style) {
    std::string text = formatFixed(style.inches ? mm / 25.4 : mm, 12);
    return text == "-0" ? "0" : text;
}

// The text of a program in a style. With split, every line and arc is cut in two at a point of its own.
std::string write(const std::vector<Step>& steps, const Style& style) {
    std::vector<std::string> lines;
    lines.push_back(std::string(style.inches ? "G20" : "G21") + (style.incremental ? " G91" : " G90") +
                    (style.absoluteCentres ? " G90.1" : " G91.1") + " G17 F" + (style.inches ? "4" : "100"));
    V at(0, 0, 0);
    int plane = 17;
    auto word = [&](char letter, double target, double from) {
        return std::string(1, letter) + number(style.incremental ? target - from : target, style);
    };
    auto position = [&](const V& to) {
        std::string out;
        const char letters[3] = {'X', 'Y', 'Z'};
        for (int i = 0; i < 3; ++i)
            if (!style.modal || axis(to, i) != axis(at, i)) out += " " + word(letters[i], axis(to, i), axis(at, i));
        return out;
    };
    auto emit = [&](const Step& s, const V& to) {
        std::string line;
        if (s.plane != plane) line += "G" + std::to_string(s.plane) + " ";
        plane = s.plane;
        line += "G" + std::to_string(s.motion);
        if (s.motion < 2) {
            line += position(to);
        } else {
            const int u = firstAxis(s.plane), v = secondAxis(s.plane);
            const double r = std::hypot(axis(at, u) - s.cu, axis(at, v) - s.cv);
            const double a0 = std::atan2(axis(at, v) - s.cv, axis(at, u) - s.cu), a1 = std::atan2(axis(to, v) - s.cv, axis(to, u) - s.cu);
            double sweep = a1 - a0;
            if (s.motion == 3) {
                while (sweep <= 1e-12) sweep += 2 * pi;
            } else {
                while (sweep >= -1e-12) sweep += -2 * pi;
            }
            const bool whole = std::hypot(axis(to, u) - axis(at, u), axis(to, v) - axis(at, v)) < 1e-9;
            if (whole) {
                const int w = 3 - u - v;
                const char letters[3] = {'X', 'Y', 'Z'};
                if (axis(to, w) != axis(at, w)) line += " " + word(letters[w], axis(to, w), axis(at, w));
            } else {
                line += position(to);
            }
            if (style.radius && !whole && std::fabs(std::fabs(sweep) - pi) > 0.05) {
                line += " R" + number(std::fabs(sweep) > pi ? -r : r, style);
            } else {
                const char centre[3] = {'I', 'J', 'K'};
                for (const int a : {u, v}) {
                    const double c = a == u ? s.cu : s.cv;
                    line += std::string(" ") + centre[a] + number(style.absoluteCentres ? c : c - axis(at, a), style);
                }
            }
        }
        lines.push_back(line);
        at = to;
    };
    for (const Step& s : steps) {
        if (!style.split || s.motion == 0) {
            emit(s, s.to);
            continue;
        }
        V middle;
        if (s.motion == 1) {
            middle = at + (s.to - at) * 0.37;
        } else {
            const int u = firstAxis(s.plane), v = secondAxis(s.plane), w = 3 - u - v;
            const double r = std::hypot(axis(at, u) - s.cu, axis(at, v) - s.cv);
            const double a0 = std::atan2(axis(at, v) - s.cv, axis(at, u) - s.cu), a1 = std::atan2(axis(s.to, v) - s.cv, axis(s.to, u) - s.cu);
            double sweep = s.whole ? (s.motion == 3 ? 2 * pi : -2 * pi) : a1 - a0;
            if (!s.whole && s.motion == 3) {
                while (sweep <= 1e-12) sweep += 2 * pi;
            } else if (!s.whole) {
                while (sweep >= -1e-12) sweep -= 2 * pi;
            }
            axis(middle, u) = s.cu + r * std::cos(a0 + sweep * 0.6);
            axis(middle, v) = s.cv + r * std::sin(a0 + sweep * 0.6);
            axis(middle, w) = axis(at, w) + (axis(s.to, w) - axis(at, w)) * 0.6;
        }
        emit(s, middle);
        emit(s, s.to);
    }
    std::string text = style.percent ? "%\n" : "";
    int n = 10;
    for (std::string line : lines) {
        if (style.decorated) {
            const size_t blank = std::min(line.find(' '), line.size());
            line = "N" + std::to_string(n) + " " + line.substr(0, blank) + " (c)" + line.substr(blank);
            n += 10;
            for (char& c : line)
                if (c >= 'A' && c <= 'Z' && (n / 10) % 2 == 0) c = static_cast<char>(c - 'A' + 'a');
        }
        text += line + (style.decorated ? "\r\n" : "\n");
    }
    return text + (style.percent ? "%\n" : "M2\n");
}

// Edits that rs274 refuses, put on a line of their own or after the words of a line.
const char* const refusedEdits[] = {
    "F-100", "S-100", "T1.5", "T-1", "N-5", "G4", "G4 P-1", "(note", "(a (b)", "%", "F1e3", "S1e3", "G4 P1e1",
    "F100.5.5", "F100,5", "F", "N", "M1 M3 M6 M8 M48", "X1 X2", "G0 G1", ")", "!", "M3 M4", "M7 M8", "P1", "Q1",
    "G2 X0.0000002 Y0 I0.0000001 J0", "G2 X9 Y0 R1", "E5", "G4 P", "X", "F0 G1 X1",
    "(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa)",
};

TEST(CompareNcProperty, RewritesCompareTheSameMutationsDifferAndRefusalsFollowLinuxCnc) {
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    test::TempFolder dir;
    std::mt19937 random(88031);
    std::uniform_real_distribution<double> unit(0, 1);
    int moved = 0, movedDiffer = 0, refusedByLinuxCnc = 0;
    for (int program = 0; program < 12; ++program) {
        SCOPED_TRACE(program);
        const std::vector<Step> steps = randomProgram(random);
        const std::string plain = write(steps, {});
        Style style;
        style.inches = unit(random) < 0.5, style.incremental = unit(random) < 0.5, style.absoluteCentres = unit(random) < 0.5;
        style.radius = unit(random) < 0.5, style.split = unit(random) < 0.5, style.decorated = unit(random) < 0.5;
        style.percent = unit(random) < 0.3, style.modal = unit(random) < 0.5;
        const std::string rewritten = write(steps, style);
        SCOPED_TRACE(plain + "\n--- rewritten ---\n" + rewritten);

        // The same cut: the same, with a deviation of 0, and rs274 runs both.
        std::string said;
        EXPECT_EQ(outcomeName(test::comparisonOutcome(plain, rewritten, said)), std::string("same")) << said;
        EXPECT_NE(said.find("(odchyłka 0 mm)"), std::string::npos) << said;
        const test::Rs274Run runPlain = test::runRs274(*rs274, dir.path(), "plain", plain);
        const test::Rs274Run runRewritten = test::runRs274(*rs274, dir.path(), "rewritten", rewritten);
        EXPECT_EQ(runPlain.status, 0) << runPlain.complaint;
        EXPECT_EQ(runRewritten.status, 0) << runRewritten.complaint;
        // rs274 lists inches to four decimals, 0.00254 mm: too coarse for the bottom of an arc or a helix
        // (0.0025 mm of depth moves the edge of their lowest level by some 0.1 mm).
        if (!style.inches) {
            EXPECT_EQ(outcomeName(test::rs274Outcome(runPlain, runRewritten)), std::string("same"))
                << runPlain.complaint << runRewritten.complaint;
        }

        // One word deeper: the lowest level changes, always.
        std::vector<Step> deeper = steps;
        for (Step& s : deeper)
            if (s.motion == 1 && s.to.z == -5) {
                s.to.z = -5.3;
                break;
            }
        EXPECT_EQ(outcomeName(test::comparisonOutcome(plain, write(deeper, {}), said)), std::string("differs")) << said;
        // One word of a cut at the lowest level moved 3 mm: different whenever rs274's motions differ, and
        // the same only when they are.
        std::vector<Step> shifted = steps;
        std::vector<size_t> level;
        // A line at the lowest level that no arc follows: its X is its end's alone, one word.
        for (size_t k = 1; k + 1 < steps.size(); ++k)
            if (steps[k].motion == 1 && steps[k].to.z == -5 && steps[k - 1].to.z == -5 && steps[k + 1].motion < 2)
                level.push_back(k);
        if (!level.empty()) {
            Step& s = shifted[level[static_cast<size_t>(unit(random) * static_cast<double>(level.size()))]];
            s.to.x += 3;
            const std::string other = write(shifted, {});
            const Outcome ours = test::comparisonOutcome(plain, other, said);
            const Outcome linuxcnc = test::rs274Outcome(runPlain, test::runRs274(*rs274, dir.path(), "moved", other));
            ++moved;
            movedDiffer += linuxcnc == Outcome::differs;
            if (linuxcnc == Outcome::differs) {
                EXPECT_EQ(outcomeName(ours), std::string("differs")) << said;
            }
            if (ours == Outcome::same) {
                EXPECT_EQ(outcomeName(linuxcnc), std::string("same"));
            }
        }

        // A refused edit, and a stray character, somewhere in the program: refused whenever rs274 refuses.
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = plain.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(plain.substr(start, end - start));
        for (int edit = 0; edit < 2; ++edit) {
            std::vector<std::string> edited = lines;
            const size_t at = 1 + static_cast<size_t>(unit(random) * static_cast<double>(edited.size() - 2));
            if (edit == 0) {
                const std::string bad = refusedEdits[static_cast<size_t>(unit(random) * std::size(refusedEdits))];
                if (unit(random) < 0.5) {
                    edited.insert(edited.begin() + static_cast<long>(at), bad);
                } else {
                    edited[at] += " " + bad;
                }
            } else {
                const size_t column = static_cast<size_t>(unit(random) * static_cast<double>(edited[at].size() + 1));
                edited[at].insert(column, 1, static_cast<char>(33 + static_cast<int>(unit(random) * 94)));
            }
            std::string text;
            for (const std::string& line : edited) text += line + "\n";
            SCOPED_TRACE(edited[at]);
            const test::Rs274Run run = test::runRs274(*rs274, dir.path(), "edited", text);
            if (run.status == 0) continue;
            ++refusedByLinuxCnc;
            EXPECT_EQ(outcomeName(test::comparisonOutcome(plain, text, said)), std::string("refused")) << run.complaint;
        }
    }
    // The checks were put to work: most moved cuts changed what rs274 cuts, most edits were refused.
    EXPECT_GE(moved, 6);
    EXPECT_GE(movedDiffer, moved / 2);
    EXPECT_GE(refusedByLinuxCnc, 10);
}

}  // namespace
}  // namespace qv
