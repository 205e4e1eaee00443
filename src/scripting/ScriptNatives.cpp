// The drawing natives of a script run and the registration of all of them. Each converts its arguments,
// makes one edit or query through the document's own operations, reports what it made and returns a plain
// value; every refusal becomes an Error thrown into the script that names the call and the argument or key
// at fault.
#include "scripting/ScriptNatives.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "camsetup/FontFaces.h"
#include "camsetup/TextOutline.h"
#include "document/EditLimits.h"
#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/TextLines.h"
#include "document/TextList.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptAPI.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptNativeBodies.h"
#include "sketch/ContourOffset.h"

namespace qv {

namespace ScriptRefusal {

void argument(std::string_view function, std::string_view argument, const std::string& shown, const std::string& reason) {
    throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "” = " + shown + " — " + reason);
}

void option(std::string_view function, std::string_view key, const std::string& shown, const std::string& reason) {
    throw CAMError(std::string(function) + ": opcja „" + std::string(key) + "” = " + shown + " — " + reason);
}

void whole(std::string_view function, std::string_view argument, const std::string& reason) {
    throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "” — " + reason);
}

void toolClash(std::string_view function, std::string_view key, const std::string& shown, const ToolUse& use,
               const ToolUse& given) {
    option(function, key, shown, toolClashReason(use, given, [](double x) { return shownNumber(x); }));
}

void keptCutter(std::string_view function, std::string_view key, const std::string& shown, const KeptCutterClash& clash) {
    option(function, key, shown, keptCutterReason(clash, [](double x) { return shownNumber(x); }));
}

}  // namespace ScriptRefusal

std::vector<std::string> sortedIDs(const std::set<std::string>& ids) {
    std::vector<std::string> out(ids.begin(), ids.end());
    auto key = [](const std::string& id) -> long long {
        long long value = 0;
        const char* end = id.data() + id.size();
        auto [ptr, ec] = std::from_chars(id.data(), end, value);
        return ec == std::errc() && ptr == end ? value : 0;
    };
    std::stable_sort(out.begin(), out.end(), [&](const std::string& l, const std::string& r) { return key(l) < key(r); });
    return out;
}

bool namesAFunction(const std::string& message) {
    const size_t colon = message.find(": ");
    if (colon == std::string::npos) return false;
    const std::string_view head(message.data(), colon);
    const auto& table = scriptFunctions();
    return std::any_of(table.begin(), table.end(), [&](const ScriptFunction& f) { return f.name == head; });
}

