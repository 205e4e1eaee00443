// The native functions of a script run. Each converts its arguments, makes one edit or query through the
// document's own operations, reports what it made and returns a plain value; every failure becomes an
// Error thrown into the script.
#include "scripting/ScriptNatives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/FontFaces.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarveJobs.h"
#include <charconv>
#include <map>
#include <set>
#include "document/DesignScriptMarkers.h"
#include "document/EditLimits.h"
#include "document/Matrix.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "scripting/DesignScript.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptAPI.h"
#include "sketch/ContourOffset.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/Models3D.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

constexpr double kArcBulge = 0.41421356237309503;  // tan 22.5°: a quarter circle
constexpr std::int64_t kMaxSurfacePoints = 4'000'000;
// How far (mm) a surface grid may miss the sides it was asked for: far below what G-code writes.
constexpr double kSurfaceFit = 0.0001;

// The arguments of one call; a missing argument reads as undefined.
struct Args {
    JSContextRef ctx;
    size_t count;
    const JSValueRef* values;
    JSValueRef operator[](size_t i) const { return i < count ? values[i] : JSValueMakeUndefined(ctx); }
};

using Native = JSValueRef (*)(ScriptAPI&, const Args&);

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

JSValueRef stringArray(const Args& a, const std::vector<std::string>& texts) {
    std::vector<JSValueRef> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.push_back(JS::makeString(a.ctx, text));
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(a.ctx, values.size(), values.data(), &exception);
    JS::rethrow(exception);
    return array;
}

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
std::vector<double> numbersOf(ScriptAPI& api, const Args& a, JSValueRef value, size_t wanted,
                              void (*poll)(ScriptAPI&)) {
    std::vector<double> out;
    if (!JSValueIsArray(a.ctx, value)) return out;
    const unsigned length = arrayLength(a, value);
    for (unsigned i = 0; i < length && out.size() < wanted; ++i) {
        if ((i & 1023) == 1023) poll(api);
        JSValueRef element = JS::property(a.ctx, value, i);
        if (JSValueIsNumber(a.ctx, element)) out.push_back(JSValueToNumber(a.ctx, element, nullptr));
    }
    return out;
}

// Runs an edit of several steps as one: when a step throws, the document goes back to what it was before
// the first, so that a refused call changes nothing.
template <typename Edit>
auto allOrNothing(Project& project, Edit edit) -> decltype(edit()) {
    std::string before = project.data();
    const bool wasChanged = project.changed(), wasAutosaveDirty = project.autosaveDirty;
    try {
        return edit();
    } catch (...) {
        project.restoreSnapshot(std::move(before));
        project.setChanged(wasChanged);
        project.autosaveDirty = wasAutosaveDirty;
        throw;
    }
}

// Ids sorted by their value as integers (an id that is not an integer counts as 0), stable.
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

// Runs a native's edit; a refusal of a shared check that does not say which call it is gets the
// function's name in front, so that the script sees which call was refused.
template <typename Edit>
auto named(const ScriptAPI& api, std::string_view function, Edit edit) -> decltype(edit()) {
    try {
        return edit();
    } catch (const CAMError& error) {
        const std::string& message = error.message();
        const size_t colon = message.find(": ");
        if (api.timedOut || api.cancelled || (colon != std::string::npos && takesOptions(message.substr(0, colon))))
            throw;
        throw CAMError(std::string(function) + ": " + message, error.names());
    }
}

// A native's edit of several steps, as one and named: see allOrNothing and named.
template <typename Edit>
auto namedAllOrNothing(const ScriptAPI& api, Project& project, std::string_view function, Edit edit) -> decltype(edit()) {
    return named(api, function, [&] { return allOrNothing(project, edit); });
}

// The feature with the id as the program reads it back; its first field that does not read refuses it.
ExtrudeFeature storedFeature(const Project& project, std::int64_t id) {
    for (const ExtrudeFeature& feature : extrudes(project)) {
        if (feature.id != id) continue;
        if (!feature.unread.empty()) throw CAMError(feature.unread);
        return feature;
    }
    throw CAMError("Nie ma wyciągnięcia numer " + std::to_string(id) + ".");
}

