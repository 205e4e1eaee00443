// CAM runs: the run commands, the worker on its own thread, and the completion on the main thread.
#include "app/CAMRunner.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "app/NCExport.h"
#include "cam/AdvancedCAM.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/OperationCutter.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "nc/StockCheck.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"

namespace qv {

// A use marked threeD is a model's source whatever its other flags say, and its user becomes the
// model name. A use counts as a job's only when job is set and operation is not; with both or
// neither set it counts as an operation's.
NumberSource NumberSource::of(const ToolUse& use) {
    if (use.threeD) return {use.number, Kind::model, use.user};
    return {use.number, use.operation || !use.job ? Kind::operation : Kind::job};
}

namespace CAMTexts {

namespace {
// The status line after a toolpath run: the run's name and the number of moves.
constexpr std::string_view kToolpathStatus =
    "Ścieżki: %@ · {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu} · zielone = skrawanie, żółte przerywane = szybkie G0";
}  // namespace

// The V-carving part appears only when there are jobs: 3 operations and 2 jobs read "3 operacje +
// 2 V-carving", while 3 and 0 read just "3 operacje".
std::string runCount(size_t operations, size_t jobs) {
    std::string text = Loc::counted("{%@ operacja|%@ operacje|%@ operacji|%@ operacji}", {std::to_string(operations)});
    if (jobs > 0) text += " + " + std::to_string(jobs) + " V-carving";
    return text;
}

// Handed to CAMRunName::counted as a function, so its two parameters must keep this order: it is
// called again with other counts once a run knows what it really made.
std::string wholeProjectName(size_t operations, size_t jobs) { return "Cały projekt · " + runCount(operations, jobs); }

std::string sheetText(size_t operations, size_t jobs) {
    return "Obliczanie: " + runCount(operations, jobs) + ". Możesz anulować.";
}

std::string emptyOperations(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return "Włączone operacje bez geometrii: " + joined +
           ". Wyłącz je w drzewie lub wybierz Obróbka → Wyłącz operacje bez geometrii. Niczego nie pominięto "
           "automatycznie.";
}

std::string refusals(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// At most 8 lines are shown, so that a large project keeps the question readable. With 11 lines
// the first 8 appear and then "…i 3 więcej"; with exactly 8 no such tail is added.
std::string mismatchText(const std::vector<std::string>& lines) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < std::min(shown, lines.size()); ++i) text += (i ? "\n" : "") + lines[i];
    if (lines.size() > shown) text += "\n…i " + std::to_string(lines.size() - shown) + " więcej";
    return text +
           "\n\nSprawdź, który frez naprawdę jest w maszynie. Możesz poprawić operację przez Obróbka skrawaniem → "
           "Zastosuj narzędzie z biblioteki.";
}

namespace {

// A line of a number's cutter that the diameters alone do not tell apart: "T42: frez płaski Ø3 mm", "T42:
// frez V 60° Ø6 mm", "T42: Ø3 mm" for a cutter that names no shape.
std::string cutterLine(int tool, const ToolCutter& cutter) {
    const std::string t = std::to_string(tool), d = number(cutter.diameter);
    // A V cutter is described by its angle only when the angle is known; without one it falls
    // through to the last line and is shown by its profile's name.
    if (cutter.profile == "VCutter" && cutter.angle)
        return "T" + t + ": frez V " + number(*cutter.angle) + "° Ø" + d + " mm";
    if (cutter.profile.empty()) return "T" + t + ": Ø" + d + " mm";
    return "T" + t + ": " + ToolEntry::profileName(cutter.profile) + " Ø" + d + " mm";
}

// A line of another program of the project: "T42 Ø3 mm: „Obrys”", with its cutter's shape where the number's
// conflict lists its cutters ("T42, frez kulisty Ø3 mm: obróbka wykańczająca modelu „Fala”").
std::string otherLine(const ToolUse& use, bool shape) {
    // The shape goes in only when the caller asks for it and the use names one; otherwise the
    // short form with number and diameter is enough. A 3D use takes its user text from passUser,
    // the others quote use.user directly.
    const std::string t = std::to_string(use.number), d = number(use.diameter);
    if (use.threeD) {
        if (shape && !use.profile.empty())
            return "T" + t + ", " + ToolEntry::profileName(use.profile) + " Ø" + d + " mm: " + passUser(use);
        return "T" + t + " Ø" + d + " mm: " + passUser(use);
    }
    // Without an angle a V cutter drops to the next case and is named by its profile, as in
    // cutterLine.
    if (shape && use.profile == "VCutter" && use.angle)
        return "T" + t + ", frez V " + number(*use.angle) + "° Ø" + d + " mm: „" + use.user + "”";
    if (shape && !use.profile.empty())
        return "T" + t + ", " + ToolEntry::profileName(use.profile) + " Ø" + d + " mm: „" + use.user + "”";
    return "T" + t + " Ø" + d + " mm: „" + use.user + "”";
}

// The advice of the clash question: where to correct the numbers for an automatic tool changer, then what
// manual changes do; in one line where only operations give the numbers.
constexpr std::string_view kCorrectInOperations =
    "Dla automatycznego magazynu popraw numery narzędzi w operacjach. W trybie ręcznym wstawimy M0 przy każdej "
    "operacji i podamy wymaganą średnicę. W całym programie nie będzie automatycznego M6. Po zmianie frezu trzeba "
    "ustawić zero Z.";
// The advice is cut in two here so that advice() can put its bullet list of places between this
// heading and kManualChanges.
constexpr std::string_view kCorrectIn = "Dla automatycznego magazynu popraw numery narzędzi:";
constexpr std::string_view kManualChanges =
    "W trybie ręcznym wstawimy M0 przy każdej operacji i podamy wymaganą średnicę. W całym programie nie będzie "
    "automatycznego M6. Po zmianie frezu trzeba ustawić zero Z.";

// The advice for the conflicts whose numbers the sources give: correct them in the operations when only
// operations give them, else a line for each kind of place that gives one of them, the 3D machining of each
// model apart.
std::string advice(const std::vector<ToolConflict>& conflicts, const std::vector<NumberSource>& sources) {
    // Only numbers in conflict matter. If T42 clashes and a V-carve job gives T7, the job's source
    // is skipped below and the advice does not send the user to the V-carve jobs.
    std::set<std::int64_t> numbers;
    for (const ToolConflict& conflict : conflicts) numbers.insert(conflict.number);
    bool operations = false, jobs = false;
    std::vector<std::string> models;
    for (const NumberSource& source : sources) {
        if (!numbers.contains(source.number)) continue;
        if (source.kind == NumberSource::Kind::operation) operations = true;
        else if (source.kind == NumberSource::Kind::job) jobs = true;
        else if (std::find(models.begin(), models.end(), source.model) == models.end()) models.push_back(source.model);
    }
    // Neither a job nor a model gives a clashing number, so the list would hold at most one
    // bullet; the one-line text replaces it. This is also the answer when no source matches a
    // conflict.
    if (!jobs && models.empty()) return std::string(kCorrectInOperations);
    std::string text(kCorrectIn);
    if (operations) text += "\n• w operacjach";
    if (jobs) text += "\n• w zadaniach V-carvingu";
    for (const std::string& model : models) text += "\n• w obróbce 3D modelu „" + model + "”";
    return text + "\n" + std::string(kManualChanges);
}

}  // namespace

// Builds the question in three parts: the clashing cutters, the other programs of the project with
// the same numbers, and the advice on where to correct them. The run's sources and the others both
// feed the advice, so it names places outside the run too.
std::string conflictText(const std::vector<ToolConflict>& conflicts, const std::vector<ToolUse>& others,
                         const std::vector<NumberSource>& run) {
    std::string text;
    std::set<std::int64_t> shapes;  // the numbers whose lines name their cutters' shapes
    for (const ToolConflict& conflict : conflicts) {
        // Cutters are listed only for a conflict that the diameters do not explain; each gets its
        // own line, and the number is remembered so that otherLine names shapes for it as well.
        // Other conflicts take one line, such as "T3: 3, 6 mm".
        if (!conflict.cutters.empty()) {
            shapes.insert(conflict.number);
            for (const ToolCutter& cutter : conflict.cutters)
                text += (text.empty() ? "" : "\n") + cutterLine(conflict.number, cutter);
            continue;
        }
        std::string diameters;
        for (double d : conflict.diameters) diameters += (diameters.empty() ? "" : ", ") + number(d);
        text += (text.empty() ? "" : "\n") + ("T" + std::to_string(conflict.number) + ": " + diameters + " mm");
    }
    if (!others.empty()) {
        text += "\nTe numery mają też inne programy projektu:";
        for (const ToolUse& use : others) text += "\n" + otherLine(use, shapes.contains(use.number));
    }
    // A caller may pass no sources. Then the conflicts' own numbers stand in, so that advice()
    // still has one source for each clashing number.
    std::vector<NumberSource> sources = run;
    if (sources.empty())
        for (const ToolConflict& conflict : conflicts) sources.push_back({conflict.number});
    for (const ToolUse& use : others) sources.push_back(NumberSource::of(use));
    return text + "\n" + advice(conflicts, sources);
}

std::string toolpathStatus(const std::string& name, size_t moves) {
    return Loc::counted(kToolpathStatus, {name, std::to_string(moves)});
}

// The pairs are written as "a/b" and joined by commas, so (12, 15) and (12, 18) become "12/15,
// 12/18" at the end of the text.
std::string overlapText(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string joined;
    for (const auto& [a, b] : pairs) joined += (joined.empty() ? "" : ", ") + a + "/" + b;
    return "Nie potwierdzono, jak CamBam rozstrzyga te przecięcia. Kolor pokazuje obszar do wybrania. Wybierz "
           "oczekiwany wynik dla tej sesji; niczego nie zmieniamy w .cb. Pary ID: " +
           joined;
}

}  // namespace CAMTexts

