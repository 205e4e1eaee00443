// Reads of a document tree running on other threads, and the wait a change of the tree makes for them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qv {

// The reads of one tree that run on other threads while its own thread goes on reading it. A read is begun on
// the tree's own thread and held until it ends (on any thread); every change of the tree waits in wait() until
// no read is held, so a reader never sees the tree change under it.
class TreeReads {
public:
    class Read {
    public:
        Read() = default;
        Read(Read&& other) noexcept : reads_(std::move(other.reads_)) {}
        Read& operator=(Read&& other) noexcept {
            if (this != &other) {
                end();
                reads_ = std::move(other.reads_);
            }
            return *this;
        }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        ~Read() { end(); }
        // The read is over; nothing when it already was.
        void end() {
            if (!reads_) return;
            {
                const std::lock_guard lock(reads_->mutex_);
                --reads_->running_;
            }
            reads_->ended_.notify_all();
            reads_.reset();
        }

    private:
        friend class TreeReads;
        explicit Read(std::shared_ptr<TreeReads> reads) : reads_(std::move(reads)) {}
        std::shared_ptr<TreeReads> reads_;
    };

    static Read begin(const std::shared_ptr<TreeReads>& reads) {
        {
            const std::lock_guard lock(reads->mutex_);
            ++reads->running_;
        }
        return Read(reads);
    }

    // Returns once no read is held.
    void wait() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

}  // namespace qv
