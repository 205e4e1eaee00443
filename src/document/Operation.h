// A machining operation of the project: a thin view onto its XML element and the part that holds it,
// with the strict reading of the Enabled flag and the V-bit angle carried in a marker comment.
#pragma once


#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "document/XmlTypes.h"

namespace qv {

// Made by Project::reload() (and by edits that return the view of a new operation). Properties are
// read from the XML on every call; the view owns nothing. Setters change the element in place, so they
// are callable on a const view, like writing through a pointer.
class Operation {
public:
    Operation(xmlNode* node, xmlNode* part) : node_(node), part_(part) {}

    // The operation element (its name is the CamBam operation kind) and the part element that holds it.
    xmlNode* node() const { return node_; }
    xmlNode* part() const { return part_; }

    // Text of the child Name; "" when missing.
    std::string name() const;
    // The element name; "?" without one.
    std::string kind() const;
    // The kind as the menus name it (operationKindTitle of the kind and its DrillingMethod).
    std::string kindTitle() const;
    // The Enabled flag (enabledXML); throws CAMError for an unreadable or conflicting flag.
    bool isEnabled() const;
    // isEnabled() with an unreadable flag taken as false.
    bool enabled() const;
    // The source object ids: the text of every element child of the first child primitive, in order.
    std::vector<std::string> refs() const;
    // "● " + name when enabled, "○ " + name otherwise.
    std::string label() const;

    // The comment text that starts a V-bit angle marker (19 bytes, ends in a space).
    static constexpr std::string_view vAngleMarker = "Quorvane.VAngle.v1 ";
    // The angle (degrees, 1 … 179) of the first marker comment among the direct children; nothing
    // when there is none or it does not read within range.
    std::optional<double> vAngle() const;
    // The ToolNumber text as a whole decimal integer (optional sign, no blanks), whatever its state.
    std::optional<long long> toolNumber() const;
    // Removes every marker comment and, with a value, appends one new marker as the last child.
    // Throws CAMError "Kąt freza V: od 1° do 179°." for a value outside 1 … 179 (nothing changes then).
    void setVAngle(std::optional<double> degrees) const;

    // The names of the parameter elements that stand more than once among the direct children, each
    // once, in the order of its second appearance, then those among the settings of the holding tabs and
    // the entry and exit moves ("HoldingTabs/Width"). An operation that says two things of one parameter
    // is refused wherever it is cut or that parameter edited, never read with one of the two.
    std::vector<std::string> repeatedParameters() const;

    // Views are equal when they wrap the same elements (identity, not content).
    friend bool operator==(const Operation&, const Operation&) = default;

private:
    xmlNode* node_;
    xmlNode* part_;
};

// "Parametr <name> występuje w operacji więcej niż raz. …"
std::string repeatedParameterMessage(std::string_view name);

// A rule's refusal with the parameter that broke it, as stored: the message, then "Powód: <name> =
// <value>." (for a rule that several parameters share, the one given out of its range).
std::string parameterCause(std::string_view message, std::string_view name, std::string_view value);
// The same with the values that broke it together: "Powód: <name> = <value>, <name> = <value>.".
std::string parameterCause(std::string_view message, const std::vector<std::pair<std::string, std::string>>& values);
// The same for a parameter the operation lacks, whose default the rule refused: "Powód: brak <name>,
// przyjęto <assumed>.".
std::string missingParameterCause(std::string_view message, std::string_view name, std::string_view assumed);

// An operation kind as the menus name it, in Polish: "Profil", "Kieszeń", "Wiercenie" (a canned drilling
// cycle) or "Otwór spiralny" (any other drilling method, the default), "Grawerowanie"; another kind as it is.
std::string operationKindTitle(std::string_view kind, std::string_view drillMethod);

// "true"/"1" or "false"/"0" after trimming white space and ignoring letter case; otherwise throws
// CAMError "Nieprawidłowy zapis logiczny " + the flag's name + ": " + text + ".".
bool xmlBoolean(std::string_view text, std::string_view name);

// The Enabled flag of an operation (or part) element from its attribute and its child Enabled: true when
// neither is present; both present with different values throw "Sprzeczne atrybuty Enabled w " + the
// element name + ".".
bool enabledXML(const xmlNode* element);

}  // namespace qv
