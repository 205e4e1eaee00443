// Tool numbers in use in a project and new numbers that keep one cutter per number.
#include "camsetup/ToolNumbers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "cam/ToolProfiles.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveJobs.h"
#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "threed/Models3D.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// An Enabled flag that does not read counts as off: the export refuses what it belongs to.
bool enabledFlag(const xmlNode* element) {
    try {
        return enabledXML(element);
    } catch (const CAMError&) {
        return false;
    }
}

GivenCutter asGiven(const ToolUse& use) { return {use.number, use.profile, use.diameter, use.angle}; }

// A use of one of the model's passes.
bool ofModel(const ToolUse& use, std::int64_t model) { return use.threeD && use.model == model; }

// An operation's own cutter shape (its ToolProfile as stored, not from a style) that its kind does not
// take: the operation is refused as it stands, so its number names no cutter.
bool refusedShape(const Operation& operation) {
    const xmlNode* profile = child(operation.node(), "ToolProfile");
    // A missing state attribute counts as "Value". A profile in any other state is not the
    // operation's own, so it is not judged here.
    if (!profile || attr(profile, "state").value_or("Value") != "Value") return false;
    const std::string kind = operation.kind();
    // Only a drill passes its drilling method, because there the accepted shapes depend on the
    // method too; other kinds pass an empty one.
    return !acceptsToolProfile(kind, kind == "drill" ? drillingMethod(operation) : std::string(), stringValue(profile));
}

}  // namespace

// Wording for the middle of a sentence, pass first and then the model; useLabel() puts the model
// first, for a label that stands alone.
std::string passUser(const ToolUse& pass) { return std::string(passName(pass.pass)) + " modelu „" + pass.user + "”"; }

std::string useLabel(const ToolUse& use) {
    return use.threeD ? use.user + " — " + std::string(passName(use.pass)) : use.user;
}

// Lists operations first, then V-carving jobs, then the passes of each 3D model. The order
// matters: the checks for a kept cutter compare each use with the one before it. Uses that are
// switched off are listed too, marked as not exported, because toolClash() still counts the 2D
// ones.
std::vector<ToolUse> projectToolUses(const Project& project) {
    std::vector<ToolUse> uses;
    for (const Operation& operation : project.operations()) {
        const std::optional<long long> number = operation.toolNumber();
        const std::optional<double> diameter = parseDouble(text(operation.node(), "ToolDiameter"));
        // An operation is exported when its own flag and its part's are both on; without a part
        // its own flag decides.
        const bool exported = operation.enabled() && (!operation.part() || enabledFlag(operation.part()));
        // An operation lacking a readable number or a finite, positive diameter names no cutter,
        // so it is left out and cannot clash with anything.
        if (number && diameter && std::isfinite(*diameter) && *diameter > 0 && !refusedShape(operation))
            uses.push_back({*number, *diameter, text(operation.node(), "ToolProfile"), operation.vAngle(), operation.name(),
                            exported, false, 0, operation.node()});
    }
    for (const VCarveJob& job : vcarveJobs(project))
        if (job.unread.empty())
            uses.push_back({job.settings.tool, job.settings.diameter, "VCutter", job.settings.angle, job.name, job.enabled,
                            false, 0, nullptr, job.id});
    // A record that does not read is refused by the export as it stands; its numbers cut nothing.
    for (const auto& [id, name] : model3DCommentNames(project)) {
        const StoredMachining3D stored = storedMachining3D(project, id);
        if (!stored.unread.empty()) continue;
        // Each pass gets an entry even when it is off; passOn() only sets the exported mark, so
        // callers can tell both cases apart.
        for (Machining3DPass pass : machining3DPasses) {
            const GivenCutter cutter = passCutter(stored.settings, pass);
            uses.push_back({cutter.number, cutter.diameter, cutter.profile, std::nullopt, name,
                            passOn(stored.settings, pass), true, id, nullptr, 0, pass});
        }
    }
    return uses;
}

