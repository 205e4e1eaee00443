// DXF import: the reader's entities walked through block references and turned into CamBam objects.
#include "interchange/DXFImport.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/JoinPieces.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

constexpr double degree = std::numbers::pi / 180;

// The integer part of a finite number, toward zero, saturated to the 64-bit range.
long long integerPart(double value) {
    if (value >= 9.2e18) return std::numeric_limits<long long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

double numIn(const std::vector<DXF::Pair>& codes, std::int64_t code, double fallback = 0) {
    for (const auto& [c, value] : codes)
        if (c == code) return DXF::number(value).value_or(fallback);
    return fallback;
}

const std::string* firstValue(const DXF::Entity& entity, std::int64_t code) {
    for (const auto& [c, value] : entity.codes)
        if (c == code) return &value;
    return nullptr;
}

// An entity whose geometry leaves the drawing range or has no size: skipped and counted.
struct OutOfRange {};

bool inRange(double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < dxfRangeLimit && std::fabs(y) < dxfRangeLimit;
}

// One object to be written: a polyline, a circle, a point list or a NURBS spline.
struct Emission {
    enum class Kind { pline, circle, points, spline } kind = Kind::pline;
    std::vector<V> points;  // polyline vertices (with bulges), point list, or spline control points
    bool closed = false;
    V centre;
    double diameter = 0;
    long long degree = 0;
    std::vector<double> knots, weights;

    // Throws OutOfRange when some part of the object reaches the range limit or is not finite.
    void check() const {
        if (kind == Kind::circle) {
            if (!(diameter > 0) || !inRange(centre.x, centre.y) ||
                !(std::hypot(centre.x, centre.y) + diameter / 2 < dxfRangeLimit))
                throw OutOfRange{};
            return;
        }
        for (size_t i = 0; i < points.size(); ++i) {
            const V& p = points[i];
            if (!inRange(p.x, p.y) || !std::isfinite(p.bulge)) throw OutOfRange{};
            if (kind != Kind::pline || p.bulge == 0) continue;
            const bool last = i + 1 == points.size();
            if (last && !closed) continue;
            const V& q = points[last ? 0 : i + 1];
            // The arc stays within max(chord/2, |bulge|·chord) of the chord's midpoint.
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            const double reach = std::max(chord / 2, std::fabs(p.bulge) * chord);
            if (!(std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2) + reach < dxfRangeLimit)) throw OutOfRange{};
        }
    }
};

std::string pointText(double x, double y) { return formatGeneral(x, 12) + "," + formatGeneral(y, 12); }

xmlNode* newElement(xmlDoc* doc, const char* name) {
    xmlNode* node = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
    QV_ASSERT(node != nullptr);
    return node;
}

// Characters that XML cannot hold in an attribute (control characters other than tab) become "_".
std::string xmlSafeName(std::string name) {
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') ch = '_';
    return name;
}

class Importer {
public:
    Importer(Project& project, const DXF::Document& doc, double scale) : project_(project), doc_(doc), s_(scale) {
        for (const Shape& shape : project.shapes()) ids_.insert(shape.id());
        if (xmlNode* layers = child(project.root(), "layers")) {
            for (xmlNode* layer : elements(layers)) {
                const std::string name = attr(layer, "name").value_or("");
                if (!layerIndex_.contains(name)) {
                    layerIndex_[name] = layers_.size();
                    layers_.push_back({layer, false});
                }
            }
        }
    }
    ~Importer() {
        // Elements never attached (a refused import) belong to no tree and are freed here.
        for (const auto& [element, layer] : pending_)
            if (element) xmlFreeNode(element);
        for (const auto& layer : layers_)
            if (layer.isNew && layer.element) xmlFreeNode(layer.element);
    }
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    std::map<std::string, int> skipped;

