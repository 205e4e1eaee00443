// The round-trip comparison window.
#include "interchange/gui/CompareWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "interchange/RoundTrip.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

// Builds a top-level window of its own, even when a parent is given, because of the Qt::Window
// flag. The same names go to uiText for the title and to RoundTrip::shownReport for the body, so
// both treat them alike, and the text is set once, here.
CompareWindow::CompareWindow(const std::string& title, const std::string& text, const std::vector<std::string>& names,
                             QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(uiText(title, names));
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    report_ = new QPlainTextEdit(this);
    report_->setObjectName(QStringLiteral("compareReport"));
    report_->setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    font.setWeight(QFont::Normal);
    report_->setFont(font);
    report_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines wrap at the widget's width, so nothing runs past the right edge for this bar to reach.
    report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    report_->setPlainText(QString::fromStdString(RoundTrip::shownReport(text, names)));
    layout->addWidget(report_);
}

}  // namespace qv
