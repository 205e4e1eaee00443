// Internal programs for the post-processor tests, written the way the 2D generator writes them.
#pragma once

#include <string>
#include <vector>

#include "cam/NCProgram.h"

namespace qv::test {

// Writes moves and their internal G-code lines together (all words on every line, I/J from the start).
class InternalProgramWriter {
public:
    // Banner, internal header, retract, tool change and spindle start.
    InternalProgramWriter(const std::string& name, int tool, double diameter, double clearance = 5);

    void rapid(double x, double y, double z);
    void feed(double x, double y, double z, double f);
    // An arc in the XY plane from the current point to (x, y, z) about (cx, cy); moves sample it.
    void arc(bool ccw, double x, double y, double z, double cx, double cy, double f);
    void dwell(double seconds);
    // Retract, spindle stop and program end.
    NCProgram finish();

private:
    void line(const std::string& text);
    NCProgram program_;
    V at_;
    double clearance_;
};

// One arc of a sample program in mm, exactly as its internal text states it (centre = start + I, J).
struct SampleArc {
    V start, end, centre;
    bool ccw = false;
};

// Arcs of radius 0.05 to 400 mm at random places, sweeps up to a half turn, numbers with 7 decimals.
std::vector<SampleArc> awkwardArcs(int count, unsigned seed);

// Each arc cut at Z -1 after a rapid to its start and a plunge, with one tool.
NCProgram arcsProgram(const std::vector<SampleArc>& arcs, int tool, double diameter);

// The post-processor self-test's fixture: a 40 × 30 mm rectangle profiled outside 4 mm deep in two
// passes with tool 1 (3 mm), then a 4 mm hole at (20, 15) drilled in pecks of 1 mm with tool 2 (2 mm)
// and a 1.5 s dwell, joined without manual changes.
NCProgram selfTestCombinedProgram();

}  // namespace qv::test
