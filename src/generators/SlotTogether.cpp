// Slot-together geometry: slots, cross pairs, the tree outline and the test comb.
#include "generators/SlotTogether.h"

#include <algorithm>
#include <cmath>

#include "document/DrawingNumber.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv::SlotTogether {

// Computes the outlines for slot-together parts as plain rings in mm, keeping no state and
// reporting unusable input as CAMError. For a cross pair, crossPair checks the settings, measures
// the shape along the axis, builds one slot from above and one from below, and subtracts each from
// its own copy of the shape. The tree and the test comb are instead drawn point by point,
// counter-clockwise, with the comb's slots already part of its outline.
std::optional<Span> verticalSpan(const Ring& ring, double x) {
    std::vector<double> ys;
    for (size_t i = 0; i < ring.size(); ++i) {
        const V& p = ring[i];
        const V& q = ring[(i + 1) % ring.size()];
        const double c = p.x, d = q.x;
        // A positive product means both ends lie strictly on one side of the axis. An edge that
        // only touches it still counts, and a corner counted twice does no harm to a minimum and
        // maximum.
        if ((c - x) * (d - x) > 0) continue;
        // An edge lying along the axis would divide by nearly zero below, so both its ends are
        // taken.
        if (std::fabs(d - c) < 1e-12) {
            ys.push_back(p.y);
            ys.push_back(q.y);
            continue;
        }
        const double t = (x - c) / (d - c);
        if (t < -1e-12 || t > 1 + 1e-12) continue;
        ys.push_back(p.y + (q.y - p.y) * t);
    }
    if (ys.empty()) return std::nullopt;
    // The span reaches from the lowest to the highest crossing, so gaps of a concave shape between
    // them are included. A mere touch at one point has no height and gives none.
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    if (!(*hi - *lo > 1e-6)) return std::nullopt;
    return Span{*lo, *hi};
}

Box bounds(const Ring& ring) {
    if (ring.empty()) return {};
    Box box{V(ring[0].x, ring[0].y), V(ring[0].x, ring[0].y)};
    for (const V& p : ring) {
        box.lo = V(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y));
        box.hi = V(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y));
    }
    return box;
}

void validate(const SlotSettings& s) {
    // Tested first because comparisons with NaN are false, so NaN would slip past the range checks
    // below.
    for (double v : {s.thickness, s.clearance, s.tool, s.flare, s.extraDepth, s.through})
        if (!std::isfinite(v)) throw CAMError("Wpusty: podaj liczby.");
    if (s.thickness <= 0 || s.tool <= 0 || s.flare < 0 || s.extraDepth < 0 || s.through < 0)
        throw CAMError("Wpusty: grubość materiału i średnica frezu muszą być większe od 0.");
    // The clearance may be negative for a tight fit, as long as some width remains: 4 with -0.1
    // gives 3.9.
    const double w = s.thickness + s.clearance;
    if (w <= 0) throw CAMError("Wpusty: luz jest zbyt ujemny, wpust miałby szerokość 0.");
    if (!(s.tool < w - 0.02)) {
        // Three quarters of the slot width, rounded to half millimetres and at least 0.5: a 3.15
        // mm slot gives 2.3625, so 2.5 is suggested.
        const double suggestion = std::max(std::round(0.75 * w / 0.5) * 0.5, 0.5);
        throw CAMError("Frez Ø" + drawingNumber(s.tool) + " mm nie wejdzie we wpust szerokości " + drawingNumber(w) +
                       " mm. Użyj frezu węższego niż wpust (np. Ø" + drawingNumber(suggestion) + " mm).");
    }
}

Ring slot(double axis, double edge, double bottom, const SlotSettings& s) {
    const double w = s.thickness + s.clearance;
    const double h = w / 2;
    const double f = std::min(w, s.flare);
    // Points from the bottom to the open end, so one list of points serves slots from above and
    // from below.
    const double dir = edge > bottom ? 1 : -1;
    Ring ring = {V(axis - h, bottom),
                 V(axis + h, bottom),
                 V(axis + h, edge - dir * f),
                 V(axis + h + f, edge),
                 V(axis + h + f, edge + dir * (f + 2)),
                 V(axis - h - f, edge + dir * (f + 2)),
                 V(axis - h - f, edge),
                 V(axis - h, edge - dir * f)};
    // With the open end below, the same list runs clockwise; reversing it keeps the ring
    // counter-clockwise.
    if (!(edge > bottom)) std::reverse(ring.begin(), ring.end());
    return ring;
}

Piece cut(const Ring& shape, const Ring& slotRing, std::string_view name) {
    const std::vector<GeometryRing> result = Geometry::boolean({shape}, {slotRing}, 2);
    // Depth 0 marks an outer ring. Exactly one must remain, otherwise the slot has removed the
    // shape or split it.
    const auto outer = std::count_if(result.begin(), result.end(), [](const GeometryRing& r) { return r.depth == 0; });
    if (outer == 0) throw CAMError(std::string(name) + ": wpust usunął cały kształt.");
    if (outer > 1)
        throw CAMError(Loc::counted("%@: wpust przeciął kształt na {%@ część|%@ części|%@ części|%@ części}. Kształt jest za wąski na osi wpustu albo oś leży poza nim.",
                                    {std::string(name), std::to_string(outer)}));
    Piece piece;
    // The outer ring goes first and the holes after it; addSlotPieces relies on that order.
    for (const GeometryRing& ring : result)
        if (ring.depth == 0) piece.insert(piece.begin(), ring.points);
    for (const GeometryRing& ring : result)
        if (ring.depth > 0) piece.push_back(ring.points);
    return piece;
}

