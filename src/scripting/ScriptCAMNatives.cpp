// The machining natives of a script run: the stock, extrusions, 2D operations, V-carve jobs and 3D
// surfaces. Each call is all or nothing, writes every value as given (read back from what it stored), gives
// a tool number one cutter only, and names the key or argument of every refusal.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/CutterFitError.h"
#include "cam/HoldingTabsEngine.h"
#include "cam/PathBuilder.h"
#include "cam/ToolProfiles.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "camsetup/VCarveTool.h"
#include "document/DesignScriptMarkers.h"
#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "scripting/DesignScript.h"
#include "scripting/ScriptNativeBodies.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/Models3D.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

using Args = NativeArgs;
namespace Refuse = ScriptRefusal;

constexpr std::int64_t kMaxSurfacePoints = 4'000'000;
// How far (mm) a surface grid may miss the sides it was asked for: far below what G-code writes.
constexpr double kSurfaceFit = 0.0001;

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
                       " musi być mniejsza niż głębokość cięcia (" + shownNumber(documentRounded(cut)) + " mm).");
}

// Tool 0 changes no tool: the call whose use (`made` picks it among the project's uses as the call left them)
// is a program for tool 0 after another cutter's in the 2D export's sequence, or another cutter's before a
// program for tool 0, is refused naming its tool number when it gave one, else its diameter.
void requireKeptCutter(const Project& project, std::string_view function, const CheckedOptions& o, double diameter,
                       const std::function<bool(const ToolUse&)>& made) {
    const std::optional<KeptCutterClash> clash = projectKeptCutterClash(project, made);
    if (!clash) return;
    if (o.has("tool")) Refuse::keptCutter(function, "tool", o.shown("tool"), *clash);
    Refuse::keptCutter(function, "diameter", o.has("diameter") ? o.shown("diameter") : shownNumber(diameter), *clash);
}

// A cutter too wide for a contour is the cutter's fault, whatever else the call gives (a profile's side, a
// depth): the key that gives its diameter, else the one that gives its tool number; a finishing allowance
// without which the cutter would fit is the allowance's. The reason names the contours. A call that gives
// no cutter cuts with the default one and is refused by its contours, saying which keys take a smaller one.
[[noreturn]] void refuseCutterFit(std::string_view function, const CheckedOptions& o, const CutterFitError& error) {
    std::string reason = error.reason();
    const bool named = std::all_of(error.contours().begin(), error.contours().end(), [&](const std::string& id) {
        return reason.find("#" + id) != std::string::npos;
    });
    if (!named) reason += " " + contoursText(error.contours());
    auto reads = [&](std::string_view key) {
        const auto& options = scriptOptionsOf(o.function()).options;
        return std::any_of(options.begin(), options.end(), [&](const ScriptOption& option) { return option.key == key; });
    };
    if (error.allowanceAtFault() && reads("finish") && o.has("finish"))
        Refuse::option(function, "finish", o.shown("finish"), reason);
    for (const std::string_view key : {"diameter", "tool"})
        if (reads(key) && o.has(key)) Refuse::option(function, key, o.shown(key), reason);
    // Only operation() cuts without a cutter given (an extrusion without a tool makes no operation).
    const std::string fallback = "Wywołanie nie podaje frezu, więc tnie frez Ø" + shownNumber(error.cutter()) +
                                 " mm; mniejszy podaj w opcji „diameter” albo „tool”.";
    Refuse::whole(function, "ids", reason + " " + fallback);
}

