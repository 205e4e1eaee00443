// The machine profile dialog: rows of bound fields, side-by-side number fields and the template boxes.
#include "app/gui/MachineProfileDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "nc/MachineProfile.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Builds the form for a machine profile and writes what is typed straight into the model's
// strings, so the fields and boxes made here hold nothing to collect on closing. Number fields and
// template boxes keep a reference to their string, which means the model has to outlive the
// dialog. After construction text flows back from the model into the boxes in two places, the
// default header button and refresh(). row() takes the fields over from the dialog into a holder
// widget, where a recursive search by object name still finds them.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> fields) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* field : fields) layout->addWidget(field);
    layout->addStretch(1);
    return holder;
}

}  // namespace

MachineProfileDialog::MachineProfileDialog(MachineProfileModel& model, QWidget* parent)
    : ModelDialog(model, parent), model_(model) {
    setObjectName(QStringLiteral("machineProfileDialog"));
    auto* information = new QLabel(uiText(MachineProfileModel::information), this);
    information->setWordWrap(true);
    information->setFixedWidth(510);
    // A wrapping label's height depends on its width, so the height for the fixed 510 is asked for
    // and reserved; otherwise the form could squeeze the last lines.
    information->setMinimumHeight(information->heightForWidth(510));
    form()->addRow(information);
    form()->setVerticalSpacing(7);
    form()->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bindText("name", "Nazwa maszyny:", model.name)->setFixedWidth(220);
    bindChoice("controller", "Sterownik:", model.controller);
    form()->addRow(uiText("Pole robocze X / Y / Z mm:"),
                   row(this, {numberField("travelX", model.travelX), numberField("travelY", model.travelY),
                              numberField("travelZ", model.travelZ)}));
    form()->addRow(uiText("Maks. obroty / posuw mm/min:"),
                   row(this, {numberField("maxRPM", model.maxRPM), numberField("maxFeed", model.maxFeed)}));
    form()->addRow(uiText("Bezpieczne Z mm:"), row(this, {numberField("safeZ", model.safeZ)}));
    bindChoice("toolChange", "Zmiana narzędzia:", model.toolChange);
    form()->addRow(uiText("Rozpędzanie wrzeciona s:"), row(this, {numberField("spinUp", model.spinUp)}));
    bindChoice("dwellUnit", "Jednostka G4 P:", model.dwellUnit);
    bindChoice("units", "Jednostki G-kodu:", model.units);
    header_ = templateBox("header", model.header);
    form()->addRow(uiText("Nagłówek:"), header_);
    footer_ = templateBox("footer", model.footer);
    form()->addRow(uiText("Stopka:"), footer_);

    // The button box comes from ModelDialog and is used without a null test, so the base
    // constructor must already have made it.
    auto* buttons = findChild<QDialogButtonBox*>();
    if (auto* save = findChild<QPushButton*>(QStringLiteral("dialogApply"))) save->setText(uiText("Zapisz"));
    QPushButton* defaults = buttons->addButton(uiText("Domyślny nagłówek"), QDialogButtonBox::ActionRole);
    defaults->setObjectName(QStringLiteral("defaultHeader"));
    // An ActionRole button does not close a dialog by itself, hence the accept() at the end. It
    // comes last so that both boxes already show the reset templates.
    connect(defaults, &QPushButton::clicked, this, [this] {
        model_.resetTemplates();
        header_->setPlainText(QString::fromStdString(model_.header));
        footer_->setPlainText(QString::fromStdString(model_.footer));
        accept();
    });
    setMinimumWidth(540);
}

QLineEdit* MachineProfileDialog::numberField(const char* key, std::string& value) {
    auto* field = new QLineEdit(QString::fromStdString(value), this);
    field->setObjectName(QStringLiteral("field_") + QString::fromLatin1(key));
    field->setFixedWidth(90);
    // textEdited fires for typing and not for setText. The text is stored as typed, with no number
    // check at this point.
    connect(field, &QLineEdit::textEdited, this, [&value](const QString& text) { value = text.toStdString(); });
    return field;
}

QPlainTextEdit* MachineProfileDialog::templateBox(const char* key, std::string& value) {
    auto* box = new QPlainTextEdit(QString::fromStdString(value), this);
    box->setObjectName(QStringLiteral("field_") + QString::fromLatin1(key));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    box->setFont(mono);
    // Lines are G-code blocks: they never wrap. The box is as wide as the longest line of every controller's
    // default header and of the footer, and tall enough to show a default header whole.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(mono);
    int widest = 0;
    int lines = 1;
    // A trailing line break counts as a row: "G21\nG90\n" splits into three, the last one empty,
    // and gives a height of four line spacings plus the margins.
    const auto measure = [&](std::string_view text) {
        const QStringList rows = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('\n');
        lines = std::max(lines, static_cast<int>(rows.size()));
        for (const QString& line : rows) widest = std::max(widest, metrics.horizontalAdvance(line));
    };
    for (const Controller controller : Controller::allCases()) {
        measure(controller.header());
        measure(controller.footer());
    }
    // Frame and document margin count on both sides, the margin rounded up because it is
    // fractional: a frame of 1 and a margin of 4 give 10.
    const int inner = 2 * (box->frameWidth() + static_cast<int>(std::ceil(box->document()->documentMargin())));
    const int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    box->setFixedSize(std::max(300, widest + inner + scrollBar + metrics.averageCharWidth()),
                      (lines + 1) * metrics.lineSpacing() + inner);
    // This fires for setPlainText as well, so refilling a box from the model writes the same text
    // back into the model.
    connect(box, &QPlainTextEdit::textChanged, this, [box, &value] { value = box->toPlainText().toStdString(); });
    return box;
}

// header_ is tested because it stays null until the constructor has built the box, after the
// choices above it are bound.
void MachineProfileDialog::refresh() {
    ModelDialog::refresh();
    if (header_ && model_.followController()) header_->setPlainText(QString::fromStdString(model_.header));
}

}  // namespace qv
