// Typed vertices of constrained contours: the typed point held while the contour is solved.
#include "constraints/TypedVertex.h"

#include <optional>
#include <vector>

#include "constraints/ConstraintEdits.h"
#include "constraints/SketchSolver.h"
#include "document/DimensionMarker.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/TrialCopy.h"
#include "sketch/VertexEditing.h"

namespace qv {

namespace {

// Most markers whose removal is tried one at a time to name the one that cannot hold; a contour with more
// gets the general contradiction message.
constexpr size_t kNamedSearchLimit = 64;

// The last marker of the shape (document order: the one added last is tried first) without which the
// typed point can be held; none when no single marker is to blame.
std::optional<std::string> unheldMarker(const Project& typed, const std::string& id, int index, const V& world) {
    const Shape* shape = typed.shape(id);
    if (!shape) return std::nullopt;
    const std::vector<MarkerNode> markers = markerNodes(shape->node());
    if (markers.size() > kNamedSearchLimit) return std::nullopt;
    for (size_t k = markers.size(); k-- > 0;) {
        Project trial = trialCopy(typed);
        const Shape* copy = trial.shape(id);
        if (!copy) return std::nullopt;
        trial.detach(markerNodes(copy->node()).at(k).node);
        trial.reload();
        try {
            solveSketch(trial, id, std::nullopt, SketchDrag{index, world}, {}, PointDigits::document);
            return markers[k].marker.key;
        } catch (const CAMError&) {
        }
    }
    return std::nullopt;
}

}  // namespace

void setTypedVertex(Project& project, const std::string& id, int index, const std::string& coordinates,
                    const std::string& bulge) {
    if (constraintMarkers(project, id).empty()) return setVertexLocal(project, id, index, coordinates, bulge);
    // The typed point alone: checked, and where it stands and which segments it bends.
    Project typed = trialCopy(project);
    setVertexLocal(typed, id, index, coordinates, bulge);
    const SketchPolyline view = sketchPolyline(typed, id);
    for (const std::string& key : constraintMarkers(typed, id))
        if (const std::optional<std::string> misfit = constraintMisfit(view, key)) throw CAMError(*misfit);
    const V world = vertexHandles(typed, id).at(static_cast<size_t>(index)).world;

    // Solved from the contour as it was, so that its dimensions keep their values, with the typed bulge and
    // the vertex held at the typed point, as a drag is.
    Project solved = trialCopy(project);
    const VertexHandle before = vertexHandles(project, id).at(static_cast<size_t>(index));
    if (parseDouble(bulge) != before.local.bulge) {
        const Shape* shape = solved.shape(id);
        const std::vector<xmlNode*> points = shape ? elements(child(shape->node(), "pts")) : std::vector<xmlNode*>{};
        const std::string place = static_cast<size_t>(index) < points.size()
                                      ? vertexCoordinateText(points[static_cast<size_t>(index)])
                                      : sketchPointText(before.local);
        setVertexLocal(solved, id, index, place, bulge);
    }
    try {
        solveSketch(solved, id, std::nullopt, SketchDrag{index, world}, {}, PointDigits::document);
    } catch (const CAMError& error) {
        if (error.message() != contradictionMessage) throw;
        const std::optional<std::string> key = unheldMarker(solved, id, index, world);
        throw CAMError(key ? unheldMessage(*key) : std::string(contradictionMessage));
    }
    // The typed texts themselves where rounding left another text for the same place.
    setVertexLocal(solved, id, index, coordinates, bulge);
    if (const std::optional<std::string> broken = brokenConstraint(project, solved, id))
        throw CAMError(unheldMessage(*broken));
    copyShapeBack(project, solved, id, "Brak obiektu.");
}

}  // namespace qv
