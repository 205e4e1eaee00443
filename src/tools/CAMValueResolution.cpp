// Resolution of an operation's machining parameters: which of the operation, the drawing's cached value,
// a built-in value, the imported style chain or an Auto calculation gives each value.
#include <array>
#include <cmath>
#include <utility>

#include "tools/CAMStyleEnvironment.h"
#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/StockBox.h"
#include "document/TextList.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Defaults for parameters that neither the operation nor its tool gives; texts used as written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kFixedDefaults = {{
    {"StockSurface", "0"},
    {"ClearancePlane", "5"},
    {"DepthIncrement", "1"},
    {"CutFeedrate", "300"},
    {"PlungeFeedrate", "100"},
    {"SpindleSpeed", "24000"},
    {"SpindleDirection", "CW"},
    {"WorkPlane", "XY"},
    {"RoughingClearance", "0"},
    {"FinalDepthIncrement", "0"},
    {"StepOver", "0.4"},
    {"MillingDirection", "Conventional"},
    {"CutOrdering", "DepthFirst"},
    {"ToolProfile", "EndMill"},
    {"InsideOutside", "Outside"},
    {"SpindleRange", "0"},
    {"VelocityMode", "Undefined"},
    {"RetractHeight", "5"},
    {"PeckDistance", "0"},
}};

// The value of the tool for one parameter, written as document number text.
std::optional<std::string> toolValue(std::string_view key, const ToolEntry& tool) {
    // Only these seven parameters can come from a tool; for any other key the caller goes on to
    // kFixedDefaults.
    if (key == "ToolDiameter") return number(tool.diameter);
    if (key == "CutFeedrate") return number(tool.feed);
    if (key == "PlungeFeedrate") return number(tool.plunge);
    if (key == "SpindleSpeed") return number(tool.spindle);
    if (key == "DepthIncrement") return number(tool.depthPerPass);
    if (key == "ToolProfile") return tool.profile;
    if (key == "StepOver") return number(tool.stepOver);
    return std::nullopt;
}

// ToolDiameter has no row in the table, so an operation without a tool gets no built-in diameter.
std::optional<std::string> fixedDefault(std::string_view key) {
    for (const auto& [name, value] : kFixedDefaults)
        if (name == key) return std::string(value);
    return std::nullopt;
}

// A whole finite number (no blanks, decimal point) greater than zero. Infinity is no usable diameter.
bool isPositiveNumber(std::string_view text) {
    auto value = parseDouble(text);
    return value && std::isfinite(*value) && *value > 0;
}

}  // namespace

// The abbreviation becomes part of library names, so a drawing whose units are neither millimetres
// nor exactly "Inches" is refused instead of being given a guess.
std::string CAMStyleEnvironment::unitsAbbreviation(const Project& project) {
    if (project.isMillimeters()) return "mm";
    if (attr(project.root(), "units") == "Inches") return "in";
    throw CAMError("Nie określono jawnie jednostek rysunku. Nie wybrano domyślnej biblioteki stylów.");
}

// Chooses the style name first (operation, then part, then drawing options; empty means the
// library's default style) and then a library that holds it. A StyleLibrary pattern names exactly
// one library and has no fallback; without a pattern the material library is tried before the
// standard one.
CAMStyleSelection CAMStyleEnvironment::selection(const Operation& operation, const Project& project) const {
    const xmlNode* options = child(project.root(), "MachiningOptions");
    const xmlNode* part = operation.part();
    const std::string styleName =
        firstNonempty({child(operation.node(), "Style"), child(part, "Style"), child(options, "Style")}).value_or("");

    // An empty StyleLibrary element on the operation is tolerated; only one with text is refused.
    if (const xmlNode* own = child(operation.node(), "StyleLibrary"); own && !stringValue(own).empty())
        throw CAMError("StyleLibrary na poziomie operacji nie jest obsługiwane.");
    // Both routes below come after this call, so a drawing without known units is refused even
    // when its pattern has no {$Units}.
    const std::string units = unitsAbbreviation(project);

    // A valid part stock decides the material even when it names none.
    const xmlNode* partStock = child(part, "Stock");
    // With a valid part stock that names no material the result is none; the material of the
    // drawing's stock is not used in its place.
    std::optional<std::string> material = stockBox(partStock)
                                              ? firstNonempty({child(partStock, "Material")})
                                              : firstNonempty({child(child(options, "Stock"), "Material")});

    // The part's pattern wins over the drawing's. For example, "{$Material}-{$Units}" with
    // material MDF in a millimetre drawing becomes "MDF-mm".
    if (auto pattern = firstNonempty({child(part, "StyleLibrary"), child(options, "StyleLibrary")})) {
        std::string name = *pattern;
        replaceAll(name, "{$Units}", units);
        // Material is required only when the pattern mentions it, so a fixed library name works
        // without any stock.
        if (name.find("{$Material}") != std::string::npos) {
            if (!material) throw CAMError("StyleLibrary wymaga materiału półfabrykatu.");
            replaceAll(name, "{$Material}", *material);
        }
        // This test has to follow both replacements: whatever still begins with "{$" is then a
        // macro this code does not know. The message shows the pattern as it was written.
        if (name.find("{$") != std::string::npos)
            throw CAMError("Nieobsługiwane makro biblioteki stylów: " + *pattern + ".");
        const CAMImportedStyleLibrary* chosen = library(name);
        if (!chosen) throw CAMError("Nie zaimportowano biblioteki stylów " + name + ".", {name});
        if (!chosen->style(styleName))
            throw CAMError("Biblioteka " + name + " nie zawiera stylu „" + styleName + "”.", {name});
        return {name, styleName, chosen->originDescription};
    }

    // For material MDF in millimetres the order is "MDF-mm", then "Standard-mm"; without a
    // material only the second is tried.
    std::vector<std::string> candidates;
    if (material) candidates.push_back(*material + "-" + units);
    candidates.push_back("Standard-" + units);
    for (const std::string& name : candidates) {
        const CAMImportedStyleLibrary* candidate = library(name);
        // A library that is imported but lacks the style is passed over, so the standard library
        // can still supply it.
        if (candidate && candidate->style(styleName)) return {name, styleName, candidate->originDescription};
    }
    std::string list;
    for (const std::string& name : candidates) list += (list.empty() ? "" : ", ") + name;
    throw CAMError("Nie znaleziono stylu „" + styleName + "” w zaimportowanych bibliotekach: " + list + ".", candidates);
}

