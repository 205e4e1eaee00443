// The distance of two lowest levels: each piece of one level is covered by the pieces of the other within
// the largest distance found so far, and where it is not, the nearest piece (from a tree of bounding boxes)
// raises that distance or joins the cover.
#include "interchange/NCLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "platform/CAMError.h"

namespace qv::RoundTrip {

namespace {

constexpr double levelTurn = 2 * std::numbers::pi;

// The length of (x, y); coordinates stay within 10,000,000 mm, so their squares never overflow.
double norm(double x, double y) { return std::sqrt(x * x + y * y); }

struct LevelPoint {
    double x, y;
};

// An axis-aligned box in mm, lower and upper corners.
struct LevelBox {
    double x0, y0, x1, y1;

    void add(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const LevelBox& b) { add(b.x0, b.y0), add(b.x1, b.y1); }
    // The squared distance from a point to the box; 0 inside.
    double distance2(double x, double y) const {
        const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
        return dx * dx + dy * dy;
    }
    bool meets(const LevelBox& b, double margin) const {
        return x0 - margin <= b.x1 && b.x0 <= x1 + margin && y0 - margin <= b.y1 && b.y0 <= y1 + margin;
    }
};

bool wholeCircle(const LevelPiece& q) { return std::fabs(q.sweep) >= levelTurn * (1 - 1e-15); }

// How far an angle lies past the arc's start in its direction of turn, in [0, 2π).
double turnedFromStart(const LevelPiece& q, double angle) {
    double d = std::fmod(q.sweep >= 0 ? angle - q.a0 : q.a0 - angle, levelTurn);
    if (d < 0) d += levelTurn;
    return d;
}

// The point of a piece at parameter t: 0 its start, 1 its end, an arc's angle growing evenly between.
LevelPoint pointAt(const LevelPiece& p, double t) {
    if (t <= 0) return {p.x0, p.y0};
    if (t >= 1) return {p.x1, p.y1};
    if (!p.arc) return {p.x0 + (p.x1 - p.x0) * t, p.y0 + (p.y1 - p.y0) * t};
    const double a = p.a0 + p.sweep * t;
    return {p.cx + p.r * std::cos(a), p.cy + p.r * std::sin(a)};
}

double pieceLength(const LevelPiece& p) {
    return p.arc ? p.r * std::fabs(p.sweep) : norm(p.x1 - p.x0, p.y1 - p.y0);
}

// The box of the part of a piece between parameters t0 and t1; an arc's box holds the quarter points of
// its circle that the part passes.
LevelBox boxOf(const LevelPiece& p, double t0, double t1) {
    const LevelPoint a = pointAt(p, t0), b = pointAt(p, t1);
    LevelBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!p.arc) return box;
    const double start = p.a0 + p.sweep * t0, end = p.a0 + p.sweep * t1;
    const double quarter = std::numbers::pi / 2;
    const double first = std::ceil(std::min(start, end) / quarter), last = std::floor(std::max(start, end) / quarter);
    for (double k = first; k <= last; ++k) {
        const long long index = static_cast<long long>(k) % 4;
        switch (index < 0 ? index + 4 : index) {
            case 0: box.add(p.cx + p.r, p.cy); break;
            case 1: box.add(p.cx, p.cy + p.r); break;
            case 2: box.add(p.cx - p.r, p.cy); break;
            default: box.add(p.cx, p.cy - p.r); break;
        }
    }
    return box;
}

// The parameter of an arc's point at the angle, when the arc passes it within (t0, t1).
void addAngle(const LevelPiece& p, double angle, double t0, double t1, std::vector<double>& out) {
    const double t = turnedFromStart(p, angle) / std::fabs(p.sweep);
    if (t > t0 && t < t1) out.push_back(t);
}

// The parameters within (t0, t1) where a piece crosses the line through (px, py) along (dx, dy).
void lineCrossings(const LevelPiece& p, double px, double py, double dx, double dy, double t0, double t1,
                   std::vector<double>& out) {
    if (!p.arc) {
        const double ux = p.x1 - p.x0, uy = p.y1 - p.y0;
        const double denominator = ux * dy - uy * dx;
        if (denominator == 0) return;
        const double t = ((px - p.x0) * dy - (py - p.y0) * dx) / denominator;
        if (t > t0 && t < t1) out.push_back(t);
        return;
    }
    const double length = norm(dx, dy);
    if (length == 0) return;
    const double nx = -dy / length, ny = dx / length;
    const double c = -(nx * (p.cx - px) + ny * (p.cy - py)) / p.r;
    if (!(std::fabs(c) <= 1)) return;
    const double phi = std::atan2(ny, nx), spread = std::acos(c);
    addAngle(p, phi + spread, t0, t1, out);
    addAngle(p, phi - spread, t0, t1, out);
}

// The parameters within (t0, t1) where a piece crosses the circle round (cx, cy) with radius R.
void circleCrossings(const LevelPiece& p, double cx, double cy, double R, double t0, double t1,
                     std::vector<double>& out) {
    if (!p.arc) {
        const double ux = p.x1 - p.x0, uy = p.y1 - p.y0, fx = p.x0 - cx, fy = p.y0 - cy;
        const double a = ux * ux + uy * uy, b = fx * ux + fy * uy, c = fx * fx + fy * fy - R * R;
        if (a == 0) return;
        const double discriminant = b * b - a * c;
        if (discriminant < 0) return;
        const double root = std::sqrt(discriminant);
        for (const double t : {(-b - root) / a, (-b + root) / a})
            if (t > t0 && t < t1) out.push_back(t);
        return;
    }
    const double gx = p.cx - cx, gy = p.cy - cy, D = norm(gx, gy);
    if (D == 0) return;
    const double c = (R * R - D * D - p.r * p.r) / (2 * p.r * D);
    if (!(std::fabs(c) <= 1)) return;
    const double psi = std::atan2(gy, gx), spread = std::acos(c);
    addAngle(p, psi + spread, t0, t1, out);
    addAngle(p, psi - spread, t0, t1, out);
}

// Every parameter within (t0, t1) where a piece may pass from inside to outside the points within delta
// of q: the crossings with the circles round q's ends and with the lines or circles that bound its band.
void boundaryCrossings(const LevelPiece& p, double t0, double t1, const LevelPiece& q, double delta,
                       std::vector<double>& out) {
    circleCrossings(p, q.x0, q.y0, delta, t0, t1, out);
    if (q.x1 != q.x0 || q.y1 != q.y0) circleCrossings(p, q.x1, q.y1, delta, t0, t1, out);
    if (q.arc) {
        circleCrossings(p, q.cx, q.cy, q.r + delta, t0, t1, out);
        if (q.r > delta) circleCrossings(p, q.cx, q.cy, q.r - delta, t0, t1, out);
        return;
    }
    const double dx = q.x1 - q.x0, dy = q.y1 - q.y0, length = norm(dx, dy);
    if (length == 0) return;
    const double nx = -dy / length * delta, ny = dx / length * delta;
    lineCrossings(p, q.x0 + nx, q.y0 + ny, dx, dy, t0, t1, out);
    lineCrossings(p, q.x0 - nx, q.y0 - ny, dx, dy, t0, t1, out);
}

using Interval = std::pair<double, double>;

// A tree of bounding boxes over the pieces of one level, for the nearest piece to a point. A long piece is
// entered as several parts, each with its own box, so that a point among many long pieces crossing one
// small area lies in the boxes of the few that pass near it, not of every piece whose box spans it.
class LevelTree {
public:
    explicit LevelTree(const std::vector<LevelPiece>& pieces) : pieces_(pieces) {
        QV_ASSERT(!pieces.empty() && pieces.size() < (std::uint64_t{1} << 29));
        const double limit = partArea(pieces);
        std::vector<LevelBox> boxes;
        boxes.reserve(pieces.size()), entries_.reserve(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            const size_t parts = partCount(pieces[i], limit);
            for (size_t k = 0; k < parts; ++k) {
                boxes.push_back(boxOf(pieces[i], static_cast<double>(k) / parts, static_cast<double>(k + 1) / parts));
                entries_.push_back(static_cast<std::uint32_t>(i));
            }
        }
        order_.resize(entries_.size());
        for (size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<std::uint32_t>(k);
        nodes_.reserve(entries_.size() / 2 + 1);
        build(boxes, 0, static_cast<std::uint32_t>(entries_.size()));
    }

    const LevelPiece& piece(size_t i) const { return pieces_[i]; }
    size_t size() const { return pieces_.size(); }

    // The piece nearest to (x, y) and its distance; the search starts from the distance of hint, and stops
    // at the first piece within enough (0: the very nearest).
    std::pair<size_t, double> nearest(double x, double y, size_t hint, double enough = 0) const {
        size_t best = hint;
        double bestDistance = pieceDistance(pieces_[hint], x, y);
        std::uint32_t stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (node.box.distance2(x, y) >= bestDistance * bestDistance) continue;
            if (node.count > 0) {
                for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
                    // The whole piece is measured: its distance is a true one, and where its nearest point
                    // lies in another part, that part's box is no farther than this distance.
                    const std::uint32_t i = entries_[order_[k]];
                    const double d = pieceDistance(pieces_[i], x, y);
                    if (d < bestDistance) bestDistance = d, best = i;
                }
                if (bestDistance <= enough) break;
                continue;
            }
            const double left = nodes_[node.first].box.distance2(x, y), right = nodes_[node.second].box.distance2(x, y);
            QV_ASSERT(top + 2 <= 128);
            // The nearer child is searched first: it is pushed last.
            stack[top++] = left < right ? node.second : node.first;
            stack[top++] = left < right ? node.first : node.second;
        }
        return {best, bestDistance};
    }

private:
    static double area(const LevelBox& box) { return (box.x1 - box.x0) * (box.y1 - box.y0); }

