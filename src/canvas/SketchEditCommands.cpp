// The canvas's sketch edits: each click or command is one edit through DocumentSession::mutate, so a
// refusal leaves the document and the history as they were and is shown once.
#include "canvas/SketchEditCommands.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

#include <nlohmann/json.hpp>

#include "app/DocumentSession.h"
#include "canvas/CanvasState.h"
#include "canvas/DraftingCommands.h"
#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/PolylineKinds.h"
#include "document/Shape.h"
#include "platform/Settings.h"
#include "sketch/ContourOffset.h"
#include "sketch/Fillet.h"
#include "sketch/SketchEdits.h"

namespace qv {

namespace {

// Turns canvas clicks and typed values into trim, extend, fillet, join and offset edits, and works
// out the previews for the pointer and the shading of closed outlines. An edit collects its ids
// and numbers first, then runs in DocumentSession::mutate, and the selection or the snap mark
// changes only if that reports success. The previews change no document: they read the draft mode
// and the last cursor from CanvasState and give an empty result when either does not fit.
// filletFieldText and commitFillet share the "radius" entry of shown_, so the field's text has to
// be made before it is read back.
constexpr double defaultOffset = 2;  // mm, before the user typed one

}  // namespace

SketchEditCommands::SketchEditCommands(DocumentSession& session, CanvasState& canvas, DraftingCommands& drafting)
    : session_(session), canvas_(canvas), drafting_(drafting) {}

void SketchEditCommands::startTrim() { drafting_.startDraft(DraftMode::trim); }

void SketchEditCommands::startExtend() { drafting_.startDraft(DraftMode::extend); }

void SketchEditCommands::startFillet() { drafting_.startDraft(DraftMode::fillet); }

// Serves trim and extend only; a fillet is committed through commitFillet. A click that hits no
// shape ends without an edit or a redraw.
void SketchEditCommands::sketchEditClick(ViewPoint point) {
    const DraftMode mode = canvas_.draft.mode;
    if (mode != DraftMode::trim && mode != DraftMode::extend) return;
    const Shape* shape = canvas_.shapeHit(session_.project(), session_.documentRevision(), point);
    if (!shape) return;
    const std::string id = shape->id();  // the shape is gone once the edit reloads the project
    // The world point is taken before the edit, with the same camera that decided which shape was
    // hit.
    const V at = canvas_.world(point);
    bool kept = false;
    {
        // The scope keeps the tool active, so the next click can trim or extend again. The inner
        // block ends it before the redraw hook runs.
        const CanvasCommandScope scope(session_);
        if (mode == DraftMode::trim)
            kept = session_.mutate("Utnij", [&](Project& project) { trim(project, id, at); });
        else
            kept = session_.mutate("Wydłuż", [&](Project& project) { extend(project, id, at); });
    }
    // The snap shown at the pointer may name geometry the edit removed; the next move snaps afresh.
    if (kept) canvas_.snapResult.reset();
    if (drafting_.hooks.redraw) drafting_.hooks.redraw();
}

// Finds the vertex nearest to the pointer among the shown polylines. Distances are measured on
// screen, so the pick radius stays the same at every zoom; at equal distances the first one found
// stays.
std::optional<FilletCorner> SketchEditCommands::filletCorner(ViewPoint point) {
    const Project* project = session_.project();
    if (!project) return std::nullopt;
    const std::optional<std::uint64_t> revision = session_.documentRevision();
    std::optional<FilletCorner> best;
    double bestDistance = cornerPickDistance;
    for (const Shape& shape : project->shapes()) {
        if (!polylineKinds.contains(shape.kind()) || !canvas_.isShown(shape)) continue;
        const std::vector<VertexHandle>& handles = canvas_.handles(project, revision, shape.id());
        if (handles.size() <= 2) continue;
        const bool closed = shape.closed();
        // The two ends of an open polyline join only one segment and cannot be rounded: with 5
        // handles an open shape offers positions 1 to 3, a closed one 0 to 4.
        const size_t first = closed ? 0 : 1, end = closed ? handles.size() : handles.size() - 1;
        for (size_t k = first; k < end; ++k) {
            const ViewPoint at = canvas_.screen(handles[k].world);
            const double distance = std::hypot(at.x - point.x, at.y - point.y);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = FilletCorner{handles[k].shapeID, handles[k].index, handles[k].world};
            }
        }
    }
    return best;
}

