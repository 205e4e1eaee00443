// The generator, replication, holding-tab and flip-frame commands of the desktop program. Each asks with
// the session's input form, changes the open project through the edit path (one undoable step named
// after the command), writes its report into the status line and tells the window what to select.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditCommands.h"
#include "app/EditTrial.h"
#include "document/Operation.h"
#include "generators/FlipFrame.h"
#include "generators/GeneratorRecord.h"
#include "generators/GeneratorRuns.h"
#include "tools/ToolLibrary.h"

namespace qv {

class DocumentSession;

// What the window had selected, with what the layout commands read beyond the edit commands.
struct LayoutContext {
    EditContext edit;
    std::vector<const xmlNode*> operationRows;  // the operation elements of the selected tree rows, row order
    const xmlNode* selectedPart = nullptr;      // the part element of the selected tree row
};

class LayoutCommands {
public:
    // The session outlives the commands; `tools` gives the tool list a command reads (taken once per run).
    LayoutCommands(DocumentSession& session, std::function<ToolSnapshot()> tools)
        : checks(session), session_(session), tools_(std::move(tools)) {}
    LayoutCommands(const LayoutCommands&) = delete;
    LayoutCommands& operator=(const LayoutCommands&) = delete;

    // The checks the commands wait for whose work grows with the drawing; the window shows their sheet.
    EditCheck checks;

    // ---- Part generators. The menu commands start a new part; with a record the dialogs rebuild that
    // part in place under the record's number.
    EditOutcome generateFingerBox() { return fingerBox(nullptr); }
    EditOutcome generateGear() { return gear(nullptr); }
    EditOutcome generateKeyboardPlate() { return keyboardPlate(nullptr); }
    EditOutcome generateHoleGrid() { return holeGrid(nullptr); }
    EditOutcome generateHoneycomb() { return honeycomb(nullptr); }
    EditOutcome fingerBox(const GeneratorRecord* record);
    EditOutcome gear(const GeneratorRecord* record);
    EditOutcome keyboardPlate(const GeneratorRecord* record);
    EditOutcome holeGrid(const GeneratorRecord* record);
    EditOutcome honeycomb(const GeneratorRecord* record);
    // The form of the generator (opened with the record's values, else the last confirmed ones, else the
    // defaults), its build step, then the run's edit named after the form's title. A refused build shows
    // its message before anything is stored or changed. The new shapes end selected and framed.
    EditOutcome runGenerator(const GeneratorForm& form, const GeneratorRecord* record);
    // Reopens the dialog of the one generator record the transform targets belong to.
    EditOutcome editSelectedGenerator(const LayoutContext& context);

    // ---- Slot-together parts: the chooser, the pair from a contour, the tree and the test comb.
    EditOutcome generateSlotTogether(const LayoutContext& context);
    EditOutcome slotFromSelection(const GeneratorRecord* record, const LayoutContext& context);
    EditOutcome slotTree(const GeneratorRecord* record);
    EditOutcome slotComb(const GeneratorRecord* record);

    // ---- Replication: copies of the selected part with its machining, in a grid or on a sheet.
    EditOutcome replicateSelection(const LayoutContext& context);

    // ---- Holding tabs of the profile operations selected in the tree.
    // The profile operations of the selected rows (row order), then the selected row's; each once.
    std::vector<Operation> selectedProfiles(const LayoutContext& context) const;
    // Switches them all on unless all are on, then all off. Tabs switched on are checked against the
    // profiles first (checks), on a copy of the document, and switched once that passed; a refusal, a
    // cancelled check or a document changed meanwhile leaves the document as it was.
    EditOutcome toggleTabs(const LayoutContext& context);

    // ---- Flip frame for double-sided machining.
    EditOutcome makeFlipFrameUI(const LayoutContext& context);
    EditOutcome mirrorToOtherSideUI(const LayoutContext& context);
    // The frame settings from the stored values, the depth being the project's stock thickness plus the
    // stored cut-through allowance.
    FlipFrameSettings savedFlipSettings(const Project& project) const;

private:
    // The open project's stock thickness (mm).
    double stockThickness(const Project& project) const;
    // The dialog of the record's kind; "Ten rodzaj generatora nie ma jeszcze edycji parametrów." without one.
    EditOutcome openEditor(const GeneratorRecord& record, const LayoutContext& context);
    std::optional<std::vector<std::string>> storedTexts(std::string_view key) const;
    void storeTexts(std::string_view key, const std::vector<std::string>& texts);

    DocumentSession& session_;
    std::function<ToolSnapshot()> tools_;
};

}  // namespace qv