// A call whose own test of what it makes refused it with a reason that names no key: the key the reason
// is about is the first given key (in the function's order) without which alone the call would be taken,
// else the last of the shortest run of leading keys without which it would be; the reason is the objects'
// (the ids argument) when the call is refused without any of them. Tabs that leave a contour nothing to cut
// are the tabs' own: their width when the call gives it, else their height; a cutter too wide for a contour
// is the cutter's (refuseCutterFit); a path past the move limit is first the cutter's or the depth
// increment's, as its advice says. `attempt` makes the call with
// the options given to it and may leave the project changed: every trial is undone.
[[noreturn]] void blameKey(ScriptAPI& api, std::string_view function, const CheckedOptions& o, const CAMError& error,
                           const std::function<void(const CheckedOptions&)>& attempt) {
    struct Taken {};
    auto takenWithout = [&](const std::vector<std::string_view>& keys) {
        try {
            allOrNothing(api.project(), [&] {
                attempt(o.without(keys));
                throw Taken{};
            });
        } catch (const Taken&) {
            return true;
        } catch (const CAMError&) {
            if (api.timedOut || api.cancelled) throw;
        }
        return false;
    };
    if (const auto* fit = dynamic_cast<const CutterFitError*>(&error)) refuseCutterFit(function, o, *fit);
    // A path past the move limit is the key's its advice names (a bigger cutter, a bigger depth increment),
    // in the advice's order: the first the call gave without which it is taken.
    if (dynamic_cast<const AdvancedCAM::MoveLimitError*>(&error))
        for (const std::string_view key : {"diameter", "tool", "stepdown"})
            if (o.has(key) && takenWithout({key})) Refuse::option(function, key, o.shown(key), error.message());
    if (const auto* coverage = dynamic_cast<const HoldingTabCoverageError*>(&error))
        for (const std::string_view key : {"tabWidth", "tabHeight"})
            if (o.has(key)) Refuse::option(function, key, o.shown(key), coverage->reason());
    const std::vector<std::string_view> given = o.given();
    if (!given.empty() && takenWithout(given)) {
        for (const std::string_view key : given)
            if (takenWithout({key})) Refuse::option(function, key, o.shown(key), error.message());
        for (size_t count = 2; count < given.size(); ++count)
            if (takenWithout({given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count)}))
                Refuse::option(function, given[count - 1], o.shown(given[count - 1]), error.message());
        Refuse::option(function, given.back(), o.shown(given.back()), error.message());
    }
    Refuse::whole(function, "ids", error.message());
}

