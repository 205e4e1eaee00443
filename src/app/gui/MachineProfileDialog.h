// "Maszyna i postprocesor": the Qt dialog over MachineProfileModel, eleven rows of fields, the header and
// footer boxes, and the buttons "Zapisz", "Anuluj" and "Domyślny nagłówek".
#pragma once

#include "app/MachineProfileModel.h"
#include "platform/qt/ModelDialog.h"

class QPlainTextEdit;

namespace qv {

class MachineProfileDialog final : public ModelDialog {
    Q_OBJECT
public:
    MachineProfileDialog(MachineProfileModel& model, QWidget* parent);

protected:
    // The header box follows a change of controller while it holds the previous default.
    void refresh() override;

private:
    QLineEdit* numberField(const char* key, std::string& value);
    QPlainTextEdit* templateBox(const char* key, std::string& value);

    MachineProfileModel& model_;
    QPlainTextEdit* header_ = nullptr;
    QPlainTextEdit* footer_ = nullptr;
};

}  // namespace qv
