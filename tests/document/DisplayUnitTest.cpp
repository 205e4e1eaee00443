// Display units: typed lengths and feeds, shown values, dialog labels and the persisted choice.
#include "document/DisplayUnit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <filesystem>
#include <limits>
#include <string>

#include "TestSupport.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/Settings.h"

namespace qv {
namespace {

// Pins how lengths and feeds held in millimetres are typed, shown, read back and labelled when the
// display unit is millimetres or inches. Calls that take a unit use it directly; calls without one
// use the process-wide choice, which the tests fix for a scope with UnitOverride. A ShownValues
// object remembers what each field was shown, so within a test that uses one, the order of the
// calls is part of the case. The later tests also change the language, the settings store and the
// C locale, which are process-wide too.
constexpr DisplayUnit kMm = DisplayUnit::mm;
constexpr DisplayUnit kInch = DisplayUnit::inch;

// Sets the process-wide override for one test and restores the previous one.
class UnitOverride {
public:
    // The previous override is saved in the initialiser list, before the body replaces it, so
    // nested overrides unwind in the right order.
    explicit UnitOverride(std::optional<DisplayUnit> unit) : saved_(DisplayUnit::testOverride()) {
        DisplayUnit::setTestOverride(unit);
    }
    // Runs on every way out of the scope, including an ASSERT that returns early. The saved value
    // may be nullopt, which puts back the state without an override.
    ~UnitOverride() { DisplayUnit::setTestOverride(saved_); }

private:
    std::optional<DisplayUnit> saved_;
};

// Gives the refusal text, so a test can compare it whole. Text that is wrongly accepted yields
// "(accepted)" and shows up as a plain mismatch. Only CAMError is caught; another exception type
// would fail the test by itself.
std::string errorOf(std::string_view text, DisplayUnit unit) {
    try {
        parseLength(text, unit);
    } catch (const CAMError& e) {
        return e.message();
    }
    return "(accepted)";
}

TEST(DisplayUnitTest, TypedLengthsUseTheTypedUnitElseTheGivenOne) {
    struct Case {
        const char* text;
        DisplayUnit unit;
        double mm;
    };
    // A suffix beats the given unit: "2,5cm" with inches is 2.5 * 10 = 25 mm. Comma and point both
    // work as the decimal sign, case does not matter, and blanks, tabs and newlines around the
    // text are ignored. The double prime U+2033 and "cal" count as inches, like the plain quote.
    const Case cases[] = {
        {"1", kInch, 25.4},          {"2,5", kMm, 2.5},           {"25mm", kInch, 25},
        {"1\"", kMm, 25.4},          {"1 in", kMm, 25.4},         {"2,5cm", kInch, 25},
        {"1\u2033", kMm, 25.4},      {"2 cal", kMm, 50.8},        {"1 INCH", kMm, 25.4},
        {" \n3 MM\t", kInch, 3},     {"-0.5in", kMm, -12.7},      {"1e1 cm", kMm, 100},
    };
    for (const Case& c : cases) EXPECT_NEAR(parseLength(c.text, c.unit), c.mm, 1e-12) << c.text;
}

TEST(DisplayUnitTest, TextThatIsNoNumberIsRefusedWithTheNumberText) {
    EXPECT_EQ(errorOf("abc", kMm), "Nieprawidłowa liczba: abc");
    EXPECT_EQ(errorOf("", kInch), "Nieprawidłowa liczba: ");
    // The suffix is cut off before the number is read, and the message quotes only what is left:
    // nothing for "mm", "1,2,3" for "1,2,3 CM". The word "inf" is refused although common number
    // parsers accept it. 1e308 in fails because 1e308 * 25.4 is above the largest double, about
    // 1.8e308.
    EXPECT_EQ(errorOf("mm", kMm), "Nieprawidłowa liczba: ");
    EXPECT_EQ(errorOf("1,2,3 CM", kMm), "Nieprawidłowa liczba: 1,2,3");
    EXPECT_EQ(errorOf("inf in", kMm), "Nieprawidłowa liczba: inf");
    // A finite number whose conversion leaves the finite range is no length either.
    EXPECT_EQ(errorOf("1e308 in", kMm), "Nieprawidłowa liczba: 1e308");
    EXPECT_THROW(parseFeed("fast", kMm), CAMError);
}

TEST(DisplayUnitTest, TypedFeedsHonourTheirSuffixes) {
    // Without a suffix the given unit applies: 10 in/min * 25.4 = 254 mm/min. With one, the given
    // unit is ignored, so "300 mm/min" stays 300 and "5ipm" gives 127.
    EXPECT_NEAR(parseFeed("10", kInch), 254, 1e-9);
    EXPECT_NEAR(parseFeed("300 mm/min", kInch), 300, 1e-9);
    EXPECT_NEAR(parseFeed("5ipm", kMm), 127, 1e-9);
    EXPECT_NEAR(parseFeed("5 IN/MIN", kMm), 127, 1e-9);
    EXPECT_NEAR(parseFeed("300", kMm), 300, 1e-9);
}

TEST(DisplayUnitTest, NumbersAreShownInTheUnitWithADecimalComma) {
    // With nullopt the unit picks the number of decimals: up to three in millimetres (1.23456
    // gives "1,235"), up to four in inches. Trailing zeros are dropped, so 25.4 mm is "1" and not
    // "1,0000".
    EXPECT_EQ(lengthText(25.4, std::nullopt, kInch), "1");
    EXPECT_EQ(lengthText(3.175, std::nullopt, kInch), "0,125");
    EXPECT_EQ(lengthText(12.7, std::nullopt, kMm), "12,7");
    EXPECT_EQ(lengthText(1.23456, std::nullopt, kMm), "1,235");
    EXPECT_EQ(lengthText(1.23456, 1, kMm), "1,2");
    // A value that is not finite has no number text and is shown as a question mark.
    EXPECT_EQ(lengthText(std::numeric_limits<double>::infinity(), std::nullopt, kMm), "?");
    EXPECT_EQ(lengthLabel(25.4, kInch), "1 in");
    EXPECT_EQ(lengthLabel(12.7, kMm), "12,7 mm");
    EXPECT_EQ(feedText(254, kInch), "10");
    // Feeds round more coarsely than lengths: whole numbers in mm/min, two decimals in in/min,
    // where 100 / 25.4 = 3.937 becomes "3,94".
    EXPECT_EQ(feedText(300.4, kMm), "300");
    EXPECT_EQ(feedText(100, kInch), "3,94");
}

TEST(DisplayUnitTest, DialogLabelsFollowTheUnit) {
    struct Case {
        const char* label;
        const char* inInches;
    };
    // A bracketed unit is replaced in place. "Szerokość" names no unit but is a known length
    // label, so it gains "[in]"; "Kąt" is no length and stays as it is.
    const Case cases[] = {
        {"Odsunięcie [mm]", "Odsunięcie [in]"},
        {"Posuw roboczy [mm/min]", "Posuw roboczy [in/min]"},
        {"Szerokość", "Szerokość [in]"},
        {"Kąt", "Kąt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayUnits::label(c.label, kInch), c.inInches);
        // In millimetres the label comes back untouched: "Szerokość" gets no "[mm]" added.
        EXPECT_EQ(DisplayUnits::label(c.label, kMm), c.label);
    }
    // Here the caller states the kind, so the text need not be a known label. A label that already
    // carries its unit has it swapped, not added a second time, as "Posuw [mm/min]" shows.
    EXPECT_EQ(unitLabel("Głębokość", UnitKind::length, kInch), "Głębokość [in]");
    EXPECT_EQ(unitLabel("Posuw", UnitKind::feed, kInch), "Posuw [in/min]");
    EXPECT_EQ(unitLabel("Posuw [mm/min]", UnitKind::feed, kInch), "Posuw [in/min]");
    EXPECT_EQ(unitLabel("Obroty", UnitKind::plain, kInch), "Obroty");
    EXPECT_EQ(unitLabel("Głębokość", UnitKind::length, kMm), "Głębokość");
    // This form has its unit without brackets, just before the colon.
    EXPECT_EQ(unitColonLabel("Grubość mm:", kInch), "Grubość in:");
    EXPECT_EQ(unitColonLabel("Grubość mm:", kMm), "Grubość mm:");
}

TEST(DisplayUnitTest, FieldsAndParametersKnowTheirKind) {
    using DisplayUnits::kindOfKey;
    using DisplayUnits::kindOfLabel;
    // The last part of the path decides and a trailing slash is ignored. That is why
    // "TargetDepth/Other" is plain, while "LeadInMove/LeadInFeedrate/" is still a feed. A key that
    // is not listed is plain, so its value is never converted.
    EXPECT_EQ(kindOfKey("LeadInMove/TangentRadius"), UnitKind::length);
    EXPECT_EQ(kindOfKey("CutFeedrate"), UnitKind::feed);
    EXPECT_EQ(kindOfKey("LeadInMove/LeadInFeedrate/"), UnitKind::feed);
    EXPECT_EQ(kindOfKey("SpindleSpeed"), UnitKind::plain);
    EXPECT_EQ(kindOfKey("StepOver"), UnitKind::plain);
    EXPECT_EQ(kindOfKey("TargetDepth/Other"), UnitKind::plain);
    EXPECT_EQ(kindOfKey("geo:d"), UnitKind::length);
    EXPECT_EQ(kindOfKey("/"), UnitKind::plain);
    EXPECT_EQ(kindOfLabel("Posuw [mm/min]"), UnitKind::feed);
    // The feed unit has to be recognised before the length unit, since "mm/min" contains "mm".
    EXPECT_EQ(kindOfLabel("Posuw mm/min"), UnitKind::feed);
    EXPECT_EQ(kindOfLabel("Głębokość [mm]"), UnitKind::length);
    EXPECT_EQ(kindOfLabel("X (lewy dolny róg)"), UnitKind::length);
    EXPECT_EQ(kindOfLabel("Kąt"), UnitKind::plain);
    // The sizes pin the tables: adding or removing an entry fails here until the count is changed
    // as well.
    EXPECT_EQ(DisplayUnits::lengthLabels().size(), 15u);
    EXPECT_EQ(DisplayUnits::lengthKeys().size(), 21u);
    EXPECT_EQ(DisplayUnits::feedKeys().size(), 4u);
}

TEST(DisplayUnitTest, StoredValuesAreShownAndReadBackInTheCurrentUnit) {
    {
        UnitOverride inch(kInch);
        EXPECT_EQ(DisplayUnits::show("25.4", UnitKind::length), "1");
        // -3 / 25.4 = -0.11811, cut to four decimals. Blanks around the stored text and a decimal
        // comma in it are accepted.
        EXPECT_EQ(DisplayUnits::show(" -3 ", UnitKind::length), "-0,1181");
        EXPECT_EQ(DisplayUnits::show("12,7", UnitKind::length), "0,5");
        // Text that is no number is shown as it stands, so a bad stored value stays visible to the
        // user.
        EXPECT_EQ(DisplayUnits::show("abc", UnitKind::length), "abc");
        EXPECT_EQ(DisplayUnits::show("254", UnitKind::feed), "10");
        EXPECT_EQ(DisplayUnits::show("24000", UnitKind::plain), "24000");
        // The way back writes the stored form, with a decimal point: "25.4", where shown text
        // would have a comma.
        EXPECT_EQ(DisplayUnits::toMillimetres("1", UnitKind::length), "25.4");
        EXPECT_EQ(DisplayUnits::toMillimetres("10mm", UnitKind::length), "10");
        EXPECT_EQ(DisplayUnits::toMillimetres("12", UnitKind::feed), "304.8");
        // Unreadable text passes through unchanged here, whereas parseDisplay throws for it.
        EXPECT_EQ(DisplayUnits::toMillimetres("x", UnitKind::length), "x");
        EXPECT_EQ(DisplayUnits::toMillimetres("1", UnitKind::plain), "1");
        EXPECT_NEAR(parseDisplay("2", UnitKind::length), 50.8, 1e-12);
        EXPECT_NEAR(parseDisplay("2", UnitKind::feed), 50.8, 1e-12);
        EXPECT_NEAR(parseDisplay("2,5", UnitKind::plain), 2.5, 1e-12);
        // A plain number has no unit, so a suffix makes the text unreadable instead of converting
        // it.
        EXPECT_THROW(parseDisplay("2 in", UnitKind::plain), CAMError);
        // The draft form differs by unit: a comma in inches, a point in millimetres (see the end
        // of this test).
        EXPECT_EQ(draftNumber(12.7), "0,5");
    }
    // The block above has ended its inch override. Millimetres are set explicitly, so the result
    // does not depend on the process-wide choice.
    UnitOverride mm(kMm);
    // In millimetres the stored text is returned as it is, with its point, not rewritten with a
    // comma.
    EXPECT_EQ(DisplayUnits::show("25.4", UnitKind::length), "25.4");
    EXPECT_EQ(DisplayUnits::toMillimetres("1 in", UnitKind::length), "25.4");
    EXPECT_EQ(draftNumber(12.7), "12.7");
}

// A field still holding the text it was shown gives back the exact value; an edited one is read from
// what was typed, in the unit, once.
TEST(DisplayUnitTest, FieldsLeftAsShownGiveBackTheirExactValue) {
    // One object serves the whole test; the reads below depend on what these calls made it
    // remember for each key.
    ShownValues shown;
    // 800 / 25.4 = 31.496 is shown as "31,5", which read as a number would be 31.5 * 25.4 = 800.1.
    // This gap is why the exact value has to be remembered.
    EXPECT_EQ(shown.feed("feed", 800, kInch), "31,5");
    EXPECT_EQ(shown.feed("plunge", 200, kInch), "7,87");
    EXPECT_EQ(shown.length("clearance", 5, std::nullopt, kInch), "0,1969");
    EXPECT_EQ(shown.plain("spindle", 18000.0004), "18000");
    EXPECT_EQ(shown.plain("bad", std::numeric_limits<double>::infinity()), "?");
    struct Case {
        std::string key, text;
        UnitKind kind;
        double expected;
    };
    const std::vector<Case> cases = {
        {"feed", "31,5", UnitKind::feed, 800},
        {"plunge", "7,87", UnitKind::feed, 200},
        {"clearance", "0,1969", UnitKind::length, 5},
        {"spindle", "18000", UnitKind::plain, 18000.0004},
        {"feed", "31,50", UnitKind::feed, 800.1},  // edited, even if to the same number; the document's number
        {"clearance", "0,03937", UnitKind::length, 0.03937 * 25.4},
        {"clearance", "5mm", UnitKind::length, 5},
        {"unknown", "2", UnitKind::length, 50.8},
        {"plunge", "7,87", UnitKind::plain, 200},  // the key decides, whatever the kind
    };
    // Compared exactly and not with a tolerance, since a drift in the last digits is just what
    // must not happen.
    for (const Case& c : cases) EXPECT_EQ(shown.read(c.key, c.text, c.kind, kInch), c.expected) << c.key << " " << c.text;
    // The text matches what was shown, but "?" stood for an infinite value, so reading it must
    // throw and not return infinity.
    EXPECT_THROW((void)shown.readPlain("bad", "?"), CAMError);
    // Showing a field again replaces what it remembers.
    EXPECT_EQ(shown.feed("feed", 1200, kInch), "47,24");
    // "31,5" was the text of the earlier showing. Now that 1200 is shown, it counts as typed and
    // is converted.
    EXPECT_DOUBLE_EQ(shown.readFeed("feed", "31,5", kInch), 800.1);
    EXPECT_EQ(shown.readFeed("feed", "47,24", kInch), 1200);

    UnitOverride inch(kInch);
    // The arguments are the typed text, the shown text, the stored text and the kind. If the first
    // two match, the stored text is returned; otherwise 0,2 in becomes 0.2 * 25.4 = "5.08".
    EXPECT_EQ(DisplayUnits::storedText("0,1969", "0,1969", "5", UnitKind::length), "5");
    EXPECT_EQ(DisplayUnits::storedText("0,2", "0,1969", "5", UnitKind::length), "5.08");
    // An empty field is refused even though typed and shown text are equal.
    EXPECT_THROW((void)DisplayUnits::storedText("", "", "", UnitKind::length), CAMError);
}

// A typed field is read in the unit it was shown in, not in the one chosen since; a window that stays
// open shows its fields again in the new unit, and back, without a value drifting.
TEST(DisplayUnitTest, FieldsAreReadInTheirShownUnitAndFollowANewOne) {
    ShownValues shown;
    EXPECT_EQ(shown.length("untouched", 3.1751, std::nullopt, kMm), "3,175");
    EXPECT_EQ(shown.length("typed", 3, std::nullopt, kMm), "3");
    EXPECT_EQ(shown.length("bad", 3, std::nullopt, kMm), "3");
    EXPECT_EQ(shown.feed("feed", 800, kMm), "800");
    EXPECT_EQ(shown.plain("angle", 90.00001), "90");
    {
        UnitOverride inch(kInch);
        EXPECT_EQ(shown.readLength("typed", "8"), 8);  // shown in mm, read in mm
        // A key that was never shown has no remembered unit, so the current one applies.
        EXPECT_EQ(shown.readLength("never shown", "1"), 25.4);
    }
    struct Step {
        const char* key;
        const char* text;  // in the field before the change
        DisplayUnit to;
        const char* shownAfter;
        double read;  // the field's value afterwards, in mm
    };
    // The rows run in order on the same object, each starting from the text and unit the one
    // before left. For "typed", 8 mm is shown as "0,315" (8 / 25.4 = 0.31496) and returns as
    // exactly 8, not as 0.315 * 25.4 = 8.001.
    const Step steps[] = {
        {"untouched", "3,175", kInch, "0,125", 3.1751},
        {"untouched", "0,125", kMm, "3,175", 3.1751},
        {"typed", "8", kInch, "0,315", 8},
        {"typed", "0,315", kMm, "8", 8},
        {"typed", "0,5", kInch, "0,0197", 0.5},  // typed in mm just before the change
        {"feed", "800", kInch, "31,5", 800},
        {"feed", "31,5", kMm, "800", 800},
        {"bad", "abc", kInch, "abc", 3},        // stays; the next typed text is read in inches
        {"angle", "90", kInch, "90", 90.00001},
        {"unknown", "5", kInch, "5", 127},
    };
    for (const Step& s : steps) {
        const std::string after = shown.follow(s.key, s.text, s.to);
        EXPECT_EQ(after, s.shownAfter) << s.key << " " << s.text;
        // "abc" cannot be read as a number, so this field is checked after the loop with a new
        // typed text.
        if (std::string_view(s.key) == "bad") continue;
        const UnitKind kind = std::string_view(s.key) == "feed" ? UnitKind::feed
                              : std::string_view(s.key) == "angle" ? UnitKind::plain : UnitKind::length;
        // read is called without a unit below, so the process-wide one must match the unit just
        // switched to.
        const UnitOverride now(s.to);
        EXPECT_EQ(shown.read(s.key, after, kind), s.read) << s.key << " " << s.text;
    }
    // The override of the loop has ended; the inches come from the unit the field was last
    // switched to.
    EXPECT_EQ(shown.readLength("bad", "1"), 25.4);
}

// Point rows: the stored coordinates in mm, shown in inches with a decimal point (the comma separates
// coordinates); a coordinate left as shown keeps its stored value, a typed one is read in inches.
TEST(DisplayUnitTest, PointCoordinatesAreShownAndReadInTheUnit) {
    EXPECT_EQ(DisplayUnits::pointText("60,40,0", kMm), "60,40,0");
    EXPECT_EQ(DisplayUnits::pointText("60,40,0", kInch), "2.3622,1.5748,0");
    EXPECT_EQ(DisplayUnits::pointText("12.7,-25.4", kInch), "0.5,-1");
    // Text with parts that are no numbers, or with four coordinates, is returned unchanged.
    EXPECT_EQ(DisplayUnits::pointText("a,b", kInch), "a,b");
    EXPECT_EQ(DisplayUnits::pointText("1,2,3,4", kInch), "1,2,3,4");
    struct Case {
        const char* typed;
        DisplayUnit unit;
        std::optional<V> point;
    };
    // Each coordinate is judged by itself: in the second row x still has its shown text and stays
    // 60, while y was typed as 1 in and becomes 25.4. A missing z is 0. One unreadable or
    // overflowing coordinate refuses the whole point.
    const Case cases[] = {
        {"2.3622,1.5748,0", kInch, V(60, 40, 0)},  // 2.3622 in would be 59.99988 mm
        {"2.3622, 1 ,0", kInch, V(60, 25.4, 0)},
        {"1,1", kInch, V(25.4, 25.4, 0)},
        {"0.5,0.5,0.25", kInch, V(12.7, 12.7, 6.35)},
        {"x", kInch, std::nullopt},
        {"1e308,0", kInch, std::nullopt},
        {"60,41", kMm, V(60, 41, 0)},
    };
    for (const Case& c : cases) {
        const std::string stored = "60,40,0";
        const std::string shown = DisplayUnits::pointText(stored, c.unit);
        EXPECT_EQ(DisplayUnits::storedPoint(c.typed, shown, stored, c.unit), c.point) << c.typed;
    }
}

// Labels with a unit in inches in every language: the table's own inch form, also where a language
// writes the unit its own way ("mm :", "mm：").
TEST(DisplayUnitTest, InchLabelsInEveryLanguage) {
    struct Case {
        const char* code;
        const char* colon;
        const char* bracket;
    };
    const Case cases[] = {
        {"en", "Thickness in:", "Safe Z [in]"},
        {"fr", "Épaisseur in :", nullptr},
        {"zh", "厚度 in：", nullptr},
        {"de", "Stärke in:", nullptr},
    };
    const std::filesystem::path tables = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki";
    for (const Case& c : cases) {
        // The table must really load, or the labels below would be compared in the wrong language.
        ASSERT_GT(Loc::load(c.code, tables), 0u) << c.code;
        EXPECT_EQ(unitColonLabel("Grubość mm:", kInch), c.colon) << c.code;
        // In millimetres the Polish source text comes back untranslated, whatever the language.
        EXPECT_EQ(unitColonLabel("Grubość mm:", kMm), "Grubość mm:") << c.code;
        if (c.bracket) {
            EXPECT_EQ(DisplayUnits::label("Bezpieczne Z [mm]", kInch), c.bracket) << c.code;
        }
    }
    // The loaded language is process-wide, so Polish is put back for the tests that follow.
    Loc::load("pl", std::nullopt);
    EXPECT_EQ(unitColonLabel("Grubość mm:", kInch), "Grubość in:");
}

TEST(DisplayUnitTest, TheChoiceIsKeptInTheSettingsUnlessOverridden) {
    // Clears any override for this test; with one set, setCurrent would change the override and
    // never reach the settings.
    UnitOverride none(std::nullopt);
    // Without a store the choice lasts for the process only.
    DisplayUnit::setCurrent(kInch);
    EXPECT_EQ(DisplayUnit::current(), kInch);
    DisplayUnit::setCurrent(kMm);
    EXPECT_EQ(DisplayUnit::current(), kMm);

    const test::TempFolder folder;
    Settings settings(folder.path() / "settings.json");
    // Declared after settings and therefore destroyed before it, so DisplayUnit lets go of the
    // pointer while the store still exists, also when the test ends early.
    struct Detach {
        ~Detach() { DisplayUnit::keepIn(nullptr); }
    } detach;
    DisplayUnit::keepIn(&settings);
    DisplayUnit::setCurrent(kInch);
    EXPECT_EQ(settings.string("units.display"), "inch");
    EXPECT_EQ(DisplayUnit::current(), kInch);

    // Only the exact raw value means inches.
    settings.setValue("units.display", "Inch");
    // A value in other letter case, of another type or missing altogether falls back to
    // millimetres.
    EXPECT_EQ(DisplayUnit::current(), kMm);
    settings.setValue("units.display", 1);
    EXPECT_EQ(DisplayUnit::current(), kMm);
    settings.remove("units.display");
    EXPECT_EQ(DisplayUnit::current(), kMm);

    // While overridden, writing the unit changes the override and never the setting.
    settings.setValue("units.display", "inch");
    {
        UnitOverride mm(kMm);
        EXPECT_EQ(DisplayUnit::current(), kMm);
        DisplayUnit::setCurrent(kInch);
        EXPECT_EQ(DisplayUnit::testOverride(), kInch);
        DisplayUnit::setCurrent(kMm);
        EXPECT_EQ(DisplayUnit::current(), kMm);
        EXPECT_EQ(settings.string("units.display"), "inch");
    }
    // The override is gone, so the same call now writes to the settings again.
    DisplayUnit::setCurrent(kMm);
    EXPECT_EQ(settings.string("units.display"), "mm");
    settings.remove("units.display");

    EXPECT_EQ(DisplayUnit::fromRawValue("inch"), kInch);
    EXPECT_EQ(DisplayUnit::fromRawValue("mm"), kMm);
    // "in" is the symbol shown to the user, not the stored raw value, which is "inch".
    EXPECT_EQ(DisplayUnit::fromRawValue("in"), std::nullopt);
    EXPECT_EQ(kInch.rawValue(), "inch");
    EXPECT_EQ(kInch.symbol(), "in");
    EXPECT_EQ(kInch.feedSymbol(), "in/min");
    EXPECT_EQ(kMm.feedSymbol(), "mm/min");
}

// Qt sets the process locale from the user's; Polish prints and reads decimal commas.
TEST(DisplayUnitTest, NumberTextIsTheSameUnderThePolishLocale) {
    // Copied into a string because a later setlocale call may overwrite the text its result points
    // to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "locale pl_PL.UTF-8 is not installed";
    UnitOverride inch(kInch);
    EXPECT_EQ(DisplayUnits::toMillimetres("12", UnitKind::feed), "304.8");
    EXPECT_EQ(DisplayUnits::toMillimetres("0.5", UnitKind::length), "12.7");
    EXPECT_EQ(DisplayUnits::show("3.175", UnitKind::length), "0,125");
    EXPECT_NEAR(parseLength("2.5", kMm), 2.5, 1e-12);
    EXPECT_NEAR(parseLength("2,5", kMm), 2.5, 1e-12);
    EXPECT_EQ(lengthText(1234.5, std::nullopt, kMm), "1234,5");
    // Replaces the override set above; the destructor of inch still restores the one from before
    // the test.
    DisplayUnit::setTestOverride(kMm);
    EXPECT_EQ(draftNumber(12.7), "12.7");
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace qv
