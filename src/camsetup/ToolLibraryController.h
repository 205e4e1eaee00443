// The tool library window without its widgets: the columns, the text of every cell, the edits of a cell
// (checked, applied to the library and saved at once) and the window's buttons.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DisplayUnit.h"
#include "tools/ToolEntry.h"
#include "platform/Loc.h"
#include "platform/PlatformServices.h"

namespace qv {

class ToolLibrary;

struct ToolColumn {
    std::string_view identifier;
    std::string title;  // in the display unit the window was built for
    int width = 0;      // points
};

class ToolLibraryController {
public:
    static constexpr std::string_view hint =
        "Dwuklik w komórkę: edycja (przecinek lub kropka). Typ: frez płaski, frez kulisty, frez V, wiertło. Zmiany "
        "zapisują się od razu. Operacje dostają jawne wartości z biblioteki przy tworzeniu albo przez Obróbka "
        "skrawaniem → Zastosuj narzędzie z biblioteki.";

    // What the window reports through; each may be empty (the errors are then dropped).
    struct Hooks {
        std::function<void(const std::string&)> showError;
        // A status template ("%@" for each value) with its values, names among them shown as stored.
        std::function<void(const std::string&, const std::vector<Loc::Value>&)> setStatus;
    };

    // The library and the services outlive the controller; the column titles follow the unit.
    ToolLibraryController(ToolLibrary& library, PlatformServices services, Hooks hooks,
                          DisplayUnit unit = DisplayUnit::current());
    ToolLibraryController(const ToolLibraryController&) = delete;
    ToolLibraryController& operator=(const ToolLibraryController&) = delete;

    const std::vector<ToolColumn>& columns() const { return columns_; }
    DisplayUnit unit() const { return unit_; }
    size_t rowCount() const;
    // Empty past the end or for an unknown column.
    std::string cellText(size_t row, std::string_view column) const;

    // Applies a typed cell: checked on a copy of the row's tool, validated, the whole list replaced and
    // saved. A refusal is reported and leaves the library and its file as they were. True when the
    // library changed.
    bool setCell(size_t row, std::string_view column, std::string_view text);

    // "Dodaj": a new end mill under the next free number, saved; the row holding it, if any.
    std::optional<size_t> add();
    // "Usuń": the tool of that row, saved; no question.
    void removeRow(size_t row);
    // The CamBam XML import: tools under numbers already in use replace them after one question; all
    // tools go in with one replacement and one save, so a failure changes nothing.
    void importCamBam();
    // The JSON import replaces the whole list; the file it replaces is kept beside it as ".bak" first.
    void importJSON();
    void exportJSON();
    // After the question, the ten sample tools.
    void resetDefaults();

private:
    void report(const std::string& message) const;
    // Replaces the list and saves it; on a failed save the previous list comes back. Throws.
    void commit(std::vector<ToolEntry> tools);

    ToolLibrary& library_;
    PlatformServices services_;
    Hooks hooks_;
    DisplayUnit unit_;
    std::vector<ToolColumn> columns_;
};

}  // namespace qv