    // How many parts a piece enters the tree as: enough that each part's box covers about limit mm² at
    // most (a part's box shrinks with the square of its length).
    static size_t partCount(const LevelPiece& p, double limit) {
        const double whole = area(boxOf(p, 0, 1));
        if (!(whole > limit)) return 1;
        return static_cast<size_t>(std::ceil(std::sqrt(whole / limit)));
    }

    // mm²: the largest box of a part: 64 times the area each piece would have if the pieces were spread
    // evenly over the level's box, raised until the parts number at most the pieces and
    // max(pieces / 2, 250,000) more. 0 (a level without area): every piece whole.
    static double partArea(const std::vector<LevelPiece>& pieces) {
        LevelBox box = boxOf(pieces[0], 0, 1);
        for (const LevelPiece& p : pieces) box.add(boxOf(p, 0, 1));
        const double count = static_cast<double>(pieces.size());
        double limit = 64 * area(box) / count;
        if (!(limit > 0)) return 0;
        const double budget = count + std::max(count / 2, 250000.0);
        for (;;) {
            double parts = 0;
            for (const LevelPiece& p : pieces) parts += static_cast<double>(partCount(p, limit));
            if (parts <= budget) return limit;
            limit *= 4;
        }
    }

    // A leaf holds count > 0 parts from order_[first]; an inner node (count 0) has the children first and
    // second.
    struct Node {
        LevelBox box{};
        std::uint32_t first = 0, count = 0, second = 0;
    };

