// Dimension figures in view points, from the dimension's measured points and the camera.
#include "canvas/DimensionLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas/CanvasState.h"
#include "constraints/DimensionOptions.h"
#include "document/DimensionMarker.h"
#include "document/Project.h"
#include "document/Shape.h"

namespace qv {

namespace {

// Degrees per radian: multiplying turns radians into degrees, dividing turns degrees into radians.
constexpr double degrees = 180 / std::numbers::pi;

ViewPoint operator+(ViewPoint p, ViewPoint q) { return {p.x + q.x, p.y + q.y}; }
ViewPoint operator-(ViewPoint p, ViewPoint q) { return {p.x - q.x, p.y - q.y}; }
ViewPoint operator*(ViewPoint p, double k) { return {p.x * k, p.y * k}; }
ViewPoint mid(ViewPoint p, ViewPoint q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }
double length(ViewPoint p) { return std::hypot(p.x, p.y); }
double length2(const V& p) { return std::hypot(p.x, p.y); }

// The left-hand unit normal of a→b in the XY plane; the zero vector for coinciding ends.
V leftNormal(const V& a, const V& b) {
    // For a = (0, 0) and b = (10, 0) the result is (0, 1). The floor under the length prevents a
    // division by zero; callers that need a true direction check the length themselves.
    const V d = b - a;
    const double n = std::max(length2(d), 1e-12);
    return V(-d.y / n, d.x / n);
}

// An extension line from the measured point p towards q (the dimension line's end), starting a small gap
// off p and running a little past q; nothing when q is within the gap.
void extension(std::vector<std::vector<ViewPoint>>& lines, ViewPoint p, ViewPoint q) {
    const double e = length(q - p);
    // Written as !(e > x) so that a NaN distance also ends here. With the gap of 2 and the
    // overshoot of 6, a distance of 32 gives a line from 2 to 38 along the direction.
    if (!(e > 1e-9) || !(e > DimensionStyle::extensionGap)) return;
    const ViewPoint t = (q - p) * (1 / e);
    lines.push_back({p + t * DimensionStyle::extensionGap, q + t * DimensionStyle::extensionOvershoot});
}

// The label centred at q along direction t, turned so that it never reads upside down, standing on the
// left-hand side of its line.
void placeText(DimensionLayout& layout, ViewPoint q, ViewPoint t) {
    // The angle is brought into the range just above -90° up to 90°: a line running left (180°)
    // reads at 0°, and one running straight down (-90°) reads at 90°, like one running up. The
    // small tolerance keeps near-vertical labels from flipping on rounding noise.
    double theta = std::atan2(t.y, t.x);
    if (theta > std::numbers::pi / 2 + 1e-6) theta -= std::numbers::pi;
    else if (theta <= -std::numbers::pi / 2 + 1e-6) theta += std::numbers::pi;
    layout.textAngle = theta;
    // The shift uses the turned angle, so the side is left of the reading direction, not of `t`. A
    // label 14 high has its centre 7 + 2 = 9 points off the line.
    layout.textAt = q + ViewPoint{-std::sin(theta), std::cos(theta)} * (layout.textSize.height / 2 + DimensionStyle::textGap);
}

// Extension lines, arrows, dimension line and label of a linear dimension between the measured points a, b
// and the dimension line p1–p2 (world). False when the dimension line has no length on screen.
bool linear(DimensionLayout& layout, const ViewportCamera::Projection& camera, const V& a, const V& b, const V& p1,
            const V& p2) {
    constexpr double L = DimensionStyle::arrowLength;
    const double w = layout.textSize.width;
    const ViewPoint A = camera.screen(a), B = camera.screen(b), o = camera.screen(p1), u = camera.screen(p2);
    // Each extension line runs from its measured point to the end of the dimension line on the
    // same side, so a pairs with p1 and b with p2.
    extension(layout.lines, A, o);
    extension(layout.lines, B, u);
    const double D = length(u - o);
    if (!(D > 1e-9)) return false;
    const ViewPoint t = (u - o) * (1 / D);
    const ViewPoint back = t * -1;
    // Default place of the label, beyond u: with a width of 40 its centre lies 40 past u, so it
    // spans 20 to 60. The lines below that carry an outside label end at the same 60.
    ViewPoint textCentre = u + t * (L + 10 + w / 2);
    // Three cases by screen length, here for a label 40 wide. From 68 up, arrows and label fit
    // between the ends; from 24 up to 68 the arrows stay inside and the line runs on under the
    // label; below 24 the arrows sit outside, pointing inwards, with a tail of 16 before o.
    if (D >= 2 * L + 4) {
        layout.arrows = {{o, back}, {u, t}};
        if (D >= 2 * L + w + 8) {
            textCentre = mid(o, u);
            layout.lines.push_back({o, u});
        } else {
            layout.lines.push_back({o, u + t * (L + 10 + w)});
        }
    } else {
        layout.arrows = {{o, t}, {u, back}};
        layout.lines.push_back({o - t * (L + 6), u + t * (L + 10 + w)});
    }
    placeText(layout, textCentre, t);
    return true;
}

// The leader of a diameter or radius through the centre at `off` degrees. False when the circle has no
// size on screen.
bool radial(DimensionLayout& layout, const ViewportCamera::Projection& camera, double off) {
    constexpr double L = DimensionStyle::arrowLength;
    const double w = layout.textSize.width;
    const CADDimension& dim = layout.dim;
    // The radius is measured from the vertex, which is the centre here, to point b, so b has to
    // lie on the circle.
    const double r = length2(dim.b - dim.vertex);
    const V e(std::cos(off / degrees), std::sin(off / degrees));
    const ViewPoint c0 = camera.screen(dim.vertex);
    // s1 is the rim point at the offset angle and s2 the one opposite; the label goes to the side
    // of s1, so changing the offset turns the whole leader.
    const ViewPoint s1 = camera.screen(dim.vertex + e * r), s2 = camera.screen(dim.vertex - e * r);
    layout.centreMark = c0;
    const double Q = length(s1 - c0);
    if (!(Q > 1e-9)) return false;
    const ViewPoint t = (s1 - c0) * (1 / Q);
    const ViewPoint back = t * -1;
    ViewPoint textCentre = s1 + t * (w / 2 + L + 14);
    if (dim.kind == DimensionKind::radius) {
        // A radius fits inside when the screen radius holds the label and the arrow: a label 40
        // wide needs 62. Otherwise the arrow touches the rim from outside and the line runs 64
        // past it, just to the end of the label.
        if (Q >= w + L + 12) {
            layout.arrows = {{s1, t}};
            layout.lines.push_back({c0, s1});
            textCentre = mid(c0, s1);
        } else {
            layout.arrows = {{s1, back}};
            layout.lines.push_back({c0, s1 + t * (w + L + 14)});
        }
    } else if (2 * Q >= w + 2 * L + 12) {
        // For a diameter the whole chord counts, so a label 40 wide needs 72 across. The label
        // sits midway between centre and s1 rather than over the centre mark.
        layout.arrows = {{s1, t}, {s2, back}};
        layout.lines.push_back({s2, s1});
        textCentre = mid(c0, s1);
    } else {
        // Too small for the label: both arrows press on the rim from outside, with a tail of 16
        // beyond s2 and the label beyond s1.
        layout.arrows = {{s1, back}, {s2, t}};
        layout.lines.push_back({s2 - t * (L + 6), s1 + t * (w + L + 14)});
    }
    placeText(layout, textCentre, t);
    return true;
}

// The arc of an angle of radius `off` around the corner, its extension lines where the arms are shorter,
// arrows along the arc towards the arms and an upright label outside the arc's middle.
void angular(DimensionLayout& layout, const ViewportCamera::Projection& camera, double off) {
    const CADDimension& dim = layout.dim;
    const V c = dim.a - dim.vertex, d = dim.b - dim.vertex;
    const double start = std::atan2(c.y, c.x);
    // Cross and dot product give the signed turn from arm a to arm b, between -180° and 180°, so
    // the arc takes the shorter way round. Arms along (1, 0) and (0, 1) give +90°; swapped they
    // give -90°.
    const double sweep = std::atan2(c.x * d.y - c.y * d.x, c.x * d.x + c.y * d.y);
    // A zero or negative offset becomes a tiny radius instead of turning the arc to the far side
    // of the corner.
    const double R = std::max(off, 1e-9);
    // About 24 segments per radian and at least 8: a right angle gets 37. The count is independent
    // of the zoom.
    const int n = std::max(8, static_cast<int>(std::abs(sweep) * 24));
    std::vector<ViewPoint> arc;
    arc.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double phi = start + sweep * i / n;
        arc.push_back(camera.screen(dim.vertex + V(std::cos(phi), std::sin(phi)) * R));
    }
    layout.lines.push_back(arc);
    for (const V& arm : {c, d}) {
        const double k = length2(arm);
        // An arm 30 long under an arc of radius 50 gets an extension line from its end out to 50;
        // an arm that reaches the arc gets none.
        if (R > k) extension(layout.lines, camera.screen(dim.vertex + arm), camera.screen(dim.vertex + arm * (R / k)));
    }
    if (arc.size() >= 2) {
        // The end segments of the polyline stand in for the tangents, each taken outwards from the
        // arc. If one collapses on screen the arrows are left out, but the figure is still laid
        // out.
        const ViewPoint first = arc[0] - arc[1], last = arc[n] - arc[n - 1];
        if (length(first) > 1e-9 && length(last) > 1e-9)
            layout.arrows = {{arc[0], first * (1 / length(first))}, {arc[n], last * (1 / length(last))}};
    }
    layout.textAngle = 0;
    const double middle = start + sweep / 2;
    const ViewPoint centre = camera.screen(dim.vertex);
    const ViewPoint mp = camera.screen(dim.vertex + V(std::cos(middle), std::sin(middle)) * R);
    const double away = length(mp - centre);
    // When the arc's middle falls on the corner on screen there is no direction to normalise, so a
    // fixed one is used and no NaN gets into the label position.
    const ViewPoint u = away > 1e-9 ? (mp - centre) * (1 / away) : ViewPoint{0, 1};
    // The larger side of the label sets the distance, so a wide label beside the arc clears it as
    // well as one above: 40 by 14 puts the centre 26 points out.
    layout.textAt = mp + u * (std::max(layout.textSize.width, layout.textSize.height) / 2 + 6);
}

}  // namespace

