// Marker field coding and the FNV-1a 64 checksum.
#include "document/Model3DMarker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/LanguageScope.h"
#include "platform/Loc.h"

namespace qv {
namespace {

using Model3DMarker::esc;
using Model3DMarker::fields;
using Model3DMarker::fnv;

// Covers the text records kept in project comments: esc codes a value, fields splits a body of
// key=value pieces and decodes it, commentSafe tells whether text may stand in a comment, and fnv
// gives a checksum. Because esc leaves only ASCII letters, digits and percent codes, a value
// cannot break the separators or the comment around it. The last test covers the messages that
// refuse a bad record.
TEST(Model3DMarker, EscapesEverythingButAsciiLettersAndDigits) {
    EXPECT_EQ(esc("x;y=z"), "x%3By%3Dz");
    // Coding works on UTF-8 bytes, so one letter may give two codes: "Ł" is C5 81.
    EXPECT_EQ(esc("Łódź 2"), "%C5%81%C3%B3d%C5%BA%202");
    EXPECT_EQ(esc("Pokrętło -- ząb;1"), "Pokr%C4%99t%C5%82o%20%2D%2D%20z%C4%85b%3B1");
    EXPECT_EQ(esc("a+b%/\n"), "a%2Bb%25%2F%0A");
    EXPECT_EQ(esc(""), "");
    EXPECT_EQ(esc("x\xC5"), "");  // not UTF-8: nothing that would read back wrong
}

TEST(Model3DMarker, EscapedValuesReadBackExactly) {
    const std::string values[] = {"",       "x;y=z",          "Łódź 2",       "Pokrętło -- ząb;1", "100%",
                                  "a+b",    "--",             "line\nfeed\t", "=;=;",              "中文 😀",
                                  "ends-", std::string("\0x", 2)};
    // All values go into one body, so a separator left uncoded in one value would upset the pieces
    // after it.
    std::string body;
    for (size_t k = 0; k < std::size(values); ++k) {
        std::string coded = esc(values[k]);
        EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
                  std::string::npos)
            << coded;
        body += "k" + std::to_string(k) + "=" + coded + ";";
    }
    auto decoded = fields(body);
    ASSERT_EQ(decoded.size(), std::size(values));
    for (size_t k = 0; k < std::size(values); ++k) EXPECT_EQ(decoded["k" + std::to_string(k)], values[k]);
}

TEST(Model3DMarker, FieldsDropsBrokenPiecesAndKeepsTheLastValue) {
    using Map = std::map<std::string, std::string>;
    // Only the first "=" splits a piece, so "k=1=2" gives "1=2". Empty pieces and "bad", which has
    // no "=", are dropped, but "=v" counts with an empty key.
    EXPECT_EQ(fields("id=3;;name=a%20b;bad;=v;k=1=2"), (Map{{"id", "3"}, {"name", "a b"}, {"", "v"}, {"k", "1=2"}}));
    EXPECT_EQ(fields("a=1;a=2"), (Map{{"a", "2"}}));
    // A key given again is told, once, so that every reader refuses the record.
    EXPECT_EQ(fields("a=1;b=;a=2;b=3;a=1;c=1").repeated, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fields("a=1;b=2").repeated.empty());
    // A value that cannot be decoded becomes empty but keeps its key: no hex digits, a code cut
    // short, or bytes that are not whole UTF-8. A plus sign is not a blank, and lower-case hex is
    // read too.
    EXPECT_EQ(fields(";k=%zz;j=%4;m=%C5;p=a+b;l=%c5%82"),
              (Map{{"k", ""}, {"j", ""}, {"m", ""}, {"p", "a+b"}, {"l", "ł"}}));
    EXPECT_EQ(fields(""), Map{});
    EXPECT_EQ(fields("k%3B=x"), (Map{{"k%3B", "x"}}));  // keys stay raw
}

TEST(Model3DMarker, FnvMatchesPublishedValues) {
    // For empty input the result is the FNV-1a start value itself.
    EXPECT_EQ(fnv(""), 14695981039346656037ull);
    EXPECT_EQ(fnv("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv("foobar"), 0x85944171f73967e8ull);
    std::vector<std::uint8_t> bytes = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(fnv(bytes), 0x85944171f73967e8ull);
    // Bytes above 0x7F would give another sum if a signed char were widened with its sign. The
    // explicit length below keeps the zero byte from ending the text.
    std::vector<std::uint8_t> high = {0xFF, 0x00, 0x80};
    EXPECT_EQ(fnv(high), fnv(std::string_view("\xFF\x00\x80", 3)));
}

TEST(Model3DMarker, CommentSafeRefusesDoubleHyphensAndATrailingHyphen) {
    using Model3DMarker::commentSafe;
    EXPECT_TRUE(commentSafe("Quorvane.VCarve.v1 id=1;max=-1;name=a%2D%2D"));
    EXPECT_TRUE(commentSafe(""));
    // Single hyphens are fine. XML forbids "--" inside a comment, and a hyphen at the end would
    // join the closing mark.
    EXPECT_TRUE(commentSafe("-a-b"));
    EXPECT_FALSE(commentSafe("a--b"));
    EXPECT_FALSE(commentSafe("--"));
    EXPECT_FALSE(commentSafe("name=a-"));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A refusal of a stored record names the record by its marker and the key, keeps a reason already in
// that form as it is, and reads whole in every language: the frame, the field and the reason.
TEST(Model3DMarker, RecordRefusalsNameTheRecordAndTheKeyInEveryLanguage) {
    // The marker is passed with its trailing blank, which does not appear before the colon in the
    // message.
    const std::string range = Model3DMarker::fieldRefusal("Quorvane.VCarve.v1 ", "angle", "0", "Kąt freza V: od 10° do 170°.");
    EXPECT_EQ(range, "Zapis Quorvane.VCarve.v1: pole angle ma wartość „0” — Kąt freza V: od 10° do 170°. Popraw lub usuń "
                     "ten zapis w pliku projektu.");
    const std::string number = Model3DMarker::recordRefusal("Quorvane.Stock.v1 ", "Nieprawidłowa liczba margin: x.");
    EXPECT_EQ(number, "Zapis Quorvane.Stock.v1: Nieprawidłowa liczba margin: x. Popraw lub usuń ten zapis w pliku projektu.");
    // Wrapping a message already in this form changes nothing, so a refusal may pass through
    // several callers.
    EXPECT_EQ(Model3DMarker::recordRefusal("Quorvane.Stock.v1 ", number), number);
    EXPECT_EQ(Model3DMarker::badRecordIDMessage("Quorvane.Generator.v1 ", "id", "x1"),
              "Zapis Quorvane.Generator.v1: Nieprawidłowy numer id: „x1” (musi być liczbą całkowitą od 1). Popraw lub usuń "
              "ten zapis w pliku projektu.");
    // The messages were built in Polish above; Loc::t must take the finished text apart and
    // translate the frame and the reason inside it.
    const test::LanguageScope english("en");
    EXPECT_EQ(Loc::t(range), "Record Quorvane.VCarve.v1: field angle has the value “0” — V-bit angle: from 10° to 170°. "
                             "Correct or remove this record in the project file.");
    EXPECT_EQ(Loc::t(number),
              "Record Quorvane.Stock.v1: Invalid number margin: x. Correct or remove this record in the project file.");
}

}  // namespace
}  // namespace qv
