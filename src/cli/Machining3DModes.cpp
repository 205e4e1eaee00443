// --export-3d and --machine-3d: 3D programs of a project's models, and a model file machined headless.
#include "cli/Machining3DModes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolPlan.h"
#include "cli/ExportMode.h"
#include "document/NamedErrors.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Utf8.h"
#include "nc/StockSimulation.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/LocPlural.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DSettings.h"
#include "threed/Machining3DWriter.h"
#include "threed/ModelPrograms.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

static_assert(Machining3D::maxMoves == ToolPlan::kMaxMoves, "a 3D run holds no more moves than its joined program may");

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// ncNumber of the value rounded to 1 / scale, halves away from zero.
std::string rounded(double value, double scale) { return ncNumber(std::round(value * scale) / scale); }

std::string toolText(const NCProgram& program) {
    return program.toolProfile.value_or("") + " D" + ncNumber(program.toolDiameter.value_or(0));
}

std::size_t nonEmptyLines(const std::string& text) {
    std::size_t count = 0, start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace

ModelImport modelImport(const std::filesystem::path& model) {
    const std::string extension = asciiLowercase(model.extension().string());
    if (extension == ".stl")
        return {"stl", model.stem().string(), {{"scale", "1"}, {"up", "Z"}, {"x", "0"}, {"y", "0"}, {"top", "0"}, {"cell", "0"}, {"tiltX", "0"}, {"tiltY", "0"}}};
    return {"image", model.stem().string(),
            {{"width", "80"}, {"depth", "4"}, {"invert", "0"}, {"smooth", "1"}, {"x", "0"}, {"y", "0"}, {"top", "0"}}};
}

std::string export3DLine(const std::string& model, const NCProgram& program) {
    return oneLine(model) + ": " + toolText(program) + " T" + std::to_string(program.toolNumber.value_or(0)) + " — " +
           Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(program.moves.size())}) + ", ok. " +
           std::to_string(std::llround(Machining3D::minutes(program.moves))) + " min";
}

std::string machine3DLine(const NCProgram& program) {
    return toolText(program) + ": " + Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(program.moves.size())}) + ", " +
           Loc::counted("{%@ linia|%@ linie|%@ linii|%@ linii}", {std::to_string(nonEmptyLines(program.text))}) + ", ok. " +
           std::to_string(static_cast<long long>(std::trunc(Machining3D::minutes(program.moves)))) + " min";
}

std::string Export3DCheck::refusals() const { return refusalLines(items, whole); }

std::vector<Machining3DRefusal> passLibraryMismatches(const Machining3DSettings& settings, const ToolSnapshot& tools) {
    // The record's key of what differs: the pass's diameter, its ball end when the library's tool is the
    // other end mill, else (a V cutter, a drill) its tool number, which no end of the pass can match.
    auto key = [](Machining3DPass pass, const CutterMismatch& mismatch) {
        const bool endMill = mismatch.tool.profile == "EndMill" || mismatch.tool.profile == "BallNose";
        const Machining3DPassKeys& keys = passRecordKeys(pass);
        return mismatch.fault == CutterFault::diameter ? keys.diameter : endMill ? keys.ball : keys.tool;
    };
    std::vector<Machining3DRefusal> found;
    for (const PassCutter& cutter : machining3DCutters(settings))
        if (const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(cutter.cutter, tools))
            found.emplace_back(key(cutter.pass, *mismatch),
                               std::string(passName(cutter.pass)) + ": " +
                                   passCutterMismatchReason(*mismatch, cutter.cutter, [](double x) { return ncNumber(x); }));
    return found;
}

