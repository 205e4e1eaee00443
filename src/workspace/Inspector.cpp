// The inspector's state: refilled from the tree's selection, organised, edited through the edit path.
#include "workspace/Inspector.h"

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/DocumentSession.h"
#include "camsetup/HoldingTabsForm.h"
#include "document/Project.h"
#include "platform/Settings.h"
#include "workspace/TreeItem.h"

namespace qv {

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
    order_.operation = current && current->operation;
    organize();
}

void Inspector::setLabelOrder(std::function<bool(const std::string&, const std::string&)> less) {
    order_.labelLess = std::move(less);
}

void Inspector::organize() {
    rows_ = organizeInspector(content_.rows, order_);
    if (changed) changed();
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

bool Inspector::isHeader(size_t index) const { return index < rows_.size() && isInspectorHeader(rows_[index]); }

bool Inspector::shouldSelect(size_t index) {
    if (!isHeader(index)) return true;
    const std::string title = headerTitle(rows_[index]);
    if (!order_.collapsed.erase(title)) order_.collapsed.insert(title);
    organize();
    return false;
}

InspectorChoices Inspector::choices(size_t index) const {
    if (index >= rows_.size() || isInspectorHeader(rows_[index])) return {};
    return inspectorChoices(rows_[index], tools_());
}

std::optional<int> Inspector::choiceIndex(size_t index) const {
    if (index >= rows_.size()) return std::nullopt;
    return qv::choiceIndex(rows_[index], choices(index));
}

bool Inspector::commit(size_t index, const std::string& text) {
    if (index >= rows_.size() || !rows_[index].editable) return false;
    const InspectorRow row = rows_[index];
    InspectorTarget target;
    if (const TreeItem* item = tree_.selectedItem()) {
        target.operation = item->operation;
        if (item->shape) target.shapeID = item->shape->id();
        target.layer = item->layer;
    }
    const ToolSnapshot tools = tools_();
    std::optional<size_t> place;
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
    auto kept = std::make_shared<bool>(false);
    checks.tryEdit(std::string(editName), std::string(HoldingTabsForm::checkingTabs), edit,
                   [kept](const EditCheck::Commit& commit) { *kept = commit(); });
    // Until the switch is made the row shows the stored value again, and its editor is released.
    if (checks.running()) refill();
    return *kept;
}

}  // namespace qv
