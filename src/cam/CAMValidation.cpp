// The structural check of a resolved machining operation, and the names of the fields it allows.
#include "cam/CAMValidation.h"

#include <cmath>
#include <vector>

#include "cam/HoldingTabSettings.h"
#include "platform/CAMError.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/V.h"
#include "document/Xml.h"

namespace qv::CAMValidation {

namespace {

using Names = std::set<std::string, std::less<>>;

// Refuses an operation whose XML holds fields or values the generator does not carry out, instead
// of letting them pass unnoticed. validate() goes through the geometry references, tab settings,
// saved tabs and single fields, then the options of the project and of the operation's part. The
// check of parameter names is a separate call on the resolved element. Nothing is changed or
// returned: the first problem found is thrown as a CAMError with a Polish message. The name lists
// are shared with callers through accessors, so an added name takes effect in both places.
const Names kLeadChildren = {"LeadInType", "SpiralAngle", "TangentRadius", "LeadInFeedrate"};

// The holding-tab settings, the children of HoldingTabs.
const Names kTabSettings = {"TabMethod",    "Width",         "Height",     "MinimumTabs", "MaximumTabs",
                            "TabDistance", "SizeThreshold", "UseLeadIns", "TabStyle"};

// Children of the project's MachiningOptions and of an operation's part.
const Names kOptionChildren = {
    "Stock",           "ToolProfile",     "ToolDiameter",   "ToolNumber",      "ToolLibrary",
    "Style",           "StyleLibrary",    "Material",       "Nesting",         "machineops",
    "Enabled",         "PostProcessor",   "PostProcessorMacros", "MachiningOrigin", "GCodeOrigin",
    "GCodeOriginOffset", "CustomHeader",  "CustomFooter",   "CustomMOPHeader", "CustomMOPFooter",
    "Header",          "Footer",          "NumberFormat",   "DistanceMode",    "ArcCenterMode",
    "VelocityMode",    "ClearancePlane",  "FastPlungeHeight", "OutFile",       "Tag",
    "SpindleSpeed",    "SpindleDirection", "StockSurface",  "TargetDepth",     "ModificationCount"};

// Every parameter element of an operation that the generator knows; another child of the resolved
// element is refused. Some names are allowed among the options above too: the two lists check different
// elements.
const Names kParameters = {
    "Name",          "Enabled",          "primitive",        "TargetDepth",     "DepthIncrement",
    "FinalDepthIncrement", "ToolDiameter", "ToolNumber",      "ToolProfile",     "CutFeedrate",
    "PlungeFeedrate", "SpindleSpeed",    "SpindleDirection", "SpindleRange",    "StockSurface",
    "ClearancePlane", "RoughingClearance", "WorkPlane",      "InsideOutside",   "MillingDirection",
    "CutOrdering",   "CutWidth",         "StepOver",         "StepoverFeedrate", "CollisionDetection",
    "CornerOvercut", "HoldingTabs",      "Tabs",             "LeadInMove",      "LeadOutMove",
    "SideProfile",   "VelocityMode",     "OptimisationMode", "RoughingFinishing", "MaxCrossoverDistance",
    "StartPoint",    "CustomMOPHeader",  "CustomMOPFooter",  "RegionFillStyle", "FinishStepover",
    "FinishStepoverAtTargetDepth", "DrillingMethod", "DrillLeadOut", "SpiralFlatBase", "LeadOutLength",
    "PeckDistance",  "RetractHeight",    "Dwell",            "CustomScript",    "Style",
    "Tag"};

// Texts a post-processor would interpret; ours writes none of them, in this order.
constexpr const char* kPostProcessorTexts[] = {"PostProcessorMacros", "CustomHeader", "CustomFooter", "CustomMOPHeader",
                                               "CustomMOPFooter",     "Header",       "Footer",       "NumberFormat"};

// Lets an element holding only whitespace count as not set.
bool blank(std::string_view text) { return trimWhitespace(text).empty(); }

// The names of the element's children that are not allowed, in document order, repeats kept.
std::vector<std::string> unknownChildren(const xmlNode* element, const Names& allowed) {
    std::vector<std::string> unknown;
    for (const xmlNode* c : elements(element)) {
        std::string name = nodeName(c);
        if (!allowed.contains(name)) unknown.push_back(std::move(name));
    }
    return unknown;
}

// An operation without a primitive element passes. Repeats show up as a smaller set: references 3,
// 5, 3 make a list of three but a set of two, and are refused.
void checkPrimitive(const Operation& operation) {
    const xmlNode* primitive = child(operation.node(), "primitive");
    if (!primitive) return;
    children(primitive, {"prim"});
    const std::vector<std::string> refs = operation.refs();
    const Names distinct(refs.begin(), refs.end());
    if (distinct.size() != refs.size()) throw CAMError("Powtórzone odwołania geometrii.");
}

// The tab's height counts upwards from the target depth, so its top is height + target. With stock
// 0 and target -3 a height of 2 ends at -1 and a height of 3 ends level with the stock, both
// allowed; a height of 4 ends at 1 and is refused. The 1e-8 absorbs rounding in the sum. The names
// are checked even when the tab method is "None".
void checkTabSettings(const Operation& operation, double stock, double target) {
    const xmlNode* tabs = child(operation.node(), "HoldingTabs");
    if (!tabs) return;
    children(tabs, kTabSettings);
    auto settings = HoldingTabSettings::read(operation);
    // A target depth that G-code would not write below the stock is refused as such by the generator's
    // number checks: no tab can stand in a cut that has no depth.
    if (settings && settings->method != "None" && writtenAbove(stock, target) && settings->height + target > stock + 1e-8)
        throw CAMError(parameterCause("Wysokość mostka przekracza powierzchnię materiału.",
                                      {{"HoldingTabs/Height", text(tabs, "Height")},
                                       {"TargetDepth", exactNumber(target)},
                                       {"StockSurface", exactNumber(stock)}}));
}

// A saved tab belongs to a contour by its ParentEntityID. One whose contour has since been taken
// out of the operation would have nowhere to stand, so it is refused rather than dropped.
void checkSavedTabs(const Operation& operation) {
    const xmlNode* tabs = child(operation.node(), "Tabs");
    if (!tabs) return;
    children(tabs, {"HoldingTab"});
    const std::vector<std::string> refs = operation.refs();
    const Names references(refs.begin(), refs.end());
    for (const xmlNode* tab : elements(tabs)) {
        children(tab, {"NormalInverted", "ParentEntityID", "ParametricPoint", "Normal"});
        if (!references.contains(text(tab, "ParentEntityID")))
            throw CAMError("Pozycja mostka wskazuje kontur nieprzypisany do operacji.");
        if (const xmlNode* normal = child(tab, "Normal")) children(normal, {"X", "Y"});
    }
}

// Absent elements are skipped throughout, so only what is written in the operation is judged.
void checkFields(const Operation& operation) {
    const xmlNode* op = operation.node();
    for (const char* lead : {"LeadInMove", "LeadOutMove"})
        if (const xmlNode* move = child(op, lead)) children(move, kLeadChildren);

    if (const xmlNode* start = child(op, "StartPoint")) {
        // A blank start point counts as none; other text must parse as a point.
        const std::string value = stringValue(start);
        if (!blank(value) && !V::parse(trimWhitespace(value)))
            throw CAMError(parameterCause("Nieprawidłowy punkt startowy.", "StartPoint", value));
    }
    for (const char* field : {"CollisionDetection", "FinishStepoverAtTargetDepth"}) {
        const xmlNode* flag = child(op, field);
        if (!flag) continue;
        const std::string value = stringValue(flag);
        // Just these four spellings pass: "TRUE", "1" or an empty element is refused.
        if (value != "True" && value != "False" && value != "true" && value != "false")
            throw CAMError(std::string("Nieprawidłowe pole logiczne ") + field + ".");
    }
    if (const xmlNode* crossover = child(op, "MaxCrossoverDistance")) {
        auto value = parseDouble(stringValue(crossover));
        // The finite check is needed beside the comparison, because NaN < 0 is false and would let
        // NaN through. Zero is allowed.
        if (!value || !std::isfinite(*value) || *value < 0) throw CAMError("Nieprawidłowy MaxCrossoverDistance.");
    }
}

// Serves both the project's MachiningOptions and an operation's part, so the messages name the
// element at fault where they can.
void checkOptions(const xmlNode* options) {
    children(options, kOptionChildren);
    for (const char* field : {"MachiningOrigin", "GCodeOrigin", "GCodeOriginOffset"}) {
        const xmlNode* origin = child(options, field);
        if (!origin) continue;
        const std::string value = stringValue(origin);
        if (blank(value)) continue;
        auto point = V::parse(trimWhitespace(value));
        // Absolute values are added so that opposite offsets cannot cancel: 0.5 and -0.5 give 1,
        // not 0. The comparison is negated so that a NaN coordinate, for which it is false, is
        // refused too.
        if (!point || !(std::fabs(point->x) + std::fabs(point->y) + std::fabs(point->z) < 1e-10))
            throw CAMError(std::string("Niezerowy ") + field + " wymaga wdrożenia przesunięcia początku obróbki.");
    }
    // An element without a name is reported as the project.
    const std::string owner = nodeName(options);
    for (const char* field : kPostProcessorTexts)
        if (!blank(text(options, field)))
            throw CAMError(std::string("Własny postprocesor nie wykonuje ustawienia ") + field + " z " +
                           (owner.empty() ? std::string("projektu") : owner) + ".");
    // "Default" is how CamBam names its built-in standard post-processor, which ours stands in for.
    const std::string postProcessor = text(options, "PostProcessor");
    // Surrounding whitespace is ignored, but case counts: "mach3" is refused.
    const std::string post(trimWhitespace(postProcessor));
    if (!post.empty() && post != "Mach3" && post != "Default")
        throw CAMError("Projekt wskazuje postprocesor " + post +
                       ", a aplikacja obsługuje obecnie własny standardowy wariant Mach3.");
    const std::string mode = text(options, "DistanceMode");
    // A missing mode and "Default" are both taken as absolute; incremental output is not offered.
    if (!mode.empty() && mode != "Absolute" && mode != "Default")
        throw CAMError("Obsługiwany jest wyłącznie absolutny tryb G90.");
    if (const xmlNode* nesting = child(options, "Nesting")) children(nesting, {"BasePoint", "NestMethod"});
}

}  // namespace

// Checks direct children only, so nested elements need a call of their own, as for Normal inside
// HoldingTab. All the unknown names go into one message, repeats included: two stray Foo elements
// under Tabs give "Nieznane pola Tabs: Foo, Foo."
void children(const xmlNode* element, const std::set<std::string, std::less<>>& allowed) {
    const std::vector<std::string> unknown = unknownChildren(element, allowed);
    if (unknown.empty()) return;
    const std::string owner = nodeName(element);
    throw CAMError("Nieznane pola " + (owner.empty() ? std::string("XML") : owner) + ": " + joined(unknown, ", ") +
                   ".");
}

// Expects the element after style resolution. validate() does not call this, so the caller has to
// run both.
void parameters(const xmlNode* resolved) {
    const std::vector<std::string> unknown = unknownChildren(resolved, kParameters);
    if (!unknown.empty()) throw CAMError("Nieobsługiwane parametry: " + joined(unknown, ", ") + ".");
}

// These accessors return references to constants of this file, valid until the program ends. They
// must not be used while another file's static objects are being initialised, as the sets may not
// exist yet.
const std::set<std::string, std::less<>>& operationParameters() { return kParameters; }

const std::set<std::string, std::less<>>& optionChildren() { return kOptionChildren; }

const std::set<std::string, std::less<>>& tabSettings() { return kTabSettings; }

// stock and target are the resolved heights in the same coordinates, the target normally below the
// stock. The order of the calls decides which problem is reported when there are several: those of
// the operation come before those of the project, and the part comes last. A missing options
// element or part is simply passed over.
void validate(const Operation& operation, const Project& project, double stock, double target) {
    checkPrimitive(operation);
    checkTabSettings(operation, stock, target);
    checkSavedTabs(operation);
    checkFields(operation);
    if (const xmlNode* options = child(project.root(), "MachiningOptions")) checkOptions(options);
    if (const xmlNode* part = operation.part()) checkOptions(part);
}

}  // namespace qv::CAMValidation
