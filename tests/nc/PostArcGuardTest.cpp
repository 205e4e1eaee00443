// Written arcs stay acceptable to every controller after their numbers are rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/NumberText.h"
#include "nc/PostBlock.h"
#include "nc/PostProcessor.h"
#include "nc/SamplePrograms.h"

namespace qv {
namespace {

// Runs arcs through PostProcessor::apply, reads the written program back and measures the path it
// describes. The large test turns the text into one Group per arc with readCuts, then walks each
// group's elements in sample points and compares them with the intended arc, in millimetres and in
// inches. Positions read back are in the units written, so they are scaled to millimetres before
// they are compared. The smaller tests use single arcs to show which are left alone, dropped,
// given a new centre or turned into lines.
struct Element {
    bool arc = false;
    bool ccw = false;
    V end;
    V centre;  // arcs only
};

// One cut: start is where the plunge ends, and elements are the moves after it up to the next
// rapid.
struct Group {
    V start;
    std::vector<Element> elements;
};

// The cuts of the written program: each begins after a rapid and its plunge and ends at the next rapid.
std::vector<Group> readCuts(const std::string& text) {
    std::vector<Group> groups;
    // The position is carried from line to line, because a move may leave out a coordinate that
    // does not change.
    V at;
    bool afterRapid = false, inCut = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        int g = -1;
        std::optional<double> x, y, i, j;
        size_t wp = 0;
        while (wp < line.size()) {
            size_t we = line.find(' ', wp);
            if (we == std::string::npos) we = line.size();
            std::string word = line.substr(wp, we - wp);
            wp = we + 1;
            auto v = parseDouble(std::string_view(word).substr(1));
            if (!v || word.empty()) continue;
            switch (word[0]) {
                // Only G0 to G3 are moves; words such as G17 or G90 on the same line must not
                // replace them.
                case 'G': if (*v <= 3) g = static_cast<int>(*v); break;
                case 'X': x = v; break;
                case 'Y': y = v; break;
                case 'I': i = v; break;
                case 'J': j = v; break;
                default: break;
            }
        }
        // A line with coordinates but no G word of its own is skipped too, so this reader needs
        // the motion word on every move.
        if (g < 0) continue;
        const V target(x.value_or(at.x), y.value_or(at.y));
        if (g == 0) {
            afterRapid = true;
            inCut = false;
        } else if (afterRapid && g == 1) {
            // The first G1 after a rapid is the plunge. It gives the start of the cut and is not
            // an element itself.
            groups.push_back(Group{target, {}});
            afterRapid = false;
            inCut = true;
        } else if (inCut) {
            Element e{g >= 2, g == 3, target, at + V(i.value_or(0), j.value_or(0))};
            groups.back().elements.push_back(e);
        }
        at = target;
    }
    return groups;
}

// The angle from a to b around c in the given direction, above 0 and up to a full turn. With a at
// 0 and b at 90 degrees it is 90 counterclockwise and 270 clockwise.
double sweepOf(const V& c, const V& a, const V& b, bool ccw) {
    double d = std::fmod(ccw ? std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x)
                             : std::atan2(a.y - c.y, a.x - c.x) - std::atan2(b.y - c.y, b.x - c.x),
                         2 * std::numbers::pi);
    // Equal ends count as a full turn, as they do in G2 and G3. The remainder is above minus one
    // turn, so one addition is enough.
    if (d <= 0) d += 2 * std::numbers::pi;
    return d;
}

// Brings an angle difference into the range above -pi up to pi. A step from 3.0 to -3.0 across the
// atan2 jump is -6.0 and becomes about 0.283.
double wrapped(double a) {
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a <= -std::numbers::pi) a += 2 * std::numbers::pi;
    return a;
}

