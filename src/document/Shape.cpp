// Reading a drawing object's geometry and display properties from its element.
#include "document/Shape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "document/PolylineKinds.h"
#include "platform/Loc.h"

namespace qv {

namespace {

// Two spline samples close the curve when they coincide in the plane.
bool samePlanarPoint(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-6; }

// The limit itself still passes, while NaN and infinities do not.
bool withinLimit(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

constexpr double kCoordinateLimit = 1e9;
constexpr double kBulgeLimit = 1e6;
constexpr int kCircleSegments = 160;

}  // namespace

std::string Shape::id() const { return attr(node_, "id").value_or("?"); }

std::string Shape::kind() const {
    std::string name = nodeName(node_);
    return name.empty() ? "?" : name;
}

// The reference points into this view and ends with it. A view that has filled its cache does not
// see later edits of the spline element, unlike the properties that are read afresh.
const std::vector<V>& Shape::splineSamples() const {
    if (!splineSamples_) splineSamples_ = camBamSplinePoints(node_);
    return *splineSamples_;
}

// Each kind has its own rule: circles are closed by nature, regions by default, splines by where
// their samples end, and the rest only by an explicit attribute.
bool Shape::closed() const {
    const std::string k = kind();
    if (k == "circle") return true;
    if (k == "entity") {
        xmlNode* outer = child(node_, "OuterCurve");
        auto flag = outer ? attr(outer, "Closed") : std::nullopt;
        // A region counts as closed when OuterCurve or its Closed attribute is missing; only an
        // explicit "false" opens it.
        return !flag || asciiLowercase(*flag) != "false";
    }
    if (k == "spline") {
        const auto& samples = splineSamples();
        // Four samples are the least that can close: three corners and the repeated first point.
        return samples.size() >= 4 && samePlanarPoint(samples.front(), samples.back());
    }
    // The default is the reverse of the region's: without the attribute the outline is open.
    auto flag = attr(node_, "Closed");
    return flag && asciiLowercase(*flag) == "true";
}

bool Shape::hidden() const {
    auto visible = attr(layer_, "visible");
    return visible && asciiLowercase(*visible) == "false";
}

std::string Shape::label() const {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"circle", "Okrąg"},   {"pline", "Polilinia"}, {"rect", "Prostokąt"}, {"line", "Linia"},
        {"arc", "Łuk"},        {"spline", "Splajn"},   {"entity", "Region"},  {"points", "Punkty"},
        {"text", "Tekst"},     {"surface", "Powierzchnia 3D"}, {"script", "Skrypt"},
    };
    const std::string k = kind();
    for (const auto& [kindName, polish] : names)
        if (k == kindName) return Loc::t(polish) + " #" + id();
    // A kind outside the table shows its element name untranslated.
    return nodeName(node_) + " #" + id();
}

namespace {

// A CamBam rectangle stored only as its corner "p", width "w" and height "h" (no point list):
// its four corners counter-clockwise from p. Nothing when it has points or its attributes do not read.
std::optional<std::vector<V>> rectCorners(const xmlNode* rect) {
    // A stored point list takes precedence over p, w and h; vertices() then reads the points.
    if (!elements(child(rect, "pts")).empty()) return std::nullopt;
    auto corner = V::parse(attr(rect, "p").value_or(""));
    auto w = parseDouble(attr(rect, "w").value_or(""));
    auto h = parseDouble(attr(rect, "h").value_or(""));
    // A zero side would leave no area. Negative sizes pass and extend the rectangle to the left of
    // or below p.
    if (!corner || !w || !h || !std::isfinite(*w) || !std::isfinite(*h) || *w == 0 || *h == 0) return std::nullopt;
    const V& p = *corner;
    return std::vector<V>{p, V(p.x + *w, p.y, p.z), V(p.x + *w, p.y + *h, p.z), V(p.x, p.y + *h, p.z)};
}

}  // namespace

std::vector<V> Shape::vertices() const {
    const std::string k = kind();
    if (k == "arc") return camBamArcVertices(node_);
    if (k == "spline") {
        std::vector<V> samples = splineSamples();
        // The repeated closing sample is dropped because sampledVertices() adds the closing
        // segment itself; keeping it would give a segment of no length. The test matches the one
        // in closed(), so the two must change together.
        if (samples.size() > 3 && samePlanarPoint(samples.front(), samples.back())) samples.pop_back();
        return samples;
    }
    if (k == "entity") {
        auto loops = camBamRegionLoops(node_);
        // Only the first loop is returned here; sampledLoops() delivers the holes as well.
        return loops.empty() ? std::vector<V>() : loops.front();
    }
    if (k == "rect") {
        if (auto corners = rectCorners(node_)) return *corners;
    }
    std::vector<V> out;
    for (xmlNode* point : elements(child(node_, "pts"))) {
        auto v = V::parse(vertexCoordinateText(point));
        if (!v) continue;
        // An unreadable bulge becomes 0, a straight segment, so the vertex is kept. Only
        // unreadable coordinates drop a vertex.
        if (auto b = attr(point, "b")) v->bulge = parseDouble(*b).value_or(0);
        out.push_back(*v);
    }
    return out;
}

std::optional<V> Shape::center() const { return V::parse(attr(node_, "c").value_or("")); }

std::optional<double> Shape::diameter() const {
    auto d = attr(node_, "d");
    return d ? parseDouble(*d) : std::nullopt;
}

