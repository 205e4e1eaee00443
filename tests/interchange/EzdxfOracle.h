// The independent DXF oracle of the interchange tests: scripts run by Debian's /usr/bin/python3 with ezdxf.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/V.h"

namespace qv::test {

// Runs /usr/bin/python3 with a script and arguments; its standard output, or nothing when ezdxf is
// not there.
inline std::optional<std::string> ezdxf(const std::string& script, const std::string& arguments = "") {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return std::nullopt;
    std::string name = (std::filesystem::temp_directory_path() / "quorvane-ezdxf-XXXXXX.py").string();
    const int fd = ::mkstemps(name.data(), 3);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::ofstream(name) << script;
    std::string out;
    if (FILE* pipe = ::popen(("/usr/bin/python3 " + name + " " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove(name);
    return out;
}

// Flattens a DXF file with ezdxf (blocks and arrays expanded by ezdxf) into "A x y" lines, and our saved
// project (polylines with bulges, circles, splines evaluated by ezdxf's NURBS) into "B x y" lines, both
// densified to 0.005 mm: arguments DXF and PROJECT. With the arguments FOLDER COUNT LAYER it does so for
// the pairs FOLDER/i.dxf and FOLDER/i.cb (i from 0), densified to 0.02 mm, every line led by i, the objects
// of LAYER left out; "i ERR" for a file ezdxf refuses.
inline const char* const flattenScript = R"PY(
import sys, math, ezdxf
import xml.etree.ElementTree as ET
from ezdxf import path
from ezdxf.math import BSpline, Vec3

STEP = 0.005

def dense(points, out, tag, closed=False):
    pts = list(points)
    if closed and pts: pts.append(pts[0])
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / STEP)))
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

def ours(file, out, skip):
    for layer in ET.parse(file).getroot().iter('layer'):
        if layer.get('name') == skip:
            continue
        for obj in layer.iter():
            flatOurs(obj, out)

def flatOurs(obj, out):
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

if len(sys.argv) == 3:
    out = []
    for e in ezdxf.readfile(sys.argv[1]).modelspace():
        flat(e, out)
    ours(sys.argv[2], out, None)
    print('\n'.join(out))
else:
    # Many pairs FOLDER/i.dxf and FOLDER/i.cb, the layer SKIP left out of both, every line led by i; a
    # file ezdxf refuses gives the line "i ERR".
    folder, count, skip = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    STEP = 0.02
    for i in range(count):
        out = []
        try:
            for e in ezdxf.readfile('%s/%d.dxf' % (folder, i)).modelspace():
                if e.dxf.layer != skip:
                    flat(e, out)
        except Exception:
            print('%d ERR' % i)
            continue
        ours('%s/%d.cb' % (folder, i), out, skip)
        print('\n'.join('%d %s' % (i, line) for line in out))
)PY";

// Lines "x y" read as points; other lines are skipped.
inline std::vector<V> pointsFrom(const std::string& text) {
    std::vector<V> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        double x, y;
        if (words >> x >> y) out.emplace_back(x, y);
    }
    return out;
}

}  // namespace qv::test