namespace {

using Args = NativeArgs;
using Native = JSValueRef (*)(ScriptAPI&, const Args&);
namespace Refuse = ScriptRefusal;

constexpr double kArcBulge = 0.41421356237309503;  // tan 22.5°: a quarter circle
const std::string kTooLarge(coordinateTooLargeMessage);

template <Native fn>
JSValueRef call(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[],
                JSValueRef* exception) {
    auto* api = static_cast<ScriptAPI*>(JSObjectGetPrivate(JSContextGetGlobalObject(ctx)));
    if (!api) {
        // The run is over: nothing may reach the project any more.
        *exception = JS::makeError(ctx, "Skrypt już się zakończył.");
        return JSValueMakeUndefined(ctx);
    }
    try {
        return fn(*api, Args{ctx, count, values});
    } catch (const JS::Thrown& thrown) {
        *exception = thrown.value;
    } catch (const CAMError& error) {
        *exception = JS::makeError(ctx, error.message());
    } catch (const std::exception& error) {
        *exception = JS::makeError(ctx, error.what());
    }
    return JSValueMakeUndefined(ctx);
}

JSValueRef undefined(const Args& a) { return JSValueMakeUndefined(a.ctx); }

JSValueRef pointArray(const Args& a, const std::vector<V>& points) {
    std::vector<JSValueRef> values;
    values.reserve(points.size());
    for (const V& p : points) {
        JSValueRef xy[] = {JSValueMakeNumber(a.ctx, p.x), JSValueMakeNumber(a.ctx, p.y)};
        JSValueRef exception = nullptr;
        JSObjectRef point = JSObjectMakeArray(a.ctx, 2, xy, &exception);
        JS::rethrow(exception);
        values.push_back(point);
    }
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(a.ctx, values.size(), values.data(), &exception);
    JS::rethrow(exception);
    return array;
}

// The length of an array-like value (0 for anything else), at most 2^32 - 1.
unsigned arrayLength(const Args& a, JSValueRef value) {
    if (!JSValueIsObject(a.ctx, value)) return 0;
    const double length = JS::number(a.ctx, JS::property(a.ctx, value, "length"));
    if (!std::isfinite(length) || length <= 0) return 0;
    return static_cast<unsigned>(std::min(std::floor(length), 4294967295.0));
}

// The first `wanted` numbers among the elements of an array value, in order; none for another value.
std::vector<double> numbersOf(ScriptAPI& api, const Args& a, JSValueRef value, size_t wanted) {
    std::vector<double> out;
    if (!JSValueIsArray(a.ctx, value)) return out;
    const unsigned length = arrayLength(a, value);
    for (unsigned i = 0; i < length && out.size() < wanted; ++i) {
        if ((i & 1023) == 1023) ScriptNativeBodies::poll(api);
        JSValueRef element = JS::property(a.ctx, value, i);
        if (JSValueIsNumber(a.ctx, element)) out.push_back(JSValueToNumber(a.ctx, element, nullptr));
    }
    return out;
}

// Refuses a points argument that is not a list (an array): "<function>: argument „punkty” musi być listą
// punktów …".
void requirePointList(ScriptAPI& api, const Args& a, JSValueRef value, std::string_view function) {
    if (JSValueIsArray(a.ctx, value)) return;
    throw CAMError(std::string(function) + ": argument „punkty” musi być listą punktów [[x, y], …], a jest " +
                   ScriptNativeBodies::shownValue(api, value) + ".");
}

// The points of a polyline as the document takes them, each refusal naming the function, the argument
// and the point (counted from 1).
void checkPolylinePoints(std::string_view function, std::string_view argument, const std::vector<V>& points, bool closed) {
    if (points.size() < (closed ? 3u : 2u) || points.size() > maxPolylinePoints)
        throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "” — liczba punktów " +
                       std::to_string(points.size()) + "; polilinia otwarta ma ich od 2, zamknięta od 3, najwyżej 100 000.");
    for (size_t i = 0; i < points.size(); ++i) {
        const V& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.bulge))
            throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "”, punkt " +
                           std::to_string(i + 1) + " musi mieć liczby skończone, a ma " + shownNumber(p.x) + ", " +
                           shownNumber(p.y) + (p.bulge != 0 ? ", " + shownNumber(p.bulge) : std::string()) + ".");
        if (!belowLimit(p.x) || !belowLimit(p.y))
            throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "”, punkt " +
                           std::to_string(i + 1) + " — " + kTooLarge);
        if (!belowLimit(p.bulge, polylineBulgeLimit))
            throw CAMError(std::string(function) + ": argument „" + std::string(argument) + "”, punkt " +
                           std::to_string(i + 1) + " — Wybrzuszenie punktu musi mieć wartość bezwzględną mniejszą niż 1 000 000.");
    }
}

// Refuses a transform that would put one of the objects beyond the drawing's limit. The candidates are
// tried in order, each transform with the values named so far and the others at their neutral value:
// the first whose own value takes an object beyond the limit is named.
struct TransformCandidate {
    std::string_view name;
    bool option;  // a key of the option object, else an argument
    double value;
    Matrix upTo;  // the transform with this value and the ones before it
};
void requireWithinDrawing(const Project& project, const std::set<std::string>& ids, std::string_view function,
                          const std::vector<TransformCandidate>& candidates) {
    for (const TransformCandidate& candidate : candidates)
        for (const Shape& shape : project.shapes())
            if (ids.contains(shape.id()) && !withinDrawingLimit(shape, candidate.upTo)) {
                if (candidate.option) Refuse::option(function, candidate.name, shownNumber(candidate.value), kTooLarge);
                Refuse::argument(function, candidate.name, shownNumber(candidate.value), kTooLarge);
            }
}

