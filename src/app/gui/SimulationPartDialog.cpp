// The question which CAM part the stock simulation runs.
#include "app/gui/SimulationPartDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/LocTranslator.h"

namespace qv {

// Asks for one part by placing a bold question, an explanation and a pop-up bound to the model's
// part in the form of ModelDialog.
SimulationPartDialog::SimulationPartDialog(SimulationPartModel& model, QWidget* parent) : ModelDialog(model, parent) {
    setObjectName(QStringLiteral("simulationPartDialog"));
    auto* message = new QLabel(uiText(SimulationPartModel::message), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    form()->addRow(message);
    auto* informative = new QLabel(uiText(SimulationPartModel::informative), this);
    informative->setWordWrap(true);
    informative->setFixedWidth(360);
    // A wrapped label can be given too little height by the layout; this reserves what the text
    // needs at 360 pixels.
    informative->setMinimumHeight(informative->heightForWidth(360));
    form()->addRow(informative);
    QComboBox* parts = bindChoice("part", "", model.part);
    parts->setFixedSize(360, 28);
    // The button belongs to the base class and is found by object name; without a match its title
    // stays.
    if (auto* apply = findChild<QPushButton*>(QStringLiteral("dialogApply"))) apply->setText(uiText("Symuluj"));
}

}  // namespace qv
