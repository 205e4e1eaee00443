// DXF texts for the interchange tests: one item per line, in sections.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "document/NumberText.h"

namespace qv::test {

using DXFLines = std::vector<std::string>;

inline DXFLines operator+(DXFLines a, const DXFLines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A DXF file: units in the header, the layers (name, colour) in a table, the blocks and the entities,
// joined with the line end.
inline std::string dxfFile(const DXFLines& entities, int units = 4, const DXFLines& blocks = {},
                           const std::vector<std::pair<std::string, int>>& layers = {}, const std::string& end = "\n") {
    DXFLines all = {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", std::to_string(units), "0", "ENDSEC",
                    "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER"};
    for (const auto& [name, colour] : layers) {
        for (const std::string& line : DXFLines{"0", "LAYER", "2", name, "62", std::to_string(colour)}) all.push_back(line);
    }
    for (const char* line : {"0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS"}) all.emplace_back(line);
    all.insert(all.end(), blocks.begin(), blocks.end());
    for (const char* line : {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}) all.emplace_back(line);
    all.insert(all.end(), entities.begin(), entities.end());
    for (const char* line : {"0", "ENDSEC", "0", "EOF"}) all.emplace_back(line);
    std::string text;
    for (const std::string& line : all) text += line + end;
    return text;
}

inline DXFLines dxfLine(double x0, double y0, double x1, double y1, const std::string& layer = "0") {
    auto n = [](double v) { return formatGeneral(v, 17); };
    return {"0", "LINE", "8", layer, "10", n(x0), "20", n(y0), "11", n(x1), "21", n(y1)};
}

// A few kilobytes that expand to much more: one block holding a closed 200-vertex outline (a circle of
// radius 5), inserted once as an array of one column and `rows` rows, 12 units apart.
inline std::string insertArrayDXF(long long rows) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n10\n0\n20\n0\n0\nLWPOLYLINE\n90\n200\n70\n1\n";
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * 3.141592653589793 * i / 200;
        text += "10\n" + formatGeneral(5 * std::cos(a), 3) + "\n20\n" + formatGeneral(5 * std::sin(a), 3) + "\n";
    }
    return text + "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nP\n10\n0\n20\n0\n70\n1\n71\n" +
           std::to_string(rows) + "\n45\n12\n0\nENDSEC\n0\nEOF\n";
}

// An LWPOLYLINE through the points, open unless closed.
inline DXFLines dxfPolyline(const std::vector<std::pair<double, double>>& points, bool closed) {
    DXFLines out = {"0", "LWPOLYLINE", "90", std::to_string(points.size()), "70", closed ? "1" : "0"};
    for (const auto& [x, y] : points) {
        out.push_back("10");
        out.push_back(formatGeneral(x, 17));
        out.push_back("20");
        out.push_back(formatGeneral(y, 17));
    }
    return out;
}

// A drawing whose block "P" holds the entities, inserted once at the origin as an array of one column and
// `rows` rows `spacing` apart; `blocks` are further block definitions.
inline std::string blockArrayDXF(const DXFLines& entities, long long rows, double spacing, const DXFLines& blocks = {}) {
    DXFLines all = blocks + DXFLines{"0", "BLOCK", "2", "P", "10", "0", "20", "0"};
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {"0", "ENDBLK"});
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (const std::string& line : all) text += line + "\n";
    return text + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nP\n10\n0\n20\n0\n70\n1\n71\n" + std::to_string(rows) +
           "\n45\n" + formatGeneral(spacing, 17) + "\n0\nENDSEC\n0\nEOF\n";
}

// An open polyline of 200 vertices 1e-6 apart along X from (x, 0): near 9,000,000 the document writes
// only every tenth of them apart.
inline DXFLines nearPointPolyline(double x) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 200; ++i) points.emplace_back(x + i * 1e-6, 0);
    return dxfPolyline(points, false);
}

// The closed 200-vertex outline of insertArrayDXF (a circle of radius 5).
inline DXFLines outlinePolyline() {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * 3.141592653589793 * i / 200;
        points.emplace_back(std::round(5000 * std::cos(a)) / 1000, std::round(5000 * std::sin(a)) / 1000);
    }
    return dxfPolyline(points, true);
}

