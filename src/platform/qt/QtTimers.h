// Timers and the main-thread hand-off on the Qt event loop, and the bundle of the desktop services.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/MainThread.h"
#include "platform/PlatformServices.h"
#include "platform/Timers.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtLinkOpener.h"
#include "platform/qt/ModelDialog.h"

namespace qv {

class QtTimers final : public Timers {
public:
    ~QtTimers() override;
    ID start(std::chrono::milliseconds interval, bool repeating, std::function<void()> work) override;
    void stop(ID id) override;

private:
    std::map<ID, QPointer<QTimer>> timers_;
    ID next_ = 1;
};

// Work posted from any thread runs on the thread that made the hand-off (the window's), one item per turn of
// its event loop, in the order posted. The work itself goes through a queue under our own lock, which orders
// everything a worker wrote before posting before the work runs, where a thread checker sees it (Qt's event
// queue orders it too, but under locks of its own that such a checker cannot see); Qt's event only says that
// an item waits. Work still queued when the hand-off goes is dropped.
class QtMainThread final : public QObject, public MainThread {
    Q_OBJECT
public:
    void post(std::function<void()> work) override;

private slots:
    void runNext();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Every desktop service in one owner, with the bundle the shell takes.
struct QtPlatform {
    // Made first and gone last: the dialogs' checks hand their outcomes back through it.
    QtMainThread mainThread;
    QtAlerts alerts;
    QtInputForm form;
    QtModelDialogs dialogs{mainThread};
    QtFilePanels panels;
    QtTimers timers;
    QtClipboard clipboard;
    QtLinkOpener links;

    PlatformServices services() { return {alerts, form, dialogs, panels, timers, mainThread, clipboard, links}; }
    // Dialogs open over this window.
    void setParentWindow(QWidget* window) {
        alerts.setParentWindow(window);
        form.setParentWindow(window);
        dialogs.setParentWindow(window);
        panels.setParentWindow(window);
    }
};

}  // namespace qv
