// The GUI thread's responsiveness while a worker computes: a 5 ms probe timer on the Qt loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/headless/HeadlessMainThread.h"

namespace qv::bench {

// A 5 ms timer on the GUI thread's loop that notes when each of its ticks came: a gap between two ticks
// longer than a frame is a time the window did not answer. Times are milliseconds since the probe started.
// With QUORVANE_BENCH_GAPS naming a file, stop() appends each gap over 16 ms to it as its start and end in
// seconds of CLOCK_MONOTONIC, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with, so the work
// that held the window's thread can be found among them.
class GapProbe {
public:
    GapProbe() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(now()); });
        clock_.start();
        timespec monotonic;
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        started_ = static_cast<double>(monotonic.tv_sec) + static_cast<double>(monotonic.tv_nsec) / 1e9;
        ticks_.push_back(0);
        timer_.start();
    }
    double now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
    // The longest gap between two ticks that overlaps [from, to], counting the time since the last tick when
    // `to` is after it.
    double longestWithin(double from, double to) const {
        double longest = 0;
        for (size_t i = 1; i <= ticks_.size(); ++i) {
            const double start = ticks_[i - 1], end = i < ticks_.size() ? ticks_[i] : std::max(start, now());
            if (end >= from && start <= to) longest = std::max(longest, end - start);
        }
        return longest;
    }
    double longest() const { return longestWithin(0, now()); }
    void stop() {
        timer_.stop();
        const char* log = std::getenv("QUORVANE_BENCH_GAPS");
        FILE* file = log ? std::fopen(log, "a") : nullptr;
        if (!file) return;
        for (size_t i = 1; i < ticks_.size(); ++i)
            if (ticks_[i] - ticks_[i - 1] > 16)
                std::fprintf(file, "%.6f %.6f\n", started_ + ticks_[i - 1] / 1e3, started_ + ticks_[i] / 1e3);
        std::fclose(file);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<double> ticks_;
    double started_ = 0;  // CLOCK_MONOTONIC seconds at the start
};

// Runs the GUI thread's loop (events and timers) until a worker has handed work back to the main thread,
// and returns the longest gap in milliseconds between two ticks of the probe meanwhile.
inline double longestGapUntilHandBack(HeadlessMainThread& mainThread) {
    GapProbe probe;
    while (mainThread.queued() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    return probe.longest();
}

}  // namespace qv::bench
