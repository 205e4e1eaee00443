// The placement forms of the 3D imports as Qt dialogs over their models: the STL import ("Importuj") and
// the picture relief ("Utwórz").
#pragma once

#include "app/ModelImport.h"
#include "camsetup/gui/SetupDialogs.h"

namespace qv {

class STLImportDialog final : public SetupDialog {
    Q_OBJECT
public:
    STLImportDialog(STLImportForm& model, QWidget* parent);
};

class ReliefImageDialog final : public SetupDialog {
    Q_OBJECT
public:
    ReliefImageDialog(ReliefImageForm& model, QWidget* parent);
};

}  // namespace qv
