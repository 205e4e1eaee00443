// Moving one point of a polyline-like object at a time, with everything else of the element kept.
#include "sketch/VertexEditing.h"

#include <cmath>
#include <memory>
#include <utility>

#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"

namespace qv {

namespace {

constexpr size_t kMaxPoints = 100'000;
constexpr double kStoredLimit = 1e9;   // object coordinates, mm
constexpr double kBulgeLimit = 1e6;
constexpr double kWorldLimit = 1e7;    // drawing coordinates, mm
constexpr double kPlaneTolerance = 1e-7;

using OwnedNode = XmlNodePtr;

bool finiteBelow(double value, double limit) { return std::isfinite(value) && std::fabs(value) < limit; }

// A drawing point that lies on the Z=0 plane within the drawing's range.
bool onDrawingPlane(const V& w) {
    return finiteBelow(w.x, kWorldLimit) && finiteBelow(w.y, kWorldLimit) && finiteBelow(w.z, kWorldLimit) &&
           std::fabs(w.z) <= kPlaneTolerance;
}

// Replaces the coordinate text of a point element: the first direct text child takes the text, further
// ones are emptied, comments and other children keep their places.
void replaceCoordinateText(xmlNode* point, const std::string& text) {
    xmlNode* first = nullptr;
    for (xmlNode* c = point->children; c; c = c->next) {
        if (c->type != XML_TEXT_NODE) continue;
        if (!first) {
            first = c;
            setContent(c, text);
        } else {
            setContent(c, "");
        }
    }
    if (first) return;
    xmlNode* node = xmlNewDocText(point->doc, reinterpret_cast<const xmlChar*>(text.c_str()));
    if (point->children)
        xmlAddPrevSibling(point->children, node);
    else
        xmlAddChild(point, node);
}

// The checked view of one object, rebuilt from the XML for every operation.
class EditableVertexContour {
public:
    // tabParents: the ids named by saved holding tabs when the caller has them; else they are looked up.
    EditableVertexContour(const Project& project, const std::string& id,
                          const std::unordered_set<std::string>* tabParents = nullptr) {
        const Shape* found = project.shape(id);
        if (!found) throw CAMError("Nie znaleziono obiektu #" + id + ".");
        shape_ = *found;
        const std::string kind = shape_->kind();
        if (!polylineKinds.contains(kind))
            throw CAMError("Uchwyty wierzchołków obsługują polilinie. Typ " + kind + " pozostaje bez zmian.");
        if (tabParents ? tabParents->contains(id) : hasSavedTabs(project, id))
            throw CAMError("Kontur #" + id +
                           " ma zapisane pozycje mostków. Przed zmianą wierzchołków jawnie wyczyść pozycje w "
                           "Obróbka → Mostki mocujące. Geometria i mostki nie zostały zmienione.");
        readMatrix();
        readPoints();
    }

    const Shape& shape() const { return *shape_; }
    const Matrix& matrix() const { return matrix_; }
    const std::vector<V>& vertices() const { return vertices_; }
    bool explicitClosure() const { return explicitClosure_; }

    // The object point for a drawing point at index: the inverse of the matrix's XY part, keeping the
    // stored z and bulge of that point.
    V localPosition(const V& world, int index) const {
        checkIndex(index);
        if (!finiteBelow(world.x, kWorldLimit) || !finiteBelow(world.y, kWorldLimit) || !std::isfinite(world.z) ||
            std::fabs(world.z) > kPlaneTolerance)
            throw CAMError("Nowy punkt musi mieć skończone współrzędne XY i Z=0.");
        const Matrix& m = matrix_;
        const double det = m[0] * m[5] - m[1] * m[4];
        const double dx = world.x - m[12];
        const double dy = world.y - m[13];
        const V& stored = vertices_[static_cast<size_t>(index)];
        return V((m[5] * dx - m[4] * dy) / det, (m[0] * dy - m[1] * dx) / det, stored.z, stored.bulge);
    }

