// The cutter a V-carve job's tool number names in the tool library: a job carves with a V cutter whose angle
// and diameter are the job's, or with a number the library does not have.
#pragma once

#include <optional>
#include <string>

#include "camsetup/VCarveSettings.h"
#include "tools/ToolEntry.h"

namespace qv {

class ToolSnapshot;

// Why the library's tool of a job's number cannot carve the job's paths.
enum class VCarveToolFault {
    notVCutter,  // the library's tool of that number is no V cutter
    angle,       // a V cutter of another angle
    diameter,    // a V cutter of another diameter
};

struct VCarveToolProblem {
    VCarveToolFault fault;
    ToolEntry tool;
};

// The angle of a library V cutter, degrees (90 when the entry gives none).
double vCutterAngle(const ToolEntry& tool);

// Whether the V cutter has the angle and diameter (one cutter's, as sameCutterSize tells them apart).
bool vCutterFits(const ToolEntry& tool, double angle, double diameter);

// None for tool 0 (no tool change) and a number the library lacks, and for a library V cutter with the
// settings' angle and diameter; else the first thing that differs.
std::optional<VCarveToolProblem> vcarveToolProblem(const VCarveSettings& settings, const ToolSnapshot& tools);

// The reason of a problem, with numbers written by `number` (the caller's number form): "T1 w bibliotece
// narzędzi to frez płaski „Frez płaski 3 mm”; V-carving tnie frezem V.", "T5 w bibliotece narzędzi to frez
// V o kącie 90°.", "T5 w bibliotece narzędzi to frez V o średnicy 6 mm.".
std::string vcarveToolReason(const VCarveToolProblem& problem, std::string (*number)(double));

// Throws CAMError for a stored job's settings whose tool number names a library cutter that cannot carve
// them, naming the record by its marker and the key: "Zapis Quorvane.VCarve.v1: pole tool ma wartość „1” —
// … Popraw lub usuń ten zapis w pliku projektu." (the key angle or dia when the cutter's size differs).
void requireVCarveTool(const VCarveSettings& settings, const ToolSnapshot& tools);

}  // namespace qv
