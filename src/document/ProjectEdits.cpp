// The basic edits of a project (new ids, the drawing layer, circles, rectangles, moves) and its report.
#include <cmath>
#include <set>
#include <string>

#include "platform/CAMError.h"
#include "document/EditLimits.h"
#include "document/FreshIDs.h"
#include "document/ObjectElements.h"
#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Basic edits of the project's XML tree, plus a text report read from it. An edit checks its
// input, writes elements or matrices into the tree, then calls setChanged(true) and reload() so
// that the shape and operation views match again; translateShape leaves the reload to its caller.
// New objects take an id worked out from the current shape views and go into the layer that
// drawingLayer finds or creates. Checks come before the first write because nothing here undoes a
// half-made edit.
constexpr std::string_view kDefaultLayerName = "VorelCAM";
constexpr std::string_view kDefaultLayerColor = "60,180,230";
const std::string kTooLarge(coordinateTooLargeMessage);

}  // namespace

// Reserves nothing: two calls with no add and reload between them return the same id. With shapes
// 1, 2 and 4 the result is 3.
std::string Project::nextID() const { return FreshIDs(shapes_).next(); }

// May add elements without setting changed or reloading, so the calling edit must do both. The
// first layer with the name wins; it may lack an objects child, which is why callers wrap the
// result in ensure.
xmlNode* Project::drawingLayer() {
    xmlNode* layers = ensure(root(), "layers");
    const std::string name(targetLayer ? std::string_view(targetLayer->name) : kDefaultLayerName);
    for (xmlNode* layer : elements(layers))
        if (attr(layer, "name") == name) return layer;
    // Used only for a layer created here; an existing layer keeps its own colour.
    const std::string_view color = targetLayer ? std::string_view(targetLayer->color) : kDefaultLayerColor;
    // Refused before the layer is added: a layer without its name would stay behind.
    if (hasForbiddenXmlCharacter(name) || hasForbiddenXmlCharacter(color))
        throw CAMError(std::string(forbiddenCharacterMessage));
    xmlNode* layer = appendElement(layers, "layer");
    setAttr(layer, "name", name);
    setAttr(layer, "color", color);
    appendElement(layer, "objects");
    return layer;
}

// Throws the refusal of addCircle for a circle it would not add.
void checkCircle(V centre, double diameter) {
    // The finite test is needed beside the sign test: NaN <= 0 is false, so NaN would otherwise
    // pass.
    if (!std::isfinite(diameter) || diameter <= 0) throw CAMError("Średnica musi być dodatnia.");
    if (!belowLimit(centre.x) || !belowLimit(centre.y) || !belowLimit(centre.z) || !belowLimit(diameter))
        throw CAMError(kTooLarge);
}

// Checks nothing itself, so callers run checkCircle first. The matrix starts as Identity; later
// moves change that matrix and leave the centre in c as written.
void appendCircleElement(xmlNode* objects, const std::string& id, V centre, double diameter) {
    xmlNode* circle = appendElement(objects, "circle");
    setAttr(circle, "id", id);
    setAttr(circle, "c", centre.string());
    setAttr(circle, "d", number(diameter));
    setAttr(appendElement(circle, "mat"), "m", "Identity");
}

std::string Project::addCircle(V centre, double diameter) {
    checkCircle(centre, diameter);
    const std::string id = nextID();
    appendCircleElement(ensure(drawingLayer(), "objects"), id, centre, diameter);
    setChanged(true);
    reload();
    return id;
}

std::vector<std::string> Project::addObjects(const std::vector<NewObject>& objects) {
    for (const NewObject& object : objects) {
        if (object.circle) checkCircle(object.circle->first, object.circle->second);
        else if (!validPolylinePoints(object.points, true)) throw CAMError(std::string(badPolylineMessage));
    }
    std::vector<std::string> ids;
    // Returns before drawingLayer, so an empty list creates no layer and leaves the project
    // unchanged.
    if (objects.empty()) return ids;
    // One generator serves the whole batch. shapes_ does not show the added elements until
    // reload(), so calling nextID() per object would give them all the same id.
    FreshIDs fresh(shapes_);
    xmlNode* layerObjects = ensure(drawingLayer(), "objects");
    ids.reserve(objects.size());
    for (const NewObject& object : objects) {
        ids.push_back(fresh.next());
        if (object.circle) appendCircleElement(layerObjects, ids.back(), object.circle->first, object.circle->second);
        else appendPolylineElement(layerObjects, ids.back(), object.points, true);
    }
    setChanged(true);
    reload();
    return ids;
}

std::string Project::addRect(V origin, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        throw CAMError("Wymiary muszą być dodatnie.");
    // Origin (10, 20) with width 30 and height 40 gives (10, 20), (40, 20), (40, 60), (10, 60).
    const V corners[4] = {V(origin.x, origin.y, origin.z), V(origin.x + width, origin.y, origin.z),
                          V(origin.x + width, origin.y + height, origin.z), V(origin.x, origin.y + height, origin.z)};
    // Tests the summed corners: an origin and a width that are each within the limit can still add
    // up to a corner beyond it.
    for (const V& corner : corners)
        if (!belowLimit(corner.x) || !belowLimit(corner.y) || !belowLimit(corner.z)) throw CAMError(kTooLarge);
    return addPolyline(std::vector<V>(std::begin(corners), std::end(corners)), true);
}

