// Per-parameter resolution: the policies, the library and style selection, built-in values, the
// refusals and the explicit copy of an operation; nothing handed in is ever changed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/CAMStyleEnvironment.h"
#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "TestSupport.h"
#include "tools/selftest/SampleTools.h"

using namespace qv;
using namespace qv::test;

namespace {

// The policies differ in how they treat a value stored with state "Default". The first accepts it
// only if it agrees with the style, the second takes the style regardless, and the third keeps the
// stored value and needs no library.
constexpr auto kRequire = CAMDefaultPolicy::requireMatchingLibrary;
constexpr auto kStyles = CAMDefaultPolicy::useImportedStyles;
constexpr auto kCache = CAMDefaultPolicy::useDrawingCache;
const ToolSnapshot kTools = sampleTools();

// The default style has an Auto diameter and no StepOver, which gives the tests both a value that
// needs a calculator and a parameter that no style supplies.
const char* kStandard = R"(<CAMStyleLibrary Version="0.9.8.0">
  <CAMStyle Name=""><Style/>
    <CutFeedrate state="Value">800</CutFeedrate>
    <DepthIncrement state="Value">0.4</DepthIncrement>
    <ToolDiameter state="Auto">0</ToolDiameter>
    <HoldingTabs state="Value"><TabMethod>None</TabMethod><Width>3</Width></HoldingTabs>
  </CAMStyle>
  <CAMStyle Name="cutout"><Style></Style><DepthIncrement state="Value">1</DepthIncrement></CAMStyle>
  <CAMStyle Name="cutout+tabs"><Style>cutout</Style>
    <HoldingTabs state="Value"><TabMethod>Automatic</TabMethod><Width>3</Width></HoldingTabs></CAMStyle>
  <CAMStyle Name="cycle-a"><Style>cycle-b</Style></CAMStyle>
  <CAMStyle Name="cycle-b"><Style>cycle-a</Style></CAMStyle>
</CAMStyleLibrary>)";

// The feed has no state attribute and so counts as a value. The library has no "cutout" style,
// which lets the tests see when the search moves on to Standard-mm and when it refuses.
const char* kMaterial = R"(<CAMStyleLibrary><CAMStyle Name=""><CutFeedrate>500</CutFeedrate></CAMStyle></CAMStyleLibrary>)";

// A project with one part "Test" holding one profile operation "Kontur".
struct Drawing {
    // The four strings are pieces of XML pasted in without escaping, so each must be well formed
    // by itself; the last holds attributes of the root element.
    std::string operation;
    std::string part;
    std::string machiningOptions;
    std::string rootAttributes;

    // Every call parses a new project, so no case sees another's document. The operation's piece
    // follows its Name, and the part's piece stands before the machineops element.
    Project load() const {
        return Project("<CADFile Version=\"0.9.8.0\" " + rootAttributes + "><layers/><MachiningOptions>" +
                       machiningOptions + "</MachiningOptions><parts><part Name=\"Test\">" + part +
                       "<machineops><profile><Name>Kontur</Name>" + operation +
                       "</profile></machineops></part></parts></CADFile>");
    }
};

// Without arguments this gives an operation that has only a name, in a drawing in millimetres. An
// empty last argument leaves the units attribute out altogether, which is not the same input as an
// empty one.
Drawing drawing(std::string operation = "", std::string part = "", std::string machiningOptions = "",
                std::string rootAttributes = R"(units="Millimeters")") {
    return {std::move(operation), std::move(part), std::move(machiningOptions), std::move(rootAttributes)};
}

// Standard-mm (the five styles) and MDF-mm (a default style only).
CAMStyleEnvironment environment() {
    CAMStyleEnvironment env;
    // The two origins differ so that the selection test can tell which library supplied a
    // description.
    env.importLibrary(kStandard, "Standard-mm", "Synthetic tests");
    env.importLibrary(kMaterial, "MDF-mm", "MDF origin");
    return env;
}

// Answers "3" for ToolDiameter and nothing for other parameters.
std::optional<XmlElement> diameterThree(const std::string& key, const Operation&, const Project&, const xmlNode*) {
    // An empty result means that nothing was calculated; the resolution then stays Auto.
    if (key != "ToolDiameter") return std::nullopt;
    // The element is built without a state attribute; explicitCopy() writes "Value" into the copy
    // later.
    XmlElement element = XmlElement::named(key);
    setText(element.node(), "3");
    return element;
}

