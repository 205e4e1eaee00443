// Rest machining: the material that earlier 3D programs leave above a relief, and a smaller tool's layered
// passes over only those places.
#pragma once

#include <cstdint>
#include <vector>

#include "cam/NCProgram.h"
#include "nc/StockHeightmap.h"
#include "threed/DropCutter.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// The stock after the earlier programs and where it stands too high above the model.
struct Leftover {
    StockHeightmap map;         // the simulated stock over exactly the relief's rectangle
    std::vector<bool> marked;   // per map cell, row-major: material left more than the threshold above the model
    double area = 0;            // mm²: marked cells × cell²
};

// Simulates the programs on stock 1 mm thicker than the relief is deep (stockThickness, V angle 90°, at
// most 600,000 cells) and marks every cell standing more than threshold (mm) above the highest relief
// height of the 3 × 3 relief cells around the one under its centre. The simulation polls cancelled and
// stops early; a cancelled simulation throws "Przerwano.". Throws the simulation's CAMError. The
// simulation keeps to the run's thread limit and reports its progress to the run's; the run's
// cancellation counts with cancelled.
Leftover leftover(const Relief& relief, const std::vector<NCProgram>& after, double threshold,
                  const Cancelled& cancelled = {}, const RunControl& run = {});

// The rest tool's moves and the leftover area (mm²).
struct RestResult {
    std::vector<Move> moves;
    double area = 0;
};

// Marks the leftover of the earlier programs (restThreshold), widens the marks by the rest tool's reach
// and cuts only there, with the rest tool's drop-cutter surface as the floor: layers restStepDown deep
// from the simulated stock down (one layer at the tip height when restStepDown is 0, at most 200), rows
// in the rest direction ("Y": rows parallel to Y, otherwise parallel to X), runs joined by low hops over
// the stock when they are close, else entered from the clearance height; where a run jumps beside a wall,
// points are added so that no move dips inside its edge. Nothing left: no moves, area 0.
// Throws CAMError "Zbyt gęste resztki (limit …)" above 30,000,000 samples, "Przerwano." when
// cancelled after the row records or a layer, and the simulation's errors. The settings are expected to
// be valid. The simulation and the rows keep to the run's thread limit; the run's cancellation counts
// with cancelled.
RestResult restMachining(const Relief& relief, const Machining3DSettings& settings, const std::vector<NCProgram>& after,
                         const Cancelled& cancelled = {}, const RunControl& run = {});

// Throws rest machining's "Zbyt gęste resztki — zwiększ krok boczny." when its rows over the relief would
// sample more than 30,000,000 points together, and the simulation's refusal of its stock block.
void requireRestSize(const Relief& relief, const Machining3DSettings& settings);

// The mask widened by a disc of c cells: every cell within c cells (centre to centre) of a marked one.
// Each result row is filled from the runs of marked cells of the rows within c, widened by the disc's
// half width and filled at most once per row offset: the cost does not grow with marked cells × c².
std::vector<bool> dilate(const std::vector<bool>& mask, std::int64_t nx, std::int64_t ny, std::int64_t c);

}  // namespace qv::Machining3D