// Runs the call as one edit; a refusal that names no call is blamed on its key (blameKey).
template <typename Result>
Result attemptNamed(ScriptAPI& api, std::string_view function, const CheckedOptions& o,
                    const std::function<Result(const CheckedOptions&)>& attempt) {
    try {
        return allOrNothing(api.project(), [&] { return attempt(o); });
    } catch (const CAMError& error) {
        if (api.timedOut || api.cancelled || namesAFunction(error.message())) throw;
        blameKey(api, function, o, error, [&](const CheckedOptions& given) { (void)attempt(given); });
    }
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

// The cutter profiles a kind takes, as the interface names them ("frez płaski albo frez V").
std::string profileNames(const std::vector<std::string_view>& profiles) {
    std::vector<std::string> names;
    for (std::string_view profile : profiles) names.push_back(ToolEntry::profileName(profile));
    return joined(names, " albo ");
}

// The settings of operation(): a library tool's data (a tool the kind does not take, or given with another
// diameter, is refused), a number the library lacks with the diameter the call gives, else the library's end
// mill of the diameter asked for or a number no library tool and no other cutter of the project has; the
// options on top. A number the project gives another cutter (another diameter, shape or V angle) is refused.
CAMSettings operationSettings(ScriptAPI& api, const CheckedOptions& o, const std::string& kindText, const std::string& kind,
                              const std::string& drillMethod, const std::vector<ToolUse>& uses) {
    CAMSettings settings;
    const std::optional<std::int64_t> number = o.tool("tool");
    if (number) {
        const std::string shown = std::to_string(*number);
        settings.tool = static_cast<double>(*number);
        if (const std::optional<ToolEntry> entry = api.tool(*number)) {
            if (!acceptsToolProfile(kind, drillMethod, entry->profile))
                Refuse::option("operation", "tool", shown,
                               "T" + shown + " w bibliotece narzędzi to " + ToolEntry::profileName(entry->profile) +
                                   "; rodzaj „" + kindText + "” przyjmuje: " +
                                   profileNames(acceptedToolProfiles(kind, drillMethod)) + ".");
            // The cutter is the library's: a diameter given must be its own.
            const GivenCutter given{*number, entry->profile, o.number("diameter").value_or(entry->diameter)};
            if (const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(given, api.tools()))
                Refuse::option("operation", "diameter", o.shown("diameter"),
                               cutterMismatchReason(*mismatch, given, [](double x) { return shownNumber(x); }));
            settings.diameter = entry->diameter;
            settings.feed = entry->feed;
            settings.plunge = entry->plunge;
            settings.spindle = entry->spindle;
            settings.increment = entry->depthPerPass;
            settings.toolProfile = entry->profile;
        } else if (!o.has("diameter")) {
            // A number the library lacks is the cutter the call gives: its diameter is needed.
            Refuse::option("operation", "tool", shown, missingCutterMessage(*number, "diameter"));
        }
    } else {
        // Without a tool the library's end mill of the diameter asked for (3 mm unless given) cuts, as in
        // the new-operation form, so the operation agrees with the library; the options still win.
        const double wanted = settings.tool;
        o.set("diameter", settings.diameter);
        if (!useLibraryCutter(settings, settings.diameter, std::numeric_limits<double>::infinity(), api.tools()))
            settings.tool = static_cast<double>(freeToolNumber(api.tools(), uses, {0, settings.diameter, settings.toolProfile},
                                                               static_cast<std::int64_t>(wanted)));
    }
    if (auto v = o.number("depth")) settings.depth = -std::fabs(*v);
    for (const OperationField& field : kOperationFields)
        if (field.key != "depth") o.set(field.key, settings.*field.setting);
    o.set("dogbone", settings.dogbone);
    checkOperationSettings(o, settings);
    // A library V cutter cuts at its own angle; any other cutter has none.
    const std::optional<ToolEntry> library = api.tool(static_cast<std::int64_t>(settings.tool));
    const std::optional<double> angle =
        library && library->profile == "VCutter" ? std::optional(vCutterAngle(*library)) : std::nullopt;
    const ToolUse cutter{static_cast<std::int64_t>(settings.tool), settings.diameter, settings.toolProfile, angle};
    if (const auto clash = toolClash(uses, cutter)) {
        if (number) Refuse::toolClash("operation", "tool", std::to_string(*number), *clash, cutter);
        Refuse::toolClash("operation", "diameter", shownNumber(settings.diameter), *clash, cutter);
    }
    return settings;
}

// A number option of vcarve() and the setting it gives.
constexpr std::pair<std::string_view, double VCarveSettings::*> kVCarveFields[] = {
    {"angle", &VCarveSettings::angle}, {"diameter", &VCarveSettings::diameter}, {"maxDepth", &VCarveSettings::maxDepth},
    {"stepDown", &VCarveSettings::stepDown}, {"step", &VCarveSettings::step}, {"feed", &VCarveSettings::feed},
    {"plunge", &VCarveSettings::plunge}, {"spindle", &VCarveSettings::spindle},
};

// The settings of vcarve(). A job carves with the V cutter its tool number names: a library V cutter gives
// its angle, diameter, feeds and spindle (an angle or diameter given must be the cutter's), a number the
// library lacks needs the angle and the diameter, any other library tool is refused. Without a number the
// V bit of the angle and diameter (90° and 6 mm unless given) is the library's V cutter of that shape, or
// gets a number no library tool and no other cutter of the project has.
VCarveSettings vcarveSettings(ScriptAPI& api, const CheckedOptions& o, const std::vector<ToolUse>& uses) {
    VCarveSettings settings;
    o.set("angle", settings.angle);
    o.set("diameter", settings.diameter);
    auto fromLibrary = [&](const ToolEntry& cutter) {
        settings.tool = cutter.number;
        settings.angle = vCutterAngle(cutter);
        settings.diameter = cutter.diameter;
        settings.feed = cutter.feed;
        settings.plunge = cutter.plunge;
        settings.spindle = cutter.spindle;
    };
    auto written = [](double value) { return shownNumber(value); };
    if (const std::optional<std::int64_t> number = o.tool("tool")) {
        const std::string shown = std::to_string(*number);
        settings.tool = *number;
        if (const std::optional<ToolEntry> entry = api.tool(*number)) {
            VCarveSettings asked = settings;
            if (entry->profile == "VCutter") {
                if (!o.has("angle")) asked.angle = vCutterAngle(*entry);
                if (!o.has("diameter")) asked.diameter = entry->diameter;
            }
            if (const auto problem = vcarveToolProblem(asked, api.tools())) {
                const std::string reason = vcarveToolReason(*problem, +written);
                if (problem->fault == VCarveToolFault::angle) Refuse::option("vcarve", "angle", o.shown("angle"), reason);
                if (problem->fault == VCarveToolFault::diameter) Refuse::option("vcarve", "diameter", o.shown("diameter"), reason);
                Refuse::option("vcarve", "tool", shown, reason);
            }
            fromLibrary(*entry);
        } else if (!o.has("angle") || !o.has("diameter")) {
            Refuse::option("vcarve", "tool", shown,
                           "T" + shown + " nie ma w bibliotece narzędzi; podaj też kąt („angle”) i średnicę („diameter”) frezu.");
        }
        const ToolUse cutter{settings.tool, settings.diameter, "VCutter", settings.angle};
        if (const auto clash = toolClash(uses, cutter)) Refuse::toolClash("vcarve", "tool", shown, *clash, cutter);
    } else {
        const auto& library = api.tools().tools();
        const auto fits = std::find_if(library.begin(), library.end(), [&](const ToolEntry& entry) {
            return vCutterFits(entry, settings.angle, settings.diameter) &&
                   !toolClash(uses, {entry.number, settings.diameter, "VCutter", settings.angle});
        });
        if (fits != library.end()) fromLibrary(*fits);
        else settings.tool = freeToolNumber(api.tools(), uses, {0, settings.diameter, "VCutter", settings.angle}, settings.tool);
    }
    for (const auto& [key, field] : kVCarveFields)
        if (key != "angle" && key != "diameter") o.set(key, settings.*field);
    return settings;
}

}  // namespace

