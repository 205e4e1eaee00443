// The session's side of autosave: the timer, the background copies and their removal, crash recovery at
// launch, the interval dialog and the folder command.
#include "app/AutosaveScheduler.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <future>
#include <utility>
#include <vector>

#include "app/DocumentSession.h"
#include "app/UiCapture.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/ProjectFormat.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/LinkOpener.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"

namespace qv {

namespace fs = std::filesystem;

// Only the exact words "recover" and "discard" select those actions. Everything else, a
// misspelling or an empty text included, means keep, so an answer that is not understood cannot
// delete the copy.
RecoveryAnswer recoveryAnswer(std::string_view text) {
    if (text == "recover") return RecoveryAnswer::recover;
    if (text == "discard") return RecoveryAnswer::discard;
    return RecoveryAnswer::keep;
}

// Formats the moment in local time, the day without padding and the clock with it: 5 March 2024 at
// 09:07 gives "5 mar 2024, 09:07" when the month is left untranslated.
std::string recoveryDateText(std::chrono::sys_seconds date) {
    static constexpr const char* months[] = {"sty", "lut", "mar", "kwi", "maj", "cze",
                                             "lip", "sie", "wrz", "paź", "lis", "gru"};
    const std::time_t time = date.time_since_epoch().count();
    std::tm local{};
    ::localtime_r(&time, &local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
    // The month in the interface language: the date is a value inside texts that are translated whole.
    return std::to_string(local.tm_mday) + " " + Loc::t(months[local.tm_mon % 12]) + " " +
           std::to_string(local.tm_year + 1900) + ", " + clock;
}

// Drops the last extension but keeps any folder part: "a/plate.v2.qvx" gives "a/plate.v2". A dot
// inside a folder name, as in "v1.2/plate", lies before the file name starts, so that name is
// returned whole.
std::string recoveredProjectName(std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot <= start) return std::string(name);
    return std::string(name.substr(0, dot));
}

// The limit counts code points, the ellipsis included. With limit 5, "abcdefghij" has head 2 and
// tail 2 and becomes "ab…ij". Cuts fall on recorded code point starts, so a multibyte character is
// not split.
std::string elidedInMiddle(std::string_view text, size_t limit) {
    QV_ASSERT(limit >= 2);
    std::vector<size_t> starts;  // where each code point begins; a byte that does not decode counts as one
    for (size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        // Advancing by at least one byte keeps the loop moving when the decoder reports a length
        // of 0.
        pos += std::max<size_t>(decodeUtf8(text, pos).second, 1);
    }
    if (starts.size() <= limit) return std::string(text);
    const size_t head = limit / 2, tail = limit - 1 - head;
    // With limit 2 the head is 1 and the tail 0. The index would then be starts.size(), one past
    // the end, so an empty tail is handled apart.
    const size_t tailStart = tail == 0 ? text.size() : starts[starts.size() - tail];
    return std::string(text.substr(0, starts[head])) + "…" + std::string(text.substr(tailStart));
}

AutosaveScheduler::AutosaveScheduler(DocumentSession& session) : session_(session) {}

// Stopping the timer comes first, so no tick can queue new work while the queue is being drained.
AutosaveScheduler::~AutosaveScheduler() {
    // The session is being destroyed: only the timer service, which outlives it, is touched.
    if (timer_ && timers_) timers_->stop(*timer_);
    // Queued tasks use this object, so they must end here, while its members still exist. Messages
    // they post to the main thread may arrive later and are dropped by the alive_ check.
    queue_.reset();  // finishes the queued tasks
}

// Gates the timer, the ticks and both ways of clearing. offerCrashRecovery does not ask it, and
// editAutosave still stores a new interval.
bool AutosaveScheduler::offForRun() const { return session_.options().autosaveOff; }

// The pool is made on first use and has a single worker, so writes and clears reach the disk in
// the order they were queued. A second worker could let an old write land after a newer clear.
void AutosaveScheduler::submit(std::function<void()> task) {
    if (!queue_) queue_ = std::make_unique<WorkerPool>(1);
    queue_->submit(std::move(task));
}

// Queues a marker task and waits for it; with one worker, everything queued earlier has finished
// by then. Calling this from a queued task would deadlock, because the marker could not start. The
// promise may live on the stack since this call outlasts the task's use of it.
void AutosaveScheduler::waitForQueue() {
    if (!queue_) return;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    queue_->submit([&done] { done.set_value(); });
    finished.wait();
}

void AutosaveScheduler::stopAutosave() {
    if (!timer_) return;
    timers_->stop(*timer_);
    timer_.reset();
}

// Also serves as a restart: the old timer goes first, so two never run together. No timer is left
// when autosave is off for the run or when the interval is zero, negative or not a number.
void AutosaveScheduler::startAutosave() {
    stopAutosave();
    if (offForRun()) return;
    const double seconds = AutosaveStore::interval(session_.settings());
    if (!(seconds > 0)) return;
    // A hand-edited setting far beyond the dialog's range still gives a timer interval the event loop holds.
    const auto interval = std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 1e6) * 1000.0 + 0.5));
    // Kept as a member so that stopping the timer, in the destructor above all, does not go
    // through the session.
    timers_ = &session_.services().timers;
    // The conversion rounds to whole milliseconds, so 2.5 s gives 2500 but 0.0001 s gives 0; the
    // lower bound turns that into 1.
    timer_ = timers_->start(std::max(interval, std::chrono::milliseconds(1)), true,
                            [this, alive = std::weak_ptr<int>(alive_)] {
                                if (alive.lock()) autosaveNow();
                            });
}

