// Timers and the main-thread hand-off on the Qt event loop.
#include "platform/qt/QtTimers.h"

#include <QMetaObject>

namespace qv {

QtTimers::~QtTimers() {
    // A QPointer reads null once its timer is gone, and deleting null does nothing.
    for (auto& [id, timer] : timers_) delete timer.data();
}

Timers::ID QtTimers::start(std::chrono::milliseconds interval, bool repeating, std::function<void()> work) {
    const ID id = next_++;
    auto* timer = new QTimer();
    timer->setInterval(static_cast<int>(interval.count()));
    timer->setSingleShot(!repeating);
    // The timer is its own context object, so deleting it also ends the connection that holds
    // this.
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, work = std::move(work)] {
        // A one-shot leaves the map before its work runs; stop only schedules the deletion, which
        // keeps this lambda and its captures alive until control is back in the event loop.
        if (!repeating) stop(id);
        if (work) work();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtTimers::stop(ID id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    if (QTimer* timer = found->second.data()) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.erase(found);
}

void QtMainThread::post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // By name: the event carries nothing the posting thread wrote.
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void QtMainThread::runNext() {
    std::function<void()> work;
    {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    // Run outside the lock: the work may call post, which takes the same non-recursive mutex.
    if (work) work();
}

}  // namespace qv