// Every style element of every library, serialised.
std::string environmentText(const CAMStyleEnvironment& env) {
    // The library and style names are part of the text, so a lost or renamed style shows up in a
    // comparison as well as a changed element.
    std::string out = env.originDescription;
    for (const auto& [name, library] : env.libraries)
        for (const auto& [style, element] : library.styles) out += name + "/" + style + serializeNode(element.node());
    return out;
}

}  // namespace

// Each row resolves one parameter of a fresh drawing and checks the whole outcome: state, source,
// text and trace. Together the rows show the order of precedence: the operation's own value or
// Auto first, then what the policy allows of the stored value, the style chain or the built-in
// values.
TEST(CAMValueResolution, PoliciesChooseTheSource) {
    struct Case {
        std::string operation;
        std::string key;
        CAMDefaultPolicy policy;
        // True passes in diameterThree; false passes in an empty calculator, which leaves an Auto
        // pending.
        bool calculator;
        CAMStyleValueState state;
        CAMStyleSource source;
        std::string text;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> explicitTrace = {"Operacja: jawna wartość"};
    const std::vector<std::string> cacheTrace = {"Wartość zapisana w pliku"};
    // The selection line writes the default style as "(styl domyślny)", while the line for the
    // value quotes its empty name.
    const std::vector<std::string> defaultStyle = {"Standard-mm / (styl domyślny)", "Wartość ze stylu „”"};
    const auto value = CAMStyleValueState::value;
    const auto pending = CAMStyleValueState::automatic;
    const auto fromDefault = CAMStyleSource::library("Standard-mm", "");
    const std::string feed2000 = R"(<CutFeedrate state="Default">2000</CutFeedrate>)";
    const std::string cachedFour = R"(<ToolDiameter state="Default">4</ToolDiameter>)";
    // Equality under kRequire is numeric: a stored " 8e2 " matches the style's 800, and the result
    // is then the style's text with the library as its source. Likewise a stored 3.0 agrees with
    // the calculated 3. A stored 4 raises no conflict under kStyles, which ignores it, nor under
    // kRequire without a calculator, since there is no result to compare it with. A built-in value
    // is reported with the drawing cache as its source, so only the trace tells them apart.
    const std::vector<Case> cases = {
        // The operation's own value and Auto win under every policy.
        {R"(<CutFeedrate state="Value">2000</CutFeedrate>)", "CutFeedrate", kRequire, false, value,
         CAMStyleSource::explicitOperation(), "2000", explicitTrace},
        {R"(<CutFeedrate state="Value">2000</CutFeedrate>)", "CutFeedrate", kCache, false, value,
         CAMStyleSource::explicitOperation(), "2000", explicitTrace},
        {"<CutFeedrate>2000</CutFeedrate>", "CutFeedrate", kStyles, false, value, CAMStyleSource::explicitOperation(),
         "2000", explicitTrace},
        {R"(<ToolDiameter state="Auto">0</ToolDiameter>)", "ToolDiameter", kCache, false, pending,
         CAMStyleSource::automaticPending(), "0", {"Operacja: Auto", "Brak obsługi obliczenia; eksport musi odmówić"}},
        {R"(<ToolDiameter state="Auto">0</ToolDiameter>)", "ToolDiameter", kRequire, true, value,
         CAMStyleSource::automaticCalculation(), "3", {"Operacja: Auto", "Obliczono jawnie przez silnik CAM"}},
        // A cached value: kept, compared with the style, or ignored.
        {feed2000, "CutFeedrate", kCache, false, value, CAMStyleSource::drawingCache(), "2000", cacheTrace},
        {feed2000, "CutFeedrate", kStyles, false, value, fromDefault, "800", defaultStyle},
        {R"(<CutFeedrate state="Default"> 8e2 </CutFeedrate>)", "CutFeedrate", kRequire, false, value, fromDefault,
         "800", defaultStyle},
        // Missing parameters: a built-in value or the style chain.
        {"", "CutFeedrate", kCache, false, value, CAMStyleSource::drawingCache(), "300",
         {"Wartość wbudowana Quorvane / biblioteka narzędzi"}},
        {"<Style>cutout+tabs</Style>", "DepthIncrement", kRequire, false, value,
         CAMStyleSource::library("Standard-mm", "cutout"), "1",
         {"Standard-mm / cutout+tabs", "Styl „cutout+tabs” → „cutout”", "Wartość ze stylu „cutout”"}},
        {"", "ToolDiameter", kRequire, false, pending, CAMStyleSource::automaticPending(), "0",
         {"Standard-mm / (styl domyślny)", "Wartość ze stylu „”", "Auto ze stylu",
          "Brak obsługi obliczenia; eksport musi odmówić"}},
        // Auto from the style: a calculated value equal to the cache, or a cache never compared.
        {R"(<ToolDiameter state="Default">3.0</ToolDiameter>)", "ToolDiameter", kRequire, true, value,
         CAMStyleSource::automaticCalculation(), "3",
         {"Standard-mm / (styl domyślny)", "Wartość ze stylu „”", "Auto ze stylu", "Obliczono jawnie przez silnik CAM"}},
        {cachedFour, "ToolDiameter", kStyles, true, value, CAMStyleSource::automaticCalculation(), "3",
         {"Standard-mm / (styl domyślny)", "Wartość ze stylu „”", "Auto ze stylu", "Obliczono jawnie przez silnik CAM"}},
        {cachedFour, "ToolDiameter", kRequire, false, pending, CAMStyleSource::automaticPending(), "0",
         {"Standard-mm / (styl domyślny)", "Wartość ze stylu „”", "Auto ze stylu",
          "Brak obsługi obliczenia; eksport musi odmówić"}},
    };
    const CAMStyleEnvironment env = environment();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " " + c.key);
        Project project = drawing(c.operation).load();
        // The reference belongs to the project, so the project must outlive every use of the
        // operation.
        const Operation& operation = project.operations().at(0);
        // Both branches name the calculator type because the conditional operator needs a common
        // type for a function and an empty calculator.
        CAMStyleResolution r = env.resolve(c.key, operation, project, kTools, c.policy,
                                           c.calculator ? CAMAutoCalculator(diameterThree) : CAMAutoCalculator());
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.text(), c.text);
        EXPECT_EQ(r.trace, c.trace);
        // The element carries the name of the parameter whatever its source, so it can be put into
        // an operation as it is.
        EXPECT_EQ(nodeName(r.element.node()), c.key);
        EXPECT_EQ(r.requiresAutomaticCalculation(), c.state == pending);
        // A pending Auto has no explicit copy; asking for one throws, so those rows are left out.
        if (c.state == value) {
            EXPECT_EQ(attr(r.explicitCopy().node(), "state"), "Value");
        }
    }
}

