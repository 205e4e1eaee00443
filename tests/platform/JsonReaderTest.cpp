// The JSON reader's refusal of nesting past its bound, whatever the depth.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/JsonReader.h"

namespace qv {
namespace {

// `levels` arrays, each inside the one before.
std::string nestedArrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The reader and the expected values share this one callable, so the assertions pin the byte a
// fault names and not the wording of the message.
const JsonFault kFault = invalidJsonFile("Plik");

std::string faultAt(std::size_t byte) { return kFault(byte); }

TEST(JsonReader, NestingPastTheBoundIsRefusedAtTheBracketThatOpensIt) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<std::size_t> byte;  // none when the text is read
    };
    std::string objects;
    // Each pass adds five bytes and one level; a bound of 2 would give {"a":{"a":1}} once the next
    // line closes it.
    for (std::size_t i = 0; i < maxJsonDepth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(maxJsonDepth, '}');
    // Bytes count from 1, so in plain arrays the bracket that opens level n is byte n, and the
    // first one refused is byte maxJsonDepth + 1. In "[1,," the second comma is byte 4.
    const std::vector<Case> cases = {
        {"arrays at the bound", nestedArrays(maxJsonDepth), std::nullopt},
        {"objects at the bound", objects, std::nullopt},
        {"one array more", nestedArrays(maxJsonDepth + 1), maxJsonDepth + 1},
        {"3,000,000 arrays", nestedArrays(3'000'000), maxJsonDepth + 1},
        // Two levels open before the objects, whose members open one level every five bytes from byte 7.
        {"objects past the bound", "[" + objects.substr(0, 5) + objects + "}]", 7 + 5 * (maxJsonDepth - 2)},
        {"brackets in strings", "[\"" + std::string(1000, '[') + "\\\"{{\"]", std::nullopt},
        // The first fault of the text counts, whichever kind it is.
        {"a stray comma before the nesting", "[1,," + nestedArrays(100'000) + "]", 4},
        {"a stray comma after it", nestedArrays(100'000) + ",]", maxJsonDepth + 1},
    };
    for (const Case& c : cases) {
        // A refused text leaves the lambda by exception before the round trip below; an accepted
        // one must leave the message empty.
        const std::string message = test::thrownMessage([&] {
            const nlohmann::json document = readJson(c.text, kFault);
            EXPECT_EQ(nlohmann::json::parse(document.dump()), document) << c.label;
        });
        EXPECT_EQ(message, c.byte ? faultAt(*c.byte) : "") << c.label;
    }
}

// Counts what the reader hands over.
class CountingSax final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::size_t calls = 0;

    // The count is at least 1 after the increment, so the result is true, which tells the parser
    // to go on; false would end the parse early.
    bool null() override { return ++calls > 0; }
    bool boolean(bool) override { return ++calls > 0; }
    bool number_integer(number_integer_t) override { return ++calls > 0; }
    bool number_unsigned(number_unsigned_t) override { return ++calls > 0; }
    bool number_float(number_float_t, const string_t&) override { return ++calls > 0; }
    bool string(string_t&) override { return ++calls > 0; }
    bool binary(binary_t&) override { return ++calls > 0; }
    bool start_object(std::size_t) override { return ++calls > 0; }
    bool key(string_t&) override { return ++calls > 0; }
    bool end_object() override { return ++calls > 0; }
    bool start_array(std::size_t) override { return ++calls > 0; }
    bool end_array() override { return ++calls > 0; }
    // Not counted, so a fault reported here leaves the number of calls as it was.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }
};

TEST(JsonReader, StreamedReadingRefusesDeepNestingBeforeTheSaxHearsOfIt) {
    CountingSax sax;
    EXPECT_TRUE(readJson(nestedArrays(maxJsonDepth), sax, kFault));
    // Each array gives one start and one end, and there is nothing inside the innermost.
    EXPECT_EQ(sax.calls, 2 * maxJsonDepth);
    CountingSax refused;
    // The object is level 1 and its prefix takes six bytes, so level 2 opens at byte 7 and level
    // maxJsonDepth + 1 at byte 6 + maxJsonDepth.
    EXPECT_EQ(test::thrownMessage([&] { readJson("{\"a\": " + nestedArrays(100'000) + "}", refused, kFault); }),
              faultAt(6 + maxJsonDepth));
    // Even the outer object and its key, well within the bound, must not have been handed over.
    EXPECT_EQ(refused.calls, 0u);
}

}  // namespace
}  // namespace qv
