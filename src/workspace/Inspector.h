// The parameter inspector's state without its widget: the rows of the tree's selection as built and as
// shown, the heading and subtitle, the order and view switches with their settings, collapsed groups,
// and edits committed as undo steps. The table widget mirrors it and calls it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/EditTrial.h"
#include "tools/ToolLibrary.h"
#include "workspace/InspectorEdit.h"
#include "workspace/InspectorLayout.h"
#include "workspace/InspectorRow.h"

namespace qv {

class DocumentSession;
class ProjectTree;

class Inspector {
public:
    // Settings keys of the two switches (flags, off when missing).
    static constexpr std::string_view alphabeticalKey = "inspector.alpha";
    static constexpr std::string_view advancedKey = "inspector.advanced";
    static constexpr std::string_view editName = "Zmiana parametru";

    // The session and the tree outlive the inspector; `tools` gives the tool library as it is now. The
    // switches start from the session's settings.
    Inspector(DocumentSession& session, ProjectTree& tree, std::function<ToolSnapshot()> tools);
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Refills on every change of the tree's selection from now on.
    void followTree();
    // Rebuilds heading, subtitle and rows from the tree's selection in the current display unit.
    void refill();

    const std::string& heading() const { return content_.heading; }
    bool headingIsName() const { return content_.headingIsName; }
    // The subtitle in Polish, and as shown in the interface language with the document's names as stored.
    std::string subtitle() const { return polishSubtitle(content_); }
    std::string shownSubtitle() const { return qv::shownSubtitle(content_); }
    // The shown rows (organised): how many, and each by its index. A polyline's point rows are built when
    // asked, so that showing one costs per row on show, not per point.
    size_t rowCount() const;
    InspectorRow row(size_t index) const;
    // The shown rows built once per selection: every row but the points, with the first and last point
    // (what a measure of the rows' texts reads); and the category headers among them.
    std::vector<size_t> measuredRows() const;
    std::vector<size_t> headerRows() const;
    // Every row as built, and as shown, each built whole (reports and checks).
    std::vector<InspectorRow> rawRows() const { return withPoints(content_.rows); }
    std::vector<InspectorRow> rows() const { return withPoints(rows_); }
    const InspectorOrder& order() const { return order_; }
    // How labels compare in the alphabetical view (the window gives the user's collation).
    void setLabelOrder(std::function<bool(const std::string&, const std::string&)> less);

    // The order control (none: unchanged) and the advanced check box changed: both are stored and the
    // rows regrouped; heading, subtitle and the built rows stay.
    void changeOrder(std::optional<bool> alphabetical, bool advanced);
    bool isHeader(size_t index) const;
    // A click on a row: a header toggles its group's collapsing (kept for later selections) and is never
    // selected (false); any other row may be selected (true).
    bool shouldSelect(size_t index);

    // The shown row's choice list and the index of its value there; none for a text row.
    InspectorChoices choices(size_t index) const;
    std::optional<int> choiceIndex(size_t index) const;
    // Writes the text (typed, or a choice's stored value) for an editable shown row as one undo step
    // named "Zmiana parametru"; true when kept. Anything else is ignored (false). A refused value leaves
    // the document as it was and is shown by the edit path. An edit whose check grows with the drawing
    // (inspectorEditTriedFirst) is tried on a copy of the document first (checks) and made once that
    // passed: on a worker it is not kept yet when this returns (false).
    bool commit(size_t index, const std::string& text);

    // The checks such edits wait for; the window shows their sheet.
    EditCheck checks;

    // Runs after every change of what is shown (the widget reloads).
    std::function<void()> changed;

private:
    void organize();
    // The rows with the point rows in place of the row that stands for them.
    std::vector<InspectorRow> withPoints(const std::vector<InspectorRow>& rows) const;
    // The organised row at a shown index that is not a point row.
    const InspectorRow& organised(size_t index) const;

    DocumentSession& session_;
    ProjectTree& tree_;
    std::function<ToolSnapshot()> tools_;
    InspectorContent content_;
    std::vector<InspectorRow> rows_;  // organised, a polyline's points as one row at pointsAt_
    size_t pointsAt_ = 0;             // rows_.size() when no point rows are shown
    InspectorOrder order_;
};

}  // namespace qv
