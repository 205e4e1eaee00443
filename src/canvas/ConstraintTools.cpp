// The constrain and link tools: each completed click is one edit through DocumentSession::mutate, so a
// refusal leaves the document and the history as they were and is shown once.
#include "canvas/ConstraintTools.h"

#include <cmath>
#include <map>

#include "app/DocumentSession.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/LinkConstraints.h"
#include "constraints/SketchKeys.h"
#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Shape.h"

namespace qv {

namespace {

// The kinds that relate two segments. constraintClick collects two clicks for them, and
// constraintGlyphs puts their symbol on each segment named in the key.
bool twoSegmentKind(const std::string& kind) { return kind == "cpar" || kind == "cperp" || kind == "ceq"; }

// A plate for a symbol of size (w, h) whose centre is near (x, y), moved right by `shift` points.
GlyphPlate plateAt(const std::string& text, TextSize size, double x, double y) {
    GlyphPlate glyph;
    glyph.text = text;
    // x and y become the plate's own corner, so a caller that wants it centred subtracts half the
    // size first. The text gets 3 points of margin at the sides and 1 above and below: a 10 by 12
    // symbol sits on a 16 by 14 plate.
    glyph.plate = ViewRect{x, y, size.width + 6, size.height + 2};
    glyph.textOrigin = ViewPoint{x + 3, y + 1};
    return glyph;
}

// The vertices of a shape without the repeated closing vertex of a closed contour.
std::vector<V> distinctVertices(const Shape& shape) {
    std::vector<V> vertices = shape.vertices();
    // A closed triangle stored with four vertices comes out with three, while a closed contour of
    // three vertices or fewer is left as it is. The comparison looks at x and y, not z.
    if (shape.closed() && vertices.size() > 3 &&
        std::hypot(vertices.back().x - vertices.front().x, vertices.back().y - vertices.front().y) <= 1e-10)
        vertices.pop_back();
    return vertices;
}

}  // namespace

ConstraintTools::ConstraintTools(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting,
                                 DimensionTool& picker)
    : session_(session), canvas_(canvas), drafting_(drafting), picker_(picker) {}

const Project* ConstraintTools::project() const { return session_.project(); }

std::optional<std::uint64_t> ConstraintTools::revision() const { return session_.documentRevision(); }

void ConstraintTools::redraw() {
    // The hook may be unset; the request to redraw is then dropped.
    if (drafting_.hooks.redraw) drafting_.hooks.redraw();
}

void ConstraintTools::startConstraint(const std::string& kind) {
    drafting_.startDraft(DraftMode::constrain);
    // The link tool keeps its kind in this same field, so it has meaning together with the draft
    // mode set above. The UI update comes last, when the mode, the kind and the empty first pick
    // are all in place.
    canvas_.constraintKind = kind;
    canvas_.constraintFirst.reset();
    drafting_.updateDraftUI();
}

void ConstraintTools::constraintClick(ViewPoint point) {
    const std::string kind = canvas_.constraintKind;
    const CanvasCommandScope scope(session_);
    if (kind == "cfix") {
        // Fixing needs a point, not a segment, so this kind searches the vertices itself. The
        // number stored is the position among the shape's handles: the third vertex gives
        // "cfix:2".
        const std::optional<std::pair<std::string, int>> vertex = anyVertex(point);
        if (!vertex) return;
        session_.mutate("Więzy: zablokuj punkt", [&](Project& project) {
            addConstraint(project, vertex->first, "cfix:" + std::to_string(vertex->second));
        });
        redraw();
        return;
    }
    const std::optional<DimensionPick> pick = picker_.dimensionPick(point);
    // A miss, or a pick that has no segment, is ignored. A first segment already kept stays kept,
    // so the user can simply click again.
    if (!pick || !pick->edge) return;
    if (twoSegmentKind(kind)) {
        if (!canvas_.constraintFirst) {
            canvas_.constraintFirst = pick;
            redraw();
            return;
        }
        const DimensionPick first = *canvas_.constraintFirst;
        // Cleared before the check below, so that after either a refusal or an edit the next click
        // starts a new pair.
        canvas_.constraintFirst.reset();
        // The key carries segment numbers without an object id, so it can describe two segments of
        // one contour and nothing wider.
        if (first.id != pick->id) {
            session_.showError("Oba odcinki muszą należeć do tego samego konturu.");
            redraw();
            return;
        }
        // The numbers follow the order of the clicks: segment 0 and then segment 2 with "cpar"
        // give "cpar:0:2".
        const std::string key = kind + ":" + std::to_string(first.edge.value_or(0)) + ":" + std::to_string(*pick->edge);
        session_.mutate("Więzy", [&](Project& project) { addConstraint(project, pick->id, key); });
    } else {
        const std::string key = kind + ":" + std::to_string(*pick->edge);
        session_.mutate("Więzy", [&](Project& project) { addConstraint(project, pick->id, key); });
    }
    redraw();
}

std::optional<std::pair<std::string, int>> ConstraintTools::anyVertex(ViewPoint point) {
    const Project* project = this->project();
    if (!project) return std::nullopt;
    std::optional<std::pair<std::string, int>> best;
    // Starting from the limit lets one strict comparison below do both jobs: it rejects vertices
    // at 10 points or more and keeps the earlier of two equally near ones.
    double bestDistance = vertexDistance;
    for (const Shape& shape : project->shapes()) {
        if (!polylineKinds.contains(shape.kind()) || (shape.hidden() && !canvas_.showHidden)) continue;
        const std::vector<VertexHandle>& handles = canvas_.handles(project, revision(), shape.id());
        for (size_t k = 0; k < handles.size(); ++k) {
            // Distances are taken after projection to the view, so the reach of a click is the
            // same at any zoom.
            const ViewPoint p = canvas_.screen(handles[k].world);
            const double distance = std::hypot(p.x - point.x, p.y - point.y);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = std::pair{shape.id(), static_cast<int>(k)};
            }
        }
    }
    return best;
}

