// The import against ezdxf's own reading of the same files: LWPOLYLINE bulges, INSERT arrays (turned and
// stretched, mirrored by a −Z extrusion), ELLIPSE and SPLINE flattened by ezdxf must lie within 0.01 mm of what we import.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

using test::DXFLines;
using test::operator+;

// Flattens the DXF file with ezdxf (blocks and arrays expanded by ezdxf) into "A x y" lines, and our
// saved project (polylines with bulges, circles, splines evaluated by ezdxf's NURBS) into "B x y"
// lines, both densified to 0.005 mm.
const char* const flattenScript = R"PY(
import sys, math, ezdxf
import xml.etree.ElementTree as ET
from ezdxf import path
from ezdxf.math import BSpline, Vec3

def dense(points, out, tag, closed=False):
    pts = list(points)
    if closed and pts: pts.append(pts[0])
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / 0.005)))
        for k in range(n):
            out.append('%s %.12f %.12f' % (tag, a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n))
    if pts: out.append('%s %.12f %.12f' % (tag, pts[-1][0], pts[-1][1]))

def flat(entity, out):
    t = entity.dxftype()
    if t == 'INSERT':
        for single in entity.multi_insert():
            for child in single.virtual_entities():
                flat(child, out)
    elif t in ('LINE', 'LWPOLYLINE', 'POLYLINE', 'ARC', 'CIRCLE', 'ELLIPSE', 'SPLINE'):
        # Splines and ellipses from their exact construction tools, the rest through ezdxf's paths.
        tool = entity.construction_tool() if t in ('ELLIPSE', 'SPLINE') else path.make_path(entity)
        dense([(p.x, p.y) for p in tool.flattening(0.0002)], out, 'A')
    elif t == 'POINT':
        out.append('A %.12f %.12f' % (entity.dxf.location.x, entity.dxf.location.y))

out = []
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    flat(e, out)

for obj in ET.parse(sys.argv[2]).getroot().iter():
    if obj.tag == 'pline':
        pts = []
        for p in obj.find('pts'):
            x, y = [float(v) for v in p.text.split(',')[:2]]
            pts.append((x, y, float(p.get('b', '0'))))
        closed = obj.get('Closed') == 'true'
        seq = pts + ([pts[0]] if closed else [])
        line = []
        for (x0, y0, b), (x1, y1, _) in zip(seq, seq[1:]):
            if b == 0:
                line += [(x0, y0)]
                continue
            sweep = 4 * math.atan(b)
            chord = math.hypot(x1 - x0, y1 - y0)
            r = chord / (2 * math.sin(abs(sweep) / 2))
            mx, my = (x0 + x1) / 2, (y0 + y1) / 2
            d = r * math.cos(sweep / 2)
            nx, ny = -(y1 - y0) / chord, (x1 - x0) / chord
            cx, cy = mx + nx * d * (1 if b > 0 else -1), my + ny * d * (1 if b > 0 else -1)
            a0 = math.atan2(y0 - cy, x0 - cx)
            n = 2000
            line += [(cx + r * math.cos(a0 + sweep * k / n), cy + r * math.sin(a0 + sweep * k / n)) for k in range(n)]
        line.append(seq[-1][:2])
        dense(line, out, 'B')
    elif obj.tag == 'points':
        for p in obj.find('pts'):
            x, y = [float(v) for v in p.text.split(',')[:2]]
            out.append('B %.12f %.12f' % (x, y))
    elif obj.tag == 'circle':
        cx, cy = [float(v) for v in obj.get('c').split(',')[:2]]
        r = float(obj.get('d')) / 2
        dense([(cx + r * math.cos(2 * math.pi * k / 4000), cy + r * math.sin(2 * math.pi * k / 4000)) for k in range(4001)], out, 'B')
    elif obj.tag == 'spline':
        ctrl = [Vec3(*[float(v) for v in p.text.split(',')[:2]]) for p in obj.find('ctrl')]
        knots = [float(k.text) for k in obj.find('knots')]
        weights = [float(w.text) for w in obj.find('weights')]
        spline = BSpline(ctrl, order=int(obj.get('deg')) + 1, knots=knots, weights=weights)
        dense([(p.x, p.y) for p in spline.flattening(0.0002)], out, 'B')
print('\n'.join(out))
)PY";

struct Case {
    const char* name;
    DXFLines entities;
    DXFLines blocks;
};

