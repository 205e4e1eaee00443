// CAM runs of the desktop program: the commands that start them, the snapshot a worker computes from, the
// worker itself, the pocket overlap question and the completion that decides what the user sees. No Qt:
// the window shows the sheet, the preview and the toolpath through CAMRunView.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DocumentSession.h"
#include "app/NCExport.h"
#include "app/PendingBytes.h"
#include "cam/NCProgram.h"
#include "cam/RegionRules.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveJob.h"
#include "platform/Alerts.h"
#include "platform/Loc.h"
#include "tools/CAMRunContext.h"
#include "tools/CAMStyleEnvironment.h"

namespace qv {

class Operation;
class ToolLibrary;
class WorkerPool;

// Most moves all programs of one run may hold together; exactly this many pass.
inline constexpr size_t kRunMoveLimit = 2'000'000;

// Where the user gives a program its tool number, so that the clash question says where to correct it: in
// an operation, in a V-carve job or in the 3D machining of a model (named by the model's name).
struct NumberSource {
    enum class Kind { operation, job, model };
    std::int64_t number = 0;
    Kind kind = Kind::operation;
    std::string model = {};
    // The place of a use of the project (projectToolUses).
    static NumberSource of(const ToolUse& use);
};

// The user-facing texts of runs and their results.
namespace CAMTexts {
// "N operacji", then " + K V-carving" only with jobs.
std::string runCount(size_t operations, size_t jobs);
// "Cały projekt · " + runCount.
std::string wholeProjectName(size_t operations, size_t jobs);
// The progress sheet's line: "Obliczanie: " + runCount + ". Możesz anulować.".
std::string sheetText(size_t operations, size_t jobs);
// The refusal of enabled operations that refer to no shape, naming them in order.
std::string emptyOperations(const std::vector<std::string>& names);
// Every refusal of a run, one line each, in run order.
std::string refusals(const std::vector<std::string>& lines);
// The tool-library alert's text: at most eight lines, "…i N więcej", then the advice.
std::string mismatchText(const std::vector<std::string>& lines);
// One "T<n>: <d>, <d> mm" line per conflict whose diameters tell its cutters apart, else one line per cutter
// of the conflict ("T<n>: frez płaski Ø<d> mm", "T<n>: frez V <a>° Ø<d> mm"); with `others` (programs of the
// project outside the export that clash with it, otherProgramClashes) the line "Te numery mają też inne
// programy projektu:" and one "T<n> Ø<d> mm: „<user>”" line for each, "T<n>, frez kulisty Ø<d> mm: „<user>”"
// where its number's lines name shapes, a 3D pass as passUser names it; then the advice: where to correct
// the numbers, from the places of the run's programs (`run`; none: operations) and of `others` that give
// the conflicts' numbers ("… w operacjach." when only operations do, else "…:" and a line "• w operacjach",
// "• w zadaniach V-carvingu", "• w obróbce 3D modelu „<model>”" for each), and what manual changes do.
std::string conflictText(const std::vector<ToolConflict>& conflicts, const std::vector<ToolUse>& others = {},
                         const std::vector<NumberSource>& run = {});
// The status line after a toolpath run.
std::string toolpathStatus(const std::string& name, size_t moves);
// The overlap question's explanation, naming the conflicting shape id pairs "a/b" joined by ", ".
std::string overlapText(const std::vector<std::pair<std::string, std::string>>& pairs);
}  // namespace CAMTexts

// The tool numbers that the programs about to be written, and the other programs of the project they clash
// with (otherProgramClashes), give two cutters (of two diameters, or of one diameter and two shapes or V
// angles), as ToolPlan::conflicts tells them.
std::vector<ToolConflict> toolConflicts(const std::vector<NCProgram>& programs, const std::vector<ToolUse>& others);
// The users of the uses, in order: the names a text about them holds.
std::vector<std::string> toolUsers(const std::vector<ToolUse>& uses);
// Programs whose numbers name two cutters (conflicts, with the project's other programs that clash with
// them, others) go on only with manual changes, each naming its cutter: the user is asked, and the programs
// are combined so once they chose that. Nothing when they did not, or when the combination is refused (shown).
// `sources`: where each program's number is given (conflictText).
std::optional<NCProgram> combineWithManualChanges(DocumentSession& session, const std::vector<NCProgram>& programs,
                                                  const std::vector<NumberSource>& sources,
                                                  const std::vector<ToolConflict>& conflicts,
                                                  const std::vector<ToolUse>& others);

// A run's name for titles and the status line. A name that counts the run's operations and V-carve jobs
// ("Cały projekt · 4 operacji") is made again from what the run really computed where only that is shown.
struct CAMRunName {
    std::string text;
    // The name for other counts; empty for a name that counts nothing (an operation's own name).
    std::function<std::string(size_t operations, size_t jobs)> counting;
    // Whether the text is a name from the document (an operation's, a V-carve job's), shown as stored in
    // every language; a name the program makes (counted) is an interface text.
    bool stored = true;

