// DXF R12 export of the drawing.
#include "interchange/DXFExport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Coordinates, radii and bulges: "0" for magnitudes below 1e-12, else "%.10g".
std::string f(double x) { return std::fabs(x) < 1e-12 ? "0" : formatGeneral(x, 10); }

// The bulge counts too: a vertex at a finite place but with a NaN or infinite bulge is refused,
// since neither can be written as a DXF number.
bool exportablePoint(const V& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.bulge); }

// Writes drawing coordinates in millimetres: each length times the drawing's millimetres per unit. The
// lines go into one buffer, handed to the sink whenever it holds a piece's worth, so the text of a large
// drawing is made at the cost of its bytes and never stands whole here.
class Writer {
public:
    // Only a reference to the sink is kept, so the sink must outlive the writer. The spare 256
    // bytes take the group that carries the buffer past kPiece, usually without a reallocation.
    Writer(double millimetresPerUnit, const ByteSink& sink) : scale_(millimetresPerUnit), sink_(sink) {
        buffer_.reserve(kPiece + 256);
    }

    // One group is a code line and a value line. The value goes out as it is, so it must hold no
    // line break. The size is tested only after the whole group, so a piece never ends in the
    // middle of one.
    void group(int code, std::string_view value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
        buffer_.append(digits, end);
        buffer_ += "\r\n";
        buffer_ += value;
        buffer_ += "\r\n";
        if (buffer_.size() >= kPiece) flush();
    }
    // What is left in the buffer goes to the sink.
    void flush() {
        if (buffer_.empty()) return;
        sink_(buffer_);
        buffer_.clear();
    }

    void point(const std::string& layer, const V& drawn) {
        // Scaled before the check, because a finite coordinate can overflow once it is multiplied.
        const V p = mm(drawn);
        if (!exportablePoint(p)) return;
        group(0, "POINT");
        group(8, layer);
        group(10, f(p.x));
        group(20, f(p.y));
        group(30, "0");
        ++entities;
    }
    void circle(const std::string& layer, const V& drawnCentre, double drawnRadius) {
        const V c = mm(drawnCentre);
        const double radius = drawnRadius * scale_;
        if (!exportablePoint(c) || !std::isfinite(radius)) return;
        group(0, "CIRCLE");
        group(8, layer);
        group(10, f(c.x));
        group(20, f(c.y));
        group(30, "0");
        group(40, f(radius));
        ++entities;
    }
    // A POLYLINE with its VERTEX records; fewer than two points write nothing.
    void poly(const std::string& layer, const std::vector<V>& drawn, bool closed) {
        if (drawn.size() < 2) return;
        // Every vertex is checked before the first group is written: giving up later would leave a
        // POLYLINE without its SEQEND in the output.
        for (const V& p : drawn)
            if (!exportablePoint(mm(p))) return;
        group(0, "POLYLINE");
        group(8, layer);
        // Tells the reader that VERTEX records follow, up to the SEQEND.
        group(66, "1");
        group(10, "0");
        group(20, "0");
        group(30, "0");
        group(70, closed ? "1" : "0");
        for (const V& drawnPoint : drawn) {
            const V p = mm(drawnPoint);
            group(0, "VERTEX");
            group(8, layer);
            group(10, f(p.x));
            group(20, f(p.y));
            group(30, "0");
            // Group 42 is left out for a straight segment, as a missing bulge reads as 0.
            if (std::fabs(p.bulge) > 1e-15) group(42, f(p.bulge));
        }
        group(0, "SEQEND");
        group(8, layer);
        ++entities;
    }

    // Counts what was really written: refused shapes add nothing, and a point list adds one for
    // each of its points.
    int entities = 0;

private:
    // A threshold, not a maximum: a piece is longer by whatever the last group adds beyond it.
    static constexpr size_t kPiece = 1 << 16;  // bytes handed to the sink at a time

