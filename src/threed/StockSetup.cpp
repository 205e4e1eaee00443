// The stock setup stored as the root comment "Quorvane.Stock.v1 thickness=…;margin=…".
#include "threed/StockSetup.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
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

constexpr std::string_view stockRangeMessage = "Grubość materiału: od 0 do 1000 mm, margines ≥ 0.";

constexpr std::string_view repeatedStockMessage =
    "Więcej niż jeden zapis materiału (Quorvane.Stock.v1). Popraw lub usuń zbędny zapis w pliku projektu.";

std::vector<xmlNode*> stockComments(const Project& project) {
    return commentChildren(project.root(), ExtrudeMarker::stock);
}

// The first stock comment's values; none without a comment.
std::optional<StockSetup> storedStock(const Project& project) {
    const std::vector<xmlNode*> comments = stockComments(project);
    if (comments.empty()) return std::nullopt;
    const auto fields = Model3DMarker::fields(commentText(comments.front()).substr(ExtrudeMarker::stock.size()));
    StockSetup stock;
    Model3DMarker::FieldNumbers numbers(fields, ExtrudeMarker::stock, stockKeys());
    numbers.number("thickness", stock.thickness);
    numbers.number("margin", stock.margin);
    // A value that reads but lies outside what setStock takes is refused by its key.
    const std::pair<const char*, bool> inRange[] = {{"thickness", stockThicknessRange.contains(stock.thickness)},
                                                    {"margin", stockMarginRange.contains(stock.margin)}};
    if (numbers.unread().empty())
        for (const auto& [key, ok] : inRange)
            if (!ok)
                numbers.refuse(key, Model3DMarker::fieldRefusal(ExtrudeMarker::stock, key, *numbers.text(key),
                                                                stockRangeMessage));
    stock.unread = numbers.unread();
    if (comments.size() > 1)
        for (const char* key : {"margin", "thickness"})
            stock.unread.insert(stock.unread.begin(), {key, std::string(repeatedStockMessage)});
    return stock;
}

}  // namespace

const std::vector<std::string>& stockKeys() {
    static const std::vector<std::string> keys = {"thickness", "margin"};
    return keys;
}

std::string stockComment(double thickness, double margin) {
    const double values[] = {thickness, margin};
    std::string text(ExtrudeMarker::stock);
    for (size_t i = 0; i < stockKeys().size(); ++i)
        text += (i ? ";" : "") + stockKeys()[i] + "=" + ncNumber(values[i]);
    return text;
}

double defaultStockThickness(const Settings& settings) {
    const std::optional<double> setting = settings.number(simThicknessKey);
    return setting && *setting > 0 ? *setting : unsetStockThickness;
}

StockSetup stockSetup(const Project& project, double defaultThickness) {
    return storedStock(project).value_or(StockSetup{defaultThickness, 5});
}

StockSetup usedStock(const Project& project, double defaultThickness) {
    StockSetup stock = stockSetup(project, defaultThickness);
    if (!stock.unread.empty()) throw CAMError(stock.unread.front().message);
    return stock;
}

double stockMargin(const Project& project) {
    const StockSetup stock = stockSetup(project, unsetStockThickness);
    for (const Model3DMarker::UnreadField& field : stock.unread)
        if (field.key == "margin") throw CAMError(field.message);
    return stock.margin;
}

void setStock(Project& project, double thickness, double margin) {
    if (!stockThicknessRange.contains(thickness) || !stockMarginRange.contains(margin))
        throw CAMError(std::string(stockRangeMessage));
    // The operations that follow the thickness are brought up to date below: a feature whose stored
    // depth did not read refuses the change before anything is written.
    const std::vector<ExtrudeFeature> features = extrudes(project);
    for (const ExtrudeFeature& feature : features)
        if (feature.kind != "cut" && !feature.unread.empty()) throw CAMError(feature.unread);
    // A through cut and an outline go through the stock: their holding tabs must stay lower than the new
    // cut is deep, as when the operation was made.
    for (const ExtrudeFeature& feature : features) checkExtrudeTabs(project, feature, thickness);
    const std::string text = stockComment(thickness, margin);
    QV_ASSERT(Model3DMarker::commentSafe(text));
    XmlNodePtr comment = newComment(project.xml(), text);
    for (xmlNode* old : stockComments(project)) project.detach(old);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
    // The comment just written gives the thickness; the default is never read.
    for (const ExtrudeFeature& feature : features)
        if (feature.kind != "cut") updateExtrudeOperation(project, feature, thickness);
}

}  // namespace qv