Export3DCheck checkExport3D(Project& project, ReliefCache& reliefs, const ToolSnapshot& tools, const RunControl& run) {
    // Every refusal is kept, so one run names all that stands in the way.
    Export3DCheck check;
    // Models stand in the drawing's coordinates: a drawing in other units is refused whole, as by the 2D
    // export, never machined as if it were in millimetres.
    if (std::optional<std::string> units = AdvancedCAM::unitsRefusal(project)) {
        check.whole.push_back({"Projekt", 0, {}, *units, "Projekt: " + *units});
        return check;
    }
    for (const Model3DMarker::UnreadField& field : unreadModels3D(project))
        check.items.push_back({"Model 3D", 0, {}, field.message, field.message});
    // Settings that belong to no model are named, never passed over while a model takes the defaults.
    for (const Model3DMarker::UnreadField& field : ownerlessMachining3D(project))
        check.items.push_back({"Ustawienia obróbki 3D", 0, {}, field.message, "Ustawienia obróbki 3D: " + field.message});
    // The programs of every model, in order; the items keep only their lines and move counts.
    std::vector<NCProgram> all;
    for (const ReliefModel& model : models3D(project)) {
        Export3DItem item{model.name, 0, {}, {}, {}};
        // The program calls each pass's tool number: the machine's tool of that number must be the cutter the
        // paths are computed for. Settings that do not read or break a rule of their own are refused by the
        // run below, first.
        std::optional<Machining3DSettings> settings;
        std::vector<Machining3DRefusal> mismatches;
        try {
            settings = machining3DToRun(project, model.id);
            mismatches = passLibraryMismatches(*settings, tools);
        } catch (const CAMError&) {
        }
        if (!mismatches.empty()) {
            // Defaults in use name the window where a pass takes another tool; a record names its keys.
            const bool defaults = machining3DComments(project, model.id).empty();
            for (const Machining3DRefusal& mismatch : mismatches)
                item.reason += (item.reason.empty() ? "" : " ") + settingsRefusal(project, model.id, mismatch);
            if (defaults)
                item.reason += " Wybierz przejściu w oknie obróbki 3D narzędzie z biblioteki albo numer, którego "
                               "biblioteka nie ma.";
            item.refusal = "Model 3D „" + model.name + "”: " + item.reason;
            check.items.push_back(std::move(item));
            continue;
        }
        try {
            // Settings that did not read are read again by the run, which refuses them.
            std::vector<NCProgram> programs = settings ? Machining3D::modelPrograms(*settings, reliefs, model, {}, run)
                                                       : Machining3D::modelPrograms(project, reliefs, model, {}, run);
            for (NCProgram& program : programs) {
                item.lines.push_back(export3DLine(model.name, program));
                item.moves += program.moves.size();
                all.push_back(std::move(program));
            }
        } catch (const CAMError& error) {
            item.reason = error.message();
            item.refusal = "Model 3D „" + model.name + "”: " + error.message();
        }
        check.items.push_back(std::move(item));
    }
    // One number names one cutter in the whole project: the passes are checked with the 2D programs as
    // their records give them, by the 2D export's own words.
    const std::vector<ToolUse> uses = exportedToolUses(project);
    for (const ToolClash& clash : toolClashes(uses))
        check.whole.push_back({clash.name, 0, {}, std::string(clash.reason), clash.name + ": " + std::string(clash.reason)});
    // Tool 0 changes no tool: a pass for it after a pass of another cutter (of its model or the model
    // before) would be cut by that cutter.
    for (const KeptCutterClash& clash : keptCutterClashes(exportSequence(uses, true))) {
        const std::string reason = keptCutterRefusal(project, clash, [](double x) { return ncNumber(x); });
        check.whole.push_back({useLabel(clash.use), 0, {}, reason, useLabel(clash.use) + ": " + reason});
    }
    if (!check.refusals().empty() || all.empty()) return check;
    if (all.size() == 1) {
        check.text = std::move(all.front().text);
        return check;
    }
    try {
        check.text = ToolPlan::combine(all, false).text;
    } catch (const CAMError& error) {
        check.whole.push_back({"Projekt 3D", {}, {}, error.message(), error.message()});
    }
    return check;
}

Project3DExport export3D(Project& project, ReliefCache& reliefs, const ToolSnapshot& tools, const RunControl& run) {
    const Export3DCheck check = checkExport3D(project, reliefs, tools, run);
    if (const std::string refusals = check.refusals(); !refusals.empty()) throw CAMError(refusals);
    if (!check.text) throw CAMError("Projekt nie ma modeli 3D.");
    Project3DExport result{*check.text, {}};
    for (const Export3DItem& item : check.items) result.lines.insert(result.lines.end(), item.lines.begin(), item.lines.end());
    return result;
}

int runExport3D(const std::filesystem::path& in, const std::filesystem::path& out, ReliefCache& reliefs,
                const ToolSnapshot& tools, std::ostream& output) {
    refuseProjectAsOutput(in, out);
    Project project = loadProjectFile(in);
    // No line is printed for a program that is not written.
    const Project3DExport result = export3D(project, reliefs, tools);
    writeFileAtomically(out, result.text);
    for (const std::string& line : result.lines) output << line << "\n";
    output << std::flush;
    return 0;
}

Machined3DFiles machined3DFiles(const std::filesystem::path& out) {
    const std::string extension = asciiLowercase(out.extension().string());
    std::filesystem::path base = out;
    if (extension == ".nc" || extension == ".cb") base.replace_extension();
    Machined3DFiles files{base, base};
    files.program += ".nc";
    files.project += ".cb";
    // An OUT named only ".nc" keeps the name as it was given.
    if (base.filename().empty() || base.filename() == ".") files = {out.string() + ".nc", out.string() + ".cb"};
    return files;
}