// The name is made for the given counts at once, and the function is kept so that complete() can
// ask for the name with the counts actually drawn. make must be called before it is moved into the
// name, since afterwards it may no longer hold a function.
CAMRunName CAMRunName::counted(std::function<std::string(size_t operations, size_t jobs)> make, size_t operations,
                               size_t jobs) {
    CAMRunName name(make(operations, jobs));
    name.counting = std::move(make);
    name.stored = false;
    return name;
}

// The part's name is copied into the function, so the run's name does not depend on the XML node
// staying alive while the run is computed. The job count is ignored, because a part's run is named
// by its operations alone.
CAMRunName CAMRunName::ofPart(const xmlNode* part, size_t operations) {
    const std::optional<std::string> name = attr(part, "Name");
    if (!name)
        return counted([](size_t count, size_t) { return "Część bez nazwy · " + std::to_string(count) + " op."; },
                       operations, 0);
    return counted([name = *name](size_t count, size_t) { return "Część „" + name + "” · " + std::to_string(count) + " op."; },
                   operations, 0);
}

// computeRun reaches the generators only through these two functions, so another set can be put in
// their place without changing the run itself. Both must be set, because computeRun calls them
// without testing them.
CAMGenerators CAMGenerators::standard() {
    CAMGenerators generators;
    generators.operation = [](const Project& project, const Operation& operation, const CAMRunContext& context,
                              const CAMStyleEnvironment& environment, CAMDefaultPolicy policy,
                              CAMOverlapPolicy overlap) {
        return AdvancedCAM::generate(project, operation, context, environment, policy, overlap);
    };
    generators.vcarve = [](const std::vector<std::vector<V>>& outlines, const std::vector<std::string>& ids,
                           const VCarveSettings& settings, const std::string& name, const CAMRunContext& context) {
        return VCarve::generate(outlines, ids, settings, name, context);
    };
    return generators;
}

