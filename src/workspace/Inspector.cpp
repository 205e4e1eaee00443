// The inspector's state: refilled from the tree's selection, organised, edited through the edit path.
#include "workspace/Inspector.h"

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/DocumentSession.h"
#include "camsetup/HoldingTabsForm.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "platform/Settings.h"
#include "workspace/TreeItem.h"

namespace qv {

// Keeps two layers of rows: content_ as built from the selection, and rows_ as filtered, sorted or
// grouped, where one placeholder row stands for all points of a polyline. Indexes passed in from
// outside count every point separately, so lookups translate them around pointsAt_. refill()
// rebuilds content_ and then calls organize(), which recomputes rows_ and pointsAt_ together and
// fires changed. Edits go the other way: commit() reads the shown row, takes its target from the
// tree and hands the write to the session or to the trial checks.
Inspector::Inspector(DocumentSession& session, ProjectTree& tree, std::function<ToolSnapshot()> tools)
    : checks(session), session_(session), tree_(tree), tools_(std::move(tools)) {
    order_.alphabetical = session_.settings().boolean(alphabeticalKey).value_or(false);
    order_.advanced = session_.settings().boolean(advancedKey).value_or(false);
}

void Inspector::followTree() {
    tree_.hooks.selectionChanged = [this] { refill(); };
}

void Inspector::refill() {
    const TreeItem* current = tree_.selectedItem();
    content_ = inspectorContent(session_.project(), tree_.selectedInRowOrder(), current, tools_());
    // Set before organize(), because the basic view hides rows only for an operation; a drawing
    // object or layer keeps them all.
    order_.operation = current && current->operation;
    organize();
}

void Inspector::setLabelOrder(std::function<bool(const std::string&, const std::string&)> less) {
    // Takes effect at the next organize(); rows already on show are not sorted again here.
    order_.labelLess = std::move(less);
}

void Inspector::organize() {
    rows_ = organizeInspector(content_.rows, order_);
    // Stays at the end when the selection has no points row or its group is collapsed, so every
    // index then counts as lying before the points.
    pointsAt_ = rows_.size();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == inspectorPointsKey) pointsAt_ = i;
    if (changed) changed();
}

size_t Inspector::rowCount() const {
    // The placeholder gives way to its points: 5 organised rows with 4 points show 5 - 1 + 4 = 8.
    return pointsAt_ < rows_.size() ? rows_.size() - 1 + content_.points.size() : rows_.size();
}

const InspectorRow& Inspector::organised(size_t index) const {
    QV_ASSERT(index < rowCount());
    if (pointsAt_ >= rows_.size() || index < pointsAt_) return rows_[index];
    QV_ASSERT(index >= pointsAt_ + content_.points.size());
    // Behind the points the shift is undone: with the placeholder at 2 and 4 points, shown row 6
    // is rows_[3].
    return rows_[index + 1 - content_.points.size()];
}

InspectorRow Inspector::row(size_t index) const {
    if (pointsAt_ < rows_.size() && index >= pointsAt_ && index < pointsAt_ + content_.points.size())
        return inspectorPointRow(content_.points[index - pointsAt_], index - pointsAt_, content_.pointsEditable);
    return organised(index);
}

std::vector<size_t> Inspector::measuredRows() const {
    std::vector<size_t> measured;
    const size_t points = pointsAt_ < rows_.size() ? content_.points.size() : 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i != pointsAt_) {
            // The inverse of organised(): with 4 points at 2, rows_[3] is shown at 3 - 1 + 4 = 6.
            measured.push_back(i < pointsAt_ ? i : i - 1 + points);
            continue;
        }
        // The first and the last point: the labels differ only in their number, the last the longest.
        measured.push_back(i);
        if (points > 1) measured.push_back(i + points - 1);
    }
    return measured;
}

std::vector<size_t> Inspector::headerRows() const {
    std::vector<size_t> headers;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (isInspectorHeader(rows_[i])) headers.push_back(i < pointsAt_ ? i : i - 1 + content_.points.size());
    return headers;
}

std::vector<InspectorRow> Inspector::withPoints(const std::vector<InspectorRow>& rows) const {
    std::vector<InspectorRow> whole;
    for (const InspectorRow& row : rows) {
        // Matched by key and not by pointsAt_, which is valid only for rows_, while the built rows
        // come through here too.
        if (row.key != inspectorPointsKey) {
            whole.push_back(row);
            continue;
        }
        for (size_t i = 0; i < content_.points.size(); ++i)
            whole.push_back(inspectorPointRow(content_.points[i], i, content_.pointsEditable));
    }
    return whole;
}

void Inspector::changeOrder(std::optional<bool> alphabetical, bool advanced) {
    if (alphabetical) {
        order_.alphabetical = *alphabetical;
        session_.settings().setValue(alphabeticalKey, *alphabetical);
    }
    order_.advanced = advanced;
    session_.settings().setValue(advancedKey, advanced);
    organize();
}

bool Inspector::isHeader(size_t index) const {
    if (index >= rowCount()) return false;
    // Points are ruled out first, since organised() asserts that it is never asked for one.
    if (pointsAt_ < rows_.size() && index >= pointsAt_ && index < pointsAt_ + content_.points.size()) return false;
    return isInspectorHeader(organised(index));
}

bool Inspector::shouldSelect(size_t index) {
    if (!isHeader(index)) return true;
    const std::string title = headerTitle(organised(index));
    // erase() returns 0 when the title was not collapsed, so the same click then collapses it.
    if (!order_.collapsed.erase(title)) order_.collapsed.insert(title);
    organize();
    return false;
}

InspectorChoices Inspector::choices(size_t index) const {
    if (index >= rowCount() || isHeader(index)) return {};
    return inspectorChoices(row(index), tools_());
}

std::optional<int> Inspector::choiceIndex(size_t index) const {
    if (index >= rowCount()) return std::nullopt;
    return qv::choiceIndex(row(index), choices(index));
}

bool Inspector::commit(size_t index, const std::string& text) {
    if (index >= rowCount()) return false;
    // A copy, which stays valid when a refill replaces rows_ during the edit. Header rows are
    // built as not editable, so they end at the next check.
    const InspectorRow row = this->row(index);
    if (!row.editable) return false;
    InspectorTarget target;
    if (const TreeItem* item = tree_.selectedItem()) {
        target.operation = item->operation;
        if (item->shape) target.shapeID = item->shape->id();
        target.layer = item->layer;
    }
    const ToolSnapshot tools = tools_();
    std::optional<size_t> place;
    // The operation is remembered by its place, because its node belongs to this document and
    // means nothing in a copy.
    if (inspectorEditTriedFirst(target, row, text) && session_.project())
        place = operationPlace(*session_.project(), target.operation->node());
    if (!place)
        return session_.mutate(editName, [&](Project& project) { applyInspectorEdit(project, target, row, text, tools); });
    // Tried on a copy of the document first, the operation found there by its place.
    const auto edit = [place = *place, row, text, tools](Project& project, TrialCheck trial) {
        InspectorTarget at;
        at.operation = project.operations().at(place);
        applyInspectorEdit(project, at, row, text, tools, trial);
    };
    // Shared with the callback, which may run after this method has returned; a reference to a
    // local would dangle by then.
    auto kept = std::make_shared<bool>(false);
    checks.tryEdit(std::string(editName), std::string(HoldingTabsForm::checkingTabs), edit,
                   [kept](const EditCheck::Commit& commit) { *kept = commit(); });
    // Until the switch is made the row shows the stored value again, and its editor is released.
    if (checks.running()) refill();
    return *kept;
}

}  // namespace qv