double dimensionDefaultOffset(const CADDimension& dim, const std::optional<V>& centroid, double scale) {
    // Converts the fixed screen distance to world units: at 2 points per mm it is 16 mm. The floor
    // on the scale keeps a zero scale from giving an infinite offset.
    const double s = DimensionStyle::screenOffset / std::max(scale, 0.001);
    const V m = (dim.a + dim.b) * 0.5;
    switch (dim.kind) {
    case DimensionKind::aligned: {
        if (!centroid) return s;
        const V n = leftNormal(dim.a, dim.b);
        // Positive when the middle of the segment lies on the normal's side of the centroid. For
        // (0, 0) to (10, 0) with the centroid at (5, -5) it is 5, so the offset is +s, away from
        // the shape.
        const double side = n.x * (m.x - centroid->x) + n.y * (m.y - centroid->y);
        return side >= 0 ? s : -s;  // NaN counts as the negative side
    }
    case DimensionKind::horizontal: {
        // The offset counts from the mean height of the two points, so half their difference is
        // added to clear the farther one. With heights 0 and 10, s = 16 and the centroid below,
        // the offset is 21 and the line lies at 26, 16 above the upper point.
        const double half = std::abs(dim.b.y - dim.a.y) / 2;
        if (!centroid) return s;
        return m.y >= centroid->y ? s + half : -(s + half);
    }
    case DimensionKind::vertical: {
        const double half = std::abs(dim.b.x - dim.a.x) / 2;
        if (!centroid) return s;
        return m.x >= centroid->x ? s + half : -(s + half);
    }
    case DimensionKind::angle:
        // The arc stays within 60% of the shorter arm, and within 1.4 s when zoomed in: arms of
        // 100 and 40 with s = 16 give min(24, 22.4) = 22.4.
        return std::min(0.6 * std::min(length2(dim.a - dim.vertex), length2(dim.b - dim.vertex)), 1.4 * s);
    case DimensionKind::diameter:
    case DimensionKind::radius:
        // For arc keys the leader goes through the measured point b, as a fixed 45° could point at
        // a part of the circle that the arc does not cover.
        if (dim.key.starts_with("arc:")) return std::atan2(dim.b.y - dim.vertex.y, dim.b.x - dim.vertex.x) * degrees;
        return 45;
    }
    return s;
}

