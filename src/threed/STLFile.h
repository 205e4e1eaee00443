// STL meshes: reading ASCII and binary files, the binary writer, bounds, and the largest flat faces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The first triangle a reader left out, in file order: where it stands and why it did not read.
struct LeftOut {
    std::size_t line = 0;    // text: the line that holds the fault (1 up); 0 in a binary file
    std::size_t record = 0;  // binary: its record (1 up); 0 in a text file
    std::string reason;      // what is wrong with it (Polish, lower case)
};

// The triangles of a file, how many of its triangles were left out and the first of them.
struct Triangles {
    std::vector<Tri3> kept;
    std::vector<std::size_t> facetLines;  // text: the line each kept facet begins on (1 up); empty for binary
    std::size_t dropped = 0;
    std::optional<LeftOut> first;  // set exactly when dropped > 0
};

// The triangles of a binary file (exactly 84 + 50 × count bytes with a count above 0, whatever its
// header says) or else of an ASCII file, read facet by facet ("facet normal" and three numbers, "outer
// loop", three "vertex" lines of three numbers, "endloop", "endfacet"; keywords in any letter case). A
// solid's name is the rest of its "solid" or "endsolid" line, up to a "facet" on that line that a
// "vertex", "endloop" or "endfacet" follows before the facet ends, or a "vertex" and a number that the
// facet's "endloop" or "endfacet" follows: there a facet begins, whole or broken (a file written on one
// line, a facet written after the name). Left out and counted: triangles with a coordinate that is not
// finite or not below maxCoordinate in magnitude, and each ASCII facet whose lines are broken (two
// vertices or four, a number that does not read, a line missing or repeated), which lends no vertex to its
// neighbours; each named by the line that holds the fault. Refused: a file whose count field disagrees
// with its size, naming both (any file with a byte no text holds, or a count up to maxTriangles, is
// binary; one whose bytes after the header are no whole records under a count beyond maxTriangles is said
// to be no STL file, with both sizes); an ASCII file that ends before its "endsolid" (cut off); a file
// without any facet ("Plik STL nie zawiera trójkątów."). Never empty: throws CAMError when nothing usable is left. A large binary file
// is read on the run's threads. What a file holds, for looking at it; a model is read with readModel.
Triangles read(std::string_view data, const RunControl& run = {});
// The triangles read's kept.
std::vector<Tri3> parse(std::string_view data, const RunControl& run = {});

// The triangles of a model file, every one of them: a triangle left out would leave a hole in the model
// that the cutter falls through into the part, so a file with any is refused (leftOutMessage), as read
// refuses a file it cannot read at all. Every model mesh the program keeps, shows or machines is read here.
std::vector<Tri3> readModel(std::string_view data, const RunControl& run = {});
// readModel's triangles with the line each facet of a text file begins on.
Triangles readModelFacets(std::string_view data, const RunControl& run = {});

// How a refusal names the kept triangle k of a file read whole (nothing left out): "w wierszu L" for the
// line its facet begins on, "nr K od bajtu B" for its record.
std::string facetPlace(const Triangles& triangles, std::size_t k);

// The refusal of a file with triangles left out: how many, where the first stands (its line, or its
// record and byte), why it did not read, and what to do. Empty for none.
std::string leftOutMessage(const Triangles& triangles);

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