std::string SketchEditCommands::filletFieldText() {
    const std::optional<double> stored = session_.settings().number("sketch.filletRadius");
    // A missing, non-finite, zero or negative setting falls back to the default, so the field
    // never proposes a radius that cannot be a circle's.
    const double radius = stored && std::isfinite(*stored) && *stored > 0 ? *stored : defaultFilletRadius;
    const DisplayUnit unit = DisplayUnit::current();
    return shown_.length("radius", radius, unit.decimals() + 1, unit);
}

// Reads the vertex index out of an editor key: "fillet:12" gives 12, while "fillet:", "fillet:-1"
// and "fillet:1a" give none.
std::optional<int> SketchEditCommands::filletIndex(std::string_view key) {
    constexpr std::string_view prefix = "fillet:";
    if (!key.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = key.substr(prefix.size());
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + (c - '0');
    }
    return index;
}

// Gives true only when the fillet was made. A key of another kind or a closed project returns
// false silently; text that does not read as a length is reported and changes neither the setting
// nor the document.
bool SketchEditCommands::commitFillet(const DimensionEditorTarget& target, std::string text) {
    const std::optional<int> index = filletIndex(target.key);
    if (!index || !session_.project()) return false;
    // The field may carry the radius sign, so "R5" is read as 5.
    std::erase(text, 'R');
    double radius = 0;
    try {
        // A radius left as shown keeps its exact value; the shown one is rounded and, in inches, converted.
        radius = shown_.readLength("radius", trimWhitespace(text), DisplayUnit::current());
    } catch (const std::exception& error) {
        session_.showError(error);
        return false;
    }
    try {
        // Stored ahead of the edit, so a radius the edit refuses is still the one proposed next
        // time.
        session_.settings().setValue("sketch.filletRadius", radius);
    } catch (const std::exception&) {
        // A settings file that cannot be written keeps the value in memory; the fillet goes on.
    }
    bool kept = false;
    {
        const CanvasCommandScope scope(session_);
        // The qv:: prefix is needed: inside this class the plain name finds the member
        // filletCorner, which only searches for a corner. The radius becomes part of the edit's
        // title.
        kept = session_.mutate("Zaokrąglenie R" + drawingNumber(radius),
                               [&](Project& project) { qv::filletCorner(project, target.id, *index, radius); });
    }
    if (kept) canvas_.snapResult.reset();  // it marked the corner that is gone
    if (drafting_.hooks.redraw) drafting_.hooks.redraw();
    drafting_.updateDraftUI();
    return kept;
}

// The edit fills in the id of the joined shape, which is read only after mutate reports success; a
// refused join leaves the selection as it was.
void SketchEditCommands::joinSelection() {
    const std::set<std::string> ids(canvas_.selected.begin(), canvas_.selected.end());
    std::string joined;
    if (session_.mutate("Połącz", [&](Project& project) { joined = join(project, ids, defaultJoinTolerance); }))
        drafting_.select({joined});
}