ToolCutter cutterOf(const ToolUse& use) {
    // The angle is passed on for V cutters only, so one left on another profile does not make two
    // equal cutters look different.
    return {use.diameter, use.profile, use.profile == "VCutter" ? use.angle : std::nullopt};
}

bool oneCutter(const ToolUse& a, const ToolUse& b) { return ToolPlan::oneCutter(cutterOf(a), cutterOf(b)); }

std::optional<ToolUse> toolClash(const std::vector<ToolUse>& uses, const ToolUse& cutter) {
    // Returns the first clash in list order. A 2D use counts even when it is not exported, a 3D
    // pass only when it is on. If the list still holds the old cutter of the thing being edited
    // under the same number, that entry is reported too.
    for (const ToolUse& use : uses)
        if (use.number == cutter.number && !oneCutter(use, cutter) && (use.exported || !use.threeD)) return use;
    return std::nullopt;
}

// Names the first difference that holds: size, then V angle, then shape. Where T3 is Ø6 and the
// new cutter Ø3, the size sentence is used; two V cutters of one size at 60° and 90° get the angle
// sentence. `use` is the cutter already in the project, `given` the new one.
std::string toolClashReason(const ToolUse& use, const ToolUse& given, std::string (*number)(double)) {
    const std::string tool = std::to_string(use.number), diameter = number(use.diameter);
    // A 3D pass cuts with a flat or ball end mill, never a V cutter.
    if (use.threeD && !sameCutterSize(use.diameter, given.diameter))
        return "T" + tool + " tnie już w projekcie frezem Ø" + diameter + " mm (" + passUser(use) +
               "); jeden numer narzędzia to jeden frez.";
    if (use.threeD)
        return "T" + tool + " to już w projekcie " + ToolEntry::profileName(use.profile) + " Ø" + diameter + " mm (" +
               passUser(use) + "); jeden numer narzędzia to jeden frez.";
    if (!sameCutterSize(use.diameter, given.diameter))
        return "T" + tool + " tnie już w projekcie frezem Ø" + diameter + " mm („" + use.user +
               "”); jeden numer narzędzia to jeden frez.";
    // A V cutter without a known angle skips this and is described by its shape below.
    if (use.profile == "VCutter" && given.profile == "VCutter" && use.angle)
        return "T" + tool + " to już w projekcie frez V o kącie " + number(*use.angle) + "° Ø" + diameter + " mm („" +
               use.user + "”); jeden numer narzędzia to jeden frez.";
    return "T" + tool + " to już w projekcie " + ToolEntry::profileName(use.profile) + " Ø" + diameter + " mm („" + use.user +
           "”); jeden numer narzędzia to jeden frez.";
}

std::vector<ToolUse> otherProgramClashes(const std::vector<NCProgram>& programs, const std::vector<ToolUse>& others) {
    std::vector<ToolUse> clashes;
    for (const ToolUse& use : others) {
        if (!use.exported) continue;
        const bool clash = std::any_of(programs.begin(), programs.end(), [&](const NCProgram& program) {
            const std::optional<ToolCutter> cutter = ToolPlan::cutterOf(program);
            // The cutter is tested first, and the dereference relies on cutterOf() giving none for
            // a program without a tool number.
            return cutter && *program.toolNumber == use.number && !ToolPlan::oneCutter(*cutter, cutterOf(use));
        });
        // Each use is added at most once, however many programs it clashes with.
        if (clash) clashes.push_back(use);
    }
    return clashes;
}

// Keeps the order of the list, which stands for the order of cutting, and drops what is switched
// off: such a use leaves no cutter in the spindle for the next one. 2D and 3D are exported
// separately, so a sequence holds one kind.
std::vector<ToolUse> exportSequence(const std::vector<ToolUse>& uses, bool threeD) {
    std::vector<ToolUse> sequence;
    for (const ToolUse& use : uses)
        if (use.exported && use.threeD == threeD) sequence.push_back(use);
    return sequence;
}

