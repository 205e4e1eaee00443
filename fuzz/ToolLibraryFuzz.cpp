// Fuzz target of tool and style libraries: any bytes as our tool library JSON (a list that reads must
// write back and read back equal), as a CamBam tool library and as a CamBam style library, whose styles'
// parameters are then looked up along their parent chains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzReach.h"
#include "platform/CAMError.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/ToolLibrary.h"

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<qv::ToolEntry> tools = qv::ToolLibrary::decode(bytes);
        if (qv::ToolLibrary::decode(qv::ToolLibrary::encode(tools)) != tools) std::abort();
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
        // refused input is the expected outcome for most mutations
    }
    try {
        qv::ToolLibrary::importCamBam(bytes);
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
    }
    try {
        const qv::CAMImportedStyleLibrary library =
            qv::CAMStyleEnvironment::parseLibrary(bytes, "fuzz", std::nullopt, "fuzz");
        for (const auto& [name, style] : library.styles)
            for (std::string_view key : {"CutFeedrate", "DepthIncrement", "ToolDiameter", "HoldingTabs"}) {
                try {
                    qv::CAMStyleEnvironment::inheritedElement(key, name, library);
                } catch (const qv::CAMError&) {
                }
            }
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
    }
    return 0;
}