// Shows which elements and objects resolve() hands on: the result keeps the attributes of its
// source, and the calculator gets the caller's own project, operation and parameter element.
TEST(CAMValueResolution, ElementsKeepTheirAttributesAndTheCalculatorSeesTheOperation) {
    Project project = drawing(R"(<CutFeedrate state="Default" unit="mm">2000</CutFeedrate>)"
                                           R"(<ToolDiameter state="Auto">0</ToolDiameter>)"
                                           R"(<StepOver state="Auto">x</StepOver>)")
                          .load();
    const Operation& operation = project.operations().at(0);
    const CAMStyleEnvironment env = environment();

    // The cached element still says "Default"; only the explicit copy says "Value", text unchanged.
    CAMStyleResolution cached = env.resolve("CutFeedrate", operation, project, kTools, kCache);
    // The unit attribute is kept in both forms, and the state of the resolution is not written
    // back into its element.
    EXPECT_EQ(serializeNode(cached.element.node()), R"(<CutFeedrate state="Default" unit="mm">2000</CutFeedrate>)");
    EXPECT_EQ(serializeNode(cached.explicitCopy().node()), R"(<CutFeedrate state="Value" unit="mm">2000</CutFeedrate>)");
    // The style's element keeps its own state.
    EXPECT_EQ(attr(env.resolve("DepthIncrement", operation, project, kTools).element.node(), "state"), "Value");

    // Addresses are recorded and not contents, because the point is to show that the calculator
    // sees the original nodes and not copies.
    std::vector<const xmlNode*> seen;  // own elements
    std::vector<const xmlNode*> seenOperations;
    const Project* seenProject = nullptr;
    CAMAutoCalculator spy = [&](const std::string& key, const Operation& op, const Project& p,
                                const xmlNode* own) -> std::optional<XmlElement> {
        seenProject = &p;
        seen.push_back(own);
        seenOperations.push_back(op.node());
        // The call is recorded before the throw, so refused calls also appear in the lists
        // compared at the end.
        if (key == "ToolDiameter") throw CAMError("Kalkulator odmówił.");
        return std::nullopt;
    };
    // A calculator that gives nothing leaves the value pending; its failure is passed on unchanged.
    CAMStyleResolution step = env.resolve("StepOver", operation, project, kTools, kStyles, spy);
    // The operation's own Auto element is what remains, with its text. That "x" is no number does
    // not matter here, as resolve() does not read the text as one.
    EXPECT_EQ(step.state, CAMStyleValueState::automatic);
    EXPECT_EQ(step.text(), "x");
    EXPECT_EQ(thrownMessage([&] { env.resolve("ToolDiameter", operation, project, kTools, kStyles, spy); }),
              "Kalkulator odmówił.");
    // This check has to come before the second project is used, because the spy then overwrites
    // the recorded address.
    EXPECT_EQ(seenProject, &project);
    // A style's Auto for a parameter the operation lacks: the calculator gets no own element.
    Project bare = drawing().load();
    EXPECT_EQ(thrownMessage([&] { env.resolve("ToolDiameter", bare.operations()[0], bare, kTools, kStyles, spy); }),
              "Kalkulator odmówił.");
    // The spy was called three times: for StepOver, for ToolDiameter, and for the bare operation,
    // where the Auto came from the default style and no own element exists. The earlier calls in
    // this test ran without the spy and leave no entry.
    const std::vector<const xmlNode*> expected = {child(operation.node(), "StepOver"),
                                                  child(operation.node(), "ToolDiameter"), nullptr};
    EXPECT_EQ(seen, expected);
    const std::vector<const xmlNode*> operations = {operation.node(), operation.node(), bare.operations()[0].node()};
    EXPECT_EQ(seenOperations, operations);
}

