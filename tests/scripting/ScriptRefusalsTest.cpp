// Script refusals as a user meets them: each names its call and the argument or key at fault with the true
// reason, texts a project file cannot hold are refused, a layer gets only colours its reader reads, and
// operations without a tool number get numbers the export takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cam/CreateOperation.h"
#include "cam/PathBuilder.h"
#include "document/NcNumber.h"
#include "camsetup/VCarveJobs.h"
#include "cli/ExportMode.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "scripting/ScriptCallTable.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"

namespace qv {
namespace {

using test::runScript;

// Made before each call: `r` a 10 × 10 rectangle (id 1), `p` an open polyline (id 2), `m` a surface model.
const std::string kSetup = "const r = rect(0, 0, 10, 10); const p = polyline([[20, 0], [30, 0], [30, 10]]);"
                           "const m = surface({ width: 20, height: 20, cell: 2, z: () => -1 });";

// The lines the script printed after the setup, each call in its own try: "OK" or the refusal.
std::vector<std::string> outcomes(Project& project, const std::vector<std::string>& calls) {
    std::string script = kSetup;
    for (const std::string& call : calls) script += "try { " + call + "; print('OK') } catch (e) { print(e.message) }\n";
    const ScriptRun run = runScript(script, project);
    EXPECT_FALSE(run.error) << run.error.value_or("");
    std::vector<std::string> lines;
    for (const std::string& line : run.log)
        if (!line.starts_with("text: czcionka")) lines.push_back(line);
    return lines;
}

std::string outcome(const std::string& call) {
    Project project = Project::blank();
    const std::vector<std::string> lines = outcomes(project, {call});
    return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

const std::string kTooLarge = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";

// The calls a user found refused without their name or key, or for a reason that was not the true one.
TEST(ScriptRefusals, EachNamesItsCallAndKeyWithTheTrueReason) {
    const struct {
        std::string call;
        std::string message;
    } cases[] = {
        {"circle(0, 0, -4)", "circle: argument „d” = -4 — Średnica musi być dodatnia."},
        {"polyline([[0, 0]], { closed: true })",
         "polyline: argument „punkty” — liczba punktów 1; polilinia otwarta ma ich od 2, zamknięta od 3, najwyżej 100 000."},
        {"polygon([[0, 0], [1, 1]])",
         "polygon: argument „punkty” — liczba punktów 2; polilinia otwarta ma ich od 2, zamknięta od 3, najwyżej 100 000."},
        {"polyline([[0, 0], [1e8, 0]])", "polyline: argument „punkty”, punkt 2 — " + kTooLarge},
        {"polyline([[0, 0], [1, 0, 2e6]])",
         "polyline: argument „punkty”, punkt 2 — Wybrzuszenie punktu musi mieć wartość bezwzględną mniejszą niż 1 000 000."},
        {"polyline([[0, 0], [NaN, 0]])", "polyline: argument „punkty”, punkt 2 musi mieć liczby skończone, a ma NaN, 0."},
        {"polyline(5)", "polyline: argument „punkty” musi być listą punktów [[x, y], …], a jest 5."},
        {"move(r, 9999990, 0)", "move: argument „dx” = 9999990 — " + kTooLarge},
        {"move(r, 0, 9999990)", "move: argument „dy” = 9999990 — " + kTooLarge},
        {"copy(r, 9999990, 0)", "copy: argument „dx” = 9999990 — " + kTooLarge},
        {"scale(r, 2, { cx: -9999999 })", "scale: opcja „cx” = -9999999 — " + kTooLarge},
        {"mirror(r, { at: 9999999 })", "mirror: opcja „at” = 9999999 — " + kTooLarge},
        {"rotate(rect(9000000, 9000000, 10, 10), 45)", "rotate: argument „kąt” = 45 — " + kTooLarge},
        {"scale(r, 0)", "scale: argument „k” = 0 — skala musi mieć wartość bezwzględną większą niż 1e-9 i mniejszą niż 1000000."},
        {"offset(r, -20)", "offset: argument „odległość” = -20 — Odsunięcie #1 o -20 mm likwiduje kontur."},
        {"offset(p, 1)", "offset: argument „ids” — Odsunięcie działa na zamkniętych konturach i okręgach (#2 jest otwarty)."},
        {"rect(0, 0, 10, 10, { r: 9999999 })",
         "rect: opcja „r” = 9999999 — promień zaokrąglenia może być najwyżej połową krótszego boku (5 mm)."},
        {"rect(9999995, 0, 10, 10)", "rect: argument „w” = 10 — " + kTooLarge},
        {"regularPolygon(0, 0, 5, 2.5)", "regularPolygon: argument „n” = 2.5 — liczba wierzchołków to liczba całkowita od 3 do 100000."},
        {"regularPolygon(0, 0, 0, 6)", "regularPolygon: argument „r” = 0 — Wymiary muszą być dodatnie."},
        {"slot(0, 0, 10, 0, -1)", "slot: argument „szer” = -1 — Wymiary muszą być dodatnie."},
        {"operation('profile', r, { diameter: 9999999 })",
         "operation: opcja „diameter” = 9999999 — dozwolone od 1e-7 do mniej niż 100000."},
        {"operation('profile', r, { tool: 1, depth: 3, tabHeight: 1, tabWidth: 9999999 })",
         "operation: opcja „tabWidth” = 9999999 — Mostek jest za szeroki względem konturu."},
        {"operation('pocket', r, { tool: 5 })",
         "operation: opcja „tool” = 5 — T5 w bibliotece narzędzi to frez V; rodzaj „pocket” przyjmuje: frez płaski."},
        {"operation('spiral', r, { tool: 8 })",
         "operation: opcja „tool” = 8 — T8 w bibliotece narzędzi to frez kulisty; rodzaj „spiral” przyjmuje: frez płaski."},
        // A spiral hole is milled: a drill bit has no side edges to mill it with.
        {"operation('spiral', circle(0, 0, 20), { tool: 7 })",
         "operation: opcja „tool” = 7 — T7 w bibliotece narzędzi to wiertło; rodzaj „spiral” przyjmuje: frez płaski."},
        {"operation('profile', [])", "operation: argument „ids” — Operacja wymaga co najmniej jednego obiektu."},
        {"vcarve([])", "vcarve: argument „ids” — Zadanie V-carvingu wymaga konturów."},
        {"operation('profile', p)",
         "operation: argument „ids” — Obiekt #2 wymaga zamkniętego płaskiego konturu i macierzy afinicznej."},
        {"text('A', { height: 5000 })", "text: opcja „height” = 5000 — dozwolone od 0.003 do mniej niż 5000."},
        {"text('Ab', { x: 9999990 })", "text: opcja „x” = 9999990 — " + kTooLarge},
        {"text('Ab', { y: 9999995 })", "text: opcja „y” = 9999995 — " + kTooLarge},
        {"text(' ')", "text: argument „tekst” — Wpisz tekst."},
        {"machining3d('x')", "machining3d: argument „id” musi być numerem modelu (liczbą całkowitą), a jest \"x\"."},
        {"bounds(5)", "bounds: argument „punkty” musi być listą punktów [[x, y], …], a jest 5."},
        {"insidePolygon(null, 0, 0)", "insidePolygon: argument „punkty” musi być listą punktów [[x, y], …], a jest null."},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.call), c.message) << c.call;
    // The values one step inside those limits are taken.
    for (const char* call : {"rect(0, 0, 10, 10, { r: 5 })", "text('A', { height: 4999.999 })", "text('Ab', { x: 9999000 })",
                             "scale(r, 1.0001e-9)", "scale(r, -999999)", "regularPolygon(0, 0, 5, 3)", "move(r, 9999989, 0)",
                             "operation('profile', r, { diameter: 99999.999 })", "operation('drill', circle(0, 0, 20), { tool: 7 })",
                             "operation('spiral', circle(0, 0, 20), { tool: 1 })"})
        EXPECT_EQ(outcome(call), "OK") << call;
}

// An island's boundary is made by the call: a cutter that does not fit beside the island is refused by the
// band of stock margin the user gave (at least 3 mm), never by the boundary's id.
TEST(ScriptRefusals, ACutterTooWideBesideAnIslandNamesTheMarginBand) {
    const std::string band = " mm między wyspą a krawędzią obróbki (margines materiału). Zwiększ margines materiału albo "
                             "wybierz mniejszy frez.";
    const struct {
        std::string margin, tool, refusal;
    } cases[] = {
        {"4", "2", "extrude: opcja „tool” = 2 — Frez Ø6 mm nie mieści się w pasie 4" + band},
        {"1", "2", "extrude: opcja „tool” = 2 — Frez Ø6 mm nie mieści się w pasie 3" + band},
        {"4", "1", "OK"},
        {"7", "2", "OK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome("stock({ thickness: 6, margin: " + c.margin + " }); extrude(circle(100, 100, 4), { kind: 'boss', tool: " +
                          c.tool + " })"),
                  c.refusal)
            << c.margin << " " << c.tool;
}

// A refusal of the test run of a new operation whose reason names no key is blamed on the key without
// which the call is taken; the spiral's path limit on the tiny cutter.
TEST(ScriptRefusals, AnOperationsOwnTestNamesTheKeyAtFault) {
    EXPECT_EQ(outcome("operation('spiral', circle(0, 0, 10), { diameter: 0.001, depth: 2 })"),
              "operation: opcja „diameter” = 0.001 — " + std::string(AdvancedCAM::pathMoveLimitMessage));
    EXPECT_EQ(outcome("operation('spiral', circle(0, 0, 10), { diameter: 0.5, depth: 2 })"), "OK");
}

// A path past the move limit is blamed on the key its advice names (a bigger cutter, a bigger depth
// increment) without which the call is taken, before the keys the call gives first.
TEST(ScriptRefusals, AMoveLimitNamesTheKeyItsAdviceNames) {
    const std::string limit = std::string(AdvancedCAM::pathMoveLimitMessage);
    EXPECT_EQ(outcome("operation('profile', regularPolygon(0, 0, 50, 1000), { tool: 1, depth: 10, stepdown: 0.02 })"),
              "operation: opcja „stepdown” = 0.02 — " + limit);
    EXPECT_EQ(outcome("operation('profile', regularPolygon(0, 0, 50, 1000), { depth: 10, stepdown: 0.02, diameter: 3 })"),
              "operation: opcja „stepdown” = 0.02 — " + limit);
    EXPECT_EQ(outcome("operation('profile', regularPolygon(0, 0, 50, 1000), { tool: 4, depth: 200 })"),
              "operation: opcja „tool” = 4 — " + limit);
    // A depth alone given is the depth's.
    EXPECT_EQ(outcome("operation('profile', regularPolygon(0, 0, 50, 1000), { depth: 600 })"),
              "operation: opcja „depth” = 600 — " + limit);
}

// A cutter too wide for a contour it cuts inside is the cutter's fault in every kind that cuts inside a
// contour and at every size of the contour up to the cutter's: the refusal names the key that gives the
// cutter (its diameter, else its tool number) and the contour, whatever else the call gives. One step the
// other way is taken: a contour a little wider than the cutter, and a cutter a little narrower than the
// contour. Kinds that cut along a line, outside it or at its centre take every size.
TEST(ScriptRefusals, ACutterTooWideForAContourNamesTheCutter) {
    struct Kind {
        std::string call;  // CONTOUR and CUTTER stand for the contour and the key giving the cutter
        bool inside;       // cuts inside the contour
        bool diameterKey;  // the function takes the cutter's diameter too
        bool circlesOnly = false;
        double vWidth = 0;  // the width the library's 6 mm 90° V cutter (T5) cuts at the call's depth; 0: no V
    };
    const Kind kinds[] = {
        {"operation('profile', CONTOUR, { CUTTER, side: 'inside' })", true, true, false, 6},
        {"operation('profile', CONTOUR, { side: 'inside', depth: 2, stepdown: 0.5, dogbone: true, CUTTER })", true, true, false, 4},
        {"operation('pocket', CONTOUR, { CUTTER })", true, true},
        {"operation('pocket', CONTOUR, { depth: 1, CUTTER, feed: 500 })", true, true},
        {"operation('spiral', CONTOUR, { CUTTER })", true, true, true},
        {"extrude(CONTOUR, { kind: 'cut', CUTTER })", true, false},
        {"extrude(CONTOUR, { kind: 'through', CUTTER })", true, false},
        {"operation('profile', CONTOUR, { CUTTER })", false, true, false, 6},
        {"operation('engrave', CONTOUR, { CUTTER })", false, true, false, 6},
        {"operation('drill', CONTOUR, { CUTTER })", false, true, true},
        {"extrude(CONTOUR, { kind: 'outline', CUTTER })", false, false},
    };
    const struct {
        std::string key, value;
        double diameter;
    } cutters[] = {{"diameter", "6", 6}, {"tool", "2", 6}, {"tool", "1", 3}, {"diameter", "1.5", 1.5}, {"tool", "5", 0}};
    // A circle and a long rectangle of that width.
    const std::string contours[] = {"circle(50, 50, SIZE)", "rect(40, 40, SIZE, 20)"};
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // Each call on a contour of its own: the contour's id, then "OK" or the refusal.
    auto run = [](const std::vector<std::string>& calls) {
        std::string script;
        for (const std::string& call : calls) {
            const size_t split = call.find('|');
            script += "{ const c = " + call.substr(0, split) + "; try { " + call.substr(split + 1) +
                      "; print('#' + c + ' OK') } catch (e) { print('#' + c + ' ' + e.message) } }\n";
        }
        Project project = Project::blank();
        const ScriptRun ran = runScript(script, project);
        EXPECT_FALSE(ran.error) << ran.error.value_or("");
        EXPECT_EQ(ran.log.size(), calls.size());
        return ran.log;
    };
    size_t refused = 0;
    for (const Kind& kind : kinds) {
        std::vector<std::string> calls;
        struct Expected {
            std::string key, value;
            bool refused;
        };
        std::vector<Expected> expected;
        for (const auto& cutter : cutters) {
            if (cutter.key == "diameter" && !kind.diameterKey) continue;
            const bool vee = cutter.diameter == 0;
            if (vee && kind.vWidth == 0) continue;
            const std::string call = replaced(kind.call, "CUTTER", cutter.key + ": " + cutter.value);
            const double d = vee ? kind.vWidth : cutter.diameter;
            for (const std::string& contour : contours) {
                if (kind.circlesOnly && !contour.starts_with("circle")) continue;
                for (const double size : {d / 2, d - 0.5, d, d + 0.1, d + 1}) {
                    calls.push_back(replaced(contour, "SIZE", ncNumber(size)) + "|" + replaced(call, "CONTOUR", "c"));
                    expected.push_back({cutter.key, cutter.value, kind.inside && size <= d});
                    // A cutter a little narrower than the contour it did not fit.
                    if (kind.inside && size <= d && cutter.key == "diameter") {
                        const std::string narrower = replaced(kind.call, "CUTTER", "diameter: " + ncNumber(size - 0.1));
                        calls.push_back(replaced(contour, "SIZE", ncNumber(size)) + "|" + replaced(narrower, "CONTOUR", "c"));
                        expected.push_back({"diameter", ncNumber(size - 0.1), false});
                    }
                }
            }
        }
        const std::vector<std::string> lines = run(calls);
        for (size_t i = 0; i < calls.size() && i < lines.size(); ++i) {
            const std::string id = lines[i].substr(0, lines[i].find(' '));
            const std::string said = lines[i].substr(id.size() + 1);
            if (!expected[i].refused) {
                EXPECT_EQ(said, "OK") << calls[i];
                continue;
            }
            const std::string function = calls[i].substr(calls[i].find('|') + 1, calls[i].find('(', calls[i].find('|')) - calls[i].find('|') - 1);
            EXPECT_TRUE(said.starts_with(function + ": opcja „" + expected[i].key + "” = " + expected[i].value + " — "))
                << calls[i] << "\n" << said;
            EXPECT_TRUE(said.find(id + ".") != std::string::npos || said.find(id + " ") != std::string::npos) << calls[i] << "\n" << said;
            ++refused;
        }
    }
    EXPECT_GT(refused, 50u);
    // Without a cutter the call cuts with the library's 3 mm end mill: refused by its contour, saying so.
    EXPECT_EQ(outcome("operation('pocket', circle(50, 50, 2))"),
              "operation: argument „ids” — Narzędzie nie mieści się w konturze #3. Wywołanie nie podaje frezu, "
              "więc tnie frez Ø3 mm; mniejszy podaj w opcji „diameter” albo „tool”.");
    EXPECT_EQ(outcome("operation('pocket', [circle(50, 50, 4), circle(70, 50, 5)], { tool: 2 })"),
              "operation: opcja „tool” = 2 — Narzędzie nie mieści się w kieszeni. Kontury: #3, #4.");
    // Several contours too small for the cutter beside one it fits are named at once, in every kind that
    // cuts inside contours, blamed on the key that gives the cutter.
    const std::string several = "[circle(50, 50, 4), circle(90, 50, 20), circle(70, 50, 5)]";
    const struct {
        std::string call, refusal;
    } severalCases[] = {
        {"operation('profile', " + several + ", { side: 'inside', CUTTER })",
         "operation: opcja „KEY” = VALUE — Narzędzie nie mieści się w kilku konturach. Kontury: #3, #5."},
        {"operation('pocket', " + several + ", { CUTTER })",
         "operation: opcja „KEY” = VALUE — Narzędzie nie mieści się w kieszeni. Kontury: #3, #5."},
        {"operation('spiral', " + several + ", { CUTTER })",
         "operation: opcja „KEY” = VALUE — Otwory muszą mieć średnicę większą od frezu. Kontury: #3, #5."},
        {"extrude(" + several + ", { kind: 'cut', CUTTER })",
         "extrude: opcja „KEY” = VALUE — Narzędzie nie mieści się w kieszeni. Kontury: #3, #5."},
        {"extrude(" + several + ", { kind: 'through', CUTTER })",
         "extrude: opcja „KEY” = VALUE — Narzędzie nie mieści się w kilku konturach. Kontury: #3, #5."},
    };
    for (const auto& c : severalCases)
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"tool", "2"}, {"diameter", "6"}}) {
            if (key == "diameter" && c.call.starts_with("extrude")) continue;  // an extrusion takes a tool number only
            EXPECT_EQ(outcome(replaced(c.call, "CUTTER", key + ": " + value)),
                      replaced(replaced(c.refusal, "KEY", key), "VALUE", value));
        }
    // A spiral over objects that are not round circles names each of them.
    EXPECT_EQ(outcome("operation('spiral', [rect(0, 0, 5, 5), circle(90, 50, 20), rect(20, 0, 5, 5)], { tool: 2 })"),
              "operation: argument „ids” — Operacja wymaga okręgów bez skalowania i obrotu. Kontury: #3, #5.");
    // A finishing allowance without which the cutter would fit is the allowance's fault.
    for (const char* kind : {"'profile', circle(50, 50, 6.5), { side: 'inside', ", "'pocket', circle(50, 50, 6.5), { "}) {
        EXPECT_EQ(outcome(std::string("operation(") + kind + "diameter: 6, finish: 0.5 })"),
                  "operation: opcja „finish” = 0.5 — Narzędzie nie mieści się w konturze #3.")
            << kind;
        EXPECT_EQ(outcome(std::string("operation(") + kind + "diameter: 6, finish: 0.2 })"), "OK") << kind;
    }
}

// A V-carve job is carved once when the call makes it, as an operation is generated: a job its settings
// cannot carve is refused naming the key at fault and is not stored.
TEST(ScriptRefusals, AVCarveJobsOwnCarvingNamesTheKeyAtFault) {
    const std::string tooMany =
        "Zbyt wiele przejść V-carvingu (limit: 20 000 poziomów, 200 000 pętli, 2 000 000 ruchów) — zwiększ krok.";
    Project project = Project::blank();
    EXPECT_EQ(outcomes(project, {"vcarve(rect(0, 0, 3000, 3000), { tool: 5, step: 0.01 })"}),
              std::vector<std::string>{"vcarve: opcja „step” = 0.01 — " + tooMany});
    EXPECT_TRUE(vcarveJobs(project).empty());
    EXPECT_EQ(outcome("vcarve(rect(0, 0, 30, 30), { tool: 5, step: 0.01 })"), "OK");
}

// An argument value a script can give, for its kind, that the call must refuse.
struct Hostile {
    ArgumentKind kind;
    std::string value;
    std::string refusal;  // what the refusal says after "<function>: argument „<name>” " (empty: just the name)
};
const Hostile kHostile[] = {
    {ArgumentKind::number, "NaN", "musi być liczbą skończoną, a jest NaN."},
    {ArgumentKind::number, "'5'", "musi być liczbą skończoną, a jest \"5\"."},
    {ArgumentKind::text, "'A\\uD800B'", "zawiera samotną połówkę pary UTF-16 (\\uD800), której plik projektu nie zapisze; usuń ją."},
    {ArgumentKind::choice, "'A\\uDC00'", "zawiera samotną połówkę pary UTF-16 (\\uDC00), której plik projektu nie zapisze; usuń ją."},
    {ArgumentKind::colour, "'red'", "= \"red\" — kolor to trzy liczby całkowite od 0 do 255: „r,g,b” albo [r, g, b]."},
    {ArgumentKind::colour, "'1,2\\uD800,3'", "zawiera samotną połówkę pary UTF-16 (\\uD800), której plik projektu nie zapisze; usuń ją."},
    {ArgumentKind::ids, "['1', 'A\\uD800']", "zawiera samotną połówkę pary UTF-16 (\\uD800), której plik projektu nie zapisze; usuń ją."},
    {ArgumentKind::id, "'1\\uDBFF'", "zawiera samotną połówkę pary UTF-16 (\\uDBFF), której plik projektu nie zapisze; usuń ją."},
    {ArgumentKind::text, "'A\\u0007B'", "zawiera znak U+0007, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::text, "'A\\u0000'", "zawiera znak U+0000, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::text, "'\\uFFFF'", "zawiera znak U+FFFF, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::choice, "'profile\\u001F'", "zawiera znak U+001F, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::colour, "'1,2,3\\u000B'", "zawiera znak U+000B, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::ids, "['1', '1\\uFFFE']", "zawiera znak U+FFFE, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::id, "'1\\u0008'", "zawiera znak U+0008, niedozwolony w pliku projektu; usuń go."},
    {ArgumentKind::model, "'1'", "musi być numerem modelu (liczbą całkowitą), a jest \"1\"."},
    {ArgumentKind::model, "1.5", "musi być numerem modelu (liczbą całkowitą), a jest 1.5."},
    {ArgumentKind::points, "5", "musi być listą punktów [[x, y], …], a jest 5."},
    {ArgumentKind::points, "'abc'", "musi być listą punktów [[x, y], …], a jest \"abc\"."},
};

// A call of every function of the library that the function takes, its arguments in order (after kSetup).
const std::map<std::string_view, std::vector<std::string>> kTaken = {
    {"layer", {"'L'", "'1,2,3'"}},
    {"rect", {"0", "0", "10", "10", "{}"}},
    {"circle", {"0", "0", "10"}},
    {"polyline", {"[[0, 0], [10, 0], [10, 10]]", "{}"}},
    {"polygon", {"[[0, 0], [10, 0], [10, 10]]"}},
    {"regularPolygon", {"5", "5", "3", "6", "{}"}},
    {"slot", {"0", "0", "10", "0", "4"}},
    {"text", {"'A'", "{}"}},
    {"move", {"r", "1", "1"}},
    {"copy", {"r", "1", "1"}},
    {"rotate", {"r", "30", "{}"}},
    {"scale", {"r", "2", "{}"}},
    {"mirror", {"r", "{}"}},
    {"offset", {"r", "1"}},
    {"stock", {"{}"}},
    {"extrude", {"r", "{}"}},
    {"operation", {"'profile'", "r", "{}"}},
    {"vcarve", {"r", "{}"}},
    {"machining3d", {"m", "{}"}},
    {"outline", {"r"}},
    {"layerShapes", {"'Skrypt'"}},
    {"bounds", {"[[0, 0], [1, 1]]"}},
    {"polyDistance", {"[[0, 0], [1, 0], [1, 1]]", "0", "0"}},
    {"insidePolygon", {"[[0, 0], [1, 0], [1, 1]]", "0", "0"}},
    {"lowestY", {"[[0, 0], [1, 0], [1, 1]]", "0"}},
    {"clamp", {"1", "0", "2"}},
    {"lerp", {"0", "1", "0.5"}},
    {"smoothstep", {"0", "1", "0.5"}},
    {"seed", {"1"}},
    {"noise", {"0", "0"}},
    {"fbm", {"0", "0", "2"}},
    {"surface", {"{ width: 4, height: 4, cell: 1, z: () => -1 }"}},
};

std::string callOf(std::string_view function, const std::vector<std::string>& arguments) {
    std::string call = std::string(function) + "(";
    for (size_t i = 0; i < arguments.size(); ++i) call += (i ? ", " : "") + arguments[i];
    return call + ")";
}

// Every argument of every function of the library (from its table), given a value of its kind that the
// call must refuse: the refusal begins with the function, names the argument, says why, and the project
// holds what it held before the call. The call with the table's own values is taken.
TEST(ScriptRefusals, EveryArgumentOfEveryFunctionIsRefusedByName) {
    Project base = Project::blank();
    ASSERT_EQ(outcomes(base, {}), std::vector<std::string>{});
    const std::string before = test::holdings(base);
    size_t refused = 0;
    for (const ScriptFunction& function : scriptFunctions()) {
        if (function.most == ScriptFunction::anyMany) continue;
        ASSERT_EQ(function.arguments.size(), static_cast<size_t>(function.most)) << function.name;
        const auto taken = kTaken.find(function.name);
        ASSERT_NE(taken, kTaken.end()) << function.name << " has no call in the table";
        EXPECT_EQ(outcome(callOf(function.name, taken->second)), "OK") << function.name;
        for (size_t i = 0; i < function.arguments.size(); ++i) {
            const ScriptArgument& argument = function.arguments[i];
            for (const Hostile& hostile : kHostile) {
                if (hostile.kind != argument.kind) continue;
                std::vector<std::string> arguments = taken->second;
                arguments[i] = hostile.value;
                const std::string call = callOf(function.name, arguments);
                Project project = Project::blank();
                const std::vector<std::string> lines = outcomes(project, {call});
                EXPECT_EQ(lines, std::vector<std::string>{std::string(function.name) + ": argument „" +
                                                          std::string(argument.name) + "” " + hostile.refusal})
                    << call;
                EXPECT_EQ(test::holdings(project), before) << call;
                ++refused;
            }
            if (argument.kind == ArgumentKind::options) {
                std::vector<std::string> arguments = taken->second;
                arguments[i] = "5";
                EXPECT_EQ(outcome(callOf(function.name, arguments)),
                          std::string(function.name) + ": opcje muszą być obiektem { nazwa: wartość }, a są 5.");
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 80u);
}

// Every text and choice key of every function that takes options (nested ones too), and a key name, given
// a text with a lone surrogate: refused naming the function and the key, never stored cut at the surrogate.
TEST(ScriptRefusals, TextsWithALoneSurrogateAreRefusedInEveryOption) {
    size_t refused = 0;
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions()) {
        const test::FunctionCall* call = test::callOf(spec.function);
        ASSERT_NE(call, nullptr) << spec.function;
        for (const test::KeyPath& key : test::keyPaths(spec)) {
            if (key.kind != OptionKind::text && key.kind != OptionKind::choice) continue;
            const std::string script = key.call(*call, "'Kiesze\\uD800ń głęboka'");
            EXPECT_EQ(outcome(script), std::string(spec.function) + ": opcja „" + key.name() +
                                           "” zawiera samotną połówkę pary UTF-16 (\\uD800), której plik projektu nie "
                                           "zapisze; usuń ją.")
                << script;
            ++refused;
        }
        const std::string named = test::KeyPath{{"['x\\uDC01']"}, OptionKind::number}.call(*call, "1");
        EXPECT_EQ(outcome(named), std::string(spec.function) + ": nazwa opcji „x\uFFFD” zawiera samotną połówkę pary UTF-16 "
                                                               "(\\uDC01); usuń ją.")
            << named;
    }
    EXPECT_GE(refused, 10u);
    // A surrogate pair is a character like any other, kept whole.
    Project project = Project::blank();
    EXPECT_EQ(outcomes(project, {"operation('profile', r, { name: 'Kieszeń \\uD83D\\uDE00' })"}), std::vector<std::string>{"OK"});
    EXPECT_EQ(project.operations().at(0).name(), "Kieszeń \U0001F600");
}

// A text the project file cannot hold (a control character other than tab and line breaks, U+FFFE, U+FFFF)
// is refused at the call that takes it, naming the function and the key, and the project stays as it
// was: every text and choice key of every function that takes options, nested ones too (the arguments
// are walked by EveryArgumentOfEveryFunctionIsRefusedByName). A layer's name is refused by layer() on its
// line, not by the next object drawn on the layer.
TEST(ScriptRefusals, TextsTheProjectCannotHoldAreRefusedAtTheCallThatTakesThem) {
    const std::pair<std::string, std::string> characters[] = {
        {"\\u0007", "U+0007"}, {"\\u0000", "U+0000"}, {"\\u001B", "U+001B"}, {"\\uFFFE", "U+FFFE"}, {"\\uFFFF", "U+FFFF"}};
    Project base = Project::blank();
    ASSERT_EQ(outcomes(base, {}), std::vector<std::string>{});
    const std::string before = test::holdings(base);
    size_t refused = 0;
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions()) {
        const test::FunctionCall* call = test::callOf(spec.function);
        ASSERT_NE(call, nullptr) << spec.function;
        for (const test::KeyPath& key : test::keyPaths(spec)) {
            if (key.kind != OptionKind::text && key.kind != OptionKind::choice) continue;
            for (const auto& [character, shown] : characters) {
                const std::string script = key.call(*call, "'Kiesze" + character + "ń'");
                Project project = Project::blank();
                EXPECT_EQ(outcomes(project, {script}),
                          std::vector<std::string>{std::string(spec.function) + ": opcja „" + key.name() + "” zawiera znak " +
                                                   shown + ", niedozwolony w pliku projektu; usuń go."})
                    << script;
                EXPECT_EQ(test::holdings(project), before) << script;
                ++refused;
            }
        }
    }
    EXPECT_GE(refused, 50u);
    Project project = Project::blank();
    const std::string layers = serializeElement(child(project.root(), "layers"));
    const ScriptRun run = runScript("layer('a\\u0007b', [1, 2, 3]);\nrect(0, 0, 5, 5);\n", project);
    EXPECT_EQ(run.error.value_or(""),
              "Linia 1: Error: layer: argument „nazwa” zawiera znak U+0007, niedozwolony w pliku projektu; usuń go.");
    EXPECT_EQ(serializeElement(child(project.root(), "layers")), layers);
}

// A layer takes the colours its reader shows as given, written as "r,g,b"; any other is refused by name.
TEST(ScriptRefusals, LayerColoursAreThoseTheReaderReads) {
    const struct {
        const char* colour;
        const char* stored;
    } taken[] = {{"'255,170,60'", "255,170,60"}, {"' 1, 2 ,3'", "1,2,3"}, {"[0, 0, 0]", "0,0,0"},
                 {"[255, 255, 255]", "255,255,255"}, {"undefined", "255,170,60"}};
    for (const auto& c : taken) {
        Project project = Project::blank();
        ASSERT_EQ(outcomes(project, {std::string("layer('Nowa', ") + c.colour + "); rect(0, 0, 5, 5)"}),
                  std::vector<std::string>{"OK"})
            << c.colour;
        const Shape& shape = project.shapes().back();
        EXPECT_EQ(attr(shape.layer(), "color"), std::string(c.stored)) << c.colour;
    }
    const struct {
        const char* colour;
        const char* shown;
    } refused[] = {{"'red'", "\"red\""},   {"[300, -5, 1e9]", "[300, -5, 1000000000]"},
                   {"'1,2'", "\"1,2\""},   {"'1,2,3,4'", "\"1,2,3,4\""},
                   {"[1.5, 2, 3]", "[1.5, 2, 3]"}, {"''", "\"\""},
                   {"0", "0"},             {"null", "null"},
                   {"['1', 2, 3]", "[\"1\", 2, 3]"}, {"'256,0,0'", "\"256,0,0\""},
                   {"'-1,0,0'", "\"-1,0,0\""}, {"'1e2,0,0'", "\"1e2,0,0\""}};
    for (const auto& c : refused) {
        Project project = Project::blank();
        EXPECT_EQ(outcomes(project, {std::string("layer('Nowa', ") + c.colour + ")"}),
                  std::vector<std::string>{std::string("layer: argument „kolor” = ") + c.shown +
                                           " — kolor to trzy liczby całkowite od 0 do 255: „r,g,b” albo [r, g, b]."})
            << c.colour;
    }
}

// Operations without a tool number get one per cutter: the library's end mill of the diameter, else a
// number no library tool and no other cutter of the project has (the project's own number for a diameter
// it already cuts with). A number the project gives another diameter is refused naming the key, so the
// export never meets a number with two diameters.
TEST(ScriptRefusals, ToolNumbersAreOnePerCutter) {
    Project project = Project::blank();
    const std::string existing = project.addRect(V(100, 0), 30, 30);
    createOperation(project, "profile", {existing}, {.diameter = 4, .tool = 11}, false, sampleTools());
    createOperation(project, "profile", {existing}, {.diameter = 5, .tool = 1}, false, sampleTools());
    const std::vector<std::string> lines = outcomes(
        project, {"operation('profile', r, { diameter: 8 })", "operation('profile', rect(40, 0, 30, 30), { diameter: 5 })",
                  "operation('profile', r, { diameter: 8 })", "operation('profile', r, { diameter: 4 })",
                  "operation('profile', r, { diameter: 6 })", "operation('profile', r, { tool: 1 })",
                  "extrude(circle(5, 5, 4), { kind: 'through', tool: 1 })",
                  "vcarve(r, { tool: 11, angle: 60, diameter: 3 })", "vcarve(r, { angle: 60, diameter: 3 })"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "OK", "OK", "OK", "OK", "OK",
                         "operation: opcja „tool” = 1 — T1 tnie już w projekcie frezem Ø5 mm („Profil 2”); jeden numer "
                         "narzędzia to jeden frez.",
                         "extrude: opcja „tool” = 1 — T1 tnie już w projekcie frezem Ø5 mm („Profil 2”); jeden numer "
                         "narzędzia to jeden frez.",
                         "vcarve: opcja „tool” = 11 — T11 tnie już w projekcie frezem Ø4 mm („Profil 1”); jeden numer "
                         "narzędzia to jeden frez.",
                         "OK"}));
    // The tool numbers of the script's operations, in the order they were made.
    std::vector<std::string> numbers;
    for (size_t i = 2; i < project.operations().size(); ++i) numbers.push_back(text(project.operations()[i].node(), "ToolNumber"));
    // 8 mm: a number neither the library nor the project has; 5 mm: the project's T1 is the library's 3 mm
    // end mill, so another; 8 mm again: the same; 4 mm: the project's own T11; 6 mm: the library's end mill.
    EXPECT_EQ(numbers, (std::vector<std::string>{"12", "13", "12", "11", "2"}));
    EXPECT_EQ(vcarveJobs(project).back().settings.tool, 14);
    EXPECT_EQ(test::thrownMessage([&] { exportProject(project, sampleRun()); }), "");
}

}  // namespace
}  // namespace qv
