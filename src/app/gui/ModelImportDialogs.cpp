// The STL and picture relief placement dialogs.
#include "app/gui/ModelImportDialogs.h"

#include <QComboBox>
#include <QLineEdit>

namespace qv {

namespace {

// Every number field of the two forms has this width.
constexpr int importFieldWidth = 70;

}  // namespace

// Builds the two placement forms row by row with the helpers of SetupDialog. Each row names its
// control and hands over the model member it edits, so the dialogs have no fields of their own.
// The constructors run once over a model owned by the caller, and the base class receives its
// informative text and the button title.
STLImportDialog::STLImportDialog(STLImportForm& model, QWidget* parent)
    : SetupDialog(model, parent, model.informative(), "Importuj") {
    setObjectName(QStringLiteral("stlImportDialog"));
    choice("units", "Jednostki pliku:", model.units);
    choice("up", "Oś modelu do góry:", model.up);
    choice("face", "Spód na stole:", model.face);
    pair("Pochyl wokół X / Y °:", "tiltX", model.tiltX, "tiltY", model.tiltY, importFieldWidth);
    // Single fields get their width through the returned control, while pair() takes the same
    // width as its last argument.
    text("scale", "Dodatkowa skala %:", model.scale)->setFixedWidth(importFieldWidth);
    pair("Lewy dolny róg X / Y:", "x", model.x, "y", model.y, importFieldWidth);
    text("top", "Wierzch modelu Z (≤ 0):", model.top)->setFixedWidth(importFieldWidth);
    text("cell", "Siatka mm (0 = auto):", model.cell)->setFixedWidth(importFieldWidth);
    // Only a lower bound: the dialog may still grow when its labels need more room.
    setMinimumWidth(520);
}

// Follows the scheme of the STL form, with a toggle for the direction of the relief.
ReliefImageDialog::ReliefImageDialog(ReliefImageForm& model, QWidget* parent)
    : SetupDialog(model, parent, model.informative(), "Utwórz") {
    setObjectName(QStringLiteral("reliefImageDialog"));
    text("width", "Szerokość mm:", model.width)->setFixedWidth(importFieldWidth);
    text("depth", "Głębokość mm:", model.depth)->setFixedWidth(importFieldWidth);
    bindToggle("raised", "Jasne = wysoko (wypukła); wyłącz dla wklęsłej", model.raised);
    text("smooth", "Wygładzanie (0–10):", model.smooth)->setFixedWidth(importFieldWidth);
    pair("Lewy dolny róg X / Y:", "x", model.x, "y", model.y, importFieldWidth);
    text("top", "Wierzch Z (≤ 0):", model.top)->setFixedWidth(importFieldWidth);
    setMinimumWidth(440);
}

}  // namespace qv