// Block "A" inserting block "B" (the entities) `inner` times, 10 apart along X, and A inserted `outer`
// times, 1,000 apart along Y: separate inserts, no arrays.
inline std::string nestedInsertsDXF(const DXFLines& entities, int inner, int outer) {
    DXFLines blocks = DXFLines{"0", "BLOCK", "2", "B", "10", "0", "20", "0"} + entities +
                      DXFLines{"0", "ENDBLK", "0", "BLOCK", "2", "A", "10", "0", "20", "0"};
    for (int i = 0; i < inner; ++i)
        blocks = std::move(blocks) + DXFLines{"0", "INSERT", "2", "B", "10", std::to_string(10 * i), "20", "0"};
    blocks.insert(blocks.end(), {"0", "ENDBLK"});
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (const std::string& line : blocks) text += line + "\n";
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < outer; ++i) text += "0\nINSERT\n2\nA\n10\n0\n20\n" + std::to_string(1000 * i) + "\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

// An LWPOLYLINE of n vertices given by `vertex` (its x and y texts), its code 90 giving `count`.
template <class Vertex>
DXFLines polylineOf(int n, Vertex vertex, long long count) {
    DXFLines out = {"0", "LWPOLYLINE", "90", std::to_string(count), "70", "0"};
    out.reserve(6 + 4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto [x, y] = vertex(i);
        out.insert(out.end(), {"10", std::move(x), "20", std::move(y)});
    }
    return out;
}

// A drawing whose block "P" holds the entities, inserted once at the origin as an array of `columns` ×
// `rows` copies `spacing` apart (one INSERT with codes 70 and 71); `entities` are the drawing's own.
inline std::string blockGridDXF(const DXFLines& block, long long columns, long long rows, double spacing,
                                const DXFLines& entities = {}) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n10\n0\n20\n0\n";
    for (const std::string& line : block) text += line + "\n";
    text += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const std::string& line : entities) text += line + "\n";
    return text + "0\nINSERT\n2\nP\n10\n0\n20\n0\n70\n" + std::to_string(columns) + "\n71\n" + std::to_string(rows) +
           "\n44\n" + formatGeneral(spacing, 17) + "\n45\n" + formatGeneral(spacing, 17) + "\n0\nENDSEC\n0\nEOF\n";
}

// Blocks nested `levels` deep: "B0" holds the entities, each "Bk" inserts "Bk-1" `fanOut` times `spacing`
// apart along X, and the drawing inserts the top block once at (x, 0) beside its own `entities`:
// fanOut^levels copies of the entities.
inline std::string nestedBlocksDXF(const DXFLines& block, int levels, int fanOut, double spacing, double x = 0,
                                   const DXFLines& entities = {}) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n";
    for (const std::string& line : block) text += line + "\n";
    text += "0\nENDBLK\n";
    for (int level = 1; level <= levels; ++level) {
        text += "0\nBLOCK\n2\nB" + std::to_string(level) + "\n10\n0\n20\n0\n";
        for (int k = 0; k < fanOut; ++k)
            text += "0\nINSERT\n2\nB" + std::to_string(level - 1) + "\n10\n" + formatGeneral(k * spacing, 17) + "\n20\n0\n";
        text += "0\nENDBLK\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const std::string& line : entities) text += line + "\n";
    return text + "0\nINSERT\n2\nB" + std::to_string(levels) + "\n10\n" + formatGeneral(x, 17) +
           "\n20\n0\n0\nENDSEC\n0\nEOF\n";
}

// Lines turned about the origin through nested blocks: "B0" holds one line of length 20 through the origin
// (or, not `throughOrigin`, of length 10 from it outward), each "Bk" inserts "Bk-1" `fanOut` times at the
// origin, turned by j/fanOut^k of a half turn (a whole turn outward), j = 0 … fanOut − 1, and the drawing
// inserts the top block once: fanOut^levels lines, no two alike, whose ends all sum to the same point.
inline std::string lineFanDXF(int levels, int fanOut, bool throughOrigin) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n" +
                       std::string(throughOrigin ? "-10" : "0") + "\n20\n0\n11\n10\n21\n0\n0\nENDBLK\n";
    double turn = throughOrigin ? 180 : 360;
    for (int level = 1; level <= levels; ++level) {
        turn /= fanOut;
        text += "0\nBLOCK\n2\nB" + std::to_string(level) + "\n10\n0\n20\n0\n";
        for (int j = 0; j < fanOut; ++j)
            text += "0\nINSERT\n8\n0\n2\nB" + std::to_string(level - 1) + "\n10\n0\n20\n0\n50\n" + formatGeneral(j * turn, 17) + "\n";
        text += "0\nENDBLK\n";
    }
    return text + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB" + std::to_string(levels) +
           "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
}

