// Fuzz target of machine profiles: any bytes as a profile's JSON; a profile that reads must write back
// and read back equal, and its header and footer templates are applied to a small program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzReach.h"
#include "nc/MachineProfile.h"
#include "nc/PostProcessor.h"
#include "platform/CAMError.h"

namespace {

constexpr std::string_view kProgram =
    "G21\nG90\nG17\nT1 M6\nS18000 M3\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 F1200\nG2 X20 Y0 I5 J0\nG4 P1.5\n"
    "T2 M6\nS9000 M3\nG0 Z5\nG1 X0 Y10 Z-0.5 F200\nM5\nM30\n";

}  // namespace

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    const auto profile = qv::MachineProfile::fromJson(json);
    if (!profile) return 0;
    const auto written = profile->toJson();
    if (written && qv::MachineProfile::fromJson(*written) != *profile) std::abort();
    if (written) qv::fuzz::reached();
    try {
        qv::PostProcessor::Notes notes;
        qv::PostProcessor::apply(kProgram, *profile, "fuzz", notes);
    } catch (const qv::CAMError&) {
        // a profile the post-processor refuses
    }
    return 0;
}
