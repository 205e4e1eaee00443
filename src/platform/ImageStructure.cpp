// Byte-level checks of GIF image data, TIFF strip and tile places and HEIF item places.
#include "platform/ImageStructure.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

namespace qv::ImageStructure {

namespace {

unsigned byteAt(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

// The unsigned number of `size` bytes at `at`; the caller has checked that they lie in b.
std::uint64_t number(std::string_view b, std::size_t at, std::size_t size, bool bigEndian) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < size; ++k) v = v << 8 | byteAt(b, at + (bigEndian ? k : size - 1 - k));
    return v;
}

// A half-open range of bytes of a file.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool meets(const Span& other) const { return begin < other.end && other.begin < end; }
};

// The bits of LZW codes, least significant first, over the concatenated sub-blocks.
class CodeBits {
public:
    explicit CodeBits(std::string data) : data_(std::move(data)) {}
    bool has(unsigned size) const { return at_ + size <= data_.size() * 8; }
    // A code of at most 12 bits, which spans at most three bytes.
    unsigned read(unsigned size) {
        std::uint32_t window = 0;
        const std::uint64_t first = at_ / 8;
        for (std::uint64_t k = 0; k < 3 && first + k < data_.size(); ++k)
            window |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[first + k])) << (8 * k);
        const unsigned code = window >> (at_ % 8) & ((1u << size) - 1);
        at_ += size;
        return code;
    }
    // Whether the bits from `from` on are the zero bits that fill the last byte.
    bool paddingFrom(std::uint64_t from) const {
        if (data_.size() * 8 - from >= 8) return false;
        for (std::uint64_t k = from; k < data_.size() * 8; ++k)
            if (static_cast<unsigned char>(data_[k / 8]) >> (k % 8) & 1u) return false;
        return true;
    }
    std::uint64_t position() const { return at_; }

private:
    std::string data_;
    std::uint64_t at_ = 0;
};

}  // namespace

bool gifDataHoldsMorePixels(std::string_view b, std::size_t codeSizeAt, std::uint64_t framePixels) {
    if (codeSizeAt >= b.size()) return false;
    const unsigned minSize = byteAt(b, codeSizeAt);
    if (minSize < 2 || minSize > 8) return false;
    std::string data;
    for (std::size_t at = codeSizeAt + 1; at < b.size();) {
        const std::size_t length = byteAt(b, at);
        if (length == 0) break;
        data.append(b.substr(at + 1, length));  // cut at the end of the file
        at += 1 + length;
    }
    constexpr unsigned kTable = 4096, kLongest = 12;
    const unsigned clear = 1u << minSize, end = clear + 1;
    // The length of each table entry's string; the first `clear` are single pixels.
    std::vector<std::uint32_t> length(kTable, 1);
    unsigned next = clear + 2, size = minSize + 1;
    bool first = true;  // no code since the last clear code
    unsigned previous = 0;
    std::uint64_t pixels = 0;
    CodeBits bits(std::move(data));
    while (bits.has(size)) {
        const std::uint64_t start = bits.position();
        const unsigned code = bits.read(size);
        if (code == clear) {
            next = clear + 2, size = minSize + 1, first = true;
            continue;
        }
        if (code == end) return false;
        if (pixels >= framePixels) return !bits.paddingFrom(start);
        std::uint32_t count = 0;
        if (first) {
            if (code >= clear) return false;
            count = 1;
            first = false;
        } else {
            if (code < next) count = length[code];
            else if (code == next && next < kTable) count = length[previous] + 1;
            else return false;
            if (next < kTable) length[next++] = length[previous] + 1;
            if (next == 1u << size && size < kLongest) ++size;
        }
        previous = code;
        pixels += count;
        if (pixels > framePixels) return true;
    }
    return false;
}

