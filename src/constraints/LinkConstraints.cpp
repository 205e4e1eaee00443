// Link constraints between objects and their propagation.
#include "constraints/LinkConstraints.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "constraints/DimensionOptions.h"
#include "constraints/SketchKeys.h"
#include "sketch/TrialCopy.h"
#include "document/DimensionMarker.h"
#include "document/IDOrder.h"
#include "document/LinkKeys.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"

namespace qv {

namespace {

// Markers of a saved placement that had no matrix text or no mat child (never a matrix text).
constexpr std::string_view noMatChild = "\x01";
// XML 1.0 does not allow either control character in a document, so no attribute value read from
// one can be mistaken for these marks.
constexpr std::string_view noMatText = "\x02";

// A condition on the dependent's translation t: direction · t = amount (mm still to travel).
struct Row {
    // linkRows fills in unit directions, so amounts from different links are plain distances that
    // settle can weigh equally and compare with one tolerance.
    double dx = 0;
    double dy = 0;
    double amount = 0;
};

// The outline vertices without a repeated closing vertex.
std::vector<V> outlineVertices(const Shape& shape) {
    // Point and segment numbers count these vertices, so a repeated closing vertex must not get a
    // number of its own. The size test leaves at least three vertices: a closed triangle stored as
    // four points gives three.
    std::vector<V> v = shape.vertices();
    if (shape.closed() && v.size() >= 4 && std::hypot(v.front().x - v.back().x, v.front().y - v.back().y) <= 1e-10)
        v.pop_back();
    return v;
}

// Digits are checked before decimalInteger sees the text, so an empty reference, "-1" or "+2"
// names nothing.
std::optional<long long> referenceNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return decimalInteger(text);
}

// The markers of the object that drive links: link constraints, and centre-distance dimensions with a value.
std::vector<DimensionMarker> linkMarkers(const Project& project, const std::string& id) {
    // A centre-distance marker without a value is just a displayed measurement and must not move
    // anything.
    std::vector<DimensionMarker> markers;
    const Shape* shape = project.shape(id);
    if (!shape) return markers;
    for (const MarkerNode& node : markerNodes(shape->node())) {
        const DimensionMarker& marker = node.marker;
        if (isLinkConstraintKey(marker.key) || (Project::linkAnchor(marker.key) && marker.value))
            markers.push_back(marker);
    }
    return markers;
}

// Turns each link marker into one or two rows measured at the current position. A marker whose
// point, line or centre cannot be found adds no row, so it neither moves the object nor causes an
// error.
std::vector<Row> linkRows(const Project& project, const std::string& id) {
    std::vector<Row> rows;
    for (const DimensionMarker& marker : linkMarkers(project, id)) {
        if (const auto anchor = Project::linkAnchor(marker.key)) {
            const auto Ca = centrePoint(project, *anchor);
            const auto Cd = centrePoint(project, id);
            if (!marker.value || !Ca || !Cd) continue;
            const double L = *marker.value;
            const std::string family = keyPieces(marker.key).front();
            if (family == "hlink") {
                // The sign keeps the dependent on its present side of the anchor: anchor x 0,
                // dependent x -5 and L 8 give s = -8 and an amount of -3.
                const double s = Ca->x <= Cd->x ? L : -L;
                rows.push_back({1, 0, Ca->x + s - Cd->x});
            } else if (family == "vlink") {
                const double s = Ca->y <= Cd->y ? L : -L;
                rows.push_back({0, 1, Ca->y + s - Cd->y});
            } else {
                // The row points from the anchor to the dependent: anchor (0,0), dependent (3,4)
                // and L 10 give direction (0.6, 0.8) and amount 5. Coincident centres have no
                // direction and add no row. The direction changes as the object moves, which is
                // why settle rebuilds its rows for each move.
                const double D = std::hypot(Cd->x - Ca->x, Cd->y - Ca->y);
                if (D > 1e-12) rows.push_back({(Cd->x - Ca->x) / D, (Cd->y - Ca->y) / D, L - D});
            }
            continue;
        }
        const std::vector<std::string> pieces = keyPieces(marker.key);
        if (pieces.size() != 4) continue;
        const std::string& kind = pieces[0];
        const std::string& other = pieces[1];
        const auto Q = pointRef(project, id, pieces[3]);
        if (kind == "lonl") {
            const auto k = referenceNumber(pieces[2]);
            if (!k || !Q) continue;
            const auto line = segmentLine(project, other, *k);
            if (!line) continue;
            const V d = line->second - line->first;
            const double length = d.length();
            if (!(length > 1e-12)) continue;
            // The row uses the line's unit normal, so the point may slide freely along the line
            // and even past the segment's ends. For the line (0,0) to (10,0) and Q (4,3) the
            // normal is (0,1) and the amount -3.
            const double nx = -d.y / length, ny = d.x / length;
            rows.push_back({nx, ny, -((Q->x - line->first.x) * nx + (Q->y - line->first.y) * ny)});
            continue;
        }
        const auto P = pointRef(project, other, pieces[2]);
        if (!P || !Q) continue;
        if (kind == "lcoin" || kind == "lconc") {
            // Coincidence fixes both axes and needs two rows; the horizontal and vertical links
            // below fix one axis and leave the other free.
            rows.push_back({1, 0, P->x - Q->x});
            rows.push_back({0, 1, P->y - Q->y});
        } else if (kind == "lhor") {
            rows.push_back({0, 1, P->y - Q->y});
        } else if (kind == "lver") {
            rows.push_back({1, 0, P->x - Q->x});
        }
    }
    return rows;
}

// The order in which dependents are settled: every object after all objects it depends on. An explicit
// stack replaces recursion so that a long chain cannot exhaust the call stack.
std::vector<std::string> evaluationOrder(const std::map<std::string, std::set<std::string>>& dependencies) {
    std::vector<std::string> keys;
    for (const auto& entry : dependencies) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return numericIDOrder(a, b); });
    static const std::set<std::string> none;
    // 0, the map's default, means unseen, 1 means still on the stack and 2 finished. Meeting an
    // object in state 1 again closes a cycle.
    std::map<std::string, int> state;
    std::vector<std::string> order;
    struct Frame {
        std::string id;
        std::set<std::string>::const_iterator next;
        std::set<std::string>::const_iterator end;
    };
    for (const std::string& start : keys) {
        if (state[start] == 2) continue;
        std::vector<Frame> stack;
        auto enter = [&](const std::string& id) {
            int& s = state[id];
            if (s == 2) return;
            if (s == 1) throw CAMError(std::string(linkCycleMessage));
            s = 1;
            const auto found = dependencies.find(id);
            const std::set<std::string>& deps = found == dependencies.end() ? none : found->second;
            stack.push_back({id, deps.begin(), deps.end()});
        };
        enter(start);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next != top.end) {
                // The id is copied and the iterator advanced before enter, because its push_back
                // may reallocate the stack and leave top dangling.
                const std::string id = *top.next;
                ++top.next;
                enter(id);
                continue;
            }
            state[top.id] = 2;
            // An object is listed once its dependencies are finished: if A depends on B and B on
            // C, the order is C, B, A. Objects without links of their own are listed too, and
            // propagateLinks passes over them.
            order.push_back(top.id);
            stack.pop_back();
        }
    }
    return order;
}