// The shear that moves (x, y) to (x + k·y, y) as an inner INSERT turned by `inner` degrees inside a block
// and an outer INSERT scaled by (sx, sy) and turned by `outer` degrees.
struct ShearInserts {
    double inner, sx, sy, outer;
};
inline ShearInserts shearInserts(double k) {
    // The singular value decomposition of [[1, k], [0, 1]].
    const double e = 1, f = 0, g = k / 2, h = -k / 2;
    const double q = std::hypot(e, h), r = std::hypot(f, g);
    const double a1 = std::atan2(g, f), a2 = std::atan2(h, e);
    const double degrees = 180 / 3.141592653589793;
    return {(a2 - a1) / 2 * degrees, q + r, q - r, (a2 + a1) / 2 * degrees};
}

// The block `name` inserting `inner` turned by the shear's inner turn, and the outer INSERT of `name`.
inline std::pair<std::string, std::string> shearedInsert(const std::string& name, const std::string& inner, double k) {
    const ShearInserts shear = shearInserts(k);
    return {"0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\n" + inner + "\n10\n0\n20\n0\n50\n" +
                formatGeneral(shear.inner, 17) + "\n0\nENDBLK\n",
            "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n41\n" + formatGeneral(shear.sx, 17) + "\n42\n" +
                formatGeneral(shear.sy, 17) + "\n50\n" + formatGeneral(shear.outer, 17) + "\n"};
}

// A closed polyline of `vertices` vertices running back and forth between (−1, 0) and (1, 0), but for one
// vertex at (0, 1) halfway and one at (0, −1) last, copied `copies` times through the shears along X by
// k = 0.5, 0.75, 1 …: the copies differ only at the two vertices off the X axis, and the sums of their
// vertices' coordinates are all alike.
inline std::string shearedCopiesDXF(int copies, int vertices = 20'000) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nZ\n10\n0\n20\n0\n0\nLWPOLYLINE\n8\n0\n90\n" +
                       std::to_string(vertices) + "\n70\n1\n";
    for (int i = 0; i < vertices; ++i)
        text += i == vertices / 2 ? "10\n0\n20\n1\n" : i == vertices - 1 ? "10\n0\n20\n-1\n" : i % 2 ? "10\n1\n20\n0\n" : "10\n-1\n20\n0\n";
    text += "0\nENDBLK\n";
    std::string inserts;
    for (int k = 0; k < copies; ++k) {
        const auto [block, insert] = shearedInsert("S" + std::to_string(k), "Z", 0.5 + 0.25 * k);
        text += block;
        inserts += insert;
    }
    return text + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + inserts + "0\nENDSEC\n0\nEOF\n";
}

// Open polylines (−1, 0), (1, 0), (1, 1) through `levels` levels of blocks, each inserting the one below
// `fanOut` times sheared along X by j/fanOut^level, j = 0 … fanOut − 1: fanOut^levels polylines, no two
// alike, every one holding the segment from (−1, 0) to (1, 0).
inline std::string sharedSegmentFanDXF(int levels, int fanOut) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n"
                       "10\n-1\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n0\nENDBLK\n";
    double step = 1;
    for (int level = 1; level <= levels; ++level) {
        step /= fanOut;
        std::string inserts;
        for (int j = 0; j < fanOut; ++j) {
            const auto [block, insert] = shearedInsert("R" + std::to_string(level) + "_" + std::to_string(j),
                                                       "B" + std::to_string(level - 1), j * step);
            text += block;
            inserts += insert;
        }
        text += "0\nBLOCK\n2\nB" + std::to_string(level) + "\n10\n0\n20\n0\n" + inserts + "0\nENDBLK\n";
    }
    return text + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB" + std::to_string(levels) +
           "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
}

}  // namespace qv::test
