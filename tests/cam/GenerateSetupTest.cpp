// The generator's parameter phases: refusals in their order with their messages, depth levels, header
// and the closing of a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "TestSupport.h"
#include "platform/CAMCancellation.h"
#include "cam/GenerateSetup.h"
#include "cam/NCBody.h"
#include "cam/ToolProfiles.h"
#include "tools/CAMStyleEnvironment.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::baseParameters;
using test::operationProject;
using test::Parameters;
using test::rect;
using test::thrownMessage;
using test::with;

// Its id is the "1" that the operations below refer to, and it is closed, so the same drawing
// serves every kind used here.
const std::string kSquare = rect("1", 0, 0, 20, 20);

using test::prepared;

// Returns the message of the exception that prepared throws. The tests read an empty string as a
// setup that was accepted.
std::string refusal(const Project& p) {
    return thrownMessage([&] { prepared(p); });
}

// Starts from a complete set of parameters for the kind, so a refusal comes from the changes or
// from partChildren alone. A value of "-" takes a parameter out, as with does.
std::string refusal(const std::string& kind, const Parameters& changes, const std::string& partChildren = "") {
    return refusal(operationProject(kind, kSquare, with(baseParameters(kind), changes), {"1"}, "Op", partChildren));
}

// The arguments are the stock top, the target, the step and the final step. Exact comparison of
// doubles works because every level here is a multiple of 0.5, which binary holds exactly.
TEST(GenerateSetup, DepthLevels) {
    using V = std::vector<double>;
    EXPECT_EQ(AdvancedCAM::depthLevels(0, -3, 1, 0), (V{-1, -2, -3}));
    // The final step is kept free above the target: -3 + 0.5 gives a level at -2.5, so the pass
    // after -2 is shortened to reach it and the last one cuts 0.5.
    EXPECT_EQ(AdvancedCAM::depthLevels(0, -3, 1, 0.5), (V{-1, -2, -2.5, -3}));
    // Without a final step the remainder falls to the last pass: after -2 only 0.5 is left, and
    // the target is never passed.
    EXPECT_EQ(AdvancedCAM::depthLevels(0, -2.5, 1, 0), (V{-1, -2, -2.5}));
    // A step larger than the whole depth gives one level, at the target and not at -5.
    EXPECT_EQ(AdvancedCAM::depthLevels(0, -1, 5, 0), (V{-1}));
}

// Most operations here lack parameters or carry none at all, yet the messages do not mention them.
// That shows these checks come before the first parameter is read.
TEST(GenerateSetup, RefusesBeforeReadingParameters) {
    // The project used with this token is complete, so the cancellation is the only reason to
    // refuse it.
    CAMCancellation cancelled;
    cancelled.cancel();
    const Project plain = operationProject("engrave", kSquare, baseParameters("engrave"), {"1"});
    EXPECT_EQ(thrownMessage([&] { prepared(plain, &cancelled); }), "Obliczenia zostały anulowane.");

    // The common end of both unit messages. It starts with the bracket that closes the unit name
    // as written in the file.
    const std::string convert = "). Przelicz go na mm: pole jednostek na pasku (mm) albo przy otwieraniu pliku.";
    EXPECT_EQ(refusal(operationProject("engrave", kSquare, {}, {"1"}, "Op", "", " units=\"Inches\"")),
              "Rysunek jest w calach (Inches" + convert);
    EXPECT_EQ(refusal(operationProject("engrave", kSquare, {}, {"1"}, "Op", "", " units=\"Centimeters\"")),
              "Rysunek jest w centymetrach (Centimeters" + convert);

    // Written out by hand because operationProject always enables its part. The operation has no
    // Enabled element of its own, so the refusal comes from the part.
    const Project disabledPart("<CADFile><layers><layer><objects>" + kSquare +
                               "</objects></layer></layers><parts><part><Enabled>false</Enabled><machineops><engrave>"
                               "<Name>E</Name><primitive><prim>1</prim></primitive></engrave></machineops></part>"
                               "</parts></CADFile>");
    EXPECT_EQ(refusal(disabledPart), "Operacja lub jej część jest wyłączona.");
    // An unknown kind and an operation without references share one message, which names the
    // operation. Here the geometry is present and the kind is at fault.
    EXPECT_EQ(refusal(operationProject("vcarve", kSquare, {}, {"1"}, "Litery")),
              "Operacja Litery ma nieobsługiwany typ albo nie ma geometrii.");
    // The kind is known this time, but the empty list of references leaves the primitive element
    // empty.
    EXPECT_EQ(refusal(operationProject("profile", kSquare, {}, {}, "Bok")),
              "Operacja Bok ma nieobsługiwany typ albo nie ma geometrii.");
}

