// The built-in self-test of laying an STL mesh flat on one of its faces.
#pragma once

#include <cstdint>
#include <vector>

#include "threed/Tri3.h"

namespace qv {

// The wedge: a 100 × 60 mm block with a flat top at Z 20 and a bottom sloping from Z 0 along x = 0 to
// Z 8 along x = 100, as 12 triangles wound counter-clockwise seen from outside.
std::vector<Tri3> layFlatWedge();

// The largest flat face is the sloping bottom; the default placement keeps the top flat; laying the
// wedge on its bottom tilts the top; a manual tilt of 4.57° about Y does the same. Returns the passed
// checks (4); throws CAMError "Klin STL: " + check on the first failure.
std::int64_t runLayFlatTests();

}  // namespace qv
