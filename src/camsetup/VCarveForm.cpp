// The V-carve dialog's models and its remembered settings.
#include "camsetup/VCarveForm.h"

#include <cmath>
#include <tuple>

#include <nlohmann/json.hpp>

#include "camsetup/VCarve.h"
#include "camsetup/VCarveTool.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "platform/Settings.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// The nine double fields of the settings with their keys, in order.
std::array<std::pair<std::string_view, double VCarveSettings::*>, 9> doubleFields() {
    // The order is a contract: entry i here belongs to numbers[i + 1] and numberKeys()[i + 1],
    // because slot 0 of the form holds the tool number. The constructor and apply walk both lists
    // in step, and react addresses the slots by fixed index, so an inserted or moved entry has to
    // be followed in all of them.
    return {{{"angle", &VCarveSettings::angle},
             {"diameter", &VCarveSettings::diameter},
             {"maxDepth", &VCarveSettings::maxDepth},
             {"stepDown", &VCarveSettings::stepDown},
             {"step", &VCarveSettings::step},
             {"feed", &VCarveSettings::feed},
             {"plunge", &VCarveSettings::plunge},
             {"spindle", &VCarveSettings::spindle},
             {"clearance", &VCarveSettings::clearance}}};
}

// Shared by load and save so that both reach the same entry: "stepDown" is kept under
// "vcarve.stepDown".
std::string settingsKey(std::string_view field) { return "vcarve." + std::string(field); }

// Without leading and trailing spaces; line breaks stay.
std::string trimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Empty or all-space text ends here, since substr with npos as its start would throw.
    // Otherwise "  ab " has first = 2 and last = 3, so 3 - 2 + 1 = 2 characters are kept.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

namespace VCarveUIDefaults {

// Starts from the defaults of VCarveSettings and overwrites only the fields that have a stored
// number, so a missing key keeps its default. Ranges are not checked here; apply validates what
// the form finally holds.
VCarveSettings load(const Settings& settings) {
    VCarveSettings values;
    for (const auto& [field, member] : doubleFields())
        if (const auto stored = settings.number(settingsKey(field))) values.*member = *stored;
    // The tool is an integer member and so stands outside the table of doubles. NaN and infinity
    // are skipped because converting them to an integer is undefined; a fraction is cut off, 3.7
    // giving 3.
    if (const auto tool = settings.number("vcarve.tool"); tool && std::isfinite(*tool))
        values.tool = static_cast<std::int64_t>(*tool);
    return values;
}

// All ten keys are gathered into one object and handed over in a single setValues call.
void save(Settings& settings, const VCarveSettings& values) {
    nlohmann::json changed = nlohmann::json::object();
    for (const auto& [field, member] : doubleFields()) changed[settingsKey(field)] = values.*member;
    changed["vcarve.tool"] = values.tool;
    settings.setValues(changed);
}

}  // namespace VCarveUIDefaults

// options and names grow together, so an index into one is valid in the other. There is no leading
// extra option here, unlike the tool choice of VCarveForm.
VCarveJobChoice::VCarveJobChoice(const std::vector<VCarveJob>& jobs) {
    for (const VCarveJob& stored : jobs) {
        job.options.push_back(stored.name + " · " + Loc::counted("{%@ kontur|%@ kontury|%@ konturów|%@ konturu}", {std::to_string(stored.ids.size())}) +
                              " · V " + drawingNumber(stored.settings.angle) + "°");
        job.names.push_back(stored.name);
    }
}

const std::array<std::string_view, 10>& VCarveForm::numberKeys() {
    static const std::array<std::string_view, 10> keys = {"toolNumber", "angle", "diameter", "maxDepth", "stepDown",
                                                          "step", "feed",  "plunge",   "spindle",  "clearance"};
    return keys;
}

