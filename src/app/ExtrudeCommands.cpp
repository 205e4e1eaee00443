// Extruding the selected contours: the form, the one edit and what the window shows afterwards.
#include "app/ExtrudeCommands.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "camsetup/OperationCutter.h"
#include "app/DocumentSession.h"
#include "app/EditTrial.h"
#include "cam/CreateOperation.h"
#include "document/DrawingNumber.h"
#include "document/ExtrudeMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/ModelDialogs.h"
#include "platform/Settings.h"
#include "threed/ExtrudeForm.h"
#include "threed/ExtrudeOperation.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// The status template and its values: the feature's name as stored, then its kind and depth, an interface
// text. Each form is written out whole, so that it translates as one text.
std::pair<std::string, std::vector<Loc::Value>> extrudeStatusParts(const ExtrudeFeature& feature, bool withOperation) {
    return {withOperation ? "Wyciągnięcie „%@”: %@ + operacja CAM" : "Wyciągnięcie „%@”: %@",
            {{feature.name}, {feature.kindAndDepth(drawingNumber(feature.depth, 3) + " mm"), false}}};
}

}  // namespace

std::string extrudeStatus(const ExtrudeFeature& feature, bool withOperation) {
    const auto [key, values] = extrudeStatusParts(feature, withOperation);
    return Loc::counted(key, values);
}

std::optional<ExtrudeFeature> extrudeSelection(DocumentSession& session, const ToolLibrary& library,
                                               const std::set<std::string>& selected,
                                               const std::function<void(std::int64_t)>& showFeature) {
    const Project* project = session.project();
    if (!project) return std::nullopt;
    std::vector<std::string> ids, kinds;
    for (const Shape& shape : project->shapes())
        if (selected.contains(shape.id())) {
            ids.push_back(shape.id());
            kinds.push_back(shape.kind());
        }
    if (ids.empty()) {
        session.showError(std::string(ExtrudeForm::emptySelection));
        return std::nullopt;
    }
    const double defaultThickness = defaultStockThickness(session.settings());
    const StockSetup stock = stockSetup(*project, defaultThickness);
    const ToolSnapshot tools = library.snapshot();
    // The whole edit: the stock, the feature and, with a tool, its operation, test-generated unless the
    // trial passed it.
    const auto extrude = [ids, stock, defaultThickness, tools](Project& edited, const ExtrudeRequest& request,
                                                               TrialCheck trial) {
        // A project gets its stock comment with its first extrusion even when the thickness stays.
        if (!(std::fabs(request.thickness - stock.thickness) <= 1e-9) ||
            commentChildren(edited.root(), ExtrudeMarker::stock).empty())
            setStock(edited, request.thickness, stockMargin(edited));
        ExtrudeFeature feature = addExtrude(edited, request.name, request.kind, request.depth, ids);
        if (request.tool)
            requireOperationCutter(edited,
                                   createExtrudeOperation(edited, feature, *request.tool, defaultThickness, tools, 0,
                                                          CAMSettings{}.tabWidth, trial),
                                   tools);
        return feature;
    };
    ExtrudeForm asked(kinds, stock.thickness, endMills(library), ExtrudeForm::storedTool(session.settings()));
    // With an operation the edit is tried on a copy of the document, on the dialog's worker; the values
    // tried are those the dialog returns.
    DialogTrial<ExtrudeRequest> trial(session);
    asked.verify = [&](const ExtrudeRequest& request) {
        return trial.check(std::string(operationTrialProgress), request,
                           [extrude, request](Project& copy, TrialCheck check) { (void)extrude(copy, request, check); });
    };
    const std::optional<ExtrudeForm> form = ask(session.services().dialogs, std::move(asked));
    if (!form) return std::nullopt;
    ExtrudeRequest request;
    try {
        request = form->apply();
    } catch (const std::exception& error) {
        session.showError(error);
        return std::nullopt;
    }

    std::optional<ExtrudeFeature> made;
    const bool kept = trial.commit("Wyciągnięcie", request,
                                   [&](Project& edited, TrialCheck check) { made = extrude(edited, request, check); });
    // The last end mill asked for is remembered even when the edit was refused.
    if (request.tool) {
        try {
            session.settings().setValue(ExtrudeForm::toolSettingKey, request.tool->number);
        } catch (const std::exception& error) {
            session.showError(error);
        }
    }
    if (!kept || !made) return std::nullopt;
    auto [key, values] = extrudeStatusParts(*made, request.tool.has_value());
    session.setStatus(std::move(key), std::move(values));
    if (showFeature) showFeature(made->id);
    return made;
}

bool partWindowAllowed(DocumentSession& session) {
    const Project* project = session.project();
    if (!project) return false;
    if (extrudes(*project).empty()) {
        session.showError("Brak wyciągnięć. Zaznacz zamknięte kontury i użyj Rysowanie → Wyciągnięcie 2.5D…");
        return false;
    }
    return true;
}

}  // namespace qv
