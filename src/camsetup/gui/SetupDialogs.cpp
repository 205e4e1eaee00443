// The machining setup dialogs over their models.
#include "camsetup/gui/SetupDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "document/DisplayUnit.h"
#include "platform/CAMError.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Builds the machining setup dialogs as rows of fields that write straight into a form model held
// by reference. SetupDialog adds the heading and explanation and supplies text(), choice() and
// pair(), which create a field and remember it together with the address of its value. After an
// edit, refresh() first lets the model react and then copies changed values back to the widgets,
// so one choice can fill other fields. The derived constructors lay out their own rows, and the
// V-carve dialog also turns the model's actions into buttons. A model has to outlive its dialog
// and keep its values at the same addresses.
QPushButton* applyButton(QDialog* dialog) { return dialog->findChild<QPushButton*>(QStringLiteral("dialogApply")); }

}  // namespace

SetupDialog::SetupDialog(DialogModel& model, QWidget* parent, const std::string& information,
                         const std::string& applyTitle)
    : ModelDialog(model, parent), model_(model) {
    // The base class must already have given the dialog a QVBoxLayout, since the labels are
    // inserted into that one. The call needs this-> because the local variable of the same name
    // hides the method.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    message_ = new QLabel(uiText(model.title()), this);
    message_->setObjectName(QStringLiteral("dialogMessage"));
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    message_->setWordWrap(true);
    information_ = new QLabel(uiText(information), this);
    information_->setObjectName(QStringLiteral("dialogInformation"));
    information_->setWordWrap(true);
    // The indexes count from the top, so message, explanation and a 6 pixel gap push whatever
    // ModelDialog laid out further down. Changing the order of these three calls changes the order
    // on screen.
    layout->insertWidget(0, message_);
    layout->insertWidget(1, information_);
    layout->insertSpacing(2, 6);
    if (QPushButton* apply = applyButton(this)) apply->setText(uiText(applyTitle));
    form()->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form()->setVerticalSpacing(6);
}

// Stores the address of value, not a copy, so that refresh() can compare the field with what the
// model holds now. For an entry of model.numbers this means the container must not reallocate
// while the dialog lives.
QLineEdit* SetupDialog::text(std::string_view key, const std::string& label, std::string& value) {
    QLineEdit* field = bindText(key, label, value);
    texts_.emplace_back(field, &value);
    return field;
}

// Works as text() does, but refresh() brings back just the selected index from value, not its list
// of options.
QComboBox* SetupDialog::choice(std::string_view key, const std::string& label, Choice& value) {
    QComboBox* field = bindChoice(key, label, value);
    choices_.emplace_back(field, &value);
    return field;
}

// Creates and connects the two fields here, inside one holder widget, so that they take a single
// form row. They get names from fieldName() and an entry in texts_, so lookups by key and
// refresh() treat them like fields made by text().
void SetupDialog::pair(const std::string& label, std::string_view keyA, std::string& valueA, std::string_view keyB,
                       std::string& valueB, int width) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The first pair spells out its type and the second braces convert to it; the pointer lets the
    // loop body write to the model's string.
    for (const auto& [key, value] : {std::pair<std::string_view, std::string*>{keyA, &valueA}, {keyB, &valueB}}) {
        auto* field = new QLineEdit(QString::fromStdString(*value), holder);
        field->setObjectName(fieldName(key));
        field->setFixedWidth(width);
        // The capture copies the pointer, because the loop's binding is gone when the user types.
        // textEdited is emitted for typing but not for setText(), so the write-back in refresh()
        // cannot start another round.
        connect(field, &QLineEdit::textEdited, this, [this, value = value](const QString& typed) {
            *value = typed.toStdString();
            refresh();
        });
        texts_.emplace_back(field, value);
        row->addWidget(field);
    }
    // The stretch takes the spare width, which keeps the two fixed-width fields together at the
    // left.
    row->addStretch(1);
    form()->addRow(uiText(label), holder);
}

// Enlarges the dialog where needed but does not shrink it, as expandedTo() takes the larger value
// per dimension: a 474 x 300 dialog that wants 440 x 380 becomes 474 x 380.
void SetupDialog::showEvent(QShowEvent* event) {
    ModelDialog::showEvent(event);
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    if (width() < wanted.width() || height() < wanted.height()) resize(size().expandedTo(wanted));
}

// The order matters: react() may change any value of the model, so it runs before the fields are
// compared with it. The base class refreshes last, when model and widgets agree.
void SetupDialog::refresh() {
    react();
    for (const auto& [field, value] : texts_) {
        const QString shown = QString::fromStdString(*value);
        // setText() moves the cursor to the end, so an unchanged field is left alone. Typing 5
        // inside "12" gives "152" in both field and model, and the cursor stays where the user was
        // typing.
        if (field->text() != shown) {
            const QSignalBlocker quiet(field);
            field->setText(shown);
        }
    }
    for (const auto& [field, value] : choices_)
        if (field->currentIndex() != value->index) {
            // Blocked for the same reason as the texts: an index brought back from the model must
            // not be reported as a new choice by the user.
            const QSignalBlocker quiet(field);
            field->setCurrentIndex(value->index);
        }
    // The title is read again because it may depend on values that have just changed.
    if (message_) message_->setText(uiText(model_.title()));
    ModelDialog::refresh();
}