// name and enabled copy from job before job_ takes it by move. Members are initialised in
// declaration order, not in the order written here, so the header must keep those two ahead of
// job_. The body reads job_ only, as job has been moved from.
VCarveForm::VCarveForm(VCarveJob job, const std::vector<ToolEntry>& libraryTools,
                       std::optional<std::vector<std::vector<V>>> outlines, std::vector<ToolUse> uses)
    : name(job.name),
      enabled(job.enabled),
      job_(std::move(job)),
      library_(libraryTools),
      outlines_(std::move(outlines)),
      uses_(std::move(uses)) {
    QV_ASSERT(!outlines_ || outlines_->size() == job_.ids.size());
    // The first message for each key wins; later ones for the same key are ignored. Both are kept
    // for apply, which throws them.
    for (const Model3DMarker::UnreadField& field : job_.unreadFields) {
        if (field.key == "name" && nameRefusal_.empty()) {
            name.clear();  // a stored name that did not read is never shown as one made up
            nameRefusal_ = field.message;
        }
        if (field.key == "on" && onRefusal_.empty()) onRefusal_ = field.message;
    }
    // This entry takes index 0, so option i stands for cutters_[i - 1]; react relies on that
    // shift.
    tool.options.emplace_back("— własne parametry —");
    for (const ToolEntry& entry : libraryTools)
        if (entry.profile == "VCutter") {
            cutters_.push_back(entry);
            tool.options.push_back(entry.label());
            tool.names.push_back(entry.name);
        }
    numbers[0] = shown_.plain(numberKeys()[0], static_cast<double>(job_.settings.tool), 4);
    const auto doubles = doubleFields();
    for (size_t i = 0; i < doubles.size(); ++i)
        numbers[i + 1] = shown_.plain(numberKeys()[i + 1], job_.settings.*doubles[i].second, 4);
    action.options = {"Generuj i pokaż 3D", "Zapisz G-kod…"};
    // An id of 1 or more marks a job already stored in the project, so only such a job can be
    // removed.
    if (job_.id >= 1) action.options.emplace_back("Usuń z projektu");
}

std::string VCarveForm::title() const {
    const std::string count = std::to_string(job_.ids.size());
    return job_.id >= 1 ? Loc::counted("V-carving: {%@ kontur|%@ kontury|%@ konturów|%@ konturu} (zapisane w projekcie)", {count})
                        : Loc::counted("V-carving: {%@ kontur|%@ kontury|%@ konturów|%@ konturu}", {count});
}

void VCarveForm::fields(DialogFields& visit) {
    visit.text("name", name);
    visit.choice("tool", tool);
    for (size_t i = 0; i < numbers.size(); ++i) visit.text(numberKeys()[i], numbers[i]);
    visit.toggle("enabled", enabled);
    visit.choice("action", action);
    // Runs after every control was visited: it needs the tool index this visit may have changed,
    // and the cutter's numbers must not be replaced by texts from the same visit.
    react();
}

void VCarveForm::react() {
    if (tool.index == seenTool_) return;
    // Noted before the range check, so going to option 0 and back to the same cutter fills its
    // numbers in again. While the index stays the same, numbers typed over the cutter's are left
    // alone.
    seenTool_ = tool.index;
    if (tool.index < 1 || static_cast<size_t>(tool.index) > cutters_.size()) return;
    const ToolEntry& cutter = cutters_[static_cast<size_t>(tool.index - 1)];
    numbers[0] = shown_.remember(numberKeys()[0], std::to_string(cutter.number), static_cast<double>(cutter.number));
    // A cutter without a stored angle counts as 90°. Slots 3, 4, 5 and 9 (maximum depth,
    // step-down, step, clearance) belong to the job rather than the cutter and keep their texts.
    numbers[1] = shown_.plain(numberKeys()[1], cutter.vAngle.value_or(90));
    numbers[2] = shown_.plain(numberKeys()[2], cutter.diameter, 4);
    numbers[6] = shown_.plain(numberKeys()[6], cutter.feed);
    numbers[7] = shown_.plain(numberKeys()[7], cutter.plunge);
    numbers[8] = shown_.plain(numberKeys()[8], cutter.spindle);
}

// Runs apply only for the errors it throws and drops the result. Removal needs no valid fields, so
// it passes unchecked.
void VCarveForm::check() const {
    if (chosenAction() != VCarveAction::remove) (void)apply();
}

// apply runs while the check is being built, so a bad field throws here and not inside the long
// check. The lambdas capture copies, leaving the check independent of later edits to the form.
std::optional<LongCheck> VCarveForm::longCheck() const {
    if (chosenAction() == VCarveAction::remove || (!outlines_ && !readContours)) return std::nullopt;
    // A job is stored and computed only when every contour it names gets a cut.
    if (outlines_)
        return LongCheck{std::string(checkingContours),
                         [outlines = *outlines_, ids = job_.ids, settings = apply().settings](const CAMCancellation&) {
                             VCarve::requireEveryContourCut(outlines, ids, settings);
                         }};
    // Contours that cannot be read are refused when the job is computed.
    return LongCheck{std::string(checkingContours),
                     [read = readContours, ids = job_.ids, settings = apply().settings](const CAMCancellation&) {
                         const std::optional<std::vector<std::vector<V>>> outlines = read();
                         if (!outlines) return;
                         QV_ASSERT(outlines->size() == ids.size());
                         VCarve::requireEveryContourCut(*outlines, ids, settings);
                     }};
}