// Holding tabs stand on the bottom of the cut and must stay lower than the cut is deep (mm).
void requireBelowCut(std::string_view function, double tabHeight, double cut) {
    if (!(tabHeight < cut))
        throw CAMError(std::string(function) + ": opcja „tabHeight” = " + shownNumber(tabHeight) +
                       " musi być mniejsza niż głębokość cięcia (" + shownNumber(cut) + " mm).");
}

// A number option of operation(), the setting it gives and the element the operation writes it to (in
// HoldingTabs for the tabs); `absent` is what a missing element stands for (a finishing allowance of 0
// writes none).
struct OperationField {
    std::string_view key;
    double CAMSettings::*setting;
    const char* element;
    bool tabs = false;
    double absent = std::numeric_limits<double>::quiet_NaN();
};
const OperationField kOperationFields[] = {
    {"depth", &CAMSettings::depth, "TargetDepth"},
    {"stepdown", &CAMSettings::increment, "DepthIncrement"},
    {"diameter", &CAMSettings::diameter, "ToolDiameter"},
    {"feed", &CAMSettings::feed, "CutFeedrate"},
    {"plunge", &CAMSettings::plunge, "PlungeFeedrate"},
    {"spindle", &CAMSettings::spindle, "SpindleSpeed"},
    {"clearance", &CAMSettings::clearance, "ClearancePlane"},
    {"finish", &CAMSettings::finish, "FinishStepover", false, 0},
    {"tabHeight", &CAMSettings::tabHeight, "Height", true},
    {"tabWidth", &CAMSettings::tabWidth, "Width", true},
};

// The checks of an operation's settings that join two values, each naming the key the call gave.
void checkOperationSettings(const CheckedOptions& o, const CAMSettings& s) {
    if (o.has("finish") && s.finish > 0 && !(s.finish < s.diameter))
        throw CAMError("operation: opcja „finish” = " + shownNumber(s.finish) + " musi być mniejsza niż średnica frezu (" +
                       shownNumber(s.diameter) + " mm).");
    if (o.has("tabHeight")) requireBelowCut("operation", s.tabHeight, -s.depth);
    if (-s.depth / s.increment > CAMLimits::maxPasses) {
        const std::string key = o.has("stepdown") || !o.has("depth") ? "stepdown" : "depth";
        throw CAMError("operation: opcja „" + key + "” = " + shownNumber(key == "depth" ? -s.depth : s.increment) +
                       " dałaby ponad 10 000 przejść w głąb (głębokość " + shownNumber(-s.depth) + " mm, zejście " +
                       shownNumber(s.increment) + " mm).");
    }
}

// A number option of vcarve() and the setting it gives.
constexpr std::pair<std::string_view, double VCarveSettings::*> kVCarveFields[] = {
    {"angle", &VCarveSettings::angle}, {"diameter", &VCarveSettings::diameter}, {"maxDepth", &VCarveSettings::maxDepth},
    {"stepDown", &VCarveSettings::stepDown}, {"step", &VCarveSettings::step}, {"feed", &VCarveSettings::feed},
    {"plunge", &VCarveSettings::plunge}, {"spindle", &VCarveSettings::spindle},
};

}  // namespace

// The natives, in registration order. A friend of the bridge, so it may use its private helpers.
struct ScriptNativeBodies {
    static void poll(ScriptAPI& api) { api.checkDeadline(); }

    static JSValueRef print(ScriptAPI& api, const Args& a) {
        api.onLog(JS::text(a.ctx, a[0]));
        return undefined(a);
    }

    static JSValueRef layer(ScriptAPI& api, const Args& a) {
        const std::string name = JS::text(a.ctx, a[0]);
        const std::string colour = JS::text(a.ctx, a[1]);
        api.project().targetLayer = TargetLayer{name.empty() ? std::string(scriptLayer) : name, colour};
        return undefined(a);
    }

