// Object matrices (16 numbers, column-major 4x4) and the expansion of bulge arcs into points.
#pragma once

#include <libxml/tree.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"

namespace qv {

using Matrix = std::array<double, 16>;

// 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1.
extern const Matrix identity;

// The matrix of an object element: its child mat's attribute m, "Identity" (exact) or 16 finite numbers
// separated by Unicode white space; a missing mat or m is the identity; anything else gives nothing.
std::optional<Matrix> matrix(const xmlNode* object);

// Reads "Identity" or 16 white-space separated finite numbers.
std::optional<Matrix> parseMatrix(std::string_view text);

// Elements 3, 7 and 11 are 0 and element 15 is 1 (exact comparisons).
bool isAffine(const Matrix& m);

// The 16 numbers in the document's number form (number(): a move typed as 66.04 stores 66.04, never the
// sum's binary tail), joined by single spaces.
std::string matrixText(const Matrix& m);

// Writes the matrix into the object's first mat child (appended when missing) as its m attribute.
void setMatrix(xmlNode* object, const Matrix& m);

// Applies the affine part of the matrix (elements 3, 7, 11 and 15 unused); the result has no bulge.
V transform(const V& p, const Matrix& m);

// The 4x4 column-major product a·b: b applied first, then a.
Matrix multiplied(const Matrix& a, const Matrix& b);
// The matrix that moves by dx, dy (mm).
Matrix translation(double dx, double dy);
// The matrix that scales (a negative scale mirrors), then turns counter-clockwise by degrees, about the
// pivot.
Matrix turnAndScale(V pivot, double degrees, double scaleX, double scaleY);

// The points of the bulge segment from a to b (a's bulge), chord error 0.01 mm, at most 10,001 points
// (maxSegments + 1 when that is smaller, never fewer than 3). A straight or degenerate segment gives
// exactly [a, b] as passed in.
std::vector<V> arcPoints(const V& a, const V& b, int maxSegments = 10000);
// The centre (z 0) of the arc from a to b that a's non-zero bulge describes.
V bulgeCentre(const V& a, const V& b);

// The arc from a to b that a's non-zero bulge describes: centre (z 0), radius (mm), the angle of a seen
// from the centre and the signed sweep 4·atan(bulge) (radians, positive counter-clockwise). Values are
// not finite for an arc too large for doubles.
struct BulgeArc {
    V centre;
    double radius = 0;
    double start = 0;
    double sweep = 0;
    // The point at angle start + sweep·t, z 0.
    V at(double t) const;
};
BulgeArc bulgeArc(const V& a, const V& b);

}  // namespace qv
