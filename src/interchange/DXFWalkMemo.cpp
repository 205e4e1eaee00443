// What the walk of a DXF drawing remembers of the records and blocks it has read, and the work of copies.
#include "interchange/DXFWalkMemo.h"

#include <functional>

#include "interchange/DXFImport.h"
#include "platform/CAMError.h"

namespace qv::dxfimport {

// The search is linear, so entries keep the order of their first adding: a 2, b 1, a 3 gives a 5,
// b 1.
void SkipTally::add(const std::string& label, long long count) {
    for (auto& [known, n] : entries_)
        if (known == label) {
            n += count;
            return;
        }
    entries_.emplace_back(label, count);
}

WalkMemo::WalkMemo(const DXF::FlatDocument& doc) {
    std::size_t records = 0;
    for (const auto& [name, block] : doc.blocks) {
        // An empty list has no first record whose address could serve as its key.
        if (block.entities.empty()) continue;
        // Lists are known by the address of their first record, so the document's lists must stay
        // in place while the memo is used. Blocks of 3 and 2 records start at 0 and 3.
        firstRecords_.emplace(block.entities.data(), records);
        records += block.entities.size();
    }
    states_.assign(records, unread);
}

std::optional<std::size_t> WalkMemo::firstRecord(const std::vector<DXF::RecordSpan>& entities) const {
    if (entities.empty()) return std::nullopt;
    const auto found = firstRecords_.find(entities.data());
    if (found == firstRecords_.end()) return std::nullopt;
    return found->second;
}

// Records with equal label and damage share one fate; its index is never negative, which keeps it
// apart from unread and read.
void WalkMemo::setFate(std::size_t record, std::string label, bool damage) {
    for (std::size_t i = 0; i < fates_.size(); ++i)
        if (fates_[i].label == label && fates_[i].damage == damage) {
            states_[record] = static_cast<std::int32_t>(i);
            return;
        }
    states_[record] = static_cast<std::int32_t>(fates_.size());
    // Growth may move the fates, so a pointer got from fate() must not be held across this call.
    fates_.push_back(Fate{std::move(label), damage});
}

void WalkMemo::addWork(long long units) {
    work_ += units;
    // Reaching the limit exactly is allowed. The units stay added after a throw.
    if (work_ > maxDXFWork) throw CAMError(std::string(dxfWorkLimitMessage));
}

std::size_t WalkMemo::KeyHash::operator()(const Key& key) const {
    // +0.0 folds −0.0 into 0.0, which compares equal to it.
    std::size_t h = std::hash<const void*>()(key.block);
    for (const double v : {key.a, key.b, key.c, key.d}) h = h * 1000003u ^ std::hash<double>()(v + 0.0);
    return h * 31u + static_cast<std::size_t>(key.depth);
}

const WalkMemo::Summary* WalkMemo::summary(const Key& key) const {
    const auto found = summaries_.find(key);
    return found == summaries_.end() ? nullptr : &found->second;
}

void WalkMemo::keep(const Key& key, Summary summary) {
    if (summaries_.size() >= maxSummaries) return;
    // A key already kept keeps its first summary, as emplace does not replace.
    summaries_.emplace(key, std::move(summary));
}

}  // namespace qv::dxfimport
