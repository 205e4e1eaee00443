// Widget tests: a progress sheet's work starts once the sheet has painted; this lets it paint.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include "app/gui/CAMWindows.h"

namespace qv::test {

// Waits for the sheet's first paint (the event, not a time), then runs what waited for it. Nothing when
// there is no sheet or it is gone or hidden.
inline bool letSheetPaint(CAMSheet* shown) {
    const QPointer<CAMSheet> sheet(shown);
    if (!sheet || !sheet->isVisible()) return true;
    if (!QTest::qWaitFor([&] { return !sheet || sheet->painted(); })) return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

}  // namespace qv::test
