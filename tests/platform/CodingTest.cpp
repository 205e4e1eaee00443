// Base64 text and raw DEFLATE streams.
#include <gtest/gtest.h>

#include <string>

#include "platform/Base64.h"
#include "platform/RawDeflate.h"

namespace qv {
namespace {

// Base64 is checked on known pairs and on refused texts, then raw DEFLATE on a round trip, its
// size limit and damaged streams.
TEST(Base64, EncodesAndReadsStrictly) {
    for (const auto& [bytes, text] : {std::pair<std::string, std::string>{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="},
                                      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\xFE\0", 3), "//4A"}}) {
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm9*", "Zh=="})
        EXPECT_FALSE(Base64::decode(bad)) << bad;
}

TEST(RawDeflate, RoundTripWithoutHeaderAndLimit) {
    std::string bytes;
    // The bytes repeat every 251 positions, since 7 and 251 share no factor, which gives varied
    // but compressible data.
    for (int k = 0; k < 100000; ++k) bytes += static_cast<char>(k * 7 % 251);
    const auto packed = RawDeflate::compress(bytes);
    ASSERT_TRUE(packed);
    EXPECT_NE(static_cast<unsigned char>((*packed)[0]), 0x78);  // no zlib header
    // A limit equal to the exact size is enough.
    EXPECT_EQ(RawDeflate::inflate(*packed, bytes.size()), bytes);
    EXPECT_FALSE(RawDeflate::inflate(*packed, bytes.size() - 1));       // one byte over the limit
    EXPECT_FALSE(RawDeflate::inflate(packed->substr(0, packed->size() / 2), 1 << 20));  // truncated
    EXPECT_FALSE(RawDeflate::inflate(*packed + "x", 1 << 20));          // bytes after the end
    // The low three bits of 0xFF announce a final block of the reserved type 3, which no valid
    // stream uses.
    EXPECT_FALSE(RawDeflate::inflate("\xFF\xFF\xFF", 1 << 20));
    // Empty data still packs into a stream, and it unpacks under a limit of 0.
    EXPECT_EQ(RawDeflate::inflate(*RawDeflate::compress(""), 0), "");
}

}  // namespace
}  // namespace qv