// The larger of two moves names the move that goes too far.
void requireMoveWithinDrawing(const Project& project, const std::set<std::string>& ids, std::string_view function,
                              double dx, double dy) {
    for (const auto& [name, value] : {std::pair<std::string_view, double>{"dx", dx}, {"dy", dy}})
        if (!belowLimit(value)) Refuse::argument(function, name, shownNumber(value), kTooLarge);
    requireWithinDrawing(project, ids, function,
                         {{"dx", false, dx, translation(dx, 0)}, {"dy", false, dy, translation(dx, dy)}});
}

// The corners of a rectangle with rounded corners of radius r (0 < r ≤ half the shorter side): each
// straight side followed by its quarter arc; sides of no length are left out.
std::vector<V> roundedRectangle(double x, double y, double w, double h, double r) {
    const V corners[8] = {V(x + r, y, 0, 0),          V(x + w - r, y, 0, kArcBulge),
                          V(x + w, y + r, 0, 0),      V(x + w, y + h - r, 0, kArcBulge),
                          V(x + w - r, y + h, 0, 0),  V(x + r, y + h, 0, kArcBulge),
                          V(x, y + h - r, 0, 0),      V(x, y + r, 0, kArcBulge)};
    std::vector<V> points;
    for (int i = 0; i < 8; ++i) {
        const V& next = corners[(i + 1) % 8];
        if (std::hypot(next.x - corners[i].x, next.y - corners[i].y) > 1e-9) points.push_back(corners[i]);
    }
    return points;
}

// Refuses a colour the layer reader could not show as given: three whole numbers from 0 to 255, as
// "r,g,b" (spaces around the numbers allowed) or as a list of three numbers; returns it as "r,g,b".
std::string layerColour(ScriptAPI& api, const Args& a, JSValueRef value) {
    std::vector<double> channels;
    bool read = true;
    std::string shown;
    if (JSValueIsArray(a.ctx, value)) {
        const unsigned length = arrayLength(a, value);
        read = length == 3;
        // Enough elements to show what was given; a longer list is refused by its length anyway.
        for (unsigned i = 0; i < std::min(length, 8u); ++i) {
            const JSValueRef element = JS::property(a.ctx, value, i);
            shown += (i ? ", " : "") + ScriptNativeBodies::shownValue(api, element);
            if (JSValueIsNumber(a.ctx, element)) channels.push_back(JSValueToNumber(a.ctx, element, nullptr));
            else read = false;
        }
        shown = "[" + shortText(shown) + "]";
    } else if (JSValueIsString(a.ctx, value)) {
        const std::string text = api.text(value, "layer", "kolor");
        shown = "\"" + shortText(text) + "\"";
        for (std::string_view piece : splitKeepingEmpty(text, ',')) {
            while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
            while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
            unsigned channel = 0;
            const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), channel);
            if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) read = false;
            else channels.push_back(channel);
        }
    } else {
        shown = ScriptNativeBodies::shownValue(api, value);
        read = false;
    }
    read = read && channels.size() == 3 &&
           std::all_of(channels.begin(), channels.end(), [](double c) { return c >= 0 && c <= 255 && c == std::floor(c); });
    if (!read) Refuse::argument("layer", "kolor", shown, "kolor to trzy liczby całkowite od 0 do 255: „r,g,b” albo [r, g, b].");
    return std::to_string(static_cast<int>(channels[0])) + "," + std::to_string(static_cast<int>(channels[1])) + "," +
           std::to_string(static_cast<int>(channels[2]));
}

}  // namespace

std::string ScriptNativeBodies::shownValue(ScriptAPI& api, JSValueRef value) { return api.shown(value); }