std::vector<KeptCutterClash> keptCutterClashes(const std::vector<ToolUse>& sequence) {
    std::vector<ToolPlan::ToolCall> calls;
    // One call for each use, in the same order, so that an index into calls is also an index into
    // sequence.
    for (const ToolUse& use : sequence) calls.push_back({use.number, cutterOf(use)});
    std::vector<KeptCutterClash> clashes;
    // Index i is paired with its direct predecessor, so index 2 gives uses 2 and 1. This relies on
    // the first call, which has no predecessor, never being among the mismatches.
    for (const size_t i : ToolPlan::keptCutterMismatches(calls)) clashes.push_back({sequence[i], sequence[i - 1]});
    return clashes;
}

std::optional<KeptCutterClash> keptCutterClash(const std::vector<ToolUse>& sequence,
                                               const std::function<bool(const ToolUse&)>& made) {
    // Both sides are tested because a changed cutter can be wrong for its own use or spoil the one
    // that follows and keeps it.
    for (KeptCutterClash& clash : keptCutterClashes(sequence))
        if (made(clash.use) || made(clash.previous)) return std::move(clash);
    return std::nullopt;
}

std::optional<KeptCutterClash> projectKeptCutterClash(const Project& project,
                                                      const std::function<bool(const ToolUse&)>& made) {
    return keptCutterClash(exportSequence(projectToolUses(project), false), made);
}

std::optional<KeptCutterClash> keptCutterClashAs(std::vector<ToolUse> uses, const std::function<bool(const ToolUse&)>& made,
                                                 const ToolUse& cutter) {
    // Tries the cutter out on the by-value list, so the project stays untouched. Name, order and
    // exported mark remain. `made` is asked here and again after the rewrite, so it must not
    // depend on the number or the shape.
    for (ToolUse& use : uses)
        if (made(use))
            std::tie(use.number, use.diameter, use.profile, use.angle) =
                std::tuple(cutter.number, cutter.diameter, cutter.profile, cutter.angle);
    return keptCutterClash(exportSequence(uses, false), made);
}

std::optional<KeptCutterClash> modelKeptCutterClash(const std::vector<ToolUse>& uses, std::int64_t model,
                                                    const std::string& name, const Machining3DSettings& settings) {
    std::vector<ToolUse> passes;
    // The passes come from the settings being tried, not from the stored ones, and are all marked
    // as exported.
    for (const PassCutter& cutter : machining3DCutters(settings))
        passes.push_back({cutter.cutter.number, cutter.cutter.diameter, cutter.cutter.profile, std::nullopt, name, true,
                          true, model, nullptr, 0, cutter.pass});
    // The 3D export runs the passes model by model.
    std::vector<ToolUse> sequence;
    // The new passes take the place of the model's first old entry and its other entries are
    // dropped: models 1, 2, 2, 3 with model 2 edited become 1, the new passes, 3. Keeping the
    // place matters because the neighbours decide which cutter is left in the spindle.
    bool placed = false;
    for (const ToolUse& use : uses) {
        if (!use.threeD) continue;
        if (use.model != model) {
            sequence.push_back(use);
        } else if (!placed) {
            sequence.insert(sequence.end(), passes.begin(), passes.end());
            placed = true;
        }
    }
    // A model with no entry yet goes last, after the passes of the others.
    if (!placed) sequence.insert(sequence.end(), passes.begin(), passes.end());
    return keptCutterClash(exportSequence(sequence, true), [model](const ToolUse& use) { return ofModel(use, model); });
}

// Expects a clash found for this same model, so that one side belongs to it. If both do, the later
// pass is the one named.
Machining3DPass modelPassOf(const KeptCutterClash& clash, std::int64_t model) {
    return ofModel(clash.use, model) ? clash.use.pass : clash.previous.pass;
}

