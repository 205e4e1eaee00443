// The working state of one 2D toolpath generation: the growing move list with its limits, and the
// operations that turn path jobs into moves (passes, leads, ramps, pocket links, ordering).
#pragma once

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cam/HoldingTabsEngine.h"
#include "cam/NCProgram.h"
#include "cam/PathJob.h"
#include "cam/SpatialIndex.h"
#include "document/Operation.h"
#include "document/V.h"
#include "platform/CAMError.h"

namespace qv {
class CAMCancellation;
}

namespace qv::AdvancedCAM {

// The refusals of a path's two limits: each names its limit and what brings the work under it.
inline constexpr std::string_view pathMoveLimitMessage =
    "Ścieżka operacji przekracza limit 500 000 ruchów. Zmniejsz liczbę ruchów: większy frez, większy krok boczny "
    "albo przyrost głębokości, mniejszy obszar obróbki albo podział na kilka operacji.";
inline constexpr std::string_view pathCoordinateLimitMessage =
    "Ścieżka wychodzi poza zakres współrzędnych ±10 000 000 mm. Przesuń geometrię bliżej punktu zerowego albo "
    "popraw głębokość i bezpieczne Z.";

// The refusal of an operation past the move limit (pathMoveLimitMessage), told apart from a generation's
// other refusals by callers that name the setting at fault: its advice points at the cutter and the depth
// increment (and the step-over).
class MoveLimitError : public CAMError {
public:
    MoveLimitError() : CAMError(std::string(pathMoveLimitMessage)) {}
};

// Feeds, heights and entry choices of one operation. mm (Z negative below the stock top), mm/min, degrees.
struct PathSettings {
    double plunge = 0;         // plunge feed
    double feed = 0;           // cutting feed
    double clearance = 0;      // safe Z for rapid moves
    double stockTop = 0;       // Z of the material top, the top of the first depth level
    double targetDepth = 0;    // Z of the final depth
    double toolDiameter = 0;
    std::vector<double> levels;  // Z of each depth pass, first pass first
    LeadSetting leadIn;
    LeadSetting leadOut;
    bool ramps = true;         // pocket passes ramp down; otherwise they plunge straight
    double rampAngle = 5;      // ramp angle of pocket passes
    std::optional<V> startPoint;  // set when the operation names a start point: jobs keep their order
    bool swap = false;         // hatching works in swapped (y, x) coordinates
};

// Builds the moves of one operation. One instance serves one generation and is then dropped; nothing
// in it is shared between threads except the cancellation token. Every failure is a CAMError and leaves
// the moves made so far in the list (the caller discards them).
class PathBuilder {
public:
    static constexpr size_t moveLimit = 500000;
    static constexpr double coordinateLimit = 10000000;  // mm, exclusive

    // operation: the resolved operation, needed when a job carries holding tabs (a source shape).
    explicit PathBuilder(PathSettings settings, const CAMCancellation* cancellation = nullptr,
                         std::optional<Operation> operation = std::nullopt);
    PathBuilder(const PathBuilder&) = delete;
    PathBuilder& operator=(const PathBuilder&) = delete;

    const PathSettings& settings() const { return settings_; }
    const std::vector<Move>& moves() const { return moves_; }
    std::vector<Move> takeMoves() { return std::move(moves_); }

    // ---- Moves ----

    // Appends one move, the single gate of the move list: polls the token whenever the list holds a
    // multiple of 1000 moves (none included), refuses the 500,001st move (MoveLimitError: the finished
    // program is held to the same limit once the corner slow-down has split its moves) and any
    // coordinate that is not finite or reaches 10,000,000 mm in size (pathCoordinateLimitMessage), and caps
    // the rate of a feed move so that its vertical speed stays within the plunge feed.
    void move(const V& p, bool rapid, std::optional<double> rate = std::nullopt);
    // A dwell of `seconds` at p (no feed), under the same limits and polling as move.
    void dwell(const V& p, double seconds);
    // A rapid straight up to the clearance when the last move ends below it.
    void lift();

