// The drafting bar's controls: each user action writes its value into DraftBar and runs one command.
#include "canvas/gui/DraftingBar.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include "canvas/DraftingCommands.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Builds a row of controls, fills them from DraftBar and turns user input into calls on
// DraftingCommands. The constructor creates and connects the controls, then calls refresh(), which
// carries values from DraftBar to the screen. In the other direction, handlers store what the user
// entered in commands_.bar and call a command through run_, except that live typing calls
// typedEdited directly. The handlers listen to signals of user actions, so refresh() can set the
// same controls without starting commands. An event filter on the two typed fields adds Escape and
// select-on-click.
QString plain(const std::string& text) { return QString::fromStdString(text); }

// A label that gives way first: it shrinks to nothing and ends its text with "…". A text too long for one
// line takes a second one when the bar is tall enough for two, broken between words.
class HintLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout squeeze the label completely; the height stays QLabel's
    // own.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's painting entirely, so the label's alignment and word wrap settings have no
    // effect. The text ends up on two lines, on one shortened line, or is left out.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetrics metrics = fontMetrics();
        const QRect area = contentsRect();
        const QString whole = text();
        // With a line height of 14, the second line needs at least 28 of height.
        if (metrics.horizontalAdvance(whole) > area.width() && area.height() >= 2 * metrics.height()) {
            // The longest run of whole words that fits the first line; the rest ends the second.
            qsizetype split = -1;
            // Each prefix is longer than the last, so the search stops at the first that is too
            // wide. In "Pick first point" the spaces are at 4 and 10; if "Pick first" fits, split
            // ends at 10 and "point" goes below. indexOf returns -1 when no space is left, which
            // ends the loop.
            for (qsizetype space = whole.indexOf(' '); space > 0; space = whole.indexOf(' ', space + 1)) {
                if (metrics.horizontalAdvance(whole.left(space)) > area.width()) break;
                split = space;
            }
            // Without a split even the first word is too wide, or there is no space to break at,
            // and the single shortened line below is used.
            if (split > 0) {
                const QString rest = metrics.elidedText(whole.mid(split + 1), Qt::ElideRight, area.width());
                // Centres the pair of lines: in an area 40 high with lines of 14, the first starts
                // (40 - 28) / 2 = 6 below the top.
                const int top = area.top() + (area.height() - 2 * metrics.height()) / 2;
                painter.drawText(QRect(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                 whole.left(split));
                painter.drawText(QRect(area.left(), top + metrics.height(), area.width(), metrics.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, rest);
                return;
            }
        }
        const QString shown = metrics.elidedText(whole, Qt::ElideRight, area.width());
        if (shown.size() <= 1 && whole.size() > 1) return;  // a lone ellipsis tells the user nothing
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// A field holding the keyboard keeps its whole text selected when a live size replaces it, so that the
// next key typed replaces the size instead of extending it.
void showTypedText(QLineEdit* field, const QString& text) {
    // setText moves the cursor to the end and clears the selection and undo history, so a refresh
    // during typing must not call it for text the field already shows.
    if (field->text() == text) return;
    field->setText(text);
    if (field->hasFocus()) field->selectAll();
}

}  // namespace

// The finish and cancel buttons are made by the caller and either may be null. Adding them to the
// layout makes them children of the bar.
DraftingBar::DraftingBar(DraftingCommands& commands, Runner run, QPushButton* finish, QPushButton* cancel,
                         QWidget* parent)
    : QWidget(parent), commands_(commands), run_(std::move(run)) {
    setObjectName(QStringLiteral("draftingBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    draftPopup_ = new QComboBox(this);
    draftPopup_->setObjectName(QStringLiteral("draftPopup"));
    draftPopup_->setFixedWidth(170);
    // An item model is used because single entries have to be disabled; the combo box owns it as
    // its parent.
    auto* tools = new QStandardItemModel(draftPopup_);
    // Rows follow allCases(), disabled tools included, so a row number is the tool's position
    // there and can be stored as toolIndex.
    for (DraftMode mode : DraftMode::allCases()) {
        auto* item = new QStandardItem(uiText(mode.title()));
        // A tool whose commands this version does not have is shown, but cannot be chosen.
        item->setEnabled(DraftingCommands::available(mode));
        tools->appendRow(item);
    }
    draftPopup_->setModel(tools);
    draftPopup_->setMaxVisibleItems(18);
    // activated fires for a choice by the user, even of the entry already shown, but not for
    // setCurrentIndex.
    connect(draftPopup_, &QComboBox::activated, this, [this](int index) {
        run_([this, index] {
            commands_.bar.toolIndex = index;
            commands_.changeDraftMode();
        });
    });

    gridToggle_ = new QCheckBox(uiText("Przyciągaj do siatki"), this);
    gridToggle_->setObjectName(QStringLiteral("gridToggle"));
    gridToggle_->setToolTip(uiText("Nowe punkty trafiają w węzły siatki o kroku obok (mm)."));
    pointToggle_ = new QCheckBox(uiText("Przyciągaj do obiektów"), this);
    pointToggle_->setObjectName(QStringLiteral("pointToggle"));
    pointToggle_->setToolTip(uiText("Przyciąganie do obiektów: wierzchołki, środki odcinków i łuków, środki i kwadranty "
                                    "okręgów. Alt podczas klikania wyłącza oba przyciągania."));
    // Both switches share one handler that stores all the snap settings, including a step typed
    // but not yet applied. gridStepField_ is created further down, which is fine because the
    // handler reads it only on a click.
    for (QCheckBox* toggle : {gridToggle_, pointToggle_})
        connect(toggle, &QCheckBox::clicked, this, [this] {
            run_([this] {
                commands_.bar.gridToggle = gridToggle_->isChecked();
                commands_.bar.pointToggle = pointToggle_->isChecked();
                commands_.bar.gridStepText = gridStepField_->currentText().toStdString();
                commands_.applySnapSettings(true);
            });
        });

    gridStepField_ = new QComboBox(this);
    gridStepField_->setObjectName(QStringLiteral("gridStepField"));
    gridStepField_->setEditable(true);
    // The default completer would extend a typed step to a matching preset, such as 1 to 10.
    gridStepField_->setCompleter(nullptr);
    // Keeps Return from adding the typed step to the list, whose rows must match the presets that
    // chooseGridPreset selects by index.
    gridStepField_->setInsertPolicy(QComboBox::NoInsert);
    gridStepField_->setMaxVisibleItems(8);
    gridStepField_->setFixedWidth(76);
    connect(gridStepField_, &QComboBox::activated, this, [this](int index) {
        run_([this, index] { commands_.chooseGridPreset(index); });
    });
    // Return emits returnPressed and then editingFinished, while leaving the field emits only the
    // latter. gridStepEdited tells them apart by its argument.
    connect(gridStepField_->lineEdit(), &QLineEdit::returnPressed, this, [this] { gridStepEdited(true); });
    connect(gridStepField_->lineEdit(), &QLineEdit::editingFinished, this, [this] { gridStepEdited(false); });

    gridUnitLabel_ = new QLabel(this);
    gridUnitLabel_->setObjectName(QStringLiteral("gridUnitLabel"));

    auto* moveLabel = new QLabel(uiText("   Przesuń co:"), this);
    moveStepControl_ = new QButtonGroup(this);
    moveStepControl_->setExclusive(true);
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    // The count must match moveStepButtons_, and each button's id is its index there, later stored
    // as moveStepIndex.
    for (int i = 0; i < 4; ++i) {
        auto* segment = new QToolButton(this);
        segment->setObjectName(QStringLiteral("moveStep%1").arg(i));
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setMinimumWidth(40);
        moveStepControl_->addButton(segment, i);
        moveStepButtons_[static_cast<size_t>(i)] = segment;
        segments->addWidget(segment);
    }
    connect(moveStepControl_, &QButtonGroup::idClicked, this, [this](int index) {
        run_([this, index] {
            commands_.bar.moveStepIndex = index;
            commands_.changeMoveStep();
        });
    });

    typedLabelA_ = new QLabel(this);
    typedLabelB_ = new QLabel(this);
    typedFieldA_ = new QLineEdit(this);
    typedFieldB_ = new QLineEdit(this);
    typedFieldA_->setObjectName(QStringLiteral("typedFieldA"));
    typedFieldB_->setObjectName(QStringLiteral("typedFieldB"));
    for (QLineEdit* field : {typedFieldA_, typedFieldB_}) {
        field->setFixedWidth(72);
        field->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText, so sizes written by refresh()
        // do not come back as typed input. Only the edited field is stored, with index 0 for A and
        // 1 for B.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            const size_t index = field == typedFieldA_ ? 0 : 1;
            (index == 0 ? commands_.bar.typedFieldA : commands_.bar.typedFieldB) = text.toStdString();
            commands_.typedEdited(index);
        });
        // Return in either field stores both texts first, so the commit sees the pair as shown.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            run_([this] {
                commands_.bar.typedFieldA = typedFieldA_->text().toStdString();
                commands_.bar.typedFieldB = typedFieldB_->text().toStdString();
                commands_.commitTypedSize();
            });
        });
    }

    draftHint_ = new HintLabel(this);
    draftHint_->setObjectName(QStringLiteral("draftHint"));
    QFont hintFont = draftHint_->font();
    hintFont.setPixelSize(11);  // one view point is one logical pixel
    draftHint_->setFont(hintFont);
    // Ignoring the hint's width keeps a long text from widening the bar. With its stretch of 1 in
    // the layout, the label takes whatever space the other controls leave.
    draftHint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    layout->addWidget(draftPopup_);
    layout->addWidget(gridToggle_);
    layout->addWidget(gridStepField_);
    layout->addWidget(gridUnitLabel_);
    layout->addWidget(pointToggle_);
    layout->addWidget(moveLabel);
    layout->addLayout(segments);
    layout->addWidget(typedLabelA_);
    layout->addWidget(typedFieldA_);
    layout->addWidget(typedLabelB_);
    layout->addWidget(typedFieldB_);
    if (finish) layout->addWidget(finish);
    if (cancel) layout->addWidget(cancel);
    layout->addWidget(draftHint_, 1);
    // Comes last, since it touches nearly every control created above.
    refresh();
}