// The stock as given, or nothing: the record written reads back with the values of the call.
JSValueRef ScriptNativeBodies::stock(ScriptAPI& api, const Args& a) {
    const double thickness = api.num(a[0], "stock", "thickness"), margin = api.num(a[1], "stock", "margin");
    CheckedOptions("stock", {{"thickness", thickness}, {"margin", margin}});
    Project& p = api.project();
    namedAllOrNothing(api, p, "stock", [&] {
        setStock(p, thickness, margin);
        const StockSetup stored = usedStock(p, api.stockThickness());
        requireStoredAsGiven("stock", "thickness", thickness, stored.thickness);
        requireStoredAsGiven("stock", "margin", margin, stored.margin);
    });
    return JSValueMakeUndefined(a.ctx);
}

// The feature and its operation, or nothing: a feature whose operation is refused does not stay. Each kind
// takes the keys it uses: a through hole and an outline take no depth (the stock's is theirs), holding tabs
// belong to their profile and need a tool.
JSValueRef ScriptNativeBodies::extrude(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("extrude", a[0]);
    const CheckedOptions options = api.options("extrude", a[1]);
    Project& p = api.project();
    const std::vector<ToolUse> uses = projectToolUses(p);
    const std::function<ExtrudeFeature(const CheckedOptions&)> attempt = [&](const CheckedOptions& o) {
        const std::string kind = o.text("kind").value_or("cut");
        o.useKind(kind);
        o.requireWith("tabWidth", "tabHeight");
        // A name the program gives is in the interface language, as the menus' names are.
        const std::string name = o.text("name").value_or(Loc::t("Skrypt"));
        const double depth = o.number("depth").value_or(3);
        std::optional<ToolEntry> entry;
        if (auto number = o.tool("tool")) {
            entry = api.tool(*number);
            if (!entry)
                Refuse::option("extrude", "tool", std::to_string(*number),
                               "T" + std::to_string(*number) + " nie ma w bibliotece narzędzi.");
            const ToolUse cutter{entry->number, entry->diameter, "EndMill"};
            if (const auto clash = toolClash(uses, cutter))
                Refuse::toolClash("extrude", "tool", std::to_string(*number), *clash, cutter);
        }
        for (const char* key : {"tabHeight", "tabWidth"})
            if (o.has(key) && !entry)
                throw CAMError("extrude: opcja „" + std::string(key) +
                               "” działa tylko z narzędziem (tool) przy kind through lub outline.");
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
            const Operation operation =
                createExtrudeOperation(p, made, *entry, api.stockThickness(), api.tools(), tabs.tabHeight, tabs.tabWidth);
            requireKeptCutter(p, "extrude", o, entry->diameter,
                              [&](const ToolUse& use) { return use.operation == operation.node(); });
        }
        return made;
    };
    const ExtrudeFeature feature = attemptNamed(api, "extrude", options, attempt);
    if (feature.bound) api.onShapes({*feature.bound});
    api.onExtrude(feature.id);
    return JSValueMakeNumber(a.ctx, static_cast<double>(feature.id));
}

