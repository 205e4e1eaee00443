// Compressed document snapshots and the grouped undo history.
#include "app/SnapshotHistory.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/CAMError.h"
#include "platform/RunControl.h"
#include "platform/ThreadBudget.h"

namespace qv {

// Stores whole-document bytes as separately compressed pieces and keeps such snapshots as undo and
// redo groups with a running byte total. A step may enter the history with plain bytes;
// SnapshotCompression::run() leaves the compressed form behind a mutex, and the history swaps it
// in when it next registers, replays or is told to adopt. Undo and redo share replay(), which
// takes a group from one stack and files what the callback registers in the other. stored_ has to
// follow each change to a step, because enforceLimit() drops groups by it.
Snapshot Snapshot::make(std::string_view bytes, bool compress) {
    Snapshot snapshot;
    snapshot.plainSize_ = bytes.size();
    snapshot.compressed_ = compress;
    if (!compress) {
        snapshot.plain_ = std::make_shared<const std::string>(bytes);
        return snapshot;
    }
    // Each piece is an independent zlib stream; the pieces of the plain bytes are pieceBytes long but the
    // last.
    const size_t count = std::max<size_t>(1, (bytes.size() + pieceBytes - 1) / pieceBytes);
    // Sized before the loop, so each thread writes its own element without a lock. 5 MiB gives 3
    // pieces of 2, 2 and 1 MiB; empty input still gives one.
    snapshot.pieces_.resize(count);
    // A zlib failure is only flagged inside the loop, since an exception may not leave an OpenMP
    // parallel region; the throw follows after it.
    std::atomic<bool> failed{false};
    const ThreadLease leased = lease(RunControl{}, count);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (threads > 1)
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i) {
        const std::string_view plain = bytes.substr(static_cast<size_t>(i) * pieceBytes, pieceBytes);
        std::string& stored = snapshot.pieces_[static_cast<size_t>(i)];
        // The worst-case size goes in as the room available, and compress2 replaces it with the
        // size written.
        uLongf length = compressBound(static_cast<uLong>(plain.size()));
        stored.resize(length);
        if (compress2(reinterpret_cast<Bytef*>(stored.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                      static_cast<uLong>(plain.size()), Z_BEST_SPEED) != Z_OK)
            failed = true;
        stored.resize(length);
        // storedSize() counts size(), not capacity, so slack kept here would escape the history's
        // limit.
        stored.shrink_to_fit();
    }
    if (failed) throw CAMError("Nie można zapamiętać stanu projektu do cofnięcia.");
    return snapshot;
}

Snapshot Snapshot::plain(std::shared_ptr<const std::string> bytes) {
    QV_ASSERT(bytes);
    Snapshot snapshot;
    // Read before the move below empties `bytes`.
    snapshot.plainSize_ = bytes->size();
    snapshot.plain_ = std::move(bytes);
    return snapshot;
}

size_t Snapshot::storedSize() const {
    if (!compressed_) return plainSize_;
    size_t total = 0;
    for (const std::string& piece : pieces_) total += piece.size();
    return total;
}

std::string Snapshot::bytes() const {
    if (!compressed_) return *plain_;
    std::string plain(plainSize_, '\0');
    std::atomic<bool> failed{false};
    const ThreadLease leased = lease(RunControl{}, pieces_.size());
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (threads > 1)
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(pieces_.size()); ++i) {
        const size_t at = static_cast<size_t>(i) * pieceBytes;
        // For 5 MiB the piece at 4 MiB expects min(2, 5 - 4) = 1 MiB. The inner min keeps the
        // unsigned subtraction from wrapping.
        const size_t expected = std::min(pieceBytes, plainSize_ - std::min(at, plainSize_));
        const std::string& stored = pieces_[static_cast<size_t>(i)];
        uLongf length = static_cast<uLongf>(expected);
        // A stream that inflates to fewer bytes still returns Z_OK, so the length is checked too;
        // otherwise the gap would stay filled with zeros.
        if (uncompress(reinterpret_cast<Bytef*>(plain.data() + at), &length,
                       reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size())) != Z_OK ||
            length != expected)
            failed = true;
    }
    if (failed) throw CAMError("Nie można odtworzyć zapamiętanego stanu projektu.");
    return plain;
}

void SnapshotCompression::run() {
    std::optional<Snapshot> made;
    try {
        // Compressed outside the lock, so take() waits for no more than the move below.
        made = Snapshot::make(*bytes_);
    } catch (const std::exception&) {
        // The plain snapshot stays: exact, only larger.
        return;
    }
    const std::lock_guard lock(mutex_);
    made_ = std::move(made);
}

std::optional<Snapshot> SnapshotCompression::take() {
    const std::lock_guard lock(mutex_);
    // Moving out of an optional leaves it engaged; the exchange empties it, so a second take()
    // gets nothing.
    return std::exchange(made_, std::nullopt);
}

void UndoHistory::adopt(Step& step) {
    if (!step.compression) return;
    std::optional<Snapshot> made = step.compression->take();
    if (!made) return;
    step.compression.reset();
    // The old size leaves the total before the snapshot is replaced and the new one joins after: 8
    // MB shrinking to 1 MB lowers stored_ by 7 MB.
    stored_ -= step.snapshot.storedSize();
    step.snapshot = std::move(*made);
    stored_ += step.snapshot.storedSize();
}

