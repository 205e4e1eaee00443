// Loose open pieces whose ends touch, joined into contours chain by chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "document/V.h"

namespace qv {

class Project;

// Among the objects with the ids, joins every unbranched chain of open polyline pieces on one layer
// whose ends meet on the tolerance grid (mm) into one contour with the sketch join; a chain where three
// or more ends meet is left alone and a chain the join refuses stays as it was. All joins are written
// in one change with one reload. Returns the number of contours formed; never throws a refusal.
int joinTouchingPieces(Project& project, const std::set<std::string>& ids, double tolerance = 0.001);

// A point on the joining grid: its coordinates over the tolerance, rounded half away from zero.
struct GridKey {
    long long x, y;
    bool operator==(const GridKey&) const = default;
};
// None when the coordinates are not finite or the rounded values do not fit a 64-bit integer.
std::optional<GridKey> gridKey(const V& p, double tolerance);

// An open piece of one layer: its id and the grid keys of its start and end.
struct TouchingPiece {
    std::string id;
    GridKey start, end;
};
// The chains of two or more pieces whose ends meet two by two (none where three or more ends meet), as
// indexes into pieces; chains are started from the pieces in ascending text order of their ids.
std::vector<std::vector<size_t>> touchingChains(const std::vector<TouchingPiece>& pieces);

// The same chains on flat data: keys[2i] and keys[2i + 1] are the start and end of piece i, and `order`
// lists the pieces in the order chains are started from (empty: in index order). Chain c is
// pieces[offsets[c], offsets[c + 1]). Which pieces make a chain does not depend on the order.
struct TouchingChains {
    std::vector<std::uint32_t> pieces;
    std::vector<std::uint32_t> offsets{0};
};
TouchingChains touchingChains(std::span<const GridKey> keys, std::span<const std::uint32_t> order);

// The order of decimal ids (positive, without leading zeros) as their texts sort, from their values.
std::vector<std::uint32_t> idTextOrder(std::span<const long long> ids);

}  // namespace qv