std::optional<double> dimensionOffset(const CADDimension& dim, const V& cursor) {
    // This function inverts the placement rules of dimensionLayout: the offset found here, fed
    // back there, brings the figure through the cursor. A change to one reference point or unit
    // has to be made in both.
    if (!std::isfinite(cursor.x) || !std::isfinite(cursor.y)) return std::nullopt;
    switch (dim.kind) {
    case DimensionKind::aligned: {
        if (!(length2(dim.b - dim.a) > 1e-12)) return std::nullopt;
        const V n = leftNormal(dim.a, dim.b);
        return n.x * (cursor.x - dim.a.x) + n.y * (cursor.y - dim.a.y);
    }
    case DimensionKind::horizontal: return cursor.y - (dim.a.y + dim.b.y) / 2;
    case DimensionKind::vertical: return cursor.x - (dim.a.x + dim.b.x) / 2;
    case DimensionKind::angle: {
        const double r = length2(cursor - dim.vertex);
        // A cursor on the corner itself gives no radius, so there is no placement to return.
        if (!(r > 1e-9)) return std::nullopt;
        return r;
    }
    case DimensionKind::diameter:
    case DimensionKind::radius: return std::atan2(cursor.y - dim.vertex.y, cursor.x - dim.vertex.x) * degrees;
    }
    return std::nullopt;
}