std::optional<KeptCutterClash> operationKeptCutterClash(const std::vector<ToolUse>& uses, const xmlNode* operation,
                                                        const ToolUse& cutter) {
    // Uses of V-carving jobs and 3D passes hold a null operation, so a null argument would match
    // all of them; pass a real node.
    return keptCutterClashAs(uses, [&](const ToolUse& use) { return use.operation == operation; }, cutter);
}

std::string keptCutterReason(const KeptCutterClash& clash, std::string (*number)(double)) {
    const ToolUse &use = clash.use, &previous = clash.previous;
    // The diameters tell the cutters apart where they differ; otherwise their shapes or V angles do.
    const bool sizes = ToolPlan::cutterIdentity(use.diameter) != ToolPlan::cutterIdentity(previous.diameter);
    // Describes one side of the clash, for example "T0: Ø3 mm" where the sizes differ. With equal
    // sizes that text would be the same for both cutters, so the shape or the V angle is added.
    auto cutter = [&](const ToolUse& of) {
        const std::string t = std::to_string(of.number), d = number(of.diameter);
        if (sizes || of.profile.empty()) return "T" + t + ": Ø" + d + " mm";
        if (of.profile == "VCutter" && of.angle) return "T" + t + ": frez V " + number(*of.angle) + "° Ø" + d + " mm";
        return "T" + t + ": " + ToolEntry::profileName(of.profile) + " Ø" + d + " mm";
    };
    // One export runs either 2D programs or 3D passes, so both uses are of one kind.
    if (use.threeD)
        return "T0 nie zmienia narzędzia, więc " + passUser(use) + " tnie frezem, który zostawia " + passUser(previous) +
               " (" + cutter(previous) + "), a jej ścieżki policzono dla innego frezu (" + cutter(use) +
               "). Nadaj temu frezowi własny numer narzędzia.";
    return "T0 nie zmienia narzędzia, więc „" + use.user + "” tnie frezem, który zostawia „" + previous.user + "” (" +
           cutter(previous) + "), a jego ścieżki policzono dla innego frezu (" + cutter(use) +
           "). Nadaj temu frezowi własny numer narzędzia.";
}

std::string keptCutterRefusal(const Project& project, const KeptCutterClash& clash, std::string (*number)(double)) {
    const std::string reason = keptCutterReason(clash, number);
    const ToolUse& use = clash.use;
    // The refusal is tied to the field to correct: the pass's tool entry in the model's settings,
    // or the "tool" field of a V-carving job. A job id of 0 marks an operation, which gets the
    // bare reason.
    if (use.threeD)
        return settingsRefusal(project, use.model, Machining3DRefusal(passRecordKeys(use.pass).tool, reason));
    if (use.job != 0) return Model3DMarker::fieldRefusal(VCarveJob::marker, "tool", std::to_string(use.number), reason);
    return reason;
}

std::int64_t freeToolNumber(const ToolSnapshot& tools, const std::vector<ToolUse>& uses, const ToolUse& cutter,
                            std::int64_t wanted) {
    // At first this holds the library's numbers alone. The project's numbers are added after the
    // loop, since with them the loop could never reuse one.
    std::set<std::int64_t> taken;
    for (const ToolEntry& tool : tools.tools()) taken.insert(tool.number);
    for (const ToolUse& use : uses) {
        // toolClash() compares by number, so the cutter is tried under this use's number; another
        // use with the same number and a different cutter then rules it out.
        ToolUse numbered = cutter;
        numbered.number = use.number;
        if (sameGivenCutter(asGiven(use), asGiven(cutter)) && !taken.contains(use.number) && !toolClash(uses, numbered))
            return use.number;
    }
    for (const ToolUse& use : uses) taken.insert(use.number);
    // A wish below 1 counts as none, and one already in the library or the project is passed over.
    if (wanted >= 1 && !taken.contains(wanted)) return wanted;
    // The lowest free number from 1 up: with T1 and T2 in the library and T3 and T5 in the
    // project, a wish for 5 ends at 4.
    std::int64_t candidate = 1;
    while (taken.contains(candidate)) ++candidate;
    return candidate;
}

}  // namespace qv