    static JSValueRef rect(ScriptAPI& api, const Args& a) {
        const double x = api.num(a[0], "x"), y = api.num(a[1], "y");
        const double w = api.num(a[2], "szerokość"), h = api.num(a[3], "wysokość");
        static const std::string positive = "rect: szerokość i wysokość muszą być dodatnie.";
        Project& p = api.project();
        if (!(w > 0 && h > 0)) throw CAMError(positive);
        double r = 0;
        if (JSValueIsNumber(a.ctx, a[4])) {
            r = JSValueToNumber(a.ctx, a[4], nullptr);
            CheckedOptions("rect", {{"r", r}});  // a radius out of range is refused, not drawn as a sharp corner
            const double half = std::min(w, h) / 2;
            if (r <= 1e-9) r = 0;
            else if (r <= half + 1e-9) r = std::min(r, half);
            else throw CAMError("rect: promień zaokrąglenia ≤ połowa krótszego boku.");  // also NaN
        }
        if (r == 0) return JS::makeString(a.ctx, api.made(p.addRect(V(x, y), w, h)));
        const V corners[8] = {V(x + r, y, 0, 0),          V(x + w - r, y, 0, kArcBulge),
                              V(x + w, y + r, 0, 0),      V(x + w, y + h - r, 0, kArcBulge),
                              V(x + w - r, y + h, 0, 0),  V(x + r, y + h, 0, kArcBulge),
                              V(x, y + h - r, 0, 0),      V(x, y + r, 0, kArcBulge)};
        std::vector<V> points;
        for (int i = 0; i < 8; ++i) {
            const V& next = corners[(i + 1) % 8];
            if (std::hypot(next.x - corners[i].x, next.y - corners[i].y) > 1e-9) points.push_back(corners[i]);
        }
        return JS::makeString(a.ctx, api.made(p.addPolyline(points, true)));
    }

    static JSValueRef circle(ScriptAPI& api, const Args& a) {
        const double cx = api.num(a[0], "cx"), cy = api.num(a[1], "cy"), d = api.num(a[2], "średnica");
        return JS::makeString(a.ctx, api.made(api.project().addCircle(V(cx, cy), d)));
    }

    static JSValueRef polyline(ScriptAPI& api, const Args& a) {
        const bool closed = JSValueToBoolean(a.ctx, a[1]);
        std::vector<V> points;
        const unsigned length = arrayLength(a, a[0]);
        for (unsigned i = 0; i < length; ++i) {
            if ((i & 1023) == 1023) api.checkDeadline();
            const std::vector<double> n = numbersOf(api, a, JS::property(a.ctx, a[0], i), 3, poll);
            if (n.size() < 2) throw CAMError("polyline: punkty jako [[x, y], [x, y, wybrzuszenie], …].");
            points.push_back(V(n[0], n[1], 0, n.size() > 2 ? n[2] : 0));
        }
        return JS::makeString(a.ctx, api.made(api.project().addPolyline(points, closed)));
    }

    // All rings or none: rings left from a failed call would be in no record and pile up at every run. A
    // font the system has only under another name is said once per run, after its first text is made.
    static JSValueRef text(ScriptAPI& api, const Args& a) {
        const std::string s = JS::text(a.ctx, a[0]), font = JS::text(a.ctx, a[1]);
        const double height = api.num(a[2], "wysokość"), x = api.num(a[3], "x"), y = api.num(a[4], "y");
        if (!api.fonts_) api.fonts_ = std::make_shared<FontSession>();
        const std::optional<ResolvedFont> resolved = api.fonts_->resolve(font);
        if (!resolved) throw CAMError("text: nie ma w systemie czcionki „" + shortText(font) + "” (opcja „font”).");
        std::vector<Project::NewObject> objects;
        for (auto& ring : TextOutline::rings(*api.fonts_, s, font, height, V(x, y))) {
            api.checkDeadline();
            objects.push_back(Project::NewObject{std::move(ring), std::nullopt});
        }
        const std::vector<std::string> ids = api.project().addObjects(objects);
        api.onShapes(ids);
        if (resolved->substitute && api.fontsReported_.insert(font).second)
            api.onLog("text: czcionka „" + shortText(font) + "” zastąpiona przez „" + resolved->faceName() + "”.");
        return stringArray(a, ids);
    }

    static JSValueRef move(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("move", a[0]);
        api.project().move(ids, api.num(a[1], "dx"), api.num(a[2], "dy"));
        return undefined(a);
    }

    static JSValueRef copy(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("copy", a[0]);
        const auto made = api.project().duplicate(ids, api.num(a[1], "dx"), api.num(a[2], "dy"));
        api.onShapes(made);
        return stringArray(a, made);
    }