TEST(GenerateSetup, CollectsNumberProblemsInOneMessage) {
    // Two bad numbers give one message: the operation name, the problems joined by semicolons and
    // one full stop. The user can then correct them all in one go.
    EXPECT_EQ(refusal("engrave", {{"ToolDiameter", "0"}, {"DepthIncrement", "0"}}),
              "Op: brak frezu (średnica narzędzia ToolDiameter = 0, numer 3) — wybierz frez w polu „Narzędzie z biblioteki” we "
              "właściwościach operacji albo wpisz średnicę; zagłębienie na przejście (DepthIncrement) = 0 — musi "
              "być większe od 0.");
    // Each row holds changes and the bare problem text; the loop below adds the name and the full
    // stop. As the whole message is compared, a row also proves that nothing else is reported.
    // Many rows sit just beyond a limit: a DepthIncrement of 0.00299999 is refused while 0.003
    // passes further down. For the pass limit, 40 mm in steps of 0.003 needs 13 334 passes, above
    // 10 000. A FinalDepthIncrement of 1.5 is larger than the DepthIncrement of 1.
    const std::vector<std::pair<Parameters, std::string>> cases = {
        {{{"TargetDepth", "0"}}, "głębokość docelowa (TargetDepth) 0 nie jest poniżej powierzchni materiału (StockSurface) 0"},
        {{{"ClearancePlane", "0"}}, "bezpieczne Z (ClearancePlane) 0 nie jest nad powierzchnią materiału (StockSurface) 0"},
        {{{"PlungeFeedrate", "0.00001"}}, "posuw wgłębny (PlungeFeedrate) = 0.00001"},
        {{{"CutFeedrate", "0.001"}}, "posuw roboczy (CutFeedrate) = 0.001"},  // posted in inches as F0
        {{{"CutFeedrate", "0"}, {"PlungeFeedrate", "-1"}},
         "posuw roboczy (CutFeedrate) = 0; posuw wgłębny (PlungeFeedrate) = -1"},
        {{{"SpindleSpeed", "100001"}}, "obroty wrzeciona (SpindleSpeed) = 100001"},
        // Values that G-code would write as 0 count as 0; the message shows them as they were read.
        {{{"SpindleSpeed", "1e-9"}}, "obroty wrzeciona (SpindleSpeed) = 0.000000001"},
        {{{"SpindleSpeed", "1e-300"}}, "obroty wrzeciona (SpindleSpeed) = 1e-300"},
        // A spindle below 1 rpm turns no spindle; heights and steps are judged as the G-code writes them
        // (a clearance or depth printed as Z0 or as the stock top in inches, an increment printed as no step).
        {{{"SpindleSpeed", "0.00001"}}, "obroty wrzeciona (SpindleSpeed) = 0.00001"},
        {{{"SpindleSpeed", "0.4"}}, "obroty wrzeciona (SpindleSpeed) = 0.4"},
        {{{"ClearancePlane", "1e-310"}}, "bezpieczne Z (ClearancePlane) 1e-310 nie jest nad powierzchnią materiału (StockSurface) 0"},
        {{{"StockSurface", "1"}, {"ClearancePlane", "1.001"}}, "bezpieczne Z (ClearancePlane) 1.001 nie jest nad powierzchnią materiału (StockSurface) 1"},
        {{{"TargetDepth", "-1e-300"}}, "głębokość docelowa (TargetDepth) -1e-300 nie jest poniżej powierzchni materiału (StockSurface) 0"},
        {{{"DepthIncrement", "1e-300"}}, "zagłębienie na przejście (DepthIncrement) = 1e-300 — musi być większe od "
                                         "0; ponad 10 000 przejść w głąb"},
        {{{"DepthIncrement", "0.002"}}, "zagłębienie na przejście (DepthIncrement) = 0.002 — musi być większe od 0"},
        {{{"FinalDepthIncrement", "1e-300"}}, "ostatnie zagłębienie (FinalDepthIncrement) = 1e-300"},
        {{{"ToolDiameter", "1e-300"}},
         "brak frezu (średnica narzędzia ToolDiameter = 1e-300, numer 3) — wybierz frez w polu „Narzędzie z biblioteki” we "
         "właściwościach operacji albo wpisz średnicę"},
        {{{"ToolNumber", "2.5"}}, "numer narzędzia (ToolNumber) = 2.5"},
        // Just under a floor: every digit it takes to see why the value is refused.
        {{{"SpindleSpeed", "0.99999999"}}, "obroty wrzeciona (SpindleSpeed) = 0.99999999"},
        {{{"CutFeedrate", "0.00199999999"}}, "posuw roboczy (CutFeedrate) = 0.00199999999"},
        {{{"DepthIncrement", "0.0029999"}}, "zagłębienie na przejście (DepthIncrement) = 0.0029999 — musi być "
                                            "większe od 0"},
        {{{"DepthIncrement", "0.00299999"}}, "zagłębienie na przejście (DepthIncrement) = 0.00299999 — musi być "
                                             "większe od 0"},
        {{{"FinalDepthIncrement", "0.00299999"}}, "ostatnie zagłębienie (FinalDepthIncrement) = 0.00299999"},
        {{{"StockSurface", "1"}, {"ClearancePlane", "1.00299999"}}, "bezpieczne Z (ClearancePlane) 1.00299999 nie jest nad powierzchnią materiału (StockSurface) 1"},
        {{{"StockSurface", "1"}, {"TargetDepth", "0.99700001"}},
         "głębokość docelowa (TargetDepth) 0.99700001 nie jest poniżej powierzchni materiału (StockSurface) 1"},
        {{{"ToolDiameter", "0.00000009999"}},
         "brak frezu (średnica narzędzia ToolDiameter = 0.00000009999, numer 3) — wybierz frez w polu „Narzędzie z biblioteki” "
         "we właściwościach operacji albo wpisz średnicę"},
        {{{"ToolNumber", "2.00000001"}}, "numer narzędzia (ToolNumber) = 2.00000001"},
        {{{"TargetDepth", "-40"}, {"DepthIncrement", "0.003"}}, "ponad 10 000 przejść w głąb"},
        {{{"FinalDepthIncrement", "1.5"}}, "ostatnie zagłębienie (FinalDepthIncrement) = 1.5"},
    };
    // Engrave is used because baseParameters adds nothing to it beyond the common set.
    for (const auto& [changes, problem] : cases) EXPECT_EQ(refusal("engrave", changes), "Op: " + problem + ".");
    // The smallest values G-code writes apart from the stock top and from 0 pass.
    EXPECT_EQ(refusal("engrave", {{"StockSurface", "1"}, {"ClearancePlane", "1.003"}, {"TargetDepth", "0.997"},
                                  {"DepthIncrement", "0.003"}, {"SpindleSpeed", "1"}}),
              "");
}