// Every refusal is provoked twice, through resolve() and through materializedCopy(), and must give
// the same message both times while the drawing and the libraries stay as they were.
TEST(CAMValueResolution, RefusalsCarryTheirMessagesAndChangeNothing) {
    struct Case {
        Drawing setup;
        std::string key;
        CAMDefaultPolicy policy;
        std::string message;
    };
    // With this material and these units the candidates are MDF-in and then Standard-in. Only the
    // "-mm" libraries are imported, so both are missing and the message lists them in the order
    // tried.
    const Drawing mdfInches = drawing("", "", "<Stock><Material>MDF</Material></Stock>", R"(units="Inches")");
    // A StyleLibrary element in the operation is refused even when it is blank. In the part it is
    // a template: "Other-{$Units}" becomes "Other-mm", and a library named this way is the only
    // one tried, so MDF-mm without "cutout" is an error although Standard-mm has that style. A
    // stored "0,8e3" conflicts with 800 because a comma makes it plain text. For the diameter the
    // calculator gives 3, which conflicts with the stored 4. An unknown state is refused even
    // under kCache.
    const std::vector<Case> cases = {
        {mdfInches, "CutFeedrate", kRequire,
         "Nie znaleziono stylu „” w zaimportowanych bibliotekach: MDF-in, Standard-in."},
        {drawing("", "", "", R"(units="Cale")"), "CutFeedrate", kStyles,
         "Nie określono jawnie jednostek rysunku. Nie wybrano domyślnej biblioteki stylów."},
        {drawing("", "", "", R"(units=" Inches")"), "CutFeedrate", kStyles,
         "Nie określono jawnie jednostek rysunku. Nie wybrano domyślnej biblioteki stylów."},
        {drawing("<StyleLibrary> </StyleLibrary>"), "CutFeedrate", kRequire,
         "StyleLibrary na poziomie operacji nie jest obsługiwane."},
        {drawing("", "<StyleLibrary>{$Material}-{$Units}</StyleLibrary>"), "CutFeedrate", kRequire,
         "StyleLibrary wymaga materiału półfabrykatu."},
        {drawing("", "<StyleLibrary>{$Tool}-{$Units}</StyleLibrary>"), "CutFeedrate", kRequire,
         "Nieobsługiwane makro biblioteki stylów: {$Tool}-{$Units}."},
        {drawing("", "<StyleLibrary>Other-{$Units}</StyleLibrary>"), "CutFeedrate", kRequire,
         "Nie zaimportowano biblioteki stylów Other-mm."},
        {drawing("<Style>cutout</Style>", "<StyleLibrary>MDF-{$Units}</StyleLibrary>"), "CutFeedrate",
         kRequire, "Biblioteka MDF-mm nie zawiera stylu „cutout”."},
        {drawing("<Style>cycle-a</Style>"), "DepthIncrement", kRequire,
         "Cykl dziedziczenia stylów w Standard-mm: cycle-a."},
        {drawing(), "StepOver", kStyles,
         "Domyślny styl Standard-mm nie określa parametru StepOver. Nie założono wartości wewnętrznej CamBam."},
        {drawing(), "HoldingTabs", kCache, "Brak parametru HoldingTabs w operacji Kontur — wpisz go we właściwościach."},
        {drawing(R"(<CutFeedrate state="Default">2000</CutFeedrate>)"), "CutFeedrate", kRequire,
         "Konflikt cache parametru CutFeedrate: wartość w rysunku różni się od stylu Standard-mm. Wybierz jawnie "
         "zapisany cache albo zaimportowane style."},
        {drawing(R"(<CutFeedrate state="Default">0,8e3</CutFeedrate>)"), "CutFeedrate", kRequire,
         "Konflikt cache parametru CutFeedrate: wartość w rysunku różni się od stylu Standard-mm. Wybierz jawnie "
         "zapisany cache albo zaimportowane style."},
        {drawing(R"(<ToolDiameter state="Default">4</ToolDiameter>)"), "ToolDiameter", kRequire,
         "Konflikt cache parametru ToolDiameter: wynik Auto różni się od wartości zapisanej w rysunku. Wybierz "
         "jawnie zapisany cache albo nowe obliczenie."},
        {drawing(R"(<CutFeedrate state="value">1</CutFeedrate>)"), "CutFeedrate", kCache,
         "Nieznany stan parametru: value."},
    };
    const CAMStyleEnvironment env = environment();
    // Taken once before the loop and compared once after it, as all rows share this environment.
    const std::string envBefore = environmentText(env);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Project project = c.setup.load();
        // The text is taken after parsing, so the comparison does not depend on how the source
        // string was formatted.
        const std::string before = serializeXml(project.xml());
        const Operation& operation = project.operations().at(0);
        EXPECT_EQ(thrownMessage([&] { env.resolve(c.key, operation, project, kTools, c.policy, diameterThree); }), c.message);
        // "Name" is an explicit value of the operation and resolves under every policy. The
        // failure thus comes at the second key, when one has already succeeded, and must still
        // leave nothing behind in the drawing.
        EXPECT_EQ(thrownMessage([&] { env.materializedCopy(operation, project, {"Name", c.key}, kTools, c.policy, diameterThree); }),
                  c.message);
        EXPECT_EQ(serializeXml(project.xml()), before);
    }
    EXPECT_EQ(environmentText(env), envBefore);

    // Without any library the style route has nowhere to look; the drawing's cache needs none.
    CAMStyleEnvironment empty;
    Project project = drawing(R"(<CutFeedrate state="Default">2000</CutFeedrate>)", "", "", R"(units="Cale")").load();
    // The units "Cale" would be refused by the style route. Here they do no harm, because a stored
    // value is returned without choosing a library.
    EXPECT_EQ(empty.resolve("CutFeedrate", project.operations()[0], project, kTools, kCache).text(), "2000");
    Project inches = drawing("", "", "", R"(units="Inches")").load();
    // Without a stock material there is a single candidate, unlike the pair of names in the first
    // row above.
    EXPECT_EQ(thrownMessage([&] { empty.resolve("CutFeedrate", inches.operations()[0], inches, kTools); }),
              "Nie znaleziono stylu „” w zaimportowanych bibliotekach: Standard-in.");
}

