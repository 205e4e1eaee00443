// Sketch constraints stored on a contour: reading them, adding them with and without a solve, removing.
#include "constraints/ConstraintEdits.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>

#include "constraints/LinkConstraints.h"
#include "constraints/SketchKeys.h"
#include "constraints/SketchSolver.h"
#include "sketch/TrialCopy.h"
#include "document/ConstraintKeys.h"
#include "document/DimensionMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"

namespace qv {

namespace {

// Keeps a contour's sketch constraints as marker comments under its XML node and edits them there.
// Reading filters the node's markers by key; the plain add and the clear change the project's own
// tree and then reload it. The checked add parses the key, fits its indices to the contour, looks
// for a duplicate, and then works on a trial copy: marker first, reload, solve, copy back. Each
// function looks its shape up by id and makes no use of that pointer after a reload.
void appendMarker(xmlNode* element, const std::string& key) {
    appendComment(element, DimensionMarker(key, std::nullopt).comment());
}

// The refusal of a key whose indices do not fit the contour, by kind.
std::string misfitMessage(const std::string& kind) {
    if (kind == "ch" || kind == "cv") return "Poziomo/pionowo dotyczy prostego odcinka.";
    if (kind == "cpar" || kind == "cperp") return "Wybierz dwa różne proste odcinki tego samego konturu.";
    if (kind == "ceq") return "Równe: dwa odcinki albo dwa łuki tego samego konturu.";
    if (kind == "ctan") return "Styczność: kliknij łuk konturu (np. po zaokrągleniu).";
    // Reached by "cfix" and also by a kind that none of the tests above names.
    return "Nieprawidłowy wierzchołek.";
}

}  // namespace

std::vector<std::string> constraintMarkers(const Project& project, const std::string& id) {
    std::vector<std::string> keys;
    const Shape* shape = project.shape(id);
    if (!shape) return keys;
    // The node's markers also include dimension and link markers, so the key decides which ones
    // belong here.
    for (const MarkerNode& marker : markerNodes(shape->node()))
        if (isConstraintKey(marker.marker.key)) keys.push_back(marker.marker.key);
    return keys;
}

void addConstraintMarkers(Project& project, const std::string& id, const std::vector<std::string>& keys) {
    const Shape* shape = project.shape(id);
    if (!shape) return;
    xmlNode* element = shape->node();
    for (const std::string& key : keys)
        if (isConstraintKey(key) && isMarkerKey(key)) appendMarker(element, key);
    // Runs even when the list was empty or each key was skipped, so such a call still marks the
    // project changed.
    project.setChanged(true);
    project.reload();
}

void clearConstraints(Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return;
    for (const MarkerNode& marker : markerNodes(shape->node()))
        if (isConstraintKey(marker.marker.key) || isLinkConstraintKey(marker.marker.key)) project.detach(marker.node);
    // Marking and reloading wait until the loop is over, because the loop still walks marker nodes
    // of the current tree.
    project.setChanged(true);
    project.reload();
}

// Splits the key into a kind and its indices, then lets the branch for that kind decide. A kind
// without a branch, or a wrong number of indices, leaves fits false and ends in the refusal text.
std::optional<std::string> constraintMisfit(const SketchPolyline& view, const std::string& key) {
    const SketchKey parsed = parseSketchKey(key);
    const std::vector<long long>& ix = parsed.indices;
    const long long n = static_cast<long long>(view.vertices.size());
    // Segment i starts at vertex i, so four vertices give four segments when closed and three when
    // open. The signed type matters for an empty open contour: the count becomes -1 and isSegment
    // refuses every index instead of wrapping to a huge number.
    const long long segments = view.shape.closed() ? n : n - 1;
    auto isSegment = [&](long long i) { return i >= 0 && i < segments; };
    // The index is not checked here, so isSegment has to come first in each condition; the
    // short-circuit && relies on that order.
    auto isArc = [&](long long i) { return std::fabs(view.vertices[static_cast<size_t>(i)].bulge) > 1e-12; };
    const std::string& kind = parsed.kind;
    bool fits = false;
    if (kind == "ch" || kind == "cv" || kind == "ctan") {
        // One comparison serves both cases: "ctan" needs isArc to be true, "ch" and "cv" need it
        // to be false.
        fits = ix.size() == 1 && isSegment(ix[0]) && (kind == "ctan") == isArc(ix[0]);
    } else if (kind == "cpar" || kind == "cperp" || kind == "ceq") {
        // Both indices must name different segments. "ceq" wants the two to be of the same sort,
        // so line with line or arc with arc passes and line with arc does not.
        fits = ix.size() == 2 && ix[0] != ix[1] && isSegment(ix[0]) && isSegment(ix[1]) &&
               (kind == "ceq" ? isArc(ix[0]) == isArc(ix[1]) : !isArc(ix[0]) && !isArc(ix[1]));
    } else if (kind == "cfix") {
        // Counts vertices, not segments: on an open contour of four vertices "cfix" accepts index
        // 3, where "ch" stops at 2.
        fits = ix.size() == 1 && ix[0] >= 0 && ix[0] < n;
    }
    if (fits) return std::nullopt;
    return misfitMessage(kind);
}

void addConstraint(Project& project, const std::string& id, const std::string& key) {
    // The key must be of a constraint kind and must also read back from the comment text it would
    // be stored as.
    if (!isConstraintKey(key) || !DimensionMarker::fromComment(std::string(dimensionPrefix) + key))
        throw CAMError("Nieznane więzy.");
    const SketchPolyline view = sketchPolyline(project, id);
    if (const std::optional<std::string> misfit = constraintMisfit(view, key)) throw CAMError(*misfit);
    const std::vector<std::string> stored = constraintMarkers(project, id);
    if (std::find(stored.begin(), stored.end(), key) != stored.end()) throw CAMError("Te więzy już istnieją.");

    // From here on the work is done on the copy, so an error from the solver leaves the project
    // untouched.
    Project copy = trialCopy(project);
    const Shape* trial = copy.shape(id);
    if (!trial) throw CAMError("Brak obiektu.");
    // The marker goes in before the reload and the solve, so that the solve already includes the
    // new constraint.
    appendMarker(trial->node(), key);
    copy.setChanged(true);
    copy.reload();
    solveSketch(copy, id, std::nullopt, std::nullopt);
    copyShapeBack(project, copy, id, "Brak obiektu.");
}

}  // namespace qv