    static JSValueRef rotate(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("rotate", a[0]);
        const double degrees = api.num(a[1], "kąt"), cx = api.num(a[2], "cx"), cy = api.num(a[3], "cy");
        api.project().affine(ids, V(cx, cy), degrees, 1, 1);
        return undefined(a);
    }

    static JSValueRef scale(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("scale", a[0]);
        const double factor = api.num(a[1], "k"), cx = api.num(a[2], "cx"), cy = api.num(a[3], "cy");
        api.project().affine(ids, V(cx, cy), 0, factor, factor);
        return undefined(a);
    }

    // The axis is "x" or "y", checked as the library's option of that name also when __mirror is called directly.
    static JSValueRef mirror(ScriptAPI& api, const Args& a) {
        std::set<std::string> ids = api.ids("mirror", a[0]);
        const std::string axis = JS::text(a.ctx, a[1]);
        const double at = api.num(a[2], "at");
        const bool copying = JSValueToBoolean(a.ctx, a[3]);
        CheckedOptions("mirror", {{"axis", axis}});
        Project& p = api.project();
        const bool acrossY = axis == "y";
        const V pivot = acrossY ? V(0, at) : V(at, 0);
        const double scaleX = acrossY ? 1 : -1, scaleY = -scaleX;
        std::vector<std::string> made;
        if (copying) {
            // All or nothing: copies that could not be mirrored within the drawing are never made.
            const Matrix mirrored = turnAndScale(pivot, 0, scaleX, scaleY);
            for (const Shape& shape : p.shapes())
                if (ids.contains(shape.id()) && !withinDrawingLimit(shape, mirrored))
                    throw CAMError(std::string(coordinateTooLargeMessage));
            allOrNothing(p, [&] {
                made = p.duplicate(ids, 0, 0);
                p.affine(std::set<std::string>(made.begin(), made.end()), pivot, 0, scaleX, scaleY);
            });
            api.onShapes(made);
            ids = std::set<std::string>(made.begin(), made.end());
        } else {
            p.affine(ids, pivot, 0, scaleX, scaleY);
        }
        return stringArray(a, sortedIDs(ids));
    }

    static JSValueRef offset(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("offset", a[0]);
        const auto made = offsetShapes(api.project(), ids, api.num(a[1], "d"));
        api.onShapes(made);
        return stringArray(a, made);
    }

    // The stock as given, or nothing: the record written reads back with the values of the call.
    static JSValueRef stock(ScriptAPI& api, const Args& a) {
        const double thickness = api.num(a[0], "thickness"), margin = api.num(a[1], "margin");
        CheckedOptions("stock", {{"thickness", thickness}, {"margin", margin}});
        Project& p = api.project();
        namedAllOrNothing(api, p, "stock", [&] {
            setStock(p, thickness, margin);
            const StockSetup stored = usedStock(p, api.stockThickness());
            requireStoredAsGiven("stock", "thickness", thickness, stored.thickness);
            requireStoredAsGiven("stock", "margin", margin, stored.margin);
        });
        return undefined(a);
    }