// Flattens the cases with ezdxf and compares them with our import of the same files.
void expectEzdxfMatches(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const test::TempFolder folder;
        // ezdxf reads these entities only in a file of DXF 2000 or later.
        std::string text = test::dxfFile(c.entities, 4, c.blocks);
        text.replace(text.find("9\n$INSUNITS"), 0, "9\n$ACADVER\n1\nAC1015\n");
        test::writeAll(folder / "in.dxf", text);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text, false);
        ASSERT_FALSE(report.created.empty()) << c.name;
        EXPECT_TRUE(report.skipped.empty()) << c.name << "\n" << report.text();
        project.save(folder / "ours.cb");
        const auto out = test::ezdxf(flattenScript, (folder / "in.dxf").string() + " " + (folder / "ours.cb").string());
        if (!out) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the import was NOT checked";
        std::vector<V> theirs, ours;
        std::istringstream in(*out);
        std::string tag;
        double x, y;
        while (in >> tag >> x >> y) (tag == "A" ? theirs : ours).emplace_back(x, y);
        ASSERT_GT(theirs.size(), 100u) << c.name << "\n" << out->substr(0, 2000);
        ASSERT_GT(ours.size(), 100u) << c.name;
        EXPECT_LT(RoundTrip::hausdorff(theirs, ours), 0.01) << c.name;
    }
}

