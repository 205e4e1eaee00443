// The inspector table: cells, styling, tooltips, one-click editing, choice combo boxes and header rows.
#include "workspace/gui/InspectorView.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

QColor secondaryLabel() { return QColor(0, 0, 0, 128); }
QColor accentBand() { return QColor(0, 122, 255, 33); }  // the accent colour at alpha 0.13

// A row's label as shown: a group header keeps its arrow ("▾ Ogólne") while its name translates; a
// parameter without a label of its own shows its name in the file, which no language changes.
QString labelText(const InspectorRow& row) {
    const std::string& label = row.label;
    for (std::string_view arrow : {"▾ ", "▸ "})
        if (label.starts_with(arrow)) return QString::fromUtf8(arrow.data(), static_cast<qsizetype>(arrow.size())) + uiText(label.substr(arrow.size()));
    if (label == row.key) return QString::fromStdString(label);
    return uiText(label);
}

}  // namespace

InspectorTableModel::InspectorTableModel(Inspector& inspector, std::function<void(const std::function<void()>&)> run,
                                         QObject* parent)
    : QAbstractTableModel(parent), inspector_(inspector), run_(std::move(run)) {}

void InspectorTableModel::reload() {
    beginResetModel();
    endResetModel();
}

int InspectorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(inspector_.rowCount());
}

int InspectorTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant InspectorTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const size_t at = static_cast<size_t>(index.row());
    const InspectorRow row = inspector_.row(at);
    const bool value = index.column() == valueColumn;
    switch (role) {
        case Qt::DisplayRole: {
            if (!value) return labelText(row);
            if (const std::optional<int> choice = inspector_.choiceIndex(at))
                return uiText(inspector_.choices(at)[static_cast<size_t>(*choice)].second);
            return QString::fromStdString(row.value);
        }
        case Qt::EditRole: return value ? QString::fromStdString(row.value) : labelText(row);
        case Qt::ToolTipRole: {
            const std::string tip = inspectorTooltip(row);
            if (tip.empty()) return {};
            const QString shown = tip == row.key ? QString::fromStdString(tip) : uiText(tip);
            // A choice narrower than its text shows it whole on hover, above what the row means.
            if (value && inspector_.choiceIndex(at)) return data(index, Qt::DisplayRole).toString() + u'\n' + shown;
            return shown;
        }
        case Qt::FontRole: {
            QFont font;
            const InspectorCellStyle style = inspectorCellStyle(row, value);
            font.setBold(style == InspectorCellStyle::header);
            font.setItalic(style == InspectorCellStyle::inherited);
            return font;
        }
        case Qt::ForegroundRole: {
            const InspectorCellStyle style = inspectorCellStyle(row, value);
            if (style == InspectorCellStyle::normal) return {};
            return secondaryLabel();
        }
        case Qt::BackgroundRole:
            if (isInspectorHeader(row)) return accentBand();
            return {};
        case choicesRole: {
            if (!value || !inspector_.choiceIndex(at)) return {};
            QStringList labels;
            for (const auto& [stored, label] : inspector_.choices(at)) labels << uiText(label);
            return labels;
        }
        case choiceIndexRole: {
            const std::optional<int> choice = value ? inspector_.choiceIndex(at) : std::nullopt;
            return choice ? QVariant(*choice) : QVariant();
        }
        case headerRole: return isInspectorHeader(row);
        default: return {};
    }
}

QVariant InspectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return uiText(section == keyColumn ? "Parametr" : "Wartość");
}

Qt::ItemFlags InspectorTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    const InspectorRow row = inspector_.row(static_cast<size_t>(index.row()));
    if (isInspectorHeader(row)) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == valueColumn && row.editable) flags |= Qt::ItemIsEditable;
    return flags;
}

bool InspectorTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != valueColumn || index.row() >= rowCount())
        return false;
    const size_t at = static_cast<size_t>(index.row());
    std::string text;
    if (value.typeId() == QMetaType::Int) {
        const InspectorChoices choices = inspector_.choices(at);
        const int choice = value.toInt();
        if (choice < 0 || choice >= static_cast<int>(choices.size())) return false;
        text = choices[static_cast<size_t>(choice)].first;
    } else if (value.canConvert<QString>()) {
        text = value.toString().toStdString();
    } else {
        return false;
    }
    bool kept = false;
    run_([&] { kept = inspector_.commit(at, text); });
    return kept;
}