// Two flags decide. Changed and dirty means a new copy is written; changed but not dirty means
// there is nothing new to try; unchanged but dirty means the copy is out of date and is removed.
// Here the project is serialised on the calling thread and only the disk write is queued.
void AutosaveScheduler::autosaveNow() {
    if (offForRun()) return;
    Project* project = session_.project();
    if (!project) return;
    if (project->changed()) {
        if (!project->autosaveDirty) return;
        std::string data;
        AutosaveInfo info;
        try {
            info = project->autosaveInfo();
            // The info is taken before this branch, at the same tick that asks for the bytes, so
            // later edits do not alter it.
            if (session_.serialisesElsewhere()) return copyLater(*project, std::move(info));
            data = project->fileData(ProjectFormat::quorvane);
        } catch (const UnopenableProjectError& refusal) {
            // The same content would be refused again: the next edit tries again, the copy before stays.
            project->autosaveDirty = false;
            session_.setStatus("Autozapis nie powiódł się: " + refusal.message());
            return;
        } catch (const std::exception& error) {
            // The project stays marked: the next tick tries again.
            session_.setStatus("Autozapis nie powiódł się: " + std::string(error.what()));
            return;
        }
        // The store is resolved here and copied into the task, so the worker does not have to ask
        // the session where to write.
        const AutosaveStore target = store();
        // Cleared before the write runs, so that an edit made meanwhile can mark the project again
        // without that mark being lost. A failed write sets it back through reportFailureLater.
        project->autosaveDirty = false;
        ++writesQueued_;
        // The project pointer serves as an identity for reportFailureLater; the worker does not
        // dereference it, since the project may be replaced before the task runs.
        submit([data = std::move(data), info = std::move(info), target, project, this] {
            try {
                target.write(data, info);
            } catch (const std::exception& error) {
                reportFailureLater(project, error.what());
            }
        });
    } else if (project->autosaveDirty) {
        project->autosaveDirty = false;
        clearAutosave();
    }
}

