// The tool profiles of the machining operation kinds.
#include "cam/ToolProfiles.h"

#include <algorithm>

#include "document/Operation.h"
#include "document/Xml.h"

namespace qv {

// Looks up the tool profiles for an operation kind and drilling method; the overload for a stored
// operation reads both from it and hands them to the text version, which acceptsToolProfile
// searches too.
std::string drillingMethod(const Operation& operation) {
    const xmlNode* method = child(operation.node(), "DrillingMethod");
    return method ? stringValue(method) : std::string("SpiralMill_CW");
}

std::vector<std::string_view> acceptedToolProfiles(std::string_view kind, std::string_view drillMethod) {
    if (kind == "profile" || kind == "engrave") return {"EndMill", "VCutter"};
    if (kind == "pocket") return {"EndMill"};
    if (kind == "drill") return spiralMethod(drillMethod) ? std::vector<std::string_view>{"EndMill"}
                                                          : std::vector<std::string_view>{"EndMill", "Drill"};
    return {};
}

std::vector<std::string_view> acceptedToolProfiles(const Operation& operation) {
    const std::string kind = operation.kind();
    // The empty method for other kinds has no effect, because only the "drill" branch reads it.
    // The returned views point at string literals, so they outlive the local kind.
    return acceptedToolProfiles(kind, kind == "drill" ? drillingMethod(operation) : std::string());
}

bool acceptsToolProfile(std::string_view kind, std::string_view drillMethod, std::string_view profile) {
    const std::vector<std::string_view> accepted = acceptedToolProfiles(kind, drillMethod);
    return std::find(accepted.begin(), accepted.end(), profile) != accepted.end();
}

}  // namespace qv