std::vector<std::string> toolUsers(const std::vector<ToolUse>& uses) {
    std::vector<std::string> users;
    for (const ToolUse& use : uses) users.push_back(use.user);
    return users;
}

// Puts the run's programs and the other uses into one list of bare cutters and lets ToolPlan find
// the clashes. Only the number, diameter, profile and angle are copied: a program's moves can be
// very many and play no part in the comparison.
std::vector<ToolConflict> toolConflicts(const std::vector<NCProgram>& programs, const std::vector<ToolUse>& others) {
    std::vector<NCProgram> cutters;
    for (const NCProgram& program : programs) {
        NCProgram cutter;
        cutter.toolNumber = program.toolNumber;
        cutter.toolDiameter = program.toolDiameter;
        cutter.toolProfile = program.toolProfile;
        cutter.vAngle = program.vAngle;
        cutters.push_back(std::move(cutter));
    }
    for (const ToolUse& use : others) {
        NCProgram cutter;
        cutter.toolNumber = static_cast<int>(use.number);
        cutter.toolDiameter = use.diameter;
        // An empty profile is left unset rather than stored as an empty text, so the comparison
        // sees a cutter that names no shape.
        if (!use.profile.empty()) cutter.toolProfile = use.profile;
        cutter.vAngle = use.angle;
        cutters.push_back(std::move(cutter));
    }
    return ToolPlan::conflicts(cutters);
}

// Asks whether to go on with manual tool changes and, if so, combines the programs that way. An
// empty result means either that the user declined or that combining failed and the error was
// already shown, so a caller only has to stop.
std::optional<NCProgram> combineWithManualChanges(DocumentSession& session, const std::vector<NCProgram>& programs,
                                                  const std::vector<NumberSource>& sources,
                                                  const std::vector<ToolConflict>& conflicts,
                                                  const std::vector<ToolUse>& others) {
    std::vector<std::string> names = toolUsers(others);
    for (const NumberSource& source : sources)
        if (source.kind == NumberSource::Kind::model) names.push_back(source.model);
    // Answers are button positions: 1 is "Ręczne zmiany z M0". Any other answer counts as
    // cancelling, so nothing is exported without an explicit choice.
    if (session.services().alerts.run({AlertStyle::warning, "Różne frezy pod tym samym numerem",
                                       CAMTexts::conflictText(conflicts, others, sources),
                                       {"Anuluj eksport", "Ręczne zmiany z M0"}, names}) != 1)
        return std::nullopt;
    try {
        return ToolPlan::combine(programs, true, conflicts);
    } catch (const std::exception& error) {
        session.showError(error);
        return std::nullopt;
    }
}

namespace {

// The run's programs so far plus the next one, refused past the move limit.
void append(std::vector<NCProgram>& programs, size_t& moves, NCProgram program) {
    // The limit is tested before anything is added, so a refused program leaves the list and the
    // count as they were. A total that lands exactly on kRunMoveLimit is still accepted.
    if (moves + program.moves.size() > kRunMoveLimit)
        throw CAMError(std::string(ToolPlan::projectMoveLimitMessage));
    moves += program.moves.size();
    programs.push_back(std::move(program));
}

}  // namespace

