// The progress sheet, the overlap question and the NC preview window.
#include "app/gui/CAMWindows.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "cam/gui/RegionComparisonView.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/PressedCancel.h"

namespace qv {

// Builds the sheet with the stop callback it will run at most once. The widget that has the focus
// now is recorded here, before the sheet is shown and can take it, so that hideEvent can give it
// back. Callers then either let the user cancel, which goes through reject, or end the sheet
// themselves with dismiss, which drops the callback first.
CAMSheet::CAMSheet(const std::string& text, std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), focusBefore_(QApplication::focusWidget()), cancel_(std::move(cancel)) {
    setObjectName(QStringLiteral("camSheet"));
    setWindowTitle(uiText("Obliczanie ścieżek"));
    setWindowModality(Qt::WindowModal);
    // The children below are placed by absolute geometry, so the size must stay fixed. The label
    // (20 + 400) and the button (325 + 95) both end at 420, which leaves a margin of 20 at the
    // right; changing one number means checking the others.
    setFixedSize(440, 125);
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("camBusy"));
    // An equal minimum and maximum of 0 makes Qt show a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setGeometry(20, 80, 290, 16);
    auto* label = new QLabel(uiText(text), this);
    label->setObjectName(QStringLiteral("camSheetText"));
    label->setGeometry(20, 28, 400, 22);
    auto* button = new QPushButton(uiText("Anuluj"), this);
    button->setObjectName(QStringLiteral("camCancel"));
    button->setGeometry(325, 73, 95, 32);
    connect(button, &QPushButton::clicked, this, &CAMSheet::reject);
    pressed_ = new PressedCancel(button);
}

// Ends the sheet from the program's side. The callback is cleared first, so a later reject cannot
// cancel work that is already over. Steps still waiting for the first paint run now, since a
// hidden sheet would not be painted for them. Deletion is deferred because this may be called from
// within one of the sheet's own handlers.
void CAMSheet::dismiss() {
    cancel_ = nullptr;
    pressed_->release();
    runAfterPaint();
    hide();
    deleteLater();
}

void CAMSheet::replace(QPointer<CAMSheet>& held, const std::string& text, std::function<void()> cancel,
                       QWidget* parent) {
    // The old sheet goes before the new one is constructed: its hideEvent hands the focus back
    // first, so the new sheet records the widget underneath and not one inside the old sheet.
    if (held) held->dismiss();
    held = new CAMSheet(text, std::move(cancel), parent);
    held->show();
}

void CAMSheet::dismissHeld(QPointer<CAMSheet>& held) {
    if (held) held->dismiss();
    // Cleared by hand because deleteLater leaves the object alive until the event loop runs; until
    // then the pointer would still lead to the dismissed sheet.
    held = nullptr;
}

void CAMSheet::deliver(std::function<void()> outcome) { pressed_->deliver(std::move(outcome)); }

void CAMSheet::whenPainted(std::function<void()> then) {
    // A sheet that is not visible gets no paint event, so waiting for one could hold the step back
    // indefinitely; it runs at once, as it does after the first paint.
    if (painted_ || !isVisible()) {
        then();
        return;
    }
    afterPaint_.push_back(std::move(then));
}

void CAMSheet::deliverThrough(CAMSheet* sheet, std::function<void()> outcome) {
    if (sheet) sheet->deliver(std::move(outcome));
    else outcome();
}

void CAMSheet::afterPaintOf(CAMSheet* sheet, std::function<void()> then) {
    if (sheet) sheet->whenPainted(std::move(then));
    else then();
}

void CAMSheet::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The exchange marks the sheet as painted and tells whether it already was, so at most the
    // first paint schedules the waiting steps.
    if (std::exchange(painted_, true) || afterPaint_.empty()) return;
    // After this paint has reached the screen.
    QMetaObject::invokeMethod(this, &CAMSheet::runAfterPaint, Qt::QueuedConnection);
}

void CAMSheet::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    QWidget* before = focusBefore_;
    // Nothing is restored when the earlier widget is gone or hidden, or when it belongs to this
    // sheet, which is just being hidden.
    if (!before || !before->isVisible() || before->window() == this) return;
    before->window()->activateWindow();
    before->setFocus(Qt::OtherFocusReason);
}

void CAMSheet::runAfterPaint() {
    // The list is emptied before the first step runs, so a step that dismisses the sheet or adds
    // another one neither repeats steps nor disturbs this loop.
    for (std::function<void()>& then : std::exchange(afterPaint_, {})) then();
}

// The Anuluj button, Escape and closing the window all arrive here. Taking the callback out before
// calling it keeps it to one call, even if it leads back into this sheet.
void CAMSheet::reject() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    QDialog::reject();
}

