// The shared shape functions of the generators and the finger-jointed box.
#include <algorithm>
#include <cmath>

#include "generators/Generators.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv::Generators {

// Computes the flat outlines of a finger-jointed box and holds small shape helpers for rounded
// rectangles and point tests. fingerBox checks the sizes, gives the panels their joint flags and
// lays them out in a row; panel cuts the joints out of a plain rectangle. Two panels fit because
// segments depends on nothing but edge length and finger width, so a shared edge gets the same
// division on both, while opposite flags cut opposite segments.
double roundedCornerRadius(double width, double height, double r) {
    // Staying 1e-6 below half the shorter side keeps a short straight piece between two arcs. For
    // 40 × 20 and r = 15 the radius becomes 9.999999; a negative r gives 0.
    const double radius = std::max(0.0, std::min({r, width / 2 - 1e-6, height / 2 - 1e-6}));
    return radius > 1e-9 ? radius : 0;
}

std::vector<V> roundedRect(double x, double y, double width, double height, double r) {
    const double radius = roundedCornerRadius(width, height, r);
    if (radius > 0) {
        // The bulge is the tangent of a quarter of the arc's angle: tan(22.5°) ≈ 0.4142 for 90°.
        // It sits on the vertex where the arc starts, and the last vertex closes the ring with an
        // arc back to the first.
        const double b = std::sqrt(2.0) - 1;  // a counter-clockwise quarter circle
        return {V(x + radius, y), V(x + width - radius, y, 0, b),
                V(x + width, y + radius), V(x + width, y + height - radius, 0, b),
                V(x + width - radius, y + height), V(x + radius, y + height, 0, b),
                V(x, y + height - radius), V(x, y + radius, 0, b)};
    }
    return {V(x, y), V(x + width, y), V(x + width, y + height), V(x, y + height)};
}

// Even-odd test: the result flips at each polygon side crossed to the right of the point. Bulges
// are ignored, so arcs count as their chords. An empty polygon contains nothing, as the loop does
// not run.
bool contains(const std::vector<V>& polygon, V point) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const V& a = polygon[i];
        const V& b = polygon[j];
        // The strict comparison on one end counts a vertex shared by two sides once. It also skips
        // horizontal sides, so the division cannot be by zero.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < b.x + (point.y - b.y) * (a.x - b.x) / (a.y - b.y))
            inside = !inside;
    }
    return inside;
}

double polygonArea(const std::vector<V>& points) { return Geometry::area(points); }

// Returns an odd count of at least 3, so an edge starts and ends with the same kind of segment. Of
// the two odd neighbours of an even count, the one whose segment is closer to the finger width
// wins: 100 mm at 10 mm gives 10, then 11, because 9.09 is nearer than 11.11.
int segments(double length, double finger) {
    const double ratio = length / std::max(finger, 0.1);
    // Edges far beyond any box size still get a whole odd count instead of an overflow.
    const double rounded = std::round(std::min(std::max(ratio, 0.0), 1e6));
    // A NaN ratio passes through the limits above; it becomes 1 here and leaves as 3.
    long long n = std::isfinite(rounded) ? static_cast<long long>(rounded) : 1;
    if (n < 1) return 3;
    if (n % 2 == 0) {
        if (n == 2) {
            n = 3;
        } else {
            const double below = std::fabs(length / double(n - 1) - finger);
            const double above = std::fabs(length / double(n + 1) - finger);
            n = below < above ? n - 1 : n + 1;
        }
    }
    return static_cast<int>(std::max(n, 3LL));
}