// Checks only the choice of library and style, without resolving a parameter. The style comes from
// the nearest level that names one; the library comes from a template if there is one, and
// otherwise from the stock material and the units, with Standard as the fallback.
TEST(CAMValueResolution, SelectsLibraryAndStyle) {
    struct Case {
        Drawing setup;
        std::string library;
        std::string style;
    };
    // This box measures 100 by 50 by 10. The next one has equal corners and therefore no size,
    // which makes its stock invalid.
    const std::string validBox = "<PMin>0,0,0</PMin><PMax>100,50,10</PMax>";
    const std::string flatBox = "<PMin>1,2,3</PMin><PMax>1,2,3</PMax>";
    const std::string mdfOptions = "<Stock><Material>MDF</Material></Stock>";
    // The box and not the material decides whose stock counts. A valid part stock without a
    // material gives Standard-mm even though the machining options say MDF, while the flat stock
    // is ignored together with its Oak. Corners that cannot be read also make the stock invalid. A
    // blank Style or StyleLibrary counts as absent, and the next level is asked.
    const std::vector<Case> cases = {
        {drawing(), "Standard-mm", ""},
        // The first non-blank "Style" of operation, part and machining options.
        {drawing("<Style> \n</Style>", "<Style>cutout+tabs</Style>", "<Style>cutout</Style>"),
         "Standard-mm", "cutout+tabs"},
        {drawing("", "", "<Style>\tcutout </Style>"), "Standard-mm", "cutout"},
        // The material of a valid part stock, else of the machining options' stock.
        {drawing("", "<Stock>" + validBox + "<Material> MDF </Material></Stock>"), "MDF-mm", ""},
        {drawing("", "<Stock>" + validBox + "</Stock>", mdfOptions), "Standard-mm", ""},
        {drawing("", "<Stock>" + flatBox + "<Material>Oak</Material></Stock>", mdfOptions),
         "MDF-mm", ""},
        {drawing("", "<Stock><PMin>0,0</PMin><PMax>x</PMax></Stock>", mdfOptions), "MDF-mm", ""},
        // A candidate library without the style is passed over.
        {drawing("<Style>cutout</Style>", "", mdfOptions), "Standard-mm", "cutout"},
        // Templates, from the part before the machining options.
        {drawing("", "<StyleLibrary>{$Material}-{$Units}</StyleLibrary>", mdfOptions + "<StyleLibrary>Standard-{$Units}</StyleLibrary>"),
         "MDF-mm", ""},
        {drawing("", "<StyleLibrary> </StyleLibrary>", mdfOptions + "<StyleLibrary>Standard-{$Units}</StyleLibrary>"),
         "Standard-mm", ""},
        {drawing("", "<StyleLibrary>Standard-{$Units}</StyleLibrary>", "", ""), "Standard-mm", ""},
        {drawing("", "", "", R"(units=" Millimeters	")"), "Standard-mm", ""},
    };
    const CAMStyleEnvironment env = environment();
    for (const Case& c : cases) {
        Project project = c.setup.load();
        // The rows have no names, so a failure prints the whole drawing to identify its row.
        SCOPED_TRACE(serializeXml(project.xml()));
        CAMStyleSelection selection = env.selection(project.operations().at(0), project);
        EXPECT_EQ(selection.libraryName, c.library);
        EXPECT_EQ(selection.styleName, c.style);
        // The description is the origin given when that library was imported, so it differs
        // between the two libraries of one environment.
        EXPECT_EQ(selection.sourceDescription, c.library == "MDF-mm" ? "MDF origin" : "Synthetic tests");
    }

    // A missing units attribute and an empty one both mean millimetres; only a text that is
    // present but unknown is refused.
    EXPECT_EQ(CAMStyleEnvironment::unitsAbbreviation(drawing("", "", "", "").load()), "mm");
    EXPECT_EQ(CAMStyleEnvironment::unitsAbbreviation(drawing("", "", "", R"(units="")").load()), "mm");
    EXPECT_EQ(CAMStyleEnvironment::unitsAbbreviation(drawing("", "", "", R"(units="Inches")").load()), "in");
}

