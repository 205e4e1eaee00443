// The values of per-parameter resolution: where a machining parameter's value came from and in which state.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/XmlElement.h"

namespace qv {

class Operation;
class Project;

// Where the value of a parameter that says "Default" (or is missing) comes from.
enum class CAMDefaultPolicy {
    requireMatchingLibrary,  // the imported style chain; a differing cached value is refused
    useImportedStyles,       // the imported style chain; the cached value is ignored
    useDrawingCache,         // the cached value, else a built-in value; styles are not consulted
};

// The "state" attribute of a CamBam parameter element.
enum class CAMStyleValueState { value, inherited, automatic };

// "Value", "Default", "Auto".
std::string_view rawValue(CAMStyleValueState state);
// The state of that exact text; none for any other text.
std::optional<CAMStyleValueState> camStyleValueState(std::string_view raw);

struct CAMStyleSource {
    enum class Kind { library, explicitOperation, drawingCache, automaticCalculation, automaticPending };

    Kind kind = Kind::explicitOperation;
    // Only for Kind::library: the library and the style that held the value.
    std::string libraryName;
    std::string styleName;

    static CAMStyleSource library(std::string name, std::string style);
    static CAMStyleSource explicitOperation() { return {Kind::explicitOperation, {}, {}}; }
    // Also used for built-in values.
    static CAMStyleSource drawingCache() { return {Kind::drawingCache, {}, {}}; }
    static CAMStyleSource automaticCalculation() { return {Kind::automaticCalculation, {}, {}}; }
    static CAMStyleSource automaticPending() { return {Kind::automaticPending, {}, {}}; }

    bool operator==(const CAMStyleSource&) const = default;
};

// One resolved parameter. The element keeps the attributes it had where it was found; only
// explicitCopy() marks a copy "Value".
struct CAMStyleResolution {
    std::string key;
    XmlElement element;
    CAMStyleValueState state = CAMStyleValueState::value;  // never inherited
    CAMStyleSource source;
    std::vector<std::string> trace;  // the steps taken, for diagnosis

    // The element's text content; empty when it has none.
    std::string text() const;
    bool requiresAutomaticCalculation() const { return state == CAMStyleValueState::automatic; }
    // The trimmed text as a finite number with a decimal point; throws CAMError for a pending Auto value
    // or a text that is not such a number.
    double number() const;
    // A deep copy with "state" set to "Value"; throws CAMError for a pending Auto value.
    XmlElement explicitCopy() const;
};

// The library and style chosen for an operation.
struct CAMStyleSelection {
    std::string libraryName;
    std::string styleName;          // empty for the library's default style
    std::string sourceDescription;  // the chosen library's originDescription
};

// Computes a parameter that asks for Auto: (parameter name, operation, project, the operation's own
// element of that name or null) gives the calculated element, or none when it cannot; it may throw.
// An empty function means no calculator.
using CAMAutoCalculator = std::function<std::optional<XmlElement>(const std::string& key, const Operation& operation,
                                                                  const Project& project, const xmlNode* own)>;

}  // namespace qv
