// Internal programs for the post-processor tests, written the way the 2D generator writes them.
#include "nc/SamplePrograms.h"

#include <cmath>
#include <numbers>
#include <random>

#include "document/NcNumber.h"
#include "camsetup/ToolPlan.h"
#include "document/NumberText.h"

namespace qv::test {

// Builds small G-code programs in which the text and the list of moves describe the same motion.
// The writer emits its header on construction, then each motion call appends one text line plus
// its moves and updates the current point. Arcs and dwells read that point, so calls must come in
// machining order, with finish last. On top of it sit a seeded generator of arcs whose numbers
// survive being printed, a program cutting such arcs, and a two-tool profile and drilling program.
InternalProgramWriter::InternalProgramWriter(const std::string& name, int tool, double diameter, double clearance)
    : clearance_(clearance) {
    program_.toolNumber = tool;
    program_.toolDiameter = diameter;
    program_.toolProfile = "EndMill";
    line("(Quorvane 0.5 - Mach3 - mm)");
    line("(" + name + ")");
    line("(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)");
    for (const char* l : {"G21 G90 G17 G94 G40 G49 G80", "G91.1", "G54", "G64"}) line(l);
    line("G0 Z" + ncNumber(clearance));
    line("T" + std::to_string(tool) + " M6");
    line("S24000 M3");
    // The header text gives only a Z height, so X0 Y0 is an assumed start, and no move is recorded
    // for it.
    at_ = V(0, 0, clearance);
}

void InternalProgramWriter::line(const std::string& text) { program_.text += text + "\n"; }

void InternalProgramWriter::rapid(double x, double y, double z) {
    line("G0 X" + ncNumber(x) + " Y" + ncNumber(y) + " Z" + ncNumber(z));
    program_.moves.push_back(Move{V(x, y, z), true, std::nullopt, std::nullopt});
    at_ = V(x, y, z);
}

void InternalProgramWriter::feed(double x, double y, double z, double f) {
    line("G1 X" + ncNumber(x) + " Y" + ncNumber(y) + " Z" + ncNumber(z) + " F" + ncNumber(f));
    program_.moves.push_back(Move{V(x, y, z), false, f, std::nullopt});
    at_ = V(x, y, z);
}

void InternalProgramWriter::arc(bool ccw, double x, double y, double z, double cx, double cy, double f) {
    line(std::string(ccw ? "G3" : "G2") + " X" + ncNumber(x) + " Y" + ncNumber(y) + " Z" + ncNumber(z) + " I" +
         ncNumber(cx - at_.x) + " J" + ncNumber(cy - at_.y) + " F" + ncNumber(f));
    const double a0 = std::atan2(at_.y - cy, at_.x - cx), a1 = std::atan2(y - cy, x - cx);
    // Both angles come from atan2, so their difference may have the wrong sign for the direction.
    // Going clockwise from (0, -1.5) to (-1.5, 0) about the origin gives -π/2 - π = -3π/2, and one
    // added turn makes it the quarter turn π/2. Equal start and end angles become a full circle.
    double sweep = ccw ? a1 - a0 : a0 - a1;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    const double r = std::hypot(at_.x - cx, at_.y - cy);
    for (int i = 1; i <= 8; ++i) {
        const double a = a0 + (ccw ? 1 : -1) * sweep * i / 8;
        // The eighth point is the stated end itself, so trigonometric rounding never shifts the
        // start of the next move.
        const V p = i == 8 ? V(x, y, z) : V(cx + r * std::cos(a), cy + r * std::sin(a), z);
        program_.moves.push_back(Move{p, false, f, std::nullopt});
    }
    at_ = V(x, y, z);
}

void InternalProgramWriter::dwell(double seconds) {
    line("G4 P" + ncNumber(seconds));
    program_.moves.push_back(Move{at_, false, std::nullopt, seconds});
}

NCProgram InternalProgramWriter::finish() {
    line("G0 Z" + ncNumber(clearance_));
    program_.moves.push_back(Move{V(at_.x, at_.y, clearance_), true, std::nullopt, std::nullopt});
    line("M5");
    line("M30");
    return program_;
}

std::vector<SampleArc> awkwardArcs(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // Printing and parsing back leaves exactly the value that the program text will carry.
    auto internal = [](double v) { return *parseDouble(ncNumber(v)); };
    std::vector<SampleArc> arcs;
    for (int i = 0; i < count; ++i) {
        // The exponent is uniform, so small radii turn up as often as large ones: 0 gives 0.05 mm,
        // 0.5 about 4.5 mm, and values near 1 approach 400 mm.
        const double r = 0.05 * std::pow(8000.0, unit(random));
        const V c(-300 + 600 * unit(random), -300 + 600 * unit(random));
        const double a0 = 2 * std::numbers::pi * unit(random);
        const double sweep = 0.02 + (std::numbers::pi - 0.02) * unit(random);
        SampleArc arc;
        arc.ccw = unit(random) < 0.5;
        const double a1 = a0 + (arc.ccw ? sweep : -sweep);
        arc.start = V(internal(c.x + r * std::cos(a0)), internal(c.y + r * std::sin(a0)));
        arc.end = V(internal(c.x + r * std::cos(a1)), internal(c.y + r * std::sin(a1)));
        arc.centre = arc.start + V(internal(c.x - arc.start.x), internal(c.y - arc.start.y));
        arcs.push_back(arc);
    }
    return arcs;
}

NCProgram arcsProgram(const std::vector<SampleArc>& arcs, int tool, double diameter) {
    InternalProgramWriter writer("Luki", tool, diameter);
    for (const auto& a : arcs) {
        writer.rapid(a.start.x, a.start.y, 1);
        writer.feed(a.start.x, a.start.y, -1, 100);
        writer.arc(a.ccw, a.end.x, a.end.y, -1, a.centre.x, a.centre.y, 300);
        writer.rapid(a.end.x, a.end.y, 1);
    }
    return writer.finish();
}

NCProgram selfTestCombinedProgram() {
    InternalProgramWriter profile("Profil 1", 1, 3);
    profile.rapid(-1.5, 0, 5);
    // The path runs 1.5 mm outside the rectangle, the radius of the 3 mm tool, with arcs about the
    // corners. Each pass closes at (-1.5, 0), so the first feed of the next pass is a straight
    // plunge.
    for (double z : {-2.0, -4.0}) {
        profile.feed(-1.5, 0, z, 100);
        profile.feed(-1.5, 30, z, 300);
        profile.arc(false, 0, 31.5, z, 0, 30, 300);
        profile.feed(40, 31.5, z, 300);
        profile.arc(false, 41.5, 30, z, 40, 30, 300);
        profile.feed(41.5, 0, z, 300);
        profile.arc(false, 40, -1.5, z, 40, 0, 300);
        profile.feed(0, -1.5, z, 300);
        profile.arc(false, -1.5, 0, z, 0, 0, 300);
    }
    InternalProgramWriter drill("Wiercenie 2", 2, 2);
    drill.rapid(20, 15, 5);
    for (double z : {-1.0, -2.0, -3.0, -4.0}) {
        drill.feed(20, 15, z, 100);
        // The last peck does not retract, so the dwell takes place at the bottom of the hole, Z
        // -4.
        if (z > -4) drill.rapid(20, 15, 1);
    }
    drill.dwell(1.5);
    return ToolPlan::combine({profile.finish(), drill.finish()});
}

}  // namespace qv::test
