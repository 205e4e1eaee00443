// Raster finishing of a relief: the tool tip follows the drop-cutter surface in zigzag rows.
#pragma once

#include <vector>

#include "cam/NCProgram.h"
#include "threed/DropCutter.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// The finishing tool's moves: one pass of rows parallel to X ("X" and any unknown direction), to Y
// ("Y"), or an X pass then a Y pass ("XY"), rows exactly finishStepOver apart (passLine: between the
// grid's rows too, each sample dropped with the axis where it is). Within a pass the tool stays down: rows alternate direction
// and the next row is reached over the surface one cell centre at a time. Rows are thinned to 0.002 mm;
// where a row or a link jumps beside a wall, points are added so that no move dips inside its edge.
// Each pass ends at the clearance height. Throws CAMError "Zbyt gęsta obróbka wykańczająca (limit …)"
// when a pass would sample more than 30,000,000 points (before any height is computed) and
// "Przerwano." when cancelled after a pass's heights. The settings are expected to be valid. The heights
// are computed on the run's threads; the run's cancellation counts with cancelled.
std::vector<Move> finishing(const Relief& relief, const Machining3DSettings& settings, const Cancelled& cancelled = {},
                            const RunControl& run = {});

// Throws finishing's "Zbyt gęsta obróbka wykańczająca — zwiększ krok boczny." when a pass of the settings
// would sample more than 30,000,000 points over the relief.
void requireFinishingSize(const Relief& relief, const Machining3DSettings& settings);

// The rows of every finishing pass together, counted without making them.
double finishingRows(const Relief& relief, const Machining3DSettings& settings);

// The fewest moves finishing can give, known from the grid alone: each row of two positions or more is
// cut along, and each row after a pass's first is reached by at least one move.
double finishingLeastMoves(const Relief& relief, const Machining3DSettings& settings);

}  // namespace qv::Machining3D