void ConstraintTools::removeSelectedConstraints() {
    if (canvas_.selected.empty()) return;
    // A copy, so the edit walks a fixed set of ids even if the selection changes while it runs.
    const std::set<std::string, std::less<>> ids = canvas_.selected;
    session_.mutate("Usuń więzy", [&](Project& project) {
        for (const std::string& id : ids) clearConstraints(project, id);
    });
}

std::vector<GlyphPlate> ConstraintTools::constraintGlyphs(const LabelMeasure& measure) {
    std::vector<GlyphPlate> glyphs;
    const Project* project = this->project();
    if (!project) return glyphs;
    // The bytes after the anchor are the Unicode variation selector that asks for the plain text
    // form instead of an emoji. A kind missing from this table gets no plate.
    static const std::map<std::string, std::string, std::less<>> symbols = {
        {"ch", "H"}, {"cv", "V"}, {"cpar", "∥"}, {"cperp", "⟂"}, {"ceq", "="}, {"ctan", "◡"}, {"cfix", "⚓\xEF\xB8\x8E"}};
    for (const Shape& shape : project->shapes()) {
        if (!hasCommentChild(shape.node()) || (shape.hidden() && !canvas_.showHidden) ||
            !polylineKinds.contains(shape.kind()))
            continue;
        const std::vector<std::string> keys = constraintMarkers(*project, shape.id());
        if (keys.empty()) continue;
        const std::optional<Matrix> placement = matrix(shape.node());
        if (!placement) continue;
        const std::vector<V> vertices = distinctVertices(shape);
        const size_t n = vertices.size();
        if (n < 2) continue;
        // Counts the plates already put in each slot of this shape. It starts afresh for the next
        // shape, so slots with the same name on two shapes do not push each other aside.
        std::map<std::string, int> stacked;
        auto screenVertex = [&](long long k) {
            // Wraps a vertex number round the contour. The remainder of a negative number is
            // negative in C++, hence the added n: with four vertices, 4 becomes 0 and -1 becomes
            // 3. The closing segment relies on this for its end point.
            const size_t i = static_cast<size_t>(((k % static_cast<long long>(n)) + static_cast<long long>(n)) % static_cast<long long>(n));
            return canvas_.screen(transform(vertices[i], *placement));
        };
        auto place = [&](const std::string& symbol, ViewPoint at, const std::string& slot) {
            const int e = stacked[slot]++;
            const TextSize size = measure ? measure(symbol) : TextSize{};
            // Half the text size plus the plate's margins centres the first plate on the point: a
            // 10 by 12 symbol at (100, 50) gets its corner at (92, 43). The next one in the slot
            // starts at x = 108.
            glyphs.push_back(plateAt(symbol, size, at.x - size.width / 2 - 3 + 16 * e, at.y - size.height / 2 - 1));
        };
        auto segmentAnchor = [&](long long k) {
            const ViewPoint p = screenVertex(k), q = screenVertex(k + 1);
            // The lower bound of 1 avoids a division by zero when both ends fall on the same view
            // point.
            const double dx = q.x - p.x, dy = q.y - p.y, L = std::max(std::hypot(dx, dy), 1.0);
            // The segment's midpoint moved 14 points to the left of its direction: from (0, 0) to
            // (100, 0) the anchor is (50, 14).
            return ViewPoint{(p.x + q.x) / 2 - dy / L * 14, (p.y + q.y) / 2 + dx / L * 14};
        };
        for (const std::string& key : keys) {
            const SketchKey parsed = parseSketchKey(key);
            if (parsed.indices.empty()) continue;
            const auto symbol = symbols.find(parsed.kind);
            if (symbol == symbols.end()) continue;
            if (parsed.kind == "cfix") {
                const long long v = parsed.indices.front();
                // A vertex number out of range is skipped here, whereas segment numbers go through
                // the wrapping of screenVertex.
                if (v < 0 || v >= static_cast<long long>(n)) continue;
                const ViewPoint p = screenVertex(v);
                // The letter in the slot name keeps vertex 2 and segment 2 from sharing one stack.
                place(symbol->second, ViewPoint{p.x + 12, p.y - 12}, "v" + std::to_string(v));
            } else if (twoSegmentKind(parsed.kind)) {
                for (const long long k : parsed.indices)
                    place(symbol->second, segmentAnchor(k), "s" + std::to_string(k));
            } else {
                const long long k = parsed.indices.front();
                place(symbol->second, segmentAnchor(k), "s" + std::to_string(k));
            }
        }
    }
    return glyphs;
}