// Moves one dependent until its rows hold (at most six moves) and checks them.
void settle(Project& project, const std::string& id, std::map<std::string, std::string>& savedMatrices) {
    for (int move = 0; move < 6; ++move) {
        const std::vector<Row> rows = linkRows(project, id);
        if (rows.empty()) break;
        // Sums of the least-squares normal equations: the translation sought minimises the summed
        // squares of (direction · t - amount), so conflicting links give a compromise that the
        // final check can refuse.
        double Sxx = 0, Syy = 0, Sxy = 0, Svx = 0, Svy = 0;
        for (const Row& r : rows) {
            Sxx += r.dx * r.dx;
            Syy += r.dy * r.dy;
            Sxy += r.dx * r.dy;
            Svx += r.amount * r.dx;
            Svy += r.amount * r.dy;
        }
        const double P = Sxx * Syy;
        const double det = P - Sxy * Sxy;
        // Parallel directions make the determinant vanish. The limit is relative for larger sums
        // and absolute for small ones, where P may itself be 0, as when each row is horizontal.
        const bool regular = P >= 1 ? std::fabs(det) > P * 1e-12 : std::fabs(det) > 1e-12;
        double tx = 0, ty = 0;
        if (regular) {
            tx = (Syy * Svx - Svy * Sxy) / det;
            ty = (Svy * Sxx - Sxy * Svx) / det;
        } else {
            // With parallel rows the move is their average along the shared direction, and the
            // free direction stays untouched. Amounts 4 and 6 along x give S = 2, Svx = 10 and a
            // move of 5. The next pass sees -1 and 1, moves nothing and stops, and the check below
            // then refuses the remaining 1.
            const double S = Sxx + Syy;
            if (!(S > 1e-15)) break;
            tx = Svx / S;
            ty = Svy / S;
        }
        if (std::hypot(tx, ty) < 1e-12) break;
        // Saved once, before the object's first move, so later passes do not overwrite the
        // original placement with an intermediate one.
        if (!savedMatrices.contains(id)) {
            const Shape* shape = project.shape(id);
            QV_ASSERT(shape != nullptr);
            const xmlNode* mat = child(shape->node(), "mat");
            savedMatrices[id] = !mat ? std::string(noMatChild) : attr(mat, "m").value_or(std::string(noMatText));
        }
        project.translateShape(id, tx, ty);
    }
    // Measured again after the last move, since the loop may end by its count and not because the
    // rows hold.
    const std::vector<Row> rows = linkRows(project, id);
    if (rows.empty()) return;
    double worst = 0;
    for (const Row& r : rows) {
        // std::max(worst, NaN) returns worst and would hide the NaN, so it is carried over
        // explicitly; the negated comparison below then refuses it.
        if (std::isnan(r.amount)) {
            worst = r.amount;
            break;
        }
        worst = std::max(worst, std::fabs(r.amount));
    }
    if (!(worst < 1e-6))
        throw CAMError("Więzy między obiektami #" + id +
                       " są sprzeczne (np. dwa różne punkty mają się pokryć z jednym). Zmiana została cofnięta.");
}

