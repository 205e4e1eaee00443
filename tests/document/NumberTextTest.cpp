// Document, G-code and drawing number texts, and the readers of typed and stored numbers.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "document/NcNumber.h"
#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "platform/Loc.h"
#include "TestSupport.h"

using namespace qv;

namespace {

// One value with its expected text in three notations. The document form keeps ten significant
// digits and may use an exponent, the G-code form has at most seven decimals and no exponent, and
// the drawing form has a decimal comma.
struct NumberCase {
    double value;
    const char* document;  // number()
    const char* gcode;     // ncNumber()
    const char* drawing;   // drawingNumber(value, 3)
};

// The rows sit where the notations part: 12345678901 needs an exponent at ten significant digits
// but is written out for G-code, and 2.5e-7 is "0.0000002" in G-code but "0" in a drawing. Values
// that round to zero must also lose their minus sign, so -0.0004 is "0" in a drawing and never
// "-0".
const NumberCase kCases[] = {
    {0.1, "0.1", "0.1", "0,1"},
    {1.0 / 3.0, "0.3333333333", "0.3333333", "0,333"},
    {1234567.891, "1234567.891", "1234567.891", "1234567,891"},
    {12345678901.0, "1.23456789e+10", "12345678901", "12345678901"},
    {2.5e-7, "2.5e-07", "0.0000002", "0"},
    {-3, "-3", "-3", "-3"},
    {1e-11, "0", "0", "0"},
    {-0.0, "0", "0", "0"},
    {0.1 + 0.2, "0.3", "0.3", "0,3"},
    {-0.00000001, "-1e-08", "0", "0"},
    {-0.5, "-0.5", "-0.5", "-0,5"},
    {100, "100", "100", "100"},
    {123.45678912, "123.4567891", "123.4567891", "123,457"},
    {1.23456789, "1.23456789", "1.2345679", "1,235"},
    {12345678.9, "12345678.9", "12345678.9", "12345678,9"},
    {12.5, "12.5", "12.5", "12,5"},
    {0.12345, "0.12345", "0.12345", "0,123"},
    {-0.0004, "-0.0004", "-0.0004", "0"},
};

// Shared by the plain test and the Polish locale test, so one table has to hold under both.
void expectAllTexts() {
    for (const auto& c : kCases) {
        // Adds the document text of the row to a failure, since the loop would otherwise not tell
        // which row broke.
        SCOPED_TRACE(c.document);
        EXPECT_EQ(number(c.value), c.document);
        EXPECT_EQ(ncNumber(c.value), c.gcode);
        // Passes no number of decimals, so the drawing column also pins the default of three.
        EXPECT_EQ(drawingNumber(c.value), c.drawing);
    }
}

}  // namespace

TEST(NumberText, WritesDocumentGcodeAndDrawingTexts) { expectAllTexts(); }

// Qt later sets the process locale from the user's; Polish writes decimal commas in printf.
// Integers have a quick way to their digits; every precision must still give the general form's text.
TEST(NumberText, GeneralFormOfIntegersAtEveryPrecision) {
    // Picked for the edges of a digit shortcut: both zeros, negatives, trailing zeros that must be
    // dropped, the step from ten to eleven digits, and values beyond 2^53, where neighbouring
    // doubles lie more than 1 apart. 99999999999999984 is the double just below 1e17.
    const double values[] = {0, -0.0, 1, -7, 9, 10, 99, 100, 12345, -99999, 1e6, 123456789, 9999999999.0,
                             1e10, 12345678901.0, -1e15, 99999999999999984.0, 1e17, 4503599627370497.0};
    for (const double value : values) {
        // A precision below the digit count forces rounding and an exponent: 12345 at precision 3
        // is "1.23e+04". Seventeen digits are enough to tell any two doubles apart.
        for (int precision = 1; precision <= 17; ++precision) {
            char expected[64];
            // std::to_chars ignores the locale, which makes it a fit reference. It writes no
            // terminating zero, so the expected string is cut at res.ptr.
            const auto res = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::general, precision);
            EXPECT_EQ(formatGeneral(value, precision), std::string(expected, res.ptr)) << value << " at " << precision;
        }
    }
}

