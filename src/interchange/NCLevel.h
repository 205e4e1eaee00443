// The lowest level of a G-code program as plane geometry (segments and circular arcs), and the distance
// of two such levels measured between the pieces themselves.
#pragma once

#include <cstddef>
#include <vector>

namespace qv::RoundTrip {

// One piece of a lowest level in the XY plane, in mm: a segment from (x0, y0) to (x1, y1) (a point when the
// two meet), or an arc of the circle round (cx, cy) with radius r > 0 that starts at angle a0 and turns by
// sweep (radians, counter-clockwise positive, 0 < |sweep| ≤ 2π); an arc's ends are (x0, y0) and (x1, y1).
struct LevelPiece {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;
    bool arc = false;

    static LevelPiece segment(double x0, double y0, double x1, double y1);
    static LevelPiece circular(double cx, double cy, double r, double a0, double sweep);
};

// mm: a measured distance of two levels lies at most this far below the true distance of their pieces,
// and never above it.
inline constexpr double levelPrecision = 1e-6;

// The distance from the point (x, y) to the nearest point of the piece, in mm.
double pieceDistance(const LevelPiece& piece, double x, double y);

// The distance of two levels: the largest distance from a point of either to the nearest point of the
// other (their Hausdorff distance), within levelPrecision. Both lists hold at least one piece.
double levelDistance(const std::vector<LevelPiece>& a, const std::vector<LevelPiece>& b);

}  // namespace qv::RoundTrip
