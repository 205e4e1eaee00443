// What the operation kinds lay out for the pass scheduler: path jobs, pocket rings and hatch lines.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cam/PathJob.h"
#include "document/Shape.h"
#include "document/V.h"
#include "geometry/Geometry.h"

namespace qv {
class CAMCancellation;
}

namespace qv::AdvancedCAM {

struct GenerateSetup;
class PathBuilder;

// One pocket pass ring.
struct PocketRing {
    std::vector<V> points;  // oriented for the milling direction, closing point not repeated
    int level = 0;          // pass level; 0 is the ring nearest the walls
    int piece = 0;
};

using HatchLine = std::pair<V, V>;

struct CutPlan {
    std::vector<PathJob> mainJobs;       // cut at every depth level
    std::vector<PathJob> finishingJobs;  // zero-allowance wall passes cut after a piece's main jobs
    std::vector<PocketRing> pocketRings;
    std::map<int, std::vector<HatchLine>> hatchLines;  // per piece, in cutting order
    Geometry::Rings regionRings;         // the pocket region's rings, islands included (link tests)
};

// The object's closed contour (Geometry::source) and its engraving line (Geometry::centreline), read for an
// operation; a refusal names the object (objectMessage).
std::vector<V> shapeContour(const Shape& shape);
Centreline shapeCentreline(const Shape& shape);

// The ring's points in cutting direction: kept when exactly one of flip, an odd depth (a hole wall) and a
// counter-clockwise ring holds, or all three; reversed otherwise.
std::vector<V> orientedRing(const GeometryRing& ring, bool flip);

// The engraving jobs: one open job per shape along its drawn line. Adds the engraving note.
CutPlan engravePlan(GenerateSetup& setup, const CAMCancellation* cancellation);

// The profile jobs: widening, roughing and final rings of every shape, oriented, started near the start
// point, with dogbones. Adds the V-profile and split-outline notes.
CutPlan profilePlan(GenerateSetup& setup, const CAMCancellation* cancellation);

// Reads and checks the pocket parameters (fill style, step-over) before any geometry is built.
struct PocketParameters {
    std::string fill;  // "InsideOutsideOffsets", "HorizontalHatch" or "VerticalHatch"
    double stepOver = 0;
};
PocketParameters pocketParameters(const GenerateSetup& setup);

// The pocket passes over a region (an island tree from the overlap rules): offset rings or hatch lines in
// a wall ring, and finishing rings, each in the piece (separate area) it lies in. Gives the builder the
// region, its clearing distance and its solid rings; the builder's swap setting must be on for vertical
// hatching. Adds nothing to the header. The passes take the run's threads and cancellation.
CutPlan pocketPlan(const GenerateSetup& setup, const PocketParameters& parameters,
                   const std::vector<GeometryRing>& region, PathBuilder& builder, const RunControl& run = {});

// The pocket fill note.
std::string pocketFillNote(const PocketParameters& parameters);

// Orders the pieces of the plan and cuts each completely, all depth levels and then its finishing jobs,
// through the builder; writes the piece order, pocket fill, ramp and finishing notes. pocket: the pocket
// parameters for a pocket plan, null for the other kinds.
void schedule(GenerateSetup& setup, CutPlan& plan, PathBuilder& builder, const PocketParameters* pocket);

}  // namespace qv::AdvancedCAM
