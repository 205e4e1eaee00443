// The stock a part's operations run over, checked against their programs: rapids through material and
// stock boxes that hold none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "document/Operation.h"

namespace qv {

class Project;

// Rapid moves that run through material whose upper surface lies at `top` (mm): from the second move on,
// the rapids that travel in XY (more than 1e-6 mm) while the higher of their two ends lies below the top
// (by more than 1e-6 mm). A straight plunge or a rise out of the material does not count.
std::int64_t rapidsThroughMaterial(const std::vector<Move>& moves, double top);

// What the stock of an operation's part says about its program; texts for the user, numbers with a
// decimal comma.
struct StockWarnings {
    // The stock box holds no material (its minimum lies above its maximum) or cannot be read (a corner
    // that is not three finite numbers, named by its key): named by its part, or as the project's.
    // Nothing is checked against such a box.
    std::optional<std::string> box;
    // The program's traverses in the stock, when its top lies above Z 0 (the top every program is written
    // for, which the save check covers): the program's clearance (the highest Z its rapids reach) below
    // the top, or above it by less than the operations themselves accept (writtenAbove), else the count
    // of its rapids below the top; the top named as the part's stock or the project's, whichever box was
    // used. Without the operation's name.
    std::optional<std::string> rapids;
};

// The part's own stock box counts when it is set (given, even when it cannot be read), else the
// project's (MachiningOptions).
StockWarnings stockWarnings(const Project& project, const Operation& operation, const NCProgram& program);

// The warnings of a run, operations[i] having made programs[i]: each box that holds no material once, in
// the order first met, then each operation's rapids as "Operacja <name>: " + text.
std::vector<std::string> stockWarningLines(const Project& project, const std::vector<Operation>& operations,
                                           std::span<const NCProgram> programs);

}  // namespace qv