    // Builds the node of the parts order_[begin, end) and returns its index. Halves are split at the median
    // of the box centres along the wider spread, so the depth stays near log2 of the count.
    std::uint32_t build(const std::vector<LevelBox>& boxes, std::uint32_t begin, std::uint32_t end) {
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({});
        LevelBox box = boxes[order_[begin]], spread{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (std::uint32_t k = begin; k < end; ++k) {
            box.add(boxes[order_[k]]);
            const LevelBox& b = boxes[order_[k]];
            spread.add(b.x0 + b.x1, b.y0 + b.y1);  // twice the centre: only the order counts
        }
        nodes_[index].box = box;
        if (end - begin <= 4) {
            nodes_[index].first = begin, nodes_[index].count = end - begin;
            return index;
        }
        const bool alongX = spread.x1 - spread.x0 >= spread.y1 - spread.y0;
        const std::uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                         [&boxes, alongX](std::uint32_t i, std::uint32_t j) {
                             return alongX ? boxes[i].x0 + boxes[i].x1 < boxes[j].x0 + boxes[j].x1
                                           : boxes[i].y0 + boxes[i].y1 < boxes[j].y0 + boxes[j].y1;
                         });
        const std::uint32_t first = build(boxes, begin, middle);
        const std::uint32_t second = build(boxes, middle, end);
        nodes_[index].first = first, nodes_[index].second = second;
        return index;
    }

