// Fuzz target of the interchange readers: any bytes as a DXF drawing imported with joining and written
// back as DXF, and as G-code read into a sampled path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/Project.h"
#include "interchange/DXFExport.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "platform/CAMError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        qv::Project project = qv::Project::blank();
        qv::importDXF(project, bytes, true);
        qv::exportDXF(project);
    } catch (const qv::CAMError&) {
        // refused input is the expected outcome for most mutations
    }
    try {
        // A smaller point budget than a comparison's keeps each run small.
        const qv::RoundTrip::NCPath path = qv::RoundTrip::parseNC(bytes, 200'000);
        qv::RoundTrip::hausdorff(path.cut, path.cut);
    } catch (const qv::CAMError&) {
    }
    return 0;
}