    // The feature and its operation, or nothing: a feature whose operation is refused does not stay. Each
    // kind takes the keys it uses: a through hole and an outline take no depth (the stock's is theirs),
    // holding tabs belong to their profile and need a tool.
    static JSValueRef extrude(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("extrude", a[0]);
        const CheckedOptions o = api.options("extrude", a[1]);
        const std::string kind = o.text("kind").value_or("cut");
        o.useKind(kind);
        o.requireWith("tabWidth", "tabHeight");
        // A name the program gives is in the interface language, as the menus' names are.
        const std::string name = o.text("name").value_or(Loc::t("Skrypt"));
        const double depth = o.number("depth").value_or(3);
        std::optional<ToolEntry> entry;
        if (auto number = o.tool("tool")) {
            entry = api.tool(*number);
            if (!entry) throw CAMError("extrude: brak narzędzia T" + std::to_string(*number) + " w bibliotece.");
        }
        for (const char* key : {"tabHeight", "tabWidth"})
            if (o.has(key) && !entry)
                throw CAMError("extrude: opcja „" + std::string(key) +
                               "” działa tylko z narzędziem (tool) przy kind through lub outline.");
        Project& p = api.project();
        const ExtrudeFeature feature = namedAllOrNothing(api, p, "extrude", [&] {
            ExtrudeFeature made = addExtrude(p, name, kind, depth, sortedIDs(ids));
            requireStoredAsGiven("extrude", "depth", depth, storedFeature(p, made.id).depth);
            if (entry) {
                CAMSettings tabs;
                o.set("tabHeight", tabs.tabHeight);
                o.set("tabWidth", tabs.tabWidth);
                if (o.has("tabHeight")) {
                    const double cut = -extrudeTargetDepth(p, made, api.stockThickness());
                    requireBelowCut("extrude", tabs.tabHeight, cut);
                }
                createExtrudeOperation(p, made, *entry, api.stockThickness(), api.tools(), tabs.tabHeight, tabs.tabWidth);
            }
            return made;
        });
        if (feature.bound) api.onShapes({*feature.bound});
        api.onExtrude(feature.id);
        return JSValueMakeNumber(a.ctx, static_cast<double>(feature.id));
    }

    // Each kind takes the keys its operation uses; every number given is written as given (read back from
    // the operation's own fields), or the call is refused naming the key.
    static JSValueRef operation(ScriptAPI& api, const Args& a) {
        const std::string kindText = JS::text(a.ctx, a[0]);
        const auto ids = api.ids("operation", a[1]);
        const CheckedOptions o = api.options("operation", a[2]);
        std::string kind;
        if (kindText == "profile" || kindText == "pocket" || kindText == "drill" || kindText == "engrave") kind = kindText;
        else if (kindText == "spiral") kind = "drill";
        else throw CAMError("operation: rodzaj profile | pocket | drill | spiral | engrave.");
        o.useKind(kindText);
        o.requireWith("tabWidth", "tabHeight");
        CAMSettings settings;
        if (auto number = o.tool("tool")) {
            auto entry = api.tool(*number);
            if (!entry) throw CAMError("operation: brak narzędzia T" + std::to_string(*number) + " w bibliotece.");
            settings.diameter = entry->diameter;
            settings.feed = entry->feed;
            settings.plunge = entry->plunge;
            settings.spindle = entry->spindle;
            settings.increment = entry->depthPerPass;
            settings.tool = static_cast<double>(entry->number);
            settings.toolProfile = entry->profile == "VCutter" ? "VCutter" : "EndMill";
        } else {
            // Without a tool the library's end mill of the diameter asked for (3 mm unless given) cuts, as
            // in the new-operation form, so the operation agrees with the library; the options still win.
            o.set("diameter", settings.diameter);
            useLibraryCutter(settings, settings.diameter, std::numeric_limits<double>::infinity(), api.tools());
        }
        if (auto v = o.number("depth")) settings.depth = -std::fabs(*v);
        for (const OperationField& field : kOperationFields)
            if (field.key != "depth") o.set(field.key, settings.*field.setting);
        o.set("dogbone", settings.dogbone);
        checkOperationSettings(o, settings);
        const bool inside = o.text("side") == "inside";
        const std::string drillMethod = kindText == "spiral" ? "SpiralMill_CW" : "CannedCycle";
        Project& p = api.project();
        const std::string name = namedAllOrNothing(api, p, "operation", [&] {
            Operation made = createOperation(p, kind, ids, settings, inside, api.tools(), drillMethod);
            if (auto given = o.text("name")) setText(ensure(made.node(), "Name"), *given);
            appendComment(made.node(), DesignScript::opMarker);
            p.setChanged(true);
            for (const OperationField& field : kOperationFields) {
                if (!o.has(field.key)) continue;
                const xmlNode* parent = field.tabs ? child(made.node(), "HoldingTabs") : made.node();
                const xmlNode* element = parent ? child(parent, field.element) : nullptr;
                const std::optional<double> stored =
                    element ? parseDouble(stringValue(element)) : std::optional<double>(field.absent);
                requireStoredAsGiven("operation", field.key, settings.*field.setting, stored.value_or(std::nan("")));
            }
            return made.name();
        });
        api.onOperation();
        return JS::makeString(a.ctx, name);
    }