JSValueRef ScriptNativeBodies::stringArray(const Args& a, const std::vector<std::string>& texts) {
    std::vector<JSValueRef> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.push_back(JS::makeString(a.ctx, text));
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(a.ctx, values.size(), values.data(), &exception);
    JS::rethrow(exception);
    return array;
}

// The log shows what it is given; a lone surrogate, which nothing stores, shows as U+FFFD.
JSValueRef ScriptNativeBodies::print(ScriptAPI& api, const Args& a) {
    api.onLog(JS::text(a.ctx, a[0]));
    return undefined(a);
}

JSValueRef ScriptNativeBodies::layer(ScriptAPI& api, const Args& a) {
    const std::string name = api.text(a[0], "layer", "nazwa");
    const std::string colour = layerColour(api, a, a[1]);
    api.project().targetLayer = TargetLayer{name.empty() ? std::string(scriptLayer) : name, colour};
    return undefined(a);
}

JSValueRef ScriptNativeBodies::rect(ScriptAPI& api, const Args& a) {
    const double x = api.num(a[0], "rect", "x"), y = api.num(a[1], "rect", "y");
    const double w = api.num(a[2], "rect", "w"), h = api.num(a[3], "rect", "h");
    for (const auto& [name, value] : {std::pair<std::string_view, double>{"w", w}, {"h", h}})
        if (!(value > 0)) Refuse::argument("rect", name, shownNumber(value), "Wymiary muszą być dodatnie.");
    // The far corner names the size that reaches it when the near one lies within the drawing.
    for (const auto& [name, value, near] : {std::tuple<std::string_view, double, double>{"x", x, x}, {"y", y, y},
                                            {"w", w, x + w}, {"h", h, y + h}})
        if (!belowLimit(near)) Refuse::argument("rect", name, shownNumber(value), kTooLarge);
    double r = 0;
    if (JSValueIsNumber(a.ctx, a[4])) {
        r = JSValueToNumber(a.ctx, a[4], nullptr);
        CheckedOptions("rect", {{"r", r}});  // a radius out of range is refused, not drawn as a sharp corner
        const double half = std::min(w, h) / 2;
        if (r <= 1e-9) r = 0;
        else if (r <= half + 1e-9) r = std::min(r, half);
        else
            throw CAMError("rect: opcja „r” = " + shownNumber(r) +
                           " — promień zaokrąglenia może być najwyżej połową krótszego boku (" + shownNumber(half) + " mm).");
    }
    Project& p = api.project();
    if (r == 0) return JS::makeString(a.ctx, api.made(p.addRect(V(x, y), w, h)));
    return JS::makeString(a.ctx, api.made(p.addPolyline(roundedRectangle(x, y, w, h, r), true)));
}

JSValueRef ScriptNativeBodies::circle(ScriptAPI& api, const Args& a) {
    const double cx = api.num(a[0], "circle", "cx"), cy = api.num(a[1], "circle", "cy"), d = api.num(a[2], "circle", "d");
    if (!(d > 0)) Refuse::argument("circle", "d", shownNumber(d), "Średnica musi być dodatnia.");
    for (const auto& [name, value] : {std::pair<std::string_view, double>{"cx", cx}, {"cy", cy}, {"d", d}})
        if (!belowLimit(value)) Refuse::argument("circle", name, shownNumber(value), kTooLarge);
    return JS::makeString(a.ctx, api.made(api.project().addCircle(V(cx, cy), d)));
}

// __polyline(function, points, closed): polyline() and polygon().
JSValueRef ScriptNativeBodies::polyline(ScriptAPI& api, const Args& a) {
    const std::string function = JS::text(a.ctx, a[0]);
    const bool closed = JSValueToBoolean(a.ctx, a[2]);
    requirePointList(api, a, a[1], function);
    std::vector<V> points;
    const unsigned length = arrayLength(a, a[1]);
    for (unsigned i = 0; i < length; ++i) {
        if ((i & 1023) == 1023) api.checkDeadline();
        if (points.size() > maxPolylinePoints) break;  // the count alone refuses it
        const std::vector<double> n = numbersOf(api, a, JS::property(a.ctx, a[1], i), 3);
        if (n.size() < 2) throw CAMError(function + ": punkty jako [[x, y], [x, y, wybrzuszenie], …].");
        points.push_back(V(n[0], n[1], 0, n.size() > 2 ? n[2] : 0));
    }
    checkPolylinePoints(function, "punkty", points, closed);
    return JS::makeString(a.ctx, api.made(api.project().addPolyline(points, closed)));
}

