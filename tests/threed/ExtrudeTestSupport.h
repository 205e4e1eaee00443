// Helpers for the tests of extrusion features: sample tools and operation parameters.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "document/Project.h"
#include "document/Xml.h"
#include "threed/ExtrudeOperation.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

// The sample tool with that number (1: flat 3 mm, 2: flat 6 mm, 8: ball 3 mm).
inline ToolEntry sampleTool(std::int64_t number) {
    for (const ToolEntry& tool : ToolLibrary::defaults())
        if (tool.number == number) return tool;
    throw std::logic_error("no sample tool " + std::to_string(number));
}

// The text of a parameter of the feature's operation; "<none>" when it has no operation.
inline std::string opParameter(const Project& project, std::int64_t featureID, std::string_view name) {
    auto operation = extrudeOperation(project, featureID);
    return operation ? text(operation->node(), name) : "<none>";
}

}  // namespace qv::test
