// The sketch solver: a damped Gauss–Newton iteration with minimum-norm weighted steps over the vertex
// coordinates and arc bulges of one contour.
#include "constraints/SketchSolver.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "constraints/ConstraintEdits.h"
#include "constraints/SketchKeys.h"
#include "sketch/TrialCopy.h"
#include "document/ConstraintKeys.h"
#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"

namespace qv {

namespace {

// Moves the vertices and arc bulges of one contour until its constraints and dimensions hold.
// solveSketch reads the polyline view into a SketchState, turns keys, smooth joints and a drag
// into Req rows, and lets iterate drive their residuals towards zero before roundSolution and the
// write back. Angular residuals are multiplied by the sketch size S, so one tolerance relative to
// S serves lengths and angles alike. brokenConstraint measures the same rows without solving,
// while dragConstrained and previewDrag solve on a separate project, so a refused drag leaves the
// caller's project as it was.
enum class ReqKind { hor, ver, par, perp, eq, tanStart, tanEnd, atX, atY, len, dx, dy, angle, radius };

// One requirement: segments or a vertex in i and j, a target length (local units) or angle (radians).
struct Req {
    ReqKind kind;
    long long i = 0;
    long long j = 0;
    // Left at 0 and not read for relations such as hor, par or tanStart, whose residual is
    // measured against zero.
    double target = 0;
};

struct Vec2 {
    double x = 0;
    double y = 0;
};

double cross2(Vec2 p, Vec2 q) { return p.x * q.y - p.y * q.x; }
double norm2(Vec2 p) { return std::hypot(p.x, p.y); }
// A vector shorter than 1e-15 becomes the zero vector, so a collapsed segment yields a zero cross
// or dot product instead of NaN. Such a row then looks satisfied, and it is the length check in
// roundSolution that refuses the collapse.
Vec2 unit(Vec2 p) {
    const double l = norm2(p);
    return l < 1e-15 ? Vec2{} : Vec2{p.x / l, p.y / l};
}
Vec2 rotate(Vec2 p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
// The cross product of the unit vectors, times f.
double cr(Vec2 p, Vec2 q, double f) { return cross2(unit(p), unit(q)) * f; }

// The unknowns form one flat list: x and y of each vertex in turn, then one bulge per entry of
// arcs. With 4 vertices and arcs {2}, variables 4 and 5 are the x and y of vertex 2, and variable
// 8 is its bulge. variable, setVariable, sparsity and variableWeights rely on this order.
struct SketchState {
    std::vector<V> v;
    bool closed = false;
    std::vector<size_t> arcs;

    long long n() const { return static_cast<long long>(v.size()); }
    // Segment s runs from vertex s to the next one, so an open contour has one segment fewer than
    // vertices, while a closed one also has the segment from the last vertex back to the first.
    long long segments() const { return closed ? n() : n() - 1; }
    bool isVertex(long long i) const { return i >= 0 && i < n(); }
    bool isSegment(long long i) const { return i >= 0 && i < segments(); }
    // C++ keeps the sign of the dividend in %, hence the added n(): with 4 vertices, -1 becomes 3
    // and 4 becomes 0. The contour must have at least one vertex.
    size_t mod(long long i) const { return static_cast<size_t>(((i % n()) + n()) % n()); }
    const V& a(long long s) const { return v[mod(s)]; }
    const V& b(long long s) const { return v[mod(s + 1)]; }
    Vec2 chord(long long s) const { return {b(s).x - a(s).x, b(s).y - a(s).y}; }
    double radius(long long s) const {
        // A bulge is the tangent of a quarter of the arc's sweep, so 2 * atan(bulge) is half the
        // sweep, and the chord equals 2 * radius * sin(half sweep). A bulge of 1 over a chord of
        // 10 gives a sine of 1 and a radius of 5.
        const double sine = std::fabs(std::sin(2 * std::atan(a(s).bulge)));
        // A straight segment has no finite radius; the huge constant stands in for it and avoids a
        // division by zero.
        if (sine < 1e-12) return 1e12;
        return norm2(chord(s)) / (2 * sine);
    }
    // The tangent at either end of an arc is its chord turned by half the sweep, backwards at the
    // start and forwards at the end. The result keeps the chord's length; cr normalises it before
    // comparing directions. For a zero bulge both tangents are the chord itself.
    Vec2 startTangent(long long s) const { return rotate(chord(s), -2 * std::atan(a(s).bulge)); }
    Vec2 endTangent(long long s) const { return rotate(chord(s), 2 * std::atan(a(s).bulge)); }
    double interiorAngle(long long k) const {
        const V& c = v[mod(k)];
        const Vec2 p{v[mod(k - 1)].x - c.x, v[mod(k - 1)].y - c.y};
        const Vec2 q{v[mod(k + 1)].x - c.x, v[mod(k + 1)].y - c.y};
        // The absolute cross product keeps the angle between 0 and pi whichever way the contour
        // turns, so a reflex corner of 270 degrees reads as 90. atan2 also stays accurate near 0
        // and pi, where acos would lose digits.
        return std::atan2(std::fabs(cross2(p, q)), p.x * q.x + p.y * q.y);
    }

    size_t variableCount() const { return 2 * v.size() + arcs.size(); }
    double variable(size_t j) const {
        if (j < 2 * v.size()) return j % 2 == 0 ? v[j / 2].x : v[j / 2].y;
        return v[arcs[j - 2 * v.size()]].bulge;
    }
    void setVariable(size_t j, double value) {
        if (j < 2 * v.size()) {
            (j % 2 == 0 ? v[j / 2].x : v[j / 2].y) = value;
        } else {
            v[arcs[j - 2 * v.size()]].bulge = value;
        }
    }
    void set(const std::vector<double>& vars) {
        for (size_t j = 0; j < vars.size(); ++j) setVariable(j, vars[j]);
    }

    // Zero means that the requirement holds. S turns sines, cosines and radians into lengths, so
    // that they weigh in with distances: at S = 200 an error of 0.001 rad counts as 0.2 units.
    double residual(const Req& r, double S) const {
        switch (r.kind) {
        case ReqKind::hor: return b(r.i).y - a(r.i).y;
        case ReqKind::ver: return b(r.i).x - a(r.i).x;
        // The cross product of the unit chords is the sine of the angle between them, so opposite
        // directions count as parallel too.
        case ReqKind::par: return cr(chord(r.i), chord(r.j), S);
        case ReqKind::perp: {
            const Vec2 p = unit(chord(r.i)), q = unit(chord(r.j));
            return (p.x * q.x + p.y * q.y) * S;
        }
        case ReqKind::eq:
            // Two arcs are equal when their radii match; as soon as one of the pair is straight,
            // the chord lengths are compared instead.
            if (std::fabs(a(r.i).bulge) > 1e-12 && std::fabs(a(r.j).bulge) > 1e-12) return radius(r.i) - radius(r.j);
            return norm2(chord(r.i)) - norm2(chord(r.j));
        case ReqKind::tanStart: return cr(endTangent(r.i - 1), startTangent(r.i), S);
        case ReqKind::tanEnd: return cr(endTangent(r.i), startTangent(r.i + 1), S);
        case ReqKind::atX: return v[static_cast<size_t>(r.i)].x - r.target;
        case ReqKind::atY: return v[static_cast<size_t>(r.i)].y - r.target;
        case ReqKind::len: return norm2(chord(r.i)) - r.target;
        // The target is an unsigned distance, so a segment drawn right to left can meet it without
        // being turned round. dy works the same way.
        case ReqKind::dx: return std::fabs(b(r.i).x - a(r.i).x) - r.target;
        case ReqKind::dy: return std::fabs(b(r.i).y - a(r.i).y) - r.target;
        case ReqKind::angle: return (interiorAngle(r.i) - r.target) * S;
        case ReqKind::radius: return radius(r.i) - r.target;
        }
        return 0;
    }
    void residuals(const std::vector<Req>& reqs, double S, std::vector<double>& out) const {
        out.resize(reqs.size());
        for (size_t k = 0; k < reqs.size(); ++k) out[k] = residual(reqs[k], S);
    }
};

double maxAbs(const std::vector<double>& r) {
    double m = 0;
    for (double x : r) {
        // std::max(m, NaN) returns m and would hide the failure, so NaN is returned explicitly.
        // Callers compare with <=, which is false for NaN, and so treat it as not solved.
        if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
        m = std::max(m, std::fabs(x));
    }
    return m;
}

double sumSquares(const std::vector<double>& r) {
    double s = 0;
    for (double x : r) s += x * x;
    return s;
}

// Solves (A + lambda I) y = rhs by Gaussian elimination with partial pivoting (first largest pivot on
// ties); false for a pivot not above 1e-300 or a non-finite result.
bool solveLinear(std::vector<double> A, size_t m, double lambda, std::vector<double> rhs, std::vector<double>& y) {
    // The damping on the diagonal lets the elimination succeed when rows repeat or depend on each
    // other, for example when the same tangent joint is required twice. A and rhs are taken by
    // value, so iterate can try again with a larger lambda on unchanged input.
    for (size_t k = 0; k < m; ++k) A[k * m + k] += lambda;
    for (size_t col = 0; col < m; ++col) {
        size_t pivot = col;
        double best = std::fabs(A[col * m + col]);
        for (size_t row = col + 1; row < m; ++row) {
            const double value = std::fabs(A[row * m + col]);
            if (value > best) {
                best = value;
                pivot = row;
            }
        }
        // Written as a negated comparison so that a NaN pivot is refused along with one that is
        // too small.
        if (!(best > 1e-300)) return false;
        if (pivot != col) {
            for (size_t c = 0; c < m; ++c) std::swap(A[pivot * m + c], A[col * m + c]);
            std::swap(rhs[pivot], rhs[col]);
        }
        const double diagonal = A[col * m + col];
        for (size_t row = col + 1; row < m; ++row) {
            const double factor = A[row * m + col] / diagonal;
            if (factor == 0) continue;
            double* target = &A[row * m];
            const double* source = &A[col * m];
            for (size_t c = col; c < m; ++c) target[c] -= factor * source[c];
            rhs[row] -= factor * rhs[col];
        }
    }
    y.assign(m, 0);
    // Back substitution from the last row up; testing before the decrement lets the unsigned k
    // reach 0 without wrapping round.
    for (size_t k = m; k-- > 0;) {
        double s = rhs[k];
        for (size_t c = k + 1; c < m; ++c) s -= A[k * m + c] * y[c];
        y[k] = s / A[k * m + k];
        if (!std::isfinite(y[k])) return false;
    }
    return true;
}

// Which variables each requirement reads and which requirements read each variable, both ascending. A
// requirement reads at most the ends and bulges of the segments it names (of the two around a vertex for an
// angle or a tangent joint); every other entry of its Jacobian row is exactly zero.
struct Sparsity {
    std::vector<std::vector<size_t>> variablesOf;
    std::vector<std::vector<size_t>> requirementsOf;
    std::vector<std::pair<size_t, size_t>> pairs;  // (k, l), k <= l, of requirements that share a variable
};

Sparsity sparsity(const SketchState& state, const std::vector<Req>& reqs) {
    const size_t vertices = state.v.size();
    // The largest size_t marks a vertex whose bulge is not a variable, that is, one that starts a
    // straight segment or ends an open contour.
    std::vector<size_t> bulgeVariable(vertices, std::numeric_limits<size_t>::max());
    for (size_t k = 0; k < state.arcs.size(); ++k) bulgeVariable[state.arcs[k]] = 2 * vertices + k;
    Sparsity result;
    result.variablesOf.resize(reqs.size());
    result.requirementsOf.resize(state.variableCount());
    for (size_t k = 0; k < reqs.size(); ++k) {
        const Req& r = reqs[k];
        std::vector<size_t>& vars = result.variablesOf[k];
        auto vertex = [&](size_t i) {
            vars.push_back(2 * i);
            vars.push_back(2 * i + 1);
            // The bulge is listed with the vertex its segment starts at, so segment() also brings
            // in the bulge of the next segment, which a row may not read. That costs a zero
            // derivative and changes no sum.
            if (bulgeVariable[i] != std::numeric_limits<size_t>::max()) vars.push_back(bulgeVariable[i]);
        };
        auto segment = [&](long long s) {
            vertex(state.mod(s));
            vertex(state.mod(s + 1));
        };
        switch (r.kind) {
        case ReqKind::atX:
        case ReqKind::atY: vertex(static_cast<size_t>(r.i)); break;
        case ReqKind::par:
        case ReqKind::perp:
        case ReqKind::eq:
            segment(r.i);
            segment(r.j);
            break;
        case ReqKind::tanStart:
        case ReqKind::angle:
            // Segments i - 1 and i cover vertices i - 1, i and i + 1, the three that interiorAngle
            // reads; tanStart needs the same two segments. mod wraps the index -1 on a closed
            // contour.
            segment(r.i - 1);
            segment(r.i);
            break;
        case ReqKind::tanEnd:
            segment(r.i);
            segment(r.i + 1);
            break;
        default: segment(r.i); break;
        }
        std::sort(vars.begin(), vars.end());
        // Neighbouring segments share a vertex, so its variables are collected twice. Left in,
        // they would enter requirementsOf twice and be counted twice in the step. The sorted order
        // is needed for the merge in iterate.
        vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
        for (size_t j : vars) result.requirementsOf[j].push_back(k);
    }
    std::vector<size_t> seen(reqs.size(), std::numeric_limits<size_t>::max());
    for (size_t k = 0; k < reqs.size(); ++k) {
        std::vector<size_t> partners;
        for (size_t j : result.variablesOf[k])
            for (size_t l : result.requirementsOf[j])
                if (l >= k && seen[l] != k) {
                    // Stamping l with the current k records a pair once even if the two rows share
                    // several variables, such as x and y of one vertex, and saves clearing the
                    // array for each k. Row k always partners itself, which supplies the diagonal.
                    seen[l] = k;
                    partners.push_back(l);
                }
        std::sort(partners.begin(), partners.end());
        for (size_t l : partners) result.pairs.emplace_back(k, l);
    }
    return result;
}

// The damped iteration; leaves the best accepted variables in the state and the residuals in r. The
// Jacobian, the normal matrix and the step touch only the entries the sparsity allows: the others are
// exact zeros, so the sums come out the same as over every entry, in the same order.
void iterate(SketchState& state, const std::vector<Req>& reqs, const std::vector<double>& weights, double S,
             std::vector<double>& r) {
    const size_t N = state.variableCount();
    const size_t m = reqs.size();
    const Sparsity pattern = sparsity(state, reqs);
    std::vector<double> x(N);
    for (size_t j = 0; j < N; ++j) x[j] = state.variable(j);
    state.residuals(reqs, S, r);
    std::vector<double> J(m * N), A(m * m), plus, minus, y, delta(N), trial(N), rTrial;
    for (int iteration = 0; iteration < 120; ++iteration) {
        // This is far tighter than the S * 1e-7 that solveSketch accepts, so a run that stops
        // early or uses up its 120 rounds can still count as solved. The loop reports no failure
        // itself; the caller judges r.
        if (maxAbs(r) <= S * 1e-13) return;
        for (size_t j = 0; j < N; ++j) {
            // Coordinates are stepped in proportion to the sketch, for example by 2e-5 when S is
            // 200, while a bulge is a plain ratio and takes a fixed step.
            const double h = j < 2 * state.v.size() ? S * 1e-7 : 1e-7;
            const std::vector<size_t>& rows = pattern.requirementsOf[j];
            plus.resize(rows.size());
            minus.resize(rows.size());
            state.setVariable(j, x[j] + h);
            for (size_t k = 0; k < rows.size(); ++k) plus[k] = state.residual(reqs[rows[k]], S);
            state.setVariable(j, x[j] - h);
            for (size_t k = 0; k < rows.size(); ++k) minus[k] = state.residual(reqs[rows[k]], S);
            // The stored value is put back, not recomputed by adding h, so no rounding error
            // builds up and the next column is measured from the same base point.
            state.setVariable(j, x[j]);
            // Central difference. Entries outside the pattern keep the zeros J was created with,
            // so each round overwrites the same cells and nothing needs clearing.
            for (size_t k = 0; k < rows.size(); ++k) J[rows[k] * N + j] = (plus[k] - minus[k]) / (2 * h);
        }
        double largestDiagonal = 0;
        for (const auto& [k, l] : pattern.pairs) {
            // Ascending over the variables both requirements read.
            const std::vector<size_t>& p = pattern.variablesOf[k];
            const std::vector<size_t>& q = pattern.variablesOf[l];
            // This sums one entry of J * W^-1 * J^T, with W the diagonal matrix of weights. Both
            // variable lists are ascending, so a merge walk finds the shared variables; one that
            // only a single row reads would add zero.
            double s = 0;
            for (size_t a = 0, b = 0; a < p.size() && b < q.size();) {
                if (p[a] < q[b]) {
                    ++a;
                } else if (q[b] < p[a]) {
                    ++b;
                } else {
                    const size_t j = p[a];
                    s += J[k * N + j] * J[l * N + j] / weights[j];
                    ++a;
                    ++b;
                }
            }
            A[k * m + l] = s;
            // Only pairs with k <= l are stored, but solveLinear needs the full matrix, so the
            // mirrored cell is filled too.
            A[l * m + k] = s;
            if (k == l) largestDiagonal = std::max(largestDiagonal, s);
        }
        // Damping starts relative to the matrix's largest diagonal entry and grows a hundredfold
        // per attempt, from 1e-12 of it to 1e10 of it on the twelfth. Small damping gives nearly
        // the full Gauss–Newton step, large damping a short and cautious one.
        double lambda = std::max(largestDiagonal, 1.0) * 1e-12;
        const double before = sumSquares(r);
        std::vector<double> negative(m);
        for (size_t i = 0; i < m; ++i) negative[i] = -r[i];
        bool accepted = false;
        for (int attempt = 0; attempt < 12 && !accepted; ++attempt, lambda *= 100) {
            // A failed elimination uses up an attempt; continue still runs the loop's lambda *=
            // 100, so the next try is better conditioned.
            if (!solveLinear(A, m, lambda, negative, y)) continue;
            for (size_t j = 0; j < N; ++j) {
                double s = 0;
                for (size_t k : pattern.requirementsOf[j]) s += J[k * N + j] * y[k];
                // The step is W^-1 * J^T * y, the smallest weighted change that meets the
                // linearised requirements. A variable of weight 1e10 gets a 1e-10 share of what it
                // would get at weight 1, and so practically stands still.
                delta[j] = s / weights[j];
            }
            double t = 1;
            // If the full step does not help, it is halved up to 19 times, down to about two
            // millionths of its length, before stronger damping is tried.
            for (int halving = 0; halving < 20; ++halving, t /= 2) {
                for (size_t j = 0; j < N; ++j) trial[j] = x[j] + t * delta[j];
                state.set(trial);
                state.residuals(reqs, S, rTrial);
                bool finite = true;
                for (double value : rTrial) finite = finite && std::isfinite(value);
                // A strict decrease is required, so the sum of squares falls with each accepted
                // round and the iteration can neither cycle nor end worse than it began.
                if (finite && sumSquares(rTrial) < before) {
                    accepted = true;
                    break;
                }
            }
            // Trials overwrite the state, so it goes back to x after each attempt, accepted or
            // not; an accepted trial is applied again below, once x has taken it over.
            state.set(x);
        }
        // No step improves the residuals, as with contradictory requirements or at the limit of
        // precision. State and r still describe the last accepted point, which the caller then
        // measures.
        if (!accepted) return;
        x = trial;
        r = rTrial;
        state.set(x);
    }
}

// The contour's vertices and the segments that are arcs (their bulges are variables too).
SketchState sketchState(const SketchPolyline& view) {
    SketchState state;
    state.v = view.vertices;
    state.closed = view.shape.closed();
    const long long n = state.n();
    // The last vertex of an open contour starts no segment, so its bulge is ignored. Straight
    // segments get no bulge variable either, so the solver cannot bend a line into an arc.
    for (long long i = 0; i < n; ++i)
        if ((state.closed || i < n - 1) && std::fabs(state.v[static_cast<size_t>(i)].bulge) > 1e-12)
            state.arcs.push_back(static_cast<size_t>(i));
    return state;
}

// The sketch's size: the larger side of the vertices' bounding box, at least 1 (local units). Residuals
// of angles are scaled by it, and the tolerances are relative to it.
double sketchSize(const SketchState& state) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (size_t i = 0; i < state.v.size(); ++i) {
        const V& p = state.v[i];
        // The first vertex seeds the bounds, so a sketch far from the origin is measured by its
        // own extent: x from 100 to 130 gives 30, not 130.
        minX = i == 0 ? p.x : std::min(minX, p.x);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    return std::max(std::max(maxX - minX, maxY - minY), 1.0);
}

// The keys of the shape's markers in document order, then the extra keys not among them.
std::vector<std::string> constraintKeys(const SketchPolyline& view, const std::vector<std::string>& extra) {
    std::vector<std::string> keys;
    for (const MarkerNode& marker : markerNodes(view.shape.node())) keys.push_back(marker.marker.key);
    // Extra keys are looked up among the first `stored` entries, the marker keys alone. A key
    // repeated within extra therefore adds its rows twice, which the damping in solveLinear copes
    // with.
    const size_t stored = keys.size();
    for (const std::string& key : extra)
        if (std::find(keys.begin(), keys.begin() + static_cast<long>(stored), key) == keys.begin() + static_cast<long>(stored))
            keys.push_back(key);
    return keys;
}

// The requirements of the keys that apply to this contour: each holds what it measures now, except the
// edited dimension, which asks for the edited value (mm or degrees; `scale` is element units to mm).
std::vector<Req> keyRequirements(const SketchState& state, const std::vector<std::string>& keys,
                                 const std::optional<SketchEdit>& edit, double scale) {
    const long long n = state.n();
    const long long segments = state.segments();
    std::vector<Req> reqs;
    for (const std::string& key : keys) {
        const SketchKey k = parseSketchKey(key);
        const std::vector<long long>& ix = k.indices;
        // The edit is matched by the whole key text, so a differently written key for the same
        // segment is not driven.
        const bool edited = edit && edit->key == key;
        auto target = [&](double current, bool isAngle = false) {
            if (!edited) return current;
            // With a scale of 2 mm per unit, an edited 50 mm becomes 25 units; an edited 90
            // degrees becomes about 1.571 rad, whatever the scale.
            return isAngle ? edit->value * std::numbers::pi / 180 : edit->value / scale;
        };
        // A key whose indices are out of range, or whose count does not suit its kind, matches no
        // branch below and adds no requirement; it is not an error.
        const bool oneSegment = ix.size() == 1 && state.isSegment(ix[0]);
        const bool twoSegments = ix.size() == 2 && state.isSegment(ix[0]) && state.isSegment(ix[1]);
        if (k.kind == "ch" && oneSegment) {
            reqs.push_back({ReqKind::hor, ix[0]});
        } else if (k.kind == "cv" && oneSegment) {
            reqs.push_back({ReqKind::ver, ix[0]});
        } else if (k.kind == "cpar" && twoSegments) {
            reqs.push_back({ReqKind::par, ix[0], ix[1]});
        } else if (k.kind == "cperp" && twoSegments) {
            reqs.push_back({ReqKind::perp, ix[0], ix[1]});
        } else if (k.kind == "ceq" && twoSegments) {
            reqs.push_back({ReqKind::eq, ix[0], ix[1]});
        } else if (k.kind == "ctan" && oneSegment) {
            // An open contour has no joint before its first segment or after its last. With three
            // open segments, "ctan:0" asks just for the joint at its end and "ctan:2" just for the
            // one at its start.
            if (state.closed || ix[0] > 0) reqs.push_back({ReqKind::tanStart, ix[0]});
            if (state.closed || ix[0] + 1 < segments) reqs.push_back({ReqKind::tanEnd, ix[0]});
        } else if (k.kind == "cfix" && ix.size() == 1 && state.isVertex(ix[0])) {
            // The lock takes the vertex's position at the time of the call, so the requirements
            // have to be built before iterate moves anything.
            const V& p = state.v[static_cast<size_t>(ix[0])];
            reqs.push_back({ReqKind::atX, ix[0], 0, p.x});
            reqs.push_back({ReqKind::atY, ix[0], 0, p.y});
        } else if (k.kind == "edge" && oneSegment) {
            reqs.push_back({ReqKind::len, ix[0], 0, target(norm2(state.chord(ix[0])))});
        } else if (k.kind == "hedge" && oneSegment) {
            reqs.push_back({ReqKind::dx, ix[0], 0, target(std::fabs(state.chord(ix[0]).x))});
        } else if (k.kind == "vedge" && oneSegment) {
            reqs.push_back({ReqKind::dy, ix[0], 0, target(std::fabs(state.chord(ix[0]).y))});
        } else if (k.kind == "arc" && oneSegment) {
            reqs.push_back({ReqKind::radius, ix[0], 0, target(state.radius(ix[0]))});
        } else if (k.kind == "angle" && ix.size() == 1 && state.isVertex(ix[0])) {
            reqs.push_back({ReqKind::angle, ix[0], 0, target(state.interiorAngle(ix[0]), true)});
        } else if (key == "width" && n == 4) {
            // On a four-vertex contour, width is the length of segment 0 and height that of
            // segment 3; the two meet at vertex 0, the corner variableWeights holds. These keys
            // carry no index, so the whole key is compared.
            reqs.push_back({ReqKind::len, 0, 0, target(norm2(state.chord(0)))});
        } else if (key == "height" && n == 4) {
            reqs.push_back({ReqKind::len, 3, 0, target(norm2(state.chord(3)))});
        }
    }
    return reqs;
}

// Joints of an arc that are smooth now stay smooth.
void keepSmoothJoints(const SketchState& state, std::vector<Req>& reqs) {
    const long long segments = state.segments();
    for (size_t arc : state.arcs) {
        const long long a = static_cast<long long>(arc);
        // With a factor of 1 this is the bare sine of the kink, and below 1e-7 the joint counts as
        // smooth. Without these rows, moving a vertex could put a visible corner where a rounding
        // meets its neighbour. A joint that "ctan" or an adjoining arc also names gets a repeated
        // row, which does no harm.
        if ((state.closed || a > 0) && std::fabs(cr(state.endTangent(a - 1), state.startTangent(a), 1)) < 1e-7)
            reqs.push_back({ReqKind::tanStart, a});
        if ((state.closed || a + 1 < segments) &&
            std::fabs(cr(state.endTangent(a), state.startTangent(a + 1), 1)) < 1e-7)
            reqs.push_back({ReqKind::tanEnd, a});
    }
}

// The variables' weights: an edited edge dimension all but holds the vertex its key ends with, an edited
// width or height the first corner.
std::vector<double> variableWeights(const SketchState& state, const std::optional<SketchEdit>& edit) {
    std::vector<double> weights(state.variableCount(), 1.0);
    if (!edit) return weights;
    const std::vector<std::string> pieces = keyPieces(edit->key);
    if (!pieces.empty()) {
        const std::string& family = pieces.front();
        const auto k = decimalInteger(pieces.back());
        // For "edge:2" this holds vertex 2, where segment 2 starts, so a new length mostly moves
        // the far end. The weight is large but finite: if other requirements leave no choice, the
        // held vertex can still move.
        if (k && state.isVertex(*k) && (family == "edge" || family == "hedge" || family == "vedge")) {
            weights[2 * static_cast<size_t>(*k)] = 1e10;
            weights[2 * static_cast<size_t>(*k) + 1] = 1e10;
        }
    }
    if (edit->key == "width" || edit->key == "height") weights[0] = weights[1] = 1e10;
    return weights;
}

// The dragged vertex must end at the drag's world point, taken into element coordinates through the
// element's matrix m.
void addDragRequirements(const SketchState& state, const SketchDrag& drag, const Matrix& m, std::vector<Req>& reqs) {
    // Checked before the index is used, because atX and atY read the vertex directly, without the
    // wrapping of mod.
    if (!state.isVertex(drag.index)) throw CAMError("Nieprawidłowy wierzchołek.");
    // The determinant of the 2D part of a column-major matrix whose translation is in m[12] and
    // m[13]. With m[0] = m[5] = 2, no skew and a translation of (10, 0), the world point (30, 8)
    // gives element point (10, 4). A zero determinant gives non-finite targets, which solveSketch
    // refuses as a contradiction.
    const double d = m[0] * m[5] - m[1] * m[4];
    const double wx = drag.world.x - m[12], wy = drag.world.y - m[13];
    const double x = (m[5] * wx - m[4] * wy) / d;
    const double y = (m[0] * wy - m[1] * wx) / d;
    // A vertex that "cfix" also locks now has two targets per axis, so dragging it anywhere else
    // ends in the contradiction message.
    reqs.push_back({ReqKind::atX, drag.index, 0, x});
    reqs.push_back({ReqKind::atY, drag.index, 0, y});
}

// Rounds the solved vertices to nine decimals and refuses a segment that collapsed to a point.
void roundSolution(SketchState& state) {
    for (V& p : state.v) {
        // Since S is at least 1, rounding moves a point far less than the accepted error of S *
        // 1e-7, so the requirements still hold to about that tolerance.
        p.x = std::round(p.x * 1e9) / 1e9;
        p.y = std::round(p.y * 1e9) / 1e9;
    }
    const long long n = state.n();
    for (long long i = 0; i < n; ++i) {
        if (!state.closed && i == n - 1) continue;
        const V& a = state.v[static_cast<size_t>(i)];
        const V& b = state.v[state.mod(i + 1)];
        // Tested after rounding, so points that rounding has merged are caught as well; the
        // negated form also refuses a NaN length.
        if (!(std::hypot(b.x - a.x, b.y - a.y) > 1e-9)) throw CAMError("Więzy zwinęłyby odcinek do punktu.");
    }
}

}  // namespace

void solveSketch(Project& project, const std::string& id, const std::optional<SketchEdit>& edit,
                 const std::optional<SketchDrag>& drag, const std::vector<std::string>& extra, PointDigits digits) {
    const SketchPolyline view = sketchPolyline(project, id);
    const std::optional<Matrix> m = matrix(view.shape.node());
    if (!m) throw CAMError("Brak macierzy.");
    SketchState state = sketchState(view);
    // Measured once, before the solve, so that the tolerance does not shift while the vertices
    // move.
    const double S = sketchSize(state);

    // Targets of unedited dimensions and locks, and the smoothness of joints, are read from the
    // geometry as it is now, so these calls must come before iterate.
    std::vector<Req> reqs = keyRequirements(state, constraintKeys(view, extra), edit, view.scale);
    keepSmoothJoints(state, reqs);
    const std::vector<double> weights = variableWeights(state, edit);
    if (drag) addDragRequirements(state, *drag, *m, reqs);

    if (reqs.empty()) return;
    // Refused before iterate allocates its dense matrices: at 2000 rows the normal matrix alone
    // holds four million doubles, about 32 MB.
    if (reqs.size() > maxRequirementRows) throw CAMError(std::string(tooManyRequirementsMessage));

    std::vector<double> r;
    iterate(state, reqs, weights, S, r);
    const double worst = maxAbs(r);
    // This is where success is decided. At S = 200 the worst residual may be 2e-5 units; a NaN
    // fails the negated comparison and is refused too. The project has not been written to yet, so
    // throwing leaves its geometry alone.
    if (!(worst <= S * 1e-7)) throw CAMError(std::string(contradictionMessage));

    roundSolution(state);
    // Keys pass through unchanged: the solve keeps the number and order of the vertices, so the
    // indices in them still name the same segments.
    writeSketchPolyline(project, id, state.v, view.explicitClosure, [](const std::string& key) { return key; }, digits);
}

std::string unheldMessage(const std::string& key) {
    const SketchKey k = parseSketchKey(key);
    const std::vector<long long>& ix = k.indices;
    // Segments and points as the inspector numbers them, from 1. Each text is written out whole, so that
    // it translates as one.
    auto n = [&](size_t at) { return std::to_string(ix[at] + 1); };
    // Checking the count first keeps n(0) and n(1) within range. "ch:1" is reported as segment 2;
    // a known kind with the wrong number of indices falls through to the general message at the
    // end.
    if (ix.size() == 1) {
        if (k.kind == "ch")
            return "Więzy „poziomo” odcinka " + n(0) + " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "cv")
            return "Więzy „pionowo” odcinka " + n(0) + " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "ctan")
            return "Więzy „styczne” odcinka " + n(0) + " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "cfix")
            return "Więzy „zablokuj punkt” punktu " + n(0) +
                   " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "edge" || k.kind == "hedge" || k.kind == "vedge")
            return "Wymiar odcinka " + n(0) + " nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "arc")
            return "Wymiar łuku " + n(0) + " nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "angle")
            return "Wymiar kąta w punkcie " + n(0) + " nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
    }
    if (ix.size() == 2) {
        if (k.kind == "cpar")
            return "Więzy „równoległe” odcinków " + n(0) + " i " + n(1) +
                   " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "cperp")
            return "Więzy „prostopadłe” odcinków " + n(0) + " i " + n(1) +
                   " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
        if (k.kind == "ceq")
            return "Więzy „równe” odcinków " + n(0) + " i " + n(1) +
                   " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
    }
    if (key == "width") return "Wymiar szerokości nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
    if (key == "height") return "Wymiar wysokości nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
    return std::string(contradictionMessage);
}

std::optional<std::string> brokenConstraint(const Project& before, const Project& after, const std::string& id) {
    const SketchPolyline old = sketchPolyline(before, id);
    const SketchPolyline view = sketchPolyline(after, id);
    // With vertices added or removed, an index no longer names the same segment or point in both
    // projects, so no comparison is made.
    if (old.vertices.size() != view.vertices.size()) return std::nullopt;
    const SketchState was = sketchState(old);
    const SketchState state = sketchState(view);
    // The solver's own tolerance for a requirement that holds.
    const double S = sketchSize(state);
    for (const MarkerNode& marker : markerNodes(view.shape.node())) {
        const std::string& key = marker.marker.key;
        // Dimension markers are passed over; they show a measurement, and here just the
        // constraints are judged.
        if (!isConstraintKey(key)) continue;
        if (constraintMisfit(view, key)) return key;
        // Each relation against 0; a locked point against its place before the edit.
        const SketchKey k = parseSketchKey(key);
        // For "cfix" the rows are built from the old state, so their targets are the old
        // coordinates, while the residual below is taken from the new one. Built from the new
        // state, the lock would compare the point with itself and never fail. The other relations
        // carry no target, so the choice does not affect their residual.
        std::vector<Req> reqs = keyRequirements(k.kind == "cfix" ? was : state, {key}, std::nullopt, view.scale);
        for (const Req& r : reqs)
            if (!(std::fabs(state.residual(r, S)) <= S * 1e-7)) return key;
    }
    return std::nullopt;
}

void dragConstrained(Project& project, const std::string& id, int index, const V& world) {
    // solveSketch throws on refusal, so copyShapeBack is reached only after a successful solve,
    // and the open project is not touched before that.
    Project copy = trialCopy(project);
    solveSketch(copy, id, std::nullopt, SketchDrag{index, world});
    copyShapeBack(project, copy, id, "Brak obiektu.");
}

VertexPreview previewDrag(const Project& project, const std::string& id, int index, const V& world) {
    // Without constraint markers no solve is run, so in that case shown dimensions do not hold the
    // contour back during the preview.
    if (constraintMarkers(project, id).empty()) return previewVertexWorld(project, id, index, world);
    // The solve reads and writes only this shape, so the preview works on a scratch project that holds a
    // copy of its element alone; the refusals that depend on the rest of the document (saved holding
    // tabs) are asked of the open project first.
    const SketchPolyline view = sketchPolyline(project, id);
    Project scratch = Project::blank();
    xmlNode* objects = ensure(scratch.drawingLayer(), "objects");
    QV_ASSERT(objects != nullptr);
    // release() gives up ownership of the copied node, which from then on belongs to the scratch
    // document's tree and is freed with it.
    xmlAddChild(objects, copyNode(view.shape.node(), scratch.xml()).release());
    // The node was inserted through libxml directly, so the project has to read its tree again
    // before solveSketch can look the shape up by id.
    scratch.reload();
    solveSketch(scratch, id, std::nullopt, SketchDrag{index, world});
    const Shape* solved = scratch.shape(id);
    if (!solved) throw CAMError("Brak obiektu.");
    // The layer comes from the open project's shape, because in the scratch project the copy sits
    // under the drawing layer wherever the original belongs.
    return VertexPreview{XmlElement(solved->node()), view.shape.layer()};
}

}  // namespace qv
