// The Qt side of the dialog pattern: the base of every dialog that mirrors a dialog model, and the
// desktop's ModelDialogs, which opens the dialog registered for the model's type.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/DialogCheckRun.h"
#include "platform/DialogModel.h"
#include "platform/ModelDialogs.h"
#include "platform/qt/QtDialogs.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;

namespace qv {

class MainThread;
class PressedCancel;
class WorkerPool;

// The object name of the widget bound to a model field: "field_<key>".
QString fieldName(std::string_view key);

// A modal dialog over a model: the title is the model's, a form of bound fields, a line for the check's
// message and the buttons "Zastosuj" (default) and "Anuluj". Every edit goes straight into the model and
// the enabling is mirrored after it; "Zastosuj" closes only when the model's check passes, else the
// message stands in the dialog ("dialogProblem"). Bound widgets are named "field_<key>".
// A model's long check runs on a worker once the quick check passed: meanwhile the dialog shows the check's
// line with a busy bar ("dialogProgress", "dialogBusy"), takes no edits and no other button, and "Anuluj"
// drops the check and closes without applying; the outcome comes back on the window's thread, where a
// refusal stands in the dialog like any other and a pass closes it. An outcome that arrives while "Anuluj" is
// being pressed waits for the press: a cancel given then wins.
class ModelDialog : public QDialog {
    Q_OBJECT
public:
    ModelDialog(DialogModel& model, QWidget* parent);
    ~ModelDialog() override;

    // Long checks run on this pool and come back through this hand-off, both outliving the dialog. A
    // dialog made without them (one a test drives directly) runs its long check in place.
    void checkOn(WorkerPool& pool, MainThread& mainThread);
    // Whether a long check is running.
    bool checking() const { return checks_ && checks_->running(); }

    void accept() override;
    // Also while a check runs: the check is dropped.
    void reject() override;

protected:
    QFormLayout* form() const { return form_; }
    // A labelled field row bound to a model field; the label is Polish and goes through the translation.
    QLineEdit* bindText(std::string_view key, const std::string& label, std::string& value);
    QComboBox* bindChoice(std::string_view key, const std::string& label, Choice& value);
    QCheckBox* bindToggle(std::string_view key, const std::string& label, bool& value);
    // A table spanning the form, one row per model row, its cells edited in place.
    QTableWidget* bindTable(std::string_view key, TextTable& value);
    // Brings the enabling of the bound widgets in line with the model; runs after every edit and before
    // the dialog shows. A dialog that shows more of the model extends it.
    virtual void refresh();
    void showEvent(QShowEvent* event) override;
    // Shows a refusal of the values ("dialogProblem" under the fields), and takes it away when a check
    // starts. A dialog that tells refusals elsewhere overrides both.
    virtual void showProblem(const std::string& message);
    virtual void hideProblem();

private:
    // Enters or leaves the busy state of a running check.
    void showChecking(const std::string& progress);
    void endChecking();
    void finishCheck(DialogCheckRun::Outcome outcome);

    DialogModel& model_;
    QFormLayout* form_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* busy_ = nullptr;
    std::vector<std::pair<std::string, QWidget*>> bound_;
    std::unique_ptr<DialogCheckRun> checks_;
    // Holds an outcome arriving while "Anuluj" is pressed.
    PressedCancel* pressedCancel_ = nullptr;
    // The widgets the busy state disabled, to be enabled again when it ends.
    std::vector<QPointer<QWidget>> paused_;
};

// Opens the dialog registered for the model's type over the parent window.
class QtModelDialogs final : public ModelDialogs, public QtDialogParent {
public:
    // Long checks come back through the hand-off, which outlives this object.
    explicit QtModelDialogs(MainThread& mainThread);
    // Waits for a check a closed dialog left running (it reads only its own copies).
    ~QtModelDialogs() override;

    // The window registers the dialog of every model type its commands show.
    template <class Model, class Dialog>
    void add() {
        makers_[typeid(Model)] = [](DialogModel& model, QWidget* parent) -> std::unique_ptr<ModelDialog> {
            return std::make_unique<Dialog>(static_cast<Model&>(model), parent);
        };
    }
    // A model without a registered dialog is a bug.
    bool run(DialogModel& model) override;

private:
    std::map<std::type_index, std::function<std::unique_ptr<ModelDialog>(DialogModel&, QWidget*)>> makers_;
    MainThread& mainThread_;
    // One worker for the dialogs' long checks, made at the first dialog.
    std::unique_ptr<WorkerPool> checks_;
};

}  // namespace qv
