// Closed solids with one facet damaged (ASCII and binary; at the top, a side and the bottom, on the
// "solid" line, in a file on one line, in a second solid, last in the file) or with a hole, the refusal
// each must meet wherever a model is read, stored, shown or machined, and the solids with a facet that
// has no area that every entry must take as the clean solid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/NcNumber.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv::test {

struct DamagedSolid {
    std::string what;
    std::string bytes;
    std::string refusal;  // the refusal of the model
    // Refused by the model's grid (the mesh placed on the stock, so after the placement form), not by
    // the reader.
    bool byGrid = false;
};

// The advice every refusal of a model with triangles left out ends with.
inline const std::string kLeftOutAdvice =
    "Bez nich w modelu zostałyby dziury, w które frez zszedłby w głąb materiału — napraw model albo wyeksportuj go ponownie.";

inline std::string textRefusal(std::size_t count, std::size_t line, const std::string& reason) {
    return "Plik STL ma uszkodzone trójkąty: " + std::to_string(count) + " (pierwszy w wierszu " + std::to_string(line) +
           ": " + reason + "). " + kLeftOutAdvice;
}

inline std::string binaryRefusal(std::size_t count, std::size_t record, const std::string& reason) {
    return "Plik STL ma uszkodzone trójkąty: " + std::to_string(count) + " (pierwszy to trójkąt nr " + std::to_string(record) +
           " od bajtu " + std::to_string(84 + 50 * (record - 1)) + ": " + reason + "). " + kLeftOutAdvice;
}

// The refusal of a placed mesh with a hole the cutter would go down through: the triangle beside it (its
// place: "w wierszu 9", "nr 3 od bajtu 184"), whether that one has no area, the middle of the hole, and
// whether the back of a triangle is seen through it (not through a tunnel, where nothing is).
inline std::string holeRefusal(const std::string& place, bool zeroArea, const std::string& x, const std::string& y,
                               bool backSeen = true) {
    return "Model ma dziurę przy trójkącie " + std::string(zeroArea ? "o zerowym polu " : "") + place + " (wokół X " + x +
           ", Y " + y + "): frez schodzący z góry wszedłby przez nią do wnętrza bryły" +
           (backSeen ? " (widać tam spód trójkąta)" : "") + " — napraw model albo wyeksportuj go ponownie.";
}

// A closed 30 mm cube lying on the table (Z 0 to 30), 12 triangles.
inline std::vector<Tri3> closedCube() { return box(V(0, 0, 0), V(30, 30, 30)); }

// The seven lines of a facet of an ASCII file ("facet normal", "outer loop", three "vertex" lines,
// "endloop", "endfacet"), indented as exporters write them; a facet without area gets a zero normal.
inline std::vector<std::string> facetLines(const Tri3& t) {
    const V n = cross3(t.b - t.a, t.c - t.a);
    const V unit = len3(n) > 0 ? n * (1 / len3(n)) : V(0, 0, 0);
    std::vector<std::string> lines = {"  facet normal " + ncNumber(unit.x) + " " + ncNumber(unit.y) + " " + ncNumber(unit.z),
                                      "    outer loop"};
    for (const V* v : {&t.a, &t.b, &t.c})
        lines.push_back("      vertex " + ncNumber(v->x) + " " + ncNumber(v->y) + " " + ncNumber(v->z));
    lines.insert(lines.end(), {"    endloop", "  endfacet"});
    return lines;
}

inline std::vector<std::vector<std::string>> facetLines(const std::vector<Tri3>& mesh) {
    std::vector<std::vector<std::string>> facets;
    for (const Tri3& t : mesh) facets.push_back(facetLines(t));
    return facets;
}

inline std::string asciiSolid(const std::vector<std::vector<std::string>>& facets) {
    std::string text = "solid cube\n";
    for (const auto& facet : facets)
        for (const std::string& line : facet) text += line + "\n";
    return text + "endsolid cube\n";
}

