// Round-trip reports, the Hausdorff distance and the comparison of two projects.
#include "interchange/RoundTrip.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "document/DimensionMarker.h"
#include "document/DrawingNumber.h"
#include "document/IDOrder.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

void RoundTripReport::ok(std::string_view text) { lines.push_back("OK      " + std::string(text)); }

void RoundTripReport::warn(std::string_view text) {
    lines.push_back("UWAGA   " + std::string(text));
    ++problems;
}

void RoundTripReport::info(std::string_view text) { lines.push_back("        " + std::string(text)); }

std::string RoundTripReport::text() const {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

namespace RoundTrip {

namespace {

struct Cell {
    long long x, y;
    bool operator==(const Cell&) const = default;
};

struct CellHash {
    size_t operator()(const Cell& c) const {
        return static_cast<size_t>(static_cast<unsigned long long>(c.x) * 0x9E3779B97F4A7C15ULL ^
                                   static_cast<unsigned long long>(c.y));
    }
};

// The 1 mm cell of a coordinate pair; none beyond the range of the cell keys.
std::optional<Cell> cellOf(const V& p) {
    const double x = std::floor(p.x), y = std::floor(p.y);
    if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return std::nullopt;
    return Cell{static_cast<long long>(x), static_cast<long long>(y)};
}

bool finiteXY(const V& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The largest, over the points of p, of the XY distance to the nearest point of q (q not empty).
// Distances are compared squared and the square root is taken once per point.
double directed(const std::vector<V>& p, const std::vector<V>& q) {
    std::unordered_map<Cell, std::vector<std::pair<double, double>>, CellHash> grid;
    for (const V& point : q)
        if (auto cell = cellOf(point)) grid[*cell].emplace_back(point.x, point.y);
    double worst = 0;
    for (const V& point : p) {
        double best = INFINITY;  // squared
        double bound = 8;
        auto measure = [&](double x, double y) {
            const double dx = point.x - x, dy = point.y - y;
            best = std::min(best, dx * dx + dy * dy);
        };
        if (auto cell = cellOf(point)) {
            for (long long r = 0; r <= 8; ++r) {
                const double within = static_cast<double>(r - 1);
                if (std::isfinite(best) && r >= 1 && best <= within * within) {
                    bound = within;
                    break;
                }
                auto visit = [&](long long i, long long j) {
                    auto found = grid.find(Cell{cell->x + i, cell->y + j});
                    if (found == grid.end()) return;
                    for (const auto& [x, y] : found->second) measure(x, y);
                };
                if (r == 0) {
                    visit(0, 0);
                    continue;
                }
                for (long long i = -r; i <= r; ++i) {
                    visit(i, -r);
                    visit(i, r);
                }
                for (long long j = -r + 1; j <= r - 1; ++j) {
                    visit(-r, j);
                    visit(r, j);
                }
            }
        }
        if (best > bound * bound)
            for (const V& other : q) measure(other.x, other.y);
        worst = std::max(worst, std::sqrt(best));
    }
    return worst;
}

std::string joinedIDs(std::vector<std::string> ids, size_t limit) {
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return numericIDOrder(a, b); });
    if (ids.size() > limit) ids.resize(limit);
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + ids[i];
    return out;
}

std::set<std::string> layerNames(const Project& project) {
    std::set<std::string> names;
    if (const xmlNode* layers = child(project.root(), "layers"))
        for (const xmlNode* layer : elements(layers))
            if (auto name = attr(layer, "name")) names.insert(*name);
    return names;
}

size_t markers(const Project& project) {
    size_t count = 0;
    for (const Shape& shape : project.shapes()) count += commentChildren(shape.node(), dimensionPrefix).size();
    return count;
}

std::string joinedPlain(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? std::string(separator) : "") + items[i];
    return out;
}

bool differs(const std::string& a, const std::string& b) {
    const auto x = parseDouble(a), y = parseDouble(b);
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) return std::fabs(*x - *y) >= 1e-9;
    return a != b;
}

const Operation* partner(const Operation& a, const Project& b) {
    const std::string name = a.name();
    for (const Operation& candidate : b.operations())
        if (candidate.name() == name) return &candidate;
    const std::vector<std::string> refs = a.refs();
    const std::set<std::string> refSet(refs.begin(), refs.end());
    for (const Operation& candidate : b.operations()) {
        const std::vector<std::string> other = candidate.refs();
        if (candidate.kind() == a.kind() && std::set<std::string>(other.begin(), other.end()) == refSet) return &candidate;
    }
    return nullptr;
}

