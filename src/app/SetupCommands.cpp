// The machining setup commands: setup form, holding tabs, feeds calculator, library tool, text as
// contours and V-carving.
#include "app/SetupCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/CAMRunner.h"
#include "app/DocumentSession.h"
#include "app/EditTrial.h"
#include "app/NCExport.h"
#include "cam/CreateOperation.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/FeedsCalculator.h"
#include "camsetup/FontFamilies.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/SetupForms.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "nc/SimulationSettings.h"
#include "platform/Alerts.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/ModelDialogs.h"
#include "platform/Settings.h"
#include "threed/Machining3DWriter.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// The open project's operation with that element; none without one.
std::optional<Operation> operationOf(const Project* project, const xmlNode* element) {
    // Only the address of the element is compared; it is not dereferenced here. An element that is
    // none of the project's operations therefore gives nullopt, as does a null project or element,
    // and callers treat that as "no operation selected".
    if (!project || !element) return std::nullopt;
    for (const Operation& operation : project->operations())
        if (operation.node() == element) return operation;
    return std::nullopt;
}

// The feeds calculator's stored inputs and their defaults.
struct FeedsField {
    // The settings key the last accepted input is kept under; `fallback` fills the prompt while
    // nothing is stored there.
    const char* key;
    const char* label;
    double fallback;
};
// The order is a contract: feedsCalculator() overwrites entry 0 with the operation's cutter
// diameter and unpacks the five answers by position. A row added, removed or moved here needs the
// same change in `typed` and in its structured binding.
constexpr FeedsField kFeedsFields[] = {{"feeds.d", "Średnica freza [mm]", 6},
                                       {"feeds.z", "Liczba ostrzy", 2},
                                       {"feeds.mat", "Materiał (1–6)", 1},
                                       {"feeds.rpm", "Obroty wrzeciona", 24000},
                                       {"feeds.max", "Maks. posuw maszyny [mm/min]", 3000}};

// The lowest Z of the cutting moves; 0 without any.
double deepestCut(const std::vector<Move>& moves) {
    double deepest = 0;
    bool any = false;
    for (const Move& move : moves)
        if (!move.rapid) {
            // The first cutting move is taken as it is instead of being compared with the initial
            // 0. Cuts at Z 2 and 1 thus give 1, not 0, while cuts at -1 and -4.2 give -4.2.
            deepest = any ? std::min(deepest, move.p.z) : move.p.z;
            any = true;
        }
    return deepest;
}

}  // namespace

// Asks for the values of a new operation, tries them on a copy of the document while the dialog is
// open, and then adds the operation to the open project as one edit. The check and the edit both
// run the same `add`, so what was tried is what gets written.
void SetupCommands::createCAM(int preset, const std::set<std::string>& selected) {
    if (!session_.project()) return;
    if (selected.empty()) {
        session_.showError(
            "Najpierw zaznacz geometrię w rysunku lub drzewie (kontur, okręgi otworów albo linie do grawerowania).");
        return;
    }
    // One snapshot serves both the trial and the final edit, so that both see the same tools.
    const ToolSnapshot tools = library_.snapshot();
    // Captures by value, because the trial runs a copy of this lambda on the dialog's worker and
    // must not reach into this call's variables. It returns the new element, which belongs to
    // whichever project was passed in.
    const auto add = [selected, tools](Project& project, const CAMSetupResult& result, TrialCheck trial) {
        const Operation operation = createOperation(project, result.kind, selected, result.settings, result.inside,
                                                    tools, result.method, trial);
        // An empty name leaves whatever createOperation() has set.
        if (!result.name.empty()) put(operation.node(), "Name", result.name);
        // Tool 0 changes no tool: the new operation's program is cut by the cutter the program before it leaves.
        const std::optional<KeptCutterClash> kept = projectKeptCutterClash(
            project, [node = operation.node()](const ToolUse& use) { return use.operation == node; });
        // This check can only follow the creation: the predicate picks out the new operation's
        // tool use by its element, which does not exist earlier. A clash is raised as an error
        // that names the tool number and the reason.
        if (kept)
            throw CAMError("Numer narzędzia " + std::to_string(static_cast<std::int64_t>(result.settings.tool)) + ": " +
                           keptCutterReason(*kept, [](double x) { return drawingNumber(x); }));
        return operation.node();
    };
    // The form also gets the tool uses of the project as it stands before the new operation is
    // added.
    CAMSetupForm asked(preset, library_.tools(), projectToolUses(*session_.project()));
    // The new operation is test-generated on a copy of the document, on the dialog's worker; the values
    // tried are those the dialog returns.
    DialogTrial<CAMSetupResult> trial(session_);
    asked.verify = [&](const CAMSetupResult& result) {
        // The element returned by `add` is dropped on purpose: it lies in the trial copy and means
        // nothing in the open project.
        return trial.check(std::string(operationTrialProgress), result,
                           [add, result](Project& copy, TrialCheck check) { (void)add(copy, result, check); });
    };
    const std::optional<CAMSetupForm> form = ask(session_.services().dialogs, std::move(asked));
    if (!form) return;
    const CAMSetupResult result = form->apply();
    // Filled inside the edit, so it points into the open project and not into a trial copy.
    const xmlNode* created = nullptr;
    const bool kept = trial.commit("Dodaj operację CAM", result,
                                   [&](Project& project, TrialCheck check) { created = add(project, result, check); });
    // The element is handed on only if the edit was kept; after a refused edit it would not stand
    // for an operation of the project.
    if (kept && created && hooks.selectOperation) hooks.selectOperation(created);
}