// Runs on the worker's thread and works from the snapshot alone, not from the session. Errors are
// handled at two levels: a generator's exception becomes a refusal and the loop goes on, while one
// that reaches the outer catch ends the run and leaves only an error. Programs and an error
// therefore do not come back together.
CAMRunResult computeRun(const CAMRunSnapshot& run, const CAMGenerators& generators) {
    CAMRunResult result;
    try {
        // The worker builds its own project, so the main thread may go on using the live tree. The
        // pending bytes are awaited here, inside the try, so a failure to make or read them
        // becomes the run's error.
        const Project copy(run.pendingDocument.valid() ? *run.pendingDocument.get() : run.document);
        CAMRunContext context{run.tools, run.nc, {}};
        // The generators get a bare pointer to the token; the snapshot owns the token and outlives
        // this call, which keeps the pointer valid.
        context.control.cancellation = run.token.get();
        size_t moves = 0;
        std::vector<Operation> generated;  // the operations of the first programs, in the same order
        // A refused operation or job is listed and the run goes on; a cancel is nobody's refusal but ends
        // the whole run (the token's check throws again).
        for (size_t index : run.operations) {
            // This check stands outside the inner try on purpose: its exception must reach the
            // outer catch and end the run, not be listed as a refusal of this operation.
            run.token->check();
            // Operations are found by position, because the nodes of this copy have other
            // addresses than those of the session's tree. A position outside the list throws and
            // ends the whole run.
            const Operation& operation = copy.operations().at(index);
            // Decisions use the same positions as keys. An operation without one is generated with
            // reject, so an overlap nobody was asked about is not settled silently.
            const auto found = run.overlap.find(index);
            NCProgram program;
            try {
                program = generators.operation(copy, operation, context, run.environment, run.policy,
                                               found == run.overlap.end() ? CAMOverlapPolicy::reject : found->second);
            } catch (const std::exception& error) {
                run.token->check();
                result.refusals.push_back("Operacja " + operation.name() + ": " + error.what());
                result.names = namesWith(std::move(result.names), error);
                result.names.push_back(operation.name());
                continue;
            }
            // A cutter an imported style resolved is called under its number: the library's tool of that
            // number must be it.
            if (run.policy != CAMDefaultPolicy::useDrawingCache)
                if (const std::optional<std::string> refusal = resolvedCutterRefusal(operation, program, run.tools)) {
                    result.refusals.push_back("Operacja " + operation.name() + ": " + *refusal);
                    result.names.push_back(operation.name());
                    continue;
                }
            // Passing the move limit is not a refusal of one operation: the error is thrown on
            // with the operation's name, and the outer catch drops the whole run.
            try {
                append(result.programs, moves, std::move(program));
            } catch (const std::exception& error) {
                throw CAMError("Operacja " + operation.name() + ": " + error.what(), namesWith({operation.name()}, error));
            }
            // This count is the border inside result.programs: entries before it come from
            // operations and the rest from V-carve jobs. complete() relies on it for the drawn
            // counts and for the sources of tool numbers.
            ++result.operationPrograms;
            // Added only after append has succeeded, so that generated[i] is the operation behind
            // programs[i]. A refused operation appears in neither list.
            generated.push_back(operation);
        }
        // Must come before the V-carve loop: at this point the operations and the programs still
        // match one to one, and the jobs' programs would break that pairing.
        result.stockWarnings = stockWarningLines(copy, generated, result.programs);
        const std::vector<VCarveJob> stored = vcarveJobs(copy);
        for (const VCarveJob& requested : run.vcarve) {
            run.token->check();
            // A job whose id did not read cannot be matched by it: it is refused as it was read.
            const auto found = std::find_if(stored.begin(), stored.end(), [&](const VCarveJob& candidate) {
                return requested.id >= 1 && candidate.id == requested.id;
            });
            // A job with a readable id that is no longer in the project is passed over without a
            // message. One that could not be read is kept, so that its refusal can be reported.
            if (found == stored.end() && requested.unread.empty()) continue;
            // The stored job is preferred to the requested one, so that its outlines and its
            // settings come from the same copy of the project.
            const VCarveJob* job = found != stored.end() ? &*found : &requested;
            NCProgram program;
            try {
                program = generators.vcarve(vcarveOutlines(copy, *job), job->ids, job->settings, job->name, context);
            } catch (const std::exception& error) {
                run.token->check();
                result.refusals.push_back("V-carving " + job->name + ": " + error.what());
                result.names = namesWith(std::move(result.names), error);
                result.names.push_back(job->name);
                continue;
            }
            try {
                append(result.programs, moves, std::move(program));
            } catch (const std::exception& error) {
                throw CAMError("V-carving " + job->name + ": " + error.what(), namesWith({job->name}, error));
            }
        }
        // A cancel given during the last program would otherwise go unnoticed, since the checks in
        // the loops come before the work.
        run.token->check();
    } catch (const std::exception& error) {
        // Partial results are thrown away, so no caller can show or export half a run by mistake.
        // The names are replaced too, because they now belong to the error and not to the
        // refusals.
        result.programs.clear();
        result.operationPrograms = 0;
        result.refusals.clear();
        result.stockWarnings.clear();
        result.error = error.what();
        result.names = namesOf(error);
    }
    return result;
}