namespace {

// The outline unchanged, or empty when a point lies beyond the coordinate limit.
std::vector<V> withinLimits(std::vector<V> outline) {
    for (const V& p : outline)
        if (!withinLimit(p.x, kCoordinateLimit) || !withinLimit(p.y, kCoordinateLimit) ||
            !withinLimit(p.z, kCoordinateLimit))
            return {};
    return outline;
}

// A vertex list in drawing coordinates with its bulge arcs expanded (a closed list ends on its first
// point); empty for no vertices or values beyond the limits.
std::vector<V> sampledVertices(const std::vector<V>& vs, bool closed, const Matrix& m, int maxArcSegments) {
    if (vs.empty()) return {};
    // Checked before any arc is expanded, so that extreme or non-finite values never reach
    // arcPoints(). One bad vertex empties the whole outline, because leaving it out would change
    // the shape.
    for (const V& v : vs)
        if (!withinLimit(v.x, kCoordinateLimit) || !withinLimit(v.y, kCoordinateLimit) ||
            !withinLimit(v.z, kCoordinateLimit) || !std::isfinite(v.bulge) || std::fabs(v.bulge) >= kBulgeLimit)
            return {};
    std::vector<V> outline{vs.front()};
    if (vs.size() >= 2) {
        // A closed list has one segment more, from the last vertex back to the first. Four
        // straight corners give 4 segments when closed and 3 when open.
        const size_t segments = closed ? vs.size() : vs.size() - 1;
        for (size_t i = 0; i < segments; ++i) {
            std::vector<V> arc = arcPoints(vs[i], vs[(i + 1) % vs.size()], maxArcSegments);
            // The first point of each arc is the end of the previous one, already in the outline,
            // so it is skipped. This relies on arcPoints() returning at least one point.
            outline.insert(outline.end(), arc.begin() + 1, arc.end());
        }
    }
    // The matrix comes after the expansion because a bulge describes a circular arc in object
    // coordinates. Unequal X and Y scales turn that arc into part of an ellipse, which no bulge
    // can express.
    for (V& p : outline) p = transform(p, m);
    // Checked a second time, since the matrix can carry valid object coordinates beyond the limit.
    return withinLimits(std::move(outline));
}

}  // namespace

std::vector<V> Shape::sampled(int maxArcSegments) const {
    auto m = matrix(node_);
    if (!m || !isAffine(*m)) return {};
    auto c = kind() == "circle" ? center() : std::nullopt;
    auto d = c ? diameter() : std::nullopt;
    // Everything that is not a circle with a readable centre and a positive, finite diameter takes
    // the vertex route.
    if (!c || !d || !std::isfinite(*d) || !(*d > 0)) return sampledVertices(vertices(), closed(), *m, maxArcSegments);
    // The caller's budget can only lower the count: the default of 10000 gives 160 segments, a
    // budget of 24 gives 24 segments and 25 points.
    const int segments = std::clamp(maxArcSegments, 2, kCircleSegments);
    std::vector<V> outline;
    outline.reserve(segments + 1);
    const double r = *d / 2;
    // The loop includes i == segments, so the last point lies at the full turn and closes the
    // outline on the first, up to rounding.
    for (int i = 0; i <= segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        outline.push_back(transform(V(c->x + r * std::cos(angle), c->y + r * std::sin(angle), c->z), *m));
    }
    return withinLimits(std::move(outline));
}

std::vector<std::vector<V>> Shape::sampledLoops(int maxArcSegments) const {
    std::vector<std::vector<V>> loops;
    if (kind() != "entity") {
        if (std::vector<V> outline = sampled(maxArcSegments); !outline.empty()) loops.push_back(std::move(outline));
        return loops;
    }
    auto m = matrix(node_);
    if (!m || !isAffine(*m)) return loops;
    // Each loop is treated as closed whatever closed() says. A loop that fails the limits is left
    // out alone and the others stay.
    for (const std::vector<V>& loop : camBamRegionLoops(node_))
        if (std::vector<V> outline = sampledVertices(loop, true, *m, maxArcSegments); !outline.empty())
            loops.push_back(std::move(outline));
    return loops;
}

Color Shape::color() const {
    const std::string text = attr(layer_, "color").value_or("100,190,230");
    std::vector<double> numbers;
    // Pieces that do not read are skipped and later ones move up, so "x,10,20,30" gives red 10,
    // green 20 and blue 30. Numbers after the third are ignored.
    for (std::string_view piece : splitKeepingEmpty(text, ','))
        if (!piece.empty())
            if (auto value = parseDouble(piece)) numbers.push_back(*value);
    if (numbers.size() < 3) return Color::systemTeal();
    return Color{numbers[0] / 255, numbers[1] / 255, numbers[2] / 255, 1};
}

std::string objectMessage(std::string message, const std::string& id) {
    const std::string mark = "#" + id;
    // The search goes on after a longer id, so in "#71, #7" the second mark is still found for id
    // 7.
    for (size_t at = message.find(mark); at != std::string::npos; at = message.find(mark, at + 1)) {
        const size_t end = at + mark.size();
        // "#7" is not named by "#71".
        if (end == message.size() || !std::isalnum(static_cast<unsigned char>(message[end]))) return message;
    }
    const bool stop = !message.empty() && message.back() == '.';
    if (stop) message.pop_back();
    return message + " " + mark + (stop ? "." : "");
}

}  // namespace qv
