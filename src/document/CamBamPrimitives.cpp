// Decoding of CamBam's parametric objects (arc, spline, region entity, text) into vertex lists and values.
#include "document/CamBamPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Xml.h"
#include "document/PolylineKinds.h"

namespace qv {

namespace {

// A missing attribute and one that does not parse both give none, so callers cannot tell the two
// apart.
std::optional<double> attrNumber(const xmlNode* e, const char* name) {
    auto text = attr(e, name);
    return text ? parseDouble(*text) : std::nullopt;
}

// The vertices of one region curve, its own matrix applied to x, y and z.
std::vector<V> ptsVertices(const xmlNode* curve) {
    std::vector<V> out;
    auto m = matrix(curve);
    for (xmlNode* p : elements(child(curve, "pts"))) {
        auto v = V::parse(vertexCoordinateText(p));
        // A point that does not parse is dropped together with its bulge, so its neighbours become
        // directly joined.
        if (!v) continue;
        double bulge = 0;
        if (auto b = attr(p, "b")) bulge = parseDouble(*b).value_or(0);
        V vertex = m ? transform(*v, *m) : *v;
        vertex.bulge = bulge;
        out.push_back(vertex);
    }
    return out;
}

// Homogeneous control point for de Boor evaluation.
struct H {
    // x, y and z are already multiplied by w, so blending two of these linearly is valid for a
    // rational curve, and the division by w can wait until the end.
    double x, y, z, w;
};

}  // namespace

// "p" is the centre, "r" the radius, "s" the start angle and "w" the signed sweep, both in
// degrees. The sign of the sweep carries through to the sign of the bulge.
std::vector<V> camBamArcVertices(const xmlNode* arc) {
    auto centreText = attr(arc, "p");
    auto centre = centreText ? V::parse(*centreText) : std::nullopt;
    auto r = attrNumber(arc, "r");
    auto s = attrNumber(arc, "s");
    auto w = attrNumber(arc, "w");
    if (!centre || !r || !s || !w) return {};
    if (!std::isfinite(*r) || *r <= 0 || !std::isfinite(*s) || !std::isfinite(*w) || std::fabs(*w) <= 1e-9) return {};
    const double rad = std::numbers::pi / 180;
    auto at = [&](double degrees, double bulge) {
        return V(centre->x + *r * std::cos(degrees * rad), centre->y + *r * std::sin(degrees * rad), centre->z, bulge);
    };
    // The bulge is the tangent of a quarter of the sweep, which has no finite value at 360°. A
    // full turn is therefore split into two half circles of bulge 1 or -1: s = 0, w = -360 gives
    // points at 0°, -180° and 0°. Sweeps beyond a full turn also end up as one circle.
    if (std::fabs(*w) >= 359.999999999) {
        const double sigma = *w > 0 ? 1 : -1;
        return {at(*s, sigma), at(*s + sigma * 180, sigma), at(*s, 0)};
    }
    // A sweep of 90° gives tan 22.5°, about 0.414, and -180° gives -1. The last vertex starts no
    // segment, so its bulge is 0.
    return {at(*s, std::tan(*w * rad / 4)), at(*s + *w, 0)};
}

namespace {

// The numbers of a spline element: the degree (none when it does not read), knots, control points and
// weights that read, and whether every one of them read.
struct SplineNumbers {
    std::optional<long long> degree;
    std::vector<double> knots, weights;
    std::vector<V> points;
    bool pointsRead = true;
};

SplineNumbers splineNumbers(const xmlNode* spline) {
    SplineNumbers out;
    if (auto degText = attr(spline, "deg")) out.degree = parseInteger(*degText);
    for (xmlNode* k : elements(child(spline, "knots"))) {
        const auto v = parseDouble(stringValue(k));
        // An unreadable knot keeps its place as NaN, so splineFault reports a bad knot and not a
        // wrong knot count.
        out.knots.push_back(v.value_or(std::numeric_limits<double>::quiet_NaN()));
    }
    for (xmlNode* c : elements(child(spline, "ctrl"))) {
        if (auto v = V::parse(stringValue(c))) {
            out.points.push_back(*v);
        } else {
            // The point is left out, which makes the count unreliable; callers must test
            // pointsRead before they use the size.
            out.pointsRead = false;
        }
    }
    // Unreadable weights are skipped, so with four control points and three readable weights the
    // sizes differ and all four become 1.
    for (xmlNode* w : elements(child(spline, "weights")))
        if (auto v = parseDouble(stringValue(w))) out.weights.push_back(*v);
    // Weights that do not match the control points are taken as all 1.
    if (out.weights.size() != out.points.size()) out.weights.assign(out.points.size(), 1.0);
    return out;
}

}  // namespace

// The order of the checks matters: the degree is tested before it is cast to an unsigned type, and
// the knot count before knots are read by index. Degree 3 with 5 control points needs 9 knots.
SplineFault splineFault(long long degree, std::span<const double> knots, std::span<const double> weights,
                        size_t controlPoints) {
    if (degree < 1 || degree > 10) return SplineFault::degree;
    const size_t p = static_cast<size_t>(degree);
    if (controlPoints > 20000) return SplineFault::tooManyPoints;
    if (p >= controlPoints) return SplineFault::tooFewPoints;
    if (knots.size() != controlPoints + p + 1) return SplineFault::knotCount;
    if (!std::all_of(knots.begin(), knots.end(), [](double u) { return std::isfinite(u); })) return SplineFault::knot;
    if (weights.size() != controlPoints ||
        !std::all_of(weights.begin(), weights.end(), [](double w) { return std::isfinite(w) && w > 0; }))
        return SplineFault::weight;
    // NaN would pass this comparison unnoticed, so it relies on the finite check above.
    for (size_t i = 1; i < knots.size(); ++i)
        if (knots[i] < knots[i - 1]) return SplineFault::fallingKnots;
    // The curve is defined only from knots[p] to knots[controlPoints]. For degree 3, 4 points and
    // knots 0 0 0 0 1 1 1 1 that is 0 to 1.
    if (!(knots[p] < knots[controlPoints])) return SplineFault::noSpan;
    return SplineFault::none;
}

namespace {

// The samples of a spline whose numbers read and hold no fault.
std::vector<V> splinePoints(const SplineNumbers& numbers);

}  // namespace

SplineFault camBamSplineFault(const xmlNode* spline) {
    const SplineNumbers s = splineNumbers(spline);
    if (!s.degree) return SplineFault::degree;
    if (!s.pointsRead) return SplineFault::controlPoint;
    const SplineFault fault = splineFault(*s.degree, s.knots, s.weights, s.points.size());
    // Sampling comes last because splinePoints indexes its arrays without checks and needs numbers
    // that passed everything else.
    if (fault == SplineFault::none && splinePoints(s).empty()) return SplineFault::samples;
    return fault;
}

std::string splineFaultText(std::string_view subject, SplineFault fault) {
    const std::string s(subject);
    switch (fault) {
        case SplineFault::none: return s;
        case SplineFault::degree: return s + " ze stopniem spoza zakresu 1–10";
        case SplineFault::tooManyPoints: return s + " z ponad 20 000 punktów kontrolnych";
        case SplineFault::tooFewPoints: return s + " z za małą liczbą punktów kontrolnych";
        case SplineFault::knotCount: return s + " z nieprawidłową liczbą węzłów";
        case SplineFault::knot: return s + " z nieprawidłowym węzłem";
        case SplineFault::weight: return s + " z niedodatnią wagą";
        case SplineFault::fallingKnots: return s + " z malejącymi węzłami";
        case SplineFault::noSpan: return s + " z węzłami bez rozpiętości";
        case SplineFault::controlPoint: return s + " z nieprawidłowym punktem kontrolnym";
        case SplineFault::samples: return s + " z punktami, których nie można obliczyć";
    }
    return s;
}

std::vector<V> camBamSplinePoints(const xmlNode* spline) {
    const SplineNumbers numbers = splineNumbers(spline);
    if (!numbers.degree || !numbers.pointsRead ||
        splineFault(*numbers.degree, numbers.knots, numbers.weights, numbers.points.size()) != SplineFault::none)
        return {};
    return splinePoints(numbers);
}

namespace {

// Requires a degree that is set and numbers for which splineFault returned none.
std::vector<V> splinePoints(const SplineNumbers& numbers) {
    const size_t p = static_cast<size_t>(*numbers.degree);
    const std::vector<double>& U = numbers.knots;
    const std::vector<V>& P = numbers.points;
    const std::vector<double>& W = numbers.weights;
    const size_t n = P.size();

    // Repeated knots collapse to one break, so spans of zero length get no samples. Degree 3, 5
    // points and knots 0 0 0 0 1 2 2 2 2 give breaks 0, 1, 2 and thus 33 samples.
    std::vector<double> breaks(U.begin() + static_cast<long>(p), U.begin() + static_cast<long>(n) + 1);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    std::vector<H> d(p + 1);
    // The span index only moves forward because samples come in increasing t.
    size_t s = p;
    // De Boor evaluation at t. Stopping s at n - 1 keeps the control point index s - p + j below
    // n.
    auto evaluate = [&](double t) {
        while (s + 1 < n && t >= U[s + 1]) ++s;
        for (size_t j = 0; j <= p; ++j) {
            const V& c = P[s - p + j];
            const double w = W[s - p + j];
            d[j] = {w * c.x, w * c.y, w * c.z, w};
        }
        for (size_t r = 1; r <= p; ++r) {
            // j runs downwards so that d[j - 1] still holds the value of the previous round when
            // d[j] is overwritten.
            for (size_t j = p; j >= r; --j) {
                const double denom = U[s + 1 + j - r] - U[s - p + j];
                // With alpha 0 a knot interval of zero length takes d[j - 1] over and avoids a
                // division by zero.
                const double alpha = denom == 0 ? 0 : (t - U[s - p + j]) / denom;
                d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                        (1 - alpha) * d[j - 1].z + alpha * d[j].z, (1 - alpha) * d[j - 1].w + alpha * d[j].w};
            }
        }
        return V(d[p].x / d[p].w, d[p].y / d[p].w, d[p].z / d[p].w);
    };