// One run's thread, kept until it has ended.
struct CAMRunner::Worker {
    // Shared with the thread's task, which sets it as its last step. The runner reads it to tell
    // which workers can be dropped without waiting for a computation.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<WorkerPool> pool = std::make_unique<WorkerPool>(1);
};

// The sheet also goes down when the session drops its CAM state for reasons of its own, not just
// through cancelCAM or complete.
CAMRunner::CAMRunner(DocumentSession& session, const ToolLibrary& library) : session_(session), library_(library) {
    session_.listen(SessionEvent::camInvalidated, [this] { hideSheet(); });
}

// The cancel comes before the workers are dropped, so that a run in progress can stop at its next
// token check instead of computing to its end while the runner is being destroyed.
CAMRunner::~CAMRunner() {
    if (session_.camCancellation()) session_.camCancellation()->cancel();
    workers_.clear();
}

void CAMRunner::waitForWorkers() { workers_.clear(); }

// Several paths may ask for this for the same run, so a second call does nothing. The flag is
// cleared before the view is called, which also covers a view that comes back here.
void CAMRunner::hideSheet() {
    if (!sheetShown_) return;
    sheetShown_ = false;
    if (view.hideSheet) view.hideSheet();
}

// Edits are committed first because they can change the project; the project and the selection are
// read only afterwards. Unlike exportAllCAM, this does not look at whether the operation is
// enabled: the one selected is the one computed.
void CAMRunner::exportCAM() {
    session_.commitEdits();
    const Project* project = session_.project();
    const xmlNode* selected = session_.selectedItem().operation;
    const Operation* operation = nullptr;
    if (project && selected)
        for (const Operation& candidate : project->operations())
            if (candidate.node() == selected) operation = &candidate;
    if (!operation) {
        session_.showError("Zaznacz jedną operację CAM w drzewie.");
        return;
    }
    // A copy is kept because chooseCAMContext may stop for a question and invalidate CAM state
    // before the operation is used again.
    const Operation chosen = *operation;
    if (chooseCAMContext({chosen})) computeCAM({chosen}, chosen.name());
}

void CAMRunner::exportAllCAM() {
    session_.commitEdits();
    const Project* project = session_.project();
    if (!project) return;
    std::vector<Operation> operations;
    std::vector<VCarveJob> jobs;
    try {
        // An operation takes part when it is enabled and its part is too; one that belongs to no
        // part depends on its own flag alone. Reading the flag can throw, and then nothing is run
        // rather than a project with one operation silently left out.
        for (const Operation& operation : project->operations())
            if (operation.isEnabled() && (!operation.part() || enabledXML(operation.part())))
                operations.push_back(operation);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    for (VCarveJob& job : vcarveJobs(*project))
        if (job.enabled) jobs.push_back(std::move(job));
    runCAM(operations, CAMRunName::counted(CAMTexts::wholeProjectName, operations.size(), jobs.size()), jobs);
}

// Operations without geometry stop the command before any question is asked, and are listed
// together so they can be corrected in one go. A run of V-carve jobs alone skips the overlap
// question, which concerns operations only.
void CAMRunner::runCAM(const std::vector<Operation>& operations, const CAMRunName& name,
                       const std::vector<VCarveJob>& vcarve) {
    if (!operations.empty()) {
        std::vector<std::string> empty;
        for (const Operation& operation : operations)
            if (operation.refs().empty()) empty.push_back(operation.name());
        if (!empty.empty()) {
            session_.showError(CAMTexts::emptyOperations(empty), empty);
            return;
        }
        if (chooseCAMContext(operations)) computeCAM(operations, name, vcarve);
        return;
    }
    if (!vcarve.empty()) computeCAM({}, name, vcarve);
    else session_.showError("Brak włączonych operacji.");
}

// Gathers on the main thread what the worker will need, then starts it once the sheet is up. With
// a finished function the programs go to that caller, and complete() leaves out the simulation,
// toolpath and export steps.
void CAMRunner::computeCAM(const std::vector<Operation>& operations, const CAMRunName& name,
                           const std::vector<VCarveJob>& vcarve, std::function<void(std::vector<NCProgram>)> finished) {
    const Project* project = session_.project();
    // The session holds the token of the run in progress, so a second command does nothing until
    // that run is ended.
    if (!project || session_.camCancellation()) return;
    auto shared = std::make_shared<CAMRunSnapshot>();
    CAMRunSnapshot& run = *shared;
    // Each operation is turned into its position in the tree, and its overlap decision is filed
    // under the same position, because the worker's own copy of the project shares no nodes with
    // this one.
    for (const Operation& operation : operations)
        if (const std::optional<size_t> place = operationPlace(*project, operation.node())) {
            run.operations.push_back(*place);
            const auto decided = session_.overlapDecisions().find(operation.node());
            if (decided != session_.overlapDecisions().end()) run.overlap[*place] = decided->second;
        }
    // If even one operation has left the tree, the whole command is refused: 4 places for 5
    // operations would mean an incomplete program. This comes before startCAMRun, so no token is
    // left behind to block later commands.
    if (run.operations.size() != operations.size()) {
        session_.showError("Zaznaczenie operacji jest nieaktualne. Zaznacz je ponownie.");
        return;
    }
    // The styles, tools and options are taken as they stand now; changes made during the run do
    // not reach the worker.
    run.environment = session_.camEnvironment().snapshot();
    run.policy = session_.camPolicy();
    run.vcarve = vcarve;
    run.tools = library_.snapshot();
    run.nc = session_.ncOptions();
    // From here on the session counts a run as active. The token, the project and the revision
    // together let begin and complete() recognise a result that no longer belongs to the open
    // document.
    run.token = session_.startCAMRun();
    run.revision = session_.documentRevision();
    run.project = project;
    run.name = name;
    run.finished = std::move(finished);
    // The purpose travels with the run: whatever happens to this run, the next command starts from export.
    run.purpose = session_.camPurpose();
    session_.setCamPurpose(CAMPurpose::export_);

    sheetShown_ = true;
    if (view.showSheet) view.showSheet(CAMTexts::sheetText(operations.size(), vcarve.size()));
    // The sheet first, and the run once it has painted: a person sees what runs before the work starts. A
    // run cancelled or overtaken meanwhile never starts.
    auto begin = [this, run = std::move(shared), alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock() || session_.camCancellation() != run->token) return;
        // The token is still the current one, so it must be ended here: no worker will start,
        // complete() will not be called, and computeCAM would otherwise turn down later commands.
        if (run->token->isCancelled() || session_.project() != run->project ||
            session_.documentRevision() != run->revision) {
            session_.endCAMRun(run->token);
            return;
        }
        // The tree as it stands: the shared bytes whenever they are the tree's, awaited by the worker; before
        // a CamBam file is changed they are the bytes it was read from.
        const Project& project = *session_.project();
        run->pendingDocument = project.dataIsTree() ? session_.documentBytesLater() : session_.treeBytesLater();
        startRun(run);
    };
    // A view without whenPainted gets the run started within this very call.
    if (view.whenPainted) view.whenPainted(std::move(begin));
    else begin();
}

