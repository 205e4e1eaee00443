// Base64 of byte strings: the RFC 4648 vectors and refused texts.
#include <gtest/gtest.h>

#include "platform/Base64.h"

namespace qv {
namespace {

// Known pairs are checked in both directions, and decoding must give an empty optional for text
// that is not in exact padded form.
TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00\x3f", 4), "//4APw=="}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), std::optional<std::string>(bytes)) << text;
    }
}

TEST(Base64, RefusesMalformedText) {
    // "Zh==" has the right length and padding, but 'h' sets a bit beyond the single byte it
    // encodes, where "Zg==" leaves those bits zero.
    for (const char* text : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zh==", "Zm9=", "=Zm9"})
        EXPECT_FALSE(Base64::decode(text)) << text;
}

}  // namespace
}  // namespace qv
