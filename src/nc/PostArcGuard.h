// Keeps every written G2/G3 acceptable to the controller after its numbers are rounded for output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nc/PostBlock.h"

namespace qv::PostProcessor {

// Follows the written program (absolute or incremental mode, plane, motion mode, position both as the
// internal program has it and as written) so that each arc can be measured as the controller reads it.
// An arc whose written centre is more than kArcRadiusTolerance farther from one end than from the other,
// or which would run off its intended path (ends rounded together read as a full turn), gets its I and J
// recomputed on the written end points; when no rounded centre within the tolerance
// keeps the arc on its intended path, the arc is split in halves, and past a few splits replaced by G1
// lines within the same tolerance.
class ArcGuard {
public:
    explicit ArcGuard(const MachineProfile& profile);

    // Takes a converted block. Returns nothing when the block is written as it is now (its I and J words
    // possibly rewritten); otherwise internal lines to convert and pass here in its place with splits + 1:
    // the arc's two halves while splits is below kMaxSplits, else G1 lines.
    std::optional<std::vector<std::string>> process(Block& block, int splits = 0);

    static constexpr int kMaxSplits = 3;

    // Records a retract to the safe height written outside the program's own lines (mm and its text).
    void retract(double safeZ, const std::string& writtenZ);

private:
    struct Axis {
        std::optional<double> internal;  // mm
        std::optional<double> written;   // output units, as the controller reads it
    };

    void update(const Block& block);

    bool inches_;
    bool absolute_ = true;
    bool planeXY_ = true;
    int motion_ = -1;  // 0 to 3 for G0 to G3, -1 unknown
    Axis x_, y_, z_;
};

}  // namespace qv::PostProcessor
