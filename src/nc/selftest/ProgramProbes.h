// Readers of a generated program that several self-test suites share.
#pragma once

#include "cam/NCProgram.h"
#include "nc/StockSimulation.h"

namespace qv {

// The z of the program's deepest feed move (mm, 0 or below): minus how far below Z 0 its feed moves reach.
inline double deepestFeed(const NCProgram& program) { return -StockSimulation::deepestCut({program}); }

}  // namespace qv
