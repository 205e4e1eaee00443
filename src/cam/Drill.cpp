// Drill operations: straight drilling at points with optional pecks and dwell, and spiral-milled circles.
#include "cam/Drill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CAMCancellation.h"
#include "cam/CutterFitError.h"
#include "cam/GenerateSetup.h"
#include "cam/Mach3.h"
#include "document/NcNumber.h"
#include "cam/PathBuilder.h"
#include "cam/PathOrder.h"
#include "platform/CAMError.h"
#include "document/Matrix.h"
#include "document/Shape.h"

namespace qv::AdvancedCAM {

namespace {

// The drilling points of one shape in drawing coordinates: a circle's centre or every vertex of a point
// list, each on Z 0.
std::vector<V> drillPoints(const Shape& shape) {
    // The object's own matrix is applied to its points, so a missing or non-affine one is refused
    // before any coordinate is used.
    const std::optional<Matrix> m = matrix(shape.node());
    if (!m || !isAffine(*m)) throw CAMError("Nieprawidłowa macierz #" + shape.id() + ".");
    const std::string kind = shape.kind();
    std::vector<V> points;
    const std::optional<V> centre = kind == "circle" ? shape.center() : std::nullopt;
    // A circle whose centre cannot be read falls through to the refusal at the end, since its kind
    // is not "points" either.
    if (centre) {
        points.push_back(transform(*centre, *m));
    } else if (kind == "points") {
        for (const V& v : shape.vertices()) points.push_back(transform(v, *m));
    } else {
        throw CAMError("Wiercenie wskazuje środki okręgów albo punkty; #" + shape.id() + " to " + kind + ".");
    }
    // Checked after the transform, because the matrix could move a flat point off the plane. The
    // negated comparison also refuses NaN.
    for (const V& p : points)
        if (!(std::fabs(p.z) < 1e-8)) throw CAMError("Punkt wiercenia #" + shape.id() + " musi leżeć na Z=0.");
    return points;
}

}  // namespace

// A missing method means spiral milling. An unknown one goes the same way and is refused by the
// value check at the start of spiralHoles.
void drillHoles(GenerateSetup& s, PathBuilder& builder, const CAMCancellation* cancellation) {
    if (s.reader().text("DrillingMethod", "SpiralMill_CW") == "CannedCycle")
        cannedDrill(s, builder, cancellation);
    else
        spiralHoles(s, builder, cancellation);
}

// Validates the parameters, pools the points of the selected shapes into one list, then drills
// them in tour order with explicit rapid and feed moves. Holes are linked at the retract height;
// only the approach to the first and the exit from the last use the clearance height.
void cannedDrill(GenerateSetup& s, PathBuilder& builder, const CAMCancellation* cancellation) {
    const ParameterReader r = s.reader();
    r.requireValue("DrillLeadOut", {"False", "false"}, "False");
    const double peck = r.num("PeckDistance", 0.0);
    const double retract = r.num("RetractHeight", s.clearance);
    const double dwell = r.num("Dwell", 0.0);
    // Written as a negated range so that NaN is refused as well.
    if (!(dwell >= 0 && dwell <= 60))
        throw CAMError(r.cause("Postój na dnie otworu: od 0 do 60 s.", "Dwell"));
    if (dwell > 0) s.insertNote(2, "(Postoj na dnie otworu: G4 P" + ncNumber(dwell) + " s)");
    // A peck or a retract height that G-code would write as no step above the stock counts as none. The
    // rule covers both: its refusal names the one given out of its range.
    constexpr std::string_view cannedRule =
        "Wiercenie: odwiert ≥ 0, wysokość wycofania nad materiałem i nie wyżej niż bezpieczne Z.";
    // The quotient caps the number of pecks per hole. From stock 0 to target -20, a peck of 0.05
    // makes 400 strokes and passes, while 0.01 would make 2000 and is refused.
    if (!(peck == 0 || (writtenAbove(peck) && (s.stock - s.target) / peck <= 1000)))
        throw CAMError(r.cause(cannedRule, "PeckDistance"));
    if (!writtenAbove(retract, s.stock) || !(retract <= s.clearance + 1e-9))
        throw CAMError(r.cause(cannedRule, "RetractHeight", exactNumber(retract)));
    s.insertNote(2, peck > 0 ? "(Wiercenie z odwiertami co " + ncNumber(peck) + " mm - jawne ruchy G0/G1)"
                             : std::string("(Wiercenie jednym ruchem - jawne ruchy G0/G1)"));

    // Points from different shapes share one list so that the route can run freely between shapes.
    std::vector<V> points;
    for (const Shape& shape : s.shapes) {
        if (cancellation) cancellation->check();
        for (const V& p : drillPoints(shape)) points.push_back(p);
    }
    s.insertNote(2, "(Kolejnosc otworow: najkrotsza trasa)");

    const double top = s.stock, bottom = s.target;
    bool first = true;
    V last;
    for (size_t index : tour(points, V(0, 0, 0))) {
        const double x = points[index].x, y = points[index].y;
        // The first hole is reached at the clearance height. Later ones are reached at the retract
        // height, where the previous hole ended, so the next move changes nothing for them.
        builder.move(V(x, y, first ? s.clearance : retract), true);
        builder.move(V(x, y, retract), true);
        if (peck > 0) {
            // The loop below runs its body before testing, so without this guard a hole with no
            // depth would still get one feed stroke.
            if (top > bottom + 1e-9) {
                double z = top;
                // With top 0, bottom -5 and peck 2 the strokes end at -2, -4 and -5, the last one
                // shortened to stop at the bottom. The tool returns to the retract height after
                // each stroke.
                do {
                    // Rapids back down to 0.2 above the depth already drilled, and never above the
                    // retract height. In the example, the second stroke starts feeding at -1.8.
                    // The first stroke skips this because nothing has been drilled yet.
                    if (z < top - 1e-9) builder.move(V(x, y, std::min(z + 0.2, retract)), true);
                    z = std::max(z - peck, bottom);
                    builder.move(V(x, y, z), false, s.plunge);
                    // Dwells only on the stroke that reaches the bottom, not after the
                    // intermediate pecks.
                    if (dwell > 0 && z <= bottom + 1e-9) builder.dwell(V(x, y, z), dwell);
                    builder.move(V(x, y, retract), true);
                } while (z > bottom + 1e-9);
            }
        } else {
            builder.move(V(x, y, bottom), false, s.plunge);
            if (dwell > 0) builder.dwell(V(x, y, bottom), dwell);
            builder.move(V(x, y, retract), true);
        }
        first = false;
        last = V(x, y, 0);
    }
    // The last hole ended at the retract height, so the final lift to clearance is made here. With
    // no moves there is no last point to lift from.
    if (!builder.moves().empty()) builder.move(V(last.x, last.y, s.clearance), true);
}

// Checks all the holes first, then mills each in tour order: a helix down to a level, wider
// circles out to the wall when the hole needs them, and on to the next level.
void spiralHoles(GenerateSetup& s, PathBuilder& builder, const CAMCancellation* cancellation) {
    const ParameterReader r = s.reader();
    r.requireValue("DrillingMethod", {"SpiralMill_CW"}, "SpiralMill_CW");
    r.requireValue("SpiralFlatBase", {"True", "true"});
    r.requireValue("DrillLeadOut", {"False", "false"}, "False");
    // The rule covers four parameters: its refusal names the first that is set.
    for (const std::string_view name : {"LeadOutLength", "Dwell", "PeckDistance", "RoughingClearance"})
        if (r.num(name, 0.0) != 0)
            throw CAMError(r.cause("Wyjście, postój lub naddatek otworu spiralnego nie jest obsługiwany.", name));

    // Every object that is not a round circle, and then every hole the cutter does not fit in, is named
    // before any hole is cut.
    std::vector<std::pair<V, double>> holes;
    // The centres repeat the hole list in the same order, because the tour takes plain points and
    // returns indexes that must fit both lists.
    std::vector<V> centres;
    std::vector<std::string> notRound;
    for (const Shape& shape : s.shapes) {
        const std::optional<std::pair<V, double>> hole = Mach3::roundCircle(shape);
        if (!hole) {
            notRound.push_back(shape.id());
            continue;
        }
        holes.push_back(*hole);
        centres.push_back(hole->first);
    }
    // Must come before any use of s.shapes by hole index: skipped shapes would shift the hole list
    // against the shape list, and only a run with none skipped gets past this point.
    if (!notRound.empty()) {
        std::string message(Mach3::notRoundCircleMessage);
        message += " " + contoursText(notRound);
        throw CAMError(std::move(message));
    }

    const double toolRadius = s.diameter / 2, ringStep = 0.4 * s.diameter;
    std::vector<std::string> narrow;
    // The cutter centre needs a real path radius. A hole of radius 3 with a 6 mm cutter leaves 0
    // and is refused.
    for (size_t index = 0; index < holes.size(); ++index)
        if (!(holes[index].second - toolRadius > 1e-6)) narrow.push_back(s.shapes[index].id());
    if (narrow.size() == 1)
        throw CutterFitError("Otwór #" + narrow.front() + " musi mieć średnicę większą od frezu.", narrow, s.diameter, false);
    if (!narrow.empty()) {
        std::string message = "Otwory muszą mieć średnicę większą od frezu.";
        message += " " + contoursText(narrow);
        throw CutterFitError(std::move(message), std::move(narrow), s.diameter, false);
    }
    // The helix moves sideways and down at once, so it takes the slower of the two feeds.
    const double helixFeed = std::min(s.plunge, s.feed);
    for (size_t index : tour(centres, V(0, 0, 0))) {
        if (cancellation) cancellation->check();
        const auto& [c, holeRadius] = holes[index];
        const double q = holeRadius - toolRadius;  // path radius at the wall, above 1e-6 (checked above)
        // The helix radius stays below the cutter radius, so the cutter sweeps over the hole's
        // centre and leaves no core standing. In a narrow hole it is limited to the wall path
        // itself.
        const double r0 = std::min(0.45 * s.diameter, q);
        std::vector<double> rings;
        // Steps outward and clamps the last ring to the wall path. With a 6 mm cutter in a hole of
        // radius 10, q is 7 and the helix radius 2.7, so the rings are 5.1 and 7. The list stays
        // empty when the helix already runs along the wall.
        for (double r = r0; r < q - 1e-9;) {
            r = std::min(r + ringStep, q);
            rings.push_back(r);
        }
        const int n = PathBuilder::count(r0);

        builder.move(V(c.x + r0, c.y, s.clearance), true);
        builder.move(V(c.x + r0, c.y, s.stock), false, s.plunge);
        double previous = s.stock;
        for (double z : s.levels) {
            // One full turn per depth level, with the negative angle making it clockwise seen from
            // above. Depth falls evenly along the turn: going from 0 to -2, a quarter turn is at
            // -0.5. The last step lands on the start point at the new level, where the next turn
            // or the circles begin.
            for (int k = 1; k <= n; ++k) {
                const double angle = -2 * std::numbers::pi * k / n;
                builder.move(V(c.x + r0 * std::cos(angle), c.y + r0 * std::sin(angle),
                               previous + (z - previous) * k / n),
                             false, helixFeed);
            }
            // The turn ends with a sloping floor, so a flat circle at the helix radius levels it
            // before the cutter moves outward.
            if (!rings.empty()) {
                builder.circle(c, r0, z);
                for (double r : rings) {
                    builder.move(V(c.x + r, c.y, z), false, s.feed);
                    builder.circle(c, r, z);
                }
                // Returns to the helix radius for the next level's turn. After the last level the
                // cutter stays at the wall, where the final lift begins.
                if (z > s.target + 1e-9) builder.move(V(c.x + r0, c.y, z), false, s.feed);
            }
            previous = z;
        }
        // Without rings no level was flattened on the way, so one flat circle at full depth
        // removes the slope left by the last turn. With rings this was already done at each level.
        if (rings.empty())
            builder.circle(c, q, s.target);
        else
            s.insertNote(2, "(Duzy otwor #" + s.shapes[index].id() + ": spirala w srodku, potem okregi co " +
                                ncNumber(ringStep) + " mm)");
        // In both cases the cutter stands at this X and Y, at the end of the last circle, so the
        // rapid goes straight up without touching the wall sideways.
        builder.move(V(c.x + q, c.y, s.clearance), true);
    }
}

}  // namespace qv::AdvancedCAM