void UndoHistory::adoptCompressed() {
    for (std::vector<Group>* groups : {&undo_, &redo_})
        for (Group& group : *groups)
            for (Step& step : group) adopt(step);
    for (Step& step : collecting_) adopt(step);
}

size_t UndoHistory::compressing() const {
    size_t count = 0;
    for (const std::vector<Group>* groups : {&undo_, &redo_})
        for (const Group& group : *groups)
            for (const Step& step : group) count += step.compression != nullptr;
    for (const Step& step : collecting_) count += step.compression != nullptr;
    return count;
}

size_t UndoHistory::groupBytes(const Group& group) {
    size_t bytes = 0;
    for (const Step& step : group) bytes += step.snapshot.storedSize();
    return bytes;
}

void UndoHistory::beginEvent() {
    // Only the outermost event resets the flag; a nested one continues the group already open.
    if (eventDepth_++ == 0) eventGroupOpen_ = false;
}

void UndoHistory::endEvent() {
    // The depth test keeps an unmatched endEvent from driving the counter below zero.
    if (eventDepth_ > 0 && --eventDepth_ == 0) eventGroupOpen_ = false;
}

void UndoHistory::registerStep(Step step) {
    adoptCompressed();
    stored_ += step.snapshot.storedSize();
    // During a replay the step waits in collecting_: both stacks stay untouched, and the limit is
    // applied when the replay ends.
    if (mode_ != Mode::normal) {
        collecting_.push_back(std::move(step));
        return;
    }
    for (const Group& group : redo_) stored_ -= groupBytes(group);
    redo_.clear();
    // Steps A and B of one event end up as one group {A, B}; outside an event they make two
    // groups.
    if (eventDepth_ > 0 && eventGroupOpen_ && !undo_.empty()) {
        undo_.back().push_back(std::move(step));
    } else {
        undo_.push_back(Group{});
        undo_.back().push_back(std::move(step));
        eventGroupOpen_ = eventDepth_ > 0;
    }
    enforceLimit();
}

void UndoHistory::replay(std::vector<Group>& from, std::vector<Group>& to, Mode mode,
                         const std::function<void(const Step&)>& apply) {
    // The mode test also turns away an undo or redo called from within `apply`.
    if (from.empty() || mode_ != Mode::normal) return;
    // Must come before the group is taken out, as adoptCompressed() reaches only steps held in the
    // members.
    adoptCompressed();
    Group group = std::move(from.back());
    from.pop_back();
    stored_ -= groupBytes(group);
    // A step taken during an event closes that event's group: later steps of the event start anew.
    eventGroupOpen_ = false;
    mode_ = mode;
    collecting_.clear();
    try {
        // With {A, B}, B is applied before A. Steps registered on the way are collected in that
        // order, so the opposite replay runs them back again.
        for (auto step = group.rbegin(); step != group.rend(); ++step) apply(*step);
    } catch (...) {
        // Left in the replay mode, the history would file later edits in collecting_ and refuse
        // further undo. Steps registered before the failure still form a group.
        mode_ = Mode::normal;
        if (!collecting_.empty()) to.push_back(std::move(collecting_));
        collecting_.clear();
        enforceLimit();
        throw;
    }
    mode_ = Mode::normal;
    if (!collecting_.empty()) to.push_back(std::move(collecting_));
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    collecting_.clear();
    enforceLimit();
}

void UndoHistory::undo(const std::function<void(const Step&)>& apply) { replay(undo_, redo_, Mode::undoing, apply); }

void UndoHistory::redo(const std::function<void(const Step&)>& apply) { replay(redo_, undo_, Mode::redoing, apply); }

void UndoHistory::removeAll() {
    undo_.clear();
    redo_.clear();
    collecting_.clear();
    stored_ = 0;
    // eventDepth_ is kept: an event still open goes on, and its next step starts a new group.
    eventGroupOpen_ = false;
}

// back().back() relies on no group being empty; groups are filed with at least one step.
std::string UndoHistory::undoName() const { return undo_.empty() ? std::string() : undo_.back().back().name; }

std::string UndoHistory::redoName() const { return redo_.empty() ? std::string() : redo_.back().back().name; }

void UndoHistory::enforceLimit() {
    // The oldest undo groups go first, then the redo groups farthest from the present.
    while (stored_ > limitBytes && undo_.size() + redo_.size() > 1) {
        // With 3 undo and 2 redo groups, undo shrinks to its newest group before redo loses any. A
        // single remaining group stays even when it exceeds the limit.
        if (undo_.size() > 1 || (undo_.size() == 1 && redo_.empty())) {
            stored_ -= groupBytes(undo_.front());
            undo_.erase(undo_.begin());
        } else if (!redo_.empty()) {
            // Redo takes from the back, so the front is the step farthest away.
            stored_ -= groupBytes(redo_.front());
            redo_.erase(redo_.begin());
        } else {
            break;
        }
    }
}

}  // namespace qv
