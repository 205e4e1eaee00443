// Alerts, the input form and the file panels on Qt widgets.
#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Turns request structs into modal Qt dialogs and hands back plain values: a button index for
// alerts, the typed texts for the form, a path for the panels. Interface texts in the requests are
// Polish and are translated on the way to the screen, while list entries and proposed file names
// are shown as given. The form's fields and the panel's check box are found again by object name
// after the dialog closes, so the names set while building must match the ones looked up later.
QString text(const std::string& polish) { return QString::fromStdString(Loc::t(polish)); }

std::filesystem::path toPath(const QString& file) { return std::filesystem::path(file.toStdString()); }

// Extensions come without their dot: "a" and "b" give "*.a *.b", then ";;", which separates
// filters in Qt, and the entry for all files. An empty list gives an empty filter.
QString nameFilter(const std::vector<std::string>& extensions) {
    if (extensions.empty()) return {};
    QStringList patterns;
    for (const std::string& extension : extensions) patterns << "*." + QString::fromStdString(extension);
    return patterns.join(' ') + QStringLiteral(";;") + text("Wszystkie pliki") + QStringLiteral(" (*)");
}

}  // namespace

// The widget takes over the grid row of the button box and the buttons move one row down: with the
// buttons in row 2, the widget lands in row 2 and the buttons in row 3. Where no grid holding the
// button box is found, the widget goes to the end of whatever layout there is.
void addAboveButtons(QMessageBox& box, QWidget* widget) {
    widget->setParent(&box);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    if (index < 0) {
        if (box.layout()) box.layout()->addWidget(widget);
        return;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(buttons);
    // The icon stands in the first column; the texts in the second.
    const int first = grid->columnCount() > 1 ? 1 : 0;
    // The span covers the columns right of the icon: three columns give a start of 1 and a span of
    // 2, a single column a start of 0 and a span of 1.
    grid->addWidget(widget, row, first, 1, grid->columnCount() - first, Qt::AlignLeft);
    grid->addWidget(buttons, row + 1, column, rows, columns);
}

namespace {

// Runs the alert with an optional widget under its text; the index of the button clicked, -1 for none.
int runAlert(QWidget* parent, const AlertRequest& request, QWidget* accessory = nullptr) {
    QMessageBox box(parent);
    box.setIcon(request.style == AlertStyle::warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Quorvane"));
    const auto shown = [&request](const std::string& polish) { return uiText(polish, request.names); };
    box.setText(shown(request.message));
    box.setInformativeText(shown(request.informative));
    // Done after both texts are set, because the position is worked out from the grid as it stands
    // now.
    if (accessory) addAboveButtons(box, accessory);
    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        // Compared with the Polish text of the request, before translation, so the test holds in
        // every interface language.
        const bool cancel = request.buttons[i] == "Anuluj";
        QPushButton* button = box.addButton(shown(request.buttons[i]),
                                            i == 0 ? QMessageBox::AcceptRole
                                                   : (cancel ? QMessageBox::RejectRole : QMessageBox::DestructiveRole));
        if (i == 0) box.setDefaultButton(button);
        // Escape and closing the window count as a click on this button, so they return its index.
        // An alert with a single button uses that one, whatever it says.
        if (cancel || request.buttons.size() == 1) box.setEscapeButton(button);
        buttons.push_back(button);
    }
    box.exec();
    // Detached before the box is destroyed: a QWidget deletes its children, and the accessory
    // belongs to the caller; choose() passes a combo box that lives on its stack.
    if (accessory) accessory->setParent(nullptr);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace

QWidget* QtDialogParent::parentWindow() const {
    QWidget* active = QApplication::activeWindow();
    // A pop-up is passed over, since a dialog parented to it would depend on a window that closes
    // as soon as the user turns elsewhere.
    if (active && active->windowType() != Qt::Popup) return active;
    return parent_;
}

int QtAlerts::run(const AlertRequest& request) { return runAlert(parentWindow(), request); }

Alerts::Choice QtAlerts::choose(const AlertRequest& request, const std::vector<std::string>& entries, int selected) {
    QComboBox list;
    list.setObjectName(QStringLiteral("alertChoice"));
    list.setFixedSize(410, 28);
    for (const std::string& entry : entries) list.addItem(QString::fromStdString(entry));
    // An index out of range is ignored, which leaves the first entry selected, or -1 when the list
    // is empty.
    if (selected >= 0 && selected < list.count()) list.setCurrentIndex(selected);
    Choice choice;
    choice.button = runAlert(parentWindow(), request, &list);
    // Read whichever button was clicked, so the caller has to look at the button before using the
    // entry.
    choice.entry = list.currentIndex();
    return choice;
}

// Only builds the dialog; run() executes and deletes it. The row number goes into each field's
// object name, which is how run() collects the answers in the order of the request.
QDialog* QtInputForm::build(const FormRequest& request, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Quorvane"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(text(request.title), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setObjectName(QStringLiteral("formTitle"));
    layout->addWidget(title);
    if (!request.message.empty()) {
        auto* message = new QLabel(text(request.message), dialog);
        message->setWordWrap(true);
        message->setMaximumWidth(380);
        layout->addWidget(message);
    }
    // The labels share one column as wide as the longest of them, up to a cap that keeps the form well inside
    // the smallest main window; a label longer than the cap wraps onto a second line instead of being cut.
    constexpr int kFieldWidth = 180;
    constexpr int kLabelCap = 340;
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(2, 1);
    std::vector<QLabel*> labels;
    int labelWidth = 0;
    QLineEdit* first = nullptr;
    for (size_t i = 0; i < request.fields.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* label = new QLabel(text(request.fields[i].label), dialog);
        label->setObjectName(QStringLiteral("formLabel%1").arg(i));
        labelWidth = std::max(labelWidth, label->sizeHint().width());
        labels.push_back(label);
        // A typed value stays as it is; only the yes/no word of a yes/no field is shown in the interface
        // language (the answer is read in either language).
        const std::string& value = request.fields[i].text;
        auto* field = new QLineEdit(value == "tak" || value == "nie" ? text(value) : QString::fromStdString(value), dialog);
        field->setFixedWidth(kFieldWidth);
        field->setObjectName(QStringLiteral("formField%1").arg(i));
        grid->addWidget(label, row, 0, Qt::AlignVCenter);
        grid->addWidget(field, row, 1, Qt::AlignVCenter);
        if (!first) first = field;
    }
    // With a widest label of 400 the column becomes 340 and that label wraps; with a widest of 220
    // the column is 220 and nothing wraps.
    labelWidth = std::min(labelWidth, kLabelCap);
    for (QLabel* label : labels) {
        if (label->sizeHint().width() > labelWidth) label->setWordWrap(true);
        label->setFixedWidth(labelWidth);
        // The height of a wrapped label depends on its width, so it is reserved here once the
        // width is fixed.
        if (label->wordWrap()) label->setMinimumHeight(label->heightForWidth(labelWidth));
    }
    grid->setColumnMinimumWidth(0, labelWidth);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* apply = buttons->addButton(text("Zastosuj"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text("Anuluj"), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    apply->setAutoDefault(true);
    apply->setObjectName(QStringLiteral("formApply"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (first) {
        first->setFocus();
        // Focus given to the dialog as a whole goes on to the first field, ready for typing.
        dialog->setFocusProxy(first);
    }
    return dialog;
}

std::optional<std::vector<std::string>> QtInputForm::run(const FormRequest& request) {
    QDialog* dialog = build(request, parentWindow());
    const bool applied = dialog->exec() == QDialog::Accepted;
    std::optional<std::vector<std::string>> answers;
    if (applied) {
        // Tells an applied form from a cancelled one: applying a form without fields returns an
        // empty list, cancelling returns nullopt.
        answers.emplace();
        for (size_t i = 0; i < request.fields.size(); ++i)
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("formField%1").arg(i)))
                answers->push_back(field->text().toStdString());
    }
    // The texts have been copied out by now. Without the delete, the dialog would stay alive as
    // long as its parent window.
    delete dialog;
    return answers;
}

namespace {

// Qt's own file dialog (never the desktop's), so that its labels and buttons follow Qt's translation of the
// interface language. The title is short; the longer instruction is a wrapped label under the file view.
void addUnderFileView(QFileDialog& dialog, QWidget* widget) {
    // rowCount() is the first row below the existing ones, so repeated calls stack downwards: in
    // an open panel the message comes first, then the check box.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(widget);
}

// The message as the panel shows it (already in the interface language).
void preparePanel(QFileDialog& dialog, const std::string& title, const std::string& message) {
    // Has to come before anything is added: a native dialog would show neither the label nor the
    // check box placed in this widget's layout.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(text(title));
    if (message.empty()) return;
    auto* label = new QLabel(QString::fromStdString(message), &dialog);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setWordWrap(true);
    addUnderFileView(dialog, label);
}

std::optional<std::filesystem::path> chosenFile(QFileDialog& dialog) {
    // The selection is looked at only after acceptance, and an accepted dialog with nothing
    // selected is treated like a cancelled one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return toPath(dialog.selectedFiles().front());
}

}  // namespace

QFileDialog* QtFilePanels::buildOpen(const OpenPanelRequest& request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    preparePanel(*dialog, "Otwórz", request.message.empty() ? std::string() : Loc::t(request.message));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!request.extensions.empty()) dialog->setNameFilter(nameFilter(request.extensions));
    if (request.checkBox) {
        auto* box = new QCheckBox(text(request.checkBox->title), dialog);
        box->setObjectName(QStringLiteral("panelCheckBox"));
        box->setChecked(request.checkBox->on);
        addUnderFileView(*dialog, box);
    }
    return dialog;
}

std::optional<std::filesystem::path> QtFilePanels::open(const OpenPanelRequest& request) {
    std::unique_ptr<QFileDialog> dialog(buildOpen(request, parentWindow()));
    return chosenFile(*dialog);
}

std::optional<OpenPanelChoice> QtFilePanels::openWithCheckBox(const OpenPanelRequest& request) {
    std::unique_ptr<QFileDialog> dialog(buildOpen(request, parentWindow()));
    std::optional<std::filesystem::path> file = chosenFile(*dialog);
    if (!file) return std::nullopt;
    // The state is read while the dialog still exists. A request without a check box finds none
    // here, and the choice then reports false.
    const auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("panelCheckBox"));
    return OpenPanelChoice{std::move(*file), box && box->isChecked()};
}

std::optional<std::filesystem::path> QtFilePanels::save(const SavePanelRequest& request) {
    QFileDialog dialog(parentWindow());
    preparePanel(dialog, "Zapisz", request.message.empty() ? std::string() : shownMessage(request.message, request.messageValues));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.extensions.empty()) {
        dialog.setNameFilter(nameFilter(request.extensions));
        // Added when the typed name has no suffix: with "a" as the first extension, "part" becomes
        // "part.a", while "part.b" stays as typed.
        dialog.setDefaultSuffix(QString::fromStdString(request.extensions.front()));
    }
    if (request.directory) dialog.setDirectory(QString::fromStdString(request.directory->string()));
    dialog.selectFile(QString::fromStdString(request.proposedName));
    return chosenFile(dialog);
}

std::optional<std::filesystem::path> QtFilePanels::folder(const FolderPanelRequest& request) {
    QFileDialog dialog(parentWindow());
    preparePanel(dialog, "Wybierz folder", request.message.empty() ? std::string() : shownMessage(request.message, request.messageValues));
    // In this mode the selection is a folder, so chosenFile() serves here unchanged.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (request.directory) dialog.setDirectory(QString::fromStdString(request.directory->string()));
    return chosenFile(dialog);
}

}  // namespace qv