CrossPair crossPair(const Ring& shape, std::optional<double> axisX, const SlotSettings& s) {
    validate(s);
    // The absolute area accepts either direction of drawing and refuses shapes that enclose
    // nothing.
    if (shape.size() < 3 || !(std::fabs(Geometry::area(shape)) > 1e-6)) throw CAMError("Zaznacz jeden zamknięty kontur.");
    const Box box = bounds(shape);
    const double axis = axisX ? *axisX : (box.lo.x + box.hi.x) / 2;
    const std::optional<Span> span = verticalSpan(shape, axis);
    if (!span) throw CAMError("Oś wpustu nie przecina kształtu.");
    // With flare and extra depth at 0.5 the height along the axis must exceed 3 mm.
    if (!(span->hi - span->lo > 2 * (s.flare + s.extraDepth) + 1)) throw CAMError("Kształt jest za niski na osi na wpusty.");
    const double middle = (span->lo + span->hi) / 2;
    CrossPair pair;
    // Each slot passes the middle by the extra depth: on a span of 0 to 100 part A is open from
    // 100 down to 49.5 and part B from 0 up to 50.5, which leaves 1 mm of play when they are
    // pushed together.
    pair.a = cut(shape, slot(axis, span->hi, middle - s.extraDepth, s), "Część A");
    pair.b = cut(shape, slot(axis, span->lo, middle + s.extraDepth, s), "Część B");
    pair.span = *span;
    return pair;
}

Ring treeOutline(double height, double width, int tiers, double trunkWidth, double trunkHeight) {
    const double H = height, W = width, tw = trunkWidth, th = trunkHeight;
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(H) || !positive(W) || !positive(tw) || !positive(th) || tiers < 1 || tiers > 12)
        throw CAMError("Choinka: wysokość, szerokość, pień > 0, piętra od 1 do 12.");
    // The width limit also keeps the trunk narrower than the lowest tier, whose full width is W.
    if (!(th < H / 2) || !(tw < 0.9 * W))
        throw CAMError("Choinka: pień musi być niższy niż połowa wysokości i węższy niż choinka.");
    const int n = tiers;
    const double t = (H - th) / n;
    Ring right = {V(tw / 2, 0), V(tw / 2, th)};
    for (int i = 0; i < n; ++i) {
        // Tiers narrow evenly: width 200 with 3 tiers gives half widths of 100, 66.67 and 33.33.
        const double r = (W / 2) * (n - i) / n;
        const double y = th + t * i;
        // Above the first tier the outline steps in to half the new half width before going out
        // again, which forms the notch; the lowest tier starts from the trunk.
        if (i > 0) right.push_back(V(r / 2, y));
        right.push_back(V(r, y));
    }
    Ring ring = right;
    ring.push_back(V(0, H));
    // The right side is mirrored from top to bottom, so the ring stays one loop and the tip occurs
    // once.
    for (auto p = right.rbegin(); p != right.rend(); ++p) ring.push_back(V(-p->x, p->y));
    return ring;
}

Ring comb(const SlotSettings& s, const std::vector<double>& clearances, double slotDepth, std::optional<double> pitch) {
    const double T = s.thickness;
    // An empty list is refused only after validate, and taking the maximum of it would dereference
    // its end.
    const double largest = clearances.empty() ? s.clearance : *std::max_element(clearances.begin(), clearances.end());
    // The widest slot passes this check most easily, so the narrowest is measured against the tool
    // separately below.
    validate(SlotSettings{T, largest, s.tool, 0.5, 0.5, 0.3});
    if (clearances.empty() || clearances.size() > 12) throw CAMError("Grzebień: od 1 do 12 luzów.");
    const double narrowest = T + *std::min_element(clearances.begin(), clearances.end());
    if (!(narrowest > s.tool + 0.02))
        throw CAMError("Grzebień: najwęższy wpust " + drawingNumber(narrowest) + " mm jest za wąski na frez Ø" +
                       drawingNumber(s.tool) + " mm. Zmniejsz frez albo zacznij od większego luzu.");
    // A 4 mm board gets slots 20 mm apart, a 6 mm board 22.
    const double p = pitch ? *pitch : std::max(2 * T + 10, 20.0);
    const double Hc = slotDepth + 12;
    // One pitch more than there are slots leaves a full pitch at either end: five slots 20 mm
    // apart give 120, with axes at 20 to 100.
    const double L = p * double(clearances.size() + 1);
    const double c = std::min(Hc / 3, 6.0);
    Ring ring = {V(c, 0), V(L, 0), V(L, Hc)};
    // The top edge is walked from right to left, so the slots are added last to first. The test
    // before the decrement lets the unsigned index stop at 0.
    for (size_t k = clearances.size(); k-- > 0;) {
        const double x = p * double(k + 1);
        const double h = (clearances[k] + T) / 2;
        ring.push_back(V(x + h, Hc));
        // Slots end at y = 12, the height of the solid strip that joins the teeth.
        ring.push_back(V(x + h, 12));
        ring.push_back(V(x - h, 12));
        ring.push_back(V(x - h, Hc));
    }
    ring.push_back(V(0, Hc));
    // Closing from here to the first point cuts the lower left corner, which marks the end with
    // the first clearance.
    ring.push_back(V(0, c));
    return ring;
}

}  // namespace qv::SlotTogether