    CAMRunName(std::string name) : text(std::move(name)) {}
    CAMRunName(const char* name) : text(name) {}
    // The name made by `make` for the counts asked for.
    static CAMRunName counted(std::function<std::string(size_t operations, size_t jobs)> make, size_t operations,
                              size_t jobs);
    // The run of a part's operations, "Część „<name>” · N op." ("Część bez nazwy · N op." for a part without
    // a name), counting them.
    static CAMRunName ofPart(const xmlNode* part, size_t operations);
    // The name for what was computed: made again when it counts, else the text.
    std::string forCounts(size_t operations, size_t jobs) const { return counting ? counting(operations, jobs) : text; }
    // The text with the names it holds: a stored name is one whole; a made one quotes its names.
    Loc::Named named() const { return stored ? Loc::Named{text, {text}} : Loc::Named{text}; }
    // The text in the interface language: a stored name as stored, a made one translated.
    std::string shown() const { return named().shown(); }
};

// Everything a worker computes from, taken on the main thread when the run starts.
struct CAMRunSnapshot {
    std::string document;         // the tree as it stands, serialised
    PendingBytes pendingDocument;  // when valid, the tree's bytes in place of `document`, awaited by the worker
    std::vector<size_t> operations;  // positions in Project::operations, in request order
    CAMStyleEnvironment environment;
    CAMDefaultPolicy policy = CAMDefaultPolicy::useDrawingCache;
    std::map<size_t, CAMOverlapPolicy> overlap;  // by operation position; reject when absent
    std::vector<VCarveJob> vcarve;
    ToolSnapshot tools;
    NCOutputOptions nc;
    std::shared_ptr<CAMCancellation> token;
    std::uint64_t revision = 0;
    const Project* project = nullptr;  // identity only; the worker never reads it
    CAMRunName name{""};
    CAMPurpose purpose = CAMPurpose::export_;
    // When set, the run's programs go here on the main thread instead of being shown for the purpose.
    std::function<void(std::vector<NCProgram>)> finished;
};

// The worker's answer: the programs (operations first, then jobs) of everything the generators accepted,
// and one message per refused operation or job ("Operacja " or "V-carving ", its name, ": ", the reason),
// in run order. A failure of the whole run (the project copy, the move limit, a cancel) is `error` instead,
// and then there are no programs.
struct CAMRunResult {
    std::vector<NCProgram> programs;
    size_t operationPrograms = 0;  // how many of the programs came from operations; the rest are jobs'

