// The stock setup stored as the root comment "Quorvane.Stock.v1 thickness=…;margin=…".
#include "threed/StockSetup.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/ExtrudeMarker.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/Settings.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"

namespace qv {

namespace {

std::vector<xmlNode*> stockComments(const Project& project) {
    return commentChildren(project.root(), ExtrudeMarker::stock);
}

// A finite number field; the fallback when absent or unreadable.
double numberField(const std::map<std::string, std::string>& fields, const std::string& key, double fallback) {
    auto it = fields.find(key);
    if (it == fields.end()) return fallback;
    auto value = parseDouble(it->second);
    return value && std::isfinite(*value) ? *value : fallback;
}

}  // namespace

StockSetup stockSetup(const Project& project) {
    const std::vector<xmlNode*> comments = stockComments(project);
    if (!comments.empty()) {
        const auto fields = Model3DMarker::fields(commentText(comments.front()).substr(ExtrudeMarker::stock.size()));
        return {numberField(fields, "thickness", 10), numberField(fields, "margin", 5)};
    }
    const std::optional<double> setting = Settings::shared().number(simThicknessKey);
    return {setting && *setting > 0 ? *setting : 10.0, 5};
}

void setStock(Project& project, double thickness, double margin) {
    if (!(std::isfinite(thickness) && thickness > 0 && thickness < 1000 && std::isfinite(margin) && margin >= 0 &&
          margin < 1000))
        throw CAMError("Grubość materiału: od 0 do 1000 mm, margines ≥ 0.");
    const std::string text =
        std::string(ExtrudeMarker::stock) + "thickness=" + ncNumber(thickness) + ";margin=" + ncNumber(margin);
    QV_ASSERT(Model3DMarker::commentSafe(text));
    for (xmlNode* comment : stockComments(project)) project.detach(comment);
    xmlNode* comment = xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str()));
    QV_ASSERT(comment);
    xmlAddChild(project.root(), comment);
    project.setChanged(true);
    for (const ExtrudeFeature& feature : extrudes(project))
        if (feature.kind != "cut") updateExtrudeOperation(project, feature);
}

}  // namespace qv
