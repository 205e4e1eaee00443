// Round-trip reports, the Hausdorff distance and the comparison of two projects.
#include "interchange/RoundTrip.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/DimensionMarker.h"
#include "document/DrawingNumber.h"
#include "document/IDOrder.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Xml.h"
#include "platform/Graphemes.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"

namespace qv {

namespace {

// The width of a report line's mark column ("OK", "UWAGA" or blank, padded with spaces).
constexpr size_t markColumn = 8;

// A report line: the mark in its column, then the text kept on the line (oneLine), so that a name from either
// file never starts a line of its own.
std::string reportLine(std::string_view mark, std::string_view text) {
    std::string line(mark);
    line.resize(markColumn, ' ');
    return line + oneLine(text);
}

}  // namespace

void RoundTripReport::ok(std::string_view text) { lines.push_back(reportLine("OK", text)); }

void RoundTripReport::warn(std::string_view text) {
    lines.push_back(reportLine("UWAGA", text));
    ++problems;
}

void RoundTripReport::info(std::string_view text) { lines.push_back(reportLine("", text)); }

std::string RoundTripReport::text() const {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

namespace RoundTrip {

std::string shownReport(std::string_view text, const std::vector<std::string>& names) {
    std::string out;
    const std::vector<std::string_view> lines = splitLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (k > 0) out += '\n';
        if (line.size() > markColumn && line[markColumn - 1] == ' ') {
            const std::string_view status = trimWhitespace(line.substr(0, markColumn));
            std::string shown = status.empty() ? std::string() : Loc::t(status);
            for (size_t width = Graphemes::count(shown, markColumn); width < markColumn - 1; ++width) shown += ' ';
            out += shown + ' ' + Loc::t(line.substr(markColumn), names);
        } else {
            out += Loc::t(line, names);
        }
    }
    return out;
}

namespace {

bool finiteXY(const V& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

using Point = std::pair<double, double>;

// The points of a list in a two-dimensional tree (median splits across the longer side of each part's
// box, stored in place) for nearest-point questions in about logarithmic time. Equal points are kept
// once, so that no pile of them is searched through point by point.
class PointTree {
public:
    explicit PointTree(std::vector<Point> points) : points_(std::move(points)) {
        std::sort(points_.begin(), points_.end());
        points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
        acrossX_.resize(points_.size());
        boxes_.resize(points_.size());
        build(0, points_.size());
    }

    // The squared distance from (x, y) to the nearest point; the search stops early, with some squared
    // distance of at most enough, once a point that near is found.
    double nearest(double x, double y, double enough) const {
        double best = INFINITY;
        search(0, points_.size(), x, y, enough, best);
        return best;
    }

private:
    void build(std::size_t from, std::size_t to) {
        if (to <= from) return;
        double loX = INFINITY, hiX = -INFINITY, loY = INFINITY, hiY = -INFINITY;
        for (std::size_t i = from; i < to; ++i) {
            loX = std::min(loX, points_[i].first), hiX = std::max(hiX, points_[i].first);
            loY = std::min(loY, points_[i].second), hiY = std::max(hiY, points_[i].second);
        }
        const bool acrossX = hiX - loX >= hiY - loY;
        const std::size_t middle = from + (to - from) / 2;
        boxes_[middle] = {loX, hiX, loY, hiY};
        if (to - from < 2) return;
        acrossX_[middle] = acrossX;
        const auto less = [acrossX](const Point& a, const Point& b) {
            return acrossX ? a.first < b.first : a.second < b.second;
        };
        std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(from),
                         points_.begin() + static_cast<std::ptrdiff_t>(middle),
                         points_.begin() + static_cast<std::ptrdiff_t>(to), less);
        build(from, middle);
        build(middle + 1, to);
    }

    void search(std::size_t from, std::size_t to, double x, double y, double enough, double& best) const {
        if (from >= to || best <= enough) return;
        const std::size_t middle = from + (to - from) / 2;
        // A part whose box lies no nearer than the best point so far holds no nearer point: a question far
        // from every point is answered without visiting them all.
        const Box& box = boxes_[middle];
        const double outX = std::max({box.loX - x, 0.0, x - box.hiX}), outY = std::max({box.loY - y, 0.0, y - box.hiY});
        if (outX * outX + outY * outY >= best) return;
        const auto& [px, py] = points_[middle];
        const double dx = x - px, dy = y - py;
        best = std::min(best, dx * dx + dy * dy);
        if (to - from == 1) return;
        const double across = acrossX_[middle] ? dx : dy;
        // The side of the query first; the other side only while it can hold a nearer point.
        if (across < 0) {
            search(from, middle, x, y, enough, best);
            if (across * across < best) search(middle + 1, to, x, y, enough, best);
        } else {
            search(middle + 1, to, x, y, enough, best);
            if (across * across < best) search(from, middle, x, y, enough, best);
        }
    }

    struct Box {
        double loX, hiX, loY, hiY;
    };
    std::vector<Point> points_;
    std::vector<unsigned char> acrossX_;  // at each part's middle index: split across X, else across Y
    std::vector<Box> boxes_;              // at each part's middle index: the box of the part's points
};

// The largest, over the points of p, of the XY distance to the nearest point of q (both finite, q not
// empty). A point whose search meets a point of q within the largest distance so far cannot raise it,
// so its search stops there; the result is exact. The points farthest from the middle of q's box are
// asked first, so that the largest distance is known early and the other searches stop soon.
double directed(const std::vector<V>& p, const std::vector<V>& q) {
    std::vector<Point> targets;
    targets.reserve(q.size());
    double loX = INFINITY, hiX = -INFINITY, loY = INFINITY, hiY = -INFINITY;
    for (const V& point : q) {
        targets.emplace_back(point.x, point.y);
        loX = std::min(loX, point.x), hiX = std::max(hiX, point.x), loY = std::min(loY, point.y), hiY = std::max(hiY, point.y);
    }
    const PointTree tree(std::move(targets));
    const double midX = (loX + hiX) / 2, midY = (loY + hiY) / 2;
    std::vector<std::pair<double, Point>> questions;
    questions.reserve(p.size());
    for (const V& point : p) questions.push_back({std::hypot(point.x - midX, point.y - midY), {point.x, point.y}});
    std::sort(questions.begin(), questions.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    double worst = 0;  // squared
    for (const auto& [far, point] : questions) worst = std::max(worst, tree.nearest(point.first, point.second, worst));
    return std::sqrt(worst);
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
        if (tB.empty()) out.push_back(std::string(key) + ": " + tA + "→(brak)");
        else out.push_back(std::string(key) + ": " + tA + "→" + tB);
    }
    for (const char* move : {"LeadInMove", "LeadOutMove"}) {
        const xmlNode* moveA = child(a.node(), move);
        if (!moveA) continue;
        const xmlNode* moveB = child(b.node(), move);
        const std::string vA = text(moveA, "LeadInType");
        if (!moveB) out.push_back(std::string(move) + ": " + vA + "→(brak)");
        else if (const std::string vB = text(moveB, "LeadInType"); vA != vB) out.push_back(std::string(move) + ": " + vA + "→" + vB);
    }
    if (const xmlNode* tabsA = child(a.node(), "HoldingTabs")) {
        const xmlNode* tabsB = child(b.node(), "HoldingTabs");
        const std::string vA = text(tabsA, "TabMethod");
        const std::string vB = tabsB ? text(tabsB, "TabMethod") : "";
        if (vA != vB && tabsB) out.push_back("mostki " + vA + "→" + vB);
        else if (vA != vB) out.push_back("mostki " + vA + "→(brak)");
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
        report.warn(Loc::counted("Geometria: {%@ obiekt różni się|%@ obiekty różnią się|%@ obiektów różni się|%@ obiektu różni się}; największa odchyłka %@ mm (#%@)",
                                 {std::to_string(differing), drawingNumber(largest), largestID}));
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
        report.names.insert(report.names.end(), either.begin(), either.end());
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
            // Each difference on a line of its own, so that each translates apart.
            report.warn("„" + name + "”: parametry różne:");
            for (const std::string& difference : differences) report.info(difference);
        }
    }
    return report;
}

}  // namespace RoundTrip

}  // namespace qv