void SketchEditCommands::offsetSelection() {
    if (canvas_.selected.empty()) {
        session_.showError("Zaznacz zamknięte kontury lub okręgi do odsunięcia.");
        return;
    }
    const std::set<std::string> ids(canvas_.selected.begin(), canvas_.selected.end());
    const std::optional<double> stored = session_.settings().number("sketch.offset");
    // Zero and negative values pass here, unlike for the fillet radius, because a negative offset
    // means inwards.
    const double proposed = stored && std::isfinite(*stored) ? *stored : defaultOffset;
    const auto answers = session_.prompt(
        "Odsunięcie",
        "Dodatnie = na zewnątrz, ujemne = do wewnątrz. Tworzy nowe kontury (łuki jako krótkie odcinki); oryginał "
        "zostaje.",
        {{"Odsunięcie [mm]", drawingNumber(proposed, allDecimals)}});
    // Cancelling ends here, before the stored offset is touched.
    if (!answers || answers->empty()) return;
    double distance = 0;
    try {
        // The number is used as millimetres, as the prompt's label says, whatever the display unit
        // is.
        distance = finiteNumber((*answers)[0]);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    try {
        session_.settings().setValue("sketch.offset", distance);
    } catch (const std::exception&) {
        // A settings file that cannot be written keeps the value in memory; the offset goes on.
    }
    std::vector<std::string> made;
    // mutate has to stand first, because it fills made. When nothing was made the selection stays
    // on the originals; otherwise it moves to the new contours.
    if (session_.mutate("Odsunięcie", [&](Project& project) { made = offsetShapes(project, ids, distance); }) &&
        !made.empty())
        drafting_.select({made.begin(), made.end()});
}

// Picks the shape and the world point the way sketchEditClick does, so the preview belongs to the
// shape a click there would trim.
std::vector<ViewPoint> SketchEditCommands::trimPreview() {
    if (canvas_.draft.mode != DraftMode::trim || !canvas_.lastCursor) return {};
    const Project* project = session_.project();
    const Shape* shape = canvas_.shapeHit(project, session_.documentRevision(), *canvas_.lastCursor);
    if (!shape) return {};
    const V at = canvas_.world(*canvas_.lastCursor);
    if (!std::isfinite(at.x)) return {};
    const std::optional<TrimPlan> plan = trimPlan(*project, shape->id(), at);
    if (!plan || plan->removed.empty()) return {};
    const std::vector<V>& removed = plan->removed;
    std::vector<ViewPoint> path;
    for (size_t i = 0; i + 1 < removed.size(); ++i) {
        const std::vector<V> points = arcPoints(removed[i], removed[i + 1]);
        // Each piece leaves out its last point because the next piece starts with it; the final
        // point is added after the loop. Three vertices joined by two-point pieces thus give three
        // points, not four.
        for (size_t k = 0; k + 1 < points.size(); ++k) path.push_back(canvas_.screen(points[k]));
    }
    path.push_back(canvas_.screen(removed.back()));
    return path;
}

// Marks the end of an open shape that lies nearer to the cursor, measured in world x and y. Closed
// shapes have no end and give none.
std::optional<ViewPoint> SketchEditCommands::extendRing() {
    if (canvas_.draft.mode != DraftMode::extend || !canvas_.lastCursor) return std::nullopt;
    const Shape* shape = canvas_.shapeHit(session_.project(), session_.documentRevision(), *canvas_.lastCursor);
    if (!shape || shape->closed()) return std::nullopt;
    const V at = canvas_.world(*canvas_.lastCursor);
    if (!std::isfinite(at.x)) return std::nullopt;
    const std::vector<V> outline = shape->sampled();
    if (outline.empty()) return std::nullopt;
    auto distance = [&](const V& p) { return std::hypot(p.x - at.x, p.y - at.y); };
    // Both ends equally far away choose the last one. The reference points into outline, which
    // lives until the return.
    const V& end = distance(outline.front()) < distance(outline.back()) ? outline.front() : outline.back();
    return canvas_.screen(end);
}

// Shares its search with filletCorner, so the mark appears only within the same pick distance.
std::optional<ViewPoint> SketchEditCommands::filletHover() {
    if (canvas_.draft.mode != DraftMode::fillet || !canvas_.lastCursor) return std::nullopt;
    const std::optional<FilletCorner> corner = filletCorner(*canvas_.lastCursor);
    if (!corner) return std::nullopt;
    return canvas_.screen(corner->world);
}

std::vector<std::vector<ViewPoint>> SketchEditCommands::shadingLoops() {
    std::vector<std::vector<ViewPoint>> loops;
    const Project* project = session_.project();
    if (!project) return loops;
    // The outlines the canvas draws: while a large drawing's new revision is prepared, the previous one's.
    const CanvasSamples& samples = canvas_.drawnSamples(project, session_.documentRevision());
    const ViewportCamera::Projection projection = canvas_.camera.projection();
    // Closed and hidden as the shapes were when sampled. A point closer than half a view point to the last
    // one kept is left out (never a run's last): the fill looks the same, and a contour of many points
    // costs the rasteriser about as many edges as it has pixels around it.
    for (size_t i = 0; i < samples.shapeCount(); ++i) {
        // Open shapes enclose nothing to fill, and hidden ones count only while the canvas shows
        // them.
        if (!samples.closed(i) || (samples.hidden(i) && !canvas_.showHidden)) continue;
        for (size_t r = 0; r < samples.runCount(i); ++r) {
            const CanvasRun run = samples.run(i, r);
            if (run.size() <= 2) continue;
            std::vector<ViewPoint> loop;
            loop.reserve(std::min<size_t>(run.size(), 4096));
            // The cap avoids reserving room for a huge run of which thinning may keep only a small
            // part; the vector still grows past it if needed.
            for (size_t k = 0; k < run.size(); ++k) {
                const ViewPoint p = projection.screen(run[k]);
                // Measured from the last kept point, not the previous one, so slow drift is not
                // lost: after 10 on a level line, 10.3 is dropped and 10.6 kept.
                if (!loop.empty() && k + 1 < run.size() && std::abs(p.x - loop.back().x) < 0.5 &&
                    std::abs(p.y - loop.back().y) < 0.5)
                    continue;
                loop.push_back(p);
            }
            // A contour zoomed out to less than half a point shrinks to its first and last point
            // and is dropped here.
            if (loop.size() > 2) loops.push_back(std::move(loop));
        }
    }
    return loops;
}

}  // namespace qv