// The tool's own value comes before the fixed default. With a tool whose feed is 1200, CutFeedrate
// becomes "1200"; with no tool number, or a number the snapshot does not hold, it becomes "300".
std::optional<XmlElement> CAMStyleEnvironment::builtin(std::string_view key, const Operation& operation,
                                                       const ToolSnapshot& tools) {
    std::optional<std::string> value;
    if (auto number = operation.toolNumber())
        if (std::optional<ToolEntry> tool = tools.tool(*number)) value = toolValue(key, *tool);
    if (!value) value = fixedDefault(key);
    // A tool diameter that is not a positive number counts as no value, so the caller can refuse
    // or keep what it has. Other parameters may be zero.
    if (!value || (key == "ToolDiameter" && !isPositiveNumber(*value))) return std::nullopt;
    XmlElement element = XmlElement::named(key);
    setText(element.node(), *value);
    setAttr(element.node(), "state", "Value");
    return element;
}

// Shared ending for both sources of Auto: the operation's own element and an element found in a
// style. node is the element that asked for Auto and is what a pending result carries; the
// calculator gets the operation's own element in both cases, which may be null.
CAMStyleResolution CAMStyleEnvironment::automaticResult(const std::string& key, const xmlNode* node,
                                                        const Operation& operation, const Project& project,
                                                        const CAMAutoCalculator& automatic,
                                                        std::vector<std::string> trace) {
    if (automatic) {
        if (std::optional<XmlElement> calculated = automatic(key, operation, project, child(operation.node(), key))) {
            trace.push_back("Obliczono jawnie przez silnik CAM");
            return {key, std::move(*calculated), CAMStyleValueState::value, CAMStyleSource::automaticCalculation(),
                    std::move(trace)};
        }
    }
    // Reached with no calculator and also when the calculator returns none. The automatic state
    // makes number() and explicitCopy() throw, so the parameter can be shown but not used as a
    // value.
    trace.push_back("Brak obsługi obliczenia; eksport musi odmówić");
    return {key, XmlElement(node), CAMStyleValueState::automatic, CAMStyleSource::automaticPending(), std::move(trace)};
}