TEST(GenerateSetup, RefusalsOfSingleParameters) {
    // Each row must pass every check that comes before the one it tests. The SpindleRange row
    // therefore names CannedCycle, since a Drill profile without a method would be refused first.
    // Number text is taken strictly: a decimal comma or a leading blank is refused, and the
    // message repeats the blank, hence its two spaces. Unknown parameters are listed in document
    // order, even when empty. A FinishStepover of 3 equals the tool diameter, the first value
    // outside the range.
    const std::vector<std::tuple<std::string, Parameters, std::string>> cases = {
        {"engrave", {{"ToolDiameter", "-"}}, "Brak parametru ToolDiameter w operacji Op."},
        {"engrave", {{"ToolDiameter", "3,5"}}, "Nieprawidłowa liczba ToolDiameter: 3,5."},
        {"engrave", {{"ToolDiameter", " 3"}}, "Nieprawidłowa liczba ToolDiameter:  3."},
        {"engrave", {{"StockSurface", "2e7"}}, "Nieprawidłowa liczba StockSurface: 2e7."},
        {"engrave", {{"WorkPlane", "XZ"}}, "Nieobsługiwane WorkPlane=XZ w Op."},
        {"engrave", {{"SpindleDirection", "-"}}, "Brak parametru SpindleDirection w operacji Op."},
        {"pocket", {{"ToolProfile", "VCutter"}}, "Nieobsługiwane ToolProfile=VCutter w Op."},
        {"drill", {{"DrillingMethod", "CannedCycle"}, {"ToolProfile", "Drill"}, {"SpindleRange", "1"}},
         "SpindleRange wymaga obsługi zakresów wrzeciona."},
        // A spiral hole (the method of a drill operation that names none) is milled: a drill bit cannot. The
        // method is read first: one it does not know is refused as such.
        {"drill", {{"ToolProfile", "Drill"}},
         std::string(spiralDrillMessage) + " Powód: brak DrillingMethod, przyjęto SpiralMill_CW."},
        {"drill", {{"DrillingMethod", "SpiralMill_CW"}, {"ToolProfile", "Drill"}},
         std::string(spiralDrillMessage) + " Powód: ToolProfile = Drill."},
        {"drill", {{"DrillingMethod", "Bore"}, {"ToolProfile", "Drill"}}, "Nieobsługiwane DrillingMethod=Bore w Op."},
        {"drill", {{"ToolProfile", "VCutter"}}, "Nieobsługiwane ToolProfile=VCutter w Op."},
        {"engrave", {{"CustomMOPHeader", "G0 X0"}}, "Nie wykonujemy kodu użytkownika z parametru CustomMOPHeader."},
        {"engrave", {{"CustomScript", "x"}}, "Nie wykonujemy kodu użytkownika z parametru CustomScript."},
        {"engrave", {{"Foo", "1"}, {"Bar", ""}}, "Nieobsługiwane parametry: Foo, Bar."},
        {"engrave", {{"SideProfile", "a"}}, "Profil boczny 3D nie jest obsługiwany. Powód: SideProfile = a."},
        {"engrave", {{"OptimisationMode", "Fast"}}, "Nieobsługiwane OptimisationMode=Fast w Op."},
        {"engrave", {{"VelocityMode", "x"}}, "Nieobsługiwane VelocityMode=x w Op."},
        {"engrave", {{"RoughingFinishing", "x"}}, "Nieobsługiwane RoughingFinishing=x w Op."},
        {"engrave", {{"CutOrdering", "Random"}}, "Nieobsługiwana kolejność przejść (CutOrdering): Random."},
        {"engrave", {{"MillingDirection", "Up"}}, "Nieobsługiwany kierunek frezowania (MillingDirection): Up."},
        {"engrave", {{"FinishStepover", "3"}},
         "Naddatek na wykańczanie (FinishStepover) musi wynosić od 0 do mniej niż średnica narzędzia."},
    };
    // The expected message also labels the failure, because the kind and the changes are not
    // printed.
    for (const auto& [kind, changes, message] : cases) EXPECT_EQ(refusal(kind, changes), message) << message;

    const std::string nested = "Zagnieżdżanie części wymaga osobnej obsługi.";
    // A Nesting element passes only with the method None and a base point that is absent, blank or
    // 0,0,0. A missing method is refused even with a zero base point, and so is an empty element.
    // A base point that is no number is refused like a shifted one.
    const std::vector<std::pair<std::string, std::string>> nesting = {
        {"<NestMethod>Grid</NestMethod><BasePoint>0,0,0</BasePoint>", nested},
        {"<NestMethod>Grid</NestMethod>", nested},
        {"<NestMethod>None</NestMethod><BasePoint>10,0,0</BasePoint>", nested},
        {"<NestMethod>None</NestMethod><BasePoint>here</BasePoint>", nested},
        {"<BasePoint>0,0,0</BasePoint>", nested},
        {"", nested},
        {"<NestMethod>None</NestMethod><BasePoint>0,0,0</BasePoint>", ""},
        // CamBam writes method "None" without a base point into every part.
        {"<NestMethod>None</NestMethod>", ""},
        {"<NestMethod>None</NestMethod><BasePoint> \n </BasePoint>", ""},
        {"<NestMethod>None</NestMethod><BasePoint/>", ""},
    };
    // The element goes into the part, before its operations, by way of partChildren. On failure
    // the label shows its content.
    for (const auto& [children, message] : nesting)
        EXPECT_EQ(refusal("engrave", {}, "<Nesting>" + children + "</Nesting>"), message) << children;
    // Object 1 exists and 7 does not. One missing reference refuses the whole operation, so it is
    // not cut without that object.
    EXPECT_EQ(refusal(operationProject("engrave", kSquare, baseParameters("engrave"), {"1", "7"})),
              "Brakuje obiektu #7.");
}

