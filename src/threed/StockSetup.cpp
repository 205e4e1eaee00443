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
double stockNumber(const std::map<std::string, std::string>& fields, const std::string& key, double fallback) {
    auto it = fields.find(key);
    if (it == fields.end()) return fallback;
    auto value = parseDouble(it->second);
    return value && std::isfinite(*value) ? *value : fallback;
}

// The first stock comment's values; none without a comment.
std::optional<StockSetup> storedStock(const Project& project) {
    const std::vector<xmlNode*> comments = stockComments(project);
    if (comments.empty()) return std::nullopt;
    const auto fields = Model3DMarker::fields(commentText(comments.front()).substr(ExtrudeMarker::stock.size()));
    return StockSetup{stockNumber(fields, "thickness", 10), stockNumber(fields, "margin", 5)};
}

}  // namespace

double defaultStockThickness(const Settings& settings) {
    const std::optional<double> setting = settings.number(simThicknessKey);
    return setting && *setting > 0 ? *setting : unsetStockThickness;
}

StockSetup stockSetup(const Project& project, double defaultThickness) {
    return storedStock(project).value_or(StockSetup{defaultThickness, 5});
}

double stockMargin(const Project& project) { return storedStock(project).value_or(StockSetup{}).margin; }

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
    // The comment just written gives the thickness; the default is never read.
    for (const ExtrudeFeature& feature : extrudes(project))
        if (feature.kind != "cut") updateExtrudeOperation(project, feature, thickness);
}

}  // namespace qv