TEST(NumberText, TextsDoNotFollowThePolishLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    std::string saved = previous ? previous : "C";
    // A failed setlocale returns null and leaves the locale as it was, so the skip has nothing to
    // restore.
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 locale is not installed";
    expectAllTexts();
    EXPECT_DOUBLE_EQ(finiteNumber("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(finiteNumber("2,5"), 2.5);
    // The locale belongs to the whole process and would otherwise leak into later tests. The
    // EXPECT macros above do not return on failure, so this line is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, DrawingNumberDecimalsAndNonFinite) {
    EXPECT_EQ(drawingNumber(100, 0), "100");
    EXPECT_EQ(drawingNumber(2.0, 0), "2");
    // A negative number of decimals acts as 0, so 1.7 rounds to "2".
    EXPECT_EQ(drawingNumber(1.7, -5), "2");
    // Fifteen decimals are asked for and ten are written.
    EXPECT_EQ(drawingNumber(0.1234567891234, 15), "0,1234567891");
    EXPECT_EQ(drawingNumber(90, 2), "90");
    EXPECT_EQ(drawingNumber(45.678, 2), "45,68");
    // Past the digits a double holds, the shortest text that reads back, with an exponent.
    const std::pair<double, const char*> large[] = {
        {1e20, "1e20"}, {1e300, "1e300"}, {-1.5e300, "-1,5e300"}, {123456789012345678.0, "1,2345678901234568e17"},
        {99999999999999.5, "99999999999999,5"}, {1e15, "1e15"}, {std::numeric_limits<double>::max(), "1,7976931348623157e308"},
    };
    // The default three decimals do not cut these values: 99999999999999.5 is still written
    // plainly, while 1e15 already takes an exponent.
    for (const auto& [value, text] : large) EXPECT_EQ(drawingNumber(value), text) << text;
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(drawingNumber(v, 4), "?");
}

// A refused value is shown with every digit it takes to see why, never rounded onto its limit.
TEST(NumberText, ExactNumberShowsEveryDigitARefusalNeeds) {
    // Small values stay in plain decimals at 1e-9 but switch to an exponent by 1e-300. 0.1 + 0.2
    // shows its full 0.30000000000000004, where number() gives "0.3".
    const std::pair<double, const char*> cases[] = {
        {0.99999999, "0.99999999"}, {1, "1"},       {0.0029999, "0.0029999"}, {0.00299999, "0.00299999"},
        {2.00000001, "2.00000001"}, {1e-9, "0.000000001"}, {1e-300, "1e-300"}, {-1e-300, "-1e-300"},
        {1e20, "1e20"}, {1e300, "1e300"}, {-2.5e299, "-2.5e299"}, {99999999999999.5, "99999999999999.5"}, {0.1 + 0.2, "0.30000000000000004"}, {-0.0, "0"}, {100001, "100001"},
        {std::numeric_limits<double>::infinity(), "?"}, {std::nan(""), "?"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(exactNumber(value), text) << text;
    EXPECT_EQ(exactDrawingNumber(0.0029999), "0,0029999");
    EXPECT_EQ(exactDrawingNumber(-12.5), "-12,5");
    // Past a limit: the usual three decimals, unless they would read as the limit.
    EXPECT_EQ(drawingNumberPast(31.25, 30), "31,25");
    // Three decimals would give "30", the limit itself, so all digits are shown. 31.25 above
    // differs from 30 at once and keeps the usual form.
    EXPECT_EQ(drawingNumberPast(30.0004, 30), "30,0004");
    EXPECT_EQ(drawingNumberPast(0.0000015, 0), "0,0000015");
}

TEST(NumberText, FiniteNumberAcceptsCommaSignAndUnicodeBlanks) {
    EXPECT_DOUBLE_EQ(finiteNumber(" 2,5\n"), 2.5);
    EXPECT_DOUBLE_EQ(finiteNumber("+4"), 4);
    EXPECT_DOUBLE_EQ(finiteNumber("-1e3"), -1000);
    EXPECT_DOUBLE_EQ(finiteNumber("\u00a0\u20037.25\u3000"), 7.25);
}

// Covers words, non-finite names, empty text, doubled signs, two numbers in one text and 1e400,
// which is beyond the range of a double. The message must quote the input untrimmed, as the blanks
// around " 1 2 " show.
TEST(NumberText, FiniteNumberRefusesWithTheTextAsPassed) {
    for (const char* bad : {"abc", "inf", "", "nan", "1,000.5", "1e400", "--1", "+-1", " 1 2 "}) {
        try {
            finiteNumber(bad);
            // Reached when nothing was thrown; without it an accepted text would pass unnoticed.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const CAMError& e) {
            EXPECT_EQ(e.message(), std::string("Nieprawidłowa liczba: ") + bad);
        }
    }
}

// Unlike finiteNumber, these readers take neither blanks nor a decimal comma, and they answer with
// an empty optional instead of throwing.
TEST(NumberText, StrictParsingTakesNoBlanks) {
    EXPECT_EQ(parseDouble("10"), 10.0);
    EXPECT_EQ(parseDouble("-2.5e1"), -25.0);
    EXPECT_FALSE(parseDouble(" 10"));
    EXPECT_FALSE(parseDouble("10 "));
    EXPECT_FALSE(parseDouble("1,5"));
    EXPECT_FALSE(parseDouble(""));
    EXPECT_EQ(parseInteger("3"), 3);
    EXPECT_FALSE(parseInteger("3.0"));
}

TEST(NumberText, YesNoAnswersInPolishEnglishAndTheInterfaceLanguage) {
    const qv::test::TempFolder temp;
    const std::filesystem::path tables = temp.path() / "Jezyki";
    std::filesystem::create_directories(tables);
    // The table is keyed by the Polish words, so "ja" and "nein" become the German answers for
    // "tak" and "nie".
    qv::test::writeAll(tables / "de.json", R"({"tak": "ja", "nie": "nein"})");
    const struct {
        const char* text;
        // The expected answer before and after the German table is loaded. An empty optional means
        // that the text is no answer, which differs from a no.
        std::optional<bool> polish, german;
    } cases[] = {
        {"tak", true, true}, {" TAK ", true, true}, {"t", true, true}, {"Yes", true, true}, {"1", true, true},
        {"nie", false, false}, {"No", false, false}, {"0", false, false},
        {"ja", std::nullopt, true}, {"Nein", std::nullopt, false}, {"", std::nullopt, std::nullopt},
        {"może", std::nullopt, std::nullopt}, {"true", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::yesNoAnswer(c.text), c.polish) << c.text;
    qv::Loc::load("de", tables);
    // Polish and English answers must go on working in German; "ja" and "Nein" are the rows whose
    // result changes.
    for (const auto& c : cases) EXPECT_EQ(qv::yesNoAnswer(c.text), c.german) << c.text;
    // Puts the interface language back to Polish, which the message texts expected in other tests
    // depend on.
    qv::Loc::load("pl", std::nullopt);
}