namespace {

// The object's matrix shifted by dx, dy; throws the move refusals naming the object.
Matrix shiftedMatrix(const xmlNode* object, const std::string& id, double dx, double dy) {
    // Elements 12 and 13 hold the x and y translation, applied after scale and rotation, so the
    // shift is in drawing millimetres. An object scaled by 2 and placed at x = 10 moves to 15 for
    // dx = 5, not to 20.
    auto m = matrix(object);
    if (!m || !isAffine(*m)) throw CAMError("Nieobsługiwana macierz obiektu #" + id + ".");
    (*m)[12] += dx;
    (*m)[13] += dy;
    for (double value : *m)
        if (!std::isfinite(value)) throw CAMError("Transformacja przekracza zakres liczbowy.");
    return *m;
}

}  // namespace

// Works in two passes: every new matrix is computed and checked before the first is written, so
// one refused shape leaves all of them in place. Ids that name no shape are skipped; it throws
// only when none match.
void Project::move(const std::set<std::string>& ids, double dx, double dy) {
    if (!belowLimit(dx) || !belowLimit(dy)) throw CAMError("Nieprawidłowe przesunięcie.");
    std::vector<std::pair<xmlNode*, Matrix>> moved;
    for (const Shape& shape : shapes_) {
        const std::string id = shape.id();
        if (!ids.contains(id)) continue;
        moved.emplace_back(shape.node(), shiftedMatrix(shape.node(), id, dx, dy));
        // The tree still holds the old placement here, so the shift is passed in separately.
        if (!withinDrawingLimit(shape, translation(dx, dy))) throw CAMError(kTooLarge);
    }
    if (moved.empty()) throw CAMError("Zaznacz obiekt lub operację z geometrią.");
    for (const auto& [object, m] : moved) setMatrix(object, m);
    setChanged(true);
    reload();
}

// Finds its shape through the id index instead of scanning them all. Until the caller reloads,
// treeVersion and the derived values still belong to the placement before the move.
void Project::translateShape(const std::string& id, double dx, double dy) {
    if (!belowLimit(dx) || !belowLimit(dy)) throw CAMError("Nieprawidłowe przesunięcie.");
    const Shape* target = shape(id);
    if (!target) throw CAMError("Zaznacz obiekt lub operację z geometrią.");
    const Matrix shifted = shiftedMatrix(target->node(), id, dx, dy);
    if (!withinDrawingLimit(*target, translation(dx, dy))) throw CAMError(kTooLarge);
    setMatrix(target->node(), shifted);
    setChanged(true);
}

std::string Project::diagnostics() const {
    std::set<std::string> otherKinds;
    size_t arcs = 0;
    size_t transformed = 0;
    // Filled completely by the shape loop before the operation loop looks references up in it.
    std::set<std::string> ids;
    for (const Shape& shape : shapes_) {
        const std::string kind = shape.kind();
        if (kind != "circle" && kind != "pline" && kind != "rect") otherKinds.insert(kind);
        // A bulge of 1e-12 or less in size counts as a straight segment.
        for (const V& v : shape.vertices())
            if (std::fabs(v.bulge) > 1e-12) ++arcs;
        // An unreadable matrix counts as transformed too, and the comparison with identity is
        // exact, so even a tiny offset counts.
        auto m = matrix(shape.node());
        if (!m || *m != identity) ++transformed;
        ids.insert(shape.id());
    }
    size_t enabledCount = 0;
    std::vector<std::string> missing;
    std::vector<std::string> withoutGeometry;
    for (const Operation& operation : operations_) {
        const bool enabled = operation.enabled();
        if (enabled) ++enabledCount;
        const std::vector<std::string> refs = operation.refs();
        // Disabled operations are checked as well, and repeats are kept: two operations that refer
        // to a missing object 7 list it twice.
        for (const std::string& ref : refs)
            if (!ids.contains(ref)) missing.push_back(ref);
        if (enabled && refs.empty()) withoutGeometry.push_back(operation.name());
    }

    std::vector<std::string> lines = {
        "Typy bez podglądu (zachowane w XML): " +
            (otherKinds.empty() ? std::string("brak")
                                : joined(std::vector<std::string>(otherKinds.begin(), otherKinds.end()), ", ")),
        "Obiekty: " + std::to_string(shapes_.size()),
        "Operacje CAM: " + std::to_string(operations_.size()) + " (włączone: " + std::to_string(enabledCount) + ")",
        "Łuki w poliliniach: " + std::to_string(arcs),
        "Obiekty z transformacją: " + std::to_string(transformed),
        "Pozycje mostków: " + std::to_string(countElementsNamed(root(), "HoldingTab")),
        "Brakujące odwołania: " + joined(missing, ", "),
        "Włączone operacje bez geometrii: " + joined(withoutGeometry, ", "),
        "",
        "XML: nieznane elementy są zachowywane. Zapis bez edycji zachowuje oryginalne bajty.",
        "Zgodność zapisu po edycji z CamBam 1.0: wymaga testów na Windows.",
        "Postprocesor: własny, ograniczony Mach3 / mm; nie importuje .cbpp.",
    };
    return joined(lines, "\n");
}

}  // namespace qv