// r: centre to corner; the first corner lies at the angle `rotate` (0 = to the right of the centre).
JSValueRef ScriptNativeBodies::regularPolygon(ScriptAPI& api, const Args& a) {
    constexpr std::string_view fn = "regularPolygon";
    const double cx = api.num(a[0], fn, "cx"), cy = api.num(a[1], fn, "cy"), r = api.num(a[2], fn, "r");
    const double n = api.num(a[3], fn, "n"), rotate = api.num(a[4], fn, "rotate");
    CheckedOptions(fn, {{"rotate", rotate}});
    if (!(n >= 3 && n <= static_cast<double>(maxPolylinePoints) && n == std::floor(n)))
        Refuse::argument(fn, "n", shownNumber(n), "liczba wierzchołków to liczba całkowita od 3 do 100000.");
    if (!(r > 0)) Refuse::argument(fn, "r", shownNumber(r), "Wymiary muszą być dodatnie.");
    for (const auto& [name, value, reach] : {std::tuple<std::string_view, double, double>{"cx", cx, cx}, {"cy", cy, cy},
                                             {"r", r, std::max(std::fabs(cx), std::fabs(cy)) + r}})
        if (!belowLimit(reach)) Refuse::argument(fn, name, shownNumber(value), kTooLarge);
    const double a0 = rotate * std::numbers::pi / 180;
    std::vector<V> corners;
    const auto count = static_cast<size_t>(n);
    corners.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double angle = a0 + 2 * std::numbers::pi * static_cast<double>(i) / n;
        corners.push_back(V(cx + r * std::cos(angle), cy + r * std::sin(angle)));
    }
    return JS::makeString(a.ctx, api.made(api.project().addPolyline(corners, true)));
}

// Two straight sides and two half circles; a slot of no length is a circle of its width.
JSValueRef ScriptNativeBodies::slot(ScriptAPI& api, const Args& a) {
    constexpr std::string_view fn = "slot";
    const double x1 = api.num(a[0], fn, "x1"), y1 = api.num(a[1], fn, "y1"), x2 = api.num(a[2], fn, "x2");
    const double y2 = api.num(a[3], fn, "y2"), width = api.num(a[4], fn, "szer");
    if (!(width > 0)) Refuse::argument(fn, "szer", shownNumber(width), "Wymiary muszą być dodatnie.");
    const double r = width / 2;
    for (const auto& [name, value] : {std::pair<std::string_view, double>{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}})
        if (!belowLimit(value)) Refuse::argument(fn, name, shownNumber(value), kTooLarge);
    const double reach = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) + r;
    if (!belowLimit(width) || !belowLimit(reach)) Refuse::argument(fn, "szer", shownNumber(width), kTooLarge);
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (length < 1e-9) return JS::makeString(a.ctx, api.made(api.project().addCircle(V(x1, y1), width)));
    const double dx = (x2 - x1) / length, dy = (y2 - y1) / length, nx = -dy * r, ny = dx * r;
    const std::vector<V> points = {V(x1 - nx, y1 - ny), V(x2 - nx, y2 - ny, 0, 1), V(x2 + nx, y2 + ny),
                                   V(x1 + nx, y1 + ny, 0, 1)};
    return JS::makeString(a.ctx, api.made(api.project().addPolyline(points, true)));
}