// Tests the reader on its own, without prepare and its earlier checks.
TEST(GenerateSetup, ParameterReaderRefusesUnresolvedValues) {
    const Project p = operationProject("engrave", kSquare, baseParameters("engrave"), {"1"}, "Grawer");
    // Points into the project's XML tree, so p must outlive op and the reader. The attributes set
    // below change that same tree.
    xmlNode* op = p.operations().at(0).node();
    // operationProject writes no state attributes, so they are added here. The element still
    // contains 300, but with the state Auto that number must not be used.
    setAttr(child(op, "CutFeedrate"), "state", "Auto");
    // The state Value marks an ordinary number, which reads the same as one without a state.
    setAttr(child(op, "ToolDiameter"), "state", "Value");
    // The name is passed in only for the messages; the reader takes its values from the node.
    const AdvancedCAM::ParameterReader r(op, "Grawer");
    EXPECT_EQ(thrownMessage([&] { r.num("CutFeedrate"); }), "Nierozwiązany parametr CutFeedrate: Auto.");
    EXPECT_EQ(r.num("ToolDiameter"), 3);
    // The fallback serves a parameter that is absent. Without a fallback, as in the next check,
    // absence is an error.
    EXPECT_EQ(r.num("Missing", 7.5), 7.5);
    EXPECT_EQ(thrownMessage([&] { r.text("Missing"); }), "Brak parametru Missing w operacji Grawer.");
}