std::optional<std::uint64_t> tiffPieceInDirectory(std::string_view b, bool bigEndian, bool bigTiff,
                                                  std::uint64_t directory, std::span<const std::uint64_t> offsets,
                                                  std::span<const std::uint64_t> counts) {
    // Bytes per value of each field type (1 ... 18); 0 for a type without a known size.
    static constexpr std::array<std::uint64_t, 19> kTypeSize = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    const std::uint64_t countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12, inlineSize = bigTiff ? 8 : 4;
    std::vector<Span> kept = {{0, bigTiff ? 16u : 8u}};
    if (directory < b.size() && b.size() - directory >= countSize) {
        const std::uint64_t entries = number(b, directory, countSize, bigEndian);
        const std::uint64_t room = (b.size() - directory - countSize) / entrySize;
        kept.push_back({directory, directory + countSize + std::min(entries, room) * entrySize + inlineSize});
        for (std::uint64_t k = 0; k < std::min(entries, room); ++k) {
            const std::uint64_t at = directory + countSize + k * entrySize;
            const std::uint64_t type = number(b, at + 2, 2, bigEndian);
            const std::uint64_t count = number(b, at + 4, inlineSize, bigEndian);
            if (type >= kTypeSize.size() || kTypeSize[type] == 0) continue;
            if (count > std::numeric_limits<std::uint64_t>::max() / kTypeSize[type]) continue;
            const std::uint64_t bytes = count * kTypeSize[type];
            if (bytes <= inlineSize) continue;
            const std::uint64_t place = number(b, at + 4 + inlineSize, inlineSize, bigEndian);
            if (place < b.size()) kept.push_back({place, place + std::min(bytes, b.size() - place)});
        }
    }
    for (std::size_t k = 0; k < offsets.size() && k < counts.size(); ++k) {
        if (counts[k] == 0 || offsets[k] >= b.size()) continue;
        const Span piece{offsets[k], offsets[k] + std::min(counts[k], b.size() - offsets[k])};
        for (const Span& span : kept)
            if (piece.meets(span)) return offsets[k];
    }
    return std::nullopt;
}

namespace {

// A box of an ISO media file: its bytes and where its contents begin.
struct Box {
    std::string type;
    std::uint64_t begin = 0, contents = 0, end = 0;
};

// The boxes from `at` to `end`; stops at the first box that does not fit.
std::vector<Box> boxes(std::string_view b, std::uint64_t at, std::uint64_t end) {
    std::vector<Box> found;
    while (end - at >= 8) {
        std::uint64_t size = number(b, at, 4, true), header = 8;
        if (size == 1) {
            if (end - at < 16) break;
            size = number(b, at + 8, 8, true), header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || size > end - at) break;
        found.push_back({std::string(b.substr(at + 4, 4)), at, at + header, at + size});
        at += size;
    }
    return found;
}

// Reads the fields of one box in turn; `failed` once a field runs past the box.
struct FieldReader {
    std::string_view b;
    std::uint64_t at = 0, end = 0;
    bool failed = false;
    std::uint64_t take(std::uint64_t size) {
        if (failed || end - at < size) {
            failed = true;
            return 0;
        }
        const std::uint64_t v = number(b, at, size, true);
        at += size;
        return v;
    }
};

}  // namespace

std::optional<std::uint64_t> heifDataInBoxes(std::string_view b) {
    const std::vector<Box> top = boxes(b, 0, b.size());
    std::vector<Span> kept;
    const Box* meta = nullptr;
    for (const Box& box : top) {
        if (box.type == "ftyp" || box.type == "meta") kept.push_back({box.begin, box.end});
        if (box.type == "meta" && !meta) meta = &box;
    }
    if (!meta || meta->end - meta->contents < 4) return std::nullopt;
    for (const Box& box : boxes(b, meta->contents + 4, meta->end)) {  // past the version and flags
        if (box.type != "iloc") continue;
        FieldReader r{b, box.contents, box.end};
        const std::uint64_t version = r.take(1);
        r.take(3);
        const std::uint64_t sizes = r.take(1), more = r.take(1);
        const std::uint64_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
        const std::uint64_t indexSize = version == 1 || version == 2 ? more & 15 : 0;
        const std::uint64_t items = r.take(version < 2 ? 2 : 4);
        for (std::uint64_t i = 0; i < items && !r.failed; ++i) {
            r.take(version < 2 ? 2 : 4);  // the item's id
            const std::uint64_t method = version == 1 || version == 2 ? r.take(2) & 15 : 0;
            const std::uint64_t reference = r.take(2);
            const std::uint64_t base = r.take(baseSize);
            const std::uint64_t extents = r.take(2);
            for (std::uint64_t e = 0; e < extents && !r.failed; ++e) {
                r.take(indexSize);
                const std::uint64_t offset = r.take(offsetSize), length = r.take(lengthSize);
                // Only data placed by file offset in this very file has a place to check.
                if (r.failed || method != 0 || reference != 0 || offset > b.size() || base > b.size() - offset) continue;
                const std::uint64_t start = base + offset;
                const Span data{start, length == 0 || length > b.size() - start ? b.size() : start + length};
                for (const Span& span : kept)
                    if (data.meets(span)) return start;
            }
        }
    }
    return std::nullopt;
}

}  // namespace qv::ImageStructure
