// The script window without its widgets: the editor's text and the file it belongs to, the runs of the
// script on a worker against a copy of the project with their one undo step, the console, the examples,
// opening, saving and the file watch driven by the platform timers. The window (app/gui) mirrors it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Timers.h"
#include "scripting/DesignScript.h"
#include "tools/ToolLibrary.h"

namespace qv {

class CAMCancellation;
class DocumentSession;
class ReliefCache;
class WorkerPool;

// How the window's runs go.
struct ScriptRunSetup {
    // Wall-clock seconds after which a run is stopped.
    double timeLimit = 60;
    // The program that runs the script in a child process (DesignScript::RunOptions::program); none runs
    // it on the worker thread itself.
    std::optional<std::filesystem::path> program;
    std::uint64_t memoryLimit = 2'000'000'000;
    // The tools a run looks up, taken when it starts; the shared library's when empty.
    std::function<ToolSnapshot()> tools;
    // Where a run on the worker builds its models' grids; the shared cache when null.
    ReliefCache* reliefs = nullptr;
};

// Texts of the window and its runs.
namespace ScriptTexts {
inline constexpr std::string_view windowTitle = "Skrypt projektu (JavaScript)";
inline constexpr std::string_view editName = "Skrypt projektu";
inline constexpr std::string_view starting = "Uruchamianie…";
inline constexpr std::string_view unchanged = "Rysunek bez zmian.";
inline constexpr std::string_view projectChanged =
    "✗ Projekt zmienił się w trakcie działania skryptu — uruchom go ponownie.";
inline constexpr std::string_view fileChangedOutside = "Plik zmienił się poza oknem — nie nadpisano go.";
inline constexpr std::string_view statusError = "Skrypt: błąd — szczegóły w oknie skryptu";
inline constexpr std::string_view storedLabel = "Skrypt zapisany w projekcie (.cb)";
inline constexpr std::string_view watchTitle = "Uruchamiaj po zmianie pliku";
inline constexpr std::string_view examplesTitle = "Przykłady";
inline constexpr std::string_view apiTitle = "Skrypty Quorvane — funkcje";
// The six lines an empty editor starts with for a project without a script, its comments in the interface
// language.
std::string starterScript();
// The help of "API…": seven lines, in the interface language.
std::string apiHelp();
// "✓ 0,12 s — <summary>. Cofnij: Ctrl+Z."
std::string success(double seconds, const ScriptOutput& output);
}  // namespace ScriptTexts

class ScriptController {
public:
    // The pool runs the scripts and must outlive the controller.
    ScriptController(DocumentSession& session, WorkerPool& pool, ScriptRunSetup setup = {});
    // A run still under way is cancelled and its result dropped; the watch stops.
    ~ScriptController();
    ScriptController(const ScriptController&) = delete;
    ScriptController& operator=(const ScriptController&) = delete;

    // Every ".js" file (the extension exactly) of the first "Skrypty" folder among the folders, by file name.
    static std::vector<std::filesystem::path> exampleFiles(const std::vector<std::filesystem::path>& folders);
    // Of the program's resource folders.
    static std::vector<std::filesystem::path> exampleFiles();

    // ---- What the window mirrors.
    // The editor's text: the window writes it through commitEditor before every action and shows it again
    // after editorReplaced.
    std::string editor;
    // The file the script belongs to; none when it lives only in the project.
    const std::optional<std::filesystem::path>& path() const { return path_; }
    // "Plik: <path>", or the stored-script label without a file; empty until a path was first set.
    std::string label() const;
    // The watch check box: its state and whether it may be used (a path is set, or none was ever set).
    bool watching() const { return watch_; }
    bool watchEnabled() const { return path_ || !pathSet_; }
    // The titles of the examples menu after its title item: the example files without their extension.
    std::vector<std::string> exampleTitles() const;
    // The console's text: lines joined by line breaks.
    const std::string& console() const { return console_; }
    bool running() const;
    // The progress sheet is up: a run has been under way for half a second.
    bool sheetShown() const { return sheetShown_; }
    // The file's modification time as last seen by the window.
    const std::optional<std::filesystem::file_time_type>& lastModified() const { return lastModified_; }

    // ---- Callbacks, all on the main thread.
    std::function<void()> commitEditor;    // the window writes its text into `editor`
    std::function<void()> editorReplaced;  // `editor` was replaced: show it
    std::function<void()> changed;         // label, watch, console, running or the sheet changed
    std::function<void()> fitCanvas;       // a first run's drawing: fit the main view to it
    std::function<void()> applied;         // a run was applied: the part and 3D windows follow it
    // While the sheet is shown: runs a run's result now, or, while the sheet's "Anuluj" is being pressed,
    // once the press has ended (a click cancels first, and the result then ends the run as cancelled).
    std::function<void(std::function<void()> result)> deliver;

    // ---- Actions.
    // The project's stored script into the editor (with its path) unless the editor holds text typed
    // since it was last loaded, saved or run; for a project without a script an empty editor gets the
    // starter script. Nothing without a project.
    void loadFromProject();
    // "Uruchom": writes the text to its file when the file is as last seen, then runs it; ignored while a
    // run is under way or without a project.
    void runScript();
    // "Anuluj" of the sheet: the run ends with "Przerwano.", also when its work was done but its result
    // not yet applied.
    void cancel();
    // "Otwórz .js…": the file into the editor, watched, and run at once.
    void openFile();
    // "Zapisz jako .js…": the text into a chosen file, which becomes the script's file.
    void saveFile();
    // An example (index into exampleTitles()) into the editor, detached from any file, not run.
    void loadExample(int index);
    // The watch check box: on watches the file every second while a path is set.
    void setWatch(bool on);
    // "API…": the alert with the functions a script may call.
    void showAPI();
    // The window closes: the watch stops and its box is cleared.
    void windowWillClose();

    // How the next runs go (the program running them, their limits).
    ScriptRunSetup& runSetup() { return setup_; }
    // The watch's timer while it runs.
    std::optional<Timers::ID> watchTimer() const { return watchTimer_; }

private:
    struct Shared;
    struct Outcome;

    void notify();
    void commit();
    void setPath(std::optional<std::filesystem::path> path);
    void replaceEditor(std::string text);
    std::optional<std::filesystem::file_time_type> modDate() const;
    void toggleWatch();
    void tick();
    // The run on the pool: the copy of the open document is taken now, the result applied as one edit
    // when the document is still at the revision it was taken at.
    void start(const std::string& source, const std::optional<std::filesystem::path>& path, std::string note);
    void finish(Outcome outcome);

    DocumentSession& session_;
    WorkerPool& pool_;
    ScriptRunSetup setup_;
    std::vector<std::filesystem::path> examples_;
    std::optional<std::filesystem::path> path_;
    bool pathSet_ = false;
    std::optional<std::filesystem::file_time_type> lastModified_;
    bool watch_ = false;
    std::optional<Timers::ID> watchTimer_;
    std::optional<Timers::ID> sheetTimer_;
    bool sheetShown_ = false;
    std::string console_;
    // What the editor held when it was last loaded, saved or run.
    std::optional<std::string> synced_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qv
