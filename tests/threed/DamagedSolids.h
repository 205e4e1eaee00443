// Closed solids with one facet damaged (ASCII and binary, at the top, a side and the bottom) and the
// refusal each must meet wherever a model is read, stored, shown or machined.
#pragma once

#include <cmath>
#include <cstring>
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
    std::string refusal;  // the reader's refusal of the model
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

// A closed 30 mm cube lying on the table (Z 0 to 30), 12 triangles.
inline std::vector<Tri3> closedCube() { return box(V(0, 0, 0), V(30, 30, 30)); }

// The seven lines of each facet of an ASCII file ("facet normal", "outer loop", three "vertex" lines,
// "endloop", "endfacet"), indented as exporters write them.
inline std::vector<std::vector<std::string>> facetLines(const std::vector<Tri3>& mesh) {
    std::vector<std::vector<std::string>> facets;
    for (const Tri3& t : mesh) {
        const V n = cross3(t.b - t.a, t.c - t.a) * (1 / len3(cross3(t.b - t.a, t.c - t.a)));
        std::vector<std::string> lines = {"  facet normal " + ncNumber(n.x) + " " + ncNumber(n.y) + " " + ncNumber(n.z),
                                          "    outer loop"};
        for (const V* v : {&t.a, &t.b, &t.c})
            lines.push_back("      vertex " + ncNumber(v->x) + " " + ncNumber(v->y) + " " + ncNumber(v->z));
        lines.insert(lines.end(), {"    endloop", "  endfacet"});
        facets.push_back(lines);
    }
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

// Every damage at every position: in text a coordinate that does not read, a fourth vertex of valid
// numbers, a vertex line missing and the "endloop" line missing; in a binary file a coordinate that is not
// a number, an infinite one and one beyond the reader's range.
inline std::vector<DamagedSolid> damagedSolids() {
    std::vector<DamagedSolid> solids;
    const std::vector<Tri3> cube = closedCube();
    for (const auto& [where, k] : cubePositions()) {
        const std::size_t line = 2 + 7 * k;  // the facet's "facet normal" line, after "solid"
        auto facets = facetLines(cube);
        auto badNumber = facets, four = facets, two = facets, noEndloop = facets;
        badNumber[k][3] = "      vertex " + ncNumber(cube[k].b.x) + " blah " + ncNumber(cube[k].b.z);
        four[k].insert(four[k].begin() + 5, facets[k][2]);
        two[k].erase(two[k].begin() + 4);
        noEndloop[k].erase(noEndloop[k].begin() + 5);
        solids.push_back({"ASCII " + where + ", a number that does not read", asciiSolid(badNumber),
                          textRefusal(1, line, "liczba, której nie można odczytać: „blah”")});
        solids.push_back({"ASCII " + where + ", four vertices", asciiSolid(four),
                          textRefusal(1, line, "liczba wierzchołków 4 zamiast 3")});
        solids.push_back({"ASCII " + where + ", two vertices", asciiSolid(two),
                          textRefusal(1, line, "liczba wierzchołków 2 zamiast 3")});
        solids.push_back({"ASCII " + where + ", no endloop", asciiSolid(noEndloop), textRefusal(1, line, "brak „endloop”")});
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
                      textRefusal(1, 9, "liczba, której nie można odczytać: „bad”")});
    solids.push_back({"toomanyvertices.stl", readAll(std::string(QUORVANE_FIXTURES) + "/toomanyvertices.stl"),
                      textRefusal(1, 9, "liczba wierzchołków 4 zamiast 3")});
#endif
    return solids;
}

}  // namespace qv::test
