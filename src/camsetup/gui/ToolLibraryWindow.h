// "Biblioteka narzędzi": the tool table over ToolLibraryController, the hint and the button row.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>

#include "camsetup/ToolLibraryController.h"

class QTableView;

namespace qv {

// The table's data: one row per tool, the controller's cell texts, every cell editable.
class ToolTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ToolTableModel(ToolLibraryController& controller, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reload();

private:
    ToolLibraryController& controller_;
};

class ToolLibraryWindow final : public QWidget {
    Q_OBJECT
public:
    // Owns the controller; closing only hides the window.
    explicit ToolLibraryWindow(std::unique_ptr<ToolLibraryController> controller, QWidget* parent = nullptr);
    ~ToolLibraryWindow() override;

    ToolLibraryController& controller() { return *controller_; }
    QTableView* table() const { return table_; }
    // Shows the library's current list.
    void reload();

private:
    std::unique_ptr<ToolLibraryController> controller_;
    ToolTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
};

}  // namespace qv
