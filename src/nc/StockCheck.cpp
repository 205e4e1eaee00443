// The stock a part's operations run over, checked against their programs.
#include "nc/StockCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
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
    const xmlNode* partStock = child(part, "Stock");
    const xmlNode* projectStock = child(child(project.root(), "MachiningOptions"), "Stock");
    // Only a name the part has is quoted: an unnamed part is no name of the user's.
    auto named = [&](bool own, const std::string& what) {
        if (!own) return "Materiał projektu: " + what;
        if (const std::optional<std::string> name = attr(part, "Name")) return "Materiał części „" + *name + "”: " + what;
        return "Materiał części bez nazwy: " + what;
    };
    // A box that cannot be read is given all the same: it hides the project's, and nothing is checked
    // against it. The part's own box comes before the project's.
    std::optional<StockBox> box;
    bool own = false;
    for (const bool isPart : {true, false}) {
        const xmlNode* stock = isPart ? partStock : projectStock;
        if (const std::optional<std::string> key = unreadStockCorner(stock)) {
            const std::string unread = "nie można odczytać " + *key + " „" + text(stock, *key) +
                                       "” — potrzebne trzy skończone liczby x,y,z; nie jest traktowany jako materiał.";
            found.box = named(isPart, unread);
            return found;
        }
        if ((box = stockBox(stock))) {
            own = isPart;
            break;
        }
    }
    if (!box) return found;
    if (box->inverted()) {
        const std::string corners = "minimum (" + pointText(box->low) + ") leży powyżej maksimum (" +
                                    pointText(box->high) + ") — nie jest traktowany jako materiał.";
        found.box = named(own, corners);
        return found;
    }
    const double top = box->high.z;
    if (!(top > eps)) return found;
    // Every program travels at its clearance, the highest Z of its rapids: below the top, every traverse
    // (the first one to the start included) runs through the stock; closer above it than G-code keeps two
    // heights apart, the operations themselves would refuse it as no clearance at all.
    double clearance = -std::numeric_limits<double>::infinity();
    for (const Move& m : program.moves)
        if (m.rapid) clearance = std::max(clearance, m.p.z);
    // The warnings name the box whose top they measure from: the part's own stock, or the project's.
    if (std::isfinite(clearance) && clearance < top - eps) {
        const std::string z = drawingNumberPast(clearance, top), stockTop = drawingNumber(top);
        found.rapids = own ? "Bezpieczne Z " + z + " leży poniżej wierzchu materiału części (Z " + stockTop +
                                 ") — szybkie ruchy G0 przejdą przez materiał."
                           : "Bezpieczne Z " + z + " leży poniżej wierzchu materiału projektu (Z " + stockTop +
                                 ") — szybkie ruchy G0 przejdą przez materiał.";
    } else if (std::isfinite(clearance) && !writtenAbove(clearance, top)) {
        const std::string z = drawingNumber(clearance), step = drawingNumber(smallestStep),
                          stockTop = drawingNumberPast(top, clearance);
        found.rapids = own ? "Bezpieczne Z " + z + " leży mniej niż " + step + " mm nad wierzchem materiału części (Z " +
                                 stockTop + ") — szybkie ruchy G0 zahaczą o materiał."
                           : "Bezpieczne Z " + z + " leży mniej niż " + step +
                                 " mm nad wierzchem materiału projektu (Z " + stockTop +
                                 ") — szybkie ruchy G0 zahaczą o materiał.";
    } else if (const std::int64_t count = rapidsThroughMaterial(program.moves, top); count > 0) {
        const std::string rapids = std::to_string(count), stockTop = drawingNumber(top);
        found.rapids = own ? "Szybkie ruchy G0 w materiale: " + rapids + " (poniżej wierzchu materiału części na Z " +
                                 stockTop + ")."
                           : "Szybkie ruchy G0 w materiale: " + rapids + " (poniżej wierzchu materiału projektu na Z " +
                                 stockTop + ").";
    }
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
