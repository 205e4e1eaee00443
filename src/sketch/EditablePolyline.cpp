// Reading and writing the editable polyline view of a drawing object.
#include "sketch/EditablePolyline.h"

#include <libxml/tree.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "document/CamBamPrimitives.h"
#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// Collects the string values of ParentEntityID elements below a Tabs element, depth first; with
// skipLayers the node's "layers" child is left out.
void collectTabParents(const xmlNode* node, int tabsDepth, std::unordered_set<std::string>& out,
                       bool skipLayers = false) {
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // Names are compared in place: this walk visits every element of the document.
        const std::string_view name = c->name ? reinterpret_cast<const char*>(c->name) : "";
        if (skipLayers && name == "layers") continue;
        if (tabsDepth > 0 && name == "ParentEntityID") out.insert(stringValue(c));
        if (c->children) collectTabParents(c, tabsDepth + (name == "Tabs" ? 1 : 0), out);
    }
}

// Removes the first child element of that name, when there is one.
void removeFirstChild(xmlNode* element, std::string_view name) {
    if (xmlNode* c = child(element, name)) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
}

// Replaces every child of pts by one "p" per point with the document point text.
void writeDocumentPoints(xmlNode* element, const std::vector<V>& points) {
    xmlNode* pts = ensure(element, "pts");
    while (pts->children) {
        xmlNode* c = pts->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    for (const V& p : points) {
        xmlNode* point = appendElement(pts, "p");
        setText(point, p.string());
        if (p.bulge != 0) setAttr(point, "b", formatGeneral(p.bulge, 17));
    }
}

bool finiteBelow(double value, double limit) { return std::isfinite(value) && std::fabs(value) < limit; }

}  // namespace

std::unordered_set<std::string> savedTabParents(const Project& project) {
    std::unordered_set<std::string> parents;
    const xmlNode* root = project.root();
    // Holding tabs are saved on operations, never on the drawing's objects: the objects under "layers",
    // most of a large drawing, are not walked, so asking once per selected contour stays cheap.
    collectTabParents(root, nodeName(root) == "Tabs" ? 1 : 0, parents, /*skipLayers=*/true);
    return parents;
}

bool hasSavedTabs(const Project& project, std::string_view id) {
    return savedTabParents(project).contains(std::string(id));
}

void normalisePolylineNode(xmlNode* element) {
    const std::string name = nodeName(element);
    if (name == "pline") return;
    if (name == "arc" || name == "spline") {
        const std::vector<V> points = name == "arc" ? camBamArcVertices(element) : camBamSplinePoints(element);
        for (std::string_view c : {"knots", "weights", "ctrl", "fit"}) removeFirstChild(element, c);
        for (std::string_view a : {"r", "s", "w", "deg", "flags", "ktol", "cptol", "ftol"}) removeAttr(element, a);
        writeDocumentPoints(element, points);
    } else if (name == "rect" && elements(child(element, "pts")).empty()) {
        // A rectangle stored only by its corner and size keeps its four corners as points, since the
        // attributes that hold them are removed below.
        const std::vector<V> corners = Shape(element, nullptr).vertices();
        if (corners.size() == 4) writeDocumentPoints(element, corners);
    }
    const std::string closed = name == "rect" ? "true" : attr(element, "Closed").value_or("false");
    for (std::string_view a : {"p", "w", "h"}) removeAttr(element, a);
    xmlNodeSetName(element, reinterpret_cast<const xmlChar*>("pline"));
    setAttr(element, "Closed", closed);
}

SketchPolyline sketchPolyline(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape || !polylineKinds.contains(shape->kind()))
        throw CAMError("Narzędzie działa na poliliniach (prostokąt, kontur, linia).");
    if (hasSavedTabs(project, id))
        throw CAMError("Kontur #" + id +
                       " ma zapisane pozycje mostków. Najpierw je wyczyść (Obróbka skrawaniem → Mostki mocujące).");
    const std::optional<Matrix> m = matrix(shape->node());
    bool flat = m.has_value();
    if (flat) {
        for (double value : *m) flat = flat && std::isfinite(value);
        for (int i : {2, 3, 6, 7, 8, 9, 11}) flat = flat && (*m)[i] == 0;
        flat = flat && (*m)[15] == 1;
    }
    if (!flat) throw CAMError("Obiekt wymaga płaskiej macierzy XY.");
    const Matrix& mm = *m;
    const double f = std::hypot(mm[0], mm[1]);
    const double g = std::hypot(mm[4], mm[5]);
    if (!(f > 1e-9 && std::fabs(f - g) < f * 1e-8 && std::fabs(mm[0] * mm[4] + mm[1] * mm[5]) < f * g * 1e-8))
        throw CAMError("Obiekt po nierównomiernym skalowaniu — zaokrąglenie wymaga jednakowej skali X i Y.");

    SketchPolyline view{*shape, shape->vertices(), false, f};
    const size_t stored = elements(child(shape->node(), "pts")).size();
    if ((stored != view.vertices.size() && shape->kind() != "arc") || view.vertices.size() < 2)
        throw CAMError(
            "Nieprawidłowe punkty polilinii (splajn CamBam: najpierw Utnij/Połącz albo konwersja w CamBam).");
    std::vector<V>& v = view.vertices;
    if (shape->closed() && v.size() >= 4 && std::hypot(v.back().x - v.front().x, v.back().y - v.front().y) <= 1e-10) {
        v.pop_back();
        view.explicitClosure = true;
    }
    return view;
}

