// The System tree's content.
#include "workspace/SystemTree.h"

#include <cmath>

#include "app/DocumentSession.h"
#include "canvas/CanvasState.h"
#include "document/DrawingNumber.h"
#include "nc/SimulationSettings.h"
#include "platform/Settings.h"

namespace qv {

// Builds the outline of working settings in two steps: systemTreeInputs copies the values out of
// the session, its settings and the canvas, and systemTreeRoots turns them into titled nodes. The
// second step reads only its inputs, so equal inputs give equal trees, and a later change in the
// settings shows only after both steps run again.
std::vector<SystemTreeItem> systemTreeRoots(const SystemTreeInputs& inputs) {
    auto state = [](bool on) { return std::string(on ? "tak" : "nie"); };
    std::vector<SystemTreeItem> roots;

    SystemTreeItem libraries{"Biblioteki stylów CAM", "books.vertical", {}};
    for (const std::string& name : inputs.libraryNames) libraries.children.push_back({name, "paintpalette", {}});
    // The hint takes the place of the missing libraries, so this root has at least one child. It
    // must be added before the move below empties `libraries`.
    if (libraries.children.empty())
        libraries.children.push_back({"Brak — Obróbka skrawaniem → Importuj folder stylów", "info.circle", {}});
    roots.push_back(std::move(libraries));

    roots.push_back({"Postprocesory", "cpu", {{"Mach3 · mm · G54 (wbudowany)", "checkmark.seal", {}}}});
    roots.push_back({"Źródło parametrów CAM: " + inputs.camSourceLabel, "slider.horizontal.3", {}});
    roots.push_back({"Rysowanie",
                     "pencil.and.ruler",
                     {{"Krok siatki: " + drawingNumber(inputs.gridStep) + " mm", "grid", {}},
                      {"Przyciąganie do siatki: " + state(inputs.gridSnap), "dot.squareshape", {}},
                      {"Przyciąganie do punktów: " + state(inputs.pointSnap), "smallcircle.filled.circle", {}}}});
    roots.push_back({"Nawigacja",
                     "move.3d",
                     {{"Styl: ViewCube, orbita, pasek nawigacji", "cube", {}},
                      {"Odwrócony zoom kółkiem: " + state(inputs.reverseWheelZoom), "computermouse", {}}}});
    // The isfinite test also turns NaN and infinity into 10, which the sign test alone would not
    // do for infinity; 3.5 stays 3.5.
    const double thickness =
        inputs.simThickness && std::isfinite(*inputs.simThickness) && *inputs.simThickness > 0 ? *inputs.simThickness : 10;
    roots.push_back({"Symulacja 3D: grubość " + drawingNumber(thickness) + " mm", "cube.transparent", {}});
    return roots;
}

SystemTreeInputs systemTreeInputs(DocumentSession& session, const CanvasState& canvas) {
    SystemTreeInputs inputs;
    inputs.libraryNames = session.camEnvironment().libraryNames();
    inputs.camSourceLabel = session.camSourceLabel();
    inputs.gridStep = canvas.gridStep;
    inputs.gridSnap = canvas.gridSnap;
    inputs.pointSnap = canvas.pointSnap;
    // A setting that was not stored counts as off.
    inputs.reverseWheelZoom = session.settings().boolean("nav.reverseWheelZoom").value_or(false);
    // An absent value stays absent here; systemTreeRoots supplies the default.
    inputs.simThickness = session.settings().number(SimulationSettings::thicknessKey);
    return inputs;
}

}  // namespace qv
