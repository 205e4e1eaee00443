// The GUI thread's responsiveness while a worker computes: a 5 ms probe timer on the Qt loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "platform/headless/HeadlessMainThread.h"

namespace qv::bench {

// Runs the GUI thread's loop (events and timers) until a worker has handed work back to the main thread,
// and returns the longest gap in milliseconds between two ticks of a 5 ms timer meanwhile.
inline double longestGapUntilHandBack(HeadlessMainThread& mainThread) {
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer probe;
    probe.setInterval(5);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    probe.start();
    sinceTick.start();
    while (mainThread.queued() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    return longest;
}

}  // namespace qv::bench