// Variant of autosaveNow for bytes produced elsewhere: the queue task fetches them, so any wait or
// serialisation error falls on the worker. The dirty mark is cleared only once the request and the
// store have been obtained; if either throws, autosaveNow reports it and the mark stays.
void AutosaveScheduler::copyLater(Project& project, AutosaveInfo info) {
    const PendingBytes bytes = session_.fileDataLater(ProjectFormat::quorvane);
    const AutosaveStore target = store();
    project.autosaveDirty = false;
    MainThread& mainThread = session_.services().mainThread;
    submit([bytes, info = std::move(info), target, &mainThread, project = &project, alive = std::weak_ptr<int>(alive_),
            this] {
        std::shared_ptr<const std::string> data;
        try {
            data = bytes.get();
        } catch (const UnopenableProjectError& refusal) {
            // The same content would be refused again: the next edit tries again, the copy before stays.
            mainThread.post([message = refusal.message(), alive, this] {
                if (alive.lock()) session_.setStatus("Autozapis nie powiódł się: " + message);
            });
            return;
        } catch (const std::exception& error) {
            reportFailureLater(project, error.what());
            return;
        }
        // Counted only after the bytes have arrived, so a refused serialisation is not taken for a
        // write.
        ++writesQueued_;
        try {
            target.write(*data, info);
        } catch (const std::exception& error) {
            reportFailureLater(project, error.what());
        }
    });
}

// Called from the worker, so both the status text and the dirty mark are handed to the main
// thread. The pointer is compared with the open project before use: if another project is open, or
// this one has no unsaved changes, the message still appears but nothing is marked.
void AutosaveScheduler::reportFailureLater(Project* project, std::string message) {
    session_.services().mainThread.post(
        [message = std::move(message), project, alive = std::weak_ptr<int>(alive_), this] {
            if (!alive.lock()) return;
            // The copy is still missing: the next tick tries again while the same project is open.
            if (session_.project() == project && project->changed()) project->autosaveDirty = true;
            session_.setStatus("Autozapis nie powiódł się: " + message);
        });
}

// Queued rather than done at once, so it runs after writes already waiting and they cannot bring
// the copy back.
void AutosaveScheduler::clearAutosave() {
    if (offForRun()) return;
    ++clearsQueued_;
    submit([target = store()] { target.clear(); });
}

// The copy is gone when this returns. Without the wait, a write still in the queue could recreate
// it after the clear.
void AutosaveScheduler::clearAutosaveNow() {
    if (offForRun()) return;
    waitForQueue();
    store().clear();
}

// Returns true only when a project was restored. The answer comes from the run's options, then
// from the scripted queue, and only then from the dialog.
bool AutosaveScheduler::offerCrashRecovery() {
    const AutosaveStore source = store();
    const std::optional<PendingAutosave> copy = source.pending();
    if (!copy) return false;
    std::optional<std::string> answer = session_.options().recoveryAnswer;
    // In a scripted capture run the form's answer queue may hold the answer, and the run's log records it.
    auto* scripted = dynamic_cast<QueuedInputForm*>(&session_.services().form);
    if (!answer && scripted && !scripted->answers.empty()) {
        const std::vector<std::string> entry = std::move(scripted->answers.front());
        scripted->answers.pop_front();
        // An empty entry is used up without giving an answer, so the dialog below still asks.
        if (!entry.empty()) answer = entry.front();
    }
    if (!answer) {
        const AutosaveInfo& info = copy->info;
        // Texts are translated where they are shown, each line as one text with its values.
        std::string text = Loc::counted("Quorvane nie zamknął się poprawnie. Znaleziono autozapis projektu „%@” z %@ "
                                        "({%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}, {%@ operacja|%@ operacje|%@ operacji|%@ operacji}).",
                                        {elidedInMiddle(info.name, recoveryNameLimit), recoveryDateText(info.date),
                                         std::to_string(info.objects), std::to_string(info.operations)});
        if (info.originalPath) {
            text += "\n";
            text += "Oryginalny plik: " + elidedInMiddle(*info.originalPath, recoveryPathLimit);
        }
        const int button = session_.services().alerts.run(
            {AlertStyle::warning, "Odzyskać niezapisany projekt?", text, {"Odzyskaj", "Odrzuć", "Zachowaj kopię i pomiń"}});
        // The index follows the order of the button labels. Any value other than 0 and 1 counts as
        // keep, the choice that does not clear the copy.
        answer = button == 0 ? "recover" : button == 1 ? "discard" : "keep";
    }
    switch (recoveryAnswer(*answer)) {
    case RecoveryAnswer::recover:
        return recover(*copy);
    case RecoveryAnswer::discard:
        source.clear();
        if (scripted) scripted->log.push_back("discarded");
        return false;
    case RecoveryAnswer::keep:
        break;
    }
    const std::optional<fs::path> kept = source.archive();
    if (scripted) scripted->log.push_back("kept " + (kept ? kept->filename().string() : std::string("-")));
    return false;
}

