// Decoding of CamBam's parametric objects (arc, spline, region entity, text) into vertex lists and values.
#include "document/CamBamPrimitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Xml.h"
#include "document/PolylineKinds.h"

namespace qv {

namespace {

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
    double x, y, z, w;
};

}  // namespace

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
    if (std::fabs(*w) >= 359.999999999) {
        const double sigma = *w > 0 ? 1 : -1;
        return {at(*s, sigma), at(*s + sigma * 180, sigma), at(*s, 0)};
    }
    return {at(*s, std::tan(*w * rad / 4)), at(*s + *w, 0)};
}

std::vector<V> camBamSplinePoints(const xmlNode* spline) {
    auto degText = attr(spline, "deg");
    auto deg = degText ? parseInteger(*degText) : std::nullopt;
    if (!deg || *deg < 1 || *deg > 10) return {};
    const size_t p = static_cast<size_t>(*deg);

    std::vector<double> U;
    for (xmlNode* k : elements(child(spline, "knots")))
        if (auto v = parseDouble(stringValue(k))) U.push_back(*v);
    std::vector<V> P;
    for (xmlNode* c : elements(child(spline, "ctrl")))
        if (auto v = V::parse(stringValue(c))) P.push_back(*v);
    std::vector<double> W;
    for (xmlNode* w : elements(child(spline, "weights")))
        if (auto v = parseDouble(stringValue(w))) W.push_back(*v);
    const size_t n = P.size();
    if (W.size() != n) W.assign(n, 1.0);

    if (p >= n || U.size() != n + p + 1 || n > 20000) return {};
    if (!std::all_of(U.begin(), U.end(), [](double u) { return std::isfinite(u); })) return {};
    if (!std::all_of(W.begin(), W.end(), [](double w) { return std::isfinite(w) && w > 0; })) return {};
    if (!(U[p] < U[n])) return {};

    std::vector<double> breaks(U.begin() + static_cast<long>(p), U.begin() + static_cast<long>(n) + 1);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    std::vector<H> d(p + 1);
    // The span index only moves forward because samples come in increasing t.
    size_t s = p;
    auto evaluate = [&](double t) {
        while (s + 1 < n && t >= U[s + 1]) ++s;
        for (size_t j = 0; j <= p; ++j) {
            const V& c = P[s - p + j];
            const double w = W[s - p + j];
            d[j] = {w * c.x, w * c.y, w * c.z, w};
        }
        for (size_t r = 1; r <= p; ++r) {
            for (size_t j = p; j >= r; --j) {
                const double denom = U[s + 1 + j - r] - U[s - p + j];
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
        for (int k = 0; k < 16; ++k) out.push_back(evaluate(a + (b - a) * k * 0.0625));
    }
    out.push_back(evaluate(U[n] - (U[n] - U[p]) * 1e-12));
    for (const V& v : out)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return {};
    return out;
}

std::vector<std::vector<V>> camBamRegionLoops(const xmlNode* entity) {
    xmlNode* outer = child(entity, "OuterCurve");
    if (!outer) return {};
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
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    result.text = std::string(trimWhitespace(text));
    result.font = attr(element, "Font").value_or("");
    result.height = *height;
    result.origin = *origin;
    const std::string align = attr(element, "align").value_or("");
    const size_t comma = align.find(',');
    result.horizontal = std::string(trimWhitespace(std::string_view(align).substr(0, comma)));
    if (comma != std::string::npos) result.vertical = std::string(trimWhitespace(std::string_view(align).substr(comma + 1)));
    return result;
}

}  // namespace qv
