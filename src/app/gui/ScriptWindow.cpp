// The script window over ScriptController.
#include "app/gui/ScriptWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

#include "app/gui/CAMWindows.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Shows a ScriptController as an editor with a toolbar, a file label, a console and a progress
// sheet. Buttons and the shortcut call the controller, which fetches the editor's text through
// commitEditor when it needs it and puts a new text in through editorReplaced. Other state flows
// one way: the changed callback runs mirror(), which refreshes the label, the watch box and the
// console and opens or dismisses the sheet. The callbacks capture the window, so the destructor
// clears them first.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A plain-text view for code: monospaced 12 points, lines wrapped at the view's width, a tab four spaces
// wide.
QPlainTextEdit* codeView(QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Platforms without a fixed-pitch system font (offscreen) get the generic monospaced family.
    if (!QFontInfo(mono).fixedPitch()) {
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::TypeWriter);
    }
    mono.setPointSize(12);
    view->setFont(mono);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Measured on the final font, so it has to come after setPointSize().
    view->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 4);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return view;
}

// The secondary text colour of the palette.
void secondary(QWidget* widget) {
    // Both roles are set because a text edit draws with Text and a label with WindowText; the
    // helper serves both.
    QPalette palette = widget->palette();
    const QColor grey = palette.color(QPalette::PlaceholderText);
    palette.setColor(QPalette::Text, grey);
    palette.setColor(QPalette::WindowText, grey);
    widget->setPalette(palette);
}

}  // namespace

