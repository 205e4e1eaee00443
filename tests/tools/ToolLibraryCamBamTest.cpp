// Reading CamBam tool library XML into tool entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "TestSupport.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"

using namespace qv;

namespace {

const char* kNoTools = "Nie znaleziono narzędzi w tym pliku (szukano elementów tool z numerem i średnicą).";

// Returns the text of the error the import throws, so an import that succeeds gives an empty
// string and fails every comparison with a message.
std::string failure(const std::string& xml) {
    return test::thrownMessage([&] { ToolLibrary::importCamBam(xml); });
}

}  // namespace

TEST(ToolLibraryCamBam, ReadsToolsByChildOrAttributeAndFillsDefaults) {
    auto tools = ToolLibrary::importCamBam(R"(<?xml version="1.0" encoding="utf-8"?>
<ToolLibrary>
  <tools>
    <tool><Index>3</Index><Name>Frez 2,5</Name><Diameter>2.5</Diameter><ToolProfile>EndMill</ToolProfile><Flutes>2</Flutes></tool>
    <tool index="9"><Name>V 60</Name><Diameter>6</Diameter><ToolProfile>VCutter</ToolProfile><VeeAngle>60</VeeAngle></tool>
    <tool><Name>bez numeru</Name><Diameter>3</Diameter></tool>
  </tools>
</ToolLibrary>)");
    // The third element has a diameter but no number, so it is left out without failing the
    // import.
    ASSERT_EQ(tools.size(), 2u);
    const ToolEntry& t3 = tools[0];
    EXPECT_EQ(t3.number, 3);
    EXPECT_EQ(t3.name, "Frez 2,5");
    EXPECT_EQ(t3.diameter, 2.5);
    EXPECT_FALSE(t3.vAngle);
    // The file gives no feeds, speed or step-over for this tool, so these four are the importer's
    // own defaults.
    EXPECT_EQ(t3.feed, 300);
    EXPECT_EQ(t3.plunge, 100);
    EXPECT_EQ(t3.spindle, 24000);
    EXPECT_EQ(t3.stepOver, 0.4);
    // With no depth in the file, the depth per pass is a third of the diameter: 2.5 / 3 here, and
    // 6 / 3 = 2 for tool 9 below.
    EXPECT_DOUBLE_EQ(t3.depthPerPass, 2.5 / 3);
    EXPECT_EQ(t3.notes, "");
    const ToolEntry& t9 = tools[1];
    EXPECT_EQ(t9.number, 9);
    EXPECT_EQ(t9.vAngle, 60);
    EXPECT_EQ(t9.flutes, 2);
    EXPECT_EQ(t9.depthPerPass, 2);
}

