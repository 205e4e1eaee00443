// Shape edits: polylines, affine transforms, copies, the operations' source lists and deleting shapes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/CAMError.h"
#include "document/DrawingNumber.h"
#include "document/EditLimits.h"
#include "document/ObjectElements.h"
#include "document/FreshIDs.h"
#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"

namespace qv {

namespace {


// The saved holding-tab entries (element children of Tabs) of an operation element.
std::vector<xmlNode*> tabEntries(const xmlNode* operation) { return elements(child(operation, "Tabs")); }

std::string parentEntityID(const xmlNode* tab) { return text(tab, "ParentEntityID"); }

// A saved tab normal (children X and Y of Normal) as two finite numbers.
std::optional<std::pair<double, double>> tabNormal(const xmlNode* tab) {
    xmlNode* normal = child(tab, "Normal");
    if (!normal) return std::nullopt;
    auto x = parseDouble(text(normal, "X"));
    auto y = parseDouble(text(normal, "Y"));
    // A normal of length zero passes here; affine() refuses it when it checks the transformed
    // length.
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return std::make_pair(*x, *y);
}

}  // namespace

// Writes straight into the given objects element and checks nothing, so callers validate the
// points first.
void appendPolylineElement(xmlNode* objects, const std::string& id, const std::vector<V>& points, bool closed) {
    xmlNode* pline = appendElement(objects, "pline");
    setAttr(pline, "id", id);
    setAttr(pline, "Closed", closed ? "true" : "false");
    // The points are already drawing coordinates, so the new object needs no placement of its own.
    setAttr(appendElement(pline, "mat"), "m", "Identity");
    xmlNode* pts = appendElement(pline, "pts");
    for (const V& p : points) {
        xmlNode* point = appendElement(pts, "p");
        setText(point, p.string());
        // The attribute is written only for curved segments; Shape::vertices() reads a bulge only
        // where it is present.
        if (p.bulge != 0) setAttr(point, "b", number(p.bulge));
    }
}

std::string Project::addPolyline(const std::vector<V>& points, bool closed) {
    // Checked before an id is taken or a layer touched, so a refused list leaves the document as
    // it was.
    if (!validPolylinePoints(points, closed)) throw CAMError(std::string(badPolylineMessage));
    const std::string id = nextID();
    appendPolylineElement(ensure(drawingLayer(), "objects"), id, points, closed);
    setChanged(true);
    reload();
    return id;
}

// Works in two phases. Everything up to the computed tab normals only reads and may throw; the
// writes follow once every shape and tab has passed, so a refusal leaves the drawing unchanged.
void Project::affine(const std::set<std::string>& ids, V pivot, double angle, double scaleX, double scaleY) {
    // Negative scales are allowed and mirror. Scales at or near zero are refused because the tab
    // normals below are divided by the determinant.
    auto scaleOK = [](double s) { return std::isfinite(s) && std::fabs(s) > 1e-9; };
    if (ids.empty() || !std::isfinite(angle) || !scaleOK(scaleX) || !scaleOK(scaleY))
        throw CAMError("Zaznacz geometrię i podaj niezerową skalę.");
    for (const double s : {scaleX, scaleY})
        if (!(std::fabs(s) < 1'000'000))
            throw CAMError("Skala " + drawingNumber(s) +
                           " przekracza granicę: jej wartość bezwzględna musi być mniejsza niż 1 000 000; podaj mniejszą skalę.");

    // Tabs are gathered by the shape they name, whichever operation holds them, so their normals
    // can turn together with that shape.
    std::vector<xmlNode*> tabs;
    for (const Operation& operation : operations_)
        for (xmlNode* tab : tabEntries(operation.node()))
            if (ids.contains(parentEntityID(tab))) tabs.push_back(tab);
    // Magnitudes are compared, so a mirror such as -2 and 2 passes while 2 and 3 are refused.
    // Without affected tabs, unequal scales are allowed.
    if (!tabs.empty() && std::fabs(std::fabs(scaleX) - std::fabs(scaleY)) >= 1e-9)
        throw CAMError("Kontury z zapisanymi mostkami wymagają jednakowej skali X i Y; inaczej zmieniłaby się "
                       "parametryzacja ich pozycji.");

    // One matrix serves all selected shapes, so they turn and scale as a group about the common
    // pivot.
    const Matrix t = turnAndScale(pivot, angle, scaleX, scaleY);

    std::vector<std::pair<xmlNode*, Matrix>> transformed;
    for (const Shape& shape : shapes_) {
        const std::string id = shape.id();
        if (!ids.contains(id)) continue;
        auto e = matrix(shape.node());
        if (!e) throw CAMError("Nieprawidłowa macierz #" + id + ".");
        // The change is combined with the object's own matrix, and its stored points are not
        // rewritten.
        const Matrix n = multiplied(t, *e);
        for (double value : n)
            if (!std::isfinite(value)) throw CAMError("Transformacja przekracza zakres liczbowy.");
        if (!withinDrawingLimit(shape, t)) throw CAMError(std::string(coordinateTooLargeMessage));
        transformed.emplace_back(shape.node(), n);
    }

    // Normals map through the inverse transpose, so they stay perpendicular and outward after a mirror.
    const double det = t[0] * t[5] - t[1] * t[4];
    std::vector<std::pair<xmlNode*, std::pair<double, double>>> normals;
    for (xmlNode* tab : tabs) {
        auto normal = tabNormal(tab);
        if (!normal) throw CAMError("Nieprawidłowa normalna mostka.");
        const auto [x, y] = *normal;
        // Worked example without a turn: for scales -1 and 1 the determinant is -1, and the normal
        // (1, 0) becomes (-1, 0). For scales 2 and 2 the determinant is 4, and (1, 0) becomes
        // (0.5, 0), which the division by its length brings back to (1, 0).
        const double nx = (t[5] * x - t[1] * y) / det;
        const double ny = (t[0] * y - t[4] * x) / det;
        const double length = std::hypot(nx, ny);
        // Written as a negated comparison so that NaN is refused too. It also keeps the division
        // below from dividing by zero.
        if (!(length > 1e-12) || !std::isfinite(length)) throw CAMError("Nieprawidłowa transformacja mostka.");
        // The Normal element surely exists here, because tabNormal() has just read from it.
        normals.push_back({child(tab, "Normal"), {nx / length, ny / length}});
    }

    // The first write to the tree; a new check that can refuse the edit belongs above this point.
    for (const auto& [object, m] : transformed) setMatrix(object, m);
    for (const auto& [normal, xy] : normals) {
        // Seventeen significant digits are enough to read back exactly the same double.
        put(normal, "X", formatGeneral(xy.first, 17));
        put(normal, "Y", formatGeneral(xy.second, 17));
    }
    setChanged(true);
    reload();
}

std::vector<std::string> Project::duplicate(const std::set<std::string>& ids, double dx, double dy) {
    // The pointers refer to elements of shapes_ and hold only until reload(). Their order is that
    // of the drawing, and the returned ids follow it. Ids that match no shape are ignored unless
    // nothing is left.
    std::vector<const Shape*> selected;
    for (const Shape& shape : shapes_)
        if (ids.contains(shape.id())) selected.push_back(&shape);
    if (selected.empty()) throw CAMError("Zaznacz geometrię do skopiowania.");
    if (!belowLimit(dx) || !belowLimit(dy))
        throw CAMError("Nieprawidłowe przesunięcie kopii.");

    // The ids are handed out before any copy is in the drawing, so one generator has to keep them
    // distinct among the copies as well.
    FreshIDs fresh(shapes_);
    std::vector<std::pair<std::string, Matrix>> plans;
    for (const Shape* shape : selected) {
        auto e = matrix(shape->node());
        if (!e || !isAffine(*e)) throw CAMError("Nieprawidłowa macierz #" + shape->id() + ".");
        (*e)[12] += dx;
        (*e)[13] += dy;
        // Adding the offset can overflow even when both numbers are finite, so the sum is checked
        // again.
        for (double value : *e)
            if (!std::isfinite(value)) throw CAMError("Nieprawidłowa macierz kopii.");
        // The original moved by the offset covers the same place as the copy, so the bounds are
        // checked without building it.
        if (!withinDrawingLimit(*shape, translation(dx, dy))) throw CAMError(std::string(coordinateTooLargeMessage));
        plans.emplace_back(fresh.next(), *e);
    }

    // Every copy is made whole before the first enters the drawing, so a refusal changes nothing.
    std::vector<XmlNodePtr> copies;
    std::vector<std::string> newIDs;
    // Each selected shape added exactly one plan above, so the same index fits both lists.
    for (size_t i = 0; i < selected.size(); ++i) {
        XmlNodePtr copy = copyNode(selected[i]->node(), xml());
        setAttr(copy.get(), "id", plans[i].first);
        setMatrix(copy.get(), plans[i].second);
        copies.push_back(std::move(copy));
        newIDs.push_back(plans[i].first);
    }
    // All copies go into the drawing layer, whatever layer their originals are on.
    xmlNode* objects = ensure(drawingLayer(), "objects");
    // The tree takes ownership here; until then the smart pointers free the copies if something
    // throws.
    for (XmlNodePtr& copy : copies) xmlAddChild(objects, copy.release());
    setChanged(true);
    reload();
    return newIDs;
}

// An operation counts as a user when a source reference or a saved tab names one of the ids. Those
// whose node is in except are passed over.
std::vector<Operation> Project::operationsUsing(const std::set<std::string>& ids,
                                                const std::vector<const xmlNode*>& except) const {
    std::vector<Operation> users;
    for (const Operation& operation : operations_) {
        if (std::find(except.begin(), except.end(), operation.node()) != except.end()) continue;
        bool uses = false;
        for (const std::string& ref : operation.refs()) uses = uses || ids.contains(ref);
        for (xmlNode* tab : tabEntries(operation.node())) uses = uses || ids.contains(parentEntityID(tab));
        if (uses) users.push_back(operation);
    }
    return users;
}

namespace {

// Checks a new source list for an operation as setReferences would write it, with the given tab
// entries already gone; returns nothing, throws the first broken rule.
void checkReferences(const std::vector<Shape>& shapes, const Operation& operation, const std::vector<std::string>& ids,
                     const std::vector<xmlNode*>& removedTabs) {
    std::unordered_set<std::string> existing;
    for (const Shape& shape : shapes) existing.insert(shape.id());
    std::unordered_set<std::string> listed;
    // A failed insert means the id was listed before, so {"3", "3"} is refused like an unknown id.
    // An empty list passes.
    for (const std::string& id : ids)
        if (!existing.contains(id) || !listed.insert(id).second)
            throw CAMError("Lista zawiera powtórzone lub nieistniejące identyfikatory.");
    // Every tab that stays must belong to a listed shape, or it would point at a contour the
    // operation no longer uses.
    for (xmlNode* tab : tabEntries(operation.node())) {
        if (std::find(removedTabs.begin(), removedTabs.end(), tab) != removedTabs.end()) continue;
        if (!listed.contains(parentEntityID(tab)))
            throw CAMError("Zapisane mostki odwołują się do odpinanego konturu. Najpierw usuń jego pozycje mostków.");
    }
    // writeReferences() clears the whole primitive, so any element other than prim would be lost.
    // Such an operation is refused instead.
    for (xmlNode* c : elements(child(operation.node(), "primitive")))
        if (!isElement(c, "prim")) throw CAMError("Nieznana struktura odwołań — zachowano oryginał.");
}

// Replaces everything inside the operation's primitive (appended when missing) by one prim per id.
void writeReferences(Project& project, xmlNode* operation, const std::vector<std::string>& ids) {
    // Whitespace and comments between the entries go as well, since the loop takes any child. It
    // ends only because detach() unlinks the node it is given.
    xmlNode* primitive = ensure(operation, "primitive");
    while (primitive->children) project.detach(primitive->children);
    for (const std::string& id : ids) setText(appendElement(primitive, "prim"), id);
}

}  // namespace

void Project::setReferences(Operation operation, const std::vector<std::string>& ids) {
    operationContainer(operation);
    // No tab is about to go here, so each saved tab must find its shape in the new list.
    checkReferences(shapes_, operation, ids, {});
    writeReferences(*this, operation.node(), ids);
    setChanged(true);
    reload();
}

// The strict way to delete: any use by an operation refuses the whole request.
// removeShapesDetaching() takes the ids out of the operations instead.
void Project::removeShapes(const std::set<std::string>& ids) {
    const std::vector<Operation> users = operationsUsing(ids);
    if (!users.empty()) {
        std::vector<std::string> names;
        for (const Operation& user : users) names.push_back(user.name());
        throw CAMError("Geometria jest używana przez: " + joined(names, ", ") +
                       ". Najpierw zmień pole Obiekty źródłowe w tych operacjach albo usuń operacje.");
    }
    deleteShapes(ids);
}

void Project::removeShapesDetaching(const std::set<std::string>& ids) {
    struct Detach {
        Operation operation;
        std::vector<xmlNode*> tabs;
        std::vector<std::string> refs;
    };
    // Every operation is checked before the first one is changed.
    std::vector<Detach> plans;
    for (const Operation& operation : operationsUsing(ids)) {
        Detach plan{operation, {}, {}};
        for (xmlNode* tab : tabEntries(operation.node()))
            if (ids.contains(parentEntityID(tab))) plan.tabs.push_back(tab);
        // The remaining references keep their order: removing 5 from 3, 5, 8 leaves 3, 8. An
        // operation that loses all its sources stays, with an empty list.
        for (const std::string& ref : operation.refs())
            if (!ids.contains(ref)) plan.refs.push_back(ref);
        // The tabs are still in the tree at this point, so they are passed as already removed;
        // otherwise the check would refuse the very tabs that are about to go.
        checkReferences(shapes_, operation, plan.refs, plan.tabs);
        plans.push_back(std::move(plan));
    }
    for (const Detach& plan : plans) {
        for (xmlNode* tab : plan.tabs) detach(tab);
        writeReferences(*this, plan.operation.node(), plan.refs);
    }
    // Sets the changed flag and reloads for the operation edits above as well.
    deleteShapes(ids);
}

// Does not look at operations; both callers have dealt with their references first.
void Project::deleteShapes(const std::set<std::string>& ids) {
    std::set<std::string> removed;
    for (const Shape& shape : shapes_) {
        std::string id = shape.id();
        if (!ids.contains(id)) continue;
        detach(shape.node());
        // Only ids that were really found are collected, so unknown ones trigger no pruning.
        removed.insert(std::move(id));
    }
    // Must run before reload(): shapes_ still holds the detached shapes, and pruneReferencesTo()
    // recognises them by their missing parent. Their nodes are read there, so detach() has to
    // leave them allocated.
    pruneReferencesTo(removed);
    setChanged(true);
    reload();
}

}  // namespace qv
