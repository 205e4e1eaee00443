// "Wyciągnięcie 2.5D": the Qt dialog over ExtrudeForm, the message and explanation above a form of name,
// kind, depth, thickness, the operation switch and the end mill, with the buttons "Wyciągnij" and "Anuluj".
#pragma once

#include "platform/qt/ModelDialog.h"
#include "threed/ExtrudeForm.h"

namespace qv {

class ExtrudeDialog final : public ModelDialog {
    Q_OBJECT
public:
    ExtrudeDialog(ExtrudeForm& model, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace qv