TEST(ToolLibraryCamBam, NumbersProfilesDuplicatesAndNesting) {
    auto tools = ToolLibrary::importCamBam(R"(<Lib>
  <Tool Number="12.9" Diameter="3,175"><Profile>ball nose</Profile></Tool>
  <ToolInfo><ToolNumber>5</ToolNumber><ToolDiameter>2</ToolDiameter><Type>Engraver</Type><Name>first</Name>
    <tooldefinition id="7" diameter="0.3"><Comment>nested</Comment></tooldefinition>
  </ToolInfo>
  <tool><Number>5</Number><Diameter>4</Diameter><Name>second</Name></tool>
  <tool><Number>6</Number><Diameter>3 mm</Diameter></tool>
  <tool><Number>8</Number><Diameter>250</Diameter></tool>
  <tool><Number>1e30</Number><Diameter>3</Diameter></tool>
  <tool><Number>4</Number><Diameter>3</Diameter><Flutes>1e30</Flutes></tool>
  <tool><Number>2</Number><Diameter>3</Diameter><CutFeedrate>inf</CutFeedrate><RPM>18000</RPM></tool>
</Lib>)");
    // Four of the nine elements remain: 12, 5, the nested 7 and 2. The second tool 5 is a
    // duplicate, "3 mm" is not a plain number, 250 is over the diameter limit, and 1e30 fits
    // neither a tool number nor a flute count.
    ASSERT_EQ(tools.size(), 4u);
    // The result is sorted by number, not by place in the file: tool 2 comes last in the XML and
    // first here.
    EXPECT_EQ(tools[0].number, 2);
    // An infinite feed does not cost the tool its place: the value is ignored and the default 300
    // is used, while the valid speed beside it is kept.
    EXPECT_EQ(tools[0].feed, 300);
    EXPECT_EQ(tools[0].spindle, 18000);
    EXPECT_EQ(tools[0].name, "Narzędzie 2");
    EXPECT_EQ(tools[1].number, 5);
    EXPECT_EQ(tools[1].name, "first");
    // The type "Engraver" is read as a V cutter, and as the file gives no angle it gets 90, since
    // a V cutter needs one.
    EXPECT_EQ(tools[1].profile, "VCutter");
    EXPECT_EQ(tools[1].vAngle, 90);
    // A tool definition nested inside another tool is read as a tool of its own, and its values do
    // not leak into the outer one.
    EXPECT_EQ(tools[2].number, 7);
    EXPECT_EQ(tools[2].name, "nested");
    EXPECT_EQ(tools[2].depthPerPass, 0.1);
    // The fraction of the number is cut off, not rounded: 12.9 becomes 12. The decimal comma in
    // the diameter is read like a point.
    EXPECT_EQ(tools[3].number, 12);
    EXPECT_EQ(tools[3].diameter, 3.175);
    EXPECT_EQ(tools[3].profile, "BallNose");
    EXPECT_FALSE(tools[3].vAngle);
    // The name the program gives a tool without one is in the interface language.
    const test::LanguageScope czech("cs");
    // The name is made up during the import, not at display, so the import has to run while the
    // Czech scope is in force.
    EXPECT_EQ(ToolLibrary::importCamBam("<Lib><tool><Number>2</Number><Diameter>3</Diameter></tool></Lib>").at(0).name,
              "Nástroj 2");
}

// The floors every operation holds its tool to: a tool below one is not taken, its neighbours are.
TEST(ToolLibraryCamBam, ToolsBelowTheCuttingFloorsAreNotTaken) {
    // Each of the first five tools breaks one floor and leaves the other values to the defaults.
    // The step-over is a fraction of the diameter, so 0.0009 × 3 = 0.0027 mm falls below the
    // smallest step of 0.003 mm, while 0.001 × 3 = 0.003 mm in tool 6 just reaches it. Tool 6 sits
    // exactly on all the floors tested here, which shows that they are inclusive.
    auto tools = ToolLibrary::importCamBam(R"(<tools>
  <tool><Index>1</Index><Diameter>3</Diameter><SpindleSpeed>0.5</SpindleSpeed></tool>
  <tool><Index>2</Index><Diameter>3</Diameter><CutFeedrate>0,0019</CutFeedrate></tool>
  <tool><Index>3</Index><Diameter>3</Diameter><PlungeFeedrate>0.001</PlungeFeedrate></tool>
  <tool><Index>4</Index><Diameter>3</Diameter><DepthIncrement>0.0029</DepthIncrement></tool>
  <tool><Index>5</Index><Diameter>3</Diameter><StepOver>0.0009</StepOver></tool>
  <tool><Index>6</Index><Diameter>3</Diameter><SpindleSpeed>1</SpindleSpeed><DepthIncrement>0.003</DepthIncrement>
    <StepOver>0.001</StepOver><CutFeedrate>0.002</CutFeedrate><PlungeFeedrate>0.002</PlungeFeedrate></tool>
</tools>)");
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].number, 6);
}

TEST(ToolLibraryCamBam, LongTextsKeepTheirValue) {
    // Texts longer than a short string's inline buffer, as CamBam writes them.
    auto tools = ToolLibrary::importCamBam(
        "<tools><tool><Index>4</Index><Name>  Frez palcowy 3,175 mm\n</Name><Diameter>3.1750000000000000</Diameter>"
        "<Flutes>\n      3.00000000000000000  </Flutes></tool></tools>");
    ASSERT_EQ(tools.size(), 1u);
    // Blanks and line breaks around a text are trimmed, for names as well as for numbers; those
    // inside the name stay.
    EXPECT_EQ(tools[0].name, "Frez palcowy 3,175 mm");
    EXPECT_EQ(tools[0].diameter, 3.175);
    EXPECT_EQ(tools[0].flutes, 3);
}

