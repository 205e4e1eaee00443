// The input form: display-unit conversion of length and feed fields, answers queued on the headless form
// and its log.
#include <gtest/gtest.h>

#include "app/SessionTestSupport.h"
#include "document/DisplayUnit.h"

namespace qv::test {
namespace {

const std::vector<std::pair<std::string, std::string>> kRectangle = {
    {"X", "0"}, {"Y", "0"}, {"Szerokość", "60"}, {"Wysokość", "40"}};

TEST(SessionPrompt, QueuedAnswerInInchesIsConvertedAndLogged) {
    DisplayIn inches(DisplayUnit::inch);
    SessionFixture f;
    f.platform.form.answers.push_back(std::vector<std::string>{"0", "0", "1", "1"});
    const auto answers = f.session.prompt("Nowy prostokąt", "Narożnik i rozmiar.", kRectangle);
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<std::string>{"0", "0", "25.4", "25.4"}));
    EXPECT_TRUE(f.platform.form.answers.empty());
    EXPECT_EQ(f.platform.form.shown.size(), 1u);
    EXPECT_EQ(f.platform.form.log, std::vector<std::string>{
        "PROMPT Nowy prostokąt: X [in]=0 | Y [in]=0 | Szerokość [in]=2,3622 | Wysokość [in]=1,5748 → 0 | 0 | 1 | 1"});
}

TEST(SessionPrompt, ShownFormGetsDisplayUnitsAndAnswersInMillimetres) {
    DisplayIn inches(DisplayUnit::inch);
    SessionFixture f;
    f.platform.form.answers.push_back(std::vector<std::string>{"1", "10 mm", "2,5", "abc", "15"});
    const auto answers = f.session.prompt("Okno", "Opis",
                                          {{"Szerokość", "60"}, {"Wysokość", "40"}, {"Kąt", "2,5"},
                                           {"Głębokość [mm]", "3"}, {"Posuw [mm/min]", "381"}});
    ASSERT_EQ(f.platform.form.shown.size(), 1u);
    const FormRequest& shown = f.platform.form.shown[0];
    EXPECT_EQ(shown.title, "Okno");
    EXPECT_EQ(shown.message, "Opis");
    ASSERT_EQ(shown.fields.size(), 5u);
    EXPECT_EQ(shown.fields[0].label, "Szerokość [in]");
    EXPECT_EQ(shown.fields[0].text, "2,3622");
    EXPECT_EQ(shown.fields[2].label, "Kąt");
    EXPECT_EQ(shown.fields[3].label, "Głębokość [in]");
    EXPECT_EQ(shown.fields[4].label, "Posuw [in/min]");
    ASSERT_TRUE(answers);
    // Lengths and feeds come back in mm; a plain field and unreadable text pass unchanged.
    EXPECT_EQ(*answers, (std::vector<std::string>{"25.4", "10", "2,5", "abc", "381"}));
}

TEST(SessionPrompt, MillimetreAnswersAreNormalisedOnlyInLengthFields) {
    SessionFixture f;
    f.platform.form.answers.push_back(std::vector<std::string>{"60,0", "1,50", "7"});
    const auto answers = f.session.prompt("T", "M", {{"Szerokość", "60"}, {"Skala X", "1"}});
    ASSERT_TRUE(answers);
    // A list longer than the fields: the extra answers come back unchanged.
    EXPECT_EQ(*answers, (std::vector<std::string>{"60", "1,50", "7"}));
}

TEST(SessionPrompt, ShortAnswerListsAreCompletedWithTheDefaults) {
    DisplayIn inches(DisplayUnit::inch);
    SessionFixture f;
    f.platform.form.answers.push_back(std::vector<std::string>{"1"});
    const auto answers = f.session.prompt("Nowy prostokąt", "M", kRectangle);
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<std::string>{"25.4", "0", "60", "40"}));
    EXPECT_EQ(f.platform.form.log.back(),
              "PROMPT Nowy prostokąt: X [in]=0 | Y [in]=0 | Szerokość [in]=2,3622 | Wysokość [in]=1,5748 → 1");
}

TEST(SessionPrompt, FieldsLeftAsShownReturnTheirDefaultsUnrounded) {
    DisplayIn inches(DisplayUnit::inch);
    SessionFixture f;
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"Szerokość [mm]", "170"}, {"Wysokość [mm]", "40.123456"}, {"Skala [%]", "50"}, {"X", "0"}};
    // Answered exactly as shown, except the height, which the user retyped (the same digits with a point).
    f.platform.form.answers.push_back(std::vector<std::string>{"6,6929", "1.5797", "50", "0"});
    const auto answers = f.session.prompt("Skaluj", "M", fields);
    ASSERT_TRUE(answers);
    EXPECT_EQ((*answers)[0], "170");
    EXPECT_NE((*answers)[1], "40.123456");  // typed text is read as typed, in the display unit
    EXPECT_NEAR(std::stod((*answers)[1]), 1.5797 * 25.4, 1e-9);
    EXPECT_EQ((*answers)[2], "50");
    EXPECT_EQ((*answers)[3], "0");
}

TEST(SessionPrompt, CancelAndEmptyForms) {
    SessionFixture f;
    EXPECT_FALSE(f.session.prompt("T", "M", kRectangle));  // the headless form cancels when nothing is queued
    f.platform.form.answers.push_back(std::vector<std::string>{});
    const auto empty = f.session.prompt("T", "M", {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // The cancelled form is not logged; the empty answer is.
    EXPECT_EQ(f.platform.form.log, std::vector<std::string>{"PROMPT T:  → "});
}

}  // namespace
}  // namespace qv::test