std::optional<DimensionLayout> dimensionLayout(const CADDimension& dim, const std::string& id,
                                               const std::optional<V>& centroid, const ViewportCamera& camera,
                                               const LabelMeasure& measure) {
    DimensionLayout layout;
    layout.id = id;
    layout.dim = dim;
    if (measure) layout.textSize = measure(dim.label());
    // A stored offset takes precedence; the default is worked out only when there is none, and
    // depends on the current zoom. The offset in effect is written to the layout's copy, while
    // `dim` stays as passed.
    const double off = dim.offset ? *dim.offset : dimensionDefaultOffset(dim, centroid, camera.scale);
    layout.dim.offset = off;
    const ViewportCamera::Projection projection = camera.projection();
    bool laid = true;
    switch (dim.kind) {
    case DimensionKind::aligned: {
        // Tested in world units first, because leftNormal has no usable direction for coinciding
        // points; linear tests the length on screen again.
        if (!(length2(dim.b - dim.a) > 1e-12)) return std::nullopt;
        const V n = leftNormal(dim.a, dim.b) * off;
        laid = linear(layout, projection, dim.a, dim.b, dim.a + n, dim.b + n);
        break;
    }
    case DimensionKind::horizontal: {
        // The line sits at the mean height plus the offset, and its ends keep the x of the
        // measured points, so the figure spans only the horizontal distance.
        const double y = off + (dim.a.y + dim.b.y) / 2;
        laid = linear(layout, projection, dim.a, dim.b, V(dim.a.x, y), V(dim.b.x, y));
        break;
    }
    case DimensionKind::vertical: {
        const double x = off + (dim.a.x + dim.b.x) / 2;
        laid = linear(layout, projection, dim.a, dim.b, V(x, dim.a.y), V(x, dim.b.y));
        break;
    }
    case DimensionKind::diameter:
    case DimensionKind::radius: laid = radial(layout, projection, off); break;
    case DimensionKind::angle: angular(layout, projection, off); break;
    }
    // A figure without a direction on screen would put its label at the view origin: it is not drawn and
    // takes no clicks.
    if (!laid) return std::nullopt;
    // Half the label plus a margin of 3 and 1. The four turned corners are then enclosed in an
    // upright box: a 40 by 14 label gives a hit area of 46 by 16 at 0° and 16 by 46 at 90°.
    const double hw = layout.textSize.width / 2 + 3, hh = layout.textSize.height / 2 + 1;
    const double cs = std::cos(layout.textAngle), sn = std::sin(layout.textAngle);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const double sx : {-hw, hw})
        for (const double sy : {-hh, hh}) {
            const double x = layout.textAt.x + sx * cs - sy * sn, y = layout.textAt.y + sx * sn + sy * cs;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // A NaN corner loses every min and max comparison, which leaves the starting infinities in
    // place; this test therefore catches NaN as well as overflow.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
        return std::nullopt;
    layout.hit = ViewRect{minX, minY, maxX - minX, maxY - minY};
    return layout;
}