    // The job as given, or nothing: the record written reads back with the values of the call.
    static JSValueRef vcarve(ScriptAPI& api, const Args& a) {
        const auto ids = api.ids("vcarve", a[0]);
        const CheckedOptions o = api.options("vcarve", a[1]);
        VCarveSettings settings;
        // A V cutter of the library fills in its values; any other number is kept as the job's tool.
        if (auto number = o.tool("tool")) {
            if (auto entry = api.tool(*number); entry && entry->profile == "VCutter") {
                settings.diameter = entry->diameter;
                settings.angle = entry->vAngle.value_or(90);
                settings.feed = entry->feed;
                settings.plunge = entry->plunge;
                settings.spindle = entry->spindle;
            }
            settings.tool = *number;
        }
        for (const auto& [key, field] : kVCarveFields) o.set(key, settings.*field);
        VCarveJob job;
        job.name = o.text("name").value_or(Loc::t("V-carving (skrypt)"));
        job.ids = sortedIDs(ids);
        job.settings = settings;
        Project& p = api.project();
        const std::int64_t id = namedAllOrNothing(api, p, "vcarve", [&] {
            const std::int64_t saved = saveVCarveJob(p, job);
            // The job is stored as the root's last child, and no other record keeps its id.
            const VCarveJob stored = vcarveJob(commentText(xmlGetLastChild(p.root())));
            if (!stored.unread.empty()) throw CAMError(stored.unread);
            for (const auto& [key, field] : kVCarveFields)
                requireStoredAsGiven("vcarve", key, settings.*field, stored.settings.*field);
            return saved;
        });
        api.onVCarve(id);
        return JSValueMakeNumber(a.ctx, static_cast<double>(id));
    }

