// The extrusion form: starting values from the selection, the stock and the remembered tool; reading the
// answers in order; the end mills it offers.
#include "threed/ExtrudeForm.h"

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/CAMError.h"
#include "platform/Settings.h"
#include "threed/ExtrudeTestSupport.h"
#include "tools/ToolLibrary.h"

namespace qv {
namespace {

using test::sampleTool;

// Passes only when check() throws a CAMError with exactly this text. ADD_FAILURE covers the form
// that is accepted, which would otherwise leave the test green. Any other exception type is not
// caught here and fails the calling test.
void expectFormRefusal(const ExtrudeForm& form, const std::string& message) {
    try {
        form.check();
        ADD_FAILURE() << "accepted, expected: " << message;
    } catch (const CAMError& error) {
        EXPECT_EQ(error.message(), message);
    }
}

TEST(ExtrudeForm, StartsFromTheSelectionTheStockAndTheUnit) {
    struct Case {
        std::vector<std::string> kinds;
        double thickness;
        DisplayUnit unit;
        std::string kind, depth, stock;
    };
    // The starting depth is 3 mm, held to the stock when that is thinner: 10 gives 3, while 2
    // gives 2. In inches the same 3 mm reads 3 / 25.4 = 0,1181 and a 25.4 mm stock reads 1. A lone
    // circle starts as a through hole; two circles start as a pocket, like a polyline.
    const Case cases[] = {
        {{"circle"}, 10, DisplayUnit::mm, "Otwór przelotowy", "3", "10"},
        {{"circle"}, 2, DisplayUnit::mm, "Otwór przelotowy", "2", "2"},
        {{"polyline"}, 10, DisplayUnit::mm, "Wycięcie (kieszeń)", "3", "10"},
        {{"circle", "circle"}, 6.5, DisplayUnit::mm, "Wycięcie (kieszeń)", "3", "6,5"},
        {{"circle"}, 25.4, DisplayUnit::inch, "Otwór przelotowy", "0,1181", "1"},
    };
    // The title counts the contours in Polish grammar.
    const std::map<size_t, const char*> contours = {{1, "1 kontur"}, {2, "2 kontury"}, {3, "3 kontury"}, {5, "5 konturów"}};
    for (const Case& c : cases) {
        const ExtrudeForm form(c.kinds, c.thickness, endMills(ToolLibrary::defaults()), std::nullopt, c.unit);
        SCOPED_TRACE(c.kind + " " + c.stock);
        EXPECT_EQ(form.kind.chosen(), c.kind);
        EXPECT_EQ(form.depth, c.depth);
        EXPECT_EQ(form.thickness, c.stock);
        EXPECT_TRUE(form.name.empty());
        EXPECT_TRUE(form.createOperation);
        // at() throws for a count the map lacks, so a new case with four contours needs its own
        // entry there.
        EXPECT_EQ(form.title(), "Wyciągnięcie 2.5D: " + std::string(contours.at(c.kinds.size())));
    }
    EXPECT_NE(ExtrudeForm::informative().find("przez całą grubość + 0,2 mm. Wyspa:"), std::string::npos);
}

TEST(ExtrudeForm, OffersTheFlatEndMillsAndPicksTheRememberedOne) {
    const std::vector<ToolEntry> mills = endMills(ToolLibrary::defaults());
    // Stops the test here if the list is too short, because mills[0] and mills[1] are read below.
    ASSERT_GE(mills.size(), 2u);
    for (const ToolEntry& mill : mills) EXPECT_EQ(mill.profile, "EndMill");
    EXPECT_EQ(mills[0].number, 1);
    EXPECT_EQ(mills[1].number, 2);
    // Tool 8 is a ball mill, so filtering a list that holds nothing else leaves it empty.
    EXPECT_TRUE(endMills(std::vector<ToolEntry>{sampleTool(8)}).empty());

    // The remembered value is a tool number, not a position: 2 picks mills[1]. Number 99 matches
    // no entry, and the choice falls back to the first one.
    const ExtrudeForm remembered({"circle"}, 10, mills, 2, DisplayUnit::mm);
    EXPECT_EQ(remembered.tool.chosen(), mills[1].label());
    EXPECT_EQ(remembered.tool.options.size(), mills.size());
    const ExtrudeForm unknown({"circle"}, 10, mills, 99, DisplayUnit::mm);
    EXPECT_EQ(unknown.tool.index, 0);

    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    EXPECT_EQ(ExtrudeForm::storedTool(settings), std::nullopt);
    // Each setValue replaces the value under the same key. The text "2" is not converted and 2.5
    // is not rounded; both read as no remembered tool.
    settings.setValue(ExtrudeForm::toolSettingKey, "2");
    EXPECT_EQ(ExtrudeForm::storedTool(settings), std::nullopt) << "only an integer names a tool";
    settings.setValue(ExtrudeForm::toolSettingKey, 2.5);
    EXPECT_EQ(ExtrudeForm::storedTool(settings), std::nullopt);
    settings.setValue(ExtrudeForm::toolSettingKey, 7);
    EXPECT_EQ(ExtrudeForm::storedTool(settings), 7);
}

TEST(ExtrudeForm, ReadsKindDepthThicknessAndToolInThatOrder) {
    ExtrudeForm form({"polyline"}, 10, endMills(ToolLibrary::defaults()), std::nullopt, DisplayUnit::mm);
    form.name = "  \tKieszeń  ";
    form.kind.index = 3;
    form.depth = "4,5";
    // A unit typed into the field overrides the form's millimetres: 0.5 × 25.4 = 12.7. The depth
    // above has no unit and a decimal comma, so it stays 4.5 mm.
    form.thickness = "0.5 in";
    // This index is a position in the offered list, so 1 means the second mill, whose number is 2.
    form.tool.index = 1;
    ExtrudeRequest request = form.apply();
    EXPECT_EQ(request.name, "Kieszeń");
    EXPECT_EQ(request.kind, "boss");
    EXPECT_DOUBLE_EQ(request.depth, 4.5);
    EXPECT_DOUBLE_EQ(request.thickness, 12.7);
    ASSERT_TRUE(request.tool);
    EXPECT_EQ(request.tool->number, 2);

    form.name = " A\n ";
    // With no kind chosen, the request falls back to "cut". The tool index is still 1 from above,
    // yet the request carries no tool once createOperation is off.
    form.kind.index = -1;
    form.createOperation = false;
    request = form.apply();
    EXPECT_EQ(request.name, "A\n") << "line breaks are not trimmed";
    EXPECT_EQ(request.kind, "cut");
    EXPECT_FALSE(request.tool);

    // The first unreadable value is the one reported.
    form.depth = "abc";
    form.thickness = "xyz";
    expectFormRefusal(form, "Nieprawidłowa liczba: abc");
    // Only the thickness is unreadable now, so its message appears; while both were bad, the depth
    // hid it.
    form.depth = "3";
    expectFormRefusal(form, "Nieprawidłowa liczba: xyz");

    // No flat end mill: refused only when an operation is asked for.
    ExtrudeForm bare({"circle"}, 10, endMills(std::vector<ToolEntry>{sampleTool(8)}), 1, DisplayUnit::mm);
    EXPECT_TRUE(bare.tool.options.empty());
    // The remembered number 1 cannot help here, as the list it would be looked up in is empty.
    expectFormRefusal(bare, std::string(ExtrudeForm::noEndMill));
    bare.createOperation = false;
    EXPECT_NO_THROW(bare.check());
}

}  // namespace
}  // namespace qv
