// "Którą część symulować?": the Qt dialog over SimulationPartModel, the explanation and one pop-up of
// parts, with the buttons "Symuluj" and "Anuluj".
#pragma once

#include "app/StockCommands.h"
#include "platform/qt/ModelDialog.h"

namespace qv {

class SimulationPartDialog final : public ModelDialog {
    Q_OBJECT
public:
    SimulationPartDialog(SimulationPartModel& model, QWidget* parent);
};

}  // namespace qv
