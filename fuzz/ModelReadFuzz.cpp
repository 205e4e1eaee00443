// Fuzz target of the 3D model readers: any bytes as an STL file and as a picture; what reads is turned
// into a small height grid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzReach.h"
#include "platform/CAMError.h"
#include "platform/Image.h"
#include "threed/MeshPlacement.h"
#include "threed/Relief.h"
#include "threed/STLFile.h"

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        qv::Relief::fromMesh(qv::MeshPlacement().apply(qv::STLFile::parse(bytes)), std::nullopt, 2000);
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
        // refused input is the expected outcome for most mutations
    }
    try {
        // The header check keeps each run small: at most 4,000,000 pixels, and the relief's own bound.
        const qv::Image image = qv::ImageDecoder::decode(bytes, [](std::uint64_t width, std::uint64_t height) {
            if (width * height > 4'000'000) return std::optional<std::string>("za duży");
            return qv::Relief::imageSizeRefusal(50, width, height);
        });
        qv::Relief::fromImage(image, 50, 5, false, 1, 0, 0, 0, 2000);
        qv::fuzz::reached();
    } catch (const qv::CAMError&) {
    }
    return 0;
}