// Builds the controls first, then the callbacks, and calls mirror() last because it uses the
// label, the watch box and the console unchecked.
ScriptWindow::ScriptWindow(DocumentSession& session, WorkerPool& pool, ScriptRunSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(session, pool, std::move(setup)) {
    setObjectName(QStringLiteral("scriptWindow"));
    setWindowTitle(uiText(ScriptTexts::windowTitle));
    resize(900, 760);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The untranslated title becomes the object name, by which button() finds the control. A null
    // action leaves the click unconnected, as for the examples button, which opens a menu instead.
    const auto push = [this](std::string_view title, void (ScriptController::*action)()) {
        auto* button = new QPushButton(uiText(title), this);
        button->setObjectName(qt(title));
        button->setAutoDefault(false);
        if (action) connect(button, &QPushButton::clicked, this, [this, action] { (controller_.*action)(); });
        return button;
    };
    QPushButton* run = push("Uruchom Ctrl+R", &ScriptController::runScript);
    QPushButton* open = push("Otwórz .js…", &ScriptController::openFile);
    QPushButton* save = push("Zapisz jako .js…", &ScriptController::saveFile);
    watch_ = new QCheckBox(uiText(ScriptTexts::watchTitle), this);
    watch_->setObjectName(QStringLiteral("watch"));
    // clicked is sent only for the user's clicks, so setChecked() in mirror() does not call
    // setWatch() again.
    connect(watch_, &QCheckBox::clicked, this, [this](bool on) { controller_.setWatch(on); });
    QPushButton* examples = push(ScriptTexts::examplesTitle, nullptr);
    examples_ = new QMenu(examples);
    // The position in this list is the index given to loadExample(), so both must keep the same
    // order.
    const std::vector<std::string> titles = controller_.exampleTitles();
    for (size_t i = 0; i < titles.size(); ++i)
        connect(examples_->addAction(qt(titles[i])), &QAction::triggered, this,
                [this, i] { controller_.loadExample(static_cast<int>(i)); });
    examples->setMenu(examples_);
    QPushButton* api = push("API…", &ScriptController::showAPI);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    // The casts give the list one element type, which a range-for over a braced list of different
    // pointer types needs.
    for (QWidget* control : {static_cast<QWidget*>(run), static_cast<QWidget*>(open), static_cast<QWidget*>(save),
                             static_cast<QWidget*>(watch_)})
        toolbar->addWidget(control);
    toolbar->addStretch(1);
    toolbar->addWidget(examples);
    toolbar->addWidget(api);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("fileLabel"));
    // Keeps a label text that looks like markup from being rendered as rich text.
    label_->setTextFormat(Qt::PlainText);
    QFont small = label_->font();
    small.setPointSize(11);
    label_->setFont(small);
    secondary(label_);

    editor_ = codeView(this);
    editor_->setObjectName(QStringLiteral("scriptEditor"));
    console_ = codeView(this);
    console_->setObjectName(QStringLiteral("scriptConsole"));
    console_->setReadOnly(true);
    console_->setFixedHeight(170);
    secondary(console_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addSpacing(6);
    layout->addWidget(label_);
    layout->addSpacing(6);
    layout->addWidget(editor_, 1);
    layout->addSpacing(8);
    layout->addWidget(console_);

    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
    // Works wherever the focus is in this window, the editor included.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { controller_.runScript(); });

    // Typing does not update the controller's copy of the text; it is current only after this
    // callback has run.
    controller_.commitEditor = [this] { controller_.editor = editor_->toPlainText().toStdString(); };
    controller_.editorReplaced = [this] { editor_->setPlainText(QString::fromStdString(controller_.editor)); };
    controller_.changed = [this] { mirror(); };
    // sheet_ is read when a result arrives, not when the callback is set, so the sheet then on
    // show, or null, is the one used.
    controller_.deliver = [this](std::function<void()> result) { CAMSheet::deliverThrough(sheet_, std::move(result)); };
    mirror();
}

// The callbacks go before the sheet, so nothing triggered by dismissing it can reach mirror(). The
// sheet's cancel action also captures this window.
ScriptWindow::~ScriptWindow() {
    controller_.commitEditor = nullptr;
    controller_.editorReplaced = nullptr;
    controller_.changed = nullptr;
    controller_.deliver = nullptr;
    if (sheet_) sheet_->dismiss();
}

// Looks only at direct children, so buttons inside the progress sheet are not matched. Null when
// no button has the title.
QPushButton* ScriptWindow::button(const QString& title) const {
    return findChild<QPushButton*>(title, Qt::FindDirectChildrenOnly);
}

void ScriptWindow::mirror() {
    label_->setText(uiText(controller_.label()));
    watch_->setChecked(controller_.watching());
    watch_->setEnabled(controller_.watchEnabled());
    // The program's lines translate line by line, a leading "✓ " or "✗ " kept; what the script printed has
    // no entry and stays as it is.
    if (controller_.console() != consoleShown_) {
        // Remembered before translation: comparing the raw text avoids rebuilding the console, and
        // losing its scroll position, on changes that concern something else.
        consoleShown_ = controller_.console();
        QStringList lines;
        for (const QString& line : QString::fromStdString(consoleShown_).split(QLatin1Char('\n'))) {
            // Each mark is one UTF-16 unit plus a space, so left(2) keeps it and mid(2) is the
            // text to look up: "✓ abc" splits into "✓ " and "abc".
            const bool marked = line.startsWith(QStringLiteral("✓ ")) || line.startsWith(QStringLiteral("✗ "));
            lines << (marked ? line.left(2) + uiText(line.mid(2).toStdString()) : uiText(line.toStdString()));
        }
        console_->setPlainText(lines.join(QLatin1Char('\n')));
        // setPlainText() returns the view to the top; this brings the newest lines back into
        // sight.
        console_->verticalScrollBar()->setValue(console_->verticalScrollBar()->maximum());
    }
    // Compares the wanted state with the present one, so repeated calls neither open a second
    // sheet nor dismiss one twice.
    const bool sheetWanted = controller_.running() && controller_.sheetShown();
    if (sheetWanted && !sheet_) {
        sheet_ = new CAMSheet(std::string(ScriptTexts::starting), [this] { controller_.cancel(); }, this);
        sheet_->setWindowTitle(uiText(ScriptTexts::windowTitle));
        sheet_->show();
    } else if (!sheetWanted && sheet_) {
        // sheet_ is null before dismiss() runs, so a nested mirror() does not meet the sheet being
        // dismissed.
        std::exchange(sheet_, nullptr)->dismiss();
    }
}

// Tells the controller first, then lets Qt hide the window.
void ScriptWindow::closeEvent(QCloseEvent* event) {
    controller_.windowWillClose();
    QWidget::closeEvent(event);
}

}  // namespace qv