// The first facet facing up, sideways and down, by its normal.
inline std::vector<std::pair<std::string, std::size_t>> cubePositions() {
    const std::vector<Tri3> cube = closedCube();
    std::vector<std::pair<std::string, std::size_t>> positions;
    for (const auto& [name, z] : {std::pair{"top", 1.0}, {"side", 0.0}, {"bottom", -1.0}})
        for (std::size_t k = 0; k < cube.size(); ++k) {
            const V n = cross3(cube[k].b - cube[k].a, cube[k].c - cube[k].a);
            if (std::fabs(n.z / len3(n) - z) < 1e-9) {
                positions.emplace_back(name, k);
                break;
            }
        }
    return positions;
}

// One way the seven lines of a facet break: the lines it leaves, the reason the reader gives and which of
// those lines holds the fault.
struct FacetDamage {
    std::string what;
    std::function<void(std::vector<std::string>&)> apply;
    std::string reason;
    std::size_t faultAt;
};

inline std::vector<FacetDamage> facetDamages() {
    return {
        {"a number that does not read",
         [](std::vector<std::string>& lines) { lines[3] = lines[3].substr(0, lines[3].find("vertex ") + 7) + "0 blah 0"; },
         "liczba, której nie można odczytać: „blah”", 3},
        {"four vertices", [](std::vector<std::string>& lines) { lines.insert(lines.begin() + 5, lines[2]); },
         "liczba wierzchołków 4 zamiast 3", 5},
        {"two vertices", [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 4); }, "liczba wierzchołków 2 zamiast 3", 4},
        {"no endloop", [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 5); }, "brak „endloop”", 5},
        {"no outer loop", [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 1); }, "brak „outer loop”", 1},
        {"no endfacet", [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 6); }, "brak „endfacet”", 5},
        {"no vertices", [](std::vector<std::string>& lines) { lines.erase(lines.begin() + 2, lines.begin() + 5); },
         "liczba wierzchołków 0 zamiast 3", 2},
        {"no facet normal", [](std::vector<std::string>& lines) { lines.erase(lines.begin()); },
         "wierzchołki bez wiersza „facet normal” przed nimi", 0},
    };
}

// Lines joined by one blank: facets written on one line.
inline std::string onOneLine(const std::vector<std::vector<std::string>>& facets) {
    std::string text;
    for (const auto& facet : facets)
        for (const std::string& line : facet) text += " " + line.substr(line.find_first_not_of(' '));
    return text;
}

// Every damage at every place a facet begins: in text, each facet damage of the top, a side and the bottom
// facet of a file of one facet line each, and of the top facet written on the "solid" line, first and
// last in a file on one line and on the "solid" line of a second solid; in a binary file a coordinate
// that is not a number, an infinite one and one beyond the reader's range.
inline std::vector<DamagedSolid> damagedSolids() {
    std::vector<DamagedSolid> solids;
    const std::vector<Tri3> cube = closedCube();
    const std::vector<std::pair<std::string, std::size_t>> positions = cubePositions();
    for (const FacetDamage& damage : facetDamages()) {
        for (const auto& [where, k] : positions) {
            auto facets = facetLines(cube);
            damage.apply(facets[k]);
            solids.push_back({"ASCII " + where + ", " + damage.what, asciiSolid(facets),
                              textRefusal(1, 2 + 7 * k + damage.faultAt, damage.reason)});
        }
        // The top facet first (or last), the others in their order.
        const std::size_t top = positions.front().second;
        std::vector<std::vector<std::string>> others = facetLines(cube);
        std::vector<std::string> broken = others[top];
        damage.apply(broken);
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(top));
        const std::vector<std::vector<std::string>> firstSix(others.begin(), others.begin() + 6), lastFive(others.begin() + 6, others.end());
        const auto lines = [](const std::vector<std::vector<std::string>>& facets) {
            std::string text;
            for (const auto& facet : facets)
                for (const std::string& line : facet) text += line + "\n";
            return text;
        };
        solids.push_back({"ASCII on the solid line, " + damage.what,
                          "solid cube" + onOneLine({broken}) + "\n" + lines(others) + "endsolid cube\n",
                          textRefusal(1, 1, damage.reason)});
        solids.push_back({"ASCII on one line, first, " + damage.what, "solid cube" + onOneLine({broken}) + onOneLine(others) + " endsolid cube",
                          textRefusal(1, 1, damage.reason)});
        std::vector<std::vector<std::string>> all = others;
        all.push_back(broken);
        solids.push_back({"ASCII on one line, last, " + damage.what, "solid cube" + onOneLine(all) + " endsolid cube\n",
                          textRefusal(1, 1, damage.reason)});
        solids.push_back({"ASCII on the solid line of a second solid, " + damage.what,
                          "solid first\n" + lines(firstSix) + "endsolid first\nsolid second" + onOneLine({broken}) + "\n" +
                              lines(lastFive) + "endsolid second\n",
                          textRefusal(1, 2 + 7 * 6 + 1, damage.reason)});
    }
    for (const auto& [where, k] : positions) {
        const std::pair<const char*, double> coordinates[] = {{"NaN", std::numeric_limits<double>::quiet_NaN()},
                                                              {"infinity", std::numeric_limits<double>::infinity()},
                                                              {"2e7", 2e7}};
        for (const auto& [name, value] : coordinates) {
            std::string bytes = STLFile::binary(cube);
            const float f = static_cast<float>(value);
            std::memcpy(bytes.data() + 84 + 50 * k + 24, &f, 4);  // the second vertex's x
            solids.push_back({"binary " + where + ", " + name, bytes,
                              binaryRefusal(1, k + 1,
                                            std::isfinite(value) ? "współrzędna poza zakresem ±10 000 000 mm"
                                                                 : "współrzędna, która nie jest liczbą skończoną")});
        }
    }
