// Piece order and pass scheduling: the work is split into separate pieces, the pieces are visited along a
// short route, and each is cut completely (every depth level, then its finishing passes) before the next.
#include <algorithm>
#include <string>
#include <vector>

#include "cam/CutPlan.h"
#include "cam/GenerateSetup.h"
#include "document/NcNumber.h"
#include "cam/PathBuilder.h"
#include "cam/PathOrder.h"

namespace qv::AdvancedCAM {

namespace {

// Keeps the jobs in their given order; a piece without jobs gives an empty list, which the
// callers' loops simply pass over.
std::vector<PathJob> ofPiece(const std::vector<PathJob>& jobs, int piece) {
    std::vector<PathJob> out;
    for (const PathJob& job : jobs)
        if (job.piece == piece) out.push_back(job);
    return out;
}

// One job at depth level i.
void cutAt(PathBuilder& builder, const PathJob& job, size_t level, double z) {
    builder.cut(builder.path(job, z), builder.top(level), job);
}

// The piece's pocket passes, level after level: hatch lines in their chained order, then the rings from
// the innermost level outwards, each time the nearest remaining one. The tool lifts after the last level.
void cutPocketPiece(const GenerateSetup& s, const CutPlan& plan, PathBuilder& builder, int piece) {
    // Both lists share one index, which is also what order.take returns below.
    std::vector<std::vector<V>> rings;
    std::vector<int> levels;
    for (const PocketRing& ring : plan.pocketRings)
        if (ring.piece == piece) {
            rings.push_back(ring.points);
            levels.push_back(ring.level);
        }
    // A piece may have rings but no hatch lines, so the lookup can come back as end() and is
    // tested before use.
    const auto hatch = plan.hatchLines.find(piece);
    PocketRingOrder order(rings, levels);
    // The group begins from the last point already emitted. Before the first move there is none,
    // and back() on an empty list would be undefined.
    builder.beginGroup(builder.moves().empty() ? std::nullopt : std::optional<V>(builder.moves().back().p));
    for (size_t i = 0; i < s.levels.size(); ++i) {
        const double z = s.levels[i];
        if (hatch != plan.hatchLines.end())
            for (const HatchLine& line : hatch->second) builder.emit({line.first, line.second}, z, i, false);
        // The same rings are cut again at every depth, so the order, used up by the previous
        // level, has to be reset. The current position is read anew for each ring, since the
        // nearest one depends on where the last cut ended.
        order.restart();
        while (auto next = order.take(builder.current())) builder.emit(rings[*next], z, i, true);
    }
    builder.lift();
}

}  // namespace

void schedule(GenerateSetup& s, CutPlan& plan, PathBuilder& builder, const PocketParameters* pocket) {
    if (!pocket) {
        // Roughing and finishing jobs are grouped into pieces from one joined list, so both kinds
        // share the same piece numbers. The second argument is where each list begins in it: with
        // 3 main and 2 finishing jobs, the finishing ones start at 3. For a pocket the piece
        // numbers already in the plan are used.
        std::vector<PathJob> joined = plan.mainJobs;
        joined.insert(joined.end(), plan.finishingJobs.begin(), plan.finishingJobs.end());
        PathBuilder::assign(plan.mainJobs, 0, joined);
        PathBuilder::assign(plan.finishingJobs, plan.mainJobs.size(), joined);
    }
    // Every job and ring must be noted before anchors() is read below, as the route is built from
    // those anchors.
    for (const PathJob& job : plan.mainJobs) builder.note(job.piece, job.points);
    for (const PathJob& job : plan.finishingJobs) builder.note(job.piece, job.points);
    for (const PocketRing& ring : plan.pocketRings) builder.note(ring.piece, ring.points);

    std::vector<int> pieces;
    std::vector<V> anchors;
    for (const auto& [piece, anchor] : builder.anchors()) {
        pieces.push_back(piece);
        anchors.push_back(anchor);
    }
    std::vector<int> order;
    // The tour yields positions in the anchors list, not piece numbers, so each is mapped back
    // through pieces.
    for (size_t i : tour(anchors, V(0, 0, 0))) order.push_back(pieces[i]);

    if (order.size() > 1)
        s.insertNote(2, "(Kolejnosc: " + std::to_string(order.size()) +
                            " sztuk - kazda obrabiana w calosci, potem nastepna)");
    if (pocket) {
        s.insertNote(3, pocketFillNote(*pocket));
        if (s.ramps) s.insertNote(3, "(Wejscie w kieszen: rampa " + ncNumber(s.rampAngle) + " st. po sciezce)");
    }
    if (!plan.finishingJobs.empty())
        s.insertNote(3, "(Przejscie wykanczajace " + ncNumber(s.finishStepover) +
                            (s.finishEveryLevel ? " mm na kazdym poziomie)" : " mm na glebokosci docelowej)"));

    V cursor(0, 0, 0);
    for (int piece : order) {
        if (pocket) {
            cutPocketPiece(s, plan, builder, piece);
            // Lets the finishing jobs be ordered from where the pocket ended; if the builder has
            // no current position, the earlier cursor stays.
            if (builder.current()) cursor = *builder.current();
        } else {
            const std::vector<PathJob> jobs = builder.ordered(ofPiece(plan.mainJobs, piece), cursor);
            // With jobs A and B and two levels, this branch cuts A1 B1 A2 B2, while the other
            // takes each job to full depth first: A1 A2 B1 B2.
            if (s.levelFirst) {
                for (size_t i = 0; i < s.levels.size(); ++i)
                    for (const PathJob& job : jobs) cutAt(builder, job, i, s.levels[i]);
            } else {
                for (const PathJob& job : jobs)
                    for (size_t i = 0; i < s.levels.size(); ++i) cutAt(builder, job, i, s.levels[i]);
            }
        }
        // Finishing follows all depth levels of the same piece, for pockets and other work alike,
        // and comes before the next piece is started.
        for (const PathJob& job : builder.ordered(ofPiece(plan.finishingJobs, piece), cursor)) {
            if (s.finishEveryLevel) {
                for (size_t i = 0; i < s.levels.size(); ++i) cutAt(builder, job, i, s.levels[i]);
            } else {
                // A single pass at the target depth takes s.stock as its top instead of a level's
                // top, because the roughing levels left the allowance standing over the whole
                // height.
                builder.cut(builder.path(job, s.target), s.stock, job);
            }
        }
    }
}

}  // namespace qv::AdvancedCAM