// Puts the saved placement back on every moved object: its matrix text, or no m attribute, or no mat
// child at all, as it was before the first move.
void restoreMatrices(Project& project, const std::map<std::string, std::string>& saved) {
    if (saved.empty()) return;
    for (const auto& [id, text] : saved) {
        const Shape* shape = project.shape(id);
        if (!shape) continue;
        xmlNode* mat = child(shape->node(), "mat");
        if (!mat) continue;
        // An object that had no mat child before its first move loses the one it has now; an empty
        // matrix attribute would not be the same document.
        if (text == noMatChild) {
            project.detach(mat);
        } else if (text == noMatText) {
            removeAttr(mat, "m");
        } else {
            setAttr(mat, "m", text);
        }
    }
    project.reload();
}

}  // namespace

// keyPieces may return nothing, and front() on an empty vector is undefined, so an empty name is
// looked up instead.
bool isLinkConstraintKey(std::string_view key) {
    const std::vector<std::string> pieces = keyPieces(key);
    return linkConstraintNames().contains(pieces.empty() ? std::string() : pieces.front());
}

std::optional<V> pointRef(const Project& project, const std::string& id, std::string_view reference) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    const std::optional<Matrix> m = matrix(shape->node());
    if (!m) return std::nullopt;
    // The centre is answered before the number is parsed, since "c" has no digits after it.
    if (reference == "c") return centrePoint(project, id);
    if (reference.empty()) return std::nullopt;
    const auto number = referenceNumber(reference.substr(1));
    if (!number) return std::nullopt;
    const std::vector<V> v = outlineVertices(*shape);
    const long long count = static_cast<long long>(v.size());
    const long long n = *number;
    // An index past the outline gives no point, so a link to a vertex that has since been removed
    // adds no row.
    if (n < 0 || n >= count) return std::nullopt;
    if (reference.front() == 'v') {
        const V p = transform(v[static_cast<size_t>(n)], *m);
        return V(p.x, p.y);
    }
    const double b = v[static_cast<size_t>(n)].bulge;
    if (reference.front() == 'a' && std::fabs(b) > 1e-12) {
        const V& p0 = v[static_cast<size_t>(n)];
        const V& p1 = v[static_cast<size_t>((n + 1) % count)];
        const V d = p1 - p0;
        // The centre lies on the chord's perpendicular bisector, at a distance set by the bulge b.
        // Points (0,0) and (2,0) with b 0.5 give a factor of 0.375 and the centre (1, 0.75); b 1,
        // a half circle, gives the midpoint. It is found in the shape's own coordinates and
        // transformed afterwards.
        const V centre = (p0 + p1) * 0.5 + V(-d.y, d.x) * ((1 - b * b) / (4 * b));
        const V p = transform(centre, *m);
        return V(p.x, p.y);
    }
    return std::nullopt;
}

std::optional<std::pair<V, V>> segmentLine(const Project& project, const std::string& id, long long index) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    const std::optional<Matrix> m = matrix(shape->node());
    if (!m) return std::nullopt;
    const std::vector<V> v = outlineVertices(*shape);
    const long long count = static_cast<long long>(v.size());
    // A closed outline has one more segment, from the last vertex back to the first: five vertices
    // give segments 0 to 4 when closed and 0 to 3 when open.
    const long long limit = shape->closed() ? count : count - 1;
    if (index < 0 || index >= limit) return std::nullopt;
    if (!(std::fabs(v[static_cast<size_t>(index)].bulge) < 1e-12)) return std::nullopt;
    const V a = transform(v[static_cast<size_t>(index)], *m);
    const V b = transform(v[static_cast<size_t>((index + 1) % count)], *m);
    return std::make_pair(V(a.x, a.y), V(b.x, b.y));
}