    // The grid is nx × ny cells of the cell's size; nx and ny come as the library divides width and
    // height by the cell. Each refusal names the value, the limit it breaks and what to change.
    static JSValueRef surface(ScriptAPI& api, const Args& a) {
        const std::string name = JSValueIsUndefined(a.ctx, a[0]) || JSValueIsNull(a.ctx, a[0])
                                     ? Loc::t("Powierzchnia")
                                     : JS::text(a.ctx, a[0]);
        const double x0 = api.num(a[1], "x"), y0 = api.num(a[2], "y"), cell = api.num(a[3], "cell");
        const double nxValue = api.num(a[4], "nx"), nyValue = api.num(a[5], "ny");
        static const std::string cellRefused = "surface: cell musi być dodatni i dzielić width oraz height bez reszty.";
        if (!(cell > 0)) throw CAMError(cellRefused);
        for (const auto& [side, cells] : {std::pair{"width", nxValue}, std::pair{"height", nyValue}})
            if (!(std::round(cells) >= 2))
                throw CAMError("surface: cell " + shownNumber(cell) + " mm nie mieści się dwa razy w " + side + " " +
                               shownNumber(cells * cell) + " mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej " +
                               shownNumber(cells * cell / 2) + " mm.");
        if (std::round(nxValue) * std::round(nyValue) > static_cast<double>(kMaxSurfacePoints))
            throw CAMError("surface: siatka punktów " + shownNumber(std::round(nxValue)) + " × " + shownNumber(std::round(nyValue)) +
                           " przekracza 4 000 000 punktów; zwiększ cell z " + shownNumber(cell) +
                           " mm do co najmniej " +
                           shownNumber(std::max(std::sqrt(nxValue * cell * (nyValue * cell) / static_cast<double>(kMaxSurfacePoints)),
                                                smallestStep)) + " mm.");
        const auto nx = static_cast<std::int64_t>(std::round(nxValue)), ny = static_cast<std::int64_t>(std::round(nyValue));
        // The grid covers exactly the asked sides: the cell fits each a whole number of times (to 0.0001 mm).
        if (std::fabs(nxValue - static_cast<double>(nx)) * cell > kSurfaceFit ||
            std::fabs(nyValue - static_cast<double>(ny)) * cell > kSurfaceFit)
            throw CAMError(cellRefused);
        // A cell that G-code would write as no step (closer together than smallestStep) is unusable too.
        if (!writtenAbove(cell))
            throw CAMError("surface: cell " + shownNumber(cell) + " mm jest mniejszy niż najmniejszy krok, jaki zapisuje G-code (" +
                           ncNumber(smallestStep) + " mm); zwiększ cell.");
        JSValueRef exception = nullptr;
        const JSTypedArrayType type = JSValueGetTypedArrayType(a.ctx, a[6], &exception);
        JS::rethrow(exception);
        if (type != kJSTypedArrayTypeFloat32Array) throw CAMError("surface: wewnętrzny błąd tablicy wysokości.");
        JSObjectRef array = JSValueToObject(a.ctx, a[6], nullptr);
        const size_t bytes = JSObjectGetTypedArrayByteLength(a.ctx, array, nullptr);
        if (bytes != static_cast<size_t>(4 * nx * ny)) throw CAMError("surface: zła długość tablicy.");
        std::vector<float> heights(static_cast<size_t>(nx * ny));
        const void* start = JSObjectGetTypedArrayBytesPtr(a.ctx, array, nullptr);
        if (!start) throw CAMError("surface: wewnętrzny błąd tablicy wysokości.");
        std::memcpy(heights.data(), start, bytes);
        std::int64_t clipped = 0;
        for (float& h : heights) {
            if (!std::isfinite(h)) throw CAMError("surface: funkcja z zwróciła NaN lub nieskończoność.");
            if (h > 0.0f) {
                h = 0.0f;
                ++clipped;
            } else if (h <= -1000.0f) {
                throw CAMError("surface: wysokość poniżej −1000 mm.");
            }
        }
        if (clipped > 0)
            api.onLog(Loc::counted("⚠︎ surface „%@”: {%@ punkt miał z > 0 — przycięty|%@ punkty miały z > 0 — przycięte|%@ punktów miało z > 0 — przycięte|%@ punktu miało z > 0 — przycięte} do wierzchu materiału (Z 0).",
                                   {name, std::to_string(clipped)}));
        std::string data(bytes, '\0');
        std::memcpy(data.data(), heights.data(), bytes);
        const std::map<std::string, std::string> params = {{"nx", std::to_string(nx)}, {"ny", std::to_string(ny)},
                                                           {"cell", ncNumber(cell)}, {"x", ncNumber(x0)},
                                                           {"y", ncNumber(y0)}};
        // The model and its machining, or nothing: a model whose machining is refused does not stay.
        const ScriptAPI::Dict machining = api.dict(a[7]);
        Project& p = api.project();
        const std::int64_t id = namedAllOrNothing(api, p, "surface", [&] {
            const std::int64_t made = addModel3D(p, api.reliefs(), "grid", name, std::move(data), params);
            if (!machining.empty())
                api.applyMachining(made, CheckedOptions::nested("machining3d", machining, "surface", "machining"));
            return made;
        });
        api.onModel(id);
        return JSValueMakeNumber(a.ctx, static_cast<double>(id));
    }

    static JSValueRef outline(ScriptAPI& api, const Args& a) {
        const Shape* shape = api.project().shape(api.id("outline", a[0]));
        return pointArray(a, shape->closed() ? Geometry::source(*shape) : Geometry::centreline(*shape).points);
    }

    static JSValueRef layerShapes(ScriptAPI& api, const Args& a) {
        const std::string name = JS::text(a.ctx, a[0]);
        std::vector<std::string> ids;
        for (const Shape& shape : api.project().shapes())
            if (attr(shape.layer(), "name").value_or("") == name) ids.push_back(shape.id());
        return stringArray(a, ids);
    }

    static JSValueRef polyRegister(ScriptAPI& api, const Args& a) {
        std::vector<std::pair<double, double>> contour;
        const unsigned length = arrayLength(a, a[0]);
        for (unsigned i = 0; i < length; ++i) {
            if ((i & 1023) == 1023) api.checkDeadline();
            const std::vector<double> n = numbersOf(api, a, JS::property(a.ctx, a[0], i), 2, poll);
            if (n.size() >= 2) contour.emplace_back(n[0], n[1]);
        }
        api.polygons.emplace_back(std::move(contour));
        return JSValueMakeNumber(a.ctx, static_cast<double>(api.polygons.size() - 1));
    }