    std::vector<V> out;
    out.reserve(16 * (breaks.size() - 1) + 1);
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double a = breaks[i], b = breaks[i + 1];
        // k stops at 15 because b is the first sample of the next span; including it would double
        // the point.
        for (int k = 0; k < 16; ++k) out.push_back(evaluate(a + (b - a) * k * 0.0625));
    }
    // The end is sampled slightly inside the range, at 2 - 2e-12 for 0 to 2, so that s does not
    // step past the last span of non-zero length.
    out.push_back(evaluate(U[n] - (U[n] - U[p]) * 1e-12));
    // Finite input can still overflow during the blending; one bad sample discards the whole
    // curve, which camBamSplineFault reports as samples.
    for (const V& v : out)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return {};
    return out;
}

}  // namespace

std::vector<std::vector<V>> camBamRegionLoops(const xmlNode* entity) {
    xmlNode* outer = child(entity, "OuterCurve");
    if (!outer) return {};
    // The outer loop is stored even when empty, so index 0 is never a hole.
    std::vector<std::vector<V>> loops{ptsVertices(outer)};
    for (xmlNode* hole : elements(child(entity, "HoleCurves"))) {
        auto loop = ptsVertices(hole);
        if (!loop.empty()) loops.push_back(std::move(loop));
    }
    return loops;
}

std::optional<CamBamText> camBamText(const xmlNode* element) {
    if (!isElement(element, "text")) return std::nullopt;
    const std::optional<double> height = attrNumber(element, "Height");
    const std::optional<std::string> at = attr(element, "p1");
    const std::optional<V> origin = at ? V::parse(*at) : std::nullopt;
    if (!height || !origin) return std::nullopt;
    CamBamText result;
    std::string raw = directText(element);
    std::string text;
    text.reserve(raw.size());
    // Only a CR directly before an LF is dropped; a lone CR stays.
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    result.text = std::string(trimWhitespace(text));
    result.font = attr(element, "Font").value_or("");
    result.height = *height;
    result.origin = *origin;
    const std::string align = attr(element, "align").value_or("");
    const size_t comma = align.find(',');
    // Without a comma, find returns npos and substr takes the whole text, so "center" sets
    // horizontal and leaves vertical empty.
    result.horizontal = std::string(trimWhitespace(std::string_view(align).substr(0, comma)));
    if (comma != std::string::npos) result.vertical = std::string(trimWhitespace(std::string_view(align).substr(comma + 1)));
    return result;
}

}  // namespace qv