// ---- New operation.

CAMSetupFormDialog::CAMSetupFormDialog(CAMSetupForm& model, QWidget* parent)
    : SetupDialog(model, parent, CAMSetupForm::information(), "Utwórz operację"), model_(model) {
    setObjectName(QStringLiteral("camSetupForm"));
    setWindowTitle(uiText("Nowa operacja obróbki"));
    // Gives the fields one common width and returns the widget, so that a tooltip can be chained
    // to the call.
    auto sized = [](QWidget* field) {
        field->setFixedWidth(200);
        return field;
    };
    sized(text("name", "Nazwa (opcjonalnie)", model.name));
    sized(choice("kind", "Rodzaj obróbki", model.kind));
    sized(choice("tool", "Narzędzie z biblioteki", model.tool));
    sized(choice("side", "Strona profilu", model.side));
    sized(text("peck", DisplayUnits::label("Odwiert co [mm]"), model.peck))->setToolTip(uiText("0 = jednym ruchem"));
    sized(choice("lead", "Wejście w materiał", model.lead));
    sized(text("leadValue", DisplayUnits::label("Kąt rampy [°] / promień [mm]"), model.leadValue));
    sized(text("width", DisplayUnits::label("Szerokość cięcia [mm]"), model.width))->setToolTip(uiText("0 = szerokość frezu"));
    // Kept as a QLineEdit because sized() returns a plain QWidget, which has no placeholder text.
    QLineEdit* finish = text("finish", DisplayUnits::label("Naddatek wykończenia [mm]"), model.finish);
    sized(finish)->setToolTip(uiText("0 = bez przejścia wykańczającego"));
    finish->setPlaceholderText(uiText("0 = brak"));
    sized(choice("dogbone", "Narożniki wewnętrzne", model.dogbone));
    sized(text("tabs", DisplayUnits::label("Mostki: wysokość [mm] (0 = bez)"), model.tabs));
    sized(text("tabWidth", DisplayUnits::label("Mostki: szerokość [mm]"), model.tabWidth));
    // Keys, labels and numbers are matched by position, so the three lists must have the same
    // order, and the first two at least as many entries as model.numbers.
    for (size_t i = 0; i < model.numbers.size(); ++i)
        sized(text(CAMSetupForm::numberKeys()[i], DisplayUnits::label(CAMSetupForm::numberLabels()[i]), model.numbers[i]));
    setMinimumWidth(440);
    if (QWidget* name = findChild<QWidget*>(fieldName("name"))) name->setFocus();
}

// Lets the model settle first, because the kind index read below may depend on it. Entry 2 of the
// lead list has to remain the tangent one. Disabling it keeps it visible but stops the user from
// picking it; an index already set to 2 is not changed here.
void CAMSetupFormDialog::react() {
    model_.react();
    // Only a profile takes the tangent entry.
    if (auto* lead = findChild<QComboBox*>(fieldName("lead")))
        if (auto* items = qobject_cast<QStandardItemModel*>(lead->model()))
            if (QStandardItem* tangent = items->item(2))
                tangent->setEnabled(CAMSetupForm::kinds()[static_cast<size_t>(model_.kind.index)].kind == "profile");
}

void CAMSetupFormDialog::showProblem(const std::string& message) {
    // The explanation about units gives way to the problem; every entry stays as typed.
    information()->setText(uiText(message));
    information()->setStyleSheet(QStringLiteral("color: #b00020;"));
}

// Undoes both changes of showProblem(): the text, and the red colour, which an empty style sheet
// gives back to the palette.
void CAMSetupFormDialog::hideProblem() {
    information()->setText(uiText(CAMSetupForm::information()));
    information()->setStyleSheet(QString());
}

// ---- Holding tabs.

HoldingTabsDialog::HoldingTabsDialog(HoldingTabsForm& model, QWidget* parent)
    : SetupDialog(model, parent, std::string(HoldingTabsForm::information), "Zastosuj") {
    setObjectName(QStringLiteral("holdingTabsDialog"));
    setWindowTitle(uiText("Mostki mocujące"));
    choice("method", "Mostki:", model.method);
    choice("style", "Kształt:", model.style);
    text("width", "Szerokość [mm]:", model.width)->setFixedWidth(80);
    text("height", "Wysokość nad dnem [mm]:", model.height)->setFixedWidth(80);
    pair("Liczba mostków min / maks:", "minimum", model.minimum, "maximum", model.maximum, 80);
    text("distance", "Odstęp między mostkami [mm]:", model.distance)->setFixedWidth(80);
    // A toggle is not entered in texts_ or choices_, so the loops in SetupDialog::refresh() do not
    // bring it back from the model.
    bindToggle("clearSaved", "Wyczyść pozycje zapisane w pliku", model.clearSaved);
    setMinimumWidth(474);
}