TEST(PostArcGuardTest, WrittenArcsStayConsistentAndOnTheIntendedPath) {
    const auto arcs = test::awkwardArcs(4000, 20240611);
    const NCProgram program = test::arcsProgram(arcs, 1, 3);
    int plain = 0, recomputed = 0, split = 0, lines = 0;
    for (bool inches : {false, true}) {
        SCOPED_TRACE(inches ? "inches" : "mm");
        const double scale = inches ? 25.4 : 1;  // written units to mm
        // The tolerance is given in millimetres, while the radii are compared in written units.
        const double tolerance = PostProcessor::kArcRadiusTolerance / scale;
        PostProcessor::Notes notes;
        const MachineProfile profile{.controller = Controller::linuxcnc, .inches = inches};
        auto out = PostProcessor::apply(program.text, profile, "luki", notes);
        ASSERT_EQ(out.size(), 1u);
        const auto groups = readCuts(out[0].text);
        // Arcs and cuts are paired by index below, so the counts must agree first.
        ASSERT_EQ(groups.size(), arcs.size());
        for (size_t k = 0; k < arcs.size(); ++k) {
            const auto& want = arcs[k];
            const auto& got = groups[k];
            SCOPED_TRACE("arc " + std::to_string(k));
            ASSERT_FALSE(got.elements.empty());
            const double r = (want.start - want.centre).length();
            // Signed, positive for counterclockwise, to match the sum of signed steps in swept.
            const double intendedSweep = (want.ccw ? 1 : -1) * sweepOf(want.centre, want.start, want.end, want.ccw);

            double maxDeviation = 0, swept = 0;
            V at = got.start;
            double lastAngle = std::atan2(at.y * scale - want.centre.y, at.x * scale - want.centre.x);
            for (const auto& e : got.elements) {
                if (e.arc) {
                    // Rounding the ends and the centre makes the two radii differ, and controllers
                    // refuse an arc when they differ too much.
                    const double spread = std::fabs((at - e.centre).length() - (e.end - e.centre).length());
                    ASSERT_LE(spread, tolerance + 1e-12);
                }
                const double sweep = e.arc ? sweepOf(e.centre, at, e.end, e.ccw) : 0;
                const double a0 = std::atan2(at.y - e.centre.y, at.x - e.centre.x);
                const double r0 = (at - e.centre).length(), r1 = (e.end - e.centre).length();
                // Starts at 1 because the point at 0 is the end of the previous element; step 16
                // lands on this element's end.
                for (int s = 1; s <= 16; ++s) {
                    const double t = s / 16.0;
                    V p = at + (e.end - at) * t;
                    if (e.arc) {
                        // The radius runs evenly from r0 to r1, so the sampled path meets both
                        // written ends even when their radii differ slightly.
                        const double a = a0 + (e.ccw ? 1 : -1) * sweep * t, rr = r0 + (r1 - r0) * t;
                        p = V(e.centre.x + rr * std::cos(a), e.centre.y + rr * std::sin(a));
                    }
                    const V mm = p * scale;
                    maxDeviation = std::max(maxDeviation, std::fabs((mm - want.centre).length() - r));
                    const double angle = std::atan2(mm.y - want.centre.y, mm.x - want.centre.x);
                    swept += wrapped(angle - lastAngle);
                    lastAngle = angle;
                }
                at = e.end;
            }
            EXPECT_LE(maxDeviation, 0.006);
            // The deviation looks only at the distance from the centre, so an unwanted extra turn
            // would pass it. The angle covered shows such a turn; times r it becomes a length in
            // millimetres.
            EXPECT_LE(std::fabs(swept - intendedSweep) * r, 0.01);
            // Allows half of 0.001 written units on each axis, hence the diagonal, converted to
            // millimetres.
            EXPECT_LE((at * scale - want.end).length(), 0.0005 * std::sqrt(2.0) * scale + 1e-9);

            const bool oneArc = got.elements.size() == 1 && got.elements[0].arc;
            if (!oneArc) {
                bool anyArc = false;
                for (const auto& e : got.elements) anyArc = anyArc || e.arc;
                ++(anyArc ? split : lines);
            } else {
                const V offset = got.elements[0].centre - got.start;
                auto rounded = [&](double mm) { return *parseDouble(PostProcessor::formatOutput(mm / scale, inches)); };
                const V naive(rounded(want.centre.x - want.start.x), rounded(want.centre.y - want.start.y));
                // If the offset equals the intended one simply rounded, the centre was kept;
                // otherwise it was recomputed.
                ++((offset - naive).length() < 1e-12 ? plain : recomputed);
            }
        }
    }
    // The repairs occur in this sample, so they were checked above.
    EXPECT_GT(plain, 0);
    EXPECT_GT(recomputed, 0);
    // The count of arcs written as lines is only printed, since the sample need not contain one.
    EXPECT_GT(split, 0);
    std::printf("arcs kept %d, centres recomputed %d, split %d, written as lines %d\n", plain, recomputed, split,
                lines);
}

