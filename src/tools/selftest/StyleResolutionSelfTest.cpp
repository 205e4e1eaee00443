// The built-in checks of parameter resolution and style libraries run by the self-test mode.
#include "tools/selftest/StyleResolutionSelfTest.h"

#include <string>
#include <vector>

#include "tools/CAMStyleEnvironment.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Five styles: the default one (ToolDiameter asks for Auto), "cutout", "cutout+tabs" inheriting from
// "cutout", and two styles that name each other as parent.
constexpr std::string_view kSampleLibrary =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<CAMStyleLibrary Version=\"0.9.8.0\">\n"
    "  <CAMStyle Name=\"\">\n"
    "    <Style></Style>\n"
    "    <CutFeedrate state=\"Value\">800</CutFeedrate>\n"
    "    <DepthIncrement state=\"Value\">0.4</DepthIncrement>\n"
    "    <ToolDiameter state=\"Auto\">0</ToolDiameter>\n"
    "    <HoldingTabs state=\"Value\"><TabMethod>None</TabMethod><Width>3</Width></HoldingTabs>\n"
    "  </CAMStyle>\n"
    "  <CAMStyle Name=\"cutout\">\n"
    "    <Style></Style>\n"
    "    <DepthIncrement state=\"Value\">1</DepthIncrement>\n"
    "  </CAMStyle>\n"
    "  <CAMStyle Name=\"cutout+tabs\">\n"
    "    <Style>cutout</Style>\n"
    "    <HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod><Width>3</Width></HoldingTabs>\n"
    "  </CAMStyle>\n"
    "  <CAMStyle Name=\"cycle-a\"><Style>cycle-b</Style></CAMStyle>\n"
    "  <CAMStyle Name=\"cycle-b\"><Style>cycle-a</Style></CAMStyle>\n"
    "</CAMStyleLibrary>\n";

// Both styles have the empty name, which is the name of the default style, so the two compete for
// the same place in the library.
constexpr std::string_view kDuplicateStyles =
    "<CAMStyleLibrary><CAMStyle Name=\"\"/><CAMStyle Name=\"\"/></CAMStyleLibrary>";

// A calculator that gives an element of the parameter's name with the text "3", for one key or any.
CAMAutoCalculator answerThree(std::optional<std::string> onlyKey) {
    // The key is captured by value because the calculator is called after the parameter of
    // answerThree is gone.
    return [onlyKey](const std::string& key, const Operation&, const Project&,
                     const xmlNode*) -> std::optional<XmlElement> {
        // No answer for another key: only the chosen parameter counts as calculated.
        if (onlyKey && key != *onlyKey) return std::nullopt;
        XmlElement element = XmlElement::named(key);
        setText(element.node(), "3");
        return element;
    };
}

}  // namespace