    void walk(const std::vector<DXF::Entity>& entities, const Affine2& T, const std::string& inherited, int depth) {
        if (depth > 15) throw CAMError("Zbyt głęboko zagnieżdżone bloki DXF.");
        for (const DXF::Entity& entity : entities) {
            visit();
            const std::string* own = firstValue(entity, 8);
            std::string layer = own ? *own : std::string("0");
            if (layer == "0" && !inherited.empty()) layer = inherited;
            if (entity.type == "INSERT") {
                insert(entity, T, layer, depth);
                continue;
            }
            std::vector<Emission> out;
            try {
                convert(entity, T, out);
                for (const Emission& e : out) e.check();
            } catch (const OutOfRange&) {
                ++skipped[entity.type + " poza zakresem"];
                continue;
            }
            for (const Emission& e : out) emit(e, layer);
        }
    }

    // Attaches the new layers and objects to the document; returns the objects' ids in creation order.
    std::vector<std::string> attach() {
        std::vector<std::string> created;
        created.reserve(pending_.size());
        xmlNode* layers = nullptr;
        for (auto& layer : layers_) {
            if (!layer.isNew) continue;
            if (!layers) layers = ensure(project_.root(), "layers");
            xmlAddChild(layers, layer.element);
            layer.isNew = false;
        }
        std::vector<xmlNode*> objects(layers_.size(), nullptr);
        for (auto& [element, layer] : pending_) {
            if (!objects[layer]) objects[layer] = ensure(layers_[layer].element, "objects");
            xmlAddChild(objects[layer], element);
            created.push_back(attr(element, "id").value_or(""));
            element = nullptr;
        }
        return created;
    }

private:
    struct Layer {
        xmlNode* element;
        bool isNew;
    };

    Project& project_;
    const DXF::Document& doc_;
    double s_;
    std::unordered_set<std::string> ids_;
    long long counter_ = 1;
    long long visits_ = 0;
    std::vector<Layer> layers_;
    std::unordered_map<std::string, size_t> layerIndex_;
    std::vector<std::pair<xmlNode*, size_t>> pending_;

    void visit() {
        if (++visits_ > maxDXFVisits) throw CAMError("Plik DXF zawiera zbyt wiele wstawień bloków.");
    }

    // The point mapping: mirrored by a negative extrusion, scaled to mm, then through T.
    V P(const Affine2& T, bool mirror, double x, double y, double bulge = 0) const {
        return T.apply(local(mirror, x, y, bulge));
    }
    V local(bool mirror, double x, double y, double bulge = 0) const {
        return V((mirror ? -x : x) * s_, y * s_, 0, mirror ? -bulge : bulge);
    }

    static Emission pline(std::vector<V> points, bool closed) {
        Emission e;
        e.points = std::move(points);
        e.closed = closed;
        return e;
    }

    // Polyline vertices (entity coordinates, bulges kept) through T: exact under a similarity, else with
    // every bulge segment sampled like an arc so that the curve survives a non-uniform map.
    void polyline(std::vector<V> vertices, bool closed, const Affine2& T, bool mirror, std::vector<Emission>& out) const {
        for (V& v : vertices) v = local(mirror, v.x, v.y, v.bulge);
        std::vector<V> points;
        if (T.isSimilarity()) {
            for (const V& v : vertices) points.push_back(T.apply(v));
        } else {
            for (size_t i = 0; i < vertices.size(); ++i) {
                const V& a = vertices[i];
                points.push_back(T.apply(V(a.x, a.y)));
                const bool last = i + 1 == vertices.size();
                if (a.bulge == 0 || (last && !closed)) continue;
                if (!std::isfinite(a.bulge) || std::fabs(a.bulge) > 1e6) throw OutOfRange{};
                const V& b = vertices[last ? 0 : i + 1];
                const BulgeArc arc = bulgeArc(a, b);
                if (!std::isfinite(arc.radius)) throw OutOfRange{};
                const int n = std::max(8, static_cast<int>(std::fabs(arc.sweep) / degree / 3));
                for (int k = 1; k < n; ++k) points.push_back(T.apply(arc.at(static_cast<double>(k) / n)));
            }
        }
        out.push_back(pline(std::move(points), closed));
    }