    // The bulge stays as it is: it is a ratio that depends only on the arc's angle, which an even
    // scale does not change.
    V mm(const V& p) const {
        V out = p;
        out.x *= scale_;
        out.y *= scale_;
        return out;
    }

    double scale_;
    const ByteSink& sink_;
    std::string buffer_;
};

// A closed outline from Shape::sampled ends on its first point; the closing flag says it once.
std::vector<V> withoutRepeatedEnd(std::vector<V> points, bool closed) {
    // Needing three points leaves at least two after the removal, the fewest that poly writes.
    if (closed && points.size() >= 3 && std::hypot(points.front().x - points.back().x, points.front().y - points.back().y) <= 1e-10)
        points.pop_back();
    return points;
}

// Vertices through the matrix: bulges kept under a similarity (reversed by a mirror), else the bulge
// arcs sampled in object coordinates first so that the curve survives a non-uniform map.
std::vector<V> mapped(const std::vector<V>& vertices, const Matrix& m, bool similar, double det, bool closed) {
    std::vector<V> out;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const V& v = vertices[i];
        if (similar) {
            V p = transform(v, m);
            p.bulge = det < 0 ? -v.bulge : v.bulge;
            out.push_back(p);
            continue;
        }
        const bool last = i + 1 == vertices.size();
        if (v.bulge == 0 || (last && !closed)) {
            out.push_back(transform(v, m));
            continue;
        }
        // The last vertex of a closed outline runs back to vertex 0.
        const std::vector<V> arc = arcPoints(v, vertices[last ? 0 : i + 1]);
        // The arc's final point is left out because it is the next vertex, which its own turn of
        // the loop adds (or vertex 0, already there); otherwise it would appear twice.
        for (size_t k = 0; k + 1 < arc.size(); ++k) out.push_back(transform(arc[k], m));
    }
    return out;
}

bool allFinite(const std::vector<V>& points) {
    for (const V& p : points)
        if (!exportablePoint(p)) return false;
    return true;
}

}  // namespace

// Each character gives exactly one ASCII character, so "Żółć 1" becomes "Zolc_1". Different names
// can meet in one ("a b" and "a_b"), so the result does not identify a layer. An empty name gives
// "0", the layer every DXF drawing has.
std::string dxfLayerName(std::string_view name) {
    static const std::map<char32_t, char> polish = {
        {U'ą', 'a'}, {U'ć', 'c'}, {U'ę', 'e'}, {U'ł', 'l'}, {U'ń', 'n'}, {U'ó', 'o'}, {U'ś', 's'}, {U'ź', 'z'},
        {U'ż', 'z'}, {U'Ą', 'A'}, {U'Ć', 'C'}, {U'Ę', 'E'}, {U'Ł', 'L'}, {U'Ń', 'N'}, {U'Ó', 'O'}, {U'Ś', 'S'},
        {U'Ź', 'Z'}, {U'Ż', 'Z'}};
    std::string out;
    size_t pos = 0;
    while (pos < name.size()) {
        auto [cp, length] = decodeUtf8(name, pos);
        if (length == 0) {  // a byte that is not UTF-8 counts as one character
            // This code point is not in the table, so it ends as '_'; the length of 1 keeps the
            // loop moving forward.
            cp = 0xFFFD;
            length = 1;
        }
        pos += length;
        if (auto found = polish.find(cp); found != polish.end()) {
            out += found->second;
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '-' ||
                   cp == '_' || cp == '$') {
            out += static_cast<char>(cp);
        } else {
            out += '_';
        }
    }
    return out.empty() ? "0" : out;
}

