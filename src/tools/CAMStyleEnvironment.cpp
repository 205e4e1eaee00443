// The imported CamBam style libraries: reading library files and walking a style's parent chain.
#include "tools/CAMStyleEnvironment.h"

#include <algorithm>
#include <cmath>

#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/Files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

const char* kInvalidLibrary = "Nieprawidłowa biblioteka stylów: kodowanie UTF-8, bez DTD, maks. 10 MB.";

// The early return matters because substr(1), which drops the leading dot, would throw on an empty
// extension. "A.XML" gives ".XML", then "xml", and passes.
bool isLibraryFile(const fs::path& path) {
    std::string ext = path.extension().string();
    if (ext.empty()) return false;
    ext = asciiLowercase(ext.substr(1));
    return ext == "xml" || ext == "cbstyles";
}

// The folder's path as the user reads it: without a trailing separator.
fs::path withoutTrailingSeparator(fs::path folder) {
    // "/a/styles/" has no file name, so its parent path is "/a/styles". The second condition
    // leaves a bare root such as "/" as it is.
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

// Collects the attributes for sameValue. The sorted map makes their order in the XML irrelevant,
// and a prefixed attribute is keyed as "prefix:name", so only an unprefixed "state" is dropped.
std::map<std::string, std::string> attributesWithoutState(const xmlNode* element) {
    std::map<std::string, std::string> out;
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        std::string name = a->ns && a->ns->prefix ? std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" +
                                                        reinterpret_cast<const char*>(a->name)
                                                  : std::string(reinterpret_cast<const char*>(a->name));
        if (name == "state") continue;
        out[name] = attr(element, name).value_or("");
    }
    return out;
}