void ConstraintTools::startLink(const std::string& kind) {
    drafting_.startDraft(DraftMode::link);
    canvas_.constraintKind = kind;
    canvas_.linkFirst.reset();
    drafting_.updateDraftUI();
}

std::optional<PointRefPick> ConstraintTools::pointRefUnder(ViewPoint point) {
    const Project* project = this->project();
    if (!project) return std::nullopt;
    std::optional<PointRefPick> best;
    double bestDistance = linkDistance;
    auto consider = [&](const std::string& id, const std::string& ref) {
        const std::optional<V> world = pointRef(*project, id, ref);
        // A reference that does not resolve is passed over, which lets the loop below offer an arc
        // centre for every segment number without first asking whether it is an arc.
        if (!world) return;
        const ViewPoint p = canvas_.screen(*world);
        const double distance = std::hypot(p.x - point.x, p.y - point.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = PointRefPick{id, ref, *world};
        }
    };
    for (const Shape& shape : project->shapes()) {
        if (shape.hidden() && !canvas_.showHidden) continue;
        const std::string id = shape.id();
        if (shape.kind() == "circle") {
            consider(id, "c");
            continue;
        }
        // Without the repeated closing vertex, so the start of a closed contour is not offered
        // under two numbers.
        const size_t n = distinctVertices(shape).size();
        for (size_t i = 0; i < n; ++i) {
            // Offered before the arc centre of the same number, so the vertex wins when both are
            // equally near.
            consider(id, "v" + std::to_string(i));
            consider(id, "a" + std::to_string(i));
        }
    }
    return best;
}

std::optional<LinkPick> ConstraintTools::centreRefUnder(ViewPoint point) {
    const Project* project = this->project();
    const std::optional<DimensionPick> pick = picker_.dimensionPick(point);
    if (!project || !pick) return std::nullopt;
    // The click lands on the outline, not near the centre. A pick without a segment stands for a
    // circle; one with a segment counts if that segment has an arc centre, which the lookup below
    // decides.
    if (!pick->edge) return LinkPick{pick->id, "c"};
    const std::string ref = "a" + std::to_string(*pick->edge);
    if (!pointRef(*project, pick->id, ref)) return std::nullopt;
    return LinkPick{pick->id, ref};
}