TEST(CAMValueResolution, BuiltInValuesComeFromTheToolThenTheFixedTable) {
    // Sample tool 2 is a 6 mm end mill, tool 3 a 3.175 mm one.
    auto builtin = [](const std::string& toolNumber, const std::string& key,
                      const ToolSnapshot& tools = kTools) -> std::optional<std::string> {
        // The number is pasted in as it stands, with its spaces or sign, because the way this text
        // is read is part of what the rows check.
        Project project = drawing("<ToolNumber state=\"Default\">" + toolNumber + "</ToolNumber>").load();
        auto element = CAMStyleEnvironment::builtin(key, project.operations().at(0), tools);
        // No built-in value is a valid answer, and the rows expect it as an empty optional and not
        // as an empty string.
        if (!element) return std::nullopt;
        // A built-in element is already marked as a value. These checks must be the non-fatal
        // kind, since the fatal macros return without a value and this lambda has to return one.
        EXPECT_EQ(attr(element->node(), "state"), "Value");
        EXPECT_EQ(nodeName(element->node()), key);
        return stringValue(element->node());
    };
    struct Case {
        std::string toolNumber;
        std::string key;
        std::optional<std::string> value;
    };
    // "+8" is read as tool 8, but " 2" and "2.0" do not match tool 2 and fall through to the fixed
    // table. The results show it: StepOver is 0.45 from the tool and 0.4 from the table, and
    // CutFeedrate is 1200 against 300. HoldingTabs has no built-in value even when the tool is
    // found.
    const std::vector<Case> cases = {
        {"2", "ToolDiameter", "6"},      {"2", "CutFeedrate", "1200"},  {"2", "PlungeFeedrate", "300"},
        {"2", "SpindleSpeed", "24000"},  {"2", "DepthIncrement", "2"},  {"2", "ToolProfile", "EndMill"},
        {"2", "StepOver", "0.45"},       {"3", "ToolDiameter", "3.175"}, {"+8", "ToolProfile", "BallNose"},
        {"2", "ClearancePlane", "5"},    {"2", "HoldingTabs", std::nullopt},
        // No usable tool: the fixed table, which has no diameter.
        {"99", "CutFeedrate", "300"},    {" 2", "CutFeedrate", "300"},  {"2.0", "StepOver", "0.4"},
        {"", "ToolDiameter", std::nullopt}, {"", "MillingDirection", "Conventional"}, {"", "SpindleDirection", "CW"},
    };
    for (const Case& c : cases) EXPECT_EQ(builtin(c.toolNumber, c.key), c.value) << c.toolNumber << " " << c.key;

    // Only the run's own tool list is read; a diameter of 0 gives none.
    ToolEntry worn = ToolLibrary::defaults()[1];
    // The entry keeps its number 2, so the same lookups as above now meet a tool without a usable
    // diameter and with a different feed.
    worn.diameter = 0;
    worn.feed = 700;
    // The snapshot shares ownership of a constant list, so the list lives as long as the snapshot
    // needs it.
    ToolSnapshot tools(std::make_shared<const std::vector<ToolEntry>>(std::vector<ToolEntry>{worn}));
    // The 700 comes from the list passed in; the sample tools would give 1200.
    EXPECT_EQ(builtin("2", "CutFeedrate", tools), "700");
    EXPECT_EQ(builtin("2", "ToolDiameter", tools), std::nullopt);
    // Tool 3 exists in the sample tools but not in this list, so the fixed table answers.
    EXPECT_EQ(builtin("3", "CutFeedrate", tools), "300");
}

