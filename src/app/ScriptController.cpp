// The script window's logic: the editor's file, the runs on the pool applied as one undoable edit, the
// console, examples, open and save, and the file watch.
#include "app/ScriptController.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "platform/Alerts.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/MainThread.h"
#include "platform/Resources.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {

namespace fs = std::filesystem;

std::string ScriptTexts::starterScript() {
    // The comments and the word printed are in the interface language; the code is the same in every language.
    const std::string about = Loc::t("Skrypt projektu Quorvane (JavaScript). Wymiary w mm, wierzch materiału Z = 0.");
    const std::string help = Loc::t("Przykłady: menu „Przykłady”, opis funkcji: przycisk „API…”.");
    std::string done;
    for (const char c : Loc::t("gotowe")) {
        if (c == '"' || c == '\\') done += '\\';
        done += c;
    }
    static const std::string code =
        "\n"
        "const plate = rect(0, 0, 100, 60, { r: 8 });\n"
        "circle(15, 15, 6);\n";
    return "// " + about + "\n// " + help + "\n" + code + "print(\"" + done + "\", plate);\n";
}

std::string ScriptTexts::apiHelp() {
    // One table entry a line; the lines of API names alone read the same in every language.
    const std::string lines[] = {
        Loc::t("Wymiary w mm, kąty w stopniach, wierzch materiału Z = 0. Funkcje zwracają id obiektów (tekst) lub "
               "listy id."),
        Loc::t("Rysunek: layer(nazwa, \"r,g,b\") · rect(x, y, w, h, {r}) · circle(cx, cy, d) · "
               "polyline([[x,y],[x,y,wybrzuszenie]…], {closed}) · polygon(punkty) · regularPolygon(cx, cy, r, n, "
               "{rotate}) · slot(x1, y1, x2, y2, szer) · text(\"…\", {font, height, x, y})"),
        Loc::t("Zmiany: move(ids, dx, dy) · copy(ids, dx, dy) · rotate(ids, kąt, {cx, cy}) · scale(ids, k, {cx, cy}) · "
               "mirror(ids, {axis: \"x\"|\"y\", at, copy}) · offset(ids, odległość)"),
        Loc::t("Część: stock({thickness, margin}) · extrude(ids, {kind: \"cut\"|\"through\"|\"outline\"|\"boss\", "
               "depth, name, tool, tabHeight, tabWidth})"),
        "CAM: operation(\"profile\"|\"pocket\"|\"drill\"|\"spiral\"|\"engrave\", ids, {depth, tool, side: "
        "\"inside\"|\"outside\", stepdown, feed, plunge, spindle, finish, dogbone, tabHeight, tabWidth, name}) · vcarve(ids, {tool, angle, "
        "diameter, maxDepth, stepDown, step, name})",
        "3D: surface({x, y, width, height, cell, name, z: (u, v) => z, machining: {…}}) · machining3d(id, {roughTool, "
        "finishTool, restTool, finishStepOver, direction: \"X\"|\"Y\"|\"XY\", allowance, ramp, rest, …})",
        Loc::t("Pomocnicze: print(…) · clamp · lerp · smoothstep · noise(x, y) · fbm(x, y, oktawy) · seed(n) · Math.*"),
    };
    std::string help;
    for (const std::string& line : lines) help += (help.empty() ? "" : "\n") + line;
    return help;
}

std::string ScriptTexts::success(double seconds, const ScriptOutput& output) {
    // The mark stands apart from the message, which is translated without it.
    const std::string message = drawingNumber(seconds, 2) + " s — " + output.summary() + ". Cofnij: Ctrl+Z.";
    return "✓ " + message;
}

// What the controller and its run share. Everything is touched on the main thread only; the job on the
// pool holds it to post its result back.
struct ScriptController::Shared {
    ScriptController* owner = nullptr;
    // The token of the run under way; none when nothing runs.
    std::shared_ptr<CAMCancellation> running;
    // What the run's copy was taken from.
    const Project* project = nullptr;
    std::uint64_t revision = 0;
    // Said before the log when the run ends.
    std::string note;
};