    std::vector<std::string> refusals;
    std::optional<std::string> error;
    // The names from the document that the refusals or the error hold (operations, jobs, libraries).
    std::vector<std::string> names;
    // What the stock of the operations' parts says about their programs (stockWarningLines).
    std::vector<std::string> stockWarnings;
    // Every program's moves in order, for a run that shows them on the canvas; made on the run's worker.
    std::vector<Move> shownMoves;
};

// How one operation and one V-carve job become programs; tests put their own in.
struct CAMGenerators {
    std::function<NCProgram(const Project&, const Operation&, const CAMRunContext&, const CAMStyleEnvironment&,
                            CAMDefaultPolicy, CAMOverlapPolicy)>
        operation;
    // A job's outlines, the ids of their objects, its settings and name.
    std::function<NCProgram(const std::vector<std::vector<V>>&, const std::vector<std::string>&, const VCarveSettings&,
                            const std::string&, const CAMRunContext&)>
        vcarve;
    // The program's generators.
    static CAMGenerators standard();
};

// The worker's whole job on any thread: rebuilds the project from the bytes and computes every operation
// and job in order under the move limit, polling the token between them. A refused operation or job does
// not stop the others. Never throws.
CAMRunResult computeRun(const CAMRunSnapshot& run, const CAMGenerators& generators);

// The overlap question: an alert with the two candidate regions side by side.
struct OverlapQuestion {
    AlertRequest alert;  // buttons "Anuluj", "Użyj XOR", "Użyj sumy z wyspami"
    std::vector<GeometryRing> xorRegion;
    std::vector<GeometryRing> unionRegion;
};

// What the window shows for the runner; each part may be absent (headless).
struct CAMRunView {
    std::function<void(const std::string& text)> showSheet;  // the sheet "Obliczanie ścieżek"
    std::function<void()> hideSheet;
    // The moves the canvas shows from now on, handed over (a program's moves are many: they are copied on
    // the run's worker, never on the window's thread).
    std::function<void(std::vector<Move> moves, bool switchOn)> showToolpath;
    // The NC preview: the program as converted for the machine, and the run's name.
    std::function<void(const MachineProgram& converted, const std::string& title)> showNC;
    // The stock preview of a simulation run: its programs, its name and its stock warnings.
    std::function<void(std::vector<NCProgram> programs, const Loc::Named& title,
                       const std::vector<std::string>& stockWarnings)>
        showStockPreview;
    // The answer's button index; absent: the plain alert without the regions.
    std::function<int(const OverlapQuestion& question)> askOverlap;
    // Runs a run's completion now, or, while the sheet's "Anuluj" is being pressed, once the press ended
    // without a cancel; absent: at once.
    std::function<void(std::function<void()> completion)> deliver = {};
    // Runs `then` once the sheet shown last has painted (absent: at once).
    std::function<void(std::function<void()> then)> whenPainted = {};
};

class CAMRunner {
public:
    // The library is read on the main thread: its snapshot for each run and the mismatch check.
    CAMRunner(DocumentSession& session, const ToolLibrary& library);
    // Cancels what runs and waits for the workers; their results are dropped.
    ~CAMRunner();
    CAMRunner(const CAMRunner&) = delete;
    CAMRunner& operator=(const CAMRunner&) = delete;

    CAMRunView view;
    CAMGenerators generators = CAMGenerators::standard();

    // The operation selected in the tree, named after it.
    void exportCAM();
    // Every enabled operation of an enabled part and every enabled V-carve job.
    void exportAllCAM();
    // Checks the operations (geometry, overlap decisions) and starts the run.
    void runCAM(const std::vector<Operation>& operations, const CAMRunName& name,
                const std::vector<VCarveJob>& vcarve = {});
    // Starts the background computation; silent while a run is going. The sheet shows first; the run takes
    // its copy of the document and starts once the sheet has painted (CAMRunView::whenPainted). With
    // `finished`, the run's moves are shown on the canvas (the toolpath not switched on) and its programs go
    // there instead of being shown for the purpose.
    void computeCAM(const std::vector<Operation>& operations, const CAMRunName& name,
                    const std::vector<VCarveJob>& vcarve = {},
                    std::function<void(std::vector<NCProgram>)> finished = {});
    // The sheet's "Anuluj": the run stops and shows nothing; a new one starts once its worker ended.
    void cancelCAM();
    // Switches off every enabled operation without geometry in one edit; no edit when there is none.
    void disableEmpty();
    // Asks about every pocket of the list whose contours overlap and has no decision yet. False when the
    // user cancelled or an error was shown.
    bool chooseCAMContext(const std::vector<Operation>& operations);
    // Every enabled operation, only to draw its toolpaths.
    void generateToolpaths();
    // The parameter source commands.
    void useCached();
    void useImportedStyles();
    void importStyles();
    // The save button of the NC preview: the files the preview shows, through exportNC.
    void saveNC();
    // What the NC preview shows: the last program converted for the machine when it was shown.
    const std::optional<MachineProgram>& shownNC() const { return shownNC_; }

    // Tests: waits until every worker started so far has ended (their results are then queued); a run whose
    // sheet has not painted yet has not started.
    void waitForWorkers();

private:
    struct Worker;
    // The run on a worker of its own.
    void startRun(const std::shared_ptr<CAMRunSnapshot>& run);
    void complete(const CAMRunSnapshot& run, CAMRunResult result);
    void hideSheet();
    void switchSource(CAMDefaultPolicy policy, const std::string& label);

    DocumentSession& session_;
    const ToolLibrary& library_;
    bool sheetShown_ = false;
    // Converted once from the session's generated program; valid while that program is.
    std::optional<MachineProgram> shownNC_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // Results handed back to the main thread hold this weakly: they do nothing once the runner is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