// Writes one set of holding-tab values to every profile operation among the candidates. The values
// are tried on a parsed copy first, and the open project is then changed in a single edit covering
// all the profiles.
void SetupCommands::configureTabs(const std::vector<const xmlNode*>& candidates) {
    const Project* project = session_.project();
    if (!project) return;
    std::vector<Operation> targets;
    for (const xmlNode* element : candidates) {
        const std::optional<Operation> operation = operationOf(project, element);
        // Candidates of other kinds, or not in this project, are passed over silently; the user
        // gets a message only when no profile is left.
        if (!operation || operation->kind() != "profile") continue;
        // An element listed twice is taken once, so that the count shown in the form is right and
        // its tabs are not written twice.
        if (std::none_of(targets.begin(), targets.end(),
                         [&](const Operation& target) { return target.node() == element; }))
            targets.push_back(*operation);
    }
    if (targets.empty()) {
        session_.showError("Zaznacz w drzewie operację profilu (wycięcie konturu).");
        return;
    }
    const ToolSnapshot tools = library_.snapshot();
    // The form is opened on the first profile's element and name; the others are represented only
    // by their number, yet they receive the same values.
    HoldingTabsForm asked(targets.front().node(), targets.front().name(), targets.size());
    // The values are tried on a copy of the project first, so that the dialog refuses them in place. The
    // copy is read from the document's bytes as they are when the values are confirmed; the profiles'
    // tool rings are laid out on the dialog's worker.
    struct Checked {
        // Document, revision and values together identify what was tried. If any of the three
        // differs later, the check no longer counts for the edit.
        const Project* project = nullptr;
        std::uint64_t revision = 0;
        HoldingTabValues values;
    };
    // Stays empty until the dialog has asked for a check, and each further check overwrites it, so
    // it describes the last values tried.
    std::optional<Checked> checked;
    asked.verify = [&](const HoldingTabValues& values) {
        const Project* open = session_.project();
        // Places in the list of operations, not elements: the trial project is parsed anew from
        // bytes and has elements of its own, so only the place leads to the same operation there.
        std::vector<size_t> positions;
        if (open)
            for (const Operation& target : targets)
                if (const std::optional<size_t> position = operationPlace(*open, target.node()))
                    positions.push_back(*position);
        // Recorded when the check is set up, in the same call that takes the document's bytes, so
        // the revision noted is that of the bytes tried.
        checked = Checked{open, session_.documentRevision(), values};
        return LongCheck{std::string(HoldingTabsForm::checkingTabs),
                         [bytes = open ? open->data() : std::string(), positions, values, tools](const CAMCancellation& token) {
                             if (positions.empty()) return;
                             // A single trial project takes the tabs of all the profiles one after
                             // another, as the real edit does.
                             Project trial(bytes);
                             for (size_t position : positions) {
                                 // Asked before each profile, so a cancelled check can stop
                                 // between two of them.
                                 token.check();
                                 writeHoldingTabs(trial, trial.operations().at(position), values, tools);
                             }
                         }};
    };
    const std::optional<HoldingTabsForm> form = ask(session_.services().dialogs, std::move(asked));
    // The profiles belong to the project the dialog was opened over.
    if (!form || session_.project() != project) return;
    const HoldingTabValues values = form->apply();
    // Values checked on this very document are only written; should the document have changed while the
    // dialog was open, they are checked again as they are written.
    const bool same = checked && checked->project == session_.project() &&
                      checked->revision == session_.documentRevision() && checked->values == values;
    // All the profiles are written within one mutate() call, so they make one edit under one name.
    const bool kept = session_.mutate("Mostki mocujące", [&](Project& edited) {
        for (const Operation& target : targets) {
            if (same) writeCheckedHoldingTabs(edited, target, values);
            else writeHoldingTabs(edited, target, values, tools);
        }
    });
    if (kept) session_.setStatus(values.status());
}

