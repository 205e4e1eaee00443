// Joining touching pieces: chains found on a grid of end keys, joined in one batch.
#include "interchange/JoinPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"
#include "platform/PooledHeap.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchEdits.h"
#include "sketch/SketchPrim.h"

namespace qv {

std::optional<GridKey> gridKey(const V& p, double tolerance) {
    const double x = std::round(p.x / tolerance), y = std::round(p.y / tolerance);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 9e18 || std::fabs(y) >= 9e18) return std::nullopt;
    return GridKey{static_cast<long long>(x), static_cast<long long>(y)};
}

namespace {

// The slot of a grid key in a table of 2^bits slots.
std::size_t gridKeySlot(const GridKey& key, unsigned bits) {
    std::uint64_t h = static_cast<std::uint64_t>(key.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(key.y) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h *= 0xD6E8FEB86659FD93ULL;
    return static_cast<std::size_t>(h >> (64 - bits));
}

}  // namespace

TouchingChains touchingChains(std::span<const GridKey> keys, std::span<const std::uint32_t> order) {
    // The ends (2i the start of piece i, 2i + 1 its end) that share a key form one run, its ends in end
    // order. Each piece and each run is expanded once, so the work stays linear in the pieces even when
    // thousands of them share both ends (identical or overlapping pieces meet at one key and make a
    // branching group).
    QV_ASSERT(keys.size() % 2 == 0 && keys.size() < std::numeric_limits<std::uint32_t>::max() / 2);
    const auto endCount = static_cast<std::uint32_t>(keys.size());
    const std::uint32_t pieceCount = endCount / 2;
    QV_ASSERT(order.empty() || order.size() == pieceCount);
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // Runs numbered as their keys first appear, found through an open-addressing table of keys. The
    // large lists live in spans of the pooled heap, which the caller's next blocks use again.
    using Indexes = std::vector<std::uint32_t, pooled::SpanAllocator<std::uint32_t>>;
    Indexes runOf(endCount), runFirst, runStart;
    runFirst.reserve(pieceCount + 1);
    runStart.reserve(pieceCount + 2);
    {
        unsigned bits = 4;
        while ((std::size_t{1} << bits) < std::size_t{endCount} + endCount / 2) ++bits;
        const std::size_t mask = (std::size_t{1} << bits) - 1;
        Indexes slots(mask + 1, none);
        for (std::uint32_t e = 0; e < endCount; ++e) {
            std::size_t slot = gridKeySlot(keys[e], bits);
            while (slots[slot] != none && !(keys[runFirst[slots[slot]]] == keys[e])) slot = (slot + 1) & mask;
            if (slots[slot] == none) {
                slots[slot] = static_cast<std::uint32_t>(runFirst.size());
                runFirst.push_back(e);
                runStart.push_back(0);
            }
            runOf[e] = slots[slot];
            ++runStart[slots[slot]];
        }
    }
    // Run r holds members[runStart[r], runStart[r + 1]).
    const auto runCount = static_cast<std::uint32_t>(runStart.size());
    std::uint32_t sum = 0;
    for (std::uint32_t& start : runStart) {
        const std::uint32_t size = start;
        start = sum;
        sum += size;
    }
    runStart.push_back(endCount);
    Indexes members(endCount);
    {
        Indexes& fill = runFirst;  // read no more: the next free place of each run
        std::copy(runStart.begin(), runStart.end() - 1, fill.begin());
        for (std::uint32_t e = 0; e < endCount; ++e) members[fill[runOf[e]]++] = e;
    }
    std::vector<bool> expanded(runCount, false), visited(pieceCount, false);

    TouchingChains chains;
    std::vector<std::uint32_t> stack;
    for (std::uint32_t next = 0; next < pieceCount; ++next) {
        const std::uint32_t startPiece = order.empty() ? next : order[next];
        if (visited[startPiece]) continue;
        stack.assign(1, startPiece);
        const size_t chainStart = chains.pieces.size();
        bool branching = false;
        while (!stack.empty()) {
            const std::uint32_t i = stack.back();
            stack.pop_back();
            if (visited[i]) continue;
            visited[i] = true;
            chains.pieces.push_back(i);
            for (const std::uint32_t run : {runOf[2 * i], runOf[2 * i + 1]}) {
                if (expanded[run]) continue;
                expanded[run] = true;
                if (runStart[run + 1] - runStart[run] > 2) branching = true;
                for (std::uint32_t k = runStart[run]; k < runStart[run + 1]; ++k)
                    if (!visited[members[k] / 2]) stack.push_back(members[k] / 2);
            }
        }
        if (chains.pieces.size() - chainStart >= 2 && !branching) {
            chains.offsets.push_back(static_cast<std::uint32_t>(chains.pieces.size()));
        } else {
            chains.pieces.resize(chainStart);
        }
    }
    return chains;
}

std::vector<std::vector<size_t>> touchingChains(const std::vector<TouchingPiece>& pieces) {
    std::vector<GridKey> keys;
    keys.reserve(pieces.size() * 2);
    for (const TouchingPiece& piece : pieces) {
        keys.push_back(piece.start);
        keys.push_back(piece.end);
    }
    std::vector<std::uint32_t> order(pieces.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return pieces[a].id < pieces[b].id; });
    const TouchingChains flat = touchingChains(keys, order);
    std::vector<std::vector<size_t>> chains;
    for (size_t c = 0; c + 1 < flat.offsets.size(); ++c)
        chains.emplace_back(flat.pieces.begin() + flat.offsets[c], flat.pieces.begin() + flat.offsets[c + 1]);
    return chains;
}

std::vector<std::uint32_t> idTextOrder(std::span<const long long> ids) {
    // A decimal text sorts as its digits padded on the right to 19 places (the most a 64-bit id has),
    // and on a tie (one text a prefix of the other) the shorter first.
    QV_ASSERT(ids.size() < std::numeric_limits<std::uint32_t>::max());
    struct Key {
        std::uint64_t padded;
        std::uint32_t digits, index;
    };
    std::vector<Key> keys(ids.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        QV_ASSERT(ids[i] > 0);
        const auto id = static_cast<std::uint64_t>(ids[i]);
        std::uint32_t digits = 1;
        std::uint64_t scale = 1;
        for (std::uint64_t rest = id / 10; rest > 0; rest /= 10) ++digits;
        for (std::uint32_t d = digits; d < 19; ++d) scale *= 10;
        keys[i] = {id * scale, digits, i};
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.padded != b.padded ? a.padded < b.padded : a.digits < b.digits;
    });
    std::vector<std::uint32_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
    return order;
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