// What a run hands back to the main thread.
struct ScriptController::Outcome {
    ScriptRun run;
    // The copy the script changed; none after an error.
    std::shared_ptr<Project> copy;
    // The drawing the run started from held no previous output and no model.
    bool fit = false;
};

ScriptController::ScriptController(DocumentSession& session, WorkerPool& pool, ScriptRunSetup setup)
    : session_(session), pool_(pool), setup_(std::move(setup)), examples_(exampleFiles()),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

ScriptController::~ScriptController() {
    shared_->owner = nullptr;
    if (shared_->running) shared_->running->cancel();
    Timers& timers = session_.services().timers;
    if (watchTimer_) timers.stop(*watchTimer_);
    if (sheetTimer_) timers.stop(*sheetTimer_);
}

std::vector<fs::path> ScriptController::exampleFiles(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder / "Skrypty", error)) continue;
        for (fs::directory_iterator entry(folder / "Skrypty", error), end; !error && entry != end;
             entry.increment(error))
            if (entry->path().extension() == ".js") files.push_back(entry->path());
        break;
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

std::vector<fs::path> ScriptController::exampleFiles() { return exampleFiles(resourceFolders()); }

std::string ScriptController::label() const {
    if (!pathSet_) return "";
    return path_ ? "Plik: " + path_->string() : std::string(ScriptTexts::storedLabel);
}

std::vector<std::string> ScriptController::exampleTitles() const {
    std::vector<std::string> titles;
    for (const fs::path& file : examples_) titles.push_back(file.stem().string());
    return titles;
}

bool ScriptController::running() const { return shared_->running != nullptr; }

void ScriptController::notify() {
    if (changed) changed();
}

void ScriptController::commit() {
    if (commitEditor) commitEditor();
}

void ScriptController::setPath(std::optional<fs::path> path) {
    path_ = std::move(path);
    pathSet_ = true;
}

void ScriptController::replaceEditor(std::string text) {
    editor = std::move(text);
    if (editorReplaced) editorReplaced();
}

std::optional<fs::file_time_type> ScriptController::modDate() const {
    if (!path_) return std::nullopt;
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(*path_, error);
    if (error) return std::nullopt;
    return time;
}

void ScriptController::loadFromProject() {
    commit();
    const Project* project = session_.project();
    if (!project) return;
    const bool typed = !editor.empty() && editor != synced_;
    std::optional<StoredScript> stored;
    try {
        stored = DesignScript::stored(*project);
    } catch (const CAMError& error) {
        // The project's script is not known: the console says which record to mend, the editor keeps what
        // it holds (no starter takes the script's place) and a run is refused for the same reason.
        console_ = "✗ " + std::string(error.what());
        notify();
        return;
    }
    if (stored) {
        // Typing since the last load, save or run stays; the stored script is one Open or a run away.
        if (typed) return;
        replaceEditor(stored->source);
        setPath(stored->path ? std::optional<fs::path>(*stored->path) : std::nullopt);
        synced_ = stored->source;
        // The file counts as seen only while it holds what the project stored; otherwise a run leaves it
        // alone and a watch takes it in at its first tick.
        lastModified_.reset();
        if (const std::optional<fs::file_time_type> date = modDate()) {
            try {
                if (DesignScript::readScriptFile(*path_) == stored->source) lastModified_ = date;
            } catch (const std::exception&) {
                // unreadable: not seen
            }
        }
        toggleWatch();
    } else if (editor.empty()) {
        const std::string starter = ScriptTexts::starterScript();
        replaceEditor(starter);
        synced_ = starter;
    }
    notify();
}

void ScriptController::runScript() {
    commit();
    if (running() || !session_.project()) return;
    const std::string text = editor;
    std::string note;
    if (path_) {
        // Only over the file as the window last saw it: an outside editor's changes are never lost.
        if (modDate() == lastModified_) {
            try {
                writeFileAtomically(*path_, text);
            } catch (const std::exception& error) {
                // The run goes ahead with the editor's text; the console says the file was not written.
                note = error.what();
            }
            lastModified_ = modDate();
        } else {
            note = ScriptTexts::fileChangedOutside;
        }
    }
    synced_ = text;
    console_ = std::string(ScriptTexts::starting);
    if (!note.empty()) console_ += "\n" + note;
    start(text, path_, std::move(note));
    notify();
}