// Each kind takes the keys its operation uses; every number given is written as given (read back from the
// operation's own fields), or the call is refused naming the key.
JSValueRef ScriptNativeBodies::operation(ScriptAPI& api, const Args& a) {
    const std::string kindText = api.text(a[0], "operation", "rodzaj");
    const auto ids = api.ids("operation", a[1]);
    const CheckedOptions options = api.options("operation", a[2]);
    std::string kind;
    if (kindText == "profile" || kindText == "pocket" || kindText == "drill" || kindText == "engrave") kind = kindText;
    else if (kindText == "spiral") kind = "drill";
    else throw CAMError("operation: rodzaj profile | pocket | drill | spiral | engrave.");
    options.useKind(kindText);
    if (ids.empty()) Refuse::whole("operation", "ids", "Operacja wymaga co najmniej jednego obiektu.");
    const std::string drillMethod = kindText == "spiral" ? "SpiralMill_CW" : "CannedCycle";
    Project& p = api.project();
    const std::vector<ToolUse> uses = projectToolUses(p);
    const std::function<std::string(const CheckedOptions&)> attempt = [&](const CheckedOptions& o) {
        o.requireWith("tabWidth", "tabHeight");
        const CAMSettings settings = operationSettings(api, o, kindText, kind, drillMethod, uses);
        Operation made = createOperation(p, kind, ids, settings, o.text("side") == "inside", api.tools(), drillMethod);
        if (auto given = o.text("name")) setText(ensure(made.node(), "Name"), *given);
        appendComment(made.node(), DesignScript::opMarker);
        p.setChanged(true);
        requireKeptCutter(p, "operation", o, settings.diameter,
                          [&](const ToolUse& use) { return use.operation == made.node(); });
        for (const OperationField& field : kOperationFields) {
            if (!o.has(field.key)) continue;
            const xmlNode* parent = field.tabs ? child(made.node(), "HoldingTabs") : made.node();
            const xmlNode* element = parent ? child(parent, field.element) : nullptr;
            const std::optional<double> stored = element ? parseDouble(stringValue(element)) : std::optional<double>(field.absent);
            requireStoredAsGiven("operation", field.key, settings.*field.setting, stored.value_or(std::nan("")));
        }
        return made.name();
    };
    const std::string name = attemptNamed(api, "operation", options, attempt);
    api.onOperation();
    return JS::makeString(a.ctx, name);
}

// The job as given, or nothing: the record written reads back with the values of the call.
JSValueRef ScriptNativeBodies::vcarve(ScriptAPI& api, const Args& a) {
    const auto ids = api.ids("vcarve", a[0]);
    const CheckedOptions o = api.options("vcarve", a[1]);
    if (ids.empty()) Refuse::whole("vcarve", "ids", "Zadanie V-carvingu wymaga konturów.");
    Project& p = api.project();
    // An open contour has no inside to carve: refused by its id, never left out of the job.
    for (const std::string& id : sortedIDs(ids))
        if (const Shape* shape = p.shape(id); !shape->closed() || shape->kind() == "entity")
            Refuse::whole("vcarve", "ids", "Obiekt #" + id + " nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury.");
    const std::vector<ToolUse> uses = projectToolUses(p);
    // The job is carved once as stored, as a new operation is generated: a job that cannot be carved is
    // not kept.
    const std::function<std::int64_t(const CheckedOptions&)> attempt = [&](const CheckedOptions& given) {
        VCarveJob job;
        job.name = given.text("name").value_or(Loc::t("V-carving (skrypt)"));
        job.ids = sortedIDs(ids);
        job.settings = vcarveSettings(api, given, uses);
        const std::int64_t saved = saveVCarveJob(p, job);
        requireKeptCutter(p, "vcarve", given, job.settings.diameter, [&](const ToolUse& use) { return use.job == saved; });
        // The job is stored as the root's last child, and no other record keeps its id.
        const VCarveJob stored = vcarveJob(commentText(xmlGetLastChild(p.root())));
        if (!stored.unread.empty()) throw CAMError(stored.unread);
        for (const auto& [key, field] : kVCarveFields)
            requireStoredAsGiven("vcarve", key, job.settings.*field, stored.settings.*field);
        (void)VCarve::generate(vcarveOutlines(p, stored), stored.ids, stored.settings, stored.name, CAMRunContext::capture(api.tools()));
        return saved;
    };
    const std::int64_t id = attemptNamed(api, "vcarve", o, attempt);
    api.onVCarve(id);
    return JSValueMakeNumber(a.ctx, static_cast<double>(id));
}

