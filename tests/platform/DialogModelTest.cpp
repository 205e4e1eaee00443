// The dialog pattern on a sample model: fields as text, enabling, checks and apply, and the headless
// dialogs that answer from a queue.
#include <gtest/gtest.h>

#include "platform/SampleDialogModel.h"
#include "platform/headless/HeadlessDialogs.h"

namespace qv::test {
namespace {

TEST(DialogModel, FieldsReadAndSetAsText) {
    HoleRowModel model;
    EXPECT_EQ(fieldTexts(model), (std::vector<std::pair<std::string, std::string>>{{"count", "4"},
                                                                                  {"diameter", "6"},
                                                                                  {"layout", "W linii"},
                                                                                  {"radius", "20"},
                                                                                  {"chamfer", "nie"},
                                                                                  {"extra", "0\t0"}}));
    // The radius is enabled only round a circle, as in the dialog.
    EXPECT_FALSE(model.enabled("radius"));
    // The layout goes first because a disabled field refuses text: setting the radius before this
    // line would throw, as the first refused case below shows.
    setFieldText(model, "layout", "Na okręgu");
    EXPECT_TRUE(model.enabled("radius"));
    // Numbers are typed with a decimal comma, so "12,5" comes out of apply() as 12.5.
    setFieldText(model, "radius", "12,5");
    setFieldText(model, "chamfer", "tak");
    // A newline parts the rows and a tab the cells, so this text gives the two rows {1, 2} and
    // {-3, 4.5}.
    setFieldText(model, "extra", "1\t2\n-3\t4,5");
    const HoleRow row = model.apply();
    EXPECT_TRUE(row.onCircle);
    EXPECT_EQ(row.radius, 12.5);
    EXPECT_TRUE(row.chamfer);
    EXPECT_EQ(row.extra, (std::vector<std::pair<double, double>>{{1, 2}, {-3, 4.5}}));

    struct Case {
        const char* key;
        const char* text;
        const char* message;
    };
    // A fresh model still has its holes in a line, which keeps the radius disabled for the first
    // case.
    HoleRowModel line;
    const Case refused[] = {
        {"radius", "5", "Pole „radius” jest nieaktywne."},
        {"layout", "Spirala", "Pole „layout” nie ma wartości „Spirala”."},
        {"chamfer", "1", "Pole „chamfer” przyjmuje „tak” albo „nie”."},
        {"extra", "1\t2\t3", "Wiersz tabeli „extra” ma 3 komórki zamiast 2."},
        {"depth", "3", "Nieznane pole „depth”."},
    };
    for (const Case& c : refused) {
        // All the cases share one model, so a refused edit has to leave every field as it was, not
        // just the one it names.
        const auto before = fieldTexts(line);
        try {
            setFieldText(line, c.key, c.text);
            // Reached only when setFieldText returns without throwing; the failure is recorded and
            // the loop goes on to the other cases.
            ADD_FAILURE() << c.key;
        } catch (const CAMError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(fieldTexts(line), before) << c.key;
    }
    // Empty text means a table without rows. Read as one row with an empty cell, it would break
    // the rule of two cells a row.
    setFieldText(line, "extra", "");
    EXPECT_TRUE(line.extra.rows.empty());
}

TEST(DialogModel, ApplyThrowsThePolishMessage) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> edits;
        std::string message;
    };
    // Two cases sit right on a limit: 101 is one above the largest count, and radius 3 equals the
    // hole's own radius, since the default diameter is 6 and 6 / 2 = 3.
    const std::vector<Case> cases = {
        {{{"count", "2,5"}}, "Liczba otworów: liczba całkowita od 1 do 100."},
        {{{"count", "101"}}, "Liczba otworów: liczba całkowita od 1 do 100."},
        {{{"diameter", "0"}}, "Średnica otworu musi być większa od zera."},
        {{{"diameter", "abc"}}, "Nieprawidłowa liczba: abc"},
        {{{"layout", "Na okręgu"}, {"radius", "3"}}, "Promień okręgu musi być większy od promienia otworu."},
    };
    for (const Case& c : cases) {
        HoleRowModel model;
        // The edits stay outside the try block: setFieldText must accept these texts, and only
        // apply() finds them wrong. Their order counts too, as the layout has to enable the radius
        // first.
        for (const auto& [key, text] : c.edits) setFieldText(model, key, text);
        try {
            model.apply();
            ADD_FAILURE() << c.message;
        } catch (const CAMError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // A radius left invalid does not matter on a line, where it is disabled.
    HoleRowModel line;
    // Written straight into the member, since setFieldText would refuse a disabled field.
    line.radius = "x";
    EXPECT_FALSE(line.apply().onCircle);
}

TEST(HeadlessModelDialogs, AnswersFromTheQueueUntilTheCheckPasses) {
    HeadlessModelDialogs dialogs;
    // Refused first, as the dialog would keep it open; the next answer corrects it.
    dialogs.answers = {ModelDialogAnswer{{"count", "0"}}, ModelDialogAnswer{{"count", "3"}, {"chamfer", "tak"}},
                       std::nullopt};
    // One call uses up two answers: count 0 fails the check and goes to the refusals, then count 3
    // passes and ends the dialog.
    const std::optional<HoleRowModel> edited = ask(dialogs, HoleRowModel());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->apply().count, 3);
    EXPECT_TRUE(edited->chamfer);
    EXPECT_EQ(dialogs.refusals, std::vector<std::string>{"Liczba otworów: liczba całkowita od 1 do 100."});
    // A queued none cancels, and so does an empty queue.
    EXPECT_FALSE(ask(dialogs, HoleRowModel()));
    // The call before took the queued none, so this one meets an empty queue.
    EXPECT_FALSE(ask(dialogs, HoleRowModel()));
    // Three calls give three titles: the refused answer does not show the dialog anew, though it
    // does add its own line to the log, which therefore has four.
    EXPECT_EQ(dialogs.shown, std::vector<std::string>(3, "Rząd otworów"));
    EXPECT_EQ(dialogs.log, (std::vector<std::string>{
                               "DIALOG Rząd otworów: Liczba otworów: liczba całkowita od 1 do 100.",
                               "DIALOG Rząd otworów: count=3 | diameter=6 | layout=W linii | radius=20 | "
                               "chamfer=tak | extra=0\t0",
                               "DIALOG Rząd otworów: anulowano",
                               "DIALOG Rząd otworów: anulowano",
                           }));
}

}  // namespace
}  // namespace qv::test
