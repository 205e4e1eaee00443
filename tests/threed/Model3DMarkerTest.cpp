// The marker field coding: escaping, decoding and FNV-1a.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "threed/Model3DMarker.h"

namespace qv {
namespace {

TEST(Model3DMarker, EscapeKeepsOnlyAsciiLettersAndDigits) {
    EXPECT_EQ(Model3DMarker::esc("x;y=z"), "x%3By%3Dz");
    EXPECT_EQ(Model3DMarker::esc("Składanka -- 1"), "Sk%C5%82adanka%20%2D%2D%201");
    EXPECT_EQ(Model3DMarker::esc(""), "");
}

TEST(Model3DMarker, FieldsDecodeLikeEveryReader) {
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(Model3DMarker::fields("id=3;;ids=12,13;name=Logo%201;"),
              (Map{{"id", "3"}, {"ids", "12,13"}, {"name", "Logo 1"}}));
    EXPECT_EQ(Model3DMarker::fields("a=1;noequals;a=2;=x;b=p=q+r"), (Map{{"a", "2"}, {"", "x"}, {"b", "p=q+r"}}));
    // A malformed escape or bytes that are not UTF-8 give an empty value.
    EXPECT_EQ(Model3DMarker::fields("a=%4;b=%zz1;c=%FF;d=%c5%82"), (Map{{"a", ""}, {"b", ""}, {"c", ""}, {"d", "ł"}}));
    const std::string name = "Kieszeń -- bateria;1=2%";
    EXPECT_EQ(Model3DMarker::fields("name=" + Model3DMarker::esc(name)).at("name"), name);
}

TEST(Model3DMarker, Fnv1a64) {
    EXPECT_EQ(Model3DMarker::fnv(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Model3DMarker::fnv("a"), 0xaf63dc4c8601ec8cull);
}

}  // namespace
}  // namespace qv
