// Joining touching pieces: chains found on a grid of end keys, joined in one batch.
#include "interchange/JoinPieces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchEdits.h"
#include "sketch/SketchPrim.h"

namespace qv {

std::optional<GridKey> gridKey(const V& p, double tolerance) {
    const double x = std::round(p.x / tolerance), y = std::round(p.y / tolerance);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 9e18 || std::fabs(y) >= 9e18) return std::nullopt;
    return GridKey{static_cast<long long>(x), static_cast<long long>(y)};
}

std::vector<std::vector<size_t>> touchingChains(const std::vector<TouchingPiece>& pieces) {
    // The ends (2i the start of piece i, 2i + 1 its end) sorted by key and, within a key, in that order:
    // the ends at one key form one run. Each piece and each run is expanded once, so the work stays
    // linear in the pieces even when thousands of them share both ends (identical or overlapping pieces
    // meet at one key and make a branching group).
    const size_t endCount = pieces.size() * 2;
    auto keyAt = [&](size_t e) -> const GridKey& { return e % 2 ? pieces[e / 2].end : pieces[e / 2].start; };
    std::vector<size_t> ends(endCount);
    for (size_t e = 0; e < endCount; ++e) ends[e] = e;
    std::sort(ends.begin(), ends.end(), [&](size_t a, size_t b) {
        const GridKey &ka = keyAt(a), &kb = keyAt(b);
        if (ka.x != kb.x) return ka.x < kb.x;
        if (ka.y != kb.y) return ka.y < kb.y;
        return a < b;
    });
    std::vector<size_t> runOf(endCount), runStart;
    for (size_t k = 0; k < endCount; ++k) {
        if (k == 0 || !(keyAt(ends[k]) == keyAt(ends[k - 1]))) runStart.push_back(k);
        runOf[ends[k]] = runStart.size() - 1;
    }
    runStart.push_back(endCount);
    std::vector<bool> expanded(runStart.size() - 1, false);

    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].id < pieces[b].id; });

    std::vector<bool> visited(pieces.size(), false);
    std::vector<std::vector<size_t>> chains;
    std::vector<size_t> stack, chain;
    for (size_t startPiece : order) {
        if (visited[startPiece]) continue;
        stack.assign(1, startPiece);
        chain.clear();
        bool branching = false;
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            if (visited[i]) continue;
            visited[i] = true;
            chain.push_back(i);
            for (const size_t run : {runOf[2 * i], runOf[2 * i + 1]}) {
                if (expanded[run]) continue;
                expanded[run] = true;
                if (runStart[run + 1] - runStart[run] > 2) branching = true;
                for (size_t k = runStart[run]; k < runStart[run + 1]; ++k)
                    if (!visited[ends[k] / 2]) stack.push_back(ends[k] / 2);
            }
        }
        if (chain.size() >= 2 && !branching) chains.push_back(chain);
    }
    return chains;
}

int joinTouchingPieces(Project& project, const std::set<std::string>& ids, double tolerance) {
    if (!(tolerance > 0) || !std::isfinite(tolerance)) return 0;
    std::map<std::string, std::vector<TouchingPiece>> groups;  // by layer name
    for (const Shape& shape : project.shapes()) {
        if (!ids.contains(shape.id()) || shape.closed() || !polylineKinds.contains(shape.kind())) continue;
        const std::optional<SketchPrims> found = sketchPrims(shape);
        if (!found || found->prims.empty()) continue;
        const auto start = gridKey(found->prims.front().point(0), tolerance);
        const auto end = gridKey(found->prims.back().point(1), tolerance);
        if (!start || !end) continue;
        const std::string layer = shape.layer() ? attr(shape.layer(), "name").value_or("") : std::string();
        groups[layer].push_back({shape.id(), *start, *end});
    }

    // Every chain is planned on the unchanged document (chains are disjoint, and a join reads only its
    // own pieces), then all are written at once: one removal, in-place rewrites and one reload.
    const std::unordered_set<std::string> tabParents = savedTabParents(project);
    std::vector<JoinPlan> plans;
    std::set<std::string> removed;
    for (auto& [layer, pieces] : groups) {
        if (pieces.size() < 2) continue;
        for (const std::vector<size_t>& found : touchingChains(pieces)) {
            std::set<std::string> chain;
            for (size_t i : found) chain.insert(pieces[i].id);
            try {
                JoinPlan plan = joinPlan(project, chain, defaultJoinTolerance, tabParents);
                // The join's removal refuses pieces that an operation uses.
                if (!project.operationsUsing(plan.removed).empty()) continue;
                removed.insert(plan.removed.begin(), plan.removed.end());
                plans.push_back(std::move(plan));
            } catch (const CAMError&) {
                // A chain the join refuses stays as it was.
            }
        }
    }
    if (plans.empty()) return 0;
    project.removeShapes(removed);
    for (const JoinPlan& plan : plans) {
        const Shape* kept = project.shape(plan.kept);
        QV_ASSERT(kept != nullptr);
        replaceWithPolylineInPlace(project, *kept, plan.vertices, plan.closed);
    }
    project.setChanged(true);
    project.reload();
    return static_cast<int>(plans.size());
}

}  // namespace qv