TEST(GenerateSetup, UnresolvedAndAcceptedParameters) {
    // Not const, unlike the other projects here, as its tree is changed before it is prepared.
    Project p = operationProject("engrave", kSquare, baseParameters("engrave"), {"1"});
    // Unlike the reader test, this sends the Auto value through the whole of prepare, where a
    // resolver comes first.
    setAttr(child(p.operations().at(0).node(), "CutFeedrate"), "state", "Auto");
    EXPECT_NE(refusal(p), "");  // an Auto value the resolver cannot compute is refused, never guessed
    // These parameters are known and need no refusal. A CustomMOPHeader of blanks contains no code
    // to run, while the same parameter with G0 X0 is refused above.
    EXPECT_EQ(refusal("engrave", {{"StepoverFeedrate", "5"}, {"Style", ""}, {"Tag", "x"},
                                  {"CustomMOPHeader", "  \n "}, {"MillingDirection", "Mixed"}}),
              "");
    // Every accepted spelling is listed; the check after the loop shows that case matters.
    for (const char* mode : {"Standard", "None", "Legacy", "New", "Experimental"})
        EXPECT_EQ(refusal("engrave", {{"OptimisationMode", mode}}), "") << mode;
    EXPECT_EQ(refusal("engrave", {{"OptimisationMode", "standard"}}), "Nieobsługiwane OptimisationMode=standard w Op.");
}