// Prompts for the cutting data, checks and stores the answers, and shows the computed speeds. With
// an operation selected, the result can also be written into it. Input out of range leaves by a
// CAMError, before anything is stored or computed.
void SetupCommands::feedsCalculator() {
    const std::optional<Operation> operation = operationOf(session_.project(), session_.selectedItem().operation);
    Settings& settings = session_.settings();
    std::vector<std::pair<std::string, std::string>> fields;
    for (const FeedsField& field : kFeedsFields)
        fields.emplace_back(field.label, drawingNumber(settings.number(field.key).value_or(field.fallback), allDecimals));
    // The selected operation's own cutter takes precedence over the stored diameter. Where its
    // ToolDiameter is missing, does not parse or is not finite, the stored or default value stays
    // in the prompt.
    if (operation)
        if (const auto diameter = parseDouble(text(operation->node(), "ToolDiameter")); diameter && std::isfinite(*diameter))
            fields[0].second = drawingNumber(*diameter, allDecimals);
    std::string message = "Materiał:";
    for (WoodMaterial material : allWoodMaterials())
        message += "\n" + std::to_string(static_cast<int>(material)) + " = " + std::string(materialName(material));
    message += "\n\nWynik możesz od razu wpisać do zaznaczonej operacji.";
    const auto answers = session_.prompt("Kalkulator obrotów i posuwu", message, fields);
    if (!answers) return;
    std::array<double, 5> typed{};
    // The answers are read by index, in the order in which the fields were passed to the prompt.
    for (size_t i = 0; i < typed.size(); ++i) typed[i] = finiteNumber((*answers)[i]);
    const auto [diameter, flutes, materialNumber, rpm, maxFeed] = typed;
    // A material number beyond the integer range is out of range like any other.
    const double truncated = std::trunc(materialNumber);
    // Converting a double outside the range of long long is undefined, hence the bound just below
    // 2^63 (about 9.22e18) before the cast. The fraction is cut off first: 2.7 chooses material 2.
    const std::optional<WoodMaterial> chosen =
        std::fabs(truncated) < 9.2e18 ? woodMaterial(static_cast<long long>(truncated)) : std::nullopt;
    // The condition is written as the negation of what is valid, so that a NaN, for which each
    // comparison is false, would be refused too. Flutes must be whole: 2.5 is refused, whereas a
    // fractional material number has been truncated above.
    if (!(diameter > 0 && flutes >= 1 && flutes <= 8 && std::floor(flutes) == flutes && chosen && rpm >= 1000 &&
          maxFeed > 0))
        throw CAMError("Średnica > 0, ostrza 1–8, materiał 1–6, obroty ≥ 1000, posuw > 0.");
    const WoodMaterial material = chosen.value_or(WoodMaterial::softwood);
    nlohmann::json changed = nlohmann::json::object();
    for (size_t i = 0; i < typed.size(); ++i) changed[std::string(kFeedsFields[i].key)] = typed[i];
    // Reached only with valid input, so a refused entry does not become the next default. The five
    // values go in one write, and they are kept even if the result is not applied to an operation.
    settings.setValues(changed);

    const FeedsResult result = FeedsCalculator::compute(diameter, static_cast<int>(flutes), material, rpm, maxFeed);
    std::string informative = "Obroty: " + drawingNumber(result.rpm) + " obr/min\nPosuw roboczy: " +
                              drawingNumber(result.feed) + " mm/min\nPosuw wgłębny: " + drawingNumber(result.plunge) +
                              " mm/min\nZagłębienie na przejście: " + drawingNumber(result.depth) +
                              " mm\nWiór: " + formatFixed(result.chip, 3) + " mm/ostrze";
    // The text quotes the spindle speed typed in, `rpm`; the reduced one is `result.rpm`, already
    // shown in the lines above.
    if (result.limited)
        informative += "\n\nMaszyna nie da takiego posuwu przy " + drawingNumber(rpm) +
                       " obr/min — obroty zmniejszone, żeby wiór był gruby i drewno się nie przypalało.";
    AlertRequest alert{AlertStyle::informational,
                       "Parametry dla: " + std::string(materialName(material)) + ", frez Ø" + drawingNumber(diameter) +
                           " " + std::to_string(static_cast<int>(flutes)) + "-ostrzowy",
                       informative,
                       {"OK"}};
    if (operation) alert.buttons = {"Wpisz do operacji „" + operation->name() + "”", "Zamknij"};
    const int answer = session_.services().alerts.run(alert);
    // Button 0 means "write" only when an operation was selected. Without one the sole button is
    // OK, which also answers 0, so the operation has to be tested as well.
    if (!operation || answer != 0) return;
    const bool kept = session_.mutate("Parametry z kalkulatora", [&](Project& project) {
        project.operationContainer(*operation);  // a stale operation is refused
        xmlNode* node = operation->node();
        put(node, "SpindleSpeed", number(result.rpm), true);
        put(node, "CutFeedrate", number(result.feed), true);
        put(node, "PlungeFeedrate", number(result.plunge), true);
        put(node, "DepthIncrement", number(result.depth), true);
    });
    if (kept)
        session_.setStatus("Wpisano do „%@”: %@ obr/min, %@ mm/min, %@ mm/przejście.",
                           {{operation->name()},
                            {drawingNumber(result.rpm)},
                            {drawingNumber(result.feed)},
                            {drawingNumber(result.depth)}});
}

