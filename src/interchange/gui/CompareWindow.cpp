// The round-trip comparison window.
#include "interchange/gui/CompareWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// The report translated line by line: a line's status column ("OK      ", "UWAGA   ", or blank, eight
// characters wide) and its message translate apart, the column keeping its width.
QString reportText(const std::string& text, const std::vector<std::string>& names) {
    constexpr qsizetype column = 8;
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (line.size() > column && line[column - 1] == QLatin1Char(' ')) {
            const QString status = line.left(column).trimmed();
            const QString shown = status.isEmpty() ? QString() : uiText(status.toStdString());
            lines << shown.leftJustified(column - 1) + QLatin1Char(' ') +
                         uiText(line.mid(column).toStdString(), names);
        } else {
            lines << uiText(line.toStdString(), names);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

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
    report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    report_->setPlainText(reportText(text, names));
    layout->addWidget(report_);
}

}  // namespace qv
