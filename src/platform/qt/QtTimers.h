// Timers and the main-thread hand-off on the Qt event loop, and the bundle of the desktop services.
#pragma once

#include <map>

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

// Work posted from any thread runs on the thread of the application object, in order.
class QtMainThread final : public MainThread {
public:
    void post(std::function<void()> work) override;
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