// The nearest of colours 1 to 9 by squared RGB distance, or 7 when fewer than three numbers can be
// read. Parts that are not finite numbers are passed over and those after the third ignored.
// Black, "0,0,0", gives 8: grey is 49152 away, red 65025.
int dxfColourNumber(std::string_view colour) {
    std::vector<double> values;
    size_t start = 0;
    // The last part sets start to one past the size, which ends the loop; a trailing comma only
    // yields an empty part, which is skipped.
    while (start <= colour.size()) {
        size_t comma = colour.find(',', start);
        if (comma == std::string_view::npos) comma = colour.size();
        const std::string_view part = trimWhitespace(colour.substr(start, comma - start));
        if (!part.empty())
            if (auto value = parseDouble(part); value && std::isfinite(*value)) values.push_back(*value);
        start = comma + 1;
    }
    if (values.size() < 3) return 7;
    // The order matters: the entry at index i is colour number i + 1.
    static const std::array<std::array<double, 3>, 9> palette = {{{255, 0, 0},
                                                                  {255, 255, 0},
                                                                  {0, 255, 0},
                                                                  {0, 255, 255},
                                                                  {0, 0, 255},
                                                                  {255, 0, 255},
                                                                  {255, 255, 255},
                                                                  {128, 128, 128},
                                                                  {192, 192, 192}}};
    int best = 7;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < palette.size(); ++i) {
        const double dr = values[0] - palette[i][0], dg = values[1] - palette[i][1], db = values[2] - palette[i][2];
        const double distance = dr * dr + dg * dg + db * db;
        // Strictly less, so a tie keeps the lower number, and distances that all overflow to
        // infinity leave 7.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

// With ids given, exactly those shapes are written, hidden ones included; without them, every
// shape that is not hidden. The shapes are gathered first because the LAYER table, with its count,
// comes before the entities.
int exportDXF(const Project& project, const std::optional<std::set<std::string>>& ids, const ByteSink& sink) {
    std::vector<const Shape*> selected;
    for (const Shape& shape : project.shapes())
        if (ids ? ids->contains(shape.id()) : !shape.hidden()) selected.push_back(&shape);

    // One LAYER record per written name (two layers whose names map alike share the first one's colour).
    std::vector<std::pair<std::string, int>> layers;
    std::map<std::string, bool> seen;
    for (const Shape* shape : selected) {
        const xmlNode* layer = shape->layer();
        const std::string name = dxfLayerName(layer ? attr(layer, "name").value_or("") : "");
        if (seen.emplace(name, true).second)
            layers.emplace_back(name, dxfColourNumber(layer ? attr(layer, "color").value_or("") : ""));
    }

    // Coordinates always in the millimetres the header declares; a unit name outside the table counts as
    // millimetres, as everywhere else.
    Writer w(project.unitFactor().value_or(1), sink);
    w.group(0, "SECTION");
    w.group(2, "HEADER");
    w.group(9, "$ACADVER");
    w.group(1, "AC1009");
    w.group(9, "$INSUNITS");
    // Code 4 declares millimetres, which holds only because the writer scales every length by the
    // unit factor; the two must change together.
    w.group(70, "4");
    w.group(0, "ENDSEC");
    w.group(0, "SECTION");
    w.group(2, "TABLES");
    w.group(0, "TABLE");
    w.group(2, "LAYER");
    w.group(70, std::to_string(layers.size()));
    for (const auto& [name, colour] : layers) {
        w.group(0, "LAYER");
        w.group(2, name);
        w.group(70, "0");
        w.group(62, std::to_string(colour));
        w.group(6, "CONTINUOUS");
    }
    w.group(0, "ENDTAB");
    w.group(0, "ENDSEC");
    w.group(0, "SECTION");
    w.group(2, "ENTITIES");

    for (const Shape* shape : selected) {
        const auto m = matrix(shape->node());
        if (!m) continue;
        const std::string layer = dxfLayerName(shape->layer() ? attr(shape->layer(), "name").value_or("") : "");
        // The lengths to which the matrix takes the unit x and y vectors. Equal lengths at a right
        // angle make a similarity, under which circles stay circles and bulges stay valid. The
        // tolerance is relative from length 1 upwards: at 1000 the two may differ by just under
        // 1e-6.
        const double la = std::hypot((*m)[0], (*m)[1]), lb = std::hypot((*m)[4], (*m)[5]);
        const bool equal = la >= 1 ? std::fabs(la - lb) < la * 1e-9 : std::fabs(la - lb) < 1e-9;
        const bool similar = equal && std::fabs((*m)[0] * (*m)[4] + (*m)[1] * (*m)[5]) < std::max(la * lb, 1.0) * 1e-9;
        // Negative when the matrix mirrors, which turns every arc the other way.
        const double det = (*m)[0] * (*m)[5] - (*m)[1] * (*m)[4];
        const std::string kind = shape->kind();

        if (kind == "circle") {
            const auto centre = shape->center();
            const auto diameter = shape->diameter();
            if (!centre || !diameter) continue;
            if (similar) {
                const V c = transform(*centre, *m);
                // Under a similarity la is the scale in every direction: diameter 10 with la 2
                // gives radius 10, still in drawing units.
                const double radius = la * *diameter * 0.5;
                if (!exportablePoint(c) || !std::isfinite(radius)) continue;
                w.circle(layer, c, radius);
            } else {
                // The sampled points are written without applying m, here and in the branches
                // below, unlike vertices taken from the shape itself.
                w.poly(layer, withoutRepeatedEnd(shape->sampled(), true), true);
            }
        } else if (kind == "points") {
            for (const V& v : shape->vertices()) {
                const V p = transform(v, *m);
                if (exportablePoint(p)) w.point(layer, p);
            }
        } else if (kind == "entity") {
            for (const std::vector<V>& loop : camBamRegionLoops(shape->node())) {
                const std::vector<V> points = mapped(loop, *m, similar, det, true);
                if (points.size() >= 2 && allFinite(points)) w.poly(layer, points, true);
            }
        } else if (kind == "spline") {
            // R12 has no SPLINE entity, so the curve goes out as a polyline of its sampled points.
            w.poly(layer, withoutRepeatedEnd(shape->sampled(), shape->closed()), shape->closed());
        } else if (polylineKinds.contains(kind)) {
            std::vector<V> vertices = shape->vertices();
            const bool closed = shape->closed();
            // The repeated end would add a closing segment of no length. The vertex before it then
            // closes the outline with its own bulge, as the first vertex lies in the same place.
            if (closed && vertices.size() >= 4 &&
                std::hypot(vertices.front().x - vertices.back().x, vertices.front().y - vertices.back().y) <= 1e-10)
                vertices.pop_back();
            if (vertices.empty()) continue;
            // poly writes nothing for a single vertex, so it is kept as a POINT.
            if (vertices.size() == 1) {
                const V p = transform(vertices[0], *m);
                if (exportablePoint(p)) w.point(layer, p);
                continue;
            }
            bool bulgesFinite = true;
            for (const V& v : vertices) bulgesFinite = bulgesFinite && std::isfinite(v.bulge);
            std::vector<V> points;
            // Arcs stay exact as bulges only here; one bulge that is not finite sends the whole
            // shape to sampling, as mapped would carry it along and allFinite would then drop the
            // shape.
            if (similar && bulgesFinite) {
                points = mapped(vertices, *m, true, det, closed);
            } else {
                points = withoutRepeatedEnd(shape->sampled(), closed);
            }
            if (allFinite(points)) w.poly(layer, points, closed);
        }
    }
    w.group(0, "ENDSEC");
    w.group(0, "EOF");
    // The writer does not flush on destruction, so without this call the end of the file would be
    // lost.
    w.flush();
    return w.entities;
}

DXFExport exportDXF(const Project& project, const std::optional<std::set<std::string>>& ids) {
    DXFExport out;
    // The sink made from this lambda lives until the call returns, as long as the writer inside
    // refers to it.
    out.entities = exportDXF(project, ids, [&out](std::string_view piece) { out.text += piece; });
    return out;
}

}  // namespace qv