// The grid is nx × ny cells of the cell's size; nx and ny come as the library divides width and
// height by the cell. Each refusal names the value, the limit it breaks and what to change.
JSValueRef ScriptNativeBodies::surface(ScriptAPI& api, const Args& a) {
    const std::string name = JSValueIsUndefined(a.ctx, a[0]) || JSValueIsNull(a.ctx, a[0])
                                 ? Loc::t("Powierzchnia")
                                 : api.text(a[0], "surface", "name");
    const double x0 = api.num(a[1], "surface", "x"), y0 = api.num(a[2], "surface", "y"), cell = api.num(a[3], "surface", "cell");
    const double nxValue = api.num(a[4], "surface", "nx"), nyValue = api.num(a[5], "surface", "ny");
    static const std::string cellRefused = "surface: cell musi być dodatni i dzielić width oraz height bez reszty.";
    if (!(cell > 0)) throw CAMError(cellRefused);
    for (const auto& [side, cells] : {std::pair{"width", nxValue}, std::pair{"height", nyValue}})
        if (!(std::round(cells) >= 2))
            throw CAMError("surface: cell " + shownNumber(cell) + " mm nie mieści się dwa razy w " + side + " " +
                           shownNumber(documentRounded(cells * cell)) +
                           " mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej " +
                           shownNumber(documentRounded(cells * cell / 2)) + " mm.");
    if (std::round(nxValue) * std::round(nyValue) > static_cast<double>(kMaxSurfacePoints))
        throw CAMError("surface: siatka punktów " + shownNumber(std::round(nxValue)) + " × " + shownNumber(std::round(nyValue)) +
                       " przekracza 4 000 000 punktów; zwiększ cell z " + shownNumber(cell) +
                       " mm do co najmniej " +
                       // Rounded up to the micrometre, so the cell named is one that fits.
                       shownNumber(std::max(std::ceil(std::sqrt(nxValue * cell * (nyValue * cell) / static_cast<double>(kMaxSurfacePoints)) * 1000) / 1000,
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
                               {oneLine(name), std::to_string(clipped)}));
    std::string data(bytes, '\0');
    std::memcpy(data.data(), heights.data(), bytes);
    const std::map<std::string, std::string> params = {{"nx", std::to_string(nx)}, {"ny", std::to_string(ny)},
                                                       {"cell", ncNumber(cell)}, {"x", ncNumber(x0)},
                                                       {"y", ncNumber(y0)}};
    // The model and its machining, or nothing: a model whose machining is refused does not stay.
    const ScriptAPI::Dict machining = api.dict(a[7], "surface", "machining.");
    Project& p = api.project();
    const std::int64_t id = namedAllOrNothing(api, p, "surface", [&] {
        const std::int64_t made = addModel3D(p, api.reliefs(), "grid", name, std::move(data), params);
        const CheckedOptions options = CheckedOptions::nested("machining3d", machining, "surface", "machining");
        // Without settings the model is machined with the defaults: their tool numbers must name their
        // cutters too.
        if (!machining.empty()) api.applyMachining(made, options);
        else api.requireMachiningCutters(made, options);
        return made;
    });
    api.onModel(id);
    return JSValueMakeNumber(a.ctx, static_cast<double>(id));
}

// A model id is a whole number; a whole number that names no model is refused as such. The settings
// as given, or the model keeps its own.
JSValueRef ScriptNativeBodies::machining3d(ScriptAPI& api, const Args& a) {
    const double model = JSValueIsNumber(a.ctx, a[0]) ? JSValueToNumber(a.ctx, a[0], nullptr) : std::nan("");
    if (!std::isfinite(model) || model != std::trunc(model) || std::fabs(model) >= 9.2e18) {
        const OptionValue given = JSValueIsNumber(a.ctx, a[0]) ? OptionValue(model)
                                  : JSValueIsString(a.ctx, a[0]) ? OptionValue(JS::text(a.ctx, a[0]))
                                                                 : OptionValue(OptionValue::Other{JS::text(a.ctx, a[0])});
        throw CAMError("machining3d: argument „id” musi być numerem modelu (liczbą całkowitą), a jest " + given.shown() + ".");
    }
    const CheckedOptions options = api.options("machining3d", a[1]);
    Project& p = api.project();
    namedAllOrNothing(api, p, "machining3d", [&] { api.applyMachining(static_cast<std::int64_t>(model), options); });
    return JSValueMakeUndefined(a.ctx);
}

}  // namespace qv
