// Driving dimensions and the marker-only dimension edits.
#include "constraints/DrivingDimensions.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "constraints/ConstraintEdits.h"
#include "constraints/DimensionOptions.h"
#include "constraints/SketchKeys.h"
#include "constraints/SketchSolver.h"
#include "sketch/TrialCopy.h"
#include "document/ConstraintKeys.h"
#include "document/DimensionMarker.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/Fillet.h"
#include "sketch/VertexEditing.h"

namespace qv {

namespace {

// Makes a shape's dimension measure a typed value and edits the markers that record dimensions.
// setDimension and setLinkDimension take the current measurement, check the input, work on a trial
// copy and measure again there; after that check they write the marker and pass the shape to
// copyShapeBack. A shape's own dimension goes through applyDirect or solveSketch, while a centre
// distance just translates the shape. setDimensionOffset and clearDimensions change markers on the
// project itself and finish with setChanged and reload.
constexpr std::string_view staleMessage = "Wymiar nie pasuje już do bieżącej geometrii. Wybierz go ponownie.";
constexpr std::string_view placementMessage = "Nieprawidłowe położenie wymiaru.";

// No offset passes; a given one must be finite and strictly below 10,000,000 in magnitude, so
// 9,999,999 is accepted and 10,000,000 is refused.
void requirePlacement(std::optional<double> offset) {
    if (offset && (!std::isfinite(*offset) || !(std::fabs(*offset) < 10'000'000))) throw CAMError(std::string(placementMessage));
}

// Without a colon, find gives npos and the whole key comes back: "edge:3" yields "edge", "width"
// yields "width".
std::string family(const std::string& key) { return key.substr(0, key.find(':')); }

// to_chars ignores the locale, so the attribute never gets a decimal comma, and 17 significant
// digits let a double read back unchanged.
std::string posixNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// The drawing position of a vertex handle moved in the copy.
void moveVertex(Project& copy, const std::string& id, int index, const V& world) {
    setVertexWorld(copy, id, index, V(world.x, world.y, 0));
}

// Edits by closed formula from the option measured before the edit. It takes no account of sketch
// constraints, so setDimension sends constrained shapes to the solver instead.
void applyDirect(Project& copy, const std::string& id, const std::string& key, const CADDimension& option, double value) {
    const std::string kind = family(key);
    const V a = option.a, b = option.b;
    const double measured = option.value;
    if (key == "diameter" || key == "radius") {
        if (hasSavedTabs(copy, id)) throw CAMError("Najpierw wyczyść zapisane pozycje mostków tego konturu.");
        const Shape* shape = copy.shape(id);
        // The stored diameter is scaled by value / measured, which serves both keys and leaves the
        // matrix alone: stored 10 under scale 2 measures radius 10, and asking for 15 stores 15. A
        // missing shape or diameter becomes NAN, which the finite check refuses before shape is
        // dereferenced.
        const double stored = shape ? shape->diameter().value_or(NAN) : NAN;
        const double diameter = stored * value / measured;
        if (!std::isfinite(diameter) || !(diameter > 0) || !(diameter < 10'000'000)) throw CAMError("Średnica poza zakresem.");
        setAttr(shape->node(), "d", posixNumber(diameter));
        copy.setChanged(true);
        copy.reload();
        return;
    }
    if (key == "width" || key == "height") {
        const std::vector<VertexHandle> handles = vertexHandles(copy, id);
        // The shift runs along a to b, so a rotated rectangle keeps its direction. From 50 to 80
        // the factor is 0.6 and the shift 30. Handles are read once, before either move, and
        // handle 0 stays put.
        const V delta = (b - a) * (value / measured - 1);
        for (int index : key == "width" ? std::vector<int>{1, 2} : std::vector<int>{2, 3})
            moveVertex(copy, id, index, handles[static_cast<size_t>(index)].world + delta);
        return;
    }
    const std::vector<std::string> pieces = keyPieces(key);
    std::optional<long long> number;
    if (pieces.size() >= 2) number = decimalInteger(pieces[1]);
    if ((kind == "edge" || kind == "hedge" || kind == "vedge" || kind == "angle") && number) {
        const std::vector<VertexHandle> handles = vertexHandles(copy, id);
        const int count = static_cast<int>(handles.size());
        // The vertex after the numbered one moves, wrapping at the end: with 4 handles, "edge:3"
        // moves handle 0.
        const int end = static_cast<int>((*number + 1) % count);
        V target;
        if (kind == "edge") {
            target = a + (b - a) * (value / measured);
        } else if (kind == "hedge") {
            // The end stays on its present side of a: with a.x 10, b.x 4 and value 8 the target x
            // is 2. Its y is kept.
            target = V(b.x < a.x ? a.x - value : a.x + value, b.y);
        } else if (kind == "vedge") {
            target = V(b.x, b.y < a.y ? a.y - value : a.y + value);
        } else {
            const V corner = option.vertex;
            const V u = a - corner, w = b - corner;
            // The sign of the cross product keeps the corner turning the way it does now. The arm
            // to a stays, and the other arm is laid at the new angle with its old length: corner
            // (0,0), a (10,0), b (0,5) and 60° give about (2.5, 4.33).
            const double turn = (cross(u, w) >= 0 ? 1 : -1) * value * std::numbers::pi / 180;
            const double ul = u.length();
            const V unit(u.x / ul, u.y / ul);
            const V turned(unit.x * std::cos(turn) - unit.y * std::sin(turn), unit.x * std::sin(turn) + unit.y * std::cos(turn));
            target = corner + turned * w.length();
        }
        moveVertex(copy, id, end, target);
        return;
    }
    if (kind == "arc" && pieces.size() == 2 && number) {
        setArcRadius(copy, id, static_cast<int>(number.value_or(0)), value);
        return;
    }
    throw CAMError(std::string(unsupportedMarkerKeyMessage));
}

}  // namespace

void setDimension(Project& project, const std::string& id, const std::string& key, double value,
                  std::optional<double> offset) {
    if (Project::linkAnchor(key)) return setLinkDimension(project, id, key, value, offset);
    std::optional<CADDimension> option;
    for (CADDimension& candidate : dimensionOptions(project, id))
        if (candidate.key == key) option = std::move(candidate);
    // applyDirect divides by the measured value, so a zero, tiny or NaN measurement is refused
    // here.
    if (!option || !(option->value > 1e-9)) throw CAMError(std::string(staleMessage));
    const bool isAngle = option->kind == DimensionKind::angle;
    if (isAngle) {
        if (!std::isfinite(value) || !(value >= 0.001 && value <= 179.999)) throw CAMError("Kąt musi wynosić od 0,001° do 179,999°.");
    } else if (!std::isfinite(value) || !(value >= 0.000001) || !(value < 10'000'000)) {
        throw CAMError("Wymiar musi być dodatni, od 0,000001 do mniej niż 10000000 jednostek.");
    }
    requirePlacement(offset);
    Project copy = trialCopy(project);
    const Shape* shape = copy.shape(id);
    if (!shape) throw CAMError("Brak obiektu.");

    const std::string kind = family(key);
    const bool solvable = kind == "edge" || kind == "hedge" || kind == "vedge" || kind == "angle" || kind == "arc" ||
                          kind == "width" || kind == "height";
    bool hasArcs = false;
    if (polylineKinds.contains(shape->kind()))
        for (const V& v : shape->vertices()) hasArcs = hasArcs || std::fabs(v.bulge) > 1e-12;
    // Moving a single handle would ignore stored constraints and reshape neighbouring arcs, so
    // those cases go to the solver. An arc radius without constraints stays direct, and so do
    // diameter and radius, which are not solvable keys.
    const bool useSolver = solvable && (!constraintMarkers(copy, id).empty() || (hasArcs && kind != "arc"));
    if (useSolver) {
        // The radius is applied first, so the solver starts from a contour that already has the
        // requested arc.
        if (kind == "arc") {
            const std::vector<std::string> pieces = keyPieces(key);
            if (pieces.size() >= 2)
                if (const auto n = decimalInteger(pieces[1])) setArcRadius(copy, id, static_cast<int>(*n), value);
        }
        solveSketch(copy, id, SketchEdit{key, value}, std::nullopt, {key});
    } else {
        applyDirect(copy, id, key, *option, value);
    }

    // The shape is looked up afresh, since the edit may have reloaded the copy after the earlier
    // pointer was taken.
    if (!copy.shape(id)) throw CAMError("Nie udało się potwierdzić wymiaru.");
    std::optional<CADDimension> confirmed;
    for (CADDimension& candidate : dimensionOptions(copy, id))
        if (candidate.key == key) confirmed = std::move(candidate);
    // Angles are held to an absolute 1e-7 degrees, lengths to a relative error: 100 must come back
    // within 0.000001.
    const double tolerance = isAngle ? 1e-7 : value * 1e-8;
    if (!confirmed || !(std::fabs(confirmed->value - value) < tolerance)) throw CAMError("Nie udało się potwierdzić wymiaru.");
    // No value is stored with the marker: the geometry itself carries the dimension.
    writeMarker(copy, copy.shape(id)->node(), key, offset, std::nullopt);
    copyShapeBack(project, copy, id, "Brak obiektu źródłowego.");
}

void setLinkDimension(Project& project, const std::string& id, const std::string& key, double value,
                      std::optional<double> offset) {
    const std::optional<std::string> anchor = Project::linkAnchor(key);
    // An empty option covers both a key that names no anchor and a distance that cannot be
    // measured now.
    const std::optional<CADDimension> option = anchor ? dimensionOption(project, id, key) : std::nullopt;
    if (!option)
        throw CAMError("Wymiar między obiektami nie pasuje już do rysunku. Zaznacz oba obiekty ponownie.");
    if (!std::isfinite(value) || !(value >= 0.000001) || !(value < 10'000'000))
        throw CAMError("Odległość musi być dodatnia, od 0,000001 do mniej niż 10000000 jednostek.");
    requirePlacement(offset);
    // A key a marker cannot hold (an anchor id with other characters) is refused before anything moves.
    if (!isMarkerKey(key)) throw CAMError(std::string(unsupportedMarkerKeyMessage));
    const V A = option->a, P = option->b;
    V target;
    if (option->kind == DimensionKind::horizontal) {
        // The shape stays on its present side of the anchor: A.x 0, P.x -5 and value 8 give -8.
        // Equal x goes to the right.
        target = V(P.x < A.x ? A.x - value : A.x + value, P.y);
    } else if (option->kind == DimensionKind::vertical) {
        target = V(P.x, P.y < A.y ? A.y - value : A.y + value);
    } else {
        target = A + (P - A) * (value / (P - A).length());
    }
    Project copy = trialCopy(project);
    copy.move({id}, target.x - P.x, target.y - P.y);
    const std::optional<CADDimension> confirmed = copy.shape(id) ? dimensionOption(copy, id, key) : std::nullopt;
    // The error limit is relative from 1 upward (200 allows 0.000002) and a fixed 1e-8 below, so
    // short distances are not held to a vanishing limit.
    const double tolerance = value >= 1 ? value * 1e-8 : 1e-8;
    // The anchor must still be where it was before the move; a distance reached while the anchor
    // shifted as well is refused.
    const std::optional<V> anchorBefore = centrePoint(project, *anchor);
    const std::optional<V> anchorAfter = centrePoint(copy, *anchor);
    if (!confirmed || !(std::fabs(confirmed->value - value) < tolerance) || !anchorBefore || !anchorAfter ||
        !(std::hypot(anchorAfter->x - anchorBefore->x, anchorAfter->y - anchorBefore->y) <= 1e-9))
        throw CAMError("Nie udało się potwierdzić odległości.");
    // Storing the value turns the marker into a driving link: linkMarkers skips centre-distance
    // markers that have none.
    writeMarker(copy, copy.shape(id)->node(), key, offset, value);
    copyShapeBack(project, copy, id, "Brak obiektu źródłowego.");
}

void setDimensionOffset(Project& project, const std::string& id, const std::string& key, double offset) {
    requirePlacement(offset);
    const Shape* shape = project.shape(id);
    // The key has to be measurable now, so no placement is stored for a dimension the geometry has
    // stopped offering.
    if (!shape || !dimensionOption(project, id, key)) throw CAMError("Wymiar nie pasuje już do bieżącej geometrii.");
    writeMarker(project, shape->node(), key, offset, std::nullopt);
    project.setChanged(true);
    project.reload();
}

void clearDimensions(Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return;
    // With its link markers gone the shape yields no rows in propagateLinks, so it stays where it
    // is when its former anchor moves.
    for (const MarkerNode& marker : markerNodes(shape->node()))
        if (!isConstraintKey(marker.marker.key)) project.detach(marker.node);
    project.setChanged(true);
    project.reload();
}

}  // namespace qv
