// Fuzz target of the 3D model readers: any bytes as an STL file and as a picture; what reads is turned
// into a small height grid.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/CAMError.h"
#include "platform/Image.h"
#include "threed/MeshPlacement.h"
#include "threed/Relief.h"
#include "threed/STLFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        qv::Relief::fromMesh(qv::MeshPlacement().apply(qv::STLFile::parse(bytes)), std::nullopt, 2000);
    } catch (const qv::CAMError&) {
        // refused input is the expected outcome for most mutations
    }
    try {
        const qv::Image image = qv::ImageDecoder::decode(bytes);
        if (static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) <= 4'000'000)
            qv::Relief::fromImage(image, 50, 5, false, 1, 0, 0, 0, 2000);
    } catch (const qv::CAMError&) {
    }
    return 0;
}