std::vector<std::string> operationDifferences(const Operation& a, const Operation& b) {
    std::vector<std::string> out;
    if (a.kind() != b.kind()) out.push_back("typ " + a.kind() + "→" + b.kind());
    const std::vector<std::string> refsA = a.refs(), refsB = b.refs();
    if (std::set<std::string>(refsA.begin(), refsA.end()) != std::set<std::string>(refsB.begin(), refsB.end()))
        out.push_back("obiekty " + joinedPlain(refsA, ",") + "→" + joinedPlain(refsB, ","));
    static const char* const keys[] = {"TargetDepth",   "DepthIncrement", "ToolDiameter",   "ToolNumber",
                                       "ToolProfile",   "CutFeedrate",    "PlungeFeedrate", "SpindleSpeed",
                                       "InsideOutside", "CutWidth",       "FinishStepover", "CornerOvercut",
                                       "DrillingMethod", "PeckDistance",  "StepOver"};
    for (const char* key : keys) {
        const std::string tA = text(a.node(), key), tB = text(b.node(), key);
        if (tA.empty() || !differs(tA, tB)) continue;
        out.push_back(std::string(key) + ": " + tA + "→" + (tB.empty() ? "(brak)" : tB));
    }
    for (const char* move : {"LeadInMove", "LeadOutMove"}) {
        const xmlNode* moveA = child(a.node(), move);
        if (!moveA) continue;
        const xmlNode* moveB = child(b.node(), move);
        const std::string vA = text(moveA, "LeadInType");
        const std::string vB = moveB ? text(moveB, "LeadInType") : "(brak)";
        if (vA != vB) out.push_back(std::string(move) + ": " + vA + "→" + vB);
    }
    if (const xmlNode* tabsA = child(a.node(), "HoldingTabs")) {
        const xmlNode* tabsB = child(b.node(), "HoldingTabs");
        const std::string vA = text(tabsA, "TabMethod");
        const std::string vB = tabsB ? text(tabsB, "TabMethod") : "";
        if (vA != vB) out.push_back("mostki " + vA + "→" + (tabsB ? vB : "(brak)"));
    }
    return out;
}

}  // namespace

double hausdorff(const std::vector<V>& p, const std::vector<V>& q) {
    // Points without finite coordinates have no place in the plane and are left out.
    std::vector<V> a, b;
    std::copy_if(p.begin(), p.end(), std::back_inserter(a), finiteXY);
    std::copy_if(q.begin(), q.end(), std::back_inserter(b), finiteXY);
    if (a.empty() && b.empty()) return 0;
    if (a.empty() || b.empty()) return INFINITY;
    return std::max(directed(a, b), directed(b, a));
}

RoundTripReport compareProjects(const Project& a, const Project& b) {
    RoundTripReport report;

    // 1. Objects and their ids.
    const std::vector<std::string> idsA = a.shapeIDs(), idsB = b.shapeIDs();
    const std::set<std::string> setA(idsA.begin(), idsA.end()), setB(idsB.begin(), idsB.end());
    if (setA == setB) {
        report.ok("Obiekty: " + std::to_string(setA.size()) + ", te same identyfikatory");
    } else {
        std::vector<std::string> missing, added;
        std::set_difference(setA.begin(), setA.end(), setB.begin(), setB.end(), std::back_inserter(missing));
        std::set_difference(setB.begin(), setB.end(), setA.begin(), setA.end(), std::back_inserter(added));
        report.warn("Obiekty: " + std::to_string(setA.size()) + " → " + std::to_string(setB.size()) + "; brakuje: " +
                    joinedIDs(missing, 12) + "; nowe: " + joinedIDs(added, 12));
    }

    // 2. Geometry and kinds of the objects in both.
    int differing = 0;
    double largest = 0;
    std::string largestID;
    for (const Shape& shapeA : a.shapes()) {
        const Shape* shapeB = b.shape(shapeA.id());
        if (!shapeB) continue;
        const std::vector<V> pointsA = shapeA.sampled(), pointsB = shapeB->sampled();
        if (pointsA.empty() || pointsB.empty()) continue;
        const double d = hausdorff(pointsA, pointsB);
        if (d > 0.001) {
            ++differing;
            if (d > largest) {
                largest = d;
                largestID = shapeA.id();
            }
        }
        if (shapeA.kind() != shapeB->kind())
            report.warn("#" + shapeA.id() + ": typ " + shapeA.kind() + " → " + shapeB->kind());
    }
    // 3.
    if (differing > 0) {
        report.warn("Geometria: " + std::to_string(differing) + " obiektów różni się; największa odchyłka " +
                    drawingNumber(largest) + " mm (#" + largestID + ")");
    } else {
        report.ok("Geometria zgodna (odchyłka ≤ 0,001 mm)");
    }

    // 4. Layers.
    const std::set<std::string> layersA = layerNames(a), layersB = layerNames(b);
    if (layersA == layersB) {
        report.ok("Warstwy: " + std::to_string(layersA.size()));
    } else {
        std::vector<std::string> either;
        std::set_symmetric_difference(layersA.begin(), layersA.end(), layersB.begin(), layersB.end(),
                                      std::back_inserter(either));
        report.warn("Warstwy różne: " + joinedPlain(either, ", "));
    }

    // 5. Dimension and constraint comments.
    const size_t markersA = markers(a), markersB = markers(b);
    if (markersA == 0) {
        report.info("Brak wymiarów/więzów Quorvane w oryginale");
    } else if (markersB == markersA) {
        report.ok("Wymiary i więzy Quorvane (komentarze): " + std::to_string(markersA) + " zachowane");
    } else {
        report.warn("Wymiary i więzy Quorvane: " + std::to_string(markersA) + " → " + std::to_string(markersB) +
                    ". CamBam ich nie przechowuje — geometria zostaje, ale po powrocie trzeba je dodać ponownie.");
    }

    // 6. Operations.
    report.info("Operacje: " + std::to_string(a.operations().size()) + " → " + std::to_string(b.operations().size()));
    for (const Operation& operation : a.operations()) {
        const std::string name = operation.name();
        const Operation* other = partner(operation, b);
        if (!other) {
            report.warn("Brak operacji „" + name + "”");
            continue;
        }
        const std::vector<std::string> differences = operationDifferences(operation, *other);
        if (differences.empty()) {
            report.ok("„" + name + "”: parametry zgodne");
        } else {
            report.warn("„" + name + "”: " + joinedPlain(differences, "; "));
        }
    }
    return report;
}

}  // namespace RoundTrip

}  // namespace qv