#ifdef QUORVANE_FIXTURES
    // A facet written with a vertex coordinate that is not a number, and one with four vertex lines, on a
    // small model lying flat: refused for the broken facet before the flat model could be.
    solids.push_back({"invalidvertex.stl", readAll(std::string(QUORVANE_FIXTURES) + "/invalidvertex.stl"),
                      textRefusal(1, 13, "liczba, której nie można odczytać: „bad”")});
    solids.push_back({"toomanyvertices.stl", readAll(std::string(QUORVANE_FIXTURES) + "/toomanyvertices.stl"),
                      textRefusal(1, 14, "liczba wierzchołków 4 zamiast 3")});
#endif
    return solids;
}

// The cube with the facet k replaced by one whose third vertex repeats its second: a facet without area,
// so the cube is open where the facet was.
inline std::vector<Tri3> cubeWithFlatFacet(std::size_t k) {
    std::vector<Tri3> cube = closedCube();
    cube[k].c = cube[k].b;
    return cube;
}

// The facet facing down under the cube's first facet facing up (the same corners seen from above).
inline std::size_t facetUnderTop() {
    const std::vector<Tri3> cube = closedCube();
    const std::size_t top = cubePositions().front().second;
    const auto seenFromAbove = [](const Tri3& t) {
        std::vector<std::pair<double, double>> corners = {{t.a.x, t.a.y}, {t.b.x, t.b.y}, {t.c.x, t.c.y}};
        std::sort(corners.begin(), corners.end());
        return corners;
    };
    for (std::size_t k = 0; k < cube.size(); ++k)
        if (k != top && seenFromAbove(cube[k]) == seenFromAbove(cube[top])) return k;
    return cube.size();
}

// The cube with its top facet and the bottom facet under it given no area: open through the top and the
// bottom at the same place, so from above nothing is seen there, neither a facet nor its back.
inline std::vector<Tri3> tunnelledCube() {
    std::vector<Tri3> cube = cubeWithFlatFacet(cubePositions().front().second);
    Tri3& under = cube[facetUnderTop()];
    under.c = under.b;
    return cube;
}

