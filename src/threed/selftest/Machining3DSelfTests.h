// The built-in self-tests of 3D models and machining, and of rest machining.
#pragma once

#include <cstdint>
#include <vector>

#include "threed/Tri3.h"

namespace qv {

// The 12 triangles of the axis-parallel box from a (minimum) to b (maximum), two per face in the order
// top, bottom, front, back, left, right, normals outwards.
std::vector<Tri3> box3(const V& a, const V& b);

// STL reading and writing, placement, height grids from meshes and pictures, the drop cutter, roughing,
// finishing, the run, simulated results and models with their settings in a project, all in memory.
// Prints "PASS 3D " + check; returns the passed checks (37); throws CAMError "3D: " + check.
std::int64_t runMachining3DTests();

// A groove that a 3 mm ball cannot reach cleared by a 1 mm rest tool in 0.5 mm layers near the groove
// only; no rest program where nothing is left; a rest tool that is not smaller refused; rest settings
// kept in the project. Prints "PASS Resztki " + check; returns 10; throws CAMError "Resztki: " + check.
std::int64_t runRestMachiningTests();

}  // namespace qv
