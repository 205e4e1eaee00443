// Typed shape dimensions: moving a shape, setting a circle's diameter, stretching a polyline.
#include <algorithm>
#include <cmath>

#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/ShapeDimensions.h"
#include "sketch/TrialCopy.h"

namespace qv {

namespace {

// Circle diameters are stored below this size (mm in element units), like every document coordinate.
constexpr double kStoredLimit = 1e9;

// Sets the drawn diameter of a circle: the stored d is the value divided by the matrix's X scale, so
// the centre stays where it is.
void setCircleDiameter(Project& project, const Shape& shape, double drawn) {
    const std::optional<Matrix> m = shape.kind() == "circle" ? matrix(shape.node()) : std::nullopt;
    const double scale = m ? std::hypot((*m)[0], (*m)[1]) : 0;
    // A matrix that squeezes the circle to a point cannot give it a drawn diameter.
    if (!m || !(scale > 1e-12) || !std::isfinite(scale)) throw CAMError("Średnica dotyczy okręgu.");
    if (!(drawn > 0)) throw CAMError("Średnica musi być dodatnia.");
    const double stored = drawn / scale;
    if (!std::isfinite(stored) || stored >= kStoredLimit) throw CAMError("Nieprawidłowa liczba.");
    setAttr(shape.node(), "d", number(stored));
    project.setChanged(true);
    project.reload();
}

// Moves the vertices beyond the middle of the extent along one axis by the change of size, so the low
// edge stays and arcs keep their bulges (corner arcs keep their radii). The stretch is made on a copy and
// measured there: where arcs make the extent (an arc's own bulge, a half-round end), moving the vertices
// does not give the typed size, and the edit is refused instead of leaving another size.
void stretch(Project& project, const std::string& id, const ShapeDims& dims, bool alongX, double value) {
    const double size = alongX ? dims.width : dims.height;
    const double low = alongX ? dims.x : dims.y;
    if (size <= 1e-9)
        throw CAMError(alongX ? "Obiekt nie ma szerokości (pionowa linia)." : "Obiekt nie ma wysokości (pozioma linia).");
    Project scratch = trialCopy(project);
    SketchPolyline view = sketchPolyline(scratch, id);
    const std::optional<Matrix> m = matrix(view.shape.node());
    if (!m || !(std::fabs((*m)[1]) < 1e-12) || !(std::fabs((*m)[4]) < 1e-12))
        throw CAMError("Obrócony obiekt: zmień rozmiar narzędziem Skaluj albo usuń obrót.");
    const double k = alongX ? (*m)[0] : (*m)[5];
    const double mid = low + size / 2;
    const double delta = (value - size) / k;
    for (V& vertex : view.vertices) {
        const V drawn = transform(vertex, *m);
        if ((alongX ? drawn.x : drawn.y) > mid + 1e-9) (alongX ? vertex.x : vertex.y) += delta;
    }
    // Every marker keeps its key (and offset); stored values are not carried over. The typed size is
    // stored like every typed number.
    writeSketchPolyline(scratch, id, view.vertices, view.explicitClosure, {}, PointDigits::document);
    const std::optional<ShapeDims> made = shapeDims(scratch, id);
    const double reached = made ? (alongX ? made->width : made->height) : NAN;
    if (!(std::fabs(reached - value) <= 1e-6 * std::max(1.0, std::fabs(value))))
        throw CAMError(alongX ? "Obrys wyznaczają łuki: przesunięcie wierzchołków nie da wpisanej szerokości. Zmień "
                                "rozmiar narzędziem Skaluj."
                              : "Obrys wyznaczają łuki: przesunięcie wierzchołków nie da wpisanej wysokości. Zmień "
                                "rozmiar narzędziem Skaluj.");
    copyShapeBack(project, scratch, id, "Brak obiektu.");
}

}  // namespace

void setShapeDimension(Project& project, const std::string& id, const std::string& key, double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 10'000'000) throw CAMError("Nieprawidłowa liczba.");
    const Shape* found = project.shape(id);
    const std::optional<ShapeDims> dims = found ? shapeDims(project, id) : std::nullopt;
    if (!dims) throw CAMError("Brak obiektu.");
    const Shape shape = *found;

    if (key == "x") return project.move({id}, value - dims->x, 0);
    if (key == "y") return project.move({id}, 0, value - dims->y);
    if (key == "cx") return project.move({id}, value - dims->cx.value_or(dims->x), 0);
    if (key == "cy") return project.move({id}, 0, value - dims->cy.value_or(dims->y));
    if (key == "d" || key == "r") {
        if (shape.kind() != "circle" || !matrix(shape.node())) throw CAMError("Średnica dotyczy okręgu.");
        return setCircleDiameter(project, shape, key == "r" ? value * 2 : value);
    }
    if (key == "w" || key == "h") {
        if (!(value > 0)) throw CAMError("Wymiar musi być dodatni.");
        if (shape.kind() == "circle") return setShapeDimension(project, id, "d", value);
        return stretch(project, id, *dims, key == "w", value);
    }
    throw CAMError("Nieznany wymiar.");
}

}  // namespace qv