// The argument is true for Return and false when editing ends. After Return on "5", the first call
// stores "5" and the second finds it already stored and stops. Leaving the field untouched
// likewise runs nothing.
void DraftingBar::gridStepEdited(bool focus) {
    const std::string text = gridStepField_->currentText().toStdString();
    // Return ends the editing too: the step is applied once.
    if (!focus && text == commands_.bar.gridStepText) return;
    run_([this, text, focus] {
        commands_.bar.gridStepText = text;
        commands_.applySnapSettings(focus);
    });
}

void DraftingBar::refresh() {
    const DraftBar& bar = commands_.bar;
    // Setting the index and refilling the list emit change signals; both boxes stay silent until
    // this method returns.
    const QSignalBlocker blockPopup(draftPopup_);
    const QSignalBlocker blockGrid(gridStepField_);
    // An index outside the list falls back to the first tool: with 10 entries, both -1 and 10 give
    // 0.
    const int tool = bar.toolIndex >= 0 && bar.toolIndex < draftPopup_->count() ? bar.toolIndex : 0;
    draftPopup_->setCurrentIndex(tool);
    gridToggle_->setChecked(bar.gridToggle);
    pointToggle_->setChecked(bar.pointToggle);

    QStringList presets;
    for (const std::string& preset : bar.gridPresets) presets << plain(preset);
    QStringList current;
    for (int i = 0; i < gridStepField_->count(); ++i) current << gridStepField_->itemText(i);
    // Refilled only when the presets differ, because clear() also empties the text being edited.
    if (current != presets) {
        gridStepField_->clear();
        gridStepField_->addItems(presets);
    }
    // Has to follow the refill, which can change the edit text. The comparison spares the cursor
    // when the text is already right.
    if (gridStepField_->currentText() != plain(bar.gridStepText)) gridStepField_->setEditText(plain(bar.gridStepText));
    gridStepField_->setToolTip(uiText(bar.gridStepTooltip));
    gridUnitLabel_->setText(plain(bar.gridUnitText));  // a unit symbol

    for (size_t i = 0; i < moveStepButtons_.size(); ++i) {
        moveStepButtons_[i]->setText(uiText(bar.moveStepLabels[i]));
        moveStepButtons_[i]->setToolTip(uiText(bar.moveStepTooltip));
        // The group is exclusive, so checking the chosen button releases the previous one. Qt
        // refuses to uncheck a group's checked button directly, so an index matching no button
        // leaves the earlier choice lit.
        moveStepButtons_[i]->setChecked(static_cast<int>(i) == bar.moveStepIndex);
    }

    QLabel* labels[2] = {typedLabelA_, typedLabelB_};
    QLineEdit* fields[2] = {typedFieldA_, typedFieldB_};
    // The number of labels decides how many fields show: none hides both, one shows only A.
    for (size_t i = 0; i < 2; ++i) {
        const bool shown = i < bar.typedLabels.size();
        labels[i]->setVisible(shown);
        fields[i]->setVisible(shown);
        if (!shown) continue;
        // "Średnica:": the label translates without its colon.
        const std::string& label = bar.typedLabels[i];
        // An empty label does not end with a colon, so the size is at least 1 where 1 is
        // subtracted.
        labels[i]->setText(label.ends_with(':') ? uiText(label.substr(0, label.size() - 1)) + QLatin1Char(':') : uiText(label));
        fields[i]->setPlaceholderText(plain(bar.typedPlaceholder));  // a unit symbol
    }
    // Hidden fields are updated too, so they hold the current text when they next appear.
    showTypedText(typedFieldA_, plain(bar.typedFieldA));
    showTypedText(typedFieldB_, plain(bar.typedFieldB));
    draftHint_->setText(uiText(bar.hint));
    // Gives the full hint when the label has room for only part of it.
    draftHint_->setToolTip(uiText(bar.hint));
    draftHint_->update();
}

