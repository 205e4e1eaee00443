// Reading a machining operation's name, sources, Enabled flag and V-bit angle from its element.
#include "document/Operation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Reads an operation's settings from its XML element at each call, so a change in the tree shows
// at the next read. The V-bit angle is kept in a comment child that starts with vAngleMarker:
// vAngle reads the first such comment, and setVAngle replaces them all with one. The Enabled flag
// is read strictly by isEnabled, which throws on a bad value, and leniently by enabled, which
// label uses. The free functions at the end only build the texts of messages.
bool isVAngleMarker(const xmlNode* node) {
    if (!node || node->type != XML_COMMENT_NODE || !node->content) return false;
    return std::string_view(reinterpret_cast<const char*>(node->content)).starts_with(Operation::vAngleMarker);
}

// Reading and writing share this test, so setVAngle refuses what vAngle would read back as none.
// Both 1 and 179 are allowed.
bool isValidVAngle(double degrees) { return std::isfinite(degrees) && degrees >= 1 && degrees <= 179; }

}  // namespace

bool xmlBoolean(std::string_view text, std::string_view name) {
    const std::string value = asciiLowercase(trimWhitespace(text));
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    throw CAMError("Nieprawidłowy zapis logiczny " + std::string(name) + ": " + std::string(text) + ".");
}

bool enabledXML(const xmlNode* element) {
    std::optional<bool> fromAttribute;
    std::optional<bool> fromChild;
    if (auto value = attr(element, "Enabled")) fromAttribute = xmlBoolean(*value, "Enabled");
    if (xmlNode* flag = child(element, "Enabled")) fromChild = xmlBoolean(stringValue(flag), "Enabled");
    // The parsed values are compared, not the texts: "true" beside "1" agrees, "true" beside "0"
    // is refused. Both have been parsed by now, so a malformed child throws even when the
    // attribute reads well.
    if (fromAttribute && fromChild && *fromAttribute != *fromChild) {
        std::string name = nodeName(element);
        throw CAMError("Sprzeczne atrybuty Enabled w " + (name.empty() ? std::string("operacji") : name) + ".",
                       name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name});
    }
    // An operation with neither form counts as enabled.
    return fromAttribute.value_or(fromChild.value_or(true));
}

std::string Operation::name() const { return text(node_, "Name"); }

std::string Operation::kind() const {
    std::string name = nodeName(node_);
    return name.empty() ? "?" : name;
}

std::string Operation::kindTitle() const {
    const xmlNode* method = child(node_, "DrillingMethod");
    return operationKindTitle(kind(), method ? stringValue(method) : std::string());
}

std::string operationKindTitle(std::string_view kind, std::string_view drillMethod) {
    if (kind == "profile") return "Profil";
    if (kind == "pocket") return "Kieszeń";
    // Every other method text, including the empty one kindTitle passes when the element is
    // absent, gets the second title.
    if (kind == "drill") return drillMethod == "CannedCycle" ? "Wiercenie" : "Otwór spiralny";
    if (kind == "engrave") return "Grawerowanie";
    return std::string(kind);
}

bool Operation::isEnabled() const { return enabledXML(node_); }

bool Operation::enabled() const {
    try {
        return isEnabled();
    } catch (const CAMError&) {
        // A flag that cannot be read shows as switched off here; code that must refuse it has to
        // call isEnabled.
        return false;
    }
}

std::vector<std::string> Operation::refs() const {
    std::vector<std::string> out;
    for (xmlNode* ref : elements(child(node_, "primitive"))) out.push_back(stringValue(ref));
    return out;
}

std::string Operation::label() const { return (enabled() ? "● " : "○ ") + name(); }

std::optional<double> Operation::vAngle() const {
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (!isVAngleMarker(c)) continue;
        std::string_view rest(reinterpret_cast<const char*>(c->content));
        rest.remove_prefix(vAngleMarker.size());
        // parseDouble accepts no surrounding blanks, so they are removed first.
        auto value = parseDouble(trimSpacesAndTabs(rest));
        if (value && isValidVAngle(*value)) return value;
        // The first marker decides: when its number is unreadable or out of range, later markers
        // are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// parseInteger must use up the whole text, so "3.0" gives none.
std::optional<long long> Operation::toolNumber() const { return parseInteger(text(node_, "ToolNumber")); }

namespace {

// The parameters whose settings are child elements, each setting standing once.
constexpr std::string_view kGroupedParameters[] = {"HoldingTabs", "LeadInMove", "LeadOutMove"};

// Appends the names of the element's children that stand more than once, each once, with the prefix.
void addRepeatedChildren(const xmlNode* element, const std::string& prefix, std::vector<std::string>& repeated) {
    // The set starts empty for each element, so the same setting in two separate groups is no
    // repeat; the doubled group itself is found at the top level.
    std::set<std::string> seen;
    for (const xmlNode* c : elements(element)) {
        std::string name = prefix + nodeName(c);
        // A name standing three times fails the insert twice, and the search of the list keeps it
        // from being reported twice.
        if (!seen.insert(name).second && std::find(repeated.begin(), repeated.end(), name) == repeated.end())
            repeated.push_back(std::move(name));
    }
}

}  // namespace

std::vector<std::string> Operation::repeatedParameters() const {
    std::vector<std::string> repeated;
    addRepeatedChildren(node_, "", repeated);
    // Settings inside a group are reported with the group's name in front, as in "LeadInMove/" and
    // the setting, which tells them from top-level parameters of the same name.
    for (const std::string_view group : kGroupedParameters)
        for (const xmlNode* c : elements(node_))
            if (nodeName(c) == group) addRepeatedChildren(c, std::string(group) + "/", repeated);
    return repeated;
}

std::string parameterCause(std::string_view message, std::string_view name, std::string_view value) {
    // Going through the list form keeps the wording of one value and of several the same.
    return parameterCause(message, {{std::string(name), std::string(value)}});
}

std::string parameterCause(std::string_view message, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string given;
    // The separator is added only once something has been written, so two pairs give "A = 1, B =
    // 2".
    for (const auto& [name, value] : values) given += (given.empty() ? "" : ", ") + name + " = " + value;
    return std::string(message) + " Powód: " + given + ".";
}

std::string missingParameterCause(std::string_view message, std::string_view name, std::string_view assumed) {
    return std::string(message) + " Powód: brak " + std::string(name) + ", przyjęto " + std::string(assumed) + ".";
}

std::string repeatedParameterMessage(std::string_view name) {
    return "Parametr " + std::string(name) +
           " występuje w operacji więcej niż raz. Popraw lub usuń zbędny parametr w pliku projektu.";
}

void Operation::setVAngle(std::optional<double> degrees) const {
    // Checked before the tree is touched, so a refused angle leaves the old marker in place.
    if (degrees && !isValidVAngle(*degrees)) throw CAMError("Kąt freza V: od 1° do 179°.");
    xmlNode* c = node_->children;
    while (c) {
        // The successor is fetched first, because c may be freed below and its next pointer with
        // it.
        xmlNode* next = c->next;
        // Comments are never wrapped by a view, so removed markers can be freed at once.
        if (isVAngleMarker(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    // No angle means removal only, and the old markers are gone by now.
    if (!degrees) return;
    // With the old markers removed, this one is the first that vAngle meets. ncNumber writes 22.5
    // as "22.5", with no exponent and a decimal point, which parseDouble reads back.
    appendComment(node_, std::string(vAngleMarker) + ncNumber(*degrees));
}

}  // namespace qv