// Cubes with a hole in their top that a cutter coming down would go through into the solid: the top facet
// given no area, in text and in binary, the top facet left out, and the top facet and the bottom one under
// it given no area (a tunnel: nothing seen there from above). Each names the facet beside the hole in the
// top (the one without area, else the first of the mesh along the hole) and the middle of its corners.
inline std::vector<DamagedSolid> holedSolids() {
    const std::size_t top = cubePositions().front().second;
    std::vector<Tri3> missing = closedCube();
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(top));
    const std::string middleX = "20", middleY = "10";  // of the top facet's corners (0 0), (30 0), (30 30)
    return {
        {"ASCII, the top facet without area", asciiSolid(facetLines(cubeWithFlatFacet(top))),
         holeRefusal("w wierszu " + std::to_string(2 + 7 * top), true, middleX, middleY), true},
        {"binary, the top facet without area", STLFile::binary(cubeWithFlatFacet(top)),
         holeRefusal("nr " + std::to_string(top + 1) + " od bajtu " + std::to_string(84 + 50 * top), true, middleX, middleY), true},
        {"ASCII, the top facet left out", asciiSolid(facetLines(missing)),
         holeRefusal("w wierszu " + std::to_string(2 + 7 * top), false, middleX, middleY), true},
        {"binary, the top facet left out", STLFile::binary(missing),
         holeRefusal("nr " + std::to_string(top + 1) + " od bajtu " + std::to_string(84 + 50 * top), false, middleX, middleY), true},
        {"ASCII, the top facet and the bottom one under it without area", asciiSolid(facetLines(tunnelledCube())),
         holeRefusal("w wierszu " + std::to_string(2 + 7 * top), true, middleX, middleY, false), true},
        {"binary, the top facet and the bottom one under it without area", STLFile::binary(tunnelledCube()),
         holeRefusal("nr " + std::to_string(top + 1) + " od bajtu " + std::to_string(84 + 50 * top), true, middleX, middleY, false), true},
    };
}

// The first facet of the mesh facing up (1), sideways (0) or down (−1), by its normal.
inline std::size_t facetFacing(const std::vector<Tri3>& mesh, double z) {
    for (std::size_t k = 0; k < mesh.size(); ++k) {
        const V n = cross3(mesh[k].b - mesh[k].a, mesh[k].c - mesh[k].a);
        if (std::fabs(n.z / len3(n) - z) < 1e-9) return k;
    }
    return mesh.size();
}

// Solids every entry takes and machines as the closed step (a plate under a block, so there is material
// to rough): a side or the bottom facet given no area, a hole no cutter coming down sees, and an extra
// facet without area on the closed step (a vertex repeated, all three the same, three in a line along an
// edge or across the top), in text and in binary.
inline std::vector<std::pair<std::string, std::string>> solidsTakenWhole() {
    const std::vector<Tri3> solid = step();
    std::vector<std::pair<std::string, std::vector<Tri3>>> meshes;
    for (const auto& [where, z] : {std::pair{"side", 0.0}, {"bottom", -1.0}}) {
        std::vector<Tri3> mesh = solid;
        const std::size_t k = facetFacing(mesh, z);
        mesh[k].c = mesh[k].b;
        meshes.emplace_back(std::string("the ") + where + " facet without area", mesh);
    }
    const V a(110, 110, 6), b(120, 110, 6), c(120, 120, 6);  // corners of the block's top
    const std::pair<const char*, Tri3> extras[] = {{"a vertex repeated", {a, b, b}},
                                                   {"all three the same", {c, c, c}},
                                                   {"three in a line along an edge", {a, V(115, 110, 6), b}},
                                                   {"three in a line across the top", {a, V(114, 114, 6), c}}};
    for (const auto& [what, extra] : extras) {
        std::vector<Tri3> mesh = solid;
        mesh.insert(mesh.begin() + 3, extra);
        meshes.emplace_back(std::string("an extra facet without area, ") + what, mesh);
    }
    std::vector<std::pair<std::string, std::string>> solids;
    for (const auto& [what, mesh] : meshes) {
        solids.emplace_back("ASCII, " + what, asciiSolid(facetLines(mesh)));
        solids.emplace_back("binary, " + what, STLFile::binary(mesh));
    }
    return solids;
}

}  // namespace qv::test