// The copy is read in full before the open project is touched, so one that does not read leaves
// the session's project in place and is archived, with its path shown in the error.
bool AutosaveScheduler::recover(const PendingAutosave& copy) {
    const AutosaveStore source = store();
    std::optional<fs::path> location;
    if (copy.info.originalPath) location = fs::path(*copy.info.originalPath);
    std::unique_ptr<Project> restored;
    try {
        restored = std::make_unique<Project>(copy.data, location);
    } catch (const std::exception& error) {
        const std::optional<fs::path> kept = source.archive();
        std::string message = "Nie udało się odczytać autozapisu: " + std::string(error.what());
        if (kept) {
            message += "\n";
            message += "Kopia: " + kept->string();
        }
        session_.showError(CAMError(message));
        return false;
    }
    // A drawing's project keeps naming its files after the drawing and saving them beside it.
    if (!location && copy.info.drawingPath) restored->drawingFile = fs::path(*copy.info.drawingPath);
    setAttr(restored->root(), "Name", recoveredProjectName(copy.info.name));
    restored->reload();
    // Must be marked as changed: autosaveNow removes the copy of an unchanged project once it is
    // dirty, and here that copy may be the only one.
    restored->setChanged(true);
    restored->autosaveDirty = false;  // the copy on disk already holds this state

    session_.notify(SessionEvent::beforeEdit);
    session_.invalidateCAM(true);
    // Ownership passes to the session here, so restored is empty from this line on.
    session_.setProject(std::move(restored));
    session_.resetForNewDocument();
    session_.setStatus("Odzyskano projekt z autozapisu (" + recoveryDateText(copy.info.date) +
                       "). Zapisz go (Ctrl+S), aby zachować zmiany.");
    return true;
}

// A cancelled prompt, text that is not a number, a value out of range or a failed store all return
// before the running timer is touched.
void AutosaveScheduler::editAutosave() {
    const std::optional<std::vector<std::string>> answers = session_.prompt(
        Loc::t("Autozapis"),
        Loc::t("Kopia niezapisanego projektu trafia do folderu programu (nie obok Twojego pliku). Po awarii Quorvane "
               "zaproponuje jej odzyskanie przy następnym uruchomieniu. Przy zapisie .qvx poprzednia wersja pliku "
               "zostaje jako .qvx.bak.") +
            "\n" + Loc::t("0 = wyłączony."),
        {{Loc::t("Autozapis co [s]"), drawingNumber(AutosaveStore::interval(session_.settings()))}});
    if (!answers || answers->empty()) return;
    double seconds = 0;
    try {
        seconds = finiteNumber(answers->front());
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    // Zero is tested apart because it lies below the minimum: 0 turns autosave off, while 3 is
    // refused.
    if (!(seconds == 0 || (seconds >= minimumInterval && seconds <= maximumInterval))) {
        session_.showError(CAMError("Autozapis: 0 (wyłączony) albo od 5 do 3600 s."));
        return;
    }
    try {
        AutosaveStore::setInterval(seconds, session_.settings());
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    // Reads the interval back from the settings, so it has to follow setInterval. With 0 it just
    // stops the old timer.
    startAutosave();
    session_.setStatus(seconds == 0 ? std::string("Autozapis wyłączony.") : "Autozapis co " + drawingNumber(seconds) + " s.");
}

void AutosaveScheduler::showAutosaveFolder() {
    const AutosaveStore target = store();
    try {
        // The folder may not exist before the first copy is written, so it is created before being
        // opened.
        target.createFolder();
    } catch (const std::exception&) {
        // The file manager is asked all the same; it shows what it can.
    }
    session_.openLink(fileURL(target.dir), target.dir.string());
}

}  // namespace qv