    void convert(const DXF::Entity& entity, const Affine2& T, std::vector<Emission>& out) {
        const bool mirror = DXF::num(entity, 230, 1) < 0;
        const std::string& type = entity.type;
        if (type == "LINE") {
            out.push_back(pline({P(T, mirror, DXF::num(entity, 10), DXF::num(entity, 20)),
                                 P(T, mirror, DXF::num(entity, 11), DXF::num(entity, 21))},
                                false));
        } else if (type == "LWPOLYLINE") {
            std::vector<V> vertices;
            for (const auto& [code, value] : entity.codes) {
                const double n = DXF::number(value).value_or(0);
                if (code == 10) {
                    vertices.emplace_back(n, 0);
                } else if (code == 20 && !vertices.empty()) {
                    vertices.back().y = n;
                } else if (code == 42 && !vertices.empty()) {
                    vertices.back().bulge = n;
                }
            }
            polyline(std::move(vertices), (integerPart(DXF::num(entity, 70)) & 1) != 0, T, mirror, out);
        } else if (type == "POLYLINE") {
            const long long flags = integerPart(DXF::num(entity, 70));
            if ((flags & 16) || (flags & 64)) {
                ++skipped["POLYLINE 3D/siatka"];
                return;
            }
            std::vector<V> vertices;
            for (const auto& codes : entity.vertices)
                vertices.emplace_back(numIn(codes, 10), numIn(codes, 20), 0, numIn(codes, 42));
            polyline(std::move(vertices), (flags & 1) != 0, T, mirror, out);
        } else if (type == "CIRCLE") {
            const double r = DXF::num(entity, 40);
            if (!(r > 0)) throw OutOfRange{};
            const double cx = DXF::num(entity, 10), cy = DXF::num(entity, 20);
            if (T.isSimilarity()) {
                Emission e;
                e.kind = Emission::Kind::circle;
                e.centre = P(T, mirror, cx, cy);
                e.diameter = r * s_ * 2 * std::sqrt(std::fabs(T.det()));
                out.push_back(e);
            } else {
                std::vector<V> points;
                for (int i = 0; i < 180; ++i)
                    points.push_back(P(T, mirror, cx + r * std::cos(2.0 * i * degree), cy + r * std::sin(2.0 * i * degree)));
                out.push_back(pline(std::move(points), true));
            }
        } else if (type == "ARC") {
            arc(entity, T, mirror, out);
        } else if (type == "ELLIPSE") {
            ellipse(entity, T, mirror, out);
        } else if (type == "SPLINE") {
            spline(entity, T, mirror, out);
        } else if (type == "POINT") {
            Emission e;
            e.kind = Emission::Kind::points;
            e.points = {P(T, mirror, DXF::num(entity, 10), DXF::num(entity, 20))};
            out.push_back(e);
        } else {
            ++skipped[type];
        }
    }

    void arc(const DXF::Entity& entity, const Affine2& T, bool mirror, std::vector<Emission>& out) const {
        const double cx = DXF::num(entity, 10), cy = DXF::num(entity, 20), r = DXF::num(entity, 40);
        if (!(r > 0)) throw OutOfRange{};
        // Angles reduced to one turn first, so any finite pair gives a sweep in (0, 360].
        const double a0 = std::fmod(DXF::num(entity, 50), 360.0);
        double sweep = std::fmod(std::fmod(DXF::num(entity, 51), 360.0) - a0, 360.0);
        if (sweep <= 0) sweep += 360;
        const double a1 = a0 + sweep;
        if (T.isSimilarity()) {
            const double sign = mirror != (T.det() < 0) ? -1 : 1;
            if (sweep >= 359.999999999) {
                V p = P(T, mirror, cx + r, cy), q = P(T, mirror, cx - r, cy);
                p.bulge = sign;
                q.bulge = sign;
                out.push_back(pline({p, q}, true));
            } else {
                V S = P(T, mirror, cx + r * std::cos(a0 * degree), cy + r * std::sin(a0 * degree));
                const V E = P(T, mirror, cx + r * std::cos(a1 * degree), cy + r * std::sin(a1 * degree));
                S.bulge = sign * std::tan(sweep * degree / 4);
                out.push_back(pline({S, E}, false));
            }
            return;
        }
        const int n = std::max(8, static_cast<int>(sweep / 3));
        std::vector<V> points;
        for (int i = 0; i <= n; ++i) {
            const double a = (a0 + sweep * i / n) * degree;
            points.push_back(P(T, mirror, cx + r * std::cos(a), cy + r * std::sin(a)));
        }
        out.push_back(pline(std::move(points), false));
    }