std::map<std::string, std::set<std::string>> linkDependencies(const Project& project) {
    std::map<std::string, std::set<std::string>> dependencies;
    for (const Shape& shape : project.shapes()) {
        if (!hasCommentChild(shape.node())) continue;  // no markers: most objects of a large drawing
        const std::string id = shape.id();
        for (const DimensionMarker& marker : linkMarkers(project, id)) {
            const std::optional<std::string> other = linkedObject(marker.key);
            // An object naming itself would look like a cycle of one to evaluationOrder and stop
            // the propagation of the whole drawing.
            if (!other || *other == id) continue;
            dependencies[id].insert(*other);
        }
    }
    return dependencies;
}

void propagateLinks(Project& project) {
    const std::map<std::string, std::set<std::string>> dependencies = linkDependencies(project);
    if (dependencies.empty()) return;
    // The order is worked out before the try block, so a cycle is reported while nothing has moved
    // and nothing needs restoring.
    const std::vector<std::string> order = evaluationOrder(dependencies);
    std::map<std::string, std::string> saved;
    try {
        // Each dependent is settled after the objects it names, so its rows are measured against
        // their final positions and need no second round.
        for (const std::string& id : order)
            if (dependencies.contains(id)) settle(project, id, saved);
    } catch (...) {
        // One failing object undoes the whole run, including dependents that had already settled.
        restoreMatrices(project, saved);
        throw;
    }
    if (!saved.empty()) project.reload();
}

void requireKeptByLinks(Project& project, const std::string& id) {
    const Shape* placed = project.shape(id);
    if (!placed) return;
    // The serialized node is compared, so the object counts as moved whenever its stored text
    // differs. The text is taken first because the propagation may reload the project and replace
    // its shapes.
    const std::string before = serializeNode(placed->node());
    propagateLinks(project);
    const Shape* after = project.shape(id);
    if (!after || serializeNode(after->node()) == before) return;
    std::string other = "?";
    // The message names the first link marker that resolves to an object, which with several links
    // need not be the one that pulled the object back.
    for (const DimensionMarker& marker : linkMarkers(project, id)) {
        const std::optional<std::string> named =
            isLinkConstraintKey(marker.key) ? linkedObject(marker.key) : Project::linkAnchor(marker.key);
        if (named) {
            other = *named;
            break;
        }
    }
    throw CAMError("Obiekt #" + id + " zależy od obiektu #" + other +
                   " (więzy między obiektami) i wraca na swoje miejsce: wpisanej wartości nie da się utrzymać. "
                   "Geometria nie została zmieniona.");
}

void addLinkConstraint(Project& project, const std::string& dependent, const std::string& key) {
    const std::optional<std::string> other = isLinkConstraintKey(key) ? linkedObject(key) : std::nullopt;
    if (!other || *other == dependent || !project.shape(*other)) throw CAMError("Wybierz dwa różne obiekty.");
    // The key must survive being read back as a marker comment; otherwise the stored link would
    // not be recognised later.
    if (!DimensionMarker::fromComment(std::string(dimensionPrefix) + key)) throw CAMError("Nieprawidłowe więzy.");
    if (!project.shape(dependent)) throw CAMError("Brak obiektu.");
    if (hasSavedTabs(project, dependent))
        throw CAMError("Obiekt #" + dependent + " ma zapisane mostki — najpierw je wyczyść.");
    for (const DimensionMarker& marker : linkMarkers(project, dependent))
        if (marker.key == key) throw CAMError("Te więzy już istnieją.");

    Project copy = trialCopy(project);
    const Shape* trial = copy.shape(dependent);
    if (!trial) throw CAMError("Brak obiektu.");
    appendComment(trial->node(), DimensionMarker(key, std::nullopt).comment());
    copy.setChanged(true);
    copy.reload();
    // Contradictory links and cycles throw here, while the project itself is still untouched.
    propagateLinks(copy);

    // Carry over the new marker and every object the trial moved.
    std::vector<std::pair<xmlNode*, xmlNode*>> replacements;
    // The pairs are gathered before anything is replaced, since detaching nodes would upset the
    // shapes this loop looks up. Unchanged objects are skipped and keep their nodes.
    for (const Shape& shape : copy.shapes()) {
        const Shape* target = project.shape(shape.id());
        if (!target || !target->node()->parent) continue;
        if (serializeNode(target->node()) == serializeNode(shape.node())) continue;
        replacements.emplace_back(target->node(), shape.node());
    }
    for (const auto& [old, source] : replacements) {
        // The copy goes in before the old node is detached, so the object keeps its place among
        // its siblings. release() gives up ownership because the project's tree now holds the
        // node.
        xmlAddPrevSibling(old, copyNode(source, project.xml()).release());
        project.detach(old);
    }
    project.setChanged(true);
    project.reload();
}

}  // namespace qv
