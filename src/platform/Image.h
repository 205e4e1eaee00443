// Decoded pictures in the core: the pixels of an image file and of the shaded previews of height grids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// 8-bit RGBA pixels, alpha premultiplied (a fully transparent pixel is 0, 0, 0, 0), rows from the top
// of the picture, width × 4 bytes per row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* pixel(int column, int row) const { return rgba.data() + (static_cast<size_t>(row) * width + column) * 4; }
};

namespace ImageDecoder {

// The largest number of pixels (width × height, read from the file's header before decoding) accepted.
inline constexpr std::uint64_t maxPixels = 100'000'000;
inline constexpr std::string_view unreadableMessage = "Nie można odczytać obrazu.";
inline constexpr std::string_view tooLargeMessage = "Obraz jest zbyt duży (ponad 100 mln pikseli).";
// A file of a known format whose pixel data a decoder finds damaged, cut short or doubtful (the libraries'
// warnings included): the picture it would give is not the one the file was made from.
inline constexpr std::string_view damagedMessage = "Nie można odczytać obrazu. Dane obrazu są uszkodzone lub niepełne.";
// A bitmap stored with a compression our reader does not decode.
inline constexpr std::string_view bmpCompressionMessage =
    "Nie można odczytać obrazu. Ten rodzaj kompresji BMP nie jest obsługiwany.";
// A header that claims more pixels than the file's data can hold, even at the format's best compression.
std::string tooLittleDataMessage(std::uint64_t width, std::uint64_t height);

// Headers that contradict their own file, each named: a bitmap header of a size the format does not
// define; bitmap pixels that start at byte `offset`, inside the headers and palette of `headersEnd` bytes;
// TIFF strips or tiles that start or run inside the file's header or the picture's directory (byte
// offset); an HEIF item's data placed inside the file's own boxes of type and description (byte offset);
// GIF image data that holds more pixels than its frame of width × height.
std::string bmpHeaderSizeMessage(std::uint64_t size);
std::string bmpPixelOffsetMessage(std::uint64_t offset, std::uint64_t headersEnd);
std::string tiffDataOffsetMessage(std::uint64_t offset);
std::string heifDataOffsetMessage(std::uint64_t offset);
std::string gifExtraPixelsMessage(std::uint64_t width, std::uint64_t height);

// The caller's own bound on a picture's size: the message that refuses a picture of width × height
// pixels, or none to accept it.
using SizeCheck = std::function<std::optional<std::string>(std::uint64_t width, std::uint64_t height)>;

// The first image (or animation frame) of PNG, JPEG, TIFF, WebP, GIF, HEIC/HEIF or BMP bytes, told
// apart by their content, not their name. Colour profiles and orientation tags are not applied.
// The size is read from the header and checked (maxPixels, then check) before any library allocates
// the picture's canvas, and so is whether the file holds data enough for that size. A GIF is read at the
// size of its logical screen, its first image placed at its offset. Throws CAMError tooLargeMessage above
// maxPixels, the check's message, tooLittleDataMessage, damagedMessage for pixel data that a decoder
// finds damaged or complains about, bmpCompressionMessage, and unreadableMessage for bytes that are no
// picture of a known format or whose header does not read.
Image decode(std::string_view bytes, const SizeCheck& check = {});

}  // namespace ImageDecoder

}  // namespace qv