    void ellipse(const DXF::Entity& entity, const Affine2& T, bool mirror, std::vector<Emission>& out) const {
        const double cx = DXF::num(entity, 10), cy = DXF::num(entity, 20);
        const double mx = DXF::num(entity, 11), my = DXF::num(entity, 21), q = DXF::num(entity, 40, 1);
        if (!(std::hypot(mx, my) > 0)) throw OutOfRange{};
        const double turn = 2 * std::numbers::pi;
        const double t0 = std::fmod(DXF::num(entity, 41, 0), turn);
        double span = std::fmod(std::fmod(DXF::num(entity, 42, turn), turn) - t0, turn);
        if (span <= 0) span += turn;
        const int n = std::max(16, static_cast<int>(span / turn * 360));
        const bool closed = std::fabs(span - turn) < 1e-9;
        std::vector<V> points;
        for (int i = 0; i <= (closed ? n - 1 : n); ++i) {
            const double t = t0 + span * i / n;
            points.push_back(P(T, mirror, cx + mx * std::cos(t) - my * q * std::sin(t),
                               cy + my * std::cos(t) + mx * q * std::sin(t)));
        }
        out.push_back(pline(std::move(points), closed));
    }

    void spline(const DXF::Entity& entity, const Affine2& T, bool mirror, std::vector<Emission>& out) {
        const long long deg = integerPart(DXF::num(entity, 71, 3));
        const std::vector<double> knots = DXF::nums(entity.codes, 40), weights = DXF::nums(entity.codes, 41);
        const std::vector<double> xs = DXF::nums(entity.codes, 10), ys = DXF::nums(entity.codes, 20);
        const std::vector<double> fx = DXF::nums(entity.codes, 11), fy = DXF::nums(entity.codes, 21);
        const auto n = static_cast<long long>(xs.size());
        // Degrees the drawing can evaluate (1 … 10); other values fall back to the fit points.
        if (deg >= 1 && deg <= 10 && deg < n && static_cast<long long>(ys.size()) == n &&
            static_cast<long long>(knots.size()) == deg + n + 1) {
            Emission e;
            e.kind = Emission::Kind::spline;
            e.degree = deg;
            e.knots = knots;
            e.weights = static_cast<long long>(weights.size()) == n ? weights : std::vector<double>(xs.size(), 1.0);
            for (size_t i = 0; i < xs.size(); ++i) e.points.push_back(P(T, mirror, xs[i], ys[i]));
            out.push_back(e);
        } else if (fx.size() >= 2 && fy.size() == fx.size()) {
            std::vector<V> points;
            for (size_t i = 0; i < fx.size(); ++i) points.push_back(P(T, mirror, fx[i], fy[i]));
            out.push_back(pline(std::move(points), (integerPart(DXF::num(entity, 70)) & 1) != 0));
        } else {
            ++skipped["SPLINE bez danych"];
        }
    }

