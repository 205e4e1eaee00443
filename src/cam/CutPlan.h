// What the operation kinds lay out for the pass scheduler: path jobs, pocket rings and hatch lines.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/Shape.h"
#include "document/V.h"
#include "geometry/Geometry.h"

namespace qv {
class CAMCancellation;
}

namespace qv::AdvancedCAM {

struct GenerateSetup;

// One path to cut at every depth level.
struct PathJob {
    std::vector<V> points;                   // planar; a ring without its closing point, or an open line
    std::optional<Shape> source;             // the profiled contour when holding tabs apply
    bool hole = false;                       // the job cuts an inner contour
    bool open = false;                       // an open line (engraving)
    std::optional<double> leadAway;          // tangent-lead side: +1 outside the ring, -1 inside; none: no leads
    std::vector<std::pair<V, V>> dogbones;   // (corner vertex of points, relief tip)
    std::optional<double> tabToolDiameter;   // tool diameter for holding tabs; none: the operation's
    int piece = 0;                           // the separate part of the work the job belongs to
};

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
// a wall ring, and finishing rings. Adds nothing to the header.
CutPlan pocketPlan(const GenerateSetup& setup, const PocketParameters& parameters,
                   const std::vector<GeometryRing>& region, const Geometry::CancelCheck& check = {});

// The pocket fill note.
std::string pocketFillNote(const PocketParameters& parameters);

}  // namespace qv::AdvancedCAM