// All rings or none: rings left from a failed call would be in no record and pile up at every run. A font
// the system has only under another name is said once per run, after its first text is made.
JSValueRef ScriptNativeBodies::text(ScriptAPI& api, const Args& a) {
    const std::string s = api.text(a[0], "text", "tekst"), font = api.text(a[1], "text", "font");
    const double height = api.num(a[2], "text", "height"), x = api.num(a[3], "text", "x"), y = api.num(a[4], "text", "y");
    CheckedOptions("text", {{"height", height}, {"x", x}, {"y", y}});
    if (!api.fonts_) api.fonts_ = std::make_shared<FontSession>();
    const std::optional<ResolvedFont> resolved = api.fonts_->resolve(font);
    if (!resolved) throw CAMError("text: nie ma w systemie czcionki „" + shortText(font) + "” (opcja „font”).");
    std::vector<TextOutline::Ring> rings;
    try {
        rings = TextOutline::rings(*api.fonts_, s, font, height, V(x, y));
    } catch (const CAMError& error) {
        // The letters reach beyond the drawing from where they start, the farther of x and y.
        if (error.message() == kTooLarge) {
            if (std::fabs(x) >= std::fabs(y)) Refuse::option("text", "x", shownNumber(x), kTooLarge);
            Refuse::option("text", "y", shownNumber(y), kTooLarge);
        }
        Refuse::whole("text", "tekst", error.message());
    }
    std::vector<Project::NewObject> objects;
    for (auto& ring : rings) {
        api.checkDeadline();
        objects.push_back(Project::NewObject{std::move(ring), std::nullopt});
    }
    const std::vector<std::string> ids = api.project().addObjects(objects);
    api.onShapes(ids);
    if (resolved->substitute && api.fontsReported_.insert(font).second)
        api.onLog("text: czcionka „" + oneLine(shortText(font)) + "” zastąpiona przez „" + oneLine(resolved->faceName()) + "”.");
    return stringArray(a, ids);
}

// A move, copy, turn, scale or mirror of no objects changes nothing.
JSValueRef ScriptNativeBodies::move(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("move", a[0]);
    const double dx = api.num(a[1], "move", "dx"), dy = api.num(a[2], "move", "dy");
    if (ids.empty()) return undefined(a);
    requireMoveWithinDrawing(api.project(), ids, "move", dx, dy);
    named(api, "move", [&] { api.project().move(ids, dx, dy); });
    return undefined(a);
}

JSValueRef ScriptNativeBodies::copy(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("copy", a[0]);
    const double dx = api.num(a[1], "copy", "dx"), dy = api.num(a[2], "copy", "dy");
    if (ids.empty()) return stringArray(a, {});
    requireMoveWithinDrawing(api.project(), ids, "copy", dx, dy);
    const auto made = named(api, "copy", [&] { return api.project().duplicate(ids, dx, dy); });
    api.onShapes(made);
    return stringArray(a, made);
}

JSValueRef ScriptNativeBodies::rotate(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("rotate", a[0]);
    const double degrees = api.num(a[1], "rotate", "kąt"), cx = api.num(a[2], "rotate", "cx"), cy = api.num(a[3], "rotate", "cy");
    if (ids.empty()) return undefined(a);
    requireWithinDrawing(api.project(), ids, "rotate",
                         {{"kąt", false, degrees, turnAndScale(V(0, 0), degrees, 1, 1)},
                          {"cx", true, cx, turnAndScale(V(cx, 0), degrees, 1, 1)},
                          {"cy", true, cy, turnAndScale(V(cx, cy), degrees, 1, 1)}});
    named(api, "rotate", [&] { api.project().affine(ids, V(cx, cy), degrees, 1, 1); });
    return undefined(a);
}

