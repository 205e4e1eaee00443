// The script library: the functions and constants a project script calls, written over the natives.
#include "scripting/DesignScript.h"

#include "scripting/ScriptFunctions.h"

namespace qv::DesignScript {

// Gives project scripts their vocabulary in JavaScript: a wrapper fills in defaults, turns ids
// into a flat list of texts and calls a native, whose name starts with two underscores. Wrappers
// that check options call __options before reading a key, while extrude, operation, vcarve and
// machining3d hand the object on as it is. Contour queries share a handle kept in a hidden
// property of the array. noise and fbm share __perm, which seed(1) fills at load; its 512 entries
// repeat 256 values, so index sums up to 511 need no wrapping. surface computes its heights here
// and passes them in one array, or null when the grid does not fit.
const std::string_view prelude = R"JS("use strict";
// Quorvane script library. Lengths in mm, angles in degrees, Z 0 is the top of the stock.
// Functions that make objects return their ids (texts); lists of ids may be nested arrays.

function print(...a) {
  __print(a.map(v => typeof v === "object" ? JSON.stringify(v) : String(v)).join(" "));
}

// New objects go into this layer (colour "r,g,b" or [r, g, b], whole numbers 0 … 255); without a call: "Skrypt".
function layer(name, color) { __layer(String(name), color === undefined ? "255,170,60" : color); }

// Options are checked by name and kind (__options): a key the function does not read, or a value of
// another kind, is refused naming both; a key left out takes its default.
function rect(x, y, w, h, o) { __options("rect", o); return __rect(x, y, w, h, (o || {}).r ?? 0); }
function circle(cx, cy, d) { return __circle(cx, cy, d); }
function polyline(points, o) { __options("polyline", o); return __polyline("polyline", points, (o || {}).closed ?? false); }
function polygon(points) { return __polyline("polygon", points, true); }

// r: centre to corner; the first corner lies at the angle o.rotate (0 = to the right of the centre).
function regularPolygon(cx, cy, r, n, o) {
  __options("regularPolygon", o);
  return __regularPolygon(cx, cy, r, n, (o || {}).rotate ?? 0);
}

// Two straight sides and two half circles; a slot of no length is a circle.
function slot(x1, y1, x2, y2, width) { return __slot(x1, y1, x2, y2, width); }

// One closed outline per ring of the letters (holes of letters are rings of their own).
function text(s, o) {
  __options("text", o);
  o = o || {};
  return __text(String(s), o.font ?? "Helvetica-Bold", o.height ?? 10, o.x ?? 0, o.y ?? 0);
}

const __ids = x => Array.isArray(x) ? x.flat(Infinity).map(String) : [String(x)];

// A distance, angle or centre left out is 0; one given must be a number.
function move(ids, dx, dy) { __move(__ids(ids), dx ?? 0, dy ?? 0); return ids; }
function copy(ids, dx, dy) { return __copy(__ids(ids), dx ?? 0, dy ?? 0); }
function rotate(ids, deg, o) { __options("rotate", o); o = o || {}; __rotate(__ids(ids), deg, o.cx ?? 0, o.cy ?? 0); return ids; }
function scale(ids, s, o) { __options("scale", o); o = o || {}; __scale(__ids(ids), s, o.cx ?? 0, o.cy ?? 0); return ids; }
// Copies by default; { copy: false } mirrors in place. axis "x": across the line x = at; "y": y = at.
function mirror(ids, o) {
  __options("mirror", o);
  o = o || {};
  return __mirror(__ids(ids), o.axis ?? "x", o.at ?? 0, o.copy ?? true);
}
function offset(ids, d) { return __offset(__ids(ids), d); }

function stock(o) { __options("stock", o); o = o || {}; __stock(o.thickness ?? 10, o.margin ?? 5); }
// o.kind: cut | through | outline | boss; o.depth, o.name, o.tool (makes the operation).
function extrude(ids, o) { return __extrude(__ids(ids), o); }
// kind: profile | pocket | drill | spiral | engrave; o.tool, o.depth, o.side "inside", o.name, ...
function operation(kind, ids, o) { return __operation(String(kind), __ids(ids), o); }
function vcarve(ids, o) { return __vcarve(__ids(ids), o); }
function machining3d(id, o) { __machining3d(id, o); }

function outline(id) { return __outline(String(id)); }
function layerShapes(name) { return __layerShapes(String(name)); }

function bounds(poly) {
  __points("bounds", poly);
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const p of poly) {
    minX = Math.min(minX, p[0]); maxX = Math.max(maxX, p[0]);
    minY = Math.min(minY, p[1]); maxY = Math.max(maxY, p[1]);
  }
  return { minX, minY, maxX, maxY, width: maxX - minX, height: maxY - minY };
}

