// The tool library window: table, hint and buttons over the controller.
#include "camsetup/gui/ToolLibraryWindow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/LocTranslator.h"

namespace qv {

// Shows the tool library as an editable table whose cells are read from and written to a
// controller, without a copy of the data in the table model. A cell edit goes through setData() to
// the controller, and then the whole table is announced as changed. The buttons act on the
// controller and then call reload(), which resets the model because the number of rows may differ.
// The window owns the controller while the model just refers to it, so the table has to go before
// the controller does.
ToolTableModel::ToolTableModel(ToolLibraryController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

// A valid parent means a cell, and cells have no children in a flat table, hence 0.
int ToolTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(controller_.rowCount());
}

int ToolTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(controller_.columns().size());
}

// Display and edit roles get the same text, so an editor opens with what the cell shows. Other
// roles return an empty value, which leaves fonts, colours and alignment to the view.
QVariant ToolTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const ToolColumn& column = controller_.columns()[static_cast<size_t>(index.column())];
    return QString::fromStdString(controller_.cellText(static_cast<size_t>(index.row()), column.identifier));
}

// Accepts text alone, which is what the editor for a QString cell delivers. The column's position
// is translated into the controller's identifier, so cells are addressed by row number and
// identifier.
bool ToolTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || value.typeId() != QMetaType::QString) return false;
    const ToolColumn& column = controller_.columns()[static_cast<size_t>(index.column())];
    const bool changed = controller_.setCell(static_cast<size_t>(index.row()), column.identifier,
                                             value.toString().toStdString());
    // A refused edit shows the kept value again; an accepted one may move its row. The rows stay as many:
    // every cell is shown anew. Not a reset, which would take the cell's editor from the view while the
    // view is still committing it.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    return changed;
}

Qt::ItemFlags ToolTableModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant ToolTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return uiText(controller_.columns()[static_cast<size_t>(section)].title);
}

// Members are destroyed after this body and child widgets later still, in the QWidget destructor.
// Left to that order, the table would outlive controller_.
ToolLibraryWindow::~ToolLibraryWindow() {
    // A visible window taken down hides its children, and the table then asks the model for its titles:
    // the table goes first, while the controller the model reads is still there.
    delete table_;
    table_ = nullptr;
}

// Nothing stands between the two calls because the controller has changed already; the reset makes
// views ask for rows and cells again. It also drops the selection, so a caller that wants a row
// selected must do so afterwards.
void ToolTableModel::reload() {
    beginResetModel();
    endResetModel();
}

ToolLibraryWindow::ToolLibraryWindow(std::unique_ptr<ToolLibraryController> controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(std::move(controller)) {
    setObjectName(QStringLiteral("toolLibraryWindow"));
    setWindowTitle(uiText("Biblioteka narzędzi"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The model keeps a reference to the controller, which the initializer list has already moved
    // into place.
    model_ = new ToolTableModel(*controller_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("toolTable"));
    table_->setModel(model_);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(true);
    table_->setGridStyle(Qt::DotLine);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    // A title wider than its column widens it: headers are never clipped.
    const QFontMetrics header(table_->horizontalHeader()->font());
    // The 24 pixels are room around the title: a column of width 60 whose title measures 50
    // becomes 74 wide, while one of width 100 stays at 100.
    for (size_t i = 0; i < controller_->columns().size(); ++i) {
        const ToolColumn& column = controller_->columns()[i];
        table_->setColumnWidth(static_cast<int>(i),
                               std::max(column.width, header.horizontalAdvance(uiText(column.title)) + 24));
    }
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* hint = new QLabel(uiText(ToolLibraryController::hint), this);
    hint->setObjectName(QStringLiteral("toolHint"));
    hint->setWordWrap(true);
    QFont small = hint->font();
    // Two points smaller than the normal font, but not below 8: 13 gives 11 and 9 gives 8. A font
    // set in pixels reports -1 and also ends at 8.
    small.setPointSize(std::max(8, small.pointSize() - 2));
    hint->setFont(small);
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    hint->setPalette(secondary);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // Buttons appear in the order of the calls. The action parameter is auto because each lambda
    // has its own type.
    auto button = [this, buttons](const char* title, const char* name, auto action) {
        auto* push = new QPushButton(uiText(title), this);
        push->setObjectName(QString::fromLatin1(name));
        connect(push, &QPushButton::clicked, this, action);
        buttons->addWidget(push);
        return push;
    };
    // The reload comes first, since the view must know the new row before it can be selected, and
    // the reset would clear an earlier selection. Without a row from add(), nothing is selected.
    button("Dodaj", "toolAdd", [this] {
        const std::optional<size_t> row = controller_->add();
        reload();
        if (row) {
            table_->selectRow(static_cast<int>(*row));
            table_->scrollTo(model_->index(static_cast<int>(*row), 0));
        }
    });
    // With single selection the first selected row is the one to remove; with none selected the
    // click does nothing.
    button("Usuń", "toolRemove", [this] {
        const QModelIndexList rows = table_->selectionModel()->selectedRows();
        if (rows.isEmpty()) return;
        controller_->removeRow(static_cast<size_t>(rows.front().row()));
        reload();
    });
    buttons->addStretch(1);
    button("Importuj z CamBam…", "toolImportCamBam", [this] {
        controller_->importCamBam();
        reload();
    });
    button("Importuj JSON…", "toolImportJSON", [this] {
        controller_->importJSON();
        reload();
    });
    // Has no reload(), as an export has no new list to show.
    button("Eksportuj JSON…", "toolExportJSON", [this] { controller_->exportJSON(); });
    button("Przywróć przykładowe", "toolReset", [this] {
        controller_->resetDefaults();
        reload();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // The stretch factor of 1 gives extra height to the table rather than to the hint or buttons.
    layout->addWidget(table_, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    resize(1120, 460);
}

// For callers that changed the library through controller() and want the table to follow.
void ToolLibraryWindow::reload() { model_->reload(); }

}  // namespace qv
