// Reader of CamBam tool library XML: tool-like elements anywhere in the document become library entries.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/Files.h"
#include "platform/Loc.h"

namespace qv {

namespace {

const char* kCamBamTooLarge = "Plik biblioteki narzędzi CamBam jest zbyt duży (maks. 10 MB).";

// The first name that gives a value: a child element's trimmed text, else the attribute as written;
// empty texts give nothing.
std::optional<std::string> value(const xmlNode* element, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (xmlNode* c = child(element, name)) {
            const std::string content = stringValue(c);
            const std::string_view trimmed = trimWhitespace(content);
            if (!trimmed.empty()) return std::string(trimmed);
        }
        if (auto a = attr(element, name); a && !a->empty()) return a;
    }
    return std::nullopt;
}

// A decimal number, "," read as the decimal point; nothing may surround it; non-finite counts as none.
std::optional<double> numberValue(const xmlNode* element, std::initializer_list<std::string_view> names) {
    auto text = value(element, names);
    if (!text) return std::nullopt;
    std::replace(text->begin(), text->end(), ',', '.');
    auto v = parseDouble(*text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Truncated toward zero; none outside the 64-bit range.
std::optional<std::int64_t> truncated(double v) {
    double t = std::trunc(v);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::string mappedProfile(const std::string& text) {
    if (ToolEntry::isProfile(text)) return text;
    std::string lower = asciiLowercase(text);
    if (lower.find('v') != std::string::npos) return "VCutter";
    if (lower.find("ball") != std::string::npos) return "BallNose";
    if (lower.find("drill") != std::string::npos) return "Drill";
    return "EndMill";
}

bool isToolElement(const xmlNode* node) {
    std::string name = asciiLowercase(nodeName(node));
    return name == "tool" || name == "toolinfo" || name == "tooldefinition";
}

// The entry an element describes; throws CAMError saying why for one without a usable diameter, number or
// flute count.
ToolEntry readTool(const xmlNode* element) {
    auto diameter = numberValue(element, {"Diameter", "ToolDiameter", "diameter"});
    if (!diameter || *diameter <= 0) throw CAMError("brak średnicy większej od 0.");
    auto numberText = numberValue(element, {"Index", "ToolNumber", "Number", "index", "number", "id"});
    if (!numberText) throw CAMError("brak numeru narzędzia.");
    auto number = truncated(*numberText);
    if (!number) throw CAMError("numer narzędzia " + shortDrawingNumber(*numberText) + " poza zakresem.");

    ToolEntry t;
    t.number = *number;
    t.diameter = *diameter;
    t.profile = mappedProfile(value(element, {"ToolProfile", "Profile", "Type"}).value_or("EndMill"));
    // A tool without a name is named by the program, in the interface language.
    t.name = value(element, {"Name", "name", "Comment"})
                 .value_or(Loc::format("Narzędzie %@", {std::to_string(*number)}));
    if (t.profile == "VCutter") t.vAngle = numberValue(element, {"VeeAngle", "VAngle", "Angle"}).value_or(90);
    if (auto flutes = numberValue(element, {"Flutes", "FluteCount"})) {
        auto whole = truncated(*flutes);
        if (!whole) throw CAMError("liczba ostrzy " + shortDrawingNumber(*flutes) + " poza zakresem.");
        t.flutes = *whole;
    } else {
        t.flutes = 2;
    }
    t.feed = numberValue(element, {"CutFeedrate", "Feedrate"}).value_or(300);
    t.plunge = numberValue(element, {"PlungeFeedrate"}).value_or(100);
    t.spindle = numberValue(element, {"SpindleSpeed", "RPM"}).value_or(24000);
    t.depthPerPass = numberValue(element, {"DepthIncrement"}).value_or(std::max(*diameter / 3, 0.1));
    t.stepOver = numberValue(element, {"StepOver"}).value_or(0.4);
    return t;
}

}  // namespace

std::vector<ToolEntry> ToolLibrary::importCamBam(std::string_view bytes, std::vector<std::string>* skipped) {
    if (bytes.size() > maxFileBytes) throw CAMError(kCamBamTooLarge);
    if (trimWhitespace(bytes).empty()) throw CAMError("Pusty plik.");
    XmlDocPtr doc = parseXml(bytes);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throw CAMError("Pusty plik.");

    std::vector<ToolEntry> tools;
    std::map<std::int64_t, long> lines;  // number → line of the tool taken under it
    // Depth first, each element before its children, children in document order; tool elements
    // are searched inside too.
    std::vector<xmlNode*> pending = {root};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        if (isToolElement(node)) {
            const long line = xmlGetLineNo(node);
            try {
                ToolEntry tool = readTool(node);
                tool.validate();
                if (const auto taken = lines.find(tool.number); taken != lines.end())
                    throw CAMError("numer T" + std::to_string(tool.number) + " ma już narzędzie z wiersza " +
                                   std::to_string(taken->second) + ".");
                lines.emplace(tool.number, line);
                tools.push_back(std::move(tool));
            } catch (const CAMError& error) {
                // A tool that cannot be taken is left out, and the caller is told which and why.
                if (skipped) skipped->push_back("Wiersz " + std::to_string(line) + " pliku: " + error.message());
            }
        }
        auto children = elements(node);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    if (tools.empty())
        throw CAMError("Nie znaleziono narzędzi w tym pliku (szukano elementów tool z numerem i średnicą).");
    sortByNumber(tools);
    return tools;
}

std::vector<ToolEntry> ToolLibrary::importCamBamFile(const std::filesystem::path& path, std::vector<std::string>* skipped) {
    return importCamBam(readFileLimited(path, maxFileBytes, kCamBamTooLarge), skipped);
}

}  // namespace qv