    // The 3D points of one depth pass of the job at Z z: the ring closed by its first point (or the open
    // line), raised over holding tabs for a job with a source, with every dogbone relief inserted as a
    // move out to its tip and back at its corner.
    std::vector<V> path(const PathJob& job, double z);
    // Z of the top of depth pass `level`: the stock top for the first, else the previous pass's Z.
    double top(size_t level) const;
    // Segments of a full circle of radius r: within the kernel tolerance, at least 32.
    static int count(double r);
    // A full clockwise circle at Z z from (centre.x + r, centre.y) back to it, where the tool stands.
    void circle(const V& centre, double r, double z);

    // ---- Pocket passes ----

    // The region being cleared (outer walls and islands, even-odd) and the least distance the tool centre
    // keeps from its walls (the tool radius plus the roughing clearance). A link between passes must stay
    // inside the region and inside the clearing boundary, the region moved in by that distance (a kernel
    // offset, polled for cancellation; kernel errors pass through).
    void setPocketRegion(const std::vector<std::vector<V>>& rings, double clearingInset);
    // Starts a group of passes with the tool at `position` (none before the first cut): the first pass of
    // a group always approaches from the clearance.
    void beginGroup(std::optional<V> position);
    // The end of the last pass (or the group's start position).
    const std::optional<V>& current() const { return current_; }
    // Cuts one pocket pass (a ring when closed, else an open line) at Z z of depth level `level`: linked
    // straight from the previous pass when the link stays in the cleared area, else from the clearance.
    void emit(const std::vector<V>& points, double z, size_t level, bool closed);
    // Maps a point into or out of the hatching frame: (y, x) when swapping, else unchanged.
    V sw(const V& p) const;
    // The solid rings the pieces of a pocket are found against.
    void setSolidRings(std::vector<std::vector<V>> rings);
    // The index of the solid ring of smallest |area| that holds p (the first on ties); 0 when none does.
    size_t region(const V& p) const;

    // ---- Entries ----

    // Cuts one job at one depth pass: tangent lead arcs, a helix or a straight plunge, the path, and the
    // exit. points come from path(), top is the pass's top Z.
    void cut(const std::vector<V>& points, double top, const PathJob& job);
    // Takes the tool down from Z `from`, standing over the first point, onto the path's first point: a
    // ramp along the path when ramps are on and the path is long enough, else a straight plunge.
    void rampDown(const std::vector<V>& path, bool closed, double from);

    // ---- Ordering ----

    // The jobs in cutting order starting near `from`, inner contours first; `from` becomes the end of the
    // last job. Closed jobs without tabs or dogbones start at the point nearest to the tool.
    std::vector<PathJob> ordered(std::vector<PathJob> jobs, V& from) const;
    // Numbers the jobs' pieces: the index in `joined` of the largest closed job around each job's first
    // point, or offset + the job's own index when none surrounds it.
    static void assign(std::vector<PathJob>& jobs, size_t offset, const std::vector<PathJob>& joined);
    // Lowers the piece's anchor to the lower-left corner of the points (z 0).
    void note(int piece, const std::vector<V>& points);
    const std::map<int, V>& anchors() const { return anchors_; }

private:
    struct TabCacheEntry {
        double toolDiameter;
        std::vector<V> ring;
        HoldingTabsEngine::RingTabMapping mapping;
    };
    HoldingTabsEngine::RingTabMapping& tabMapping(const PathJob& job, double toolDiameter);
    // Polls the token at every thousandth move and refuses a move beyond the limits.
    void admit(const V& p);
    bool linkStaysInside(const V& from, const V& to) const;
    void helix(const std::vector<V>& points, double top);

    PathSettings settings_;
    const CAMCancellation* cancellation_;
    std::optional<Operation> operation_;
    std::vector<Move> moves_;

    std::optional<V> current_;
    bool linked_ = false;
    std::unique_ptr<EdgeIndex> region_;
    std::unique_ptr<EdgeIndex> clearing_;
    std::vector<std::vector<V>> solid_;
    std::vector<double> solidAreas_;
    std::unique_ptr<BoxIndex> solidBoxes_;

    std::unordered_map<const xmlNode*, std::vector<TabCacheEntry>> tabCache_;
    std::map<int, V> anchors_;
};

// The points of the arc about `centre` after `from`, ending on the angle of `to`, at Z z: one every
// 2 degrees or less, at least 6. Equal start and end angles give a full turn.
std::vector<V> arcPoints(const V& centre, const V& from, const V& to, bool ccw, double z);

}  // namespace qv::AdvancedCAM
