// STL meshes: reading ASCII and binary files, the binary writer, bounds, and the largest flat faces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RunControl.h"
#include "threed/Tri3.h"

namespace qv::STLFile {

// Binary files with more triangles are refused.
inline constexpr std::uint32_t maxTriangles = 20'000'000;
// Kept coordinates are finite and below this magnitude (mm).
inline constexpr double maxCoordinate = 10'000'000;

// The triangles of a file and how many of its triangles were left out.
struct Triangles {
    std::vector<Tri3> kept;
    std::size_t dropped = 0;
};

// The triangles of a binary file (exactly 84 + 50 × count bytes with a count above 0, whatever its
// header says) or else of an ASCII file (every "vertex" keyword in any letter case followed by three
// numbers; vertices grouped in threes). Left out and counted: triangles with a coordinate that is not
// finite or not below maxCoordinate in magnitude, ASCII triangles with a vertex whose numbers do not read
// (a "vertex" right after "solid" or "endsolid", or whose next word is no number at all, is a name and no
// vertex), the one or two vertices left over at the end of an ASCII file (a triangle cut off) and, in a
// file of facets, the last facet when no "endloop" or "endfacet" closes it or a facet begun after it has
// no vertices (a file cut within its last facet). Never
// empty: throws CAMError when nothing usable is left. A large binary file is read on the run's threads.
Triangles read(std::string_view data, const RunControl& run = {});
// The triangles read's kept.
std::vector<Tri3> parse(std::string_view data, const RunControl& run = {});

// The report line of the triangles left out ("Pominięto trójkątów bez poprawnych współrzędnych: 3."),
// empty for none.
std::string droppedNote(std::size_t dropped);

// The componentwise smallest and largest vertex coordinates; (+∞, +∞, +∞), (−∞, −∞, −∞) for no triangles.
struct Bounds {
    V min;
    V max;
};
Bounds bounds(std::span<const Tri3> mesh);

// A binary STL file: zero header, count, and per triangle its unit normal (zero for a degenerate one),
// the three vertices as 32-bit floats and a zero attribute word. 84 + 50 × count bytes.
std::string binary(std::span<const Tri3> mesh);

// A group of facets whose unit normals agree within 0.005 per component: the area-weighted mean unit
// normal and the total area (mm²).
struct FlatFace {
    V normal;
    double area = 0;
};
// The `limit` largest groups, largest first (groups of equal area in the order they first appear).
std::vector<FlatFace> flatFaces(std::span<const Tri3> mesh, int limit = 5);

}  // namespace qv::STLFile