    const std::vector<LevelPiece>& pieces_;
    std::vector<std::uint32_t> entries_;  // the piece of each part
    std::vector<std::uint32_t> order_;    // parts in the order of the tree's leaves
    std::vector<Node> nodes_;
};

// The largest distance from the pieces of one level to the nearest point of another, raised from a
// lower bound: every part of every piece is shown to lie within that distance (plus levelPrecision) of
// the other level, and the distance is only ever raised to the distance of a real point.
class Coverage {
public:
    Coverage(const std::vector<LevelPiece>& from, const LevelTree& to, double lowerBound)
        : from_(from), to_(to), reached_(lowerBound) {}

    double run() {
        for (const LevelPiece& piece : from_) {
            std::vector<size_t> candidates = recent_;
            if (candidates.empty()) {
                const LevelPoint middle = pointAt(piece, 0.5);
                candidates.push_back(to_.nearest(middle.x, middle.y, 0).first);
            }
            cover(piece, 0, 1, std::move(candidates), 0);
        }
        return reached_;
    }

private:
    // Shows the part of p between t0 and t1 to lie within the distance reached of the other level, raising
    // that distance where it does not; candidates: pieces of the other level that may cover it.
    void cover(const LevelPiece& p, double t0, double t1, std::vector<size_t> candidates, int depth) {
        const double length = pieceLength(p) * (t1 - t0);
        // A part too short to matter is measured at its middle: the distance stays that of a real point, and
        // falls short of the part's largest by at most half its length.
        if (depth >= 64 || length <= 1e-9) {
            const LevelPoint middle = pointAt(p, (t0 + t1) / 2);
            // A piece within the distance reached leaves it as it is: the search stops at the first.
            for (const size_t j : candidates)
                if (pieceDistance(to_.piece(j), middle.x, middle.y) <= reached_) return;
            reached_ = std::max(reached_, to_.nearest(middle.x, middle.y, candidates.front(), reached_).second);
            return;
        }
        for (int round = 0;; ++round) {
            const double delta = reached_ + levelPrecision;
            std::vector<Interval> gaps = uncovered(p, t0, t1, candidates, delta);
            if (gaps.empty()) return;
            if (candidates.size() > 32 || round > 48) {
                // Many candidates or many rounds: the halves are covered apart, each with the candidates
                // that may reach it, when that leaves fewer for one of them or the rounds ran long.
                const double middle = (t0 + t1) / 2;
                std::vector<size_t> near[2];
                for (int h = 0; h < 2; ++h) {
                    const LevelBox half = h == 0 ? boxOf(p, t0, middle) : boxOf(p, middle, t1);
                    for (const size_t j : candidates)
                        if (half.meets(boxOf(to_.piece(j), 0, 1), delta)) near[h].push_back(j);
                    if (near[h].empty()) near[h].push_back(candidates.front());
                }
                if (round > 48 || near[0].size() < candidates.size() || near[1].size() < candidates.size()) {
                    cover(p, t0, middle, std::move(near[0]), depth + 1);
                    cover(p, middle, t1, std::move(near[1]), depth + 1);
                    return;
                }
            }
            auto add = [&candidates](size_t j) {
                if (std::find(candidates.begin(), candidates.end(), j) != candidates.end()) return false;
                candidates.push_back(j);
                return true;
            };
            // A path usually goes on in the next piece of the other level: the neighbours of the pieces that
            // reach a gap's edge are tried before the nearest piece is searched for.
            bool progress = false;
            for (size_t g = 0; g < gaps.size() && g < 4; ++g)
                for (const Covered& part : covered_)
                    if (part.end == gaps[g].first || part.start == gaps[g].second) {
                        if (part.piece + 1 < to_.size()) progress = add(part.piece + 1) || progress;
                        if (part.piece > 0) progress = add(part.piece - 1) || progress;
                    }
            if (progress) continue;
            for (size_t g = 0; g < gaps.size() && g < 4; ++g) {
                const double probes[3] = {(gaps[g].first + gaps[g].second) / 2, gaps[g].first == t0 ? t0 : -1,
                                          gaps[g].second == t1 ? t1 : -1};
                for (const double s : probes) {
                    if (s < 0) continue;
                    const LevelPoint at = pointAt(p, s);
                    // A piece within half of delta covers the probe and its neighbourhood; beyond delta the
                    // distance must be the nearest piece's.
                    const auto [nearest, d] = to_.nearest(at.x, at.y, candidates.front(), delta / 2);
                    if (d > delta) reached_ = d, progress = true;
                    progress = add(nearest) || progress;
                }
            }
            if (progress) continue;
            // The probes lie within delta of pieces already tried: a crossing was lost to rounding. The
            // gaps are taken apart until they are too short to matter.
            for (const Interval& gap : gaps) cover(p, gap.first, gap.second, candidates, depth + 1);
            return;
        }
    }