// Builds the edited job on a copy, so a refusal leaves the form and job_ as they were. The
// settings are validated before they are compared with the library and with the project's other
// tools.
VCarveJob VCarveForm::apply() const {
    const double number = shown_.readPlain(numberKeys()[0], numbers[0]);
    // Written as a negated condition so that NaN is refused too. 4.5 fails because its floor is 4,
    // and 10000 fails the range.
    if (!(number >= 0 && number <= 9999 && std::floor(number) == number))
        throw CAMError("Numer narzędzia: liczba całkowita 0–9999.");
    VCarveJob edited = job_;
    edited.unread.clear();  // the settings are the form's now, read whole
    edited.unreadFields.clear();
    edited.settings.tool = static_cast<std::int64_t>(number);
    const auto doubles = doubleFields();
    for (size_t i = 0; i < doubles.size(); ++i)
        edited.settings.*doubles[i].second = shown_.readPlain(numberKeys()[i + 1], numbers[i + 1]);
    edited.settings.validate();
    // The program changes to this tool number: the library's cutter of that number must cut these paths.
    const ToolSnapshot library(std::make_shared<const std::vector<ToolEntry>>(library_));
    if (const std::optional<VCarveToolProblem> problem = vcarveToolProblem(edited.settings, library)) {
        const std::string reason = vcarveToolReason(*problem, [](double value) { return drawingNumber(value); });
        const VCarveSettings& s = edited.settings;
        switch (problem->fault) {
        case VCarveToolFault::notVCutter: throw CAMError("Numer narzędzia " + std::to_string(s.tool) + ": " + reason);
        case VCarveToolFault::angle: throw CAMError("Kąt freza V " + drawingNumber(s.angle) + "°: " + reason);
        case VCarveToolFault::diameter:
            throw CAMError("Największa średnica " + drawingNumber(s.diameter) + " mm: " + reason);
        }
    }
    // One number names one cutter in the whole project.
    const ToolUse cutter{edited.settings.tool, edited.settings.diameter, "VCutter", edited.settings.angle};
    if (const std::optional<ToolUse> clash = toolClash(uses_, cutter))
        throw CAMError("Numer narzędzia " + std::to_string(edited.settings.tool) + ": " +
                       toolClashReason(*clash, cutter, [](double value) { return drawingNumber(value); }));
    const std::string trimmed = trimSpaces(name);
    // The check box cannot show a state the record lacks: its refusal stands, as the name's does until
    // one is typed.
    if (!onRefusal_.empty()) throw CAMError(onRefusal_);
    if (trimmed.empty() && !nameRefusal_.empty()) throw CAMError(nameRefusal_);
    // With an empty field and no refusal pending, the job keeps the name it had.
    if (!trimmed.empty()) edited.name = trimmed;
    edited.enabled = enabled;
    // Tool 0 changes no tool: the job's program is cut by the cutter the program before it leaves. A new job
    // is stored after every other.
    if (!projectUses.empty()) {
        // A job not yet stored goes by -1 and gets an entry of its own at the end of the copied
        // list.
        const std::int64_t own = job_.id >= 1 ? job_.id : -1;
        std::vector<ToolUse> uses = projectUses;
        if (own < 1) {
            ToolUse made;
            made.job = own;
            uses.push_back(made);
        }
        // The job's entry takes the switch and name from the form, so the clash is judged on the
        // job as it would be stored, not on its earlier state.
        for (ToolUse& use : uses)
            if (use.job == own) std::tie(use.exported, use.user) = std::tuple(edited.enabled, edited.name);
        if (const std::optional<KeptCutterClash> clash =
                keptCutterClashAs(std::move(uses), [own](const ToolUse& use) { return use.job == own; }, cutter))
            throw CAMError("Numer narzędzia " + std::to_string(edited.settings.tool) + ": " +
                           keptCutterReason(*clash, [](double value) { return drawingNumber(value); }));
    }
    return edited;
}

}  // namespace qv
