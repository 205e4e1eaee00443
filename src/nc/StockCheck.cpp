// The stock a part's operations run over, checked against their programs.
#include "nc/StockCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "document/StockBox.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

constexpr double eps = 1e-6;

std::string pointText(const V& p) {
    return drawingNumber(p.x) + "; " + drawingNumber(p.y) + "; " + drawingNumber(p.z);
}

}  // namespace

std::int64_t rapidsThroughMaterial(const std::vector<Move>& moves, double top) {
    std::int64_t count = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
        const Move& prev = moves[i - 1];
        const Move& m = moves[i];
        if (m.rapid && (m.p - prev.p).length() > eps && std::max(prev.p.z, m.p.z) < top - eps) ++count;
    }
    return count;
}

StockWarnings stockWarnings(const Project& project, const Operation& operation, const NCProgram& program) {
    StockWarnings found;
    const xmlNode* part = operation.part();
    std::optional<StockBox> box = stockBox(child(part, "Stock"));
    const bool own = box.has_value();
    if (!box) box = stockBox(child(child(project.root(), "MachiningOptions"), "Stock"));
    if (!box) return found;
    if (box->inverted()) {
        const std::string corners = "minimum (" + pointText(box->low) + ") leży powyżej maksimum (" +
                                    pointText(box->high) + ") — nie jest traktowany jako materiał.";
        found.box = own ? "Materiał części „" + attr(part, "Name").value_or("bez nazwy") + "”: " + corners
                        : "Materiał projektu: " + corners;
        return found;
    }
    const double top = box->high.z;
    if (!(top > eps)) return found;
    // Every program travels at its clearance, the highest Z of its rapids: below the top, every traverse
    // (the first one to the start included) runs through the stock.
    double clearance = -std::numeric_limits<double>::infinity();
    for (const Move& m : program.moves)
        if (m.rapid) clearance = std::max(clearance, m.p.z);
    if (std::isfinite(clearance) && clearance < top - eps)
        found.rapids = "Bezpieczne Z " + drawingNumber(clearance) + " leży poniżej wierzchu materiału części (Z " +
                       drawingNumber(top) + ") — szybkie ruchy G0 przejdą przez materiał.";
    else if (const std::int64_t count = rapidsThroughMaterial(program.moves, top); count > 0)
        found.rapids = "Szybkie ruchy G0 w materiale: " + std::to_string(count) +
                       " (poniżej wierzchu materiału części na Z " + drawingNumber(top) + ").";
    return found;
}

std::vector<std::string> stockWarningLines(const Project& project, const std::vector<Operation>& operations,
                                           std::span<const NCProgram> programs) {
    QV_ASSERT(operations.size() == programs.size());
    std::vector<std::string> boxes, rapids;
    for (size_t i = 0; i < operations.size(); ++i) {
        const StockWarnings found = stockWarnings(project, operations[i], programs[i]);
        if (found.box && std::find(boxes.begin(), boxes.end(), *found.box) == boxes.end()) boxes.push_back(*found.box);
        if (found.rapids) rapids.push_back("Operacja " + operations[i].name() + ": " + *found.rapids);
    }
    boxes.insert(boxes.end(), rapids.begin(), rapids.end());
    return boxes;
}

}  // namespace qv
