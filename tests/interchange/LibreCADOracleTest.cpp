// Every drawing of the LibreCAD parts library (librecad-data: drawings no one here wrote) imported and
// measured against ezdxf's reading of the same file: the same total length, and no refusal ezdxf does not
// share.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <future>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "interchange/DXFImport.h"
#include "platform/CAMError.h"

namespace qv {
namespace {

const std::filesystem::path libreCADFolder = "/usr/share/librecad";

// For each file named in the list file (argv[1]), ezdxf's reading, written as JSON to argv[2]: what it
// draws (model space, blocks expanded, in millimetres) as the total length of its lines, arcs, circles,
// polylines and ellipses ("curves") and of its splines, each object that lies exactly on an earlier one
// (the same outline, in either direction) counted once and counted in "doubled"; objects of no length
// draw nothing and are left out. A file readfile refuses gets "refused" with the reason, and the totals
// of ezdxf's recover mode when that reads it.
//
// One reading of ezdxf's is mended: its block transform (0.18) reduces an ellipse's parameters modulo 2π
// and compares them without an absolute tolerance, so the full ellipse 0 … 6.28318530718 (2π to 12 digits)
// inside a block becomes an arc of 4e-13, while ezdxf reads the same ellipse outside a block as whole. A
// copy of an ellipse that ezdxf itself reads as whole is measured whole.
const char* const libreCADTotalsScript = R"PY(
import sys, math, json
import ezdxf
from ezdxf import recover, units
from ezdxf.math import Vec3, arc_angle_span_deg

def rounded(values):
    return tuple(round(v, 6) for v in values)

def polyline_key(points, closed):
    # points: (x, y, bulge) in world coordinates; a bulge belongs to the segment that starts at its vertex.
    last = (lambda: -points[-1][2]) if closed else (lambda: 0)
    forward = tuple(rounded((x, y, b if closed or i + 1 < len(points) else 0)) for i, (x, y, b) in enumerate(points))
    back = [(x, y, -points[i - 1][2] if i > 0 else last()) for i, (x, y, _) in enumerate(points)][::-1]
    return ('pline', closed, min(forward, tuple(rounded(p) for p in back)))

def segment_length(p, q, bulge):
    chord = math.hypot(q[0] - p[0], q[1] - p[1])
    if bulge == 0 or chord == 0:
        return chord
    sweep = 4 * math.atan(abs(bulge))
    return chord * (sweep / 2) / math.sin(sweep / 2)

def polyline(points, closed):
    seq = points + (points[:1] if closed else [])
    return sum(segment_length(p, q, p[2]) for p, q in zip(seq, seq[1:])), polyline_key(points, closed)

def whole(ellipse):
    return math.isclose(ellipse.construction_tool().param_span, math.tau, rel_tol=1e-9)

def measured(e):
    t = e.dxftype()
    if t == 'LINE':
        s, n = e.dxf.start, e.dxf.end
        return polyline([(s.x, s.y, 0), (n.x, n.y, 0)], False)
    if t == 'ARC':
        span = arc_angle_span_deg(e.dxf.start_angle, e.dxf.end_angle)
        c, r = e.dxf.center, e.dxf.radius
        return r * math.radians(span), ('arc',) + rounded((c.x, c.y, r, e.dxf.start_angle % 360, span))
    if t == 'CIRCLE':
        c, r = e.dxf.center, e.dxf.radius
        return 2 * math.pi * r, ('circle',) + rounded((c.x, c.y, r))
    if t == 'LWPOLYLINE':
        xyb = list(e.get_points('xyb'))
        wcs = e.ocs().points_to_wcs([Vec3(x, y, e.dxf.elevation) for x, y, _ in xyb])
        return polyline([(w.x, w.y, b) for (_, _, b), w in zip(xyb, map(Vec3, wcs))], e.closed)
    if t == 'POLYLINE':
        if e.is_polygon_mesh or e.is_poly_face_mesh:
            return None
        bulge = (lambda v: 0) if e.is_3d_polyline else (lambda v: v.dxf.bulge)
        return polyline([(v.dxf.location.x, v.dxf.location.y, bulge(v)) for v in e.vertices], e.is_closed)
    if t == 'ELLIPSE':
        c = e.construction_tool()
        source = e.source_of_copy
        span = math.tau if source is not None and source.dxftype() == 'ELLIPSE' and whole(source) else c.param_span
        pts = list(c.vertices([c.start_param + span * i / 2000 for i in range(2001)]))
        length = sum(math.hypot(b.x - a.x, b.y - a.y) for a, b in zip(pts, pts[1:]))
        return length, ('ellipse',) + rounded(tuple(c.center) + tuple(c.major_axis) + (c.ratio, c.start_param % math.tau, span))
    if t == 'SPLINE':
        pts = list(e.construction_tool().flattening(0.0005))
        length = sum(math.hypot(b.x - a.x, b.y - a.y) for a, b in zip(pts, pts[1:]))
        return length, ('spline',) + rounded([v for p in pts for v in (p.x, p.y)])
    return None

def walk(entities, out, depth):
    for e in entities:
        t = e.dxftype()
        if t == 'INSERT':
            if depth < 16:
                for single in e.multi_insert():
                    walk(single.virtual_entities(), out, depth + 1)
            continue
        got = measured(e)
        if got is None or got[0] == 0:
            continue
        length, key = got
        if key in out['seen']:
            out['doubled'] += 1
            continue
        out['seen'].add(key)
        out['splines' if t == 'SPLINE' else 'curves'] += length

def totals(doc):
    out = {'curves': 0.0, 'splines': 0.0, 'doubled': 0, 'seen': set()}
    walk(doc.modelspace(), out, 0)
    code = doc.header.get('$INSUNITS', 0)
    factor = units.conversion_factor(code, units.MM) if code else 1.0
    return {'curves': out['curves'] * factor, 'splines': out['splines'] * factor, 'doubled': out['doubled']}

result = {}
for name in open(sys.argv[1]).read().split('\n'):
    if not name:
        continue
    try:
        result[name] = totals(ezdxf.readfile(name))
    except Exception as error:
        entry = {'refused': type(error).__name__ + ': ' + str(error)}
        try:
            entry.update(totals(recover.readfile(name)[0]))
        except Exception:
            pass
        result[name] = entry
json.dump(result, open(sys.argv[2], 'w'))
)PY";

// What one imported drawing draws, measured as the script measures ezdxf's reading: lengths in
// millimetres, an object that lies exactly on an earlier one (the same outline, either way round) counted
// once; and the length of every object, doubled or not.
struct Measured {
    double curves = 0, splines = 0, all = 0;
    int doubled = 0;
    bool namesDamage = false;  // the report names something skipped or kept incomplete
};

double segmentLength(const V& p, const V& q) {
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    if (p.bulge == 0 || chord == 0) return chord;
    const double sweep = 4 * std::atan(std::fabs(p.bulge));
    return chord * (sweep / 2) / std::sin(sweep / 2);
}

long long micro(double v) { return std::llround(v * 1e6); }

Measured measure(const Project& project) {
    Measured m;
    std::set<std::vector<long long>> seen;
    for (const Shape& shape : project.shapes()) {
        const std::string kind = shape.kind();
        std::vector<long long> key;
        double length = 0;
        if (kind == "circle") {
            const V c = shape.center().value();
            const double d = shape.diameter().value();
            length = std::numbers::pi * d;
            key = {1, micro(c.x), micro(c.y), micro(d / 2)};
        } else if (kind == "pline") {
            const std::vector<V> points = shape.vertices();
            const bool closed = shape.closed();
            for (size_t i = 0; i + 1 < points.size() + (closed ? 1 : 0); ++i)
                length += segmentLength(points[i], points[(i + 1) % points.size()]);
            // A bulge belongs to the segment that starts at its vertex.
            std::vector<long long> forward = {2, closed}, back = {2, closed};
            for (size_t i = 0; i < points.size(); ++i) {
                const double bulge = closed || i + 1 < points.size() ? points[i].bulge : 0;
                forward.insert(forward.end(), {micro(points[i].x), micro(points[i].y), micro(bulge)});
            }
            for (size_t i = points.size(); i-- > 0;) {
                const double bulge = i > 0 ? -points[i - 1].bulge : closed ? -points.back().bulge : 0;
                back.insert(back.end(), {micro(points[i].x), micro(points[i].y), micro(bulge)});
            }
            key = std::min(forward, back);
        } else if (kind == "spline") {
            const std::vector<V>& samples = shape.splineSamples();
            key = {3};
            for (size_t i = 0; i < samples.size(); ++i) {
                if (i > 0) length += std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
                key.insert(key.end(), {micro(samples[i].x), micro(samples[i].y)});
            }
        } else {
            continue;
        }
        m.all += length;
        if (length == 0) continue;
        if (!seen.insert(key).second) {
            ++m.doubled;
            continue;
        }
        (kind == "spline" ? m.splines : m.curves) += length;
    }
    return m;
}

std::string lengthText(double value) {
    std::ostringstream out;
    out.precision(10);
    out << value;
    return out.str();
}

// Lines, arcs, circles, polylines and ellipses agree within 0.1 % in total, and so do the splines, each
// side measuring the curve as it evaluates it (ours sampled 16 times per knot span, ezdxf's flattened to
// 0.5 µm).
TEST(LibreCADOracle, EveryPartsLibraryDrawingImportsAsEzdxfReadsIt) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(libreCADFolder))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(libreCADFolder)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && extension == ".dxf") files.push_back(entry.path());
        }
    if (files.empty())
        GTEST_SKIP() << "MISSING ORACLE: no drawings under " << libreCADFolder
                     << " (Debian package librecad-data); the import was NOT checked";
    std::sort(files.begin(), files.end());
    const test::TempFolder folder;
    std::string list;
    for (const auto& f : files) list += f.string() + "\n";
    test::writeAll(folder / "files.txt", list);
    // ezdxf reads every drawing in one process of its own while they are imported here.
    auto theirs = std::async(std::launch::async, [&] {
        return test::ezdxf(libreCADTotalsScript, (folder / "files.txt").string() + " " + (folder / "ezdxf.json").string());
    });
    // Each drawing imported as pieces, and as the window and the command line import it, touching pieces
    // joined into contours: joining moves ends by at most its tolerance (0.001 mm), so the length stays
    // within 0.01 %.
    std::map<std::string, Measured> ours;
    std::map<std::string, std::string> refused;
    std::string faults;
    for (const auto& f : files) {
        const std::string bytes = test::readAll(f);
        Project pieces = Project::blank(), joined = Project::blank();
        try {
            const DXFImportReport report = importDXF(pieces, bytes, false);
            Measured& m = ours[f.string()] = measure(pieces);
            m.namesDamage = !report.skipped.empty() || !report.noted.empty();
            importDXF(joined, bytes, true);
            const double all = measure(joined).all;
            if (std::fabs(all - m.all) > 1e-4 * m.all)
                faults += f.lexically_relative(libreCADFolder).string() + ": joined " + lengthText(all) +
                          " mm, as pieces " + lengthText(m.all) + " mm\n";
        } catch (const CAMError& error) {
            refused[f.string()] = error.what();
        }
    }
    const auto out = theirs.get();
    if (!out)
        GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the import was NOT checked";
    ASSERT_TRUE(std::filesystem::exists(folder / "ezdxf.json")) << *out;
    const nlohmann::json totals = nlohmann::json::parse(test::readAll(folder / "ezdxf.json"));
    int compared = 0, recovered = 0, refusedByBoth = 0, withDoubles = 0, doubles = 0;
    for (const auto& f : files) {
        const std::string name = f.lexically_relative(libreCADFolder).string();
        ASSERT_TRUE(totals.contains(f.string())) << name << " has no reading of ezdxf's:\n" << *out;
        const nlohmann::json& t = totals.at(f.string());
        const bool theyRefuse = t.contains("refused");
        if (refused.contains(f.string())) {
            if (theyRefuse)
                ++refusedByBoth;
            else
                faults += name + ": refused (" + refused[f.string()] + "), ezdxf reads it\n";
            continue;
        }
        if (!t.contains("curves")) continue;  // refused by ezdxf even in its recover mode, read here
        const Measured& m = ours[f.string()];
        // A file ezdxf refuses as malformed and reads only in its recover mode: we read it too, and say
        // what we lost.
        if (theyRefuse && !m.namesDamage)
            faults += name + ": ezdxf refuses it (" + t["refused"].get<std::string>() +
                      "), the import names no damage\n";
        (theyRefuse ? recovered : compared)++;
        const int doubled = t["doubled"];
        withDoubles += doubled > 0;
        doubles += doubled;
        const double curves = t["curves"], splines = t["splines"];
        if (std::fabs(m.curves - curves) > 1e-3 * curves + 1e-9)
            faults += name + ": lines, arcs, circles, polylines and ellipses " + lengthText(m.curves) +
                      " mm, ezdxf " + lengthText(curves) + " mm\n";
        if (std::fabs(m.splines - splines) > 1e-3 * splines + 1e-9)
            faults += name + ": splines " + lengthText(m.splines) + " mm, ezdxf " + lengthText(splines) + " mm\n";
    }
    EXPECT_EQ(faults, "");
    EXPECT_GT(compared, 1000);
    std::cout << files.size() << " drawings: " << compared << " compared, " << recovered
              << " more that ezdxf reads only in its recover mode, " << refusedByBoth << " refused by both; "
              << withDoubles << " hold objects that lie exactly on others (" << doubles << " such objects)\n";
}

}  // namespace
}  // namespace qv
