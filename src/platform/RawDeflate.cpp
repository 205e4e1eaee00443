// Raw DEFLATE streams through zlib.
#include "platform/RawDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace qv::RawDeflate {

namespace {

constexpr int kRawWindowBits = -15;  // negative: raw stream without header and trailer
constexpr size_t kChunk = 1 << 20;

}  // namespace

// The fastest level: a 40 MB model is stored in a fraction of the time of the default level, at a
// little more size; every level reads back the same bytes.
std::optional<std::string> compress(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out;
    out.resize(deflateBound(&z, static_cast<uLong>(std::min<size_t>(bytes.size(), UINT_MAX))) + 64);
    size_t done = 0, written = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t inputPart = std::min<size_t>(bytes.size() - done, UINT_MAX);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + done));
        z.avail_in = static_cast<uInt>(inputPart);
        if (out.size() - written < kChunk) out.resize(out.size() + kChunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - written, UINT_MAX));
        const uInt before = z.avail_out;
        const uInt inBefore = z.avail_in;
        status = ::deflate(&z, done + inputPart == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
        written += before - z.avail_out;
        done += inBefore - z.avail_in;
        if (status == Z_BUF_ERROR) status = Z_OK;  // more output room next round
    }
    deflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::string> inflate(std::string_view stream, size_t maxBytes) {
    z_stream z{};
    if (inflateInit2(&z, kRawWindowBits) != Z_OK) return std::nullopt;
    std::string out;
    size_t done = 0, written = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t inputPart = std::min<size_t>(stream.size() - done, UINT_MAX);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data() + done));
        z.avail_in = static_cast<uInt>(inputPart);
        if (out.size() == written) {
            if (written > maxBytes) break;
            // Grow up to one byte beyond the limit, so that reaching it is seen.
            const size_t target = std::min(std::max(written * 2, std::max(stream.size() * 3, kChunk)), maxBytes + 1);
            if (target <= written) break;
            out.resize(target);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - written, UINT_MAX));
        const uInt before = z.avail_out;
        const uInt inBefore = z.avail_in;
        status = ::inflate(&z, Z_NO_FLUSH);
        written += before - z.avail_out;
        done += inBefore - z.avail_in;
        if (status == Z_BUF_ERROR && z.avail_out == 0) status = Z_OK;  // needs more room
        if (status == Z_OK && inBefore == z.avail_in && before == z.avail_out) break;  // no progress: truncated
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || written > maxBytes || done != stream.size()) return std::nullopt;
    out.resize(written);
    return out;
}

}  // namespace qv::RawDeflate