JSValueRef ScriptNativeBodies::scale(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("scale", a[0]);
    const double factor = api.num(a[1], "scale", "k"), cx = api.num(a[2], "scale", "cx"), cy = api.num(a[3], "scale", "cy");
    // The document's own bounds of a scale: not 0 (nor so small that the objects vanish), and below a million.
    if (!(std::fabs(factor) > 1e-9 && std::fabs(factor) < 1'000'000))
        throw CAMError("scale: argument „k” = " + shownNumber(factor) +
                       " — skala musi mieć wartość bezwzględną większą niż 1e-9 i mniejszą niż 1000000.");
    if (ids.empty()) return undefined(a);
    requireWithinDrawing(api.project(), ids, "scale",
                         {{"k", false, factor, turnAndScale(V(0, 0), 0, factor, factor)},
                          {"cx", true, cx, turnAndScale(V(cx, 0), 0, factor, factor)},
                          {"cy", true, cy, turnAndScale(V(cx, cy), 0, factor, factor)}});
    named(api, "scale", [&] { api.project().affine(ids, V(cx, cy), 0, factor, factor); });
    return undefined(a);
}

// The axis is "x" or "y", checked as the library's option of that name also when __mirror is called
// directly. A mirror about the origin keeps every object within the drawing, so `at` is what takes one
// beyond it.
JSValueRef ScriptNativeBodies::mirror(ScriptAPI& api, const Args& a) {
    std::set<std::string> ids = api.ids("mirror", a[0]);
    const std::string axis = api.text(a[1], "mirror", "axis");
    const double at = api.num(a[2], "mirror", "at");
    const bool copying = JSValueToBoolean(a.ctx, a[3]);
    CheckedOptions("mirror", {{"axis", axis}});
    if (ids.empty()) return stringArray(a, {});
    Project& p = api.project();
    const bool acrossY = axis == "y";
    const V pivot = acrossY ? V(0, at) : V(at, 0);
    const double scaleX = acrossY ? 1 : -1, scaleY = -scaleX;
    requireWithinDrawing(p, ids, "mirror", {{"at", true, at, turnAndScale(pivot, 0, scaleX, scaleY)}});
    std::vector<std::string> made;
    if (copying) {
        namedAllOrNothing(api, p, "mirror", [&] {
            made = p.duplicate(ids, 0, 0);
            p.affine(std::set<std::string>(made.begin(), made.end()), pivot, 0, scaleX, scaleY);
        });
        api.onShapes(made);
        ids = std::set<std::string>(made.begin(), made.end());
    } else {
        named(api, "mirror", [&] { p.affine(ids, pivot, 0, scaleX, scaleY); });
    }
    return stringArray(a, sortedIDs(ids));
}

// The distance is what an offset refusal is about, once every contour is one that can be offset.
JSValueRef ScriptNativeBodies::offset(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("offset", a[0]);
    const double d = api.num(a[1], "offset", "odległość");
    if (ids.empty()) return stringArray(a, {});
    for (const Shape& shape : api.project().shapes())
        if (ids.contains(shape.id()) && !shape.closed())
            Refuse::whole("offset", "ids",
                          "Odsunięcie działa na zamkniętych konturach i okręgach (#" + shape.id() + " jest otwarty).");
    std::vector<std::string> made;
    try {
        made = offsetShapes(api.project(), ids, d);
    } catch (const CAMError& error) {
        if (api.timedOut || api.cancelled) throw;
        Refuse::argument("offset", "odległość", shownNumber(d), error.message());
    }
    api.onShapes(made);
    return stringArray(a, made);
}

JSValueRef ScriptNativeBodies::outline(ScriptAPI& api, const Args& a) {
    const Shape* shape = api.project().shape(api.id("outline", a[0]));
    return pointArray(a, shape->closed() ? Geometry::source(*shape) : Geometry::centreline(*shape).points);
}

JSValueRef ScriptNativeBodies::layerShapes(ScriptAPI& api, const Args& a) {
    const std::string name = api.text(a[0], "layerShapes", "nazwa");
    std::vector<std::string> ids;
    for (const Shape& shape : api.project().shapes())
        if (attr(shape.layer(), "name").value_or("") == name) ids.push_back(shape.id());
    return stringArray(a, ids);
}

// __points(function, value): the check of a contour argument of a helper the library computes itself.
JSValueRef ScriptNativeBodies::points(ScriptAPI& api, const Args& a) {
    requirePointList(api, a, a[1], JS::text(a.ctx, a[0]));
    return undefined(a);
}