    // A deep copy of the object's element (in the project's document, not in its tree) with the point
    // at index moved and, when given, its bulge replaced.
    // `texts`, when given, are the coordinates and the bulge as the document stores them (a typed point),
    // written instead of the numbers' full-precision text.
    OwnedNode editedNode(int index, const V& position, std::optional<double> bulge,
                         const std::pair<std::string, std::string>* texts = nullptr) const {
        checkIndex(index);
        if (!finiteBelow(position.x, kStoredLimit) || !finiteBelow(position.y, kStoredLimit) ||
            !finiteBelow(position.z, kStoredLimit))
            throw CAMError("Nowy wierzchołek wymaga skończonych współrzędnych.");
        if (!onDrawingPlane(transform(position, matrix_)))
            throw CAMError("Nowy wierzchołek musi pozostać na płaszczyźnie Z=0.");
        const size_t at = static_cast<size_t>(index);
        if (bulge && !finiteBelow(*bulge, kBulgeLimit)) throw CAMError("Nieprawidłowa wartość łuku bulge.");

        std::vector<V> edited = vertices_;
        edited[at] = V(position.x, position.y, position.z, bulge.value_or(vertices_[at].bulge));
        std::vector<size_t> changedIndexes = {at};
        const size_t last = edited.size() - 1;
        if (explicitClosure_ && (at == 0 || at == last)) {
            const size_t twin = at == 0 ? last : 0;
            edited[twin] = V(position.x, position.y, position.z, edited[twin].bulge);
            changedIndexes.push_back(twin);
        }
        checkSegments(edited);

        OwnedNode copy(xmlDocCopyNode(shape_->node(), shape_->node()->doc, 1));
        if (!copy) throw CAMError("Brak pamięci na kopię obiektu.");
        const std::vector<xmlNode*> points = elements(child(copy.get(), "pts"));
        for (size_t i : changedIndexes) {
            const V& before = vertices_[i];
            const V& after = edited[i];
            if (after.x != before.x || after.y != before.y || after.z != before.z)
                replaceCoordinateText(points[i], texts ? texts->first : sketchPointText(after));
        }
        if (bulge && *bulge != vertices_[at].bulge)
            setAttr(points[at], "b", *bulge == 0 ? std::string("0") : texts ? texts->second : formatGeneral(*bulge, 17));
        return copy;
    }

private:
    std::optional<Shape> shape_;
    Matrix matrix_{};
    std::vector<V> vertices_;
    bool explicitClosure_ = false;

    void checkIndex(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= vertices_.size())
            throw CAMError("Nieprawidłowy indeks wierzchołka.");
    }

    // A flat XY matrix without tilt, far from singular.
    void readMatrix() {
        const std::optional<Matrix> m = qv::matrix(shape_->node());
        bool flat = m.has_value();
        if (flat) {
            for (int i : {2, 3, 6, 7, 8, 9, 11}) flat = flat && (*m)[i] == 0;
            flat = flat && (*m)[15] == 1 && std::fabs((*m)[10]) > 1e-12;
        }
        if (!flat) throw CAMError("Edycja uchwytami wymaga płaskiej macierzy XY bez pochylenia.");
        const Matrix& mm = *m;
        const double hx = std::hypot(mm[0], mm[1]);
        const double hy = std::hypot(mm[4], mm[5]);
        const double det = mm[0] * mm[5] - mm[1] * mm[4];
        if (!(std::isfinite(hx) && std::isfinite(hy) && hx > 1e-12 && hy > 1e-12 && std::isfinite(det) &&
              hx * hy * 1e-12 < std::fabs(det)))
            throw CAMError("Macierz konturu jest osobliwa albo zbyt bliska osobliwej.");
        matrix_ = mm;
    }

    void readPoints() {
        const xmlNode* pts = child(shape_->node(), "pts");
        const bool closed = shape_->closed();
        const std::vector<xmlNode*> points = pts ? elements(pts) : std::vector<xmlNode*>{};
        bool plain = pts && points.size() >= (closed ? 3u : 2u) && points.size() <= kMaxPoints;
        for (size_t i = 0; plain && i < points.size(); ++i)
            plain = isElement(points[i], "p") && elements(points[i]).empty();
        if (!plain) throw CAMError("Nieobsługiwana struktura punktów polilinii.");

        vertices_.reserve(points.size());
        for (const xmlNode* point : points) {
            const std::optional<V> coordinates = V::parse(vertexCoordinateText(point));
            const std::optional<double> bulge = parseDouble(attr(point, "b").value_or("0"));
            if (!coordinates || !bulge || !finiteBelow(coordinates->x, kStoredLimit) ||
                !finiteBelow(coordinates->y, kStoredLimit) || !finiteBelow(coordinates->z, kStoredLimit) ||
                !finiteBelow(*bulge, kBulgeLimit))
                throw CAMError("Nieprawidłowe współrzędne lub łuk polilinii.");
            const V vertex(coordinates->x, coordinates->y, coordinates->z, *bulge);
            if (!onDrawingPlane(transform(vertex, matrix_))) throw CAMError("Kontur musi leżeć na płaszczyźnie Z=0.");
            vertices_.push_back(vertex);
        }
        const V& first = vertices_.front();
        const V& last = vertices_.back();
        explicitClosure_ = closed && vertices_.size() > 3 && (last - first).length() < 1e-10 &&
                           std::fabs(last.z - first.z) < 1e-10;
    }

