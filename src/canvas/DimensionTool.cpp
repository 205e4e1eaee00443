// The dimension tool: picking, the pending dimension with its variants, and the tool's clicks.
#include "canvas/DimensionTool.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "app/DocumentSession.h"
#include "constraints/DimensionOptions.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Shape.h"

namespace qv {

namespace {

// Distance from p to the segment a–b, the projection clamped to the segment.
double segmentDistance(ViewPoint p, ViewPoint a, ViewPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The 1e-15 floor keeps a zero-length segment from dividing by zero: the numerator is then 0
    // too, so t is 0 and the result is the distance to a. For a = (0,0), b = (10,0) and p = (3,4),
    // t is 0.3 and the distance 4; for p = (13,4) t is clamped to 1 and the distance to b is 5.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-15), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The smallest distance from p to a polyline of view points (infinity for fewer than two points).
double polylineDistance(ViewPoint p, const std::vector<ViewPoint>& points) {
    double best = INFINITY;
    for (size_t k = 1; k < points.size(); ++k) best = std::min(best, segmentDistance(p, points[k - 1], points[k]));
    return best;
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// dimensionOptions throws for an object that cannot be dimensioned; here that becomes an empty
// list, so callers treat it like an object that offers nothing. dimensionToolClick calls the
// throwing function itself where it needs to report the failure.
std::vector<CADDimension> optionsOrNone(const Project& project, const std::string& id) {
    try {
        return dimensionOptions(project, id);
    } catch (const std::exception&) {
        return {};
    }
}

// The segment count of a contour with n vertex handles.
int segmentCount(const Shape& shape, size_t handles) {
    // A closed contour has one more segment, from the last handle back to the first: 4 handles
    // give 4 segments when closed and 3 when open.
    return shape.closed() ? static_cast<int>(handles) : static_cast<int>(handles) - 1;
}

// The bounds may come in either order and both count as inside, because the ends a and b of a
// dimension are not sorted.
bool inRange(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

DimensionTool::DimensionTool(DocumentSession& session, CanvasState& canvas) : session_(session), canvas_(canvas) {}

const Project* DimensionTool::project() const { return session_.project(); }

std::optional<std::uint64_t> DimensionTool::revision() const { return session_.documentRevision(); }

std::optional<V> DimensionTool::centroid(const std::string& id) {
    return shapeCentroid(canvas_, project(), revision(), id);
}

std::optional<DimensionPick> DimensionTool::dimensionPick(ViewPoint point) {
    const Project* project = this->project();
    if (!project) return std::nullopt;
    const CanvasSamples& samples = canvas_.samples(project, revision());
    const ViewportCamera::Projection camera = canvas_.camera.projection();
    const std::vector<Shape>& shapes = project->shapes();
    std::optional<DimensionPick> best;
    double bestDistance = pickDistance;
    std::vector<ViewPoint> points;
    // Samples are addressed by the object's index in shapes(), so the loop stops at the shorter of
    // the two.
    for (size_t i = 0; i < shapes.size() && i < samples.shapeCount(); ++i) {
        const Shape& shape = shapes[i];
        if (!canvas_.isShown(shape)) continue;
        // The whole outline first: far shapes cost one pass over their samples.
        double outline = INFINITY;
        size_t sampled = 0;
        for (size_t r = 0; r < samples.runCount(i); ++r) {
            const CanvasRun run = samples.run(i, r);
            points.clear();
            for (size_t k = 0; k < run.size(); ++k) points.push_back(camera.screen(run[k]));
            sampled += points.size();
            outline = std::min(outline, polylineDistance(point, points));
        }
        // An outline exactly at pickDistance is already too far. Objects rejected here never have
        // their handles fetched.
        if (sampled < 2 || !(outline < pickDistance)) continue;
        if (shape.kind() == "circle") {
            // bestDistance carries over from object to object, so a later one must be strictly
            // closer to win.
            if (outline < bestDistance) {
                bestDistance = outline;
                best = DimensionPick{shape.id(), std::nullopt};
            }
            continue;
        }
        const std::string id = shape.id();
        const std::vector<VertexHandle>& handles = canvas_.handles(project, revision(), id);
        const std::optional<Matrix>& matrix = samples.matrix(i);
        // Without two handles or a matrix there are no segments to test, so such an object is not
        // picked even when its outline is near.
        if (handles.size() < 2 || !matrix) continue;
        const size_t n = handles.size();
        const int segments = segmentCount(shape, n);
        for (int k = 0; k < segments; ++k) {
            points.clear();
            // Handles are expanded in local coordinates, so each arc point goes through the
            // object's matrix and then the camera. The modulo joins the last handle of a closed
            // contour to handle 0.
            for (const V& p : arcPoints(handles[k].local, handles[(k + 1) % n].local))
                points.push_back(camera.screen(transform(p, *matrix)));
            const double distance = polylineDistance(point, points);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = DimensionPick{id, k};
            }
        }
    }
    return best;
}

std::vector<ViewPoint> DimensionTool::pickPath(const DimensionPick& pick) {
    std::vector<ViewPoint> path;
    const Project* project = this->project();
    if (!project) return path;
    const Shape* shape = project->shape(pick.id);
    if (!shape) return path;
    if (!pick.edge) {
        for (const V& p : shape->sampled()) path.push_back(canvas_.screen(p));
        return path;
    }
    const std::vector<VertexHandle>& handles = canvas_.handles(project, revision(), pick.id);
    const int n = static_cast<int>(handles.size());
    if (n < 2) return path;
    // The double modulo brings an index of either sign into 0..n-1: with 4 handles, 5 becomes 1
    // and -1 becomes 3. A pick made before the handle count changed therefore still addresses an
    // existing handle.
    const int k = ((*pick.edge % n) + n) % n;
    path.push_back(canvas_.screen(handles[k].world));
    path.push_back(canvas_.screen(handles[(k + 1) % n].world));
    return path;
}

// The result depends on the kind of pending dimension: a link between two objects, a whole circle,
// or a segment. autoKey takes the front entry as its default and cycleDimensionVariant steps
// through the list, so the order is visible to the user.
std::vector<std::string> DimensionTool::dimensionVariants(const DimensionPending& pending) {
    std::vector<std::string> keys;
    const Project* project = this->project();
    if (!project) return keys;
    // A link key carries the id of the other object, and its options come from the pair of
    // objects, not from the pending one alone.
    if (const std::optional<std::string> anchor = Project::linkAnchor(pending.key)) {
        std::vector<std::string> offered;
        for (const CADDimension& dim : linkDimensionOptions(*project, pending.id, *anchor)) offered.push_back(dim.key);
        for (const char* prefix : {"link:", "hlink:", "vlink:"})
            if (contains(offered, prefix + *anchor)) keys.push_back(prefix + *anchor);
        return keys;
    }
    std::vector<std::string> offered;
    for (const CADDimension& dim : optionsOrNone(*project, pending.id)) offered.push_back(dim.key);
    // Adds a key only when the object offers it and it is not listed yet, which lets the calls
    // below name "edge:" again after it has served as the first key.
    auto offer = [&](const std::string& key) {
        if (contains(offered, key) && !contains(keys, key)) keys.push_back(key);
    };
    if (!pending.edge) {
        offer("diameter");
        offer("radius");
        return keys;
    }
    const int n = *pending.edge;
    const std::string index = std::to_string(n);
    // An angle stands alone, as does an arc below. With a single entry cycleDimensionVariant
    // returns false and leaves the dimension as it is.
    if (pending.key.starts_with("angle:")) return {pending.key};
    if (contains(offered, "arc:" + index)) return {"arc:" + index};
    std::string first = "edge:" + index;
    // When the object offers its overall width or height, that key leads on the matching segments:
    // width on 0 and 2, height on 1 and 3. Segment 0 of an object offering everything yields
    // width, edge:0, hedge:0, vedge:0.
    if (contains(offered, "width") && (n == 0 || n == 2)) first = "width";
    else if (contains(offered, "height") && (n == 1 || n == 3) &&
             canvas_.handles(project, revision(), pending.id).size() == 4)
        first = "height";
    // Added without asking whether it is offered, so a segment has at least one variant even when
    // the options are empty.
    keys.push_back(first);
    offer("edge:" + index);
    offer("hedge:" + index);
    offer("vedge:" + index);
    return keys;
}

std::string DimensionTool::autoKey(const DimensionPending& pending, const V& cursor) {
    const std::vector<std::string> variants = dimensionVariants(pending);
    // With no variants there is nothing to choose from and the pending key stays.
    if (variants.empty()) return pending.key;
    const std::string& first = variants.front();
    const Project* project = this->project();
    const std::optional<std::string> anchor = Project::linkAnchor(pending.key);
    if (anchor && !pending.forced && project) {
        if (const std::optional<CADDimension> dim = dimensionOption(*project, pending.id, first)) {
            // The cursor is compared with the box spanned by the dimension's two ends. Above or
            // below it means horizontal, beside it vertical, inside it or off a corner the first
            // variant. With ends (0,0) and (30,10), a cursor at (15,40) gives hlink, (50,5) gives
            // vlink and (50,40) the first key.
            const bool inX = inRange(cursor.x, dim->a.x, dim->b.x), inY = inRange(cursor.y, dim->a.y, dim->b.y);
            std::string key = first;
            if (inX && !inY) key = "hlink:" + *anchor;
            else if (!inX && inY) key = "vlink:" + *anchor;
            return contains(variants, key) ? key : first;
        }
    } else if (pending.edge && !pending.forced && !pending.key.starts_with("angle:")) {
        if (!project) return first;
        const std::vector<CADDimension> offered = optionsOrNone(*project, pending.id);
        const auto found = std::find_if(offered.begin(), offered.end(), [&](const CADDimension& d) { return d.key == first; });
        if (found == offered.end()) return first;
        const std::string index = std::to_string(*pending.edge);
        // Without a horizontal variant the cursor position has no say and the first key stands.
        if (!contains(variants, "hedge:" + index)) return first;
        const bool inX = inRange(cursor.x, found->a.x, found->b.x), inY = inRange(cursor.y, found->a.y, found->b.y);
        if (inX && !inY) return "hedge:" + index;
        if (!inX && inY) return "vedge:" + index;
        return first;
    } else if (!pending.forced) {
        return first;
    }
    // Reached with a forced key, or with a link whose first dimension cannot be found. The key is
    // kept while it is still among the variants; otherwise the first one replaces it.
    return contains(variants, pending.key) ? pending.key : first;
}

std::optional<CADDimension> DimensionTool::pendingDimension(const DimensionPending& pending) {
    const Project* project = this->project();
    if (!project) return std::nullopt;
    // The dimension is looked up afresh on each call, so a key that no longer yields one ends in
    // an empty result instead of old geometry.
    std::optional<CADDimension> dim = dimensionOption(*project, pending.id, pending.key);
    if (dim) dim->offset = pending.offset;
    return dim;
}

std::optional<DimensionLayout> DimensionTool::pendingLayout(const DimensionPending& pending) {
    const std::optional<CADDimension> dim = pendingDimension(pending);
    if (!dim) return std::nullopt;
    return dimensionLayout(*dim, pending.id, centroid(pending.id), canvas_.camera, measure);
}

void DimensionTool::updatePendingDimension(ViewPoint cursor) {
    if (!canvas_.dimPending) return;
    DimensionPending next = *canvas_.dimPending;
    const V world = canvas_.world(cursor);
    // The key comes first, because the offset is measured against the dimension that key selects.
    // If there is no such dimension or no offset for this cursor, the previous offset stays.
    next.key = autoKey(next, world);
    if (const std::optional<CADDimension> dim = pendingDimension(next))
        if (const std::optional<double> offset = dimensionOffset(*dim, world)) next.offset = *offset;
    canvas_.dimPending = next;
}

bool DimensionTool::cycleDimensionVariant() {
    if (!canvas_.dimPending) return false;
    DimensionPending& pending = *canvas_.dimPending;
    const std::vector<std::string> variants = dimensionVariants(pending);
    if (variants.size() < 2) return false;
    const auto at = std::find(variants.begin(), variants.end(), pending.key);
    // A key that is not in the list starts again at 0; otherwise the step wraps, so with 3
    // variants index 2 is followed by 0.
    const size_t next = at == variants.end() ? 0 : (static_cast<size_t>(at - variants.begin()) + 1) % variants.size();
    pending.key = variants[next];
    // Must be set before updatePendingDimension runs below, or autoKey would choose by cursor
    // position again and undo the Tab.
    pending.forced = true;
    if (const Project* project = this->project())
        if (const std::optional<CADDimension> dim = dimensionOption(*project, pending.id, pending.key)) {
            const std::optional<V> middle =
                Project::linkAnchor(pending.key) ? std::nullopt : centroid(pending.id);
            // Gives the new variant an offset of its own, since the old one was measured for
            // another dimension. It remains in force when there is no last cursor, or when that
            // cursor yields no offset.
            pending.offset = dimensionDefaultOffset(*dim, middle, canvas_.scale());
        }
    if (canvas_.lastCursor) updatePendingDimension(*canvas_.lastCursor);
    return true;
}

DimensionEditorTarget DimensionTool::place(ViewPoint point) {
    // Updating once more at the click makes the placed key and offset match the clicked point
    // rather than the last mouse move. A pending dimension must exist here: the next line
    // dereferences it.
    updatePendingDimension(point);
    const DimensionPending pending = *canvas_.dimPending;
    canvas_.dimPending.reset();
    return DimensionEditorTarget{pending.id, pending.key, pending.offset};
}

// The first click on an object starts a pending dimension. A later click either turns it into an
// angle or a distance between two objects, or places it; only placing returns a target.
std::optional<DimensionEditorTarget> DimensionTool::dimensionToolClick(ViewPoint point) {
    const Project* project = this->project();
    if (!project) return std::nullopt;
    const std::optional<DimensionPick> pick = dimensionPick(point);
    const V world = canvas_.world(point);
    if (!canvas_.dimPending) {
        if (!pick) return std::nullopt;
        // Only a provisional key: autoKey replaces it with a variant the object offers, for
        // example width instead of edge:0.
        std::string start = pick->edge ? "edge:" + std::to_string(*pick->edge) : "diameter";
        if (!pick->edge) {
            try {
                // Called only for its exception, the returned options being dropped. It stops the
                // click with a message before any pending dimension is created.
                dimensionOptions(*project, pick->id);
            } catch (const std::exception&) {
                session_.showError("Tego obiektu nie można wymiarować (np. elipsa po skalowaniu).");
                return std::nullopt;
            }
        }
        DimensionPending pending{pick->id, start, pick->edge, 0, false};
        pending.key = autoKey(pending, world);
        if (const std::optional<CADDimension> dim = dimensionOption(*project, pending.id, pending.key)) {
            // The clicked point sets the offset at once; the default steps in when no offset can
            // be derived from it.
            const std::optional<double> offset = dimensionOffset(*dim, world);
            pending.offset = offset ? *offset : dimensionDefaultOffset(*dim, centroid(pending.id), canvas_.scale());
        }
        canvas_.dimPending = pending;
        return std::nullopt;
    }
    const DimensionPending pending = *canvas_.dimPending;
    if (pick && pick->id == pending.id && pick->edge && pending.edge && *pick->edge != *pending.edge &&
        !pending.key.starts_with("angle:")) {
        const int n = static_cast<int>(canvas_.handles(project, revision(), pending.id).size());
        std::optional<int> vertex;
        // Segment k runs from handle k to k + 1, so neighbours share the start of the later one.
        // In a contour of 4, pending 3 and picked 0 give (3 + 1) % 4 = 0, hence vertex 0; pending
        // 0 and picked 3 reach the same vertex through the second test. Segments that do not touch
        // leave vertex empty and the click places the dimension.
        if (n > 0 && (*pending.edge + 1) % n == *pick->edge % n) vertex = *pick->edge;
        else if (n > 0 && (*pick->edge + 1) % n == *pending.edge % n) vertex = *pending.edge;
        if (vertex) {
            const std::string key = "angle:" + std::to_string(*vertex);
            const std::vector<CADDimension> offered = optionsOrNone(*project, pending.id);
            const auto angle = std::find_if(offered.begin(), offered.end(), [&](const CADDimension& d) { return d.key == key; });
            if (angle != offered.end()) {
                const std::optional<double> offset = dimensionOffset(*angle, world);
                // The edge field now holds the vertex number. The angle key has itself as its only
                // variant, so later cursor moves change just the offset.
                canvas_.dimPending = DimensionPending{pending.id, key, *vertex,
                                                      offset ? *offset : dimensionDefaultOffset(*angle, std::nullopt, canvas_.scale()),
                                                      pending.forced};
                return std::nullopt;
            }
        }
    } else if (pick && pick->id != pending.id && !pending.key.starts_with("link")) {
        // The object clicked second becomes the pending one and the first becomes the anchor, in
        // line with the tool's hint that the second object moves. Having no edge and no forced
        // key, the link follows the cursor rules from its first option.
        const std::vector<CADDimension> offers = linkDimensionOptions(*project, pick->id, pending.id);
        if (!offers.empty()) {
            const CADDimension& first = offers.front();
            const std::optional<double> offset = dimensionOffset(first, world);
            canvas_.dimPending = DimensionPending{pick->id, first.key, std::nullopt,
                                                  offset ? *offset : dimensionDefaultOffset(first, std::nullopt, canvas_.scale()),
                                                  false};
            session_.setStatus("Odległość środków #" + pending.id + " → #" + pick->id +
                               ": przesuń myszą, kliknij, wpisz wartość. Tab: po prostej / X / Y.");
            return std::nullopt;
        }
    }
    // Any other click ends here, including one on empty canvas or on the same segment.
    return place(point);
}

}  // namespace qv