TEST(ToolLibraryCamBam, RefusesFilesWithoutTools) {
    EXPECT_EQ(failure("<x/>"), kNoTools);
    // A file whose only tool is unusable gets the same message as one without any tool element.
    EXPECT_EQ(failure("<tools><tool><Diameter>3</Diameter></tool></tools>"), kNoTools);
    EXPECT_EQ(failure("  \n"), "Pusty plik.");
    // The entity would expand to a valid number 1, so the refusal comes from the DTD itself and
    // not from a missing number.
    EXPECT_EQ(failure("<!DOCTYPE x [<!ENTITY e \"1\">]><tool Number=\"&e;\" Diameter=\"3\"/>"),
              "Dokumenty z DTD lub encjami zewnętrznymi nie są obsługiwane.");
    // The content is nothing but blanks, which alone would give the empty-file message, so this
    // also fixes that the size is checked first.
    EXPECT_EQ(failure(std::string(ToolLibrary::maxFileBytes + 1, ' ')),
              "Plik biblioteki narzędzi CamBam jest zbyt duży (maks. 10 MB).");
    EXPECT_NE(failure("<tool>").find("Błąd XML"), std::string::npos);
    // The nesting starts on the second line, and the reader gives up at its limit of 256 levels
    // instead of following all 100,000.
    EXPECT_EQ(failure("<tools>\n<tool Number=\"1\" Diameter=\"3\">" + test::nestedElements(100'000) + "</tool></tools>"),
              "Błąd XML w wierszu 2: elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 256).");
}

// Every tool element the reader leaves out is named by its line with the reason, whole in every language;
// the first tool of a number is the one taken.
TEST(ToolLibraryCamBam, ToolsLeftOutAreNamedByLineAndReason) {
    std::vector<std::string> skipped;
    const std::vector<ToolEntry> tools = ToolLibrary::importCamBam(R"(<tools>
  <tool><Index>1</Index><Diameter>3</Diameter></tool>
  <tool><Index>2</Index></tool>
  <tool><Diameter>3</Diameter></tool>
  <tool><Index>1e30</Index><Diameter>3</Diameter></tool>
  <tool><Index>5</Index><Diameter>3</Diameter><Flutes>1e30</Flutes></tool>
  <tool><Index>6</Index><Diameter>0.0001</Diameter><Name>Mały</Name></tool>
  <tool><Index>1</Index><Diameter>6</Diameter></tool>
  <tool><Index>7</Index><Diameter>3</Diameter><VeeAngle>45</VeeAngle></tool>
</tools>)",
                                                                   &skipped);
    // Only tools 1 and 7 are taken. Tool 7 gives an angle without a profile, which neither
    // excludes it nor adds a line to the skipped list.
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].diameter, 3);
    EXPECT_EQ(tools[1].number, 7);
    const std::vector<std::string> expected = {
        "Wiersz 3 pliku: brak średnicy większej od 0.",
        "Wiersz 4 pliku: brak numeru narzędzia.",
        "Wiersz 5 pliku: numer narzędzia 1e30 poza zakresem.",
        "Wiersz 6 pliku: liczba ostrzy 1e30 poza zakresem.",
        "Wiersz 7 pliku: Średnica T6 „Mały”: 0,0001 mm — dozwolone od 0,003 do mniej niż 200 mm.",
        "Wiersz 8 pliku: numer T1 ma już narzędzie z wiersza 2.",
    };
    EXPECT_EQ(skipped, expected);
    const test::LanguageScope english("en");
    // The skipped lines were composed in Polish and are translated only for display. Looking for
    // "narzędzi" as well as the prefix catches a line whose beginning is translated but whose
    // reason is not.
    for (const std::string& line : skipped) {
        const std::string shown = Loc::t(line);
        EXPECT_EQ(shown.find("Wiersz"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("narzędzi"), std::string::npos) << shown;
    }
}
