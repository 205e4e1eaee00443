// Byte-level checks of picture files that the decoding libraries leave unseen: where a header points its
// data, and how many pixels the data holds, against the file's own description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv::ImageStructure {

// Whether the LZW data of a GIF image, its minimum code size at byte codeSizeAt followed by its
// sub-blocks, codes more than framePixels pixels before its end code: a data code after the frame is full
// (a clear code may stand between; a last partial byte of zero bits is padding), or a code that runs past
// it. Data that breaks the code rules, or ends before the frame is full, answers false: the decoder
// refuses it itself.
bool gifDataHoldsMorePixels(std::string_view bytes, std::size_t codeSizeAt, std::uint64_t framePixels);

// The first strip or tile (offsets[k], counts[k] bytes, cut at the end of the file) that starts or runs
// inside the TIFF file's header or inside the directory at byte `directory`: its count, its entries, its
// link to the next directory and every entry's values stored outside the entries; none when each lies
// clear of them. Returns the piece's offset.
std::optional<std::uint64_t> tiffPieceInDirectory(std::string_view bytes, bool bigEndian, bool bigTiff,
                                                  std::uint64_t directory, std::span<const std::uint64_t> offsets,
                                                  std::span<const std::uint64_t> counts);

// The first byte of an HEIF item's data (an extent of the item location box that points into this file)
// that lies inside the file's type box or its description ("meta") box, whose bytes are no picture
// data; none when every extent lies clear of them or the boxes do not read.
std::optional<std::uint64_t> heifDataInBoxes(std::string_view bytes);

}  // namespace qv::ImageStructure
