// A shape's position and size as plain numbers, and typed values that move, resize or stretch it.
#pragma once

#include <optional>
#include <string>

namespace qv {

class Project;

// Drawing coordinates, mm: the bounds of the shape's outline, and for a circle its centre and drawn
// diameter.
struct ShapeDims {
    double x = 0;       // left edge
    double y = 0;       // bottom edge
    double width = 0;
    double height = 0;
    std::optional<double> cx;
    std::optional<double> cy;
    std::optional<double> diameter;
};

// The dimensions of the first shape with the id: a circle with a centre, a diameter and a readable
// matrix through its matrix (the drawn diameter scales with the matrix's X column); any other shape by
// its sampled outline. None when there is no such shape or its outline is empty.
std::optional<ShapeDims> shapeDims(const Project& project, const std::string& id);

// Sets one dimension by key: "x", "y", "cx", "cy" move the shape; "d" and "r" set a circle's drawn
// diameter (radius doubled) keeping its centre; "w" and "h" set a circle's diameter, or stretch a
// polyline, moving the vertices beyond the middle of its extent so that the left (bottom) edge stays
// and corner arcs keep their radii. Every check precedes the first change; throws CAMError.
void setShapeDimension(Project& project, const std::string& id, const std::string& key, double value);

}  // namespace qv
