// The V-carve dialog: the choice among the project's stored jobs, the job's form (name, tool, cutting
// values, export switch and what to do with it) and the settings remembered between dialogs.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camsetup/ToolNumbers.h"
#include "camsetup/VCarveJob.h"
#include "document/DisplayUnit.h"
#include "document/V.h"
#include "platform/DialogModel.h"
#include "tools/ToolEntry.h"

namespace qv {

class Settings;

// The last valid V-carving settings, kept in the user settings under "vcarve." and the field's name.
namespace VCarveUIDefaults {
// The defaults with every stored field put in.
VCarveSettings load(const Settings& settings);
void save(Settings& settings, const VCarveSettings& values);
}  // namespace VCarveUIDefaults

// "V-carving w projekcie": one of the stored jobs.
class VCarveJobChoice final : public DialogModel {
public:
    static constexpr std::string_view information = "Wybierz zapisane zadanie albo zaznacz nowe kontury na rysunku.";
    explicit VCarveJobChoice(const std::vector<VCarveJob>& jobs);

    Choice job;

    std::string title() const override { return "V-carving w projekcie"; }
    void fields(DialogFields& visit) override { visit.choice("job", job); }
    void check() const override {}
};

// What the V-carve dialog was closed with.
enum class VCarveAction { preview, save, remove };

class VCarveForm final : public DialogModel {
public:
    static constexpr std::string_view information =
        "Głębokość wynika z szerokości kształtu: ścianki są dokładne, narożniki ostre. Wierzch materiału = Z 0. "
        "Zadanie zapisuje się w pliku .cb.";
    // The keys of the ten numeric fields, in the order of VCarveSettings.
    static const std::array<std::string_view, 10>& numberKeys();

    // The job's values (with four decimals at most); the library's V cutters follow "— własne parametry —".
    // outlines: the job's contours as the carving reads them (one per id, in order), when they could be
    // read; the values are then refused when a contour would come out uncut.
    // uses: the cutters the project's other programs give their tool numbers (projectToolUses without this
    // job's); a number one of them gives another diameter is refused.
    VCarveForm(VCarveJob job, const std::vector<ToolEntry>& libraryTools,
               std::optional<std::vector<std::vector<V>>> outlines = std::nullopt, std::vector<ToolUse> uses = {});

    std::string name;
    Choice tool;
    std::array<std::string, 10> numbers;
    bool enabled = true;
    // The buttons: "Generuj i pokaż 3D", "Zapisz G-kod…" and, for a stored job, "Usuń z projektu".
    Choice action;

    const VCarveJob& job() const { return job_; }
    std::string title() const override;
    void fields(DialogFields& visit) override;
    // Removing checks nothing; computing reads and validates the values (apply).
    void check() const override;
    // Computing with the job's contours read: VCarve::requireEveryContourCut over copies of them, which
    // refuses values that would leave a contour uncut. Its work grows with the contours (their merging).
    std::optional<LongCheck> longCheck() const override;
    // Reads the job's contours as the carving reads them (one per id, in order), or none when they cannot
    // be read; run by the long check, on the dialog's worker, when the form was made without `outlines`: the
    // reading grows with the drawing too. It may read only what it holds.
    std::function<std::optional<std::vector<std::vector<V>>>()> readContours;
    // The project's uses (projectToolUses), this job's stored one among them, for the check that a program
    // for tool 0 is cut by its own cutter; none given, no such check.
    std::vector<ToolUse> projectUses;
    // The line the dialog shows while the contours are checked.
    static constexpr std::string_view checkingContours = "Sprawdzanie konturów…";
    VCarveAction chosenAction() const { return static_cast<VCarveAction>(action.index); }

    // Follows a new tool pick: its number, angle, diameter, feeds and spindle into the fields.
    void react();
    // The job as edited: its id and contours kept, a blank name keeping the previous one. A stored job
    // whose name did not read starts with a blank name and keeps that refusal until one is typed; one whose
    // on/off state did not read keeps that refusal (only removing it goes on). Throws CAMError:
    // the number message, "Numer narzędzia: liczba całkowita 0–9999.", the settings' own message, or a
    // tool number whose library cutter is no V cutter or one of another angle or diameter, naming the field,
    // or a tool number another use gives another cutter ("Numer narzędzia <n>: " + toolClashReason). The
    // contours the values would leave uncut are the long check's to refuse: a form that came back from its
    // dialog passed it. An enabled job for tool 0 after another cutter in the 2D export's sequence of
    // projectUses (a new job last), or of another cutter before a program for tool 0, is refused too
    // ("Numer narzędzia <n>: " + keptCutterReason).
    VCarveJob apply() const;

private:
    VCarveJob job_;
    std::vector<ToolEntry> library_;  // every tool, for the check of a typed number
    std::vector<ToolEntry> cutters_;
    std::optional<std::vector<std::vector<V>>> outlines_;
    std::vector<ToolUse> uses_;
    // The exact values behind the numbers shown.
    ShownValues shown_;
    int seenTool_ = 0;
    // The refusals of a stored name and on/off state that did not read; empty for those that did.
    std::string nameRefusal_, onRefusal_;
};

}  // namespace qv
