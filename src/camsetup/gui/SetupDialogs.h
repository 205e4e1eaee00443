// The Qt dialogs of the machining setup, each mirroring its model: the new-operation form, holding tabs,
// text as contours, the library tool choice, the stored V-carve job choice and the V-carve dialog.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "camsetup/CAMSetupForm.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/SetupForms.h"
#include "camsetup/VCarveForm.h"
#include "platform/qt/ModelDialog.h"

class QLabel;

namespace qv {

// A model dialog with a bold message and an explanation above its fields, whose texts and choices are
// brought back from the model after each edit (a model may fill fields from a choice).
class SetupDialog : public ModelDialog {
    Q_OBJECT
public:
    SetupDialog(DialogModel& model, QWidget* parent, const std::string& information, const std::string& applyTitle);

protected:
    QLineEdit* text(std::string_view key, const std::string& label, std::string& value);
    QComboBox* choice(std::string_view key, const std::string& label, Choice& value);
    // Two text fields side by side in one labelled row, each `width` points wide.
    void pair(const std::string& label, std::string_view keyA, std::string& valueA, std::string_view keyB,
              std::string& valueB, int width);
    void refresh() override;
    // Opens at the size its rows ask for, so no field or switch is clipped.
    void showEvent(QShowEvent* event) override;
    // Runs before the texts are brought back.
    virtual void react() {}
    QLabel* message() const { return message_; }
    QLabel* information() const { return information_; }

private:
    DialogModel& model_;
    QLabel* message_ = nullptr;
    QLabel* information_ = nullptr;
    std::vector<std::pair<QLineEdit*, std::string*>> texts_;
    std::vector<std::pair<QComboBox*, Choice*>> choices_;
};

// "Nowa operacja obróbki": after a refused entry the explanation gives way to the message.
class CAMSetupFormDialog final : public SetupDialog {
    Q_OBJECT
public:
    CAMSetupFormDialog(CAMSetupForm& model, QWidget* parent);

protected:
    void react() override;
    void showProblem(const std::string& message) override;
    // The explanation comes back while the new operation is tried.
    void hideProblem() override;

private:
    CAMSetupForm& model_;
};

class HoldingTabsDialog final : public SetupDialog {
    Q_OBJECT
public:
    HoldingTabsDialog(HoldingTabsForm& model, QWidget* parent);
};

class TextOutlineDialog final : public SetupDialog {
    Q_OBJECT
public:
    TextOutlineDialog(TextOutlineForm& model, QWidget* parent);
};

class LibraryToolDialog final : public SetupDialog {
    Q_OBJECT
public:
    LibraryToolDialog(LibraryToolChoice& model, QWidget* parent);
};

class VCarveJobChoiceDialog final : public SetupDialog {
    Q_OBJECT
public:
    VCarveJobChoiceDialog(VCarveJobChoice& model, QWidget* parent);
};

// The V-carve dialog: one button per action of the model, "Anuluj" among them.
class VCarveDialog final : public SetupDialog {
    Q_OBJECT
public:
    VCarveDialog(VCarveForm& model, QWidget* parent);

protected:
    void react() override;

private:
    VCarveForm& model_;
};

}  // namespace qv