JSValueRef ScriptNativeBodies::polyRegister(ScriptAPI& api, const Args& a) {
    std::vector<std::pair<double, double>> contour;
    const unsigned length = arrayLength(a, a[0]);
    for (unsigned i = 0; i < length; ++i) {
        if ((i & 1023) == 1023) api.checkDeadline();
        const std::vector<double> n = numbersOf(api, a, JS::property(a.ctx, a[0], i), 2);
        if (n.size() >= 2) contour.emplace_back(n[0], n[1]);
    }
    api.polygons.emplace_back(std::move(contour));
    return JSValueMakeNumber(a.ctx, static_cast<double>(api.polygons.size() - 1));
}

namespace {

// The registered contour of a handle; null for a handle that names none.
const ScriptContour* contourOf(ScriptAPI& api, double handle) {
    if (!std::isfinite(handle) || handle < 0 || handle >= static_cast<double>(api.polygons.size())) return nullptr;
    return &api.polygons[static_cast<size_t>(handle)];
}

}  // namespace

JSValueRef ScriptNativeBodies::polyDistance(ScriptAPI& api, const Args& a) {
    const ScriptContour* c = contourOf(api, JS::number(a.ctx, a[0]));
    const double x = JS::number(a.ctx, a[1]), y = JS::number(a.ctx, a[2]);
    return JSValueMakeNumber(a.ctx, c ? c->signedDistance(x, y) : std::nan(""));
}

JSValueRef ScriptNativeBodies::polyLowestY(ScriptAPI& api, const Args& a) {
    const ScriptContour* c = contourOf(api, JS::number(a.ctx, a[0]));
    const double x = JS::number(a.ctx, a[1]);
    return JSValueMakeNumber(a.ctx, c ? c->lowestY(x) : std::nan(""));
}

// The check of an option object that the library reads itself (the function's name, the object):
// refuses as the natives do, returns nothing.
JSValueRef ScriptNativeBodies::options(ScriptAPI& api, const Args& a) {
    const std::string function = JS::text(a.ctx, a[0]);
    if (!takesOptions(function)) throw CAMError("Funkcja " + function + " nie przyjmuje opcji.");
    api.options(function, a[1]);
    return undefined(a);
}

void ScriptNatives::install(ScriptAPI&, JSGlobalContextRef ctx) {
    using B = ScriptNativeBodies;
    struct Entry {
        const char* name;
        JSObjectCallAsFunctionCallback callback;
    };
    static const Entry entries[] = {
        {"__print", call<B::print>},           {"__layer", call<B::layer>},
        {"__rect", call<B::rect>},             {"__circle", call<B::circle>},
        {"__polyline", call<B::polyline>},     {"__regularPolygon", call<B::regularPolygon>},
        {"__slot", call<B::slot>},             {"__text", call<B::text>},
        {"__move", call<B::move>},             {"__copy", call<B::copy>},
        {"__rotate", call<B::rotate>},         {"__scale", call<B::scale>},
        {"__mirror", call<B::mirror>},         {"__offset", call<B::offset>},
        {"__stock", call<B::stock>},           {"__extrude", call<B::extrude>},
        {"__operation", call<B::operation>},   {"__vcarve", call<B::vcarve>},
        {"__surface", call<B::surface>},       {"__outline", call<B::outline>},
        {"__layerShapes", call<B::layerShapes>}, {"__points", call<B::points>},
        {"__polyRegister", call<B::polyRegister>}, {"__polyDistance", call<B::polyDistance>},
        {"__polyLowestY", call<B::polyLowestY>}, {"__machining3d", call<B::machining3d>},
        {"__options", call<B::options>},
    };
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    for (const Entry& entry : entries) {
        const JS::String name(entry.name);
        JSObjectSetProperty(ctx, global, name.get(), JSObjectMakeFunctionWithCallback(ctx, name.get(), entry.callback),
                            kJSPropertyAttributeNone, nullptr);
    }
}

}  // namespace qv
