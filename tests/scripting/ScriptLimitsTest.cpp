// The limits script refusals state are the true ones: for every number key of every function that takes
// options (from the code's own key lists), a value just beyond its range is refused with that range, and a
// value one step inside it is taken, or refused naming the key by a rule of its own that a value one step
// inside that rule's limit passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scripting/ScriptCallTable.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"

namespace qv {
namespace {

using test::runScript;

const std::string kLimitsSetup = "const r = rect(0, 0, 10, 10); const m = surface({ width: 20, height: 20, cell: 2, z: () => -1 });";

// What one call answers: "OK" or its refusal.
std::string limitOutcome(const std::string& call) {
    Project project = Project::blank();
    const ScriptRun run = runScript(kLimitsSetup + "try { " + call + "; print('OK') } catch (e) { print('✗' + e.message) }", project);
    if (run.error) return "ERROR " + *run.error;
    for (const std::string& line : run.log)
        if (line == "OK") return line;
        else if (line.starts_with("✗")) return line.substr(std::string_view("✗").size());
    return "(nothing)";
}

// The keys set beside one key so that the call uses it: the pass it belongs to, the tabs it sizes.
const std::map<std::string, std::string> kBeside = {
    {"operation.tabHeight", "tabHeight: VALUE"},
    {"operation.tabWidth", "tabHeight: 1, tabWidth: VALUE"},
    {"extrude.tabHeight", "kind: 'outline', tool: 2, tabHeight: VALUE"},
    {"extrude.tabWidth", "kind: 'outline', tool: 2, tabHeight: 1, tabWidth: VALUE"},
    // A diameter other than the library cutter's is given under a number the library lacks.
    {"machining3d.roughDiameter", "roughTool: 41, roughDiameter: VALUE"},
    {"machining3d.finishDiameter", "finishTool: 42, finishDiameter: VALUE"},
    {"machining3d.restDiameter", "rest: true, restTool: 43, restDiameter: VALUE"},
    {"machining3d.restStepOver", "rest: true, restTool: 43, restDiameter: 2.999, restStepOver: VALUE"},
    {"machining3d.restStepDown", "rest: true, restDiameter: 1, restStepDown: VALUE"},
    {"machining3d.roughStepOver", "roughTool: 41, roughDiameter: 99.999, roughStepOver: VALUE"},
    {"machining3d.finishStepOver", "finishTool: 42, finishDiameter: 99.999, finishStepOver: VALUE"},
    {"surface.machining.roughDiameter", "roughTool: 41, roughDiameter: VALUE"},
    {"surface.machining.finishDiameter", "finishTool: 42, finishDiameter: VALUE"},
    {"surface.machining.restDiameter", "rest: true, restTool: 43, restDiameter: VALUE"},
    {"surface.machining.restStepOver", "rest: true, restTool: 43, restDiameter: 2.999, restStepOver: VALUE"},
    {"surface.machining.restStepDown", "rest: true, restDiameter: 1, restStepDown: VALUE"},
    {"surface.machining.roughStepOver", "roughTool: 41, roughDiameter: 99.999, roughStepOver: VALUE"},
    {"surface.machining.finishStepOver", "finishTool: 42, finishDiameter: 99.999, finishStepOver: VALUE"},
};

// The call of the function with the key at the value, and the keys set beside it.
std::string callWith(const test::FunctionCall& function, const test::KeyPath& key, const std::string& value) {
    const auto beside = kBeside.find(std::string(function.function) + "." + key.name());
    std::string inner = key.path.back() + ": " + value;
    if (beside != kBeside.end()) {
        inner = beside->second;
        inner.replace(inner.find("VALUE"), 5, value);
    }
    std::string object = "{ " + inner + " }";
    for (size_t i = key.path.size() - 1; i-- > 0;) object = "{ " + key.path[i] + ": " + object + " }";
    std::string call = function.call;
    call.replace(call.find("OPTS"), 4, object);
    return call;
}

// A number as a script writes it: the shortest text that reads back as the same number.
std::string literal(double value) {
    char buffer[40];
    const auto written = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, written.ptr);
}

// The values inside a range one step from its ends, and those just beyond them. A step is a thousandth of
// a millimetre (what the documents keep), a tenth of that for ends below 1.
struct Probe {
    double value;
    bool inside;
};
std::vector<Probe> probes(const NumberRange& range) {
    const double step = range.high <= 1 ? 0.0001 : 0.001;
    std::vector<Probe> out;
    const double low = range.low;
    if (low < 0) {
        out.push_back({low, true});
        out.push_back({low - step, false});
    } else if (low > 0) {
        out.push_back({low, true});
        out.push_back({low == smallestStep ? 0.002 : low / 2, false});
    } else if (!range.magnitude) {
        out.push_back({0, true});
        out.push_back({-step, false});
    }
    if (range.zeroToo) out.push_back({0, true});
    out.push_back({range.highIncluded ? range.high : range.high - step, true});
    out.push_back({range.highIncluded ? range.high + step * 1000 : range.high, false});
    if (range.magnitude) {
        out.push_back({-(range.high - step), true});
        out.push_back({-range.high, false});
    }
    return out;
}

// In-range values refused by a rule of the call's own, with that rule's words, and a value one step inside
// that rule's limit, which is taken.
struct OwnRule {
    std::string call;
    std::string refusal;
    std::string inside;
};
std::string onSurface(const std::string& options) {
    return "surface(Object.assign({ width: 20, height: 20, cell: 2, z: () => -1 }, " + options + "))";
}
const std::string kBeyond = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";
const std::string kStepOver = " może być najwyżej średnicą frezu ";
const OwnRule kOwnRules[] = {
    {"rect(0, 0, 10, 10, { r: 9999999.999 })",
     "rect: opcja „r” = 9999999.999 — promień zaokrąglenia może być najwyżej połową krótszego boku (5 mm).",
     "rect(0, 0, 10, 10, { r: 5 })"},
    {"text('A', { x: 9999999.999 })", "text: opcja „x” = 9999999.999 — " + kBeyond, "text('A', { x: 9999000 })"},
    {"text('A', { y: 9999999.999 })", "text: opcja „y” = 9999999.999 — " + kBeyond, "text('A', { y: 9999000 })"},
    // Scaled twice about cx, x ↦ 2x − cx: the rectangle 0 … 10 ends 10 000 000 − cx from the limit.
    {"scale(r, 2, { cx: -9999999.999 })", "scale: opcja „cx” = -9999999.999 — " + kBeyond, "scale(r, 2, { cx: -4999999 })"},
    {"scale(r, 2, { cy: -9999999.999 })", "scale: opcja „cy” = -9999999.999 — " + kBeyond, "scale(r, 2, { cy: -4999999 })"},
    // Mirrored about at, x ↦ 2 at − x.
    {"mirror(r, { at: 9999999.999 })", "mirror: opcja „at” = 9999999.999 — " + kBeyond, "mirror(r, { at: 4999990 })"},
    {"mirror(r, { at: -9999999.999 })", "mirror: opcja „at” = -9999999.999 — " + kBeyond, "mirror(r, { at: -4999990 })"},
    {"extrude(r, { kind: 'outline', tool: 2, tabHeight: 9999999.999 })",
     "extrude: opcja „tabHeight” = 9999999.999 musi być mniejsza niż głębokość cięcia (10.2 mm).",
     "extrude(r, { kind: 'outline', tool: 2, tabHeight: 10.199 })"},
    {"extrude(r, { kind: 'outline', tool: 2, tabHeight: 1, tabWidth: 9999999.999 })",
     "extrude: opcja „tabWidth” = 9999999.999 — Mostek jest za szeroki względem konturu.",
     "extrude(r, { kind: 'outline', tool: 2, tabHeight: 1, tabWidth: 1 })"},
    {"operation('profile', r, { depth: 9999999.999 })",
     "operation: opcja „depth” = 9999999.999 dałaby ponad 10 000 przejść w głąb (głębokość 9999999.999 mm, zejście 1 mm).",
     "operation('engrave', polyline([[0, 0], [1, 0]]), { depth: 10000 })"},
    {"operation('profile', r, { depth: -9999999.999 })",
     "operation: opcja „depth” = 9999999.999 dałaby ponad 10 000 przejść w głąb (głębokość 9999999.999 mm, zejście 1 mm).",
     "operation('engrave', polyline([[0, 0], [1, 0]]), { depth: -10000 })"},
    {"operation('profile', r, { finish: 9999999.999 })",
     "operation: opcja „finish” = 9999999.999 musi być mniejsza niż średnica frezu (3 mm).",
     "operation('profile', r, { finish: 2.999 })"},
    {"operation('profile', r, { tabHeight: 9999999.999 })",
     "operation: opcja „tabHeight” = 9999999.999 musi być mniejsza niż głębokość cięcia (3 mm).",
     "operation('profile', r, { tabHeight: 2.999 })"},
    {"operation('profile', r, { tabHeight: 1, tabWidth: 9999999.999 })",
     "operation: opcja „tabWidth” = 9999999.999 — Mostek jest za szeroki względem konturu.",
     "operation('profile', r, { tabHeight: 1, tabWidth: 1 })"},
    {onSurface("{ x: 9999999.999 }"),
     "surface: Umieszczony model z obszarem pracy frezu sięga X 10000020 mm. " + kBeyond, onSurface("{ x: 9999000 }")},
    {onSurface("{ y: 9999999.999 }"),
     "surface: Umieszczony model z obszarem pracy frezu sięga Y 10000020 mm. " + kBeyond, onSurface("{ y: 9999000 }")},
    {onSurface("{ width: 0.006 }"),
     "surface: cell 2 mm nie mieści się dwa razy w width 0.006 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell "
     "najwyżej 0.003 mm.",
     onSurface("{ width: 0.006, height: 0.006, cell: 0.003 }")},
    {onSurface("{ height: 0.006 }"),
     "surface: cell 2 mm nie mieści się dwa razy w height 0.006 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell "
     "najwyżej 0.003 mm.",
     onSurface("{ width: 0.006, height: 0.006, cell: 0.003 }")},
    {onSurface("{ width: 9999999.999 }"),
     "surface: siatka punktów 5000000 × 10 przekracza 4 000 000 punktów; zwiększ cell z 2 mm do co najmniej 7.072 mm.",
     onSurface("{ width: 4000, height: 4000, cell: 2 }")},
    {onSurface("{ height: 9999999.999 }"),
     "surface: siatka punktów 10 × 5000000 przekracza 4 000 000 punktów; zwiększ cell z 2 mm do co najmniej 7.072 mm.",
     onSurface("{ width: 4000, height: 4000, cell: 2 }")},
    {onSurface("{ cell: 9999999.999 }"),
     "surface: cell 9999999.999 mm nie mieści się dwa razy w width 20 mm (siatka ma co najmniej 2 × 2 punkty); podaj "
     "cell najwyżej 10 mm.",
     onSurface("{ cell: 10 }")},
};

// The 3D machining keys bounded by another value, the same in machining3d() and in the surface's
// machining object.
struct MachiningRule {
    std::string options;  // the keys as the call gives them
    std::string key, value, reason, inside;
};
const MachiningRule kMachiningRules[] = {
    {"roughTool: 41, roughDiameter: 0.003", "roughDiameter", "0.003", "krok boczny 2.7 mm" + kStepOver + "(0.003 mm).",
     "roughTool: 41, roughDiameter: 2.7"},
    {"finishTool: 42, finishDiameter: 0.003", "finishDiameter", "0.003", "krok boczny 0.3 mm" + kStepOver + "(0.003 mm).",
     "finishTool: 42, finishDiameter: 0.3"},
    {"rest: true, restTool: 43, restDiameter: 0.003", "restDiameter", "0.003",
     "krok boczny 0.1 mm" + kStepOver + "(0.003 mm).", "rest: true, restTool: 43, restDiameter: 0.1"},
    {"rest: true, restTool: 43, restDiameter: 99.999", "restDiameter", "99.999", "",
     "rest: true, restTool: 43, restDiameter: 2.999"},
    {"rest: true, restTool: 43, restDiameter: 2.999, restStepOver: 99.999", "restStepOver", "99.999",
     "krok boczny 99.999 mm" + kStepOver + "(2.999 mm).", "rest: true, restTool: 43, restDiameter: 2.999, restStepOver: 2.999"},
    // The surface is 1 mm deep: an allowance as deep leaves its roughing nothing to cut.
    {"allowance: 19.999", "allowance", "19.999",
     "Model jest głęboki tylko na 1 mm, nie więcej niż naddatek 19,999 mm — obróbka zgrubna nie ma czego zdjąć; "
     "zmniejsz naddatek albo wyłącz obróbkę zgrubną.",
     "allowance: 0.999"},
};

// The own rules of kMachiningRules as the calls of both functions write them.
std::vector<OwnRule> ownRules() {
    std::vector<OwnRule> rules(std::begin(kOwnRules), std::end(kOwnRules));
    for (const MachiningRule& rule : kMachiningRules)
        for (const bool nested : {false, true}) {
            const std::string function = nested ? "surface" : "machining3d";
            const std::string key = nested ? "machining." + rule.key : rule.key;
            const std::string reason = rule.reason.empty()
                                           ? " musi być mniejsza niż średnica poprzedniego frezu (3 mm)."
                                           : " — " + rule.reason;
            auto call = [&](const std::string& options) {
                return nested ? onSurface("{ machining: { " + options + " } }") : "machining3d(m, { " + options + " })";
            };
            rules.push_back({call(rule.options), function + ": opcja „" + key + "” = " + rule.value + reason, call(rule.inside)});
        }
    return rules;
}

TEST(ScriptLimits, EveryStatedLimitIsTheTrueOne) {
    const std::vector<OwnRule> rules = ownRules();
    std::vector<std::string> unexpected;
    std::set<std::string> met;  // the own rules some value in range ran into
    size_t checked = 0;
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions()) {
        const test::FunctionCall* call = test::callOf(spec.function);
        ASSERT_NE(call, nullptr) << spec.function;
        for (const test::KeyPath& key : test::keyPaths(spec)) {
            if (key.kind != OptionKind::number) continue;
            // A nested key's range is the one of the function whose options the object holds.
            const ScriptFunctionOptions* owner = &spec;
            for (const ScriptOption& outer : spec.options)
                if (key.path.size() > 1 && outer.key == key.path.front()) owner = &scriptOptionsOf(outer.choices.at(0));
            const ScriptOption* option = nullptr;
            for (const ScriptOption& each : owner->options)
                if (each.key == key.path.back()) option = &each;
            ASSERT_TRUE(option) << key.name();
            for (const Probe& probe : probes(option->range)) {
                const std::string script = callWith(*call, key, literal(probe.value));
                const std::string answer = limitOutcome(script);
                ++checked;
                if (!probe.inside) {
                    EXPECT_EQ(answer, outOfRangeMessage(spec.function, key.name(), shownNumber(probe.value), option->range)) << script;
                    continue;
                }
                if (answer == "OK") continue;
                const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OwnRule& own) { return own.call == script; });
                if (rule == rules.end()) {
                    unexpected.push_back(script + " → " + answer);
                    continue;
                }
                EXPECT_EQ(answer, rule->refusal) << script;
                met.insert(rule->call);
            }
        }
    }
    for (const std::string& line : unexpected) ADD_FAILURE() << "refused inside its range: " << line;
    for (const OwnRule& rule : rules) EXPECT_EQ(limitOutcome(rule.inside), "OK") << rule.inside;
    EXPECT_EQ(met.size(), rules.size());
    EXPECT_GT(checked, 240u);
}

}  // namespace
}  // namespace qv