// Under the cache policy a stored diameter of 0 is replaced by that of the operation's tool if
// there is one. The trace says so, because the value then differs from the one in the drawing.
TEST(CAMValueResolution, CachedZeroDiameterTakesTheLibraryTool) {
    struct Case {
        std::string operation;
        std::string key;
        std::string text;
        std::string trace;
    };
    const std::string tool2 = "<ToolNumber>2</ToolNumber>";
    // Tool 2 measures 6. It replaces a stored 0, and also " 5", whose leading space keeps it from
    // being read as a number, but not a plain 5. Without a tool number nothing can replace the 0,
    // so it stays. The rule is for the diameter: a stored feed of 777 is kept although the tool
    // has its own feed.
    const std::vector<Case> cases = {
        {tool2 + R"(<ToolDiameter state="Default">0</ToolDiameter>)", "ToolDiameter", "6",
         "Biblioteka narzędzi Quorvane (w pliku 0)"},
        {tool2 + R"(<ToolDiameter state="Default"> 5</ToolDiameter>)", "ToolDiameter", "6",
         "Biblioteka narzędzi Quorvane (w pliku 0)"},
        {tool2 + R"(<ToolDiameter state="Default">5</ToolDiameter>)", "ToolDiameter", "5", "Wartość zapisana w pliku"},
        {R"(<ToolDiameter state="Default">0</ToolDiameter>)", "ToolDiameter", "0", "Wartość zapisana w pliku"},
        {tool2 + R"(<CutFeedrate state="Default">777</CutFeedrate>)", "CutFeedrate", "777", "Wartość zapisana w pliku"},
        {tool2, "ToolDiameter", "6", "Wartość wbudowana Quorvane / biblioteka narzędzi"},
    };
    // No library is imported, as none of these rows needs a style.
    const CAMStyleEnvironment env;
    for (const Case& c : cases) {
        Project project = drawing(c.operation).load();
        CAMStyleResolution r = env.resolve(c.key, project.operations().at(0), project, kTools, kCache);
        EXPECT_EQ(r.text(), c.text) << c.operation;
        EXPECT_EQ(r.trace, std::vector<std::string>{c.trace}) << c.operation;
        // The source is the drawing cache in every row, even where the tool supplied the value.
        EXPECT_EQ(r.source, CAMStyleSource::drawingCache());
    }
}

