// Self-test suite of the drafting engine: clicks, refusals, typed sizes, ghost outlines and live sizes.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "canvas/DraftEngine.h"
#include "canvas/selftest/CanvasSelfTests.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/TextList.h"

namespace qv {

namespace {

// Exercises DraftEngine alone, with no session, project or bar around it. Clicks stage anchors,
// and the click that completes a figure returns a command, which the tests unpack by type;
// measuring instead leaves its result in the engine. Between clicks the cursor feeds the ghost
// outline and the live sizes. Refusals are thrown as CAMError and must leave the engine unchanged,
// so many blocks go on with the same engine after one, and their steps cannot be reordered freely.
// Coordinates are compared to within 1e-9.
bool draftNear(const V& p, double x, double y) { return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9; }

// The action throws exactly this message and leaves every field of the engine as it was.
bool refused(DraftEngine& engine, const std::function<void()>& action, const std::string& message) {
    // A full copy is taken before the action, so the later comparison covers the mode, anchors,
    // cursor and last measurement together.
    const DraftEngine before = engine;
    try {
        action();
    } catch (const CAMError& e) {
        // Only CAMError counts as a refusal; an exception of another type passes through and ends
        // the suite.
        return e.message() == message && engine == before;
    }
    // Reached when the action did not throw, which means the input was accepted.
    return false;
}

}  // namespace

std::int64_t runDraftingTests() {
    SuiteChecks checks("Drafting", "Drafting: ");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    {
        DraftEngine engine(DraftMode::rectangle);
        // The first corner is the upper right one, so the second click runs against both axes.
        checks.check(!engine.click(V(40, 30)) && engine.anchors.size() == 1, "rectangle first click stages a corner");
        engine.updateCursor(V(10, 5));
        // Five points make the four sides of the outline, and the width is 40 - 10 = 30.
        checks.check(engine.preview().size() == 5 && contains(engine.dimensions(), "30"),
                     "rectangle ghost has five points and shows its width");
        const auto command = engine.click(V(10, 5));
        // The pointer is null both when no command came back and when it is of another kind, so
        // the check fails without reading a wrong type.
        const auto* rect = command ? command->as<DraftCommand::Rectangle>() : nullptr;
        // The origin is the smaller x and y of the two corners, not the first click: 40 - 10 = 30
        // wide and 30 - 5 = 25 high.
        checks.check(rect && draftNear(rect->origin, 10, 5) && rect->width == 30 && rect->height == 25 &&
                         engine.anchors.empty(),
                     "rectangle second click gives origin (10, 5), 30 × 25");
    }
    {
        DraftEngine engine(DraftMode::rectangle);
        engine.click(V(0, 0));
        // The second point shares x = 0 with the first, so the width is 0 although the height is
        // 20. The corner stays staged, and the user can click again.
        checks.check(refused(engine, [&] { engine.click(V(0, 20)); }, "Prostokąt wymaga niezerowej szerokości i wysokości.") &&
                         engine.anchors == std::vector<V>{V(0, 0)},
                     "zero-width rectangle refused, corner kept");
    }
    {
        DraftEngine engine(DraftMode::circle);
        engine.click(V(10, 20));
        engine.updateCursor(V(13, 24));
        // The cursor is 3 and 4 from the centre, which gives radius 5 and diameter 10.
        checks.check(engine.preview().size() == 97 && contains(engine.dimensions(), "10"),
                     "circle ghost has 97 points and shows its diameter");
        // The refused click must not move the cursor either, as it is part of the comparison.
        checks.check(refused(engine, [&] { engine.click(V(10, 20)); }, "Wskaż punkt oddalony od środka okręgu."),
                     "circle click on its centre refused");
        // The centre survived the refusal, so one good click is enough to finish.
        const auto command = engine.click(V(13, 24));
        const auto* circle = command ? command->as<DraftCommand::Circle>() : nullptr;
        checks.check(circle && draftNear(circle->center, 10, 20) && std::fabs(circle->diameter - 10) < 1e-12,
                     "circle through (13, 24) has diameter 10");
    }
    {
        DraftEngine engine(DraftMode::polyline);
        engine.click(V(0, 0), 0.1);
        engine.click(V(10, 0), 0.1);
        engine.click(V(10, 10), 0.1);
        // This point is about 0.014 from the first one, within the tolerance of 0.1, so it counts
        // as a click on it.
        const auto command = engine.click(V(0.01, 0.01), 0.1);
        const auto* line = command ? command->as<DraftCommand::Polyline>() : nullptr;
        // The first point must still be exactly (0, 0), not the nearby click. The tool stays
        // active with nothing staged, ready for another polyline.
        checks.check(line && line->closed && line->points.size() == 3 && draftNear(line->points[0], 0, 0) &&
                         engine.anchors.empty() && !engine.cursor && engine.mode == DraftMode::polyline,
                     "click on the first point closes without adding it");
    }
    {
        DraftEngine engine(DraftMode::polyline);
        engine.click(V(0, 0));
        engine.click(V(10, 0));
        const auto command = engine.finishPolyline();
        const auto* line = command ? command->as<DraftCommand::Polyline>() : nullptr;
        checks.check(line && !line->closed && line->points.size() == 2, "Enter ends an open polyline of two points");
        // Three different points on one line pass the count of points but enclose no area.
        for (double x : {0.0, 10.0, 20.0}) engine.click(V(x, 0));
        checks.check(refused(engine, [&] { engine.finishPolyline(true); },
                             "Zamknięta polilinia ma zerowe pole. Sprawdź przebieg punktów."),
                     "closed polyline without area refused");
        // The refused points are still staged, so the tool is begun again to drop them.
        engine.begin(DraftMode::polyline);
        engine.click(V(5, 5));
        checks.check(refused(engine, [&] { engine.finishPolyline(); }, "Polilinia wymaga co najmniej dwóch punktów."),
                     "open polyline of one point refused");
        // With one anchor, the click hits the first and the previous point at once. The message
        // shows that closing is tested before repetition.
        checks.check(refused(engine, [&] { engine.click(V(5, 5)); }, "Zamknięta polilinia wymaga co najmniej trzech różnych punktów."),
                     "closing before the duplicate test");
        engine.click(V(9, 5));
        // Now (9, 5) is only the previous point and not the first, so the message about repetition
        // applies.
        checks.check(refused(engine, [&] { engine.click(V(9, 5)); }, "Wskaż punkt inny niż poprzedni."),
                     "repeated point refused");
        // Going back to (5, 5) asks to close, but only two points are staged.
        checks.check(refused(engine, [&] { engine.click(V(5, 5), 0.1); },
                             "Zamknięta polilinia wymaga co najmniej trzech różnych punktów."),
                     "closing with two points refused with the three-points message");
    }
    {
        DraftEngine engine(DraftMode::polyline);
        // The y value alternates between 0 and 1 and x grows, so no click repeats the previous
        // point or closes the line.
        for (int i = 0; i < DraftEngine::maximumPoints; ++i) engine.click(V(i, i % 2));
        checks.check(engine.anchors.size() == 10000, "10000 polyline points accepted");
        // This point differs from the last one, (9999, 1), so the limit alone can refuse it.
        checks.check(refused(engine, [&] { engine.click(V(10000, 0)); },
                             "Polilinia przekracza limit 10 000 punktów. Zakończ ją Enterem.") &&
                         engine.anchors.size() == 10000,
                     "point 10001 refused, all points kept");
    }
    {
        DraftEngine engine(DraftMode::measure);
        engine.click(V(7, 7));
        engine.cancel();
        // The click comes last in the condition: it shows that the select tool stages nothing,
        // after the state left by cancel has been read.
        checks.check(engine.mode == DraftMode::select && engine.anchors.empty() && !engine.cursor &&
                         !engine.lastMeasurement && !engine.click(V(1, 1)),
                     "cancel returns to select with nothing staged");
    }
    {
        DraftEngine engine(DraftMode::measure);
        engine.click(V(1, 2));
        // Measuring returns no command even when complete; the offsets 4 - 1 = 3 and 6 - 2 = 4
        // give the distance 5.
        checks.check(!engine.click(V(4, 6)) && engine.lastMeasurement && engine.lastMeasurement->distance() == 5 &&
                         draftNear(engine.lastMeasurement->delta(), 3, 4),
                     "measurement gives distance 5 and delta (3, 4)");
        const auto ghost = engine.preview();
        checks.check(ghost.size() == 2 && draftNear(ghost[0], 1, 2) && draftNear(ghost[1], 4, 6) &&
                         contains(engine.dimensions(), "Odległość"),
                     "finished measurement stays shown");
        // The click after a finished measurement drops it and becomes the first point of the next.
        engine.click(V(4, 4));
        checks.check(!engine.lastMeasurement && engine.anchors.size() == 1, "next measuring click starts over");
    }
    {
        DraftEngine engine(DraftMode::move);
        engine.click(V(20, 30));
        checks.check(refused(engine, [&] { engine.click(V(20, 30)); }, "Punkt docelowy jest taki sam jak punkt odniesienia."),
                     "move onto the reference point refused");
        const auto command = engine.click(V(24, 22));
        const auto* move = command ? command->as<DraftCommand::Move>() : nullptr;
        // The delta is the target minus the reference: 24 - 20 = 4 and 22 - 30 = -8.
        checks.check(move && draftNear(move->delta, 4, -8), "move gives delta (4, -8)");
    }
    {
        DraftEngine engine(DraftMode::rectangle);
        const std::string message = "Punkt rysowania musi leżeć na XY i mieć poprawne współrzędne.";
        checks.check(refused(engine, [&] { engine.click(V(nan, 0)); }, message), "click at NaN refused");
        // The third coordinate is 1, which puts the point above the drawing plane.
        checks.check(refused(engine, [&] { engine.click(V(1, 1, 1)); }, message), "click off the XY plane refused");
        // A valid cursor is set first, so the check shows that a bad position clears it and does
        // not just leave the old one.
        engine.updateCursor(V(3, 3));
        engine.updateCursor(V(inf, 0));
        checks.check(!engine.cursor, "infinite pointer leaves no cursor");
    }
    {
        DraftEngine engine(DraftMode::rectangle);
        engine.click(V(0, 0));
        // The cursor supplies the direction for the typed sizes: left in x and up in y.
        engine.updateCursor(V(-5, 7));
        checks.check(refused(engine, [&] { engine.commitTyped({30}); }, "Wpisz szerokość i wysokość."),
                     "typed rectangle needs two sizes");
        // The 30 is accepted in the next commit, so the second size is what causes the refusal.
        checks.check(refused(engine, [&] { engine.commitTyped({30, 1'000'000}); }, "Wymiar musi być większy od 0."),
                     "typed size of 1,000,000 refused");
        const auto command = engine.commitTyped({30, 20});
        const auto* rect = command ? command->as<DraftCommand::Rectangle>() : nullptr;
        // The width runs left from the anchor, 0 - 30 = -30, while the height runs up and leaves
        // the origin at y = 0.
        checks.check(rect && draftNear(rect->origin, -30, 0) && rect->width == 30 && rect->height == 20 &&
                         engine.anchors.empty(),
                     "typed rectangle grows towards the cursor");
    }
    {
        DraftEngine engine(DraftMode::polyline);
        engine.click(V(0, 0));
        // With a point staged, a typed size in this tool is ignored without an exception, and the
        // point stays.
        checks.check(!engine.commitTyped({5}) && engine.anchors.size() == 1,
                     "typed size in the polyline tool gives nothing");
        // Without a first point the same call throws, even in the polyline and select tools, which
        // take no typed sizes.
        for (DraftMode mode : {DraftMode::rectangle, DraftMode::polyline, DraftMode::select}) {
            DraftEngine empty(mode);
            checks.check(refused(empty, [&] { empty.commitTyped({5, 5}); },
                                 "Najpierw wskaż pierwszy punkt na rysunku, potem wpisz wymiar."),
                         "typed size without a first point refused in " + std::string(mode.rawValue()));
        }
    }
    {
        // Second clicks that each tool refuses, its first point staying staged.
        const struct {
            DraftMode mode;
            V first, second;
            // Matters only for the polygon rows; the others carry 6 as a filler.
            int sides;
            const char* message;
            const char* name;
        } refusals[] = {
            {DraftMode::centreRectangle, V(5, 5), V(9, 5), 6, "Prostokąt wymaga niezerowej szerokości i wysokości.",
             "flat centre rectangle refused"},
            {DraftMode::circle2, V(5, 5), V(5, 5), 6, "Drugi punkt musi być inny niż pierwszy.",
             "two-point circle on one point refused"},
            {DraftMode::polygon, V(5, 5), V(5, 5), 6, "Wskaż wierzchołek oddalony od środka.",
             "polygon vertex on its centre refused"},
            {DraftMode::polygon, V(5, 5), V(9, 5), 201, "Wskaż wierzchołek oddalony od środka.",
             "polygon of 201 sides refused"},
            {DraftMode::mirror, V(5, 5), V(5, 5), 6, "Drugi punkt osi musi być inny niż pierwszy.",
             "mirror axis of one point refused"},
            {DraftMode::arc3, V(5, 5), V(5, 5), 6, "Koniec łuku musi być inny niż początek.",
             "arc ending at its start refused"},
        };
        for (const auto& row : refusals) {
            DraftEngine engine(row.mode);
            // The row with 201 sides has a vertex 4 away from its centre, so the number of sides
            // is the only reason left to refuse it.
            engine.polygonSides = row.sides;
            engine.click(row.first);
            // One anchor remaining means that the first point need not be clicked again.
            checks.check(refused(engine, [&] { engine.click(row.second); }, row.message) && engine.anchors.size() == 1,
                         row.name);
        }
        DraftEngine arc(DraftMode::arc3);
        arc.click(V(0, 0));
        arc.click(V(10, 0));
        // The first two clicks are the start and end of the arc. The third lies on the line
        // through them, so no circle passes through all three.
        checks.check(refused(arc, [&] { arc.click(V(20, 0)); }, "Trzy punkty leżą na prostej — wskaż punkt poza cięciwą."),
                     "arc through three collinear points refused");
    }
    {
        DraftEngine engine(DraftMode::select);
        // The engine is compared with a default one right after the click, so the click may not
        // even leave a cursor behind.
        checks.check(!engine.click(V(3, 4)) && engine == DraftEngine() && !engine.finishPolyline() &&
                         engine.typedLabels().empty() && engine.preview().empty() && engine.dimensions().empty(),
                     "select tool leaves the engine untouched");
        DraftEngine mirror(DraftMode::mirror);
        mirror.click(V(0, 0));
        mirror.updateCursor(V(1, 1));
        const auto axis = mirror.preview();
        // The axis vector (1, 1) is added ten times beyond each end: 0 - 10 = -10 at the start and
        // 1 + 10 = 11 at the end.
        checks.check(axis.size() == 2 && draftNear(axis[0], -10, -10) && draftNear(axis[1], 11, 11) &&
                         mirror.dimensions() == "Oś odbicia: kąt 45°",
                     "mirror axis drawn ten times beyond its ends");
    }
    return checks.passed();
}

}  // namespace qv