// A contour array is registered once and then queried per point natively; later changes of its
// points do not reach the registered copy.
const __poly = (fn, poly) => {
  __points(fn, poly);
  if (!Object.prototype.hasOwnProperty.call(poly, "__h"))
    Object.defineProperty(poly, "__h", { value: __polyRegister(poly), enumerable: false, writable: false });
  return poly.__h;
};
// Signed distance to the contour: > 0 inside, < 0 outside.
function polyDistance(poly, x, y) { return __polyDistance(__poly("polyDistance", poly), x, y); }
function insidePolygon(poly, x, y) { return __polyDistance(__poly("insidePolygon", poly), x, y) > 0; }
// The lowest point of the contour on the vertical line x (its front edge seen from the user); null if none.
function lowestY(poly, x) {
  const y = __polyLowestY(__poly("lowestY", poly), x);
  return y === null || y === undefined || Number.isNaN(y) ? null : y;
}

function clamp(v, a, b) { return Math.min(b, Math.max(a, v)); }
function lerp(a, b, t) { return a + (b - a) * t; }
function smoothstep(a, b, x) { const t = clamp((x - a) / (b - a), 0, 1); return t * t * (3 - 2 * t); }

// Gradient (Perlin) noise, about -1 ... 1; seed(n) changes the pattern.
let __perm = new Array(512).fill(0);
function seed(n) {
  let s = (n >>> 0) || 1;
  const p = [];
  for (let i = 0; i < 256; i++) p.push(i);
  for (let i = 255; i >= 1; i--) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    const j = s % (i + 1);
    const t = p[i]; p[i] = p[j]; p[j] = t;
  }
  for (let i = 0; i < 512; i++) __perm[i] = p[i & 255];
}
function __fade(t) { return t * t * t * (t * (6 * t - 15) + 10); }
function __grad(h, x, y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
function noise(x, y) {
  const xi = Math.floor(x), yi = Math.floor(y), xf = x - xi, yf = y - yi, X = xi & 255, Y = yi & 255;
  const u = __fade(xf), v = __fade(yf), P = __perm;
  const aa = P[P[X] + Y], ab = P[P[X] + Y + 1], ba = P[P[X + 1] + Y], bb = P[P[X + 1] + Y + 1];
  const x1 = lerp(__grad(aa, xf, yf), __grad(ba, xf - 1, yf), u);
  const x2 = lerp(__grad(ab, xf, yf - 1), __grad(bb, xf - 1, yf - 1), u);
  return lerp(x1, x2, v) * 0.7071;
}
// Fractal sum of noise octaves, each at twice the frequency and half the amplitude.
function fbm(x, y, octaves) {
  octaves = octaves || 4;
  let sum = 0, amplitude = 1, frequency = 1, total = 0;
  for (let i = 0; i < octaves; i++) {
    sum += amplitude * noise(x * frequency, y * frequency);
    total += amplitude;
    amplitude /= 2;
    frequency *= 2;
  }
  return sum / total;
}

// The default cell of a surface: the finest common divisor of its sides (on a 0.001 mm grid) that keeps
// the grid to about 1.2 million points and no finer than 0.1 mm; sides off that grid get that size itself.
const __surfaceCell = (w, h) => {
  const c = Math.max(0.1, Math.sqrt(w * h / 1200000));
  const W = Math.round(w * 1000), H = Math.round(h * 1000);
  if (!Number.isSafeInteger(W) || !Number.isSafeInteger(H) || W < 1 || H < 1 ||
      Math.abs(W - w * 1000) > 1e-6 || Math.abs(H - h * 1000) > 1e-6) return c;
  let a = W, b = H;
  while (b) [a, b] = [b, a % b];
  const g = a / 1000;
  return g / Math.max(1, Math.floor(g / c));
};

// A 3D surface z = o.z(u, v), u and v in mm from its lower-left corner (o.x, o.y), z <= 0 (the top of
// the stock is 0). The grid covers exactly o.width × o.height: o.cell (mm) must divide both, and by
// default a common divisor near about 1.2 million points is taken; o.machining sets the 3D machining.
// Returns the model id.
function surface(o) {
  __options("surface", o);
  o = o || {};
  const w = o.width, h = o.height;
  for (const key of ["width", "height", "z"])
    if (o[key] == null) throw new Error("surface: brak opcji „" + key + "” — podaj width, height i funkcję z(u, v)");
  if (!(w > 0 && h > 0 && typeof o.z === "function")) throw new Error("surface: podaj width, height i funkcję z(u, v)");
  const asked = o.cell ?? 0;
  const cell = asked === 0 ? __surfaceCell(w, h) : asked;
  const nx = w / cell, ny = h / cell, cols = Math.round(nx), rows = Math.round(ny);
  // A cell that does not fit, or a grid too large for the native side, is refused there (with the
  // counts as divided), before any height is computed.
  const fits = cell > 0 && cols >= 2 && rows >= 2 && cols * rows <= 4000000 &&
    Math.abs(nx - cols) * cell <= 0.0001 && Math.abs(ny - rows) * cell <= 0.0001;
  const values = fits ? new Float32Array(cols * rows) : null;
  if (values) {
    for (let j = 0; j < rows; j++) {
      const v = (j + 0.5) * cell;
      for (let i = 0; i < cols; i++) {
        // A height is judged as the function gave it, not as 32 bits hold it (1e300 would become an
        // infinity, 1e-50 a zero, -999.99999 -1000): any height above 0 is clipped, any at or below -1000
        // refused, any between kept above -1000 (the 32-bit value next above it at the least).
        const z = o.z((i + 0.5) * cell, v);
        values[j * cols + i] = !Number.isFinite(z) ? z : z > 0 ? 1 : z <= -1000 ? -1000 : Math.max(z, -999.9999389648438);
      }
    }
  }
  return __surface(o.name, o.x ?? 0, o.y ?? 0, cell, nx, ny, values, o.machining ?? {});
}

seed(1);

// Makes each listed function refuse more arguments than it takes; each entry is [name, the most it takes,
// the refusal's text before and after the count given].
function __limitArguments(table) {
  for (const [name, most, before, after] of table) {
    const f = globalThis[name];
    const limited = function () {
      if (arguments.length > most) throw new Error(before + arguments.length + after);
      return f.apply(this, arguments);
    };
    Object.defineProperty(limited, "length", { value: f.length });
    Object.defineProperty(limited, "name", { value: name });
    globalThis[name] = limited;
  }
}
)JS";

// Joins the prelude and the argument limits once, on the first call, and returns the same string
// from then on, so the reference stays good until the program ends. The order matters: "use
// strict" counts as a directive only at the very start of the text, so nothing may go before the
// prelude, and __limitArguments and the functions it wraps are defined there, ahead of the
// appended part. The wrapping works by replacing properties of globalThis, which function
// declarations at the top level have but const and let names such as __poly do not. Library
// functions that call a wrapped one, as smoothstep calls clamp, then go through the limited
// version too.
const std::string& library() {
    static const std::string text = std::string(prelude) + argumentLimits();
    return text;
}

}  // namespace qv::DesignScript