void ConstraintTools::linkClick(ViewPoint point) {
    const Project* project = this->project();
    if (!project) return;
    const std::string kind = canvas_.constraintKind;
    std::optional<LinkPick> pick;
    if (kind == "lconc") {
        // Both clicks of this kind go through the outline picker, whereas "lonl" uses a segment
        // for its first click and a point for its second.
        pick = centreRefUnder(point);
    } else if (kind == "lonl" && !canvas_.linkFirst) {
        const std::optional<DimensionPick> segment = picker_.dimensionPick(point);
        if (segment && segment->edge && segmentLine(*project, segment->id, *segment->edge))
            pick = LinkPick{segment->id, std::to_string(*segment->edge)};
    } else if (const std::optional<PointRefPick> under = pointRefUnder(point)) {
        pick = LinkPick{under->id, under->ref};
    }
    // A miss changes nothing, and a first pick already made waits for the next click.
    if (!pick) return;
    if (!canvas_.linkFirst) {
        canvas_.linkFirst = pick;
        redraw();
        return;
    }
    const LinkPick first = *canvas_.linkFirst;
    // Dropped before the check, so a refused second click means starting again from the first
    // object.
    canvas_.linkFirst.reset();
    if (first.id == pick->id) {
        session_.showError("Wybierz punkt na innym obiekcie. Więzy wewnątrz jednego konturu są w grupie „Więzy”.");
        redraw();
        return;
    }
    {
        const CanvasCommandScope scope(session_);
        // The link is stored on the second object and names the first: segment 2 of object 5, then
        // vertex 0 of object 7, puts "lonl:5:2:v0" on object 7.
        const std::string key = kind + ":" + first.id + ":" + first.ref + ":" + pick->ref;
        session_.mutate("Więzy między obiektami",
                        [&](Project& edited) { addLinkConstraint(edited, pick->id, key); });
    }
    redraw();
}

std::string ConstraintTools::linkSymbol(const std::string& kind) {
    static const std::map<std::string, std::string, std::less<>> symbols = {
        {"lcoin", "●"}, {"lconc", "◎"}, {"lhor", "H"}, {"lver", "V"}, {"lonl", "∈"}};
    const auto found = symbols.find(kind);
    return found == symbols.end() ? "?" : found->second;
}

std::vector<LinkGlyph> ConstraintTools::linkGlyphs(const LabelMeasure& measure) {
    std::vector<LinkGlyph> glyphs;
    const Project* project = this->project();
    if (!project) return glyphs;
    for (const Shape& shape : project->shapes()) {
        if (!hasCommentChild(shape.node()) || (shape.hidden() && !canvas_.showHidden)) continue;
        for (const MarkerNode& node : markerNodes(shape.node())) {
            if (!isLinkConstraintKey(node.marker.key)) continue;
            const std::vector<std::string> pieces = keyPieces(node.marker.key);
            // The pieces are the kind, the other object's id, its reference and this object's own
            // reference, in the order linkClick joins them.
            if (pieces.size() != 4) continue;
            const std::optional<V> q = pointRef(*project, shape.id(), pieces[3]);
            std::optional<V> p;
            if (pieces[0] == "lonl")
                if (const std::optional<long long> n = decimalInteger(pieces[2]))
                    if (const auto line = segmentLine(*project, pieces[1], *n))
                        p = (line->first + line->second) * 0.5;
            // Serves the other kinds, and "lonl" when its segment was not found. A link with
            // either end unresolved is left out of the drawing.
            if (!p) p = pointRef(*project, pieces[1], pieces[2]);
            if (!p || !q) continue;
            LinkGlyph glyph;
            glyph.from = canvas_.screen(*p);
            glyph.to = canvas_.screen(*q);
            const std::string symbol = linkSymbol(pieces[0]);
            glyph.plate = plateAt(symbol, measure ? measure(symbol) : TextSize{}, glyph.to.x + 8, glyph.to.y + 6);
            glyphs.push_back(std::move(glyph));
        }
    }
    return glyphs;
}

}  // namespace qv
