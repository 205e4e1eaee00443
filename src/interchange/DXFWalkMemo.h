// What the walk of a DXF drawing remembers of the records and blocks it has read, so that a copy of what
// makes nothing costs nothing, and the work that copies of blocks cost, counted against its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "interchange/DXF.h"

namespace qv::dxfimport {

// The labels of skipped entities with their counts, in the order they were first given.
class SkipTally {
public:
    void add(const std::string& label, long long count);
    const std::vector<std::pair<std::string, long long>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, long long>> entries_;
};

class WalkMemo {
public:
    explicit WalkMemo(const DXF::FlatDocument& doc);

    // The index of the first record of a block's entity list among all blocks' records; none for a list
    // that is no block's (the drawing's own entities, read once).
    std::optional<std::size_t> firstRecord(const std::vector<DXF::RecordSpan>& entities) const;

    // What every copy of a record gives when its record alone decides it, whatever the copy's map: a
    // number that does not read, no size, not in the drawing's plane, damage, a kind that is not drawn.
    struct Fate {
        std::string label;
        bool damage = false;
    };
    const Fate* fate(std::size_t record) const {
        const std::int32_t at = states_[record];
        return at >= 0 ? &fates_[static_cast<std::size_t>(at)] : nullptr;
    }
    void setFate(std::size_t record, std::string label, bool damage);
    // Marks the record as read; true when it had been read before (this copy's reading is work).
    bool readAgain(std::size_t record) {
        std::int32_t& state = states_[record];
        if (state == unread) {
            state = read;
            return false;
        }
        return true;
    }

    // The values read and the points made again for copies of blocks, beyond the first reading of each
    // record. Throws dxfWorkLimitMessage past maxDXFWork.
    void addWork(long long units);
    long long work() const { return work_; }

    // A block walked through a map, at a depth, that made no object: every walk of it through a map with the
    // same linear part (which alone decides whether an insert in it is flat, whether a curve is drawn exact
    // or sampled) at the same depth gives the same skipped entities and the same visits, wherever it lies.
    struct Key {
        const DXF::FlatBlock* block = nullptr;
        double a = 0, b = 0, c = 0, d = 0;
        int depth = 0;
        bool operator==(const Key&) const = default;
    };
    struct Summary {
        std::vector<std::pair<std::string, long long>> skips;
        long long visits = 0;
    };
    const Summary* summary(const Key& key) const;
    // Keeps the summary while fewer than maxSummaries are kept (later walks are then walked again).
    void keep(const Key& key, Summary summary);

private:
    static constexpr std::int32_t unread = -2, read = -1;
    static constexpr std::size_t maxSummaries = 1 << 16;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<const DXF::RecordSpan*, std::size_t> firstRecords_;
    std::vector<std::int32_t> states_;  // per block record: unread, read, or the index of its fate
    std::vector<Fate> fates_;
    long long work_ = 0;
    std::unordered_map<Key, Summary, KeyHash> summaries_;
};

}  // namespace qv::dxfimport