    void insert(const DXF::Entity& entity, const Affine2& T, const std::string& layer, int depth) {
        const std::string* name = firstValue(entity, 2);
        const auto block = name ? doc_.blocks.find(*name) : doc_.blocks.end();
        if (block == doc_.blocks.end()) {
            ++skipped["INSERT bez bloku"];
            return;
        }
        const double sx = DXF::num(entity, 41, 1), sy = DXF::num(entity, 42, 1), theta = DXF::num(entity, 50);
        const long long columns = std::max(1LL, integerPart(DXF::num(entity, 70, 1)));
        const long long rows = std::max(1LL, integerPart(DXF::num(entity, 71, 1)));
        const double columnSpacing = DXF::num(entity, 44), rowSpacing = DXF::num(entity, 45);
        const double ix = DXF::num(entity, 10), iy = DXF::num(entity, 20);
        const V base = block->second.base;
        const Affine2 linear = Affine2::insert(V(), sx, sy, theta);
        for (long long r = 0; r < rows; ++r) {
            for (long long k = 0; k < columns; ++k) {
                visit();
                // The array turns with the insert (as the grid of a multiple insert does in every DXF
                // reader) but is not scaled.
                const double ox = static_cast<double>(k) * columnSpacing, oy = static_cast<double>(r) * rowSpacing;
                const double ax = std::cos(theta * degree) * ox - std::sin(theta * degree) * oy;
                const double ay = std::sin(theta * degree) * ox + std::cos(theta * degree) * oy;
                Affine2 L = linear;
                L.e = linear.a * (-base.x * s_) + linear.c * (-base.y * s_) + (ix + ax) * s_;
                L.f = linear.b * (-base.x * s_) + linear.d * (-base.y * s_) + (iy + ay) * s_;
                walk(block->second.entities, L.then(T), layer, depth + 1);
            }
        }
    }

    void emit(const Emission& e, const std::string& layer) {
        xmlDoc* doc = project_.xml();
        xmlNode* element = nullptr;
        switch (e.kind) {
            case Emission::Kind::pline: {
                std::vector<V> points = e.points;
                bool closed = e.closed;
                if (points.size() < 2) return;
                if (points.size() >= 4 &&
                    std::hypot(points.front().x - points.back().x, points.front().y - points.back().y) <= 1e-6) {
                    points.pop_back();
                    closed = true;
                }
                element = newElement(doc, "pline");
                setAttr(element, "Closed", closed ? "true" : "false");
                xmlNode* pts = appendElement(element, "pts");
                for (const V& p : points) {
                    xmlNode* point = appendElement(pts, "p");
                    setText(point, pointText(p.x, p.y) + ",0");
                    if (std::fabs(p.bulge) > 1e-15) setAttr(point, "b", formatGeneral(p.bulge, 12));
                }
                break;
            }
            case Emission::Kind::circle:
                element = newElement(doc, "circle");
                setAttr(element, "c", pointText(e.centre.x, e.centre.y) + ",0");
                setAttr(element, "d", formatGeneral(e.diameter, 12));
                break;
            case Emission::Kind::points: {
                element = newElement(doc, "points");
                xmlNode* pts = appendElement(element, "pts");
                for (const V& p : e.points) setText(appendElement(pts, "p"), pointText(p.x, p.y));
                break;
            }
            case Emission::Kind::spline: {
                element = newElement(doc, "spline");
                setAttr(element, "deg", std::to_string(e.degree));
                setAttr(element, "flags", "0");
                xmlNode* knots = appendElement(element, "knots");
                for (double k : e.knots) setText(appendElement(knots, "k"), formatGeneral(k, 12));
                xmlNode* weights = appendElement(element, "weights");
                for (double w : e.weights) setText(appendElement(weights, "w"), formatGeneral(w, 12));
                xmlNode* ctrl = appendElement(element, "ctrl");
                for (const V& p : e.points) setText(appendElement(ctrl, "p"), pointText(p.x, p.y) + ",0");
                break;
            }
        }
        add(element, layer);
    }

    void add(xmlNode* element, const std::string& layerName) {
        if (pending_.size() >= static_cast<size_t>(maxDXFObjects)) {
            xmlFreeNode(element);
            throw CAMError(
                "Plik DXF ma ponad 300 000 obiektów — to zwykle eksport Gerbera/ścieżek PCB, a nie rysunek do obróbki.");
        }
        std::string id = std::to_string(counter_);
        while (ids_.contains(id)) id = std::to_string(++counter_);
        ids_.insert(id);
        setAttr(element, "id", id);
        setAttr(appendElement(element, "mat"), "m", "Identity");

        const std::string name = layerName.empty() ? std::string("0") : xmlSafeName(layerName);
        auto found = layerIndex_.find(name);
        if (found == layerIndex_.end()) {
            xmlNode* layer = newElement(project_.xml(), "layer");
            setAttr(layer, "name", name);
            const auto colour = doc_.layers.find(name);
            setAttr(layer, "color", DXF::aciColour(colour == doc_.layers.end() ? 7 : colour->second));
            appendElement(layer, "objects");
            found = layerIndex_.emplace(name, layers_.size()).first;
            layers_.push_back({layer, true});
        }
        pending_.emplace_back(element, found->second);
    }
};

}  // namespace

