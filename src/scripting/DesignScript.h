// Project scripts: the script and its last output stored in the project, and the run of a script on a
// project through the JavaScript engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DesignScriptMarkers.h"
#include "tools/ToolLibrary.h"

namespace qv {

// The layer of a script's objects when the script names none. The name stays as it is in the file; the
// tree shows it in the interface language.
inline constexpr std::string_view scriptLayer = "Skrypt";

class CAMCancellation;
class Project;
class ReliefCache;

// What one run made.
struct ScriptOutput {
    std::vector<std::string> shapes;    // shape ids, in the order reported
    std::vector<std::int64_t> models;   // 3D model ids
    std::vector<std::int64_t> extrudes; // extrusion feature ids
    std::vector<std::int64_t> vcarve;   // V-carve job ids
    std::int64_t operations = 0;        // machining operations added (not stored in the record)

    // "obiekty: N, wyciągnięcia: N, operacje CAM: N, V-carving: N, powierzchnie 3D: N".
    std::string summary() const;

    friend bool operator==(const ScriptOutput&, const ScriptOutput&) = default;
};

// The result of one run.
struct ScriptRun {
    std::vector<std::string> log;      // printed lines and the runner's warnings, in order
    ScriptOutput output;
    std::optional<std::string> error;  // what ended the run; none when it ran to its end
    double seconds = 0;                // wall-clock time
};

// A script stored in a project.
struct StoredScript {
    std::string source;
    std::optional<std::string> path;
};

namespace DesignScript {

// ---- Storage in the project (root comments).

// The stored script record; none when there is none. A second record, or a key given twice in it, is
// refused by name (CAMError): it is not known which script is the project's. So is a record that lacks a
// key of scriptKeys(), or whose b64 field is not Base64 or not UTF-8 text.
std::optional<StoredScript> stored(const Project& project);
// Every key of the stored script record, in the order store writes them.
const std::vector<std::string>& scriptKeys();
// Every key of the last-output record, in the order outputRecord writes them.
const std::vector<std::string>& outputKeys();
// Replaces every stored script record by one appended as the root's last child; marks the project changed.
void store(const std::string& source, const std::optional<std::string>& path, Project& project);
// The last-output record (operations always 0); an empty output when there is none. A second record, a
// key given twice in it, a key of outputKeys() it lacks, a shape id the drawing lacks, or a model,
// extrusion or V-carve number that is not a whole number from 1 up is refused by name (CAMError): it is
// not known what the last run made. A model, extrusion or V-carve number the project no longer holds
// removes nothing (removing one takes it out of the record; records saved before that may keep it).
ScriptOutput lastOutput(const Project& project);
// The text of the last-output record of the output (marker and the four fields).
std::string outputRecord(const ScriptOutput& output);
// Appends the last-output record of the output as the root's last child.
void appendOutputRecord(Project& project, const ScriptOutput& output);
// Removes what the last run recorded or tagged: tagged operations, recorded extrusions (with their
// operations), V-carve jobs, 3D models and shapes (detached directly, so operations made by hand on
// them keep their references), then the record itself. The stored script stays. Throws what lastOutput
// throws, before anything changes.
void clearPrevious(Project& project);

// ---- Script files.

// Scripts are stored in the project in Base64, so a larger one could take a saved project past its
// size limit.
inline constexpr std::uintmax_t maxScriptBytes = 10'000'000;
// The text of a script file: refused before reading above maxScriptBytes ("Plik skryptu jest większy niż
// 10 MB."), and when it cannot be read or is not UTF-8. Throws CAMError.
std::string readScriptFile(const std::filesystem::path& path);

// ---- The run.

// The script library every script sees (functions and constants over the native functions).
extern const std::string_view prelude;
// What a run evaluates before the script: the prelude, and the limits of its functions' arguments
// (scriptFunctions).
const std::string& library();

// The message of a run stopped at its time limit (seconds written as a whole number when whole).
std::string timeLimitMessage(double seconds);
// The message of a run stopped above its memory bound (bytes, written in GB).
std::string memoryLimitMessage(std::uint64_t bytes);
// The message of a run stopped by its cancellation token.
inline constexpr std::string_view cancelledMessage = "Przerwano.";
// Lines of the log kept; one more line says that the rest was dropped.
inline constexpr size_t maxLogLines = 100'000;
inline constexpr std::string_view logTruncatedLine = "… (dalsze linie wydruku pominięte)";

struct RunOptions {
    // Wall-clock seconds after which the script is stopped (and native functions give up).
    double timeLimit = 60;
    // mm: the stock thickness of a project without a stock setup (the user's setting; see stockSetup).
    double stockThickness = 10;
    // This program's own executable, which runs the script in a child process (childModeOption): the
    // child is killed at the time limit or above memoryLimit whatever the script is doing, and hands
    // back the edited project. None runs the script on the calling thread, where loops and native calls
    // stop at the time limit but a script that keeps queuing promise jobs is never stopped and memory
    // is not bounded: only for scripts known to end (the self-test, the child itself).
    std::optional<std::filesystem::path> program;
    // Bytes of resident memory of the child process (and of what it writes back).
    std::uint64_t memoryLimit = 2'000'000'000;
    // Called with each line as it is added to the log: while the script runs on this thread, once the
    // child has ended for a run in a child process.
    std::function<void(const std::string&)> onLog;
    // Cancelling it stops the run as the time limit does, with cancelledMessage: on this thread within
    // one check interval of the engine (50 ms) or of a native loop; a child process is killed at once.
    // None: only the limits stop the run. It must outlive the run.
    const CAMCancellation* cancellation = nullptr;
};

// Runs the script on the project (the project must belong to the calling thread): removes the previous
// run's output, evaluates the library and the script with the native functions, records the output
// and stores the script. The script's functions look tools up in tools and build the grids of the
// models they store in reliefs (in a child process, its own cache: the caller's builds them again on
// demand). Never throws: every failure is in the result's error. Stored script or last-output records
// that are refused (see stored, lastOutput) refuse the run, leaving the project as it was. A run stopped at the time limit, the
// memory bound or by its cancellation token leaves the project as it was; a script that fails otherwise keeps what it made.
// The project's targetLayer is none afterwards.
ScriptRun run(const std::string& source, const std::optional<std::string>& path, Project& project,
              const ToolSnapshot& tools, ReliefCache& reliefs, const RunOptions& options = {});

// The option of the program that makes it the child of a run (RunOptions::program).
inline constexpr std::string_view childModeOption = "--script-child";
// The child's side: reads the run's request from standard input, runs it on this thread, writes the
// printed lines as they come and then the outcome and the project to standard output, and ends the
// process. A child whose parent is gone ends too.
[[noreturn]] void serveChild();

}  // namespace DesignScript

}  // namespace qv
