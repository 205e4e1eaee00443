// V-carving: closed outlines cut with a V bit in inward loops, each as deep as the cone allows at its
// distance from the outline, with a flat bottom at the depth limit and optional step-down passes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "camsetup/VCarveSettings.h"
#include "document/V.h"
#include "tools/CAMRunContext.h"

namespace qv::VCarve {

// A closed ring of points (mm, z 0, bulge 0); the last point does not repeat the first.
using Ring = std::vector<V>;
// One outer boundary followed by the holes directly inside it.
using Region = std::vector<Ring>;

// One closed tool loop and the Z it is cut at (mm, stock top at 0, negative in the material).
struct Loop {
    Ring ring;
    double z = 0;

    friend bool operator==(const Loop&, const Loop&) = default;
};

// Offset levels and loops one region may produce before it is refused.
inline constexpr int maxLevels = 20000;
inline constexpr size_t maxLoops = 200000;
// Step-down passes one region may need before it is refused.
inline constexpr double maxPasses = 10000;

// The regions of the outlines: their union (overlaps merge, a contour inside another is a hole), one
// region per outer boundary or island, outer ring first, in kernel result order. May be empty. Throws
// the kernel's CAMError.
std::vector<Region> components(const std::vector<Ring>& outlines);

// The loops of one region, outermost first: the region shrunk by step/2, then by step more each level
// along the V flanks, and by the coarse step on the flat bottom, until nothing is left. Levels are
// independent offsets computed on several threads; their order is kept. Throws CAMError for invalid
// settings, more than maxLevels levels or maxLoops loops, and the kernel's errors. The levels run on the
// run's threads; its cancellation is not asked.
std::vector<Loop> loops(const Region& region, const VCarveSettings& settings, const RunControl& run = {});

// Refuses, with one CAMError naming their ids in the outlines' order, the contours no loop would follow:
// those lying only on regions too narrow for the first loop, half a step inside the edge (every later
// loop lies inside it, so such a region is not cut at all), and those that bound no region (no area, or
// cancelled by a copy). A contour on a region that is cut counts as cut, as a hole or a thin part of a
// wider shape is. ids name the outlines, one each; no outlines, or no region at all, pass here (generate
// refuses them with their own messages).
void requireEveryContourCut(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                            const VCarveSettings& settings);

// The V-carving program of the outlines (ids: the drawing object of each, named in refusals): header
// comments naming the job and the settings, the loops of every region in step-down passes, G-code body
// with arcs when the run's output options say so. The run is asked for cancellation before each region,
// on the calling thread, and its thread limit bounds the loop computation. Settings whose tool number
// names a library cutter that cannot cut their paths are refused (requireVCarveTool), and so is a job with
// a contour it would not cut (requireEveryContourCut): a program that leaves out what it was asked to
// carve is never made. Nothing partial is returned: every failure is a thrown CAMError.
NCProgram generate(const std::vector<Ring>& outlines, const std::vector<std::string>& ids,
                   const VCarveSettings& settings, const std::string& name, const CAMRunContext& context);

}  // namespace qv::VCarve