void saveMachined3D(const Project& project, const std::vector<NCProgram>& programs, const StockHeightmap& stock,
                    const std::filesystem::path& out) {
    // A rapid through material breaks the tool or the part: such a program is not handed out.
    if (stock.rapidsInMaterial > 0)
        throw CAMError("Symulacja znalazła przejazdy G0 w materiale: " + std::to_string(stock.rapidsInMaterial) + ".");
    const auto [programPath, projectPath] = machined3DFiles(out);
    const std::string program = programs.size() == 1 ? programs.front().text : ToolPlan::combine(programs, false).text;
    std::string projectBytes = project.fileData(Project::formatFor(projectPath));
    Project::keepBackup(projectPath);
    writeFilesTogether({{projectPath, std::move(projectBytes)}, {programPath, program}});
}

int runMachine3D(const std::filesystem::path& modelPath, const std::filesystem::path& out, bool withRest,
                 ReliefCache& reliefs, const ToolSnapshot& tools, std::ostream& output) {
    const Clock::time_point start = Clock::now();
    const Machined3DFiles files = machined3DFiles(out);
    for (const std::filesystem::path& written : {files.project, files.program})
        refuseInputAsOutput(modelPath, written, "Plik wynikowy nie może zastąpić pliku modelu: ");
    Project project = Project::blank();
    const ModelImport imported = modelImport(modelPath);
    const std::string& name = imported.name;
    const std::int64_t id =
        addModel3D(project, reliefs, imported.kind, name, readModelFile(modelPath), imported.params);
    const std::vector<ReliefModel> models = models3D(project);
    const auto model = std::find_if(models.begin(), models.end(), [&](const ReliefModel& m) { return m.id == id; });
    QV_ASSERT(model != models.end());
    const auto relief = reliefs.relief(*model);
    const Clock::time_point built = Clock::now();
    output << "Model " << oneLine(name) << ": " << relief->nx << "×" << relief->ny << " komórek " << ncNumber(relief->cell)
           << " mm, Z " << ncNumber(relief->lowest()) << "…" << ncNumber(relief->highest()) << ", budowa "
           << rounded(seconds(start, built), 100) << " s\n";
    output << std::flush;

    Machining3DSettings settings;
    if (withRest) {
        settings.rest = true;
        settings.restDiameter = 1.0;
        settings.restStepOver = 0.1;
        settings.restStepDown = 0.5;
    }
    // The default passes call tool numbers: where the library gives a number another cutter, the machine
    // would take that cutter for paths computed for another one.
    if (const std::vector<Machining3DRefusal> found = passLibraryMismatches(settings, tools); !found.empty()) {
        std::string refusal = "--machine-3d tnie domyślnymi ustawieniami obróbki 3D, a biblioteka narzędzi daje ich "
                              "numerom inne frezy:";
        for (const Machining3DRefusal& line : found) refusal += "\n" + line.message();
        throw CAMError(refusal + "\nNadaj tym narzędziom w bibliotece narzędzi inne numery albo obrób model w oknie "
                                 "obróbki 3D lub skryptem (machining3d) narzędziami z biblioteki. Nic nie zapisano.");
    }
    setMachining3D(project, settings, id);
    const std::vector<NCProgram> programs = Machining3D::generate(*relief, settings, name);
    const Clock::time_point planned = Clock::now();
    for (const NCProgram& program : programs) output << machine3DLine(program) << "\n";
    output << "Ścieżki: " << rounded(seconds(built, planned), 100) << " s\n" << std::flush;

    const StockHeightmap stock = StockSimulation::run(
        programs, Machining3D::stockThickness(*relief), 0, 90, CAMRunContext::capture(tools), 900'000,
        StockSimulation::Rect{relief->minX, relief->minY, relief->maxX(), relief->maxY()});
    const Machining3D::Quality quality = Machining3D::quality(stock, *relief);
    const Clock::time_point simulated = Clock::now();
    output << "Symulacja " << rounded(seconds(planned, simulated), 100) << " s: podcięcie " << rounded(quality.gouge, 1000)
           << " mm, zostało średnio " << rounded(quality.meanLeft, 1000) << " / maks. " << rounded(quality.maxLeft, 1000)
           << " mm, G0 w materiale: " << stock.rapidsInMaterial << "\n"
           << std::flush;
    saveMachined3D(project, programs, stock, out);
    output << "Zapisano: " << files.program.string() << ", " << files.project.string() << "\n" << std::flush;
    return 0;
}

}  // namespace qv