// Lets the user pick a library tool for the selected operation and applies it as one edit. Without
// a selected operation or with an empty library it stops with a message before any dialog opens.
void SetupCommands::applyLibraryTool() {
    const std::optional<Operation> operation = operationOf(session_.project(), session_.selectedItem().operation);
    if (!operation) {
        session_.showError("Zaznacz operację w drzewie.");
        return;
    }
    std::vector<ToolEntry> tools = library_.tools();
    if (tools.empty()) {
        session_.showError("Biblioteka narzędzi jest pusta.");
        return;
    }
    const std::optional<LibraryToolChoice> choice =
        ask(session_.services().dialogs,
            LibraryToolChoice(operation->name(), text(operation->node(), "ToolNumber"), std::move(tools)));
    if (!choice) return;
    const ToolEntry tool = choice->apply();
    session_.mutate("Narzędzie z biblioteki", [&](Project& project) { applyTool(project, tool, *operation); });
}

// Turns typed text into closed polylines. The outlines are computed before the edit begins, so a
// failure there leaves both the project and the remembered font as they were.
void SetupCommands::addTextOutline() {
    if (!session_.project()) return;
    Settings& settings = session_.settings();
    const std::string family = settings.string("text.font").value_or("Helvetica");
    // The form receives the stored family name and, beside it, the result of matching that name to
    // a family.
    const std::optional<TextOutlineForm> form =
        ask(session_.services().dialogs, TextOutlineForm(installedFontFamilies(), family, matchedFontFamily(family),
                                                         settings.number("text.height").value_or(20)));
    if (!form) return;
    const TextOutlineRequest request = form->apply();
    const std::vector<TextOutline::Ring> rings =
        TextOutline::rings(request.text, request.family, request.height, request.origin, 0.01);
    // Remembered before the edit, so the next dialog starts from this font and height even if the
    // edit is not kept.
    settings.setValues({{"text.font", request.family}, {"text.height", request.height}});
    std::vector<std::string> ids;
    const bool kept = session_.mutate("Tekst „" + request.typed + "”", [&](Project& project) {
        // Cleared within the edit, so the list holds the ids of one run of it only, should the
        // body be run again.
        ids.clear();
        for (const TextOutline::Ring& ring : rings) ids.push_back(project.addPolyline(ring, true));
    });
    if (!kept) return;
    if (hooks.selectShapes) hooks.selectShapes({ids.begin(), ids.end()});
    if (hooks.fit) hooks.fit();
    session_.setStatus(Loc::counted("Tekst: {%@ kontur|%@ kontury|%@ konturów|%@ konturu}. Zaznaczone — Obróbka → V-carving…", {std::to_string(rings.size())}));
}