void DraftingBar::focusTypedField() {
    // Also false while the bar or its window is hidden; the keyboard then stays where it is.
    if (!typedFieldA_->isVisible()) return;
    // Any reason but the mouse keeps eventFilter from marking the field as focused by a press.
    typedFieldA_->setFocus(Qt::OtherFocusReason);
    typedFieldA_->selectAll();
}

// Returning true ends the event here; otherwise the field handles it as usual.
bool DraftingBar::eventFilter(QObject* watched, QEvent* event) {
    // The cast below is valid because just these two line edits pass this check.
    if (watched != typedFieldA_ && watched != typedFieldB_) return QWidget::eventFilter(watched, event);
    auto* field = static_cast<QLineEdit*>(watched);
    // Escape cancels the draft from inside a field and goes no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        run_([this] { commands_.cancelDraft(); });
        return true;
    }
    // A click that brings the keyboard into a field selects its whole text, as Tab does; a click into the
    // field that already had it places the cursor as usual. The application hands the focus over before
    // the press arrives here, so the focus change marks the press that caused it.
    switch (event->type()) {
    case QEvent::FocusIn:
        // For a click from field A into B, A loses focus, B gains it with the mouse reason and is
        // marked, and then the press selects B's text. A second click finds no mark and B focused,
        // so it goes on to the line edit.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) focusedByPress_ = field;
        break;
    case QEvent::FocusOut:
        // Drops a mark whose press never arrived, so that a later click is not mistaken for it.
        if (focusedByPress_ == field) focusedByPress_ = nullptr;
        break;
    case QEvent::MouseButtonPress:
        // The second condition covers a press that arrives before the focus has been handed over.
        // Other buttons pass through untouched.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            (focusedByPress_ == field || !field->hasFocus())) {
            // Setting the focus can send FocusIn through this same filter and set the mark again,
            // so the mark is cleared afterwards.
            field->setFocus(Qt::MouseFocusReason);
            focusedByPress_ = nullptr;
            field->selectAll();
            // The line edit must not see this press, or it would place the cursor and lose the
            // selection just made.
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv
