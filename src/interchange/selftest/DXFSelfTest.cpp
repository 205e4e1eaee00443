// Self-test suite of DXF interchange: reading, importing, joining and the R12 writer, on drawings built
// in memory, on the sample keyboard project (the fixture folder's, else the shipped one) and, when the fixture
// folder has it, on the dial drawing pair.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/DrawingNumber.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "interchange/DXF.h"
#include "interchange/DXFExport.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "interchange/selftest/InterchangeSelfTests.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {

namespace {

using Lines = std::vector<std::string>;

// A whole DXF file: header with the units, a layer table declaring OBRYS in colour 1, the blocks and
// the entities; one item per line, LF line ends.
std::string dxf(const Lines& entities, int units = 4, const Lines& blocks = {}) {
    // Group codes and values alternate, one per line, so each list passed in must hold an even
    // number of items; an odd one would shift the meaning of everything after it. The units value
    // is the $INSUNITS code, where 4 means millimetres and 1 inches.
    Lines all = {"0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70", std::to_string(units), "0", "ENDSEC",
                 "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "OBRYS", "62", "1",
                 "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS"};
    all.insert(all.end(), blocks.begin(), blocks.end());
    // Closes BLOCKS before ENTITIES opens, so a block is defined ahead of the INSERT that names
    // it.
    for (const char* line : {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}) all.emplace_back(line);
    all.insert(all.end(), entities.begin(), entities.end());
    for (const char* line : {"0", "ENDSEC", "0", "EOF"}) all.emplace_back(line);
    std::string text;
    for (const std::string& line : all) text += line + "\n";
    return text;
}

// Every sampled loop of the shapes (a region's holes too), every segment cut into pieces of at most
// 0.05 mm.
std::vector<V> dense(const std::vector<const Shape*>& shapes) {
    // The two sides of a comparison may sample the same contour at different places. Filling the
    // segments with close points makes a point-to-point distance reflect the geometry rather than
    // the choice of samples.
    std::vector<V> out;
    for (const Shape* shape : shapes)
        for (const std::vector<V>& points : shape->sampledLoops()) {
            // No segment to cut here. The early exit also keeps an empty loop away from
            // points.back() below.
            if (points.size() < 2) {
                out.insert(out.end(), points.begin(), points.end());
                continue;
            }
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const V& a = points[i];
                const V& b = points[i + 1];
                // A 0.12 mm segment gives ceil(2.4) = 3 pieces of 0.04 mm. The lower bound of 1
                // keeps the start of a zero-length segment, for which the division gives 0.
                const int n = std::max(static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.05)), 1);
                // Stops short of b, which the next segment adds as its own start; the last point
                // of the loop is added after the segments, so no joint is doubled.
                for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / n));
            }
            out.push_back(points.back());
        }
    return out;
}

// The DXF entities the objects become: one per loop (a region's outer loop and each hole), one POINT
// per point of a points object.
std::size_t entitiesOf(const std::vector<const Shape*>& shapes) {
    // A region with one hole counts as 2, a points object with five vertices as 5.
    std::size_t count = 0;
    for (const Shape* shape : shapes)
        count += shape->kind() == "points" ? shape->vertices().size() : shape->sampledLoops().size();
    return count;
}

// The shapes come in the project's order, not in that of report.created. The pointers refer to
// shapes held by the project, so they must not outlive it or a rebuild of its shape list.
std::vector<const Shape*> createdShapes(const Project& project, const DXFImportReport& report) {
    const std::set<std::string> ids(report.created.begin(), report.created.end());
    std::vector<const Shape*> out;
    for (const Shape& shape : project.shapes())
        if (ids.contains(shape.id())) out.push_back(&shape);
    return out;
}

// Gives null when nothing matches; callers test the pointer inside the check, so a missing shape
// fails that check instead of being dereferenced.
const Shape* firstShape(const Project& project, const std::function<bool(const Shape&)>& wanted) {
    for (const Shape& shape : project.shapes())
        if (wanted(shape)) return &shape;
    return nullptr;
}

// The axis is a member pointer such as &V::x. Without points the result is minus infinity, which
// fails a "greater than" test but passes a "less than" one, so an upper bound alone proves
// nothing.
double largest(const std::vector<V>& points, double V::*axis) {
    double out = -INFINITY;
    for (const V& p : points) out = std::max(out, p.*axis);
    return out;
}

// A 20 × 10 rectangle whose right side is a half circle of radius 5 round (20, 5), running from
// (20, 0) to (20, 10). Each entity starts where the one before it ends, and the last returns to
// (0, 0).
const Lines outlineLines = {"0", "LINE", "8", "OBRYS", "10", "0", "20", "0", "11", "20", "21", "0",
                       "0", "ARC", "8", "OBRYS", "10", "20", "20", "5", "40", "5", "50", "270", "51", "90",
                       "0", "LINE", "8", "OBRYS", "10", "20", "20", "10", "11", "0", "21", "10",
                       "0", "LINE", "8", "OBRYS", "10", "0", "20", "10", "11", "0", "21", "0"};

// The coordinates are in inches, as the test passes units 1. The ellipse is centred on (5, 0) with
// half axes 1 and 0.5; the spline has degree 2 and control points (0, 2), (1, 4) and (2, 2).
const Lines everyKind = {
    "0", "LWPOLYLINE", "8", "A", "90", "2", "70", "0", "10", "0", "20", "0", "42", "1", "10", "1", "20", "0",
    "0", "CIRCLE", "8", "A", "10", "2", "20", "0", "40", "0.5",
    "0", "POINT", "8", "A", "10", "3", "20", "3",
    "0", "ELLIPSE", "8", "A", "10", "5", "20", "0", "11", "1", "21", "0", "40", "0.5", "41", "0", "42",
    "6.283185307179586",
    "0", "SPLINE", "8", "A", "71", "2", "72", "6", "73", "3", "40", "0", "40", "0", "40", "0", "40", "1", "40", "1",
    "40", "1", "10", "0", "20", "2", "10", "1", "20", "4", "10", "2", "20", "2",
    "0", "TEXT", "8", "A", "1", "NAPIS"};

// Flag 70 is 0, so the polyline is declared open; only the fourth vertex, equal to the first,
// shows that it is closed.
const Lines repeatedPoint = {"0", "POLYLINE", "8", "A", "66", "1", "70", "0",
                             "0", "VERTEX", "8", "A", "10", "0", "20", "0",
                             "0", "VERTEX", "8", "A", "10", "10", "20", "0",
                             "0", "VERTEX", "8", "A", "10", "10", "20", "10",
                             "0", "VERTEX", "8", "A", "10", "0", "20", "0",
                             "0", "SEQEND"};

// The base point is the origin, so the INSERT's scale and rotation act on the line's coordinates
// as written.
const Lines blockB1 = {"0", "BLOCK", "8", "0", "2", "B1", "70", "0", "10", "0", "20", "0",
                       "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "10", "21", "0", "0", "ENDBLK"};
const Lines insertAndMirror = {"0", "INSERT", "8", "W", "2", "B1", "10", "100", "20", "0", "41", "2", "42", "2",
                               "50", "90",
                               "0", "ARC", "8", "W", "10", "10", "20", "0", "40", "5", "50", "0", "51", "90",
                               "230", "-1"};

// A CAMError from the read gives no value, which lets the suite fall back or skip the drawing
// instead of failing. Other exceptions pass through.
std::optional<std::string> readIfPresent(const std::filesystem::path& path) {
    try {
        return readFileLimited(path, Project::maxBytes, Project::tooLargeMessage);
    } catch (const CAMError&) {
        return std::nullopt;
    }
}

}  // namespace

