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

}  // namespace qv::test
