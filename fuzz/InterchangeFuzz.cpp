// Fuzz target of the interchange readers: any bytes as a DXF drawing imported with joining and written
// back as DXF, and as G-code read into its lowest level and measured against itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzReach.h"
#include "document/Project.h"
#include "interchange/DXFExport.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "platform/CAMError.h"

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        qv::Project project = qv::Project::blank();
        qv::importDXF(project, bytes, true);
        // Written as the program writes a file, piece by piece; the text itself is not kept.
        qv::exportDXF(project, std::nullopt, [](std::string_view) {});
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
        // refused input is the expected outcome for most mutations
    }
    try {
        // A smaller cap on the lowest level than a comparison's keeps each run small.
        const qv::RoundTrip::NCPath path = qv::RoundTrip::parseNC(bytes, {.maxLevelPieces = 200'000});
        if (!path.deepest.empty()) {
            const auto level = qv::RoundTrip::levelPieces(path, path.minZ + qv::RoundTrip::ncZTolerance, 200'000);
            qv::RoundTrip::levelDistance(level, level);
            qv::fuzz::reached();
        }
    } catch (const qv::CAMError&) {
    }
    return 0;
}