    // The registered contour of a handle; null for a handle that names none.
    static const ScriptContour* contour(ScriptAPI& api, double handle) {
        if (!std::isfinite(handle) || handle < 0 || handle >= static_cast<double>(api.polygons.size())) return nullptr;
        return &api.polygons[static_cast<size_t>(handle)];
    }

    static JSValueRef polyDistance(ScriptAPI& api, const Args& a) {
        const ScriptContour* c = contour(api, JS::number(a.ctx, a[0]));
        const double x = JS::number(a.ctx, a[1]), y = JS::number(a.ctx, a[2]);
        return JSValueMakeNumber(a.ctx, c ? c->signedDistance(x, y) : std::nan(""));
    }

    static JSValueRef polyLowestY(ScriptAPI& api, const Args& a) {
        const ScriptContour* c = contour(api, JS::number(a.ctx, a[0]));
        const double x = JS::number(a.ctx, a[1]);
        return JSValueMakeNumber(a.ctx, c ? c->lowestY(x) : std::nan(""));
    }

    // A model id is a whole number; a whole number that names no model is refused as such. The settings
    // as given, or the model keeps its own.
    static JSValueRef machining3d(ScriptAPI& api, const Args& a) {
        const double model = JSValueIsNumber(a.ctx, a[0]) ? JSValueToNumber(a.ctx, a[0], nullptr) : std::nan("");
        if (!std::isfinite(model) || model != std::trunc(model) || std::fabs(model) >= 9.2e18) {
            const OptionValue given = JSValueIsNumber(a.ctx, a[0]) ? OptionValue(model)
                                      : JSValueIsString(a.ctx, a[0]) ? OptionValue(JS::text(a.ctx, a[0]))
                                                                     : OptionValue(OptionValue::Other{JS::text(a.ctx, a[0])});
            throw CAMError("machining3d: numer modelu musi być liczbą całkowitą, a jest " + given.shown() + ".");
        }
        const CheckedOptions options = api.options("machining3d", a[1]);
        Project& p = api.project();
        namedAllOrNothing(api, p, "machining3d", [&] { api.applyMachining(static_cast<std::int64_t>(model), options); });
        return undefined(a);
    }

    // The check of an option object that the library reads itself (the function's name, the object):
    // refuses as the natives do, returns nothing.
    static JSValueRef options(ScriptAPI& api, const Args& a) {
        const std::string function = JS::text(a.ctx, a[0]);
        if (!takesOptions(function)) throw CAMError("Funkcja " + function + " nie przyjmuje opcji.");
        api.options(function, a[1]);
        return undefined(a);
    }
};

void ScriptNatives::install(ScriptAPI&, JSGlobalContextRef ctx) {
    using B = ScriptNativeBodies;
    struct Entry {
        const char* name;
        JSObjectCallAsFunctionCallback callback;
    };
    static const Entry entries[] = {
        {"__print", call<B::print>},           {"__layer", call<B::layer>},
        {"__rect", call<B::rect>},             {"__circle", call<B::circle>},
        {"__polyline", call<B::polyline>},     {"__text", call<B::text>},
        {"__move", call<B::move>},             {"__copy", call<B::copy>},
        {"__rotate", call<B::rotate>},         {"__scale", call<B::scale>},
        {"__mirror", call<B::mirror>},         {"__offset", call<B::offset>},
        {"__stock", call<B::stock>},           {"__extrude", call<B::extrude>},
        {"__operation", call<B::operation>},   {"__vcarve", call<B::vcarve>},
        {"__surface", call<B::surface>},       {"__outline", call<B::outline>},
        {"__layerShapes", call<B::layerShapes>}, {"__polyRegister", call<B::polyRegister>},
        {"__polyDistance", call<B::polyDistance>}, {"__polyLowestY", call<B::polyLowestY>},
        {"__machining3d", call<B::machining3d>}, {"__options", call<B::options>},
    };
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    for (const Entry& entry : entries) {
        const JS::String name(entry.name);
        JSObjectSetProperty(ctx, global, name.get(), JSObjectMakeFunctionWithCallback(ctx, name.get(), entry.callback),
                            kJSPropertyAttributeNone, nullptr);
    }
}

}  // namespace qv