void ScriptController::start(const std::string& source, const std::optional<fs::path>& path, std::string note) {
    const Project& project = *session_.project();
    auto token = std::make_shared<CAMCancellation>();
    shared_->running = token;
    shared_->project = &project;
    shared_->revision = session_.documentRevision();
    shared_->note = std::move(note);

    DesignScript::RunOptions options;
    options.timeLimit = setup_.timeLimit;
    options.program = setup_.program;
    options.memoryLimit = setup_.memoryLimit;
    options.stockThickness = defaultStockThickness(session_.settings());
    options.cancellation = token.get();
    ToolSnapshot tools = setup_.tools ? setup_.tools() : ToolLibrary::shared().snapshot();
    ReliefCache& reliefs = setup_.reliefs ? *setup_.reliefs : ReliefCache::shared();

    Timers& timers = session_.services().timers;
    if (sheetTimer_) timers.stop(*sheetTimer_);
    sheetShown_ = false;
    sheetTimer_ = timers.start(std::chrono::milliseconds(500), false, [weak = std::weak_ptr<Shared>(shared_), token] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || !shared->owner || shared->running != token) return;
        shared->owner->sheetTimer_.reset();
        shared->owner->sheetShown_ = true;
        shared->owner->notify();
    });

    // The document's shared bytes: applying the result later takes them as its undo step, so nothing is
    // serialised or compressed in a frame for it.
    pool_.submit([shared = shared_, token, bytes = session_.documentBytesLater(), url = project.url, source,
                  path = path ? std::optional<std::string>(path->string()) : std::nullopt, options = std::move(options),
                  tools = std::move(tools), &reliefs, &mainThread = session_.services().mainThread]() mutable {
        Outcome outcome;
        try {
            // The program's own serialisation: it reads back whatever its size. Marked changed, so that
            // its data() is the tree and not the blank template's bytes.
            auto copy = std::make_shared<Project>(Project::blank());
            copy->url = url;
            copy->restoreSnapshot(*bytes.get());
            copy->setChanged(true);
            outcome.fit = DesignScript::lastOutput(*copy).shapes.empty() && models3D(*copy).empty();
            outcome.run = DesignScript::run(source, path, *copy, tools, reliefs, options);
            if (!outcome.run.error) outcome.copy = std::move(copy);
        } catch (const std::exception& error) {
            outcome.run = ScriptRun{};
            outcome.run.error = error.what();
        }
        mainThread.post([shared, token, outcome = std::make_shared<Outcome>(std::move(outcome))] {
            if (!shared->owner || shared->running != token) return;
            // A cancel being given on the sheet as the result arrives decides first: the result may wait.
            auto complete = [shared, token, outcome] {
                if (shared->owner && shared->running == token) shared->owner->finish(std::move(*outcome));
            };
            ScriptController& owner = *shared->owner;
            if (owner.sheetShown_ && owner.deliver) owner.deliver(std::move(complete));
            else complete();
        });
    });
}