void CAMRunner::startRun(const std::shared_ptr<CAMRunSnapshot>& shared) {
    // Only finished workers are dropped. One that was cancelled but is still computing stays in
    // the list, so the window does not wait for it; each run has its own thread.
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& worker) { return worker->done->load(); });
    auto worker = std::make_unique<Worker>();
    // The generators are copied into the task. The bare this is used only by the work posted to
    // the main thread, and there only after alive has shown that the runner still exists.
    worker->pool->submit([run = shared, generators = generators, done = worker->done,
                          &mainThread = session_.services().mainThread, alive = std::weak_ptr<int>(alive_), this] {
        auto result = std::make_shared<CAMRunResult>(computeRun(*run, generators));
        // The canvas's own copy of the moves is made here: the window's thread only takes it over.
        if (run->finished || run->purpose == CAMPurpose::toolpaths)
            for (const NCProgram& program : result->programs)
                result->shownMoves.insert(result->shownMoves.end(), program.moves.begin(), program.moves.end());
        mainThread.post([run, result, alive, this] {
            if (!alive.lock()) return;
            // A cancel being given on the sheet as the result arrives decides first.
            auto completion = [run, result, alive, this] {
                if (alive.lock()) complete(*run, std::move(*result));
            };
            // The view takes part only while the sheet is up. It may hold the completion back,
            // which is why alive is tested once more inside it.
            if (sheetShown_ && view.deliver) view.deliver(std::move(completion));
            else completion();
        });
        // Set after the result has been posted, so a worker marked as done has nothing left to
        // compute or send.
        done->store(true);
    });
    workers_.push_back(std::move(worker));
}

// Only marks the token and takes the sheet down. The session keeps the token until begin or
// complete() ends it, so a new run can start once the cancelled one has reported back.
void CAMRunner::cancelCAM() {
    session_.setCamPurpose(CAMPurpose::export_);
    if (session_.camCancellation()) session_.camCancellation()->cancel();
    hideSheet();
}