    // No segment may shrink to a point; the closing segment of an explicitly closed list is the
    // zero-length pair of twins and is allowed while it is straight.
    void checkSegments(const std::vector<V>& edited) const {
        const size_t n = edited.size();
        const size_t segments = shape_->closed() ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const V& a = edited[i];
            const V& b = edited[(i + 1) % n];
            if ((b - a).length() > 1e-12) continue;
            if (explicitClosure_ && i == n - 1 && std::fabs(a.bulge) < 1e-12) continue;
            throw CAMError("Zmiana zwinęłaby odcinek lub łuk do punktu. Wierzchołek nie został zmieniony.");
        }
    }
};

// Puts the edited element in the place of the object's element, normalised into a plain polyline.
void commitVertexNode(Project& project, OwnedNode edited, const Shape& shape) {
    xmlNode* live = shape.node();
    if (!live->parent || live->parent->type != XML_ELEMENT_NODE)
        throw CAMError("Obiekt nie jest już częścią dokumentu.");
    if (serializeNode(live) == serializeNode(edited.get())) return;
    // An arc or spline element rebuilds its points from its own definition when it becomes a polyline,
    // which would silently drop the moved point.
    const std::string kind = shape.kind();
    if (kind == "arc" || kind == "spline")
        throw CAMError("Uchwyty wierzchołków obsługują polilinie. Typ " + kind + " pozostaje bez zmian.");
    normalisePolylineNode(edited.get());
    xmlAddPrevSibling(live, edited.release());
    project.detach(live);
    project.setChanged(true);
    project.reload();
}

VertexPreview preview(const EditableVertexContour& view, OwnedNode edited) {
    return VertexPreview{XmlElement(edited.get()), view.shape().layer()};
}

}  // namespace

std::vector<VertexHandle> vertexHandles(const Project& project, const std::string& id) {
    return vertexHandles(project, id, savedTabParents(project));
}

std::vector<VertexHandle> vertexHandles(const Project& project, const std::string& id,
                                        const std::unordered_set<std::string>& tabParents) {
    const EditableVertexContour view(project, id, &tabParents);
    const size_t count = view.vertices().size() - (view.explicitClosure() ? 1 : 0);
    std::vector<VertexHandle> handles;
    handles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const V& local = view.vertices()[i];
        handles.push_back(VertexHandle{id, static_cast<int>(i), local, transform(local, view.matrix())});
    }
    return handles;
}

VertexPreview previewVertexLocal(const Project& project, const std::string& id, int index, const V& position,
                                 std::optional<double> bulge) {
    const EditableVertexContour view(project, id);
    return preview(view, view.editedNode(index, position, bulge));
}

VertexPreview previewVertexWorld(const Project& project, const std::string& id, int index, const V& position) {
    const EditableVertexContour view(project, id);
    return preview(view, view.editedNode(index, view.localPosition(position, index), std::nullopt));
}

void setVertexLocal(Project& project, const std::string& id, int index, const V& position,
                    std::optional<double> bulge) {
    const EditableVertexContour view(project, id);
    commitVertexNode(project, view.editedNode(index, position, bulge), view.shape());
}

void setVertexLocal(Project& project, const std::string& id, int index, const std::string& coordinates,
                    const std::string& bulge) {
    const std::optional<V> position = V::parse(coordinates);
    const std::optional<double> b = parseDouble(bulge);
    if (!position || !b) throw CAMError("Nieprawidłowy wynik geometrii.");
    const std::pair<std::string, std::string> texts{coordinates, bulge};
    const EditableVertexContour view(project, id);
    commitVertexNode(project, view.editedNode(index, *position, *b, &texts), view.shape());
}

void setVertexWorld(Project& project, const std::string& id, int index, const V& position) {
    const EditableVertexContour view(project, id);
    commitVertexNode(project, view.editedNode(index, view.localPosition(position, index), std::nullopt),
                     view.shape());
}

}  // namespace qv