// The kinds whose points DXF stores in world coordinates (LINE, POINT, SPLINE, ELLIPSE, 3D POLYLINE) lie
// where ezdxf's world coordinates put them whatever their extrusion, −Z or off the axes; the kinds in their
// own plane (CIRCLE, ARC, LWPOLYLINE, 2D POLYLINE) are mirrored by a −Z extrusion as ezdxf maps them.
TEST(DXFImportOracle, WorldAndOwnPlaneCoordinatesMatchEzdxfUnderAnyExtrusion) {
    const auto extruded = [](const std::string& x, const std::string& y, const std::string& z) {
        return DXFLines{"210", x, "220", y, "230", z};
    };
    // Each world kind with the extrusion, at the height h.
    const auto worldKinds = [&](const DXFLines& e, const std::string& h) {
        return DXFLines{"0", "LINE", "100", "AcDbEntity", "8", "0", "100", "AcDbLine", "10", "10", "20", "5", "30", h,
                        "11", "30", "21", "5", "31", h} + e +
               DXFLines{"0", "POINT", "100", "AcDbEntity", "8", "0", "100", "AcDbPoint", "10", "3", "20", "4", "30", h} + e +
               DXFLines{"0", "SPLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbSpline"} + e +
               DXFLines{"70", "8", "71", "3", "72", "8", "73", "4", "74", "0", "40", "0", "40", "0", "40", "0", "40", "0",
                        "40", "1", "40", "1", "40", "1", "40", "1", "10", "0", "20", "20", "30", h, "10", "10", "20", "32",
                        "30", h, "10", "20", "20", "12", "30", h, "10", "30", "20", "24", "30", h,
                        "0", "POLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDb3dPolyline", "66", "1", "10", "0", "20", "0",
                        "30", "0", "70", "8"} + e +
               DXFLines{"0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "40", "20", "0", "30", h, "70", "32",
                        "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "50", "20", "10", "30", h, "70", "32",
                        "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "45", "20", "-5", "30", h, "70", "32", "0", "SEQEND", "100", "AcDbEntity", "8", "0"};
    };
    const auto ellipse = [](const DXFLines& e, const std::string& mx, const std::string& my) {
        return DXFLines{"0", "ELLIPSE", "100", "AcDbEntity", "8", "0", "100", "AcDbEllipse", "10", "5", "20", "1", "30", "0",
                        "11", mx, "21", my, "31", "0"} + e + DXFLines{"40", "0.4", "41", "0.3", "42", "2.5"};
    };
    // Each kind in its own plane with the extrusion.
    const auto ownPlaneKinds = [](const DXFLines& e) {
        return DXFLines{"0", "CIRCLE", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", "-20", "20", "3", "40", "4"} + e +
               DXFLines{"0", "ARC", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", "10", "20", "0", "40", "5"} + e +
               DXFLines{"100", "AcDbArc", "50", "20", "51", "130",
                        "0", "LWPOLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbPolyline", "90", "3", "70", "0", "10", "0",
                        "20", "0", "42", "0.5", "10", "8", "20", "0", "10", "8", "20", "6"} + e +
               DXFLines{"0", "POLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDb2dPolyline", "66", "1", "10", "0", "20", "0",
                        "30", "0", "70", "1"} + e +
               DXFLines{"0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb2dVertex", "10", "-5",
                        "20", "-5", "42", "-0.3", "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100",
                        "AcDb2dVertex", "10", "-15", "20", "-5", "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex",
                        "100", "AcDb2dVertex", "10", "-15", "20", "-12", "0", "SEQEND", "100", "AcDbEntity", "8", "0"};
    };
    const DXFLines minusZ = extruded("0", "0", "-1");
    expectEzdxfMatches({
        {"world kinds with a −Z extrusion", worldKinds(minusZ, "2") + ellipse(minusZ, "20", "5"), {}},
        {"world kinds with the extrusion X", worldKinds(extruded("1", "0", "0"), "0") + ellipse(extruded("0.6", "0", "0.8"), "20", "0"), {}},
        {"world kinds with a tilted extrusion", worldKinds(extruded("0.6", "0.8", "0"), "-3") + ellipse(extruded("0", "0", "1"), "-6", "8"), {}},
        {"kinds in their own plane with a −Z extrusion", ownPlaneKinds(minusZ), {}},
    });
}

TEST(DXFImportOracle, EzdxfFlatteningMatchesOurImport) {
    const DXFLines arcBlock = {"0", "BLOCK", "2", "K", "10", "1", "20", "0",
                               "0", "LWPOLYLINE", "100", "AcDbEntity", "100", "AcDbPolyline", "70", "0", "10", "0", "20", "0", "42", "0.7", "10", "4", "20", "0",
                               "42", "-0.3", "10", "6", "20", "3",
                               "0", "LINE", "10", "0", "20", "0", "11", "0", "21", "5", "0", "ENDBLK"};
    const std::vector<Case> cases = {
        {"LWPOLYLINE bulges",
         {"0", "LWPOLYLINE", "100", "AcDbEntity", "100", "AcDbPolyline", "70", "1", "10", "0", "20", "0", "42", "1", "10", "10", "20", "0", "42", "-0.4142135623730950",
          "10", "10", "20", "10", "10", "0", "20", "10", "42", "0.2"},
         {}},
        {"INSERT arrays, turned and stretched",
         {"0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "20", "20", "5", "41", "1.5", "42", "1.5", "50", "30", "70", "3", "71", "2",
          "44", "12", "45", "9",
          "0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "-40", "20", "0", "41", "2", "42", "0.5", "50", "15"},
         arcBlock},
        {"INSERT with a −Z extrusion, turned and as an array",
         {"0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "20", "20", "5", "41", "1.5", "42", "1.5", "50", "30", "70", "2", "71", "2",
          "44", "12", "45", "9", "210", "0", "220", "0", "230", "-1"},
         arcBlock},
        {"ELLIPSE",
         {"0", "ELLIPSE", "100", "AcDbEntity", "100", "AcDbEllipse", "10", "5", "20", "1", "11", "20", "21", "5", "40", "0.4", "41", "0", "42", "6.283185307179586",
          "0", "ELLIPSE", "100", "AcDbEntity", "100", "AcDbEllipse", "10", "-30", "20", "0", "11", "0", "21", "-8", "40", "0.6", "41", "5.5", "42", "1.2"},
         {}},
        {"SPLINE",
         {"0", "SPLINE", "100", "AcDbEntity", "100", "AcDbSpline", "71", "3", "40", "0", "40", "0", "40", "0", "40", "0", "40", "0.3", "40", "0.6", "40", "1",
          "40", "1", "40", "1", "40", "1", "41", "1", "41", "2", "41", "0.5", "41", "1", "41", "1", "41", "3",
          "10", "0", "20", "0", "10", "5", "20", "12", "10", "12", "20", "-3", "10", "20", "20", "9", "10", "26",
          "20", "2", "10", "30", "20", "10"},
         {}},
    };
    for (const Case& c : cases) {
        const test::TempFolder folder;
        // ezdxf reads these entities only in a file of DXF 2000 or later.
        std::string text = test::dxfFile(c.entities, 4, c.blocks);
        text.replace(text.find("9\n$INSUNITS"), 0, "9\n$ACADVER\n1\nAC1015\n");
        test::writeAll(folder / "in.dxf", text);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text, false);
        ASSERT_FALSE(report.created.empty()) << c.name;
        project.save(folder / "ours.cb");
        const auto out = test::ezdxf(flattenScript, (folder / "in.dxf").string() + " " + (folder / "ours.cb").string());
        if (!out) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the import was NOT checked";
        std::vector<V> theirs, ours;
        std::istringstream in(*out);
        std::string tag;
        double x, y;
        while (in >> tag >> x >> y) (tag == "A" ? theirs : ours).emplace_back(x, y);
        ASSERT_GT(theirs.size(), 100u) << c.name << "\n" << out->substr(0, 2000);
        ASSERT_GT(ours.size(), 100u) << c.name;
        EXPECT_LT(RoundTrip::hausdorff(theirs, ours), 0.01) << c.name;
    }
}

}  // namespace
}  // namespace qv
