// The cutter a stored machining operation cuts with, and whether its kind, the tool library and the
// project's other cutters take it.
#pragma once

#include <optional>
#include <string>

#include "cam/NCProgram.h"
#include "camsetup/LibraryCutter.h"

namespace qv {

class Operation;
class Project;
class ToolSnapshot;

// An operation's cutter as the export reads it from the drawing's values, and its drilling method.
struct OperationCutter {
    GivenCutter cutter;
    std::string method;  // a drill operation's drilling method; empty for any other kind

    // The same cutter: number, profile, method, and diameter and angle as the export tells cutters apart.
    bool sameAs(const OperationCutter& other) const;
};

// The number (ToolNumber), the diameter (ToolDiameter; one that is missing or not above 0 is the library
// tool's of the number), the profile (ToolProfile as stored; without one the library tool's, else an end
// mill) and, for a V cutter, the angle of the operation's V-angle marker (none without one: the library's
// or the default angle is taken). None when the number does not read or no diameter does: the generator
// refuses such an operation by the value at fault.
std::optional<OperationCutter> operationCutter(const Operation& operation, const ToolSnapshot& tools);

// Why the operation cannot cut with its cutter, in this order: its kind does not cut with the profile (a
// spiral hole takes no drill bit: spiralDrillMessage), the library's tool of the number is another cutter
// (cutterMismatchReason), another use of the project (projectToolUses) gives the number another diameter
// (toolClashReason), or in the 2D export's sequence the operation is a program for tool 0 after another
// cutter's, or another cutter's before a program for tool 0 (keptCutterReason). None when the cutter is taken,
// and when operationCutter has none.
std::optional<std::string> operationCutterRefusal(const Project& project, const Operation& operation,
                                                  const ToolSnapshot& tools);

// Throws CAMError "Operacja <name>: " + the reason of operationCutterRefusal when there is one: an
// operation a command has just made or given a cutter is refused by the edit that made it.
void requireOperationCutter(const Project& project, const Operation& operation, const ToolSnapshot& tools);

// Why a program of the operation cannot call its tool number when the run resolved its cutter elsewhere than
// from the operation's own values (an imported CAM style): the program's number, diameter and profile are not
// the operation's cutter as stored (operationCutter), and the library's tool of the number is another
// cutter: "Styl CAM daje narzędzie T1 Ø6 mm: " + cutterMismatchReason. None otherwise: a cutter the
// operation stores is the one the export's library warning judges.
std::optional<std::string> resolvedCutterRefusal(const Operation& operation, const NCProgram& program,
                                                 const ToolSnapshot& tools);

}  // namespace qv