// The copy is what an operation looks like once each listed parameter has been resolved and
// written in with state "Value"; the drawing it came from keeps its own states.
TEST(CAMValueResolution, MaterializedCopyMakesEveryKeyExplicitInPlace) {
    Project project = drawing(R"(<CutFeedrate state="Default">800.0</CutFeedrate><!-- c -->)"
                                           R"(<ToolDiameter state="Auto">0</ToolDiameter><StepOver>0.3</StepOver>)")
                          .load();
    const std::string before = serializeXml(project.xml());
    const Operation& operation = project.operations().at(0);
    const CAMStyleEnvironment env = environment();

    // Three routes meet in one call: the stored 800.0 is kept, the Auto diameter is calculated as
    // 3, and the absent DepthIncrement gets the built-in 1, not the style's 0.4, because the
    // policy is kCache.
    XmlElement copy = env.materializedCopy(operation, project, {"CutFeedrate", "DepthIncrement", "ToolDiameter"}, kTools,
                                           kCache, diameterThree);
    // Existing elements are replaced where they stand and new ones are added at the end, so the
    // comment and the order survive. StepOver was not in the list and gets no state attribute.
    EXPECT_EQ(serializeNode(copy.node()),
              R"(<profile><Name>Kontur</Name><CutFeedrate state="Value">800.0</CutFeedrate><!-- c -->)"
              R"(<ToolDiameter state="Value">3</ToolDiameter><StepOver>0.3</StepOver>)"
              R"(<DepthIncrement state="Value">1</DepthIncrement></profile>)");
    // The copy lives in a document of its own, so changing it later cannot touch the project.
    EXPECT_NE(copy.node()->doc, project.xml());
    EXPECT_EQ(serializeXml(project.xml()), before);

    // The style route with the cached 800.0 equal to the style's 800: the style's own text is written.
    XmlElement fromStyles = env.materializedCopy(operation, project, {"CutFeedrate", "StepOver"}, kTools, kRequire);
    EXPECT_EQ(serializeNode(child(fromStyles.node(), "CutFeedrate")), R"(<CutFeedrate state="Value">800</CutFeedrate>)");
    // StepOver has no state and is therefore explicit. The styles are not asked for it, which
    // matters because no style here defines it and the lookup would fail.
    EXPECT_EQ(serializeNode(child(fromStyles.node(), "StepOver")), R"(<StepOver state="Value">0.3</StepOver>)");

    // Without a calculator a pending Auto cannot be frozen, and the whole call fails.
    EXPECT_EQ(thrownMessage([&] { env.materializedCopy(operation, project, {"CutFeedrate", "ToolDiameter"}, kTools, kCache); }),
              "Nie można zamrozić nierozwiązanego Auto: ToolDiameter.");
    // The feed had already been resolved when the diameter failed, yet nothing of it reached the
    // drawing.
    EXPECT_EQ(serializeXml(project.xml()), before);
}