EditCheck::View checkSheet(EditCheck& check, QWidget* parent) {
    // The four functions share one pointer to the current sheet, and copies of the view share it
    // too. The check is captured by reference and must outlive them; the parent is held weakly, so
    // a sheet opened after its destruction simply has no parent.
    auto sheet = std::make_shared<QPointer<CAMSheet>>();
    const QPointer<QWidget> over(parent);
    EditCheck::View view;
    view.showSheet = [sheet, over, &check](const std::string& text) {
        CAMSheet::replace(*sheet, text, [&check] { check.cancel(); }, over);
    };
    view.hideSheet = [sheet] { CAMSheet::dismissHeld(*sheet); };
    view.deliver = [sheet](std::function<void()> outcome) { CAMSheet::deliverThrough(*sheet, std::move(outcome)); };
    view.whenPainted = [sheet](std::function<void()> then) { CAMSheet::afterPaintOf(*sheet, std::move(then)); };
    return view;
}

OverlapDialog::OverlapDialog(const OverlapQuestion& question, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("overlapQuestion"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(uiText(question.alert.message), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* informative = new QLabel(uiText(question.alert.informative), this);
    informative->setObjectName(QStringLiteral("overlapText"));
    informative->setWordWrap(true);
    informative->setMaximumWidth(600);
    layout->addWidget(informative);
    layout->addWidget(new RegionComparisonView(question.xorRegion, question.unionRegion, this));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (size_t i = 0; i < question.alert.buttons.size(); ++i) {
        auto* button = new QPushButton(uiText(question.alert.buttons[i]), this);
        button->setObjectName(QStringLiteral("overlapButton%1").arg(i));
        // The answer is the button's position in question.alert.buttons: clicking the second one
        // stores 1. It is set before accept, which ends the exec in ask.
        connect(button, &QPushButton::clicked, this, [this, i] {
            answer_ = static_cast<int>(i);
            accept();
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

int OverlapDialog::ask(const OverlapQuestion& question, QWidget* parent) {
    OverlapDialog dialog(question, parent);
    // Blocks in a nested event loop until the dialog closes. If it closes without a button click,
    // answer_ keeps its initial value and that is returned.
    dialog.exec();
    return dialog.answer();
}

NCPreviewModel::NCPreviewModel(std::shared_ptr<const NCPreviewSource> source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

int NCPreviewModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: rows exist only under the invalid root index, and a valid parent has no
    // children.
    return parent.isValid() ? 0 : static_cast<int>(source_->rowCount());
}

int NCPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant NCPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool lineColumn = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole: {
        const auto value = source_->value(lineColumn ? NCPreviewSource::lineColumn : "code", index.row());
        return value ? QVariant(QString::fromStdString(*value)) : QVariant();
    }
    case Qt::FontRole: {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        return font;
    }
    case Qt::TextAlignmentRole:
        return lineColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (lineColumn) return QPalette().color(QPalette::PlaceholderText);
        return {};
    default:
        return {};
    }
}

QVariant NCPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The number column counts the program's lines: a key of its own, apart from the drawn shape "Linia".
    return uiText(section == 0 ? "Linia¦numer wiersza programu NC" : "Kod NC");
}

NCPreviewWindow::NCPreviewWindow(const MachineProgram& converted, const std::string& title, std::function<void()> save,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ncPreview"));
    setWindowTitle(QString::fromStdString(std::string(converted.profile.controller.title())) + QStringLiteral(" · ") + QString::fromStdString(title));
    resize(760, 650);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    // The program's unit as the file states it.
    auto* warning = new QLabel(converted.profile.inches
                                   ? uiText("Własny postprocesor · cale · G54 · bez korekcji długości narzędzia. Sprawdź "
                                            "zero i narzędzie. Kod nie był testowany na Twojej maszynie. Podgląd XY "
                                            "znajduje się w oknie projektu.")
                                   : uiText("Własny postprocesor · mm · G54 · bez korekcji długości narzędzia. Sprawdź "
                                            "zero i narzędzie. Kod nie był testowany na Twojej maszynie. Podgląd XY "
                                            "znajduje się w oknie projektu."),
                               this);
    warning->setObjectName(QStringLiteral("ncWarning"));
    warning->setWordWrap(true);
    QFont font = warning->font();
    font.setPixelSize(12);
    warning->setFont(font);
    layout->addWidget(warning);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("ncTable"));
    // A view does not take ownership of its model, so the table is made the model's parent and
    // deletes it.
    table_->setModel(new NCPreviewModel(std::make_shared<NCPreviewSource>(converted.text()), table_));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is 19 pixels high without its content being measured, which keeps long programs
    // quick to show; the 12-pixel font of the model has to fit in it.
    table_->verticalHeader()->setDefaultSectionSize(19);
    table_->horizontalHeader()->setMinimumSectionSize(50);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->setColumnWidth(0, 65);
    // With the number column the content is 65 + 1100 = 1165 pixels wide, more than the initial
    // window of 760, so long lines are reached by scrolling sideways.
    table_->setColumnWidth(1, 1100);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(table_, 1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* button = new QPushButton(uiText("Zapisz kod .nc…"), this);
    button->setObjectName(QStringLiteral("ncSave"));
    connect(button, &QPushButton::clicked, this, [save = std::move(save)] {
        // An empty callback is allowed; the button then does nothing.
        if (save) save();
    });
    row->addWidget(button);
    layout->addLayout(row);
}

}  // namespace qv
