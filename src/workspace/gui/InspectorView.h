// The parameter inspector's table: a model over the plain inspector, a delegate that edits text rows in a
// line edit and choice rows in a combo box, and the table view that starts editing on one click and
// toggles category groups from their header rows.
#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "workspace/Inspector.h"

namespace qv {

class InspectorTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { keyColumn = 0, valueColumn = 1 };
    enum Role {
        choicesRole = Qt::UserRole + 1,  // the Polish labels of a choice row's list (QStringList)
        choiceIndexRole,                 // the index of the row's value in it (int), none for a text row
        headerRole,                      // true on a category header row
    };

    // `run` runs an edit as one user event (its failure is shown by the edit path).
    InspectorTableModel(Inspector& inspector, std::function<void(const std::function<void()>&)> run,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of the value column: a choice's index (int) or the typed text (QString).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The inspector changed what it shows: the table reloads.
    void reload();
    Inspector& inspector() { return inspector_; }

private:
    Inspector& inspector_;
    std::function<void(const std::function<void()>&)> run_;
};

class InspectorDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class InspectorTable final : public QTableView {
    Q_OBJECT
public:
    explicit InspectorTable(InspectorTableModel& model, QWidget* parent = nullptr);

    static constexpr int minimumValueWidth = 110;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    InspectorTableModel& model_;
    // The widest label on show, measured once per set of rows.
    int widestLabel_ = 150;
    void measureColumns();
    // The heights of the rows built once per selection, as their texts need in the columns' widths; the
    // rest as the point rows among them need.
    void fitRowHeights();
    // The label column's width: as wide as its longest label needs, at least 150 points, leaving the value
    // column at least `minimumValueWidth`.
    void fitLabelColumn();
};

}  // namespace qv