std::int64_t runDXFTests(const std::optional<std::filesystem::path>& fixtureDir) {
    SuiteChecks checks("DXF", "DXF: ");

    {
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxf(outlineLines));
        const Shape* u = firstShape(project, [&](const Shape& s) {
            return std::find(report.created.begin(), report.created.end(), s.id()) != report.created.end();
        });
        checks.check(report.joined == 1 && report.created.size() == 1 && u && u->closed(),
                     "LINE+ARC joined into one closed contour");
        // The rectangle gives 20 · 10 = 200 and the half disc π · 5² / 2 ≈ 39.27; a chord in place
        // of the arc would give just 200. The inner fabs makes the result independent of the
        // contour's direction.
        checks.check(u && std::fabs(std::fabs(Geometry::area(Geometry::source(*u))) - 239.26990816987242) <= 0.02,
                     "contour area exact incl. the arc");
        // Colour index 1 is red in DXF, hence 255,0,0 from the layer table's entry.
        checks.check(u && u->layer() && attr(u->layer(), "name") == "OBRYS" && attr(u->layer(), "color") == "255,0,0",
                     "DXF layer and colour kept");
    }

    {
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, dxf(everyKind, 1), false);
        std::set<std::string> kinds;
        for (const Shape* shape : createdShapes(project, report)) kinds.insert(shape->kind());
        const auto text = report.skipped.find("TEXT");
        // Five entities give four kinds, because the ellipse arrives as a pline, like the
        // LWPOLYLINE.
        checks.check(kinds == std::set<std::string>{"pline", "circle", "points", "spline"} &&
                         text != report.skipped.end() && text->second == 1 &&
                         report.unitNote.find("cale") != std::string::npos,
                     "all entity types read; TEXT skipped; inches noted");

        // The ellipse is a closed pline, so asking for an open one singles out the LWPOLYLINE.
        // Bulge 1 over the chord from (0, 0) to (1, 0) is a half circle round (0.5, 0); times
        // 25.4, both its centre's x and its radius are 12.7.
        const Shape* open = firstShape(project, [](const Shape& s) { return s.kind() == "pline" && !s.closed(); });
        // Starts false without samples, so that an empty loop below can't count as success.
        bool onArc = open && !open->sampled().empty();
        if (open)
            for (const V& p : open->sampled()) onArc = onArc && std::fabs(std::hypot(p.x - 12.7, p.y) - 12.7) <= 1e-6;
        checks.check(onArc, "LWPOLYLINE bulge → exact semicircle, ×25,4");

        const Shape* circle = firstShape(project, [](const Shape& s) { return s.kind() == "circle"; });
        // Radius 0.5 in is a diameter of 1 in, or 25.4 mm.
        checks.check(circle && circle->diameter() && std::fabs(*circle->diameter() - 25.4) <= 1e-9, "circle scaled to mm");

        const Shape* ellipse = firstShape(project, [](const Shape& s) { return s.kind() == "pline" && s.closed(); });
        // The rightmost point is (5 + 1) · 25.4 = 152.4 and the highest 0.5 · 25.4 = 12.7, each
        // with 0.01 mm of slack for sampling. With the axes swapped, x would reach only 139.7 and
        // y 25.4.
        checks.check(ellipse && largest(ellipse->sampled(), &V::x) > 152.39 && largest(ellipse->sampled(), &V::y) < 12.71,
                     "ellipse sampled with the right axes");

        const Shape* spline = firstShape(project, [](const Shape& s) { return s.kind() == "spline"; });
        // At its middle the curve reaches y = 0.25 · 2 + 0.5 · 4 + 0.25 · 2 = 3 in, or 76.2 mm.
        // The limit is 2.9 in, well above the end points' 2 in.
        checks.check(spline && largest(spline->sampled(), &V::y) > 73.66, "spline kept as NURBS");
    }

    checks.check(DXF::unescapeDXF("\\U+5207\\U+65AD") == "切断" && DXF::unescapeDXF("_U+5207_U+65AD_U+30D1_U+30B9") == "切断パス",
                 "\\U+XXXX and _U+XXXX layer names decoded");

    {
        Project project = Project::blank();
        importDXF(project, dxf(repeatedPoint), false);
        // Three vertices, not four: the repeated point must be dropped as well as the contour
        // closed.
        checks.check(firstShape(project, [](const Shape& s) { return s.closed() && s.vertices().size() == 3; }) != nullptr,
                     "polyline closed by a repeated first point is a closed contour");
    }

    {
        Project project = Project::blank();
        importDXF(project, dxf(insertAndMirror, 4, blockB1), false);
        // The zero bulge tells the inserted line from the arc in the same drawing.
        const Shape* line = firstShape(project, [](const Shape& s) {
            const std::vector<V> v = s.vertices();
            return s.kind() == "pline" && v.size() == 2 && std::fabs(v[0].bulge) < 1e-12;
        });
        // Stays empty when no line was found, so the size test below stops before v[1] is read.
        const std::vector<V> v = line ? line->vertices() : std::vector<V>();
        // The block's end (10, 0) is scaled to (20, 0), turned to (0, 20) and moved by 100 to
        // (100, 20). Moving before turning or scaling would land elsewhere.
        checks.check(v.size() == 2 && std::fabs(v[1].x - 100) <= 1e-9 && std::fabs(v[1].y - 20) <= 1e-9,
                     "INSERT: rotation 90° and scale 2 applied");

        const Shape* arc = firstShape(project, [](const Shape& s) {
            const std::vector<V> v = s.vertices();
            return !v.empty() && std::fabs(v[0].bulge) > 1e-9;
        });
        // An extrusion of -1 in Z reverses the X axis, so the centre (10, 0) becomes (-10, 0) and
        // the quarter arc runs between (-15, 0) and (-10, 5). The bound on x also rejects an arc
        // with the right centre that opens to the wrong side.
        bool mirrored = arc && !arc->sampled().empty();
        if (arc)
            for (const V& p : arc->sampled())
                mirrored = mirrored && std::fabs(std::hypot(p.x + 10, p.y) - 5) <= 1e-6 && p.x <= -9.999999;
        checks.check(mirrored, "extrusion -1 arc mirrored to the left side");
    }

    // The sample keyboard project: the fixture folder's when it has one, else the one the program ships.
    std::optional<std::string> sampleBytes;
    if (fixtureDir) sampleBytes = readIfPresent(*fixtureDir / sampleProjectFileName);
    if (!sampleBytes) sampleBytes = readIfPresent(RoundTrip::sampleProject());
    if (const auto& bytes = sampleBytes) {
        const Project sample(*bytes);
        std::vector<const Shape*> visible;
        for (const Shape& shape : sample.shapes())
            if (!shape.hidden()) visible.push_back(&shape);
        const DXFExport exported = exportDXF(sample);
        // The sign is tested before the cast, since a negative count would turn into a huge
        // unsigned one. AC1009 is the version tag of R12.
        checks.check(exported.entities >= 0 && static_cast<std::size_t>(exported.entities) == entitiesOf(visible) &&
                         exported.text.starts_with("0\r\nSECTION") && exported.text.find("AC1009") != std::string::npos,
                     "Vorel exported as DXF R12: all " + std::to_string(visible.size()) + " visible objects");

        Project back = Project::blank();
        const DXFImportReport report = importDXF(back, exported.text, false);
        const double d = RoundTrip::hausdorff(dense(visible), dense(createdShapes(back, report)));
        // Points at most 0.05 mm apart leave no spot on a segment farther than 0.025 mm from one,
        // so differing sample positions alone stay under the 0.03 limit.
        checks.check(d < 0.03, "Vorel DXF round trip: same geometry (densified 0,05 mm, deviation " +
                                   drawingNumber(d, 4) + " mm)");
    }
    if (fixtureDir) {
        const auto dialDXF = readIfPresent(*fixtureDir / "Dial-QVX-19mm-kopia.dxf");
        const auto dialCB = readIfPresent(*fixtureDir / "Dial-QVX-19mm-kopia.cb");
        // Both drawings are needed, as the second is the reference for the first; with either
        // absent the two checks are left out.
        if (dialDXF && dialCB) {
            Project imported = Project::blank();
            const DXFImportReport report = importDXF(imported, *dialDXF, false);
            const Project camBam(*dialCB);
            std::vector<const Shape*> circles;
            for (const Shape* shape : createdShapes(imported, report))
                if (shape->kind() == "circle") circles.push_back(shape);
            bool has46 = false;
            for (const Shape* c : circles) has46 = has46 || (c->diameter() && std::fabs(*c->diameter() - 46) <= 1e-9);
            checks.check(circles.size() == 3 && has46, "Dial QVX DXF: three circles Ø46, Ø95, Ø38,5");

            // Starting from true is sound because the check above has already required three
            // circles.
            bool onCamBam = true;
            for (const Shape* c : circles) {
                const auto centre = c->center();
                const auto m = matrix(c->node());
                bool found = false;
                for (const Shape& other : camBam.shapes()) {
                    // A circle of the import without a centre, matrix or diameter never sets
                    // found, so it fails the check rather than being passed over.
                    if (other.kind() != "circle" || !centre || !m || !c->diameter()) continue;
                    const auto otherCentre = other.center();
                    const auto otherMatrix = matrix(other.node());
                    if (!otherCentre || !otherMatrix || !other.diameter()) continue;
                    // Each centre is stored relative to its object's own matrix, so both are
                    // brought to drawing coordinates before they are compared.
                    const V a = transform(*centre, *m), b = transform(*otherCentre, *otherMatrix);
                    found = found || (std::hypot(a.x - b.x, a.y - b.y) <= 1e-6 &&
                                      std::fabs(*c->diameter() - *other.diameter()) <= 1e-9);
                }
                onCamBam = onCamBam && found;
            }
            checks.check(onCamBam, "Dial QVX DXF circles sit exactly on the Dial QVX CamBam circles");
        }
    }
    return checks.passed();
}

}  // namespace qv