// Decides on the main thread what becomes of a result: it is dropped, reported, shown or turned
// into the NC program. The order matters, as staleness, cancelling, errors and refusals are
// settled before any use of the programs.
void CAMRunner::complete(const CAMRunSnapshot& run, CAMRunResult result) {
    // A result for another run, another project or an older revision is dropped without a message,
    // and the current run's sheet and token are left alone.
    if (session_.camCancellation() != run.token || session_.project() != run.project ||
        session_.documentRevision() != run.revision)
        return;
    hideSheet();
    // Ended before any alert opens, so the session no longer counts this run as active while the
    // user reads a message.
    session_.endCAMRun(run.token);
    // A cancelled run usually carries the token's exception as its error; returning here keeps
    // that from being shown as a failure.
    if (run.token->isCancelled()) return;
    if (result.error) {
        session_.showError(*result.error, result.names);
        return;
    }
    // Toolpaths only show what was computed; every other use needs the whole run, so a program, a
    // simulation or a job's file missing one operation is refused with the full list.
    if (!result.refusals.empty() && run.purpose != CAMPurpose::toolpaths) {
        session_.showError(CAMTexts::refusals(result.refusals), result.names);
        return;
    }
    if (run.finished) {
        if (view.showToolpath) view.showToolpath(std::move(result.shownMoves), false);
        run.finished(std::move(result.programs));
        return;
    }
    if (run.purpose == CAMPurpose::simulate) {
        if (view.showStockPreview)
            view.showStockPreview(std::move(result.programs), run.name.named(), result.stockWarnings);
        return;
    }
    if (run.purpose == CAMPurpose::toolpaths) {
        // Something was computed, or nothing was refused. When every operation and job was
        // refused, the drawing and the status line stay as they were and only the list of refusals
        // appears.
        if (!result.programs.empty() || result.refusals.empty()) {
            // Counted before the moves are handed to the view, since the vector cannot be relied
            // on after the move.
            const size_t count = result.shownMoves.size();
            if (view.showToolpath) view.showToolpath(std::move(result.shownMoves), true);
            // The line names what is drawn: refused operations and jobs are not counted.
            const std::string drawn = run.name.forCounts(result.operationPrograms,
                                                         result.programs.size() - result.operationPrograms);
            session_.setStatus(std::string(CAMTexts::kToolpathStatus),
                               {{drawn, run.name.stored}, {std::to_string(count)}});
        }
        if (!result.refusals.empty()) session_.showError(CAMTexts::refusals(result.refusals), result.names);
        return;
    }
    Alerts& alerts = session_.services().alerts;
    std::vector<std::string> mismatchNames;
    // The project is compared with the library as it is now, not with the snapshot the run used.
    // Answer 0, "Kontynuuj eksport", goes on; any other ends the export before anything is drawn
    // or stored.
    const std::vector<std::string> mismatches = toolLibraryMismatches(*session_.project(), library_, &mismatchNames);
    if (!mismatches.empty() &&
        alerts.run({AlertStyle::warning, "Operacje różnią się od biblioteki narzędzi", CAMTexts::mismatchText(mismatches),
                    {"Kontynuuj eksport", "Anuluj"}, mismatchNames}) != 0)
        return;
    // One number names one cutter in the whole project: the 3D passes the project machines are programs of
    // the same machine, and a number they give another cutter is asked about as a clash inside the export.
    std::vector<ToolUse> passes = projectToolUses(*session_.project());
    std::erase_if(passes, [](const ToolUse& use) { return !use.threeD; });
    const std::vector<ToolUse> others = otherProgramClashes(result.programs, passes);
    const std::vector<ToolConflict> conflicts = toolConflicts(result.programs, others);
    NCProgram combined;
    if (!conflicts.empty()) {
        // The programs of operations come first, then those of V-carve jobs.
        std::vector<NumberSource> sources;
        for (size_t k = 0; k < result.programs.size(); ++k)
            if (result.programs[k].toolNumber)
                sources.push_back({*result.programs[k].toolNumber,
                                   k < result.operationPrograms ? NumberSource::Kind::operation : NumberSource::Kind::job});
        std::optional<NCProgram> changed =
            combineWithManualChanges(session_, result.programs, sources, conflicts, others);
        if (!changed) return;
        combined = std::move(*changed);
    } else {
        try {
            combined = ToolPlan::combine(result.programs, false, conflicts);
        } catch (const std::exception& error) {
            session_.showError(error);
            return;
        }
    }
    // The view gets its moves before the next line moves the combined program into the session;
    // the other way round there would be nothing dependable left to draw.
    if (view.showToolpath) view.showToolpath(combined.moves, false);
    session_.setGenerated(std::move(combined));
    // The preview shows, and its save writes, the program as the machine gets it.
    shownNC_ = machineProgram(session_, *session_.generated(), suggestedNCName(session_.project()), std::nullopt,
                              result.stockWarnings);
    if (view.showNC) view.showNC(*shownNC_, run.name.shown());
}