    // The parts of p between t0 and t1 that no candidate holds within delta, in order; the parts each
    // holds are left in covered_. The candidates that cover the longest parts, and the pieces that follow
    // them, are kept for the next piece.
    std::vector<Interval> uncovered(const LevelPiece& p, double t0, double t1, const std::vector<size_t>& candidates,
                                    double delta) {
        const LevelBox box = boxOf(p, t0, t1);
        covered_.clear();
        std::pair<double, size_t> best[3] = {{0, SIZE_MAX}, {0, SIZE_MAX}, {0, SIZE_MAX}};
        for (const size_t j : candidates) {
            const LevelPiece& q = to_.piece(j);
            if (!box.meets(boxOf(q, 0, 1), delta)) continue;
            const size_t before = covered_.size();
            coveredBy(p, t0, t1, q, j, delta);
            double share = 0;
            for (size_t k = before; k < covered_.size(); ++k) share += covered_[k].end - covered_[k].start;
            if (share > best[2].first) best[2] = {share, j};
            if (best[2].first > best[1].first) std::swap(best[1], best[2]);
            if (best[1].first > best[0].first) std::swap(best[0], best[1]);
        }
        std::sort(covered_.begin(), covered_.end(),
                  [](const Covered& a, const Covered& b) { return a.start < b.start || (a.start == b.start && a.end < b.end); });
        std::vector<Interval> gaps;
        double reach = t0;
        for (const Covered& part : covered_) {
            if (part.start > reach) gaps.emplace_back(reach, part.start);
            reach = std::max(reach, part.end);
        }
        if (reach < t1) gaps.emplace_back(reach, t1);
        if (gaps.empty()) {
            recent_.clear();
            for (const auto& [share, j] : best) {
                if (j == SIZE_MAX) continue;
                for (const size_t k : {j, j + 1})
                    if (k < to_.size() && std::find(recent_.begin(), recent_.end(), k) == recent_.end()) recent_.push_back(k);
            }
        }
        return gaps;
    }

