// The imported CamBam style libraries and the resolution of an operation's machining parameters from the
// operation, the drawing's cached values, built-in values and the style chain.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/CAMStyleResolution.h"
#include "document/XmlElement.h"

namespace qv {

class Operation;
class Project;
class ToolSnapshot;

// One library file. Each style is a deep copy of its "CAMStyle" element, keyed by its "Name" attribute
// exactly as written; the empty name is the library's default style.
struct CAMImportedStyleLibrary {
    std::string name;
    std::optional<std::filesystem::path> sourceURL;
    std::string originDescription;
    std::map<std::string, XmlElement, std::less<>> styles;

    // The style's "CAMStyle" element, or null.
    const xmlNode* style(std::string_view styleName) const;
};

// Imported into and read on one thread; a worker gets its own snapshot(), whose elements are copies
// shared with nothing else.
class CAMStyleEnvironment {
public:
    static constexpr std::uintmax_t maxLibraryBytes = 10'000'000;

    // Keyed by library name; after a folder import each key equals its library's name.
    std::map<std::string, CAMImportedStyleLibrary, std::less<>> libraries;
    std::string originDescription = "Nie zaimportowano środowiska CamBam.";

    CAMStyleEnvironment() = default;
    CAMStyleEnvironment(const CAMStyleEnvironment&) = delete;
    CAMStyleEnvironment& operator=(const CAMStyleEnvironment&) = delete;
    CAMStyleEnvironment(CAMStyleEnvironment&&) = default;
    CAMStyleEnvironment& operator=(CAMStyleEnvironment&&) = default;

    // The keys of libraries in ascending code-point order.
    std::vector<std::string> libraryNames() const;
    // The library of that name, or null.
    const CAMImportedStyleLibrary* library(std::string_view name) const;
    // An independent deep copy.
    CAMStyleEnvironment snapshot() const;

    // Reads every ".xml" and ".cbstyles" file (any letter case) of the folder, or of its "styles"
    // subfolder when there is one, and replaces all libraries with them; returns their names in
    // ascending order. Any failure leaves the environment unchanged.
    std::vector<std::string> importSystemFolder(const std::filesystem::path& folder);
    // Adds or replaces the library under name and sets originDescription to origin.
    void importLibrary(std::string_view data, const std::string& name, const std::string& origin,
                       std::optional<std::filesystem::path> sourceURL = std::nullopt);
    // Checks and parses one library file: at most 10,000,000 bytes of UTF-8 without DTD or entity,
    // root "CAMStyleLibrary" with named "CAMStyle" children only.
    static CAMImportedStyleLibrary parseLibrary(std::string_view data, const std::string& name,
                                                std::optional<std::filesystem::path> sourceURL,
                                                const std::string& origin);

    // ---- Pieces of parameter resolution that need no document ----

    // The element's "state": none means value; a text other than "Value", "Default" or "Auto" throws.
    static CAMStyleValueState state(const xmlNode* element);
    // The first text content, trimmed of white space and line breaks, that is not empty; null elements
    // are skipped.
    static std::optional<std::string> firstNonempty(const std::vector<const xmlNode*>& elements);

    // The element of a parameter found along a style's parent chain.
    struct InheritedValue {
        const xmlNode* element = nullptr;  // inside the library's style; copy it before handing it out
        std::string styleName;             // the style that holds it
        std::vector<std::string> trace;    // one step per parent followed, then the style that held it
    };
    // Walks from styleName through the "Style" parents until a style gives key a "Value" or "Auto"
    // element; throws on a cycle, a missing style or a default style without the parameter.
    static InheritedValue inheritedElement(std::string_view key, std::string_view styleName,
                                           const CAMImportedStyleLibrary& library,
                                           std::set<std::string, std::less<>> visited = {});
    // Same name, same attributes apart from "state", and the same text (compared as numbers when both
    // read as finite numbers) or, recursively, the same child elements in order.
    static bool sameValue(const xmlNode* a, const xmlNode* b);

    // ---- Resolving an operation's parameters ----
    // Nothing here writes to the operation, the project or the environment; every element handed out is
    // new or a deep copy. The tools argument is the tool list of the run.

    // The library and style the operation's inherited parameters come from: the first non-empty "Style"
    // of the operation, its part and the machining options, and the part's or machining options'
    // "StyleLibrary" template ({$Units}, {$Material}) or else the candidates material-units and
    // Standard-units. Worked out anew on every call.
    CAMStyleSelection selection(const Operation& operation, const Project& project) const;
    // "mm" when the drawing counts as millimetres, "in" for units exactly "Inches"; other units throw.
    static std::string unitsAbbreviation(const Project& project);
    // A new "Value" element for the parameter: from the tool named by the operation's ToolNumber, then
    // from the fixed table of defaults; none when neither has it, and never a diameter that is not
    // greater than zero.
    static std::optional<XmlElement> builtin(std::string_view key, const Operation& operation,
                                             const ToolSnapshot& tools);
    // The value of one parameter of the operation under the policy, with where it came from.
    CAMStyleResolution resolve(const std::string& key, const Operation& operation, const Project& project,
                               const ToolSnapshot& tools,
                               CAMDefaultPolicy policy = CAMDefaultPolicy::requireMatchingLibrary,
                               const CAMAutoCalculator& automatic = {}) const;
    // A deep copy of the operation element in which every key, resolved against the operation itself, is
    // an explicit "Value" element: in place of the copy's first child of that name, else appended. The
    // first failure ends the call.
    XmlElement materializedCopy(const Operation& operation, const Project& project,
                                const std::vector<std::string>& keys, const ToolSnapshot& tools,
                                CAMDefaultPolicy policy, const CAMAutoCalculator& automatic = {}) const;
    // The resolution of a parameter whose element (node) asks for Auto: the calculator's element when it
    // gives one, else node still pending; trace gets the step appended.
    static CAMStyleResolution automaticResult(const std::string& key, const xmlNode* node, const Operation& operation,
                                              const Project& project, const CAMAutoCalculator& automatic,
                                              std::vector<std::string> trace);
};

}  // namespace qv