void ScriptController::finish(Outcome outcome) {
    // A run cancelled after its work was done ends as a cancelled run does: nothing is applied.
    if (shared_->running->isCancelled() && !outcome.run.error) {
        outcome.run.error = std::string(DesignScript::cancelledMessage);
        outcome.copy.reset();
    }
    shared_->running.reset();
    if (sheetTimer_) session_.services().timers.stop(*std::exchange(sheetTimer_, std::nullopt));
    sheetShown_ = false;
    std::vector<std::string> lines;
    if (!shared_->note.empty()) lines.push_back(shared_->note);
    lines.insert(lines.end(), outcome.run.log.begin(), outcome.run.log.end());
    const auto failed = [&](std::string first) {
        lines.push_back(std::move(first));
        lines.emplace_back(ScriptTexts::unchanged);
        session_.setStatus(std::string(ScriptTexts::statusError));
    };
    if (outcome.run.error) {
        failed("✗ " + *outcome.run.error);
    } else if (!outcome.copy || session_.project() != shared_->project ||
               session_.documentRevision() != shared_->revision) {
        // Applying would overwrite what was done meanwhile: every edit, undo, redo and new document moves
        // the revision on.
        failed(std::string(ScriptTexts::projectChanged));
    } else if (session_.mutate(ScriptTexts::editName,
                               [&outcome](Project& project) { project.adoptTree(std::move(*outcome.copy)); })) {
        lines.push_back(ScriptTexts::success(outcome.run.seconds, outcome.run.output));
        if (outcome.fit && fitCanvas) fitCanvas();
        if (applied) applied();
        session_.setStatus("Skrypt: " + outcome.run.output.summary());
    } else {
        // The edit path refused the result and said why.
        lines.emplace_back(ScriptTexts::unchanged);
    }
    console_.clear();
    for (size_t i = 0; i < lines.size(); ++i) console_ += (i ? "\n" : "") + lines[i];
    notify();
}

void ScriptController::cancel() {
    if (shared_->running) shared_->running->cancel();
}

void ScriptController::openFile() {
    commit();
    const std::optional<fs::path> file = session_.services().panels.open({"", {"js"}});
    if (!file) return;
    std::string text;
    try {
        text = DesignScript::readScriptFile(*file);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    replaceEditor(std::move(text));
    setPath(*file);
    lastModified_ = modDate();
    watch_ = true;
    toggleWatch();
    notify();
    runScript();
}

void ScriptController::saveFile() {
    commit();
    const Project* project = session_.project();
    const std::optional<fs::path> named = project ? project->namingFile() : std::nullopt;
    const std::string name = named ? named->stem().string() : Loc::t("projekt");
    const std::optional<fs::path> file =
        session_.services().panels.save({"", {"js"}, name + ".js", project ? project->namingFolder() : std::nullopt});
    if (!file) return;
    try {
        writeFileAtomically(*file, editor);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    setPath(*file);
    lastModified_ = modDate();
    synced_ = editor;
    notify();
}

void ScriptController::loadExample(int index) {
    commit();
    if (index < 0 || index >= static_cast<int>(examples_.size())) return;
    std::string text;
    try {
        text = DesignScript::readScriptFile(examples_[static_cast<size_t>(index)]);
    } catch (const std::exception&) {
        return;
    }
    synced_ = text;
    replaceEditor(std::move(text));
    setPath(std::nullopt);
    watch_ = false;
    toggleWatch();
    notify();
}

void ScriptController::setWatch(bool on) {
    watch_ = on;
    toggleWatch();
    notify();
}

void ScriptController::toggleWatch() {
    Timers& timers = session_.services().timers;
    if (watchTimer_) timers.stop(*std::exchange(watchTimer_, std::nullopt));
    if (!watch_ || !path_) return;
    watchTimer_ = timers.start(std::chrono::milliseconds(1000), true, [weak = std::weak_ptr<Shared>(shared_)] {
        if (const std::shared_ptr<Shared> shared = weak.lock())
            if (shared->owner) shared->owner->tick();
    });
}

void ScriptController::tick() {
    if (!path_) return;
    const std::optional<fs::file_time_type> date = modDate();
    // A missing file stops the runs without a word; a change during a run waits for a tick after it.
    if (!date || date == lastModified_ || running()) return;
    lastModified_ = date;
    std::string text;
    try {
        text = DesignScript::readScriptFile(*path_);
    } catch (const std::exception&) {
        return;
    }
    replaceEditor(std::move(text));
    runScript();
}

void ScriptController::showAPI() {
    session_.services().alerts.run(
        {AlertStyle::informational, std::string(ScriptTexts::apiTitle), ScriptTexts::apiHelp(), {"OK"}});
}

void ScriptController::windowWillClose() {
    watch_ = false;
    toggleWatch();
    notify();
}

}  // namespace qv
