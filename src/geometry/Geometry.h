// The geometry kernel as the rest of the program sees it: offsets, pocket passes and Booleans of closed
// rings in mm through the C geometry interface, and the readers of a drawing object's contour.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"
#include "platform/CAMCancellation.h"
#include "platform/RunControl.h"
#include "geometry/RCGeometry.h"

namespace qv {

class Shape;

// One closed ring of a kernel result.
struct GeometryRing {
    std::vector<V> points;  // mm, z 0, bulge 0; the closing vertex is not repeated
    int parent = -1;        // index, in the same result, of the ring directly enclosing this one; -1 at top
    int depth = 0;          // 0 outer boundary, 1 hole in it, 2 island in that hole, ...; odd = hole
    int level = -1;         // pocket pass that made it (0 = first); -1 for offsets and Booleans

    // Signed area in mm², positive for a counter-clockwise ring.
    double area() const;
};

// What the contour readers need of a drawing object: its element and the values its shape view reads.
struct ContourSource {
    const xmlNode* node = nullptr;   // the object element (child `mat`, child `pts`)
    std::string id = "?";            // the `id` attribute
    std::string kind = "?";          // the element name
    bool closed = false;             // the shape's closed flag
    std::optional<V> center;         // circle centre
    std::optional<double> diameter;  // circle diameter
    std::vector<V> vertices;         // outline in object coordinates, bulges kept
};

// The line an engraving tool centre follows.
struct Centreline {
    std::vector<V> points;
    bool closed = false;
};

// Rings flattened into the arrays of the C geometry interface.
struct GeometryInput {
    std::vector<RCPoint> points;
    std::vector<int32_t> offsets;  // ring count + 1 entries: 0, then the running point total
};

// Every result is an island tree written depth first (each ring, then its holes, each hole then its
// islands), so a ring's parent always comes earlier; a pocket holds pass 0's rings, then pass 1's, ...
// Every failure is thrown as CAMError with a Polish text.
namespace Geometry {

// Arc tolerance of offsets and pocket passes and chord tolerance of circle and arc sampling, mm.
inline constexpr double tolerance = 0.002;
// The pass limit of pockets.
inline constexpr int32_t pocketPassLimit = 10000;
// Every coordinate handed to the kernel lies below this in magnitude, mm.
inline constexpr double maxCoordinate = 10000000.0;

// The refusals of the kernel's limits, each naming its limit and what brings the work under it: the
// input of one call (2,000,000 points, 100,000 rings), its result (the same), the pocket's passes and the
// work one call may take.
inline constexpr std::string_view inputLimitMessage =
    "Geometria przekracza limit jednego obliczenia: 2 000 000 punktów albo 100 000 konturów. Uprość kontury "
    "(mniej punktów) albo podziel obróbkę na kilka operacji.";
inline constexpr std::string_view resultLimitMessage =
    "Wynik obliczenia geometrii przekroczyłby limit 2 000 000 punktów albo 100 000 konturów. Zwiększ krok boczny "
    "albo średnicę frezu, uprość kontury albo podziel obróbkę na kilka operacji.";
inline constexpr std::string_view pocketPassLimitMessage =
    "Kieszeń wymaga ponad 10 000 przejść (limit jednej kieszeni). Zwiększ krok boczny albo średnicę frezu, albo "
    "podziel kieszeń na mniejsze.";
inline constexpr std::string_view workLimitMessage =
    "Obliczenie geometrii przekracza limit pracy jednego obliczenia (kilka sekund). Uprość kontury (mniej "
    "punktów), zwiększ krok boczny albo podziel obróbkę na kilka operacji.";

using Rings = std::vector<std::vector<V>>;

// Polled during long kernel work; it throws to stop the work, and that exception reaches the caller.
// It is never called by two threads at once.

// Signed shoelace area (mm², positive counter-clockwise); 0 for fewer than 3 points.
double area(const std::vector<V>& points);

// Rings offset by delta mm (positive grows, negative shrinks) with round joins; levels -1.
std::vector<GeometryRing> offset(const Rings& rings, double delta, const CAMCancellation* cancellation = nullptr);

// All pocket passes: pass i is the rings offset inward by radius + i * step; level = pass index. The
// passes are computed on the run's threads and polled through its cancellation.
std::vector<GeometryRing> pocket(const Rings& rings, double radius, double step, const RunControl& run = {});

// operation: 1 union, 2 difference (subject minus clip), 3 intersection, 4 exclusive or; levels -1.
// Each input set counts by even-odd parity first.
std::vector<GeometryRing> boolean(const Rings& subject, const Rings& clip = {}, int32_t operation = 1);

// The closed flat contour of a drawing object in drawing coordinates; closing vertex not repeated.
std::vector<V> source(const ContourSource& shape);

// The engraving line of a drawing object: its contour when closed, else its open polyline.
Centreline centreline(const ContourSource& shape);

// The same for a drawing object of the project.
ContourSource contourSource(const Shape& shape);
std::vector<V> source(const Shape& shape);
Centreline centreline(const Shape& shape);

// Checks the rings and flattens them for the C interface (a repeated closing point is dropped).
GeometryInput input(const Rings& rings);

// Reads a result record into rings and always releases it.
std::vector<GeometryRing> read(RCGeometryResult* result);

}  // namespace Geometry

}  // namespace qv