QWidget* InspectorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    const QVariant labels = index.data(InspectorTableModel::choicesRole);
    if (!labels.isValid()) {
        auto* line = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (line) line->setObjectName(QStringLiteral("inspectorEditor"));
        return line;
    }
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("inspectorChoice"));
    combo->addItems(labels.toStringList());
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    // A choice is committed as soon as it is made; the edit rebuilds the rows, which releases the editor.
    // Choosing the value already set only closes it.
    const QPersistentModelIndex at(index);
    connect(combo, &QComboBox::activated, this, [this, combo, at] {
        auto* self = const_cast<InspectorDelegate*>(this);
        if (at.isValid() && combo->currentIndex() != at.data(InspectorTableModel::choiceIndexRole).toInt())
            emit self->commitData(combo);
        else
            emit self->closeEditor(combo);
    });
    return combo;
}

void InspectorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(index.data(InspectorTableModel::choiceIndexRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

void InspectorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() == index.data(InspectorTableModel::choiceIndexRole).toInt()) return;
        model->setData(index, combo->currentIndex());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Leaving a field unchanged is no edit.
        if (line->text() == index.data(Qt::EditRole).toString()) return;
        model->setData(index, line->text());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

InspectorTable::InspectorTable(InspectorTableModel& model, QWidget* parent) : QTableView(parent), model_(model) {
    setObjectName(QStringLiteral("inspector"));
    setModel(&model);
    setItemDelegate(new InspectorDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setAlternatingRowColors(false);
    // A label or choice longer than its column's room takes a second line: its row grows, one-line rows
    // stay 21 points high. Only the rows built once per selection are measured (fitRowHeights); a
    // polyline's point rows, one per point, are one line each.
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(21);
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(InspectorTableModel::keyColumn, QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->resizeSection(InspectorTableModel::keyColumn, 150);
    horizontalHeader()->setDefaultSectionSize(150);
    horizontalHeader()->setHighlightSections(false);
    // A header row is one band across both columns.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        clearSpans();
        for (size_t row : model_.inspector().headerRows()) setSpan(static_cast<int>(row), 0, 1, 2);
        measureColumns();
        fitLabelColumn();
        fitRowHeights();
    });
    // Narrower columns wrap more lines.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitRowHeights(); });
}

void InspectorTable::measureColumns() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    widestLabel_ = 150;
    for (size_t row : model_.inspector().measuredRows()) {
        if (model_.inspector().isHeader(row)) continue;
        const QModelIndex label = model_.index(static_cast<int>(row), InspectorTableModel::keyColumn);
        option.font = label.data(Qt::FontRole).value<QFont>();
        widestLabel_ = std::max(widestLabel_, itemDelegate()->sizeHint(option, label).width());
    }
}

void InspectorTable::fitRowHeights() {
    // The point rows between the measured ones take the height of the first and last point.
    // A new default size resizes every row (each signalled), so it is set only when it changes and before
    // the measured rows take their own heights.
    const std::vector<size_t> measured = model_.inspector().measuredRows();
    std::vector<int> heights;
    int pointHeight = 21;
    for (size_t row : measured) {
        heights.push_back(std::max(21, sizeHintForRow(static_cast<int>(row))));
        if (model_.inspector().row(row).key.starts_with("p:")) pointHeight = std::max(pointHeight, heights.back());
    }
    if (verticalHeader()->defaultSectionSize() != pointHeight) verticalHeader()->setDefaultSectionSize(pointHeight);
    for (size_t i = 0; i < measured.size(); ++i)
        if (rowHeight(static_cast<int>(measured[i])) != heights[i])
            verticalHeader()->resizeSection(static_cast<int>(measured[i]), heights[i]);
}

void InspectorTable::fitLabelColumn() {
    // Labels first: a label is read whole on one line when the values keep `minimumValueWidth`; longer ones
    // wrap between their words. A long choice wraps in what is left, or shows whole on hover.
    const int room = std::max(100, viewport()->width() - minimumValueWidth);
    horizontalHeader()->resizeSection(InspectorTableModel::keyColumn, std::min(widestLabel_, room));
}

void InspectorTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitLabelColumn();
}

void InspectorTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A committed edit rebuilt the rows, and the reset released (hid) its editor already.
    if (editor && editor->isHidden()) return;
    QTableView::closeEditor(editor, hint);
}

void InspectorTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && model_.inspector().isHeader(static_cast<size_t>(index.row()))) {
        // One click toggles the group; the header is never selected.
        const int row = index.row();
        event->accept();
        model_.inspector().shouldSelect(static_cast<size_t>(row));
        clearSelection();
        return;
    }
    QTableView::mousePressEvent(event);
    // One click in the value column of an editable row starts editing it (the whole text selected; a
    // choice row opens its list).
    if (index.isValid() && index.column() == InspectorTableModel::valueColumn &&
        (model_.flags(index) & Qt::ItemIsEditable)) {
        edit(index);
    }
}

}  // namespace qv
