// The two project file formats (our own .qvx and CamBam's .cb) and the upgrade of older own-format files.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>
#include "platform/Version.h"

namespace qv {

// A project file format. The own format is the CamBam document under the root "QuorvaneProject" with
// the attributes Format (its version) and Generator.
class ProjectFormat {
public:
    enum Value : unsigned char { quorvane, cambam };

    constexpr ProjectFormat(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Root element name of an own-format file.
    static constexpr std::string_view rootName = "QuorvaneProject";
    // Extension (lower case, no dot) that selects the own format when saving.
    static constexpr std::string_view fileExtension = "qvx";
    // Own-format version written by this program.
    static constexpr int current = 2;
    // The Generator attribute written into own-format files.
    static constexpr std::string_view generator = programBanner;

    // An upgrade step: rewrites the root element of a file of version v into version v + 1.
    using Step = std::function<void(xmlNode* root)>;
    // Upgrade steps by the version they start from.
    static const std::map<int, Step>& steps();

    // Runs the steps from version `from` up to `current` on the root element, in increasing order;
    // throws CAMError "Brak migracji formatu .qvx v → v+1." for a missing step, or the step's error.
    static void migrate(xmlNode* root, int from);

private:
    Value value_;
};

}  // namespace qv

template <>
struct std::hash<qv::ProjectFormat> {
    std::size_t operator()(qv::ProjectFormat format) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<qv::ProjectFormat::Value>(format)));
    }
};