// Infinities and NaN count as no number, which makes sameValue fall back to comparing the texts;
// NaN would otherwise differ even from itself.
std::optional<double> finiteValue(std::string_view text) {
    auto v = parseDouble(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace

// The node belongs to the entry in styles, so the pointer must not outlive that entry.
const xmlNode* CAMImportedStyleLibrary::style(std::string_view styleName) const {
    auto it = styles.find(styleName);
    return it == styles.end() ? nullptr : it->second.node();
}

std::vector<std::string> CAMStyleEnvironment::libraryNames() const {
    std::vector<std::string> names;
    for (const auto& [name, library] : libraries) names.push_back(name);
    return names;
}

// The pointer refers into the libraries map: importing over the same name changes what it points
// to, and a folder import replaces the whole map, so don't keep it across imports.
const CAMImportedStyleLibrary* CAMStyleEnvironment::library(std::string_view name) const {
    auto it = libraries.find(name);
    return it == libraries.end() ? nullptr : &it->second;
}

// The class forbids copy construction, so the fields are copied by hand; a field added to the
// class must be added here too, or snapshots will carry its default.
CAMStyleEnvironment CAMStyleEnvironment::snapshot() const {
    CAMStyleEnvironment copy;
    copy.libraries = libraries;  // XmlElement copies its element deeply
    copy.originDescription = originDescription;
    return copy;
}

CAMImportedStyleLibrary CAMStyleEnvironment::parseLibrary(std::string_view data, const std::string& name,
                                                          std::optional<fs::path> sourceURL,
                                                          const std::string& origin) {
    // These checks run before the parser sees the data, and the size is tested here as well
    // because importLibrary takes bytes that did not pass through readFileLimited. Exactly
    // 10,000,000 bytes is still accepted.
    if (data.size() > maxLibraryBytes || !isValidUtf8(data) || containsDtdMarker(data)) throw CAMError(kInvalidLibrary);
    XmlDocPtr doc = parseXml(data);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!isElement(root, "CAMStyleLibrary")) throw CAMError("Plik " + name + " nie jest biblioteką CAMStyleLibrary.", {name});

    CAMImportedStyleLibrary library{name, std::move(sourceURL), origin, {}};
    for (const xmlNode* element : elements(root)) {
        // A child that is not a "CAMStyle" and a "CAMStyle" without a Name both end up as nullopt
        // and fail the whole library. An empty Name is a valid key, that of the default style.
        auto styleName = isElement(element, "CAMStyle") ? attr(element, "Name") : std::nullopt;
        if (!styleName) throw CAMError("Nieznany lub niekompletny wpis w bibliotece " + name + ".", {name});
        // Tested explicitly because emplace would silently keep the first of two styles with the
        // same name.
        if (library.styles.count(*styleName))
            throw CAMError("Powtórzona nazwa stylu " + *styleName + " w " + name + ".", {*styleName, name});
        // The deep copy is needed because doc, which owns element, is released when this function
        // returns.
        library.styles.emplace(*styleName, XmlElement(element));
    }
    if (library.styles.empty()) throw CAMError("Pusta biblioteka stylów: " + name + ".", {name});
    return library;
}

void CAMStyleEnvironment::importLibrary(std::string_view data, const std::string& name, const std::string& origin,
                                        std::optional<fs::path> sourceURL) {
    // Parsing comes first, so a rejected file throws before libraries or originDescription is
    // touched.
    CAMImportedStyleLibrary library = parseLibrary(data, name, std::move(sourceURL), origin);
    libraries.insert_or_assign(name, std::move(library));
    originDescription = origin;
}

std::vector<std::string> CAMStyleEnvironment::importSystemFolder(const fs::path& chosen) {
    std::error_code ec;
    if (!fs::is_directory(chosen, ec)) throw CAMError("Wskaż folder systemowy CamBam albo jego podfolder styles.");
    fs::path folder = withoutTrailingSeparator(chosen);
    // When a "styles" subfolder exists, library files lying directly in the chosen folder are
    // ignored.
    if (fs::is_directory(folder / "styles", ec)) folder /= "styles";

    std::vector<fs::path> files;
    // The loop advances with increment(ec) because a range-based for would throw filesystem_error;
    // a read error ends the loop and is reported after it as a CAMError.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (isLibraryFile(it->path())) files.push_back(it->path());
    if (ec) throw CAMError("Nie można odczytać folderu: " + folder.string());
    // Directory order is unspecified, so sorting makes it predictable which bad file is reported
    // first.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });

    const std::string origin = "Zaimportowany folder: " + folder.string();
    // Libraries are gathered here and moved into the member only after every file has passed,
    // which keeps the old set intact when one file fails.
    std::map<std::string, CAMImportedStyleLibrary, std::less<>> imported;
    for (const fs::path& file : files) {
        // symlink_status does not follow links, so a symbolic link is skipped, as is a directory
        // named like "old.xml".
        fs::file_status status = fs::symlink_status(file, ec);
        if (ec) throw CAMError("Nie można odczytać pliku: " + file.string());
        if (!fs::is_regular_file(status)) continue;
        std::string name = file.stem().string();
        CAMImportedStyleLibrary library =
            parseLibrary(readFileLimited(file, maxLibraryBytes, kInvalidLibrary), name, file, origin);
        // Names come from the file stem, so "Mill.xml" and "Mill.cbstyles" in one folder collide
        // here and fail the import.
        if (imported.count(name)) throw CAMError("Powtórzona biblioteka stylów: " + name + ".", {name});
        imported.emplace(name, std::move(library));
    }
    if (imported.empty()) throw CAMError("Folder nie zawiera bibliotek CAMStyleLibrary (.xml).");

    libraries = std::move(imported);
    originDescription = "Zaimportowany folder stylów: " + folder.string();
    return libraryNames();
}

// ---- Pieces of parameter resolution ----

CAMStyleValueState CAMStyleEnvironment::state(const xmlNode* element) {
    auto raw = attr(element, "state");
    if (!raw) return CAMStyleValueState::value;
    auto parsed = camStyleValueState(*raw);
    if (!parsed) throw CAMError("Nieznany stan parametru: " + *raw + ".");
    return *parsed;
}

std::optional<std::string> CAMStyleEnvironment::firstNonempty(const std::vector<const xmlNode*>& candidates) {
    // The order of the candidates is their priority. The result is a new string because trimmed
    // only views content, which ends with each pass.
    for (const xmlNode* element : candidates) {
        if (!element) continue;
        std::string content = stringValue(element);
        std::string_view trimmed = trimWhitespace(content);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

// For "Fine" with parent "Base", whose own parent is blank, the walk tries "Fine", "Base" and then
// the default style "", recording a step for each move. It must end, since each pass adds a new
// name to visited and a repeated one throws. As visited is taken by value, a caller can seed it
// with names already followed without seeing it change.
CAMStyleEnvironment::InheritedValue CAMStyleEnvironment::inheritedElement(std::string_view key,
                                                                          std::string_view styleName,
                                                                          const CAMImportedStyleLibrary& library,
                                                                          std::set<std::string, std::less<>> visited) {
    const std::string keyText(key);
    std::vector<std::string> steps;
    std::string current(styleName);
    while (true) {
        if (visited.count(current))
            throw CAMError("Cykl dziedziczenia stylów w " + library.name + ": " + current + ".", {library.name, current});
        const xmlNode* style = library.style(current);
        if (!style) throw CAMError("Brak stylu nadrzędnego „" + current + "” w " + library.name + ".", {library.name});
        // An element whose state is "Default" is treated like a missing one, so the search moves
        // on to the parent.
        if (const xmlNode* element = child(style, key); element && state(element) != CAMStyleValueState::inherited) {
            steps.push_back("Wartość ze stylu „" + current + "”");
            return {element, current, std::move(steps)};
        }
        // Tested after the lookup, so the default style can still supply the value; its own
        // "Style" entry is not followed. A library without a default style fails earlier, as a
        // missing style.
        if (current.empty())
            throw CAMError("Domyślny styl " + library.name + " nie określa parametru " + keyText +
                               ". Nie założono wartości wewnętrznej CamBam.",
                           {library.name});
        std::string parentText = text(style, "Style");
        std::string parent(trimWhitespace(parentText));
        steps.push_back("Styl „" + current + "” → „" + parent + "”");
        visited.insert(current);
        current = std::move(parent);
    }
}

// The recursion ignores "state" at each level, not just on the outer element.
bool CAMStyleEnvironment::sameValue(const xmlNode* a, const xmlNode* b) {
    if (nodeName(a) != nodeName(b)) return false;
    if (attributesWithoutState(a) != attributesWithoutState(b)) return false;
    auto childrenA = elements(a);
    auto childrenB = elements(b);
    // Text counts only when neither element has child elements; "2.50" and "2.5" then match as
    // numbers, with no tolerance. If just one has children, the size test below returns false.
    if (childrenA.empty() && childrenB.empty()) {
        std::string textA = stringValue(a);
        std::string textB = stringValue(b);
        std::string_view trimmedA = trimWhitespace(textA);
        std::string_view trimmedB = trimWhitespace(textB);
        auto numberA = finiteValue(trimmedA);
        auto numberB = finiteValue(trimmedB);
        if (numberA && numberB) return *numberA == *numberB;
        return trimmedA == trimmedB;
    }
    if (childrenA.size() != childrenB.size()) return false;
    for (size_t i = 0; i < childrenA.size(); ++i)
        if (!sameValue(childrenA[i], childrenB[i])) return false;
    return true;
}

}  // namespace qv