    // Adds the parts of p between t0 and t1 that lie within delta of q (piece j) to covered_.
    void coveredBy(const LevelPiece& p, double t0, double t1, const LevelPiece& q, size_t j, double delta) {
        // Two segments: the distance to a segment is convex along a segment, so both ends within delta
        // hold the whole part.
        if (!p.arc && !q.arc) {
            const LevelPoint a = pointAt(p, t0), b = pointAt(p, t1);
            if (pieceDistance(q, a.x, a.y) <= delta && pieceDistance(q, b.x, b.y) <= delta) {
                covered_.push_back({t0, t1, j});
                return;
            }
        }
        crossings_.clear();
        crossings_.push_back(t0);
        crossings_.push_back(t1);
        boundaryCrossings(p, t0, t1, q, delta, crossings_);
        std::sort(crossings_.begin(), crossings_.end());
        for (size_t k = 0; k + 1 < crossings_.size(); ++k) {
            const double s = crossings_[k], e = crossings_[k + 1];
            if (!(e > s)) continue;
            const LevelPoint m = pointAt(p, (s + e) / 2);
            if (pieceDistance(q, m.x, m.y) > delta) continue;
            covered_.push_back({s, e, j});
        }
    }

    const std::vector<LevelPiece>& from_;
    const LevelTree& to_;
    double reached_;
    std::vector<size_t> recent_;
    // A part of the piece being covered, from start to end, that the other level's piece holds.
    struct Covered {
        double start, end;
        size_t piece;
    };
    std::vector<Covered> covered_;
    std::vector<double> crossings_;
};

}  // namespace

LevelPiece LevelPiece::segment(double x0, double y0, double x1, double y1) {
    LevelPiece piece;
    piece.x0 = x0, piece.y0 = y0, piece.x1 = x1, piece.y1 = y1;
    return piece;
}

LevelPiece LevelPiece::circular(double cx, double cy, double r, double a0, double sweep) {
    QV_ASSERT(r > 0 && sweep != 0 && std::fabs(sweep) <= levelTurn * (1 + 1e-12));
    LevelPiece piece;
    piece.arc = true;
    piece.cx = cx, piece.cy = cy, piece.r = r, piece.a0 = a0, piece.sweep = std::clamp(sweep, -levelTurn, levelTurn);
    piece.x0 = cx + r * std::cos(a0), piece.y0 = cy + r * std::sin(a0);
    piece.x1 = cx + r * std::cos(a0 + piece.sweep), piece.y1 = cy + r * std::sin(a0 + piece.sweep);
    return piece;
}

double pieceDistance(const LevelPiece& q, double x, double y) {
    if (!q.arc) {
        const double dx = q.x1 - q.x0, dy = q.y1 - q.y0, length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((x - q.x0) * dx + (y - q.y0) * dy) / length2, 0.0, 1.0) : 0.0;
        return norm(x - (q.x0 + dx * t), y - (q.y0 + dy * t));
    }
    const double dx = x - q.cx, dy = y - q.cy, rho = norm(dx, dy);
    // A point whose direction from the centre the arc passes is nearest to the arc there; any other point
    // is nearest to one of its ends. Every point of the circle lies at r from its centre.
    if (rho == 0 || wholeCircle(q) || turnedFromStart(q, std::atan2(dy, dx)) <= std::fabs(q.sweep)) return std::fabs(rho - q.r);
    return std::min(norm(x - q.x0, y - q.y0), norm(x - q.x1, y - q.y1));
}

double levelDistance(const std::vector<LevelPiece>& a, const std::vector<LevelPiece>& b) {
    QV_ASSERT(!a.empty() && !b.empty());
    double reached = 0;
    {
        const LevelTree tree(b);
        reached = Coverage(a, tree, reached).run();
    }
    const LevelTree tree(a);
    return Coverage(b, tree, reached).run();
}

}  // namespace qv::RoundTrip