// Asks about each pocket with overlapping contours that has no decision yet, and returns false as
// soon as one question is cancelled. Answers given before that stay in the session, so a repeated
// command asks only about the rest.
bool CAMRunner::chooseCAMContext(const std::vector<Operation>& operations) {
    const Project* project = session_.project();
    if (!project) return false;
    for (const Operation& operation : operations) {
        if (operation.kind() != "pocket" || session_.overlapDecisions().contains(operation.node())) continue;
        std::vector<std::string> ids;
        Geometry::Rings contours;
        OverlapQuestion question;
        // A pocket whose contours cannot be read is not asked about: the run refuses it by its name, with the
        // other operations' refusals, and computes the rest.
        bool unreadable = false;
        try {
            for (const std::string& id : operation.refs()) {
                const Shape* shape = project->shape(id);
                unreadable = !shape;
                if (unreadable) break;
                ids.push_back(id);
                // ids and contours grow together, so the index pairs in analysis.conflicts fit
                // both: the pair (0, 2) names the first and third contour of this pocket.
                contours.push_back(Geometry::source(*shape));
            }
            if (unreadable) continue;
            const Geometry::RegionAnalysis analysis = Geometry::regionAnalysis(contours);
            if (analysis.conflicts.empty()) continue;
            // Both outcomes are worked out before asking, so the view can show them side by side.
            // Under the even-odd rule an area inside two contours is left out, because 2 is even.
            question.xorRegion = Geometry::resolveAnalysedRegion(analysis, CAMOverlapPolicy::evenOdd);
            question.unionRegion = Geometry::resolveAnalysedRegion(analysis, CAMOverlapPolicy::unionNested);
            std::vector<std::pair<std::string, std::string>> pairs;
            for (const auto& [i, j] : analysis.conflicts)
                pairs.emplace_back(ids[static_cast<size_t>(i)], ids[static_cast<size_t>(j)]);
            question.alert = {AlertStyle::warning, "Nakładające się kontury: " + operation.name(),
                              CAMTexts::overlapText(pairs), {"Anuluj", "Użyj XOR", "Użyj sumy z wyspami"}};
        } catch (const std::exception&) {
            unreadable = true;
        }
        if (unreadable) continue;
        const int answer = view.askOverlap ? view.askOverlap(question) : session_.services().alerts.run(question.alert);
        // Answer 1 is XOR and 2 is the union with islands. Anything else, including a closed
        // question, cancels the command.
        if (answer != 1 && answer != 2) return false;
        // Earlier results were computed without this answer, so they are invalidated first and the
        // decision is recorded after that. computeCAM later finds it by the operation's node.
        session_.invalidateCAM(false);
        session_.decideOverlap(operation.node(), answer == 1 ? CAMOverlapPolicy::evenOdd : CAMOverlapPolicy::unionNested);
    }
    return true;
}

void CAMRunner::disableEmpty() {
    const Project* project = session_.project();
    if (!project) return;
    std::vector<xmlNode*> empty;
    for (const Operation& operation : project->operations())
        if (operation.enabled() && operation.refs().empty()) empty.push_back(operation.node());
    // Leaves before mutate, so a command with nothing to switch off does not change the project.
    if (empty.empty()) return;
    session_.mutate("Wyłącz puste operacje", [&](Project&) {
        for (xmlNode* element : empty) {
            // The state can stand in an attribute and in a child element. The attribute is written
            // in any case, the child only where it exists, so the two do not contradict each other
            // and no new element appears.
            setAttr(element, "Enabled", "false");
            if (child(element, "Enabled")) put(element, "Enabled", "false");
        }
    });
}

// The purpose is set for the command that follows and put back afterwards. A started run has
// already taken it into its snapshot; the reset is for the paths that return early, such as a
// cancelled question or a project without enabled operations.
void CAMRunner::generateToolpaths() {
    session_.setCamPurpose(CAMPurpose::toolpaths);
    exportAllCAM();
    session_.setCamPurpose(CAMPurpose::export_);
}

void CAMRunner::switchSource(CAMDefaultPolicy policy, const std::string& label) {
    session_.invalidateCAM(true);
    session_.setCamSource(policy, label);
    session_.update();
}

// With this policy computeRun skips resolvedCutterRefusal, as no cutter is resolved from an
// imported style.
void CAMRunner::useCached() { switchSource(CAMDefaultPolicy::useDrawingCache, "zapisane wartości .cb"); }

void CAMRunner::useImportedStyles() { switchSource(CAMDefaultPolicy::useImportedStyles, "zaimportowane style"); }

void CAMRunner::importStyles() {
    const std::optional<std::filesystem::path> folder =
        session_.services().panels.folder({"Wybierz folder systemowy CamBam albo jego podfolder styles."});
    if (!folder) return;
    try {
        // A failed import returns before the invalidation below, so the computed results and the
        // chosen source stay as they were.
        session_.camEnvironment().importSystemFolder(*folder);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    // Results made with the former styles no longer hold. The source becomes the comparison with
    // the library; using the imported styles outright takes the separate command
    // useImportedStyles.
    session_.invalidateCAM(true);
    session_.setCamSource(CAMDefaultPolicy::requireMatchingLibrary, "porównanie ze stylami");
    session_.update();
}

void CAMRunner::saveNC() {
    // Both are needed: a generated program in the session and the converted one the preview shows.
    // The converted one is then copied, so a change to shownNC_ while exportNC runs cannot alter
    // what is written.
    if (!session_.generated() || !shownNC_) return;
    const MachineProgram converted = *shownNC_;
    exportNC(session_, converted, suggestedNCName(session_.project()));
}

}  // namespace qv