// ---- Text as contours.

TextOutlineDialog::TextOutlineDialog(TextOutlineForm& model, QWidget* parent)
    : SetupDialog(model, parent, std::string(TextOutlineForm::information), "Wstaw") {
    setObjectName(QStringLiteral("textOutlineDialog"));
    text("text", "Tekst:", model.text)->setFixedWidth(240);
    choice("font", "Czcionka:", model.font);
    text("height", unitColonLabel("Wysokość wielkich liter mm:"), model.height)->setFixedWidth(70);
    text("x", unitColonLabel("Początek linii bazowej X mm:"), model.x)->setFixedWidth(70);
    text("y", unitColonLabel("Początek linii bazowej Y mm:"), model.y)->setFixedWidth(70);
    setMinimumWidth(440);
    // Puts the cursor in the text field, so the user can type the wording at once.
    if (QWidget* field = findChild<QWidget*>(fieldName("text"))) field->setFocus();
}

// ---- Library tool.

LibraryToolDialog::LibraryToolDialog(LibraryToolChoice& model, QWidget* parent)
    : SetupDialog(model, parent, std::string(LibraryToolChoice::information), "Zastosuj") {
    setObjectName(QStringLiteral("libraryToolDialog"));
    // A minimum rather than a fixed width, so the list can still grow with the dialog.
    choice("tool", "Narzędzie:", model.tool)->setMinimumWidth(420);
}

// ---- Stored V-carve jobs.

VCarveJobChoiceDialog::VCarveJobChoiceDialog(VCarveJobChoice& model, QWidget* parent)
    : SetupDialog(model, parent, std::string(VCarveJobChoice::information), "Otwórz") {
    setObjectName(QStringLiteral("vcarveJobChoice"));
    choice("job", "Zadanie:", model.job)->setMinimumWidth(360);
}

// ---- V-carve.

VCarveDialog::VCarveDialog(VCarveForm& model, QWidget* parent)
    : SetupDialog(model, parent, std::string(VCarveForm::information), model.action.options[0]), model_(model) {
    // Option 0 of the model's actions has already become the title of the apply button, so the
    // action list must not be empty.
    setObjectName(QStringLiteral("vcarveDialog"));
    setWindowTitle(uiText("V-carving"));
    text("name", "Nazwa zadania:", model.name)->setFixedWidth(220);
    choice("tool", "Narzędzie:", model.tool)->setMinimumWidth(300);
    static const char* const labels[] = {"Numer narzędzia:",
                                         "Kąt freza V °:",
                                         "Największa średnica mm:",
                                         "Maks. głębokość mm (0 = bez limitu):",
                                         "Zejście na przejście mm (0 = jedno):",
                                         "Krok między przejściami mm:"};
    // Covers numbers 0 to 5, in the order of the labels above. Numbers 6 to 9 are placed by hand
    // below, because feed and plunge share one row.
    for (size_t i = 0; i < 6; ++i) text(VCarveForm::numberKeys()[i], labels[i], model.numbers[i])->setFixedWidth(80);
    pair("Posuw / wgłębny mm/min:", "feed", model.numbers[6], "plunge", model.numbers[7], 80);
    text("spindle", "Obroty:", model.numbers[8])->setFixedWidth(80);
    text("clearance", "Wysokość bezpieczna Z:", model.numbers[9])->setFixedWidth(80);
    bindToggle("enabled", "Dołącz do eksportu wszystkich operacji (Ctrl+G, symulacja projektu)", model.enabled);

    // Each action is a button that closes the dialog through the model's check.
    QPushButton* apply = findChild<QPushButton*>(QStringLiteral("dialogApply"));
    // A button emits pressed before clicked, so the index is back at 0 by the time the click is
    // handled, even if another action was tried before.
    connect(apply, &QPushButton::pressed, this, [this] { model_.action.index = 0; });
    auto* buttons = findChild<QDialogButtonBox*>();
    // Starts at 1 because option 0 is the apply button. An ActionRole button makes the box emit
    // neither accepted nor rejected, so its handler sets the index and calls accept() itself; the
    // objects are named action1, action2 and so on.
    for (size_t i = 1; i < model.action.options.size(); ++i) {
        QPushButton* button = buttons->addButton(uiText(model.action.options[i]), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("action%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] {
            model_.action.index = static_cast<int>(i);
            accept();
        });
    }
    setMinimumWidth(500);
}

// Called at the start of refresh(), so what the model changes here reaches the fields in the same
// pass.
void VCarveDialog::react() { model_.react(); }

}  // namespace qv
