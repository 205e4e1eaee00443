// The base of the dialogs that mirror a dialog model, and the desktop's ModelDialogs.
#include "platform/qt/ModelDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/CAMError.h"
#include "platform/WorkerPool.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/PressedCancel.h"

namespace qv {

// Keeps a form of Qt widgets and a dialog model in step: the bind functions fill a widget from a
// model field and write edits back through a reference, then refresh() mirrors which fields are
// enabled. Accepting runs the quick check, then a long one either in place or on a worker, whose
// outcome passes through the cancel guard to finishCheck(). The model must outlive the dialog.
// QtModelDialogs finds the maker for the model's type, runs the dialog modally and deletes it.
QString fieldName(std::string_view key) {
    return QStringLiteral("field_") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

ModelDialog::ModelDialog(DialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(uiText(model.title()));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout();
    form_->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(form_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("dialogProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020;"));
    problem_->hide();
    layout->addWidget(problem_);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("dialogProgress"));
    progress_->setWordWrap(true);
    progress_->hide();
    layout->addWidget(progress_);
    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("dialogBusy"));
    busy_->setRange(0, 0);  // no fraction to show: the bar only says the check is running
    busy_->setTextVisible(false);
    busy_->hide();
    layout->addWidget(busy_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(uiText("Zastosuj"), QDialogButtonBox::AcceptRole);
    // A child of the button it guards, so it is destroyed with that button and the dialog must not
    // delete it.
    pressedCancel_ = new PressedCancel(buttons->addButton(uiText("Anuluj"), QDialogButtonBox::RejectRole));
    apply->setDefault(true);
    apply->setObjectName(QStringLiteral("dialogApply"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ModelDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ModelDialog::reject);
    layout->addWidget(buttons);
}

ModelDialog::~ModelDialog() = default;

void ModelDialog::checkOn(WorkerPool& pool, MainThread& mainThread) {
    QV_ASSERT(!checking());
    checks_ = std::make_unique<DialogCheckRun>(pool, mainThread);
}

void ModelDialog::accept() {
    if (checking()) return;  // the outcome of the running check decides
    std::optional<LongCheck> slow;
    try {
        // A refusal is a thrown CAMError, whether from the quick check, from asking for the long
        // check or from running it in place, so all three stand in one try block.
        model_.check();
        slow = model_.longCheck();
        if (slow && !checks_) {
            checkInPlace(*slow);
            // Emptied so that the code below finds no check to start and closes the dialog.
            slow.reset();
        }
    } catch (const CAMError& error) {
        showProblem(error.message());
        return;
    }
    if (!slow) {
        QDialog::accept();
        return;
    }
    showChecking(slow->progress);
    checks_->start(std::move(*slow), [this](DialogCheckRun::Outcome outcome) {
        pressedCancel_->deliver([this, outcome = std::move(outcome)] { finishCheck(outcome); });
    });
}

void ModelDialog::reject() {
    // An outcome can still come from the run or be waiting in the cancel guard; both are cleared
    // so that neither accepts a dialog the user has cancelled.
    if (checks_) checks_->cancel();
    pressedCancel_->drop();
    // Either sign of the busy state is enough: isVisible() is false while the window itself is
    // hidden, and paused_ is empty if no input was enabled.
    if (!paused_.empty() || busy_->isVisible()) endChecking();
    QDialog::reject();
}

void ModelDialog::showProblem(const std::string& message) {
    problem_->setText(uiText(message));
    problem_->show();
}

void ModelDialog::hideProblem() { problem_->hide(); }

void ModelDialog::showChecking(const std::string& progress) {
    hideProblem();
    progress_->setText(uiText(progress));
    progress_->show();
    busy_->show();
    // Values edited now would not be the ones checked; only "Anuluj" stays.
    paused_.clear();
    QList<QWidget*> inputs;
    for (QWidget* widget : findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                           qobject_cast<QCheckBox*>(widget) || qobject_cast<QTableWidget*>(widget) ||
                           qobject_cast<QPushButton*>(widget);
        // Widgets already disabled are left out, so endChecking() does not switch on something
        // that was off before the check.
        if (!input || !widget->isEnabled()) continue;
        if (auto* buttons = qobject_cast<QDialogButtonBox*>(widget->parentWidget()))
            if (buttons->buttonRole(qobject_cast<QPushButton*>(widget)) == QDialogButtonBox::RejectRole) continue;
        inputs.push_back(widget);
    }
    // A second pass, because disabling a widget also disables its children and would change the
    // isEnabled() answers while the search still runs.
    for (QWidget* widget : inputs) {
        widget->setEnabled(false);
        paused_.emplace_back(widget);
    }
}

void ModelDialog::endChecking() {
    progress_->hide();
    busy_->hide();
    for (const QPointer<QWidget>& widget : paused_)
        if (widget) widget->setEnabled(true);
    paused_.clear();
    // The model has the last word on enabling, after the blanket restore above.
    refresh();
}

void ModelDialog::finishCheck(DialogCheckRun::Outcome outcome) {
    endChecking();
    // An outcome with a value is a refusal; an empty one is a pass.
    if (outcome) {
        showProblem(outcome->message());
        return;
    }
    // The base class is called directly, since ModelDialog::accept() would start the checks over.
    QDialog::accept();
}

QLineEdit* ModelDialog::bindText(std::string_view key, const std::string& label, std::string& value) {
    auto* field = new QLineEdit(QString::fromStdString(value), this);
    field->setObjectName(fieldName(key));
    // textEdited reports typing only, so setText() from code would leave the model unchanged.
    connect(field, &QLineEdit::textEdited, this, [this, &value](const QString& text) {
        value = text.toStdString();
        refresh();
    });
    form_->addRow(uiText(label), field);
    bound_.emplace_back(key, field);
    return field;
}

QComboBox* ModelDialog::bindChoice(std::string_view key, const std::string& label, Choice& value) {
    auto* field = new QComboBox(this);
    field->setObjectName(fieldName(key));
    for (const std::string& option : value.options) field->addItem(uiText(option, value.names));
    // Set before connecting, so the initial choice does not come back as an edit.
    field->setCurrentIndex(value.index);
    connect(field, &QComboBox::currentIndexChanged, this, [this, &value](int index) {
        // -1 means no entry is selected, as after clear(); the model then keeps its last choice.
        if (index < 0) return;
        value.index = index;
        refresh();
    });
    form_->addRow(uiText(label), field);
    bound_.emplace_back(key, field);
    return field;
}

QCheckBox* ModelDialog::bindToggle(std::string_view key, const std::string& label, bool& value) {
    auto* field = new QCheckBox(uiText(label), this);
    field->setObjectName(fieldName(key));
    field->setChecked(value);
    connect(field, &QCheckBox::toggled, this, [this, &value](bool on) {
        value = on;
        refresh();
    });
    form_->addRow(QString(), field);
    bound_.emplace_back(key, field);
    return field;
}

QTableWidget* ModelDialog::bindTable(std::string_view key, TextTable& value) {
    auto* table = new QTableWidget(static_cast<int>(value.rows.size()), static_cast<int>(value.columns.size()), this);
    table->setObjectName(fieldName(key));
    QStringList titles;
    for (const std::string& column : value.columns) titles << uiText(column);
    table->setHorizontalHeaderLabels(titles);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (size_t r = 0; r < value.rows.size(); ++r)
        for (size_t c = 0; c < value.rows[r].size(); ++c)
            table->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(QString::fromStdString(value.rows[r][c])));
    // Connected after the cells are filled, so the filling is not taken for edits.
    connect(table, &QTableWidget::cellChanged, this, [this, table, &value](int row, int column) {
        // Model rows may be shorter than the header: with three columns and a row of two values,
        // an edit in column 2 meets 2 >= 2 and is dropped instead of writing past the row.
        if (row < 0 || column < 0 || static_cast<size_t>(row) >= value.rows.size() ||
            static_cast<size_t>(column) >= value.rows[static_cast<size_t>(row)].size())
            return;
        value.rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = table->item(row, column)->text().toStdString();
        refresh();
    });
    form_->addRow(table);
    bound_.emplace_back(key, table);
    return table;
}

void ModelDialog::refresh() {
    for (const auto& [key, widget] : bound_) {
        const bool on = model_.enabled(key);
        widget->setEnabled(on);
        // A field's label follows its field.
        if (QWidget* label = form_->labelForField(widget)) label->setEnabled(on);
    }
}

// The first refresh belongs here and not in the constructor, where nothing is bound yet and a
// derived class's override would not be reached.
void ModelDialog::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

QtModelDialogs::QtModelDialogs(MainThread& mainThread) : mainThread_(mainThread) {}

QtModelDialogs::~QtModelDialogs() = default;

bool QtModelDialogs::run(DialogModel& model) {
    // The match is on the exact dynamic type: a model class derived from a registered one is not
    // found under its base.
    const auto found = makers_.find(typeid(model));
    QV_ASSERT(found != makers_.end());
    if (!checks_) checks_ = std::make_unique<WorkerPool>(1);
    // Held by a guard: a dialog whose parent window goes away during exec() is deleted with it.
    const QPointer<ModelDialog> dialog = found->second(model, parentWindow()).release();
    dialog->checkOn(*checks_, mainThread_);
    const int result = dialog->exec();
    // If the dialog was destroyed during exec(), the pointer is null and the run counts as
    // cancelled; the delete below then does nothing.
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

}  // namespace qv