TEST(GenerateSetup, HeaderAndProgramClosing) {
    // The brackets in the name are deliberate. A G-code comment ends at the first closing bracket,
    // so the header must write the name as Bok [A].
    const Project p = operationProject("profile", kSquare, baseParameters("profile"), {"1"}, "Bok (A)");
    AdvancedCAM::GenerateSetup s = prepared(p);
    // A rapid to the clearance height without a feed, then a plunge at 100. The program ends
    // inside the material, so the closing has a real retract to make.
    const std::vector<Move> moves = {{V(0, 0, 5), true, {}, {}}, {V(0, 0, -1), false, 100.0, {}}};
    const NCProgram program = AdvancedCAM::finishProgram(s, moves, false, test::runWith(true));
    // The order matters as much as the lines: the tool lifts to Z5 before the tool change and
    // again after it, the spindle starts before the first move, and at the end the tool lifts
    // before M5 stops the spindle.
    EXPECT_EQ(program.text,
              "(Quorvane 0.5 - Mach3 - mm)\n(Bok [A])\n"
              "(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)\n"
              "(Luki G2/G3 dopasowane: odchylka punktow <= 0.0025 mm)\n"
              "G21 G90 G17 G94 G40 G49 G80\nG91.1\nG54\nG61\nG0 Z5\nT3 M6\nG0 Z5\nS24000 M3\n"
              "G0 X0 Y0 Z5\nG1 X0 Y0 Z-1 F100\nG0 Z5\nM5\nM9\nM30\n");
    // The closing retract to Z5 is only in the text. The program's move list stays as it was
    // given, so code that walks the moves does not see that lift.
    EXPECT_EQ(program.moves, moves);
    EXPECT_EQ(program.toolNumber, 3);
    EXPECT_EQ(program.toolDiameter, 3.0);
    EXPECT_EQ(program.toolProfile, "EndMill");

    const Project other = operationProject(
        "engrave", kSquare,
        with(baseParameters("engrave"), {{"ToolNumber", "0"}, {"SpindleDirection", "CCW"},
                                          {"VelocityMode", "ConstantVelocity"}, {"ToolProfile", "VCutter"}}),
        {"1"});
    // Each change alters the header in one place: tool number 0 leaves out the tool change and the
    // second lift, CCW gives M4 for M3, ConstantVelocity gives G64 for G61, and VCutter adds a
    // note that the cone is not analysed.
    const AdvancedCAM::GenerateSetup t = prepared(other);
    // Compares the header lines that prepare leaves in the setup, before finishProgram adds moves
    // and closing.
    EXPECT_EQ(t.header, (std::vector<std::string>{
                            "(Quorvane 0.5 - Mach3 - mm)", "(Op)",
                            "(Frez V: nominalna srednica koncowki; bez analizy stozka narzedzia)",
                            "(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)",
                            "G21 G90 G17 G94 G40 G49 G80", "G91.1", "G54", "G64", "G0 Z5", "S24000 M4"}));
}

TEST(GenerateSetup, RampChoiceAndFinishing) {
    // Builds an engrave setup from the base parameters and the changes, so an empty list shows the
    // defaults.
    auto setup = [](const Parameters& changes) {
        return prepared(operationProject("engrave", kSquare, with(baseParameters("engrave"), changes), {"1"}));
    };
    const AdvancedCAM::GenerateSetup plain = setup({});
    // With no LeadInMove at all the setup still ramps, at 5 degrees. A straight plunge has to be
    // asked for with the type None, as below.
    EXPECT_TRUE(plain.ramps);
    EXPECT_EQ(plain.rampAngle, 5);
    // With FinishStepoverAtTargetDepth absent, finishing is not done on every level.
    EXPECT_FALSE(plain.finishEveryLevel);
    // Two independent settings are changed in one setup: the lead-in type decides ramps, the
    // finishing flag decides finishEveryLevel.
    const AdvancedCAM::GenerateSetup plunge = setup({{"LeadInMove", "<LeadInType>None</LeadInType>"},
                                                     {"FinishStepoverAtTargetDepth", "false"}});
    EXPECT_FALSE(plunge.ramps);
    // The field has the opposite sense of the parameter: false for finishing at the target depth
    // only means true for every level.
    EXPECT_TRUE(plunge.finishEveryLevel);
}

}  // namespace
}  // namespace qv