std::string sketchPointText(const V& v) {
    auto coordinate = [](double value) { return value == 0 ? std::string("0") : formatGeneral(value, 17); };
    return coordinate(v.x) + "," + coordinate(v.y) + "," + coordinate(v.z);
}

void writeSketchPolyline(Project& project, const std::string& id, const std::vector<V>& vertices,
                         bool explicitClosure, const MarkerKeyRemap& remap, PointDigits digits) {
    const Shape* shape = project.shape(id);
    if (!shape || !shape->node()->parent || shape->node()->parent->type != XML_ELEMENT_NODE)
        throw CAMError("Brak obiektu.");
    for (const V& v : vertices)
        if (!finiteBelow(v.x, 1e9) || !finiteBelow(v.y, 1e9) || !finiteBelow(v.z, 1e9) || !finiteBelow(v.bulge, 1e6))
            throw CAMError("Nieprawidłowy wynik geometrii.");

    xmlNode* old = shape->node();
    // The copy stays outside the tree, freed on a refusal, until every check has passed.
    XmlNodePtr owned = copyNode(old, project.xml());
    xmlNode* copy = owned.get();

    normalisePolylineNode(copy);
    xmlNode* pts = child(copy, "pts");
    if (!pts) throw CAMError("Brak punktów.");
    std::vector<std::string> storedTexts;
    std::vector<std::optional<std::string>> storedBulges;
    if (digits == PointDigits::document)
        for (const xmlNode* point : elements(pts)) {
            storedTexts.push_back(vertexCoordinateText(point));
            storedBulges.push_back(attr(point, "b"));
        }
    while (pts->children) {
        xmlNode* c = pts->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    std::vector<V> points = vertices;
    if (explicitClosure && !vertices.empty()) {
        V closing = vertices.front();
        closing.bulge = 0;
        points.push_back(closing);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const V& p = points[i];
        xmlNode* point = appendElement(pts, "p");
        if (digits == PointDigits::all) {
            setText(point, sketchPointText(p));
        } else {
            const std::optional<V> stored = i < storedTexts.size() ? V::parse(storedTexts[i]) : std::nullopt;
            const bool kept = stored && stored->x == p.x && stored->y == p.y && stored->z == p.z;
            setText(point, kept ? storedTexts[i] : p.string());
        }
        if (p.bulge == 0) continue;
        // In the document's form a bulge that keeps its value keeps its text too.
        const std::optional<std::string> was = i < storedBulges.size() ? storedBulges[i] : std::nullopt;
        const bool keptBulge = was && parseDouble(*was) == p.bulge;
        setAttr(point, "b", digits == PointDigits::all ? formatGeneral(p.bulge, 17) : keptBulge ? *was : number(p.bulge));
    }

    // Markers are re-keyed on the copy; their new texts are all made before the first is replaced.
    std::vector<std::pair<xmlNode*, std::optional<std::string>>> edits;
    for (const MarkerNode& found : markerNodes(copy)) {
        if (Project::linkAnchor(found.marker.key)) continue;
        std::optional<std::string> key = remap ? remap(found.marker.key) : found.marker.key;
        if (!key) {
            edits.emplace_back(found.node, std::nullopt);
            continue;
        }
        if (!isMarkerKey(*key)) throw CAMError(std::string(unsupportedMarkerKeyMessage));
        edits.emplace_back(found.node, DimensionMarker(*key, found.marker.offset).comment());
    }
    for (auto& [comment, text] : edits) {
        if (!text) {
            xmlUnlinkNode(comment);
            xmlFreeNode(comment);
        } else {
            setContent(comment, *text);
        }
    }

    xmlAddPrevSibling(old, owned.release());
    project.detach(old);
    project.setChanged(true);
    project.reload();
}

}  // namespace qv