V Affine2::apply(const V& p) const {
    return V(a * p.x + c * p.y + e, b * p.x + d * p.y + f, p.z, det() < 0 ? -p.bulge : p.bulge);
}

double Affine2::scale() const { return std::sqrt(std::fabs(det())); }

double Affine2::rotation() const { return std::atan2(b, a); }

Affine2 Affine2::then(const Affine2& n) const {
    return Affine2{n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d,
                   n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

bool Affine2::isSimilarity() const {
    const double la = std::hypot(a, b), lb = std::hypot(c, d);
    const bool equal = la >= 1 ? std::fabs(la - lb) < la * 1e-9 : std::fabs(la - lb) < 1e-9;
    return equal && std::fabs(a * c + b * d) < std::max(la * lb, 1.0) * 1e-9;
}

Affine2 Affine2::insert(const V& at, double scaleX, double scaleY, double degrees) {
    const double cosine = std::cos(degrees * degree), sine = std::sin(degrees * degree);
    return Affine2{cosine * scaleX, sine * scaleX, -sine * scaleY, cosine * scaleY, at.x, at.y};
}

std::string DXFImportReport::text() const {
    std::vector<std::string> lines;
    if (!created.empty() || !skipped.empty()) {
        lines.push_back("Zaimportowano obiektów: " + std::to_string(created.size()));
    } else {
        lines.push_back("Plik nie zawiera geometrii (tylko nagłówek i tabele).");
    }
    if (joined > 0) lines.push_back("Połączono w kontury: " + std::to_string(joined));
    if (!unitNote.empty()) lines.push_back(unitNote);
    if (!skipped.empty()) {
        std::string line = "Pominięto: ";
        bool first = true;
        for (const auto& [label, count] : skipped) {  // std::map: ascending label order
            if (!first) line += ", ";
            first = false;
            line += label + " ×" + std::to_string(count);
        }
        lines.push_back(line + " (napisy, wypełnienia i bryły nie są geometrią do obróbki)");
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

DXFImportReport importDXF(Project& project, std::string_view data, bool joinPieces) {
    // The document as it was, put back when the drawing would take it past the project size limit: such
    // a project would save, but never load again.
    const std::string before = project.data();
    const bool wasChanged = project.changed(), wasAutosaveDirty = project.autosaveDirty;
    DXFImportReport report;
    std::vector<std::string> created;
    {
        // The file's record lives only until its objects are in the document.
        const DXF::Document doc = DXF::parse(data);
        const DXF::UnitScale units = DXF::unitScale(doc.units);
        report.unitNote = units.note;
        Importer importer(project, doc, units.factor);
        importer.walk(doc.entities, Affine2(), "", 0);
        report.skipped = std::move(importer.skipped);
        created = importer.attach();
    }
    project.setChanged(true);
    project.reload();

    if (joinPieces) {
        const std::set<std::string> ids(created.begin(), created.end());
        report.joined = joinTouchingPieces(project, ids, 0.001);
    }
    if (std::max(project.data(ProjectFormat::cambam).size(), project.data(ProjectFormat::quorvane).size()) >
        Project::maxBytes) {
        project.restoreSnapshot(before);
        project.setChanged(wasChanged);
        project.autosaveDirty = wasAutosaveDirty;
        throw CAMError(std::string(dxfProjectTooLargeMessage));
    }
    for (const std::string& id : created)
        if (project.shape(id)) report.created.push_back(id);
    return report;
}

}  // namespace qv
