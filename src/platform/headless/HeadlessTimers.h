// Timers without an event loop: they never fire by themselves; the owner fires them when it chooses.
#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "platform/PlatformServices.h"
#include "platform/Timers.h"
#include "platform/headless/HeadlessClipboard.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessLinkOpener.h"
#include "platform/headless/HeadlessMainThread.h"

namespace qv {

class HeadlessTimers final : public Timers {
public:
    ID start(std::chrono::milliseconds interval, bool repeating, std::function<void()> work) override;
    void stop(ID id) override;

    struct Timer {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> work;
    };
    // Runs a running timer's work once (a one-shot timer stops first); false for an unknown id.
    bool fire(ID id);
    const std::map<ID, Timer>& running() const { return timers_; }

private:
    std::map<ID, Timer> timers_;
    ID next_ = 1;
};

// Every headless service in one owner, with the bundle the shell takes.
struct HeadlessPlatform {
    HeadlessAlerts alerts;
    HeadlessInputForm form;
    HeadlessModelDialogs dialogs;
    HeadlessFilePanels panels;
    HeadlessTimers timers;
    HeadlessMainThread mainThread;
    HeadlessClipboard clipboard;
    HeadlessLinkOpener links;

    PlatformServices services() { return {alerts, form, dialogs, panels, timers, mainThread, clipboard, links}; }
};

}  // namespace qv