// Tries the sources in a fixed order. An explicit value or Auto on the operation settles the
// matter before the policy is looked at. Otherwise the policy leads either to the cached and
// built-in values or to the imported styles, whose result may in turn need an Auto calculation.
CAMStyleResolution CAMStyleEnvironment::resolve(const std::string& key, const Operation& operation,
                                                const Project& project, const ToolSnapshot& tools,
                                                CAMDefaultPolicy policy, const CAMAutoCalculator& automatic) const {
    const xmlNode* own = child(operation.node(), key);
    if (own) {
        switch (state(own)) {
            case CAMStyleValueState::value:
                return {key, XmlElement(own), CAMStyleValueState::value, CAMStyleSource::explicitOperation(),
                        {"Operacja: jawna wartość"}};
            case CAMStyleValueState::automatic:
                return automaticResult(key, own, operation, project, automatic, {"Operacja: Auto"});
            // The element stays in own and from here on counts as the cached value, to be used,
            // compared or ignored as the policy says.
            case CAMStyleValueState::inherited: break;
        }
    }

    // Each path in this block returns or throws, so this policy works without any imported library
    // or known drawing units.
    if (policy == CAMDefaultPolicy::useDrawingCache) {
        if (own) {
            // A diameter saved as 0 (or unreadable) means "take the tool's", when the tool has one.
            if (key == "ToolDiameter" && !isPositiveNumber(stringValue(own))) {
                // For example, a stored "0" with a 6 mm tool resolves to 6. Without a usable tool
                // diameter the stored element is returned as it is.
                if (auto fromTool = builtin(key, operation, tools))
                    return {key, std::move(*fromTool), CAMStyleValueState::value, CAMStyleSource::drawingCache(),
                            {"Biblioteka narzędzi Quorvane (w pliku 0)"}};
            }
            return {key, XmlElement(own), CAMStyleValueState::value, CAMStyleSource::drawingCache(),
                    {"Wartość zapisana w pliku"}};
        }
        if (auto value = builtin(key, operation, tools))
            return {key, std::move(*value), CAMStyleValueState::value, CAMStyleSource::drawingCache(),
                    {"Wartość wbudowana Quorvane / biblioteka narzędzi"}};
        throw CAMError("Brak parametru " + key + " w operacji " + operation.name() + " — wpisz go we właściwościach.",
                       {operation.name()});
    }

    // The style route; own, when present, is the drawing's cached value.
    const CAMStyleSelection chosen = selection(operation, project);
    // The selection carries only names, so the library is looked up again to reach its styles.
    const CAMImportedStyleLibrary* styles = library(chosen.libraryName);
    if (!styles) throw CAMError("Brakuje biblioteki stylów.");
    InheritedValue inherited = inheritedElement(key, chosen.styleName, *styles);
    std::vector<std::string> trace = {chosen.libraryName + " / " +
                                      (chosen.styleName.empty() ? std::string("(styl domyślny)") : chosen.styleName)};
    // The trace reads from the outside in: the chosen library and style first, then the steps
    // taken inside the style chain.
    trace.insert(trace.end(), inherited.trace.begin(), inherited.trace.end());
    // With no element on the operation there is nothing to compare, so even the strict policy
    // accepts the style's value.
    const bool compareCache = policy == CAMDefaultPolicy::requireMatchingLibrary && own;

    if (state(inherited.element) == CAMStyleValueState::value) {
        if (compareCache && !sameValue(own, inherited.element))
            throw CAMError("Konflikt cache parametru " + key + ": wartość w rysunku różni się od stylu " +
                           chosen.libraryName + ". Wybierz jawnie zapisany cache albo zaimportowane style.");
        // The source names the style that actually held the value, which can differ from the style
        // that was chosen.
        return {key, XmlElement(inherited.element), CAMStyleValueState::value,
                CAMStyleSource::library(chosen.libraryName, inherited.styleName), std::move(trace)};
    }
    trace.push_back("Auto ze stylu");
    CAMStyleResolution result =
        automaticResult(key, inherited.element, operation, project, automatic, std::move(trace));
    // The comparison has to wait until the Auto value is calculated. A pending result has no value
    // to compare and is returned still pending, without a conflict.
    if (compareCache && result.state == CAMStyleValueState::value && !sameValue(own, result.element.node()))
        throw CAMError("Konflikt cache parametru " + key +
                       ": wynik Auto różni się od wartości zapisanej w rysunku. Wybierz jawnie zapisany cache albo "
                       "nowe obliczenie.");
    return result;
}

// Builds a copy of the operation in which each listed parameter is explicit. Values are resolved
// against the original operation, so a parameter already replaced in the copy cannot influence a
// later one. A single parameter that is missing, in conflict or still pending Auto throws, and no
// partial copy is returned.
XmlElement CAMStyleEnvironment::materializedCopy(const Operation& operation, const Project& project,
                                                 const std::vector<std::string>& keys, const ToolSnapshot& tools,
                                                 CAMDefaultPolicy policy, const CAMAutoCalculator& automatic) const {
    XmlElement copy(operation.node());
    xmlNode* root = copy.node();
    for (const std::string& key : keys) {
        XmlElement explicitElement = resolve(key, operation, project, tools, policy, automatic).explicitCopy();
        // explicitElement dies at the end of this pass, so the tree needs a node of its own, made
        // for the copy's document. release() gives up ownership because the tree frees the node
        // from then on.
        xmlNode* fresh = copyNode(explicitElement.node(), root->doc).release();
        if (xmlNode* existing = child(root, key)) {
            // Replacing in place keeps the parameter's position among its siblings. libxml2 only
            // unlinks the old node, so it has to be freed separately.
            xmlReplaceNode(existing, fresh);
            xmlFreeNode(existing);
        } else {
            xmlAddChild(root, fresh);
        }
    }
    return copy;
}

}  // namespace qv