std::optional<V> shapeCentroid(CanvasState& canvas, const Project* project, std::optional<std::uint64_t> revision,
                               const std::string& id) {
    if (!project) return std::nullopt;
    const Shape* shape = project->shape(id);
    // Circles leave before their handles are asked for, so the default placement runs without a
    // centroid for them.
    if (!shape || shape->kind() == "circle") return std::nullopt;
    const std::vector<VertexHandle>& handles = canvas.handles(project, revision, id);
    if (handles.empty()) return std::nullopt;
    V sum(0, 0);
    for (const VertexHandle& handle : handles) sum = sum + handle.world;
    return V(sum.x / double(handles.size()), sum.y / double(handles.size()));
}

std::vector<DimensionLayout> dimensionLayouts(CanvasState& canvas, const Project* project,
                                              std::optional<std::uint64_t> revision, const LabelMeasure& measure) {
    std::vector<DimensionLayout> out;
    if (!project) return out;
    for (const Shape& shape : project->shapes()) {
        // Shapes without a comment child or not shown drop out before their dimensions are looked
        // up.
        if (!hasCommentChild(shape.node()) || !canvas.isShown(shape)) continue;
        const std::string id = shape.id();
        std::vector<CADDimension> dims = visibleDimensions(*project, id);
        if (dims.empty()) continue;
        // Worked out once per shape and shared by all its dimensions.
        const std::optional<V> centroid = shapeCentroid(canvas, project, revision, id);
        for (CADDimension& dim : dims) {
            // Only the local copy takes the drag offset, so the figure follows the drag while the
            // document stays unchanged.
            if (canvas.dimDrag && canvas.dimDrag->id == id && canvas.dimDrag->key == dim.key)
                dim.offset = canvas.dimDrag->offset;
            if (std::optional<DimensionLayout> layout = dimensionLayout(dim, id, centroid, canvas.camera, measure))
                out.push_back(std::move(*layout));
        }
    }
    return out;
}

const DimensionLayout* layoutAt(const std::vector<DimensionLayout>& layouts, ViewPoint point) {
    // Where labels overlap, the earlier layout wins. The pointer refers into the caller's vector
    // and is valid only as long as that vector lives unchanged.
    for (const DimensionLayout& layout : layouts)
        if (layout.hit.contains(point)) return &layout;
    return nullptr;
}

}  // namespace qv