// The checks share one project and one environment, and each starts from the styles, states and
// units the ones before it left. Moving a check or dropping an edit between two of them changes
// what the later ones test.
std::int64_t runStyleResolutionTests() {
    SuiteChecks checks = SuiteChecks::counted("Style test failed: ", "Style test unexpectedly accepted: ");
    const ToolSnapshot tools = sampleTools();
    constexpr auto cache = CAMDefaultPolicy::useDrawingCache;
    constexpr auto styles = CAMDefaultPolicy::useImportedStyles;

    Project project = Project::blank();
    xmlNode* root = project.root();
    xmlNode* part = appendElement(ensure(root, "parts"), "part");
    setAttr(part, "Name", "Test");
    xmlNode* profile = appendElement(ensure(part, "machineops"), "profile");
    put(profile, "Name", "Test");
    // The part and the profile were added straight to the XML tree, so the project is reloaded
    // before its operations are asked for.
    project.reload();
    // Taken once for the whole run: the edits made below through profile and part must show
    // through this same operation without another reload.
    const Operation operation = project.operations().at(0);
    CAMStyleEnvironment environment;

    put(profile, "CutFeedrate", "2000", /*explicitValue=*/true);
    xmlNode* feed = child(profile, "CutFeedrate");
    // No library is imported yet, so an explicit value has to resolve by itself.
    checks.check(environment.resolve("CutFeedrate", operation, project, tools).number() == 2000,
                 "explicit without environment");

    // From here 2000 is no longer the user's choice but a cached default, which the policies below
    // treat differently.
    setAttr(feed, "state", "Default");
    const std::string atStart = serializeXml(project.xml());
    checks.check(environment.resolve("CutFeedrate", operation, project, tools, cache).number() == 2000,
                 "explicit cache choice");
    // Under the default policy a cached value is not enough by itself: without a library there is
    // nothing to compare 2000 with.
    checks.rejects("missing imported library", [&] { environment.resolve("CutFeedrate", operation, project, tools); });

    // Imported under the name that the selection gives for a millimetre drawing, so the operation
    // finds it without naming a library.
    environment.importLibrary(kSampleLibrary, "Standard-mm", "Synthetic tests");
    // The default style says 800 and the drawing 2000. The default policy refuses to pick one;
    // useImportedStyles, checked next, takes 800.
    checks.rejects("different cached feed", [&] { environment.resolve("CutFeedrate", operation, project, tools); });
    checks.check(environment.resolve("CutFeedrate", operation, project, tools, styles).number() == 800, "library policy");

    // Cache and library are compared as numbers, so "800.0" must agree with the library's "800".
    setText(feed, "800.0");
    checks.check(environment.resolve("CutFeedrate", operation, project, tools).number() == 800,
                 "numeric cache equivalence");

    // "cutout+tabs" has no DepthIncrement of its own, so 1 must come from its parent "cutout"; 0.4
    // would mean that the parent was passed over for the default style.
    put(part, "Style", "cutout+tabs");
    checks.check(environment.resolve("DepthIncrement", operation, project, tools).number() == 1, "parent style chain");
    CAMStyleResolution tabs = environment.resolve("HoldingTabs", operation, project, tools);
    checks.check(text(tabs.element.node(), "TabMethod") == "Automatic", "structured inheritance");

    // The part still names "cutout+tabs", so this shows that the operation's own style goes before
    // the part's.
    put(profile, "Style", "cutout");
    checks.check(environment.selection(operation, project).styleName == "cutout", "operation style wins");
    // An empty Style counts as no choice. With both emptied, the selection falls through to
    // MachiningOptions.
    setText(child(profile, "Style"), "");
    setText(child(part, "Style"), "");
    put(ensure(root, "MachiningOptions"), "Style", "cutout");
    checks.check(environment.selection(operation, project).styleName == "cutout", "machining style fallback");

    // "cutout" has no ToolDiameter, so the default style answers with state Auto and the text 0.
    // That 0 must not pass for a diameter: the result stays pending, and both number() and
    // explicitCopy() refuse it.
    CAMStyleResolution diameter = environment.resolve("ToolDiameter", operation, project, tools);
    checks.check(diameter.requiresAutomaticCalculation() && diameter.source == CAMStyleSource::automaticPending(),
                 "Auto is not cached zero");
    checks.rejects("unresolved Auto number", [&] { diameter.number(); });
    checks.rejects("unresolved Auto freeze", [&] { diameter.explicitCopy(); });
    // The policy is spelled out only because the calculator comes after it in the argument list.
    checks.check(environment.resolve("ToolDiameter", operation, project, tools, CAMDefaultPolicy::requireMatchingLibrary,
                                     answerThree("ToolDiameter"))
                         .number() == 3,
                 "provided Auto calculation");

    // The state is set to Default so that 4 counts as cached. The calculator gives 3, and the two
    // disagree just as 2000 and 800 did for the feed.
    put(profile, "ToolDiameter", "4");
    xmlNode* cachedDiameter = child(profile, "ToolDiameter");
    setAttr(cachedDiameter, "state", "Default");
    checks.rejects("Auto cache conflict", [&] {
        environment.resolve("ToolDiameter", operation, project, tools, CAMDefaultPolicy::requireMatchingLibrary,
                            answerThree(std::nullopt));
    });
    // The cached diameter has served its one check and leaves the drawing; cachedDiameter is not
    // used after this.
    project.detach(cachedDiameter);
    setText(child(profile, "Style"), "cycle-a");

    // Neither style of the cycle has a DepthIncrement, so the search follows cycle-a to cycle-b
    // and back, and has to end in an error instead of running on.
    checks.rejects("cyclic parent", [&] { environment.resolve("DepthIncrement", operation, project, tools); });
    // Leaves the cycle, as the copy made further down needs a DepthIncrement that resolves.
    setText(child(profile, "Style"), "cutout");
    put(part, "StyleLibrary", "Standard-{$Units}");

    checks.check(environment.selection(operation, project).libraryName == "Standard-mm", "unit macro");
    // The project has units but was given no material, so this name cannot be completed, and the
    // selection must throw rather than return a partly filled name.
    setText(child(part, "StyleLibrary"), "{$Material}-{$Units}");
    checks.rejects("missing material macro", [&] { environment.selection(operation, project); });
    setText(child(part, "StyleLibrary"), "");
    removeAttr(root, "units");

    checks.check(environment.selection(operation, project).libraryName == "Standard-mm", "file without units = mm");
    // The feed is still "800.0" with state Default. Its source must be the drawing even while the
    // units are missing.
    checks.check(
        environment.resolve("CutFeedrate", operation, project, tools, cache).source == CAMStyleSource::drawingCache(),
        "cache does not assume units");
    setAttr(root, "units", "Millimeters");
    // Taken after the last edit of the project, so a difference from afterCopy could only come
    // from making the copy.
    const std::string beforeCopy = serializeXml(project.xml());

    // The two parameters take different ways: the feed is cached in the drawing, while
    // DepthIncrement was never written to the profile and comes from "cutout". Both must end as
    // explicit values in the copy.
    XmlElement copy = environment.materializedCopy(operation, project, {"CutFeedrate", "DepthIncrement"}, tools, cache);
    checks.check(attr(child(copy.node(), "CutFeedrate"), "state") == "Value" &&
                     attr(child(copy.node(), "DepthIncrement"), "state") == "Value",
                 "detached explicit copy");
    const std::string afterCopy = serializeXml(project.xml());
    checks.check(afterCopy == beforeCopy, "resolution never mutates source");
    // Guards the comparison above: the serialized text does follow edits, so equal texts mean an
    // unchanged project.
    checks.check(atStart != afterCopy, "test fixture deliberately edited");

    checks.rejects("XML entity in library",
                   [&] { environment.importLibrary("<!DOCTYPE x><CAMStyleLibrary/>", "Bad", "Test"); });
    checks.rejects("duplicate style", [&] { environment.importLibrary(kDuplicateStyles, "Bad", "Test"); });
    return checks.passed();
}

}  // namespace qv
