// The built-in self-test of fillets, their radius dimensions, offsets and the arc, centre-rectangle and
// polygon drawing tools.
#pragma once

#include <cstdint>

namespace qv {

// 19 checks, lines "PASS Sketch " + name; the first failure throws "Sketch: " + name.
std::int64_t runSketchToolsTests();

}  // namespace qv
