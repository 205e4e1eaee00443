// Joining touching pieces: chains found on a grid of end keys, joined in one batch.
#include "interchange/JoinPieces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchEdits.h"
#include "sketch/SketchPrim.h"

namespace qv {

namespace {

struct Key {
    long long x, y;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        return static_cast<size_t>(static_cast<unsigned long long>(k.x) * 0x9E3779B97F4A7C15ULL ^
                                   static_cast<unsigned long long>(k.y));
    }
};

// The grid key of a point: its coordinates over the tolerance, rounded half away from zero; none when
// they are not finite or do not fit a 64-bit integer.
std::optional<Key> keyOf(const V& p, double tolerance) {
    const double x = std::round(p.x / tolerance), y = std::round(p.y / tolerance);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 9e18 || std::fabs(y) >= 9e18) return std::nullopt;
    return Key{static_cast<long long>(x), static_cast<long long>(y)};
}

struct Piece {
    std::string id;
    Key start, end;
};

// The unbranched chains of two or more pieces of one layer group. Each piece and each end key is
// expanded once, so the work is linear in the pieces even when thousands of them share both ends
// (identical or overlapping pieces meet at one key and make a branching group).
std::vector<std::set<std::string>> chainsOf(std::vector<Piece> pieces) {
    // key → pieces ending there, in order, and whether that key has been expanded
    std::unordered_map<Key, std::pair<std::vector<size_t>, bool>, KeyHash> at;
    for (size_t i = 0; i < pieces.size(); ++i) {
        at[pieces[i].start].first.push_back(i);
        at[pieces[i].end].first.push_back(i);
    }
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].id < pieces[b].id; });

    std::vector<bool> visited(pieces.size(), false);
    std::vector<std::set<std::string>> chains;
    for (size_t startPiece : order) {
        if (visited[startPiece]) continue;
        std::vector<size_t> stack{startPiece}, chain;
        bool branching = false;
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            if (visited[i]) continue;
            visited[i] = true;
            chain.push_back(i);
            for (const Key& key : {pieces[i].start, pieces[i].end}) {
                auto& [ends, expanded] = at[key];
                if (expanded) continue;
                expanded = true;
                if (ends.size() > 2) branching = true;
                for (size_t j : ends)
                    if (!visited[j]) stack.push_back(j);
            }
        }
        if (chain.size() >= 2 && !branching) {
            std::set<std::string> ids;
            for (size_t i : chain) ids.insert(pieces[i].id);
            chains.push_back(std::move(ids));
        }
    }
    return chains;
}

}  // namespace

int joinTouchingPieces(Project& project, const std::set<std::string>& ids, double tolerance) {
    if (!(tolerance > 0) || !std::isfinite(tolerance)) return 0;
    std::map<std::string, std::vector<Piece>> groups;  // by layer name
    for (const Shape& shape : project.shapes()) {
        if (!ids.contains(shape.id()) || shape.closed() || !polylineKinds.contains(shape.kind())) continue;
        const std::optional<SketchPrims> found = sketchPrims(shape);
        if (!found || found->prims.empty()) continue;
        const auto start = keyOf(found->prims.front().point(0), tolerance);
        const auto end = keyOf(found->prims.back().point(1), tolerance);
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
        for (const std::set<std::string>& chain : chainsOf(std::move(pieces))) {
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
