// The credits window: the licences of the software the program uses, in a scrolling text.
#include "shell/CreditsWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/HelpCommands.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

// Builds a modal dialog of fixed size around a plain text and runs it until it is closed.
// showCredits() gets the text, has buildCreditsWindow() lay it out, then blocks in exec() and
// deletes the dialog. A direct caller of buildCreditsWindow() has to show the dialog itself and,
// when it passes no parent, delete it too.
QDialog* buildCreditsWindow(const std::string& text, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("creditsWindow"));
    dialog->setWindowTitle(uiText("Licencje i podziękowania"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(10);

    auto* heading = new QLabel(uiText("Licencje i podziękowania"), dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* view = new QTextEdit(dialog);
    view->setObjectName(QStringLiteral("creditsText"));
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    // Set as plain text, so angle brackets in a licence appear as written instead of being read as
    // markup.
    view->setPlainText(QString::fromStdString(text));
    view->setFixedSize(520, 320);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    view->setFont(font);
    view->document()->setDocumentMargin(6);
    view->moveCursor(QTextCursor::Start);
    layout->addWidget(view);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* close = buttons->addButton(uiText("Zamknij"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Has to come after the last widget is added, because the size hint is worked out from the
    // finished layout.
    dialog->setFixedSize(dialog->sizeHint());
    return dialog;
}

void showCredits(QWidget* parent) {
    QDialog* dialog = buildCreditsWindow(creditsText(creditsParagraphs()), parent);
    dialog->exec();
    // With a parent, the dialog would otherwise live on as its child, one more for each opening.
    delete dialog;
}

}  // namespace qv
