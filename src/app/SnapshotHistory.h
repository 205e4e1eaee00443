// The undo history of the desktop program: whole-document snapshots, zlib-compressed, grouped per user
// event, bounded in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One copy of the whole document as bytes, kept compressed (or plain, for comparisons). A large document is
// compressed in pieces of `pieceBytes` on several threads, so an edit beside a large 3D model waits a
// fraction as long.
class Snapshot {
public:
    static constexpr size_t pieceBytes = size_t{1} << 21;
    // Compresses at zlib's fastest level when `compress` is set; throws CAMError when zlib fails.
    static Snapshot make(std::string_view bytes, bool compress = true);
    // The bytes kept as they are, shared with whoever else holds them (no copy).
    static Snapshot plain(std::shared_ptr<const std::string> bytes);
    // The document bytes; throws CAMError when the stored data does not inflate to the recorded size.
    std::string bytes() const;
    // Bytes held in memory.
    size_t storedSize() const;
    size_t plainSize() const { return plainSize_; }

private:
    std::vector<std::string> pieces_;  // the compressed pieces
    std::shared_ptr<const std::string> plain_;  // the bytes when not compressed
    size_t plainSize_ = 0;
    bool compressed_ = false;
};

// The compressed form of a plain snapshot, made on a worker while the step already stands in the history
// with its plain bytes: the history swaps it in on its own thread once made (UndoHistory::adoptCompressed),
// so an edit never waits for zlib and a step undone earlier is still exact. The bytes are never changed.
class SnapshotCompression {
public:
    explicit SnapshotCompression(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
    // On any one thread at a time (a worker, or the caller for small bytes). When zlib fails, the step
    // stays plain.
    void run();
    // The compressed snapshot once made, handed out once; none before.
    std::optional<Snapshot> take();

private:
    const std::shared_ptr<const std::string> bytes_;
    std::mutex mutex_;
    std::optional<Snapshot> made_;
};

// Undo and redo steps. Steps registered while one user event is handled (between beginEvent and the
// matching endEvent) form one group, undone and redone together; outside an event every step is its
// own group. Registering while undoing files the step as a redo step, while redoing as an undo step,
// otherwise as an undo step that drops every redo step.
class UndoHistory {
public:
    struct Step {
        Snapshot snapshot;
        std::string name;
        // The compression of a plain snapshot still under way; null when none.
        std::shared_ptr<SnapshotCompression> compression = {};
    };

    // Whole-history bound on the stored (compressed) bytes: the oldest groups go first, the newest
    // group always stays.
    static constexpr size_t defaultLimitBytes = size_t{256} << 20;
    size_t limitBytes = defaultLimitBytes;

    void beginEvent();
    void endEvent();

    void registerStep(Step step);
    // Swaps in the compressed form of every step whose compression has been made.
    void adoptCompressed();
    // Steps whose compression is still under way.
    size_t compressing() const;

    // Takes the newest undo (redo) group and hands its steps, newest first, to `apply`; steps that apply
    // registers meanwhile form one redo (undo) group. Nothing happens when there is no group.
    void undo(const std::function<void(const Step&)>& apply);
    void redo(const std::function<void(const Step&)>& apply);
    void removeAll();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    size_t undoGroups() const { return undo_.size(); }
    size_t redoGroups() const { return redo_.size(); }
    // The action name of the group an undo (redo) would take: its newest step's; empty without one.
    std::string undoName() const;
    std::string redoName() const;
    // Bytes held by every step (plain while their compression is under way).
    size_t storedBytes() const { return stored_; }

private:
    using Group = std::vector<Step>;
    enum class Mode { normal, undoing, redoing };

    void replay(std::vector<Group>& from, std::vector<Group>& to, Mode mode,
                const std::function<void(const Step&)>& apply);
    void enforceLimit();
    static size_t groupBytes(const Group& group);
    // The compressed form of one step swapped in when made.
    void adopt(Step& step);

    std::vector<Group> undo_, redo_;  // oldest first
    Group collecting_;                // the opposite group built during an undo or redo
    Mode mode_ = Mode::normal;
    int eventDepth_ = 0;
    bool eventGroupOpen_ = false;  // a step of the current event already started the newest undo group
    size_t stored_ = 0;
};

}  // namespace qv