TEST(PostArcGuardTest, ChecksOnlyArcsItCanMeasure) {
    PostProcessor::Notes notes;
    MachineProfile p;
    p.header = "";
    p.footer = "";
    // Each arc's written ends are 0.004 mm farther from its centre at the end than at the start.
    const char* cases[] = {
        "G2 X1.004 Y0 Z0 I0.5 J0 F100\n",                // start unknown
        "G0 X0 Y0\nG18\nG2 X1.004 Y0 Z0 I0.5 J0 F100\n",  // XZ plane
        "G0 X0 Y0\nG91\nG2 X1.004 Y0 Z0 I0.5 J0 F100\n",  // incremental
        "G0 X0 Y0\nG2 X1.004 Y0 Z0 R0.5 F100\n",          // radius form
        "G0 X0 Y0\nG1 X1.004 Y0 Z0 I0.5 J0 F100\n",       // not an arc
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        auto out = PostProcessor::apply(c, p, "t", notes);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(out[0].text.find(" X1.004 Y0 Z0 "), std::string::npos);
        EXPECT_EQ(out[0].text.find("I0.502"), std::string::npos);
    }
    // An arc whose ends round to one point is no full turn.
    auto tiny = PostProcessor::apply("G0 X0 Y0\nG3 X0.0004 Y0 Z0 I0.0002 J0.01 F100\n", p, "t", notes);
    ASSERT_EQ(tiny.size(), 1u);
    // X0.0004 is written as 0, the same point as the start, and a G3 between equal ends would cut
    // a whole circle.
    EXPECT_EQ(tiny[0].text.find("G3"), std::string::npos);
    // Checked, the same arc gets its centre on the bisector of its written ends.
    auto out = PostProcessor::apply("G0 X0 Y0\nG2 X1.004 Y0 Z0 I0.5 J0 F100\n", p, "t", notes);
    ASSERT_EQ(out.size(), 1u);
    // Halfway between X0 and X1.004 is 0.502, which makes both radii 0.502.
    EXPECT_NE(out[0].text.find("\nG2 X1.004 Y0 Z0 I0.502 J0 F100\n"), std::string::npos);
}

// The value of a line's word, e.g. X.
double wordValue(const std::string& line, char letter) {
    // Looks for a space before the letter, so the word must be present and must not be the first
    // on the line. For the last word, substr stops at the end of the line.
    const size_t at = line.find(std::string(" ") + letter) + 2;
    return *parseDouble(line.substr(at, line.find(' ', at) - at));
}

// An arc whose ends lie 1 mm apart in radius cannot be given a centre: it becomes lines along the
// spiral it describes, ending exactly at its end.
TEST(PostArcGuardTest, AnArcNoCentreCanSaveBecomesLines) {
    PostProcessor::Notes notes;
    MachineProfile p;
    p.header = "";
    p.footer = "";
    auto out = PostProcessor::apply("G0 X0 Y0 Z0\nG2 X10 Y0 Z-1 I5.5 J0 F100\n", p, "t", notes);
    ASSERT_EQ(out.size(), 1u);
    const std::string& text = out[0].text;
    EXPECT_EQ(text.find("G2"), std::string::npos);
    size_t lines = 0;
    std::string last;
    for (size_t pos = text.find("\nG1 "); pos != std::string::npos; pos = text.find("\nG1 ", pos + 1)) {
        ++lines;
        last = text.substr(pos + 1, text.find('\n', pos + 1) - pos - 1);
        const V q(wordValue(last, 'X'), wordValue(last, 'Y'));
        // The start lies at angle pi from the centre (5.5, 0) and the end at angle 0, so this
        // grows from 0 to pi.
        const double turned = std::numbers::pi - std::atan2(q.y, q.x - 5.5);  // clockwise from the start
        // The radius falls evenly from 5.5 to 4.5 over the half turn while Z goes from 0 to -1.
        // Halfway, at about (5.5, 5), the radius is 5 and Z is -0.5.
        EXPECT_NEAR((q - V(5.5, 0)).length(), 5.5 - turned / std::numbers::pi, 0.002) << last;
        EXPECT_NEAR(wordValue(last, 'Z'), -turned / std::numbers::pi, 0.002) << last;
    }
    // Also makes sure that the loop found lines to check.
    EXPECT_GT(lines, 50u);
    EXPECT_EQ(last, "G1 X10 Y0 Z-1 F100");
}

}  // namespace
}  // namespace qv