// Finds or creates the carving job for the selected contours, or asks for a stored one if nothing
// suitable is selected. After the form it removes the job, or stores it and computes its program
// for saving or preview. The job is stored before the computation starts.
void SetupCommands::vCarveSelection(const std::set<std::string>& selected) {
    const Project* project = session_.project();
    if (!project) return;
    // An open contour has no inside to carve: a selection holding one is refused by its id, never carved
    // without it.
    std::vector<std::string> candidates;
    for (const Shape& shape : project->shapes()) {
        // Selected ids that match no shape simply fall away. If none is left, the selection counts
        // as empty and a stored job is offered instead.
        if (!selected.contains(shape.id())) continue;
        if (!shape.closed() || shape.kind() == "entity") {
            session_.showError("Obiekt #" + shape.id() + " nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury.");
            return;
        }
        candidates.push_back(shape.id());
    }
    const std::vector<VCarveJob> jobs = vcarveJobs(*project);
    VCarveJob job;
    if (!candidates.empty()) {
        const std::set<std::string> wanted(candidates.begin(), candidates.end());
        const auto same = std::find_if(jobs.begin(), jobs.end(), [&](const VCarveJob& stored) {
            // Compared as sets, so order does not matter but the contours must be exactly the
            // same: a job stored as 7, 4 is found for a selection of 4 and 7, but not for 4 alone,
            // which starts a new job.
            return std::set<std::string>(stored.ids.begin(), stored.ids.end()) == wanted;
        });
        // A stored job is reopened with its own settings. A new one carries id 0, meaning not
        // stored yet, and the last used settings; with two jobs in the project it is named
        // "V-carving 3".
        if (same != jobs.end()) job = *same;
        else job = {0, Loc::t("V-carving " + std::to_string(jobs.size() + 1)), candidates,
                    VCarveUIDefaults::load(session_.settings()), true};
    } else if (jobs.empty()) {
        session_.showError("Zaznacz zamknięte kontury (np. tekst z Rysowanie → Tekst jako kontury), które mają być "
                           "wycięte V-carvingiem.");
        return;
    } else {
        const std::optional<VCarveJobChoice> choice = ask(session_.services().dialogs, VCarveJobChoice(jobs));
        if (!choice) return;
        // A negative index is raised to 0, which is valid because `jobs` is not empty in this
        // branch.
        job = jobs[static_cast<size_t>(std::max(choice->job.index, 0))];
        if (hooks.selectShapes) hooks.selectShapes({job.ids.begin(), job.ids.end()});
    }

    // The cutters of the project's other programs: the job's own number stays free for its new diameter.
    const std::vector<ToolUse> projectUses = projectToolUses(*project);
    std::vector<ToolUse> uses = projectUses;
    // Stored jobs have ids from 1. For a job with id 0 nothing is taken out, as it has no program
    // of its own in the project yet.
    std::erase_if(uses, [&](const ToolUse& use) { return job.id >= 1 && use.job == job.id; });
    VCarveForm asked(job, library_.tools(), std::nullopt, std::move(uses));
    // The form gets the complete list too, the job's own uses included, beside the reduced one
    // passed to its constructor.
    asked.projectUses = projectUses;
    // The contours as the carving will read them, so the dialog refuses values that leave one uncut; a job
    // whose contours cannot be read is refused for that when it is computed. They are read on the dialog's
    // worker from a copy of the document as it is now (the dialog is modal): the reading grows with the
    // drawing.
    asked.readContours = [bytes = session_.documentBytesLater(), job]() -> std::optional<std::vector<std::vector<V>>> {
        try {
            // get() is called here, on the worker, so any waiting for the bytes does not hold up
            // the window.
            const Project copy(*bytes.get());
            return vcarveOutlines(copy, job);
        } catch (const std::exception&) {
            // "Could not be read" is reported as nullopt, which keeps it apart from a list without
            // contours.
            return std::nullopt;
        }
    };
    const std::optional<VCarveForm> form = ask(session_.services().dialogs, std::move(asked));
    if (!form) return;
    // Removal is settled before apply(), so the values left in the form are neither taken over nor
    // remembered.
    if (form->chosenAction() == VCarveAction::remove) {
        // A job whose id did not read cannot be told from others by it; it stays, and the user is told why.
        if (job.id < 1 && !job.unread.empty()) {
            session_.showError(CAMError(job.unread));
            return;
        }
        if (session_.mutate("Usuń V-carving", [&](Project& edited) { removeVCarveJob(edited, job.id); }))
            session_.setStatus("Usunięto zadanie V-carvingu „%@”.", {{job.name}});
        return;
    }
    VCarveJob edited = form->apply();
    const std::optional<std::filesystem::path> named = project->namingFile();
    // The project's name and the job's name are joined first and go through fileComponent() as
    // one: sign.qvx with a job Logo passes in "sign-Logo".
    const std::string suggested =
        fileComponent((named ? named->stem().string() : Loc::t("Projekt")) + "-" + edited.name) + ".nc";
    // These become the starting settings of the next new job, whether or not the edit below is
    // kept.
    VCarveUIDefaults::save(session_.settings(), edited.settings);
    // A stored job confirmed without changes goes straight to the computation, with no edit made.
    // A new job is stored even if the form was left as it was, since its id is still 0; the id it
    // gets is put into `edited`, which the runner then receives.
    if (!(edited == job && job.id >= 1)) {
        // A job that could not be stored is not computed: nothing may claim it was saved.
        if (!session_.mutate("V-carving „" + edited.name + "”",
                             [&](Project& changed) { edited.id = saveVCarveJob(changed, edited); }))
            return;
    }
    const VCarveAction action = form->chosenAction();
    // The runner has shown the moves on the canvas when the programs come.
    runner_.computeCAM({}, edited.name, {edited}, [this, edited, action, suggested](std::vector<NCProgram> programs) {
        // Without a program there is nothing to export or preview; the job itself stays stored.
        if (programs.empty()) return;
        const NCProgram& program = programs.front();
        if (action == VCarveAction::save) {
            exportNC(session_, program, suggested);
            return;
        }
        Settings& settings = session_.settings();
        // Z is negative below the surface, so the messages show `-deepest`: -4.2 is reported as a
        // depth of 4.2 mm.
        const double deepest = deepestCut(program.moves);
        // Both values in one write.
        nlohmann::json simulation = nlohmann::json::object();
        simulation[std::string(SimulationSettings::angleKey)] = edited.settings.angle;
        // The stored stock is kept while it reaches at least 0.5 beyond the deepest cut. At -4.2
        // that takes 4.7: a thickness of 5 stays, while 4 is replaced by ceil(7.2) = 8. A missing
        // value counts as 0.
        if (settings.number(SimulationSettings::thicknessKey).value_or(0) < 0.5 - deepest)
            simulation[std::string(SimulationSettings::thicknessKey)] = std::ceil(3 - deepest);
        settings.setValues(simulation);
        // The three texts are made before the preview call, because `program` refers into
        // `programs`, which is moved away there. Nothing after that call may read `program`.
        const std::string count = std::to_string(edited.ids.size());
        const std::string moves = std::to_string(program.moves.size());
        const std::string minutes = drawingNumber(Machining3D::minutes(program.moves), 0);
        // The preview takes the programs over: they are not copied on the window's thread.
        if (runner_.view.showStockPreview)
            runner_.view.showStockPreview(std::move(programs),
                                          Loc::Named{edited.name + " · " + Loc::counted("{%@ kontur|%@ kontury|%@ konturów|%@ konturu}", {count}) +
                                                         " · najgłębiej " + drawingNumber(-deepest) + " mm",
                                                     {edited.name}},
                                          {});
        // Uses only values worked out beforehand, so the status is also set when no preview hook
        // is installed.
        session_.setStatus("%@: {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}, ok. %@ min, najgłębiej %@ mm. Zadanie zapisane w projekcie — Obróbka → V-carving…",
                           {{edited.name}, {moves}, {minutes}, {drawingNumber(-deepest)}});
    });
}

}  // namespace qv