// Edges run counter-clockwise from the bottom: 0 bottom, 1 right, 2 top, 3 left. An edge without a
// flag stays straight.
std::vector<V> panel(double width, double height, double depth, double clearance, double finger, EdgeFlags edges) {
    const double t = depth;
    // Cuts grow by this much at both ends. With a clearance of 0.2 an inner slot gains 0.1 and a
    // finger between two cuts loses 0.1, so the pair has 0.2 of play.
    const double c4 = clearance / 4;
    Geometry::Rings cuts;
    for (int edge = 0; edge < 4; ++edge) {
        if (!edges[edge]) continue;
        const bool flag = *edges[edge];
        const double length = edge % 2 == 0 ? width : height;
        const int g = segments(length, finger);
        for (int k = 0; k < g; ++k) {
            if ((k % 2 == 1) != flag) continue;  // true cuts the odd segments, false the even ones
            // The first and last cuts reach past the corner by the thickness plus 1 mm, so no
            // sliver is left there.
            const double s = (k == 0 ? -1 - t : length * k / g) - c4;
            const double e = (k == g - 1 ? length + t + 1 : length * (k + 1) / g) + c4;
            double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            switch (edge) {
                // The cut runs 0.01 mm past the panel's edge instead of sharing a line with it.
                case 0: x0 = s, x1 = e, y0 = -0.01, y1 = t; break;
                case 1: x0 = width - t, x1 = width + 0.01, y0 = s, y1 = e; break;
                case 2: x0 = s, x1 = e, y0 = height - t, y1 = height + 0.01; break;
                default: x0 = -0.01, x1 = t, y0 = s, y1 = e; break;
            }
            cuts.push_back({V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)});
        }
    }
    const std::vector<V> plain = {V(0, 0), V(width, 0), V(width, height), V(0, height)};
    if (cuts.empty()) return plain;

    Geometry::Rings region = {plain};
    // Cuts are applied one after another, and the rings of depth 0 are carried into the next
    // round.
    for (const std::vector<V>& cut : cuts) {
        Geometry::Rings outer;
        for (GeometryRing& ring : Geometry::boolean(region, {cut}, 2))
            if (ring.depth == 0) outer.push_back(std::move(ring.points));
        region = std::move(outer);
    }
    // Cuts from neighbouring edges can meet and split the panel; an outline has to be one ring.
    if (region.size() != 1)
        throw CAMError(Loc::counted("Pudełko: wczepy rozcinają ściankę %@ × %@ mm na {%@ część|%@ części|%@ części|%@ części}. Zwiększ szerokość wczepu albo wymiary.",
                                    {std::to_string(std::llround(width)), std::to_string(std::llround(height)),
                                     std::to_string(region.size())}));
    std::vector<V> outline = std::move(region.front());
    // A negative area means clockwise, so the points are reversed to run counter-clockwise.
    if (Geometry::area(outline) < 0) std::reverse(outline.begin(), outline.end());
    for (V& p : outline) p = V(p.x, p.y);
    return outline;
}

std::vector<BoxPanel> fingerBox(double width, double depth, double height, double thickness, double finger,
                                double clearance, bool lid, double gap) {
    const double t = thickness;
    const bool finite = std::isfinite(width) && std::isfinite(depth) && std::isfinite(height) &&
                        std::isfinite(finger) && std::isfinite(gap);
    // The negated comparisons are true for NaN as well, so a NaN thickness or clearance is refused
    // although neither is in the finite test.
    if (!finite || !(t > 0) || !(t / 2 < finger) || !(3 * t < width) || !(3 * t < depth) || !(3 * t < height) ||
        !(clearance >= 0) || !(clearance < finger / 2))
        throw CAMError(std::string(boxSizeMessage));
    // With a lid the walls get joints at the top; without one the empty value leaves that edge
    // straight.
    const std::optional<bool> top = lid ? std::optional<bool>(false) : std::nullopt;
    struct PanelPlan {
        const char* name;
        double w, h;
        EdgeFlags flags;
    };
    // Flags follow the edge order of panel. Edges that meet carry opposite values: the bottom is
    // true all round and the walls false below, front and back are true at the sides and the side
    // walls false. Changing one flag means changing its partner.
    std::vector<PanelPlan> plans = {
        {"Dno", width, depth, {true, true, true, true}},
        {"Przód", width, height, {false, true, top, true}},
        {"Tył", width, height, {false, true, top, true}},
        {"Bok lewy", depth, height, {false, false, top, false}},
        {"Bok prawy", depth, height, {false, false, top, false}},
    };
    if (lid) plans.push_back({"Pokrywa", width, depth, {true, true, true, true}});

    std::vector<BoxPanel> panels;
    double x = 0;
    for (const PanelPlan& plan : plans) {
        BoxPanel box;
        box.name = plan.name;
        box.size = {plan.w, plan.h};
        box.outline = panel(plan.w, plan.h, t, clearance, finger, plan.flags);
        // Shifts the panel to its place in the row: with a first panel 100 wide and a gap of 5,
        // the second starts at x = 105.
        for (V& p : box.outline) p = V(p.x + x, p.y, 0, p.bulge);
        x += plan.w + gap;
        panels.push_back(std::move(box));
    }
    return panels;
}

}  // namespace qv::Generators
