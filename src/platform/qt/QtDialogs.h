// Alerts, the input form and the file panels of the desktop program.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Alerts.h"
#include "platform/FilePanels.h"
#include "platform/InputForm.h"

class QDialog;
class QFileDialog;
class QMessageBox;

namespace qv {

// Every dialog opens over the window in front, so that closing it returns there (a panel asked for from a
// secondary window leaves that window in front); with none in front, over the given window (none: centred
// on the screen).
class QtDialogParent {
public:
    void setParentWindow(QWidget* window) { parent_ = window; }
    QWidget* parentWindow() const;

private:
    QPointer<QWidget> parent_;
};

// Puts the widget (a pop-up list, a check box) into the message box under its informative text and above
// its buttons, in the text's column.
void addAboveButtons(QMessageBox& box, QWidget* widget);

// QMessageBox with the buttons in order, the first the default; "Anuluj" (when present) answers Escape.
class QtAlerts final : public Alerts, public QtDialogParent {
public:
    int run(const AlertRequest& request) override;
    // The pop-up list (object name "alertChoice") sits under the informative text.
    Choice choose(const AlertRequest& request, const std::vector<std::string>& entries, int selected) override;
};

// A modal dialog: the title in bold, the message, one row per field (label and one-line field 180 wide),
// "Zastosuj" (default) and "Anuluj". The labels share a column as wide as the longest of them, up to a cap
// past which a label wraps. The first field has the focus.
class QtInputForm final : public InputForm, public QtDialogParent {
public:
    std::optional<std::vector<std::string>> run(const FormRequest& request) override;
    // The dialog itself, not yet shown (for run and the tests). Fields are named "formField0", ...
    static QDialog* build(const FormRequest& request, QWidget* parent);
};

// Qt's own file dialogs titled "Otwórz", "Zapisz" and "Wybierz folder", with the request's message in a
// label named "panelMessage" under the file view; an open panel's check box ("panelCheckBox") under it.
class QtFilePanels final : public FilePanels, public QtDialogParent {
public:
    std::optional<std::filesystem::path> open(const OpenPanelRequest& request) override;
    std::optional<OpenPanelChoice> openWithCheckBox(const OpenPanelRequest& request) override;
    // The open panel itself, not yet shown (for open and the tests).
    static QFileDialog* buildOpen(const OpenPanelRequest& request, QWidget* parent);
    std::optional<std::filesystem::path> save(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> folder(const FolderPanelRequest& request) override;
};

}  // namespace qv
