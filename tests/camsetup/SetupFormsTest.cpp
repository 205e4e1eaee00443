// The models of the machining setup dialogs: the new-operation form, holding tabs, the text dialog's font
// choice, the library tool choice and the V-carve form.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "platform/LanguageScope.h"
#include "cam/Mach3.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/FontFamilies.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/SetupForms.h"
#include "camsetup/VCarveForm.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMCancellation.h"
#include "platform/DialogModel.h"
#include "platform/Settings.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// The form's message for the entries, or "" when they pass.
std::string setupFormRefusal(CAMSetupForm form, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Order matters, because a pick rewrites other fields: a tool replaces the tool data, and
    // another kind changes which fields apply. The form arrives by value, so the edits stay in
    // this copy.
    for (const auto& [key, text] : entries) setFieldText(form, key, text);
    return thrownMessage([&] { form.check(); });
}

// Looks the label up by tool number, so the tests pick an entry by the very text the form lists
// and do not repeat the library's names.
std::string libraryLabel(std::int64_t number) {
    for (const ToolEntry& tool : ToolLibrary::defaults())
        if (tool.number == number) return tool.label();
    return "";
}

}  // namespace

TEST(CAMSetupForm, DefaultsInTheDisplayUnitAndTheEntryType) {
    // The unit is in force for forms built while it stands. The inch scope further down is opened
    // inside this one and takes over for the form made after it.
    const DisplayIn millimetres(DisplayUnit::mm);
    const CAMSetupForm profile(0, ToolLibrary::defaults());
    EXPECT_EQ(profile.title(), "Nowa operacja: Profil konturu");
    EXPECT_EQ(std::vector<std::string>(profile.numbers.begin(), profile.numbers.begin() + 3),
              (std::vector<std::string>{"-3", "1", "3"}));
    const CAMSetupForm engrave(7, {});  // above the list: the last kind
    EXPECT_EQ(engrave.title(), "Nowa operacja: Grawerowanie po linii");
    // With an empty library the typed engraving diameter of 0,2 stands. With the default library
    // the chosen cutter's 3 takes its place, as the next test shows.
    EXPECT_EQ(std::vector<std::string>(engrave.numbers.begin(), engrave.numbers.begin() + 3),
              (std::vector<std::string>{"-0,3", "0,3", "0,2"}));
    // An index below the list falls back to the first kind, as one above it falls back to the
    // last.
    EXPECT_EQ(CAMSetupForm(-2, {}).kind.index, 0);

    const DisplayIn inches(DisplayUnit::inch);
    CAMSetupForm form(0, {});
    // The 3 mm default depth is converted and shown with four decimals: -3 / 25.4 = -0.11811, so
    // "-0,1181".
    EXPECT_EQ(form.numbers[0], "-0,1181");
    // The value of this lead is an angle, so it stays 10 in either unit.
    EXPECT_EQ(form.leadValue, "10");
    setFieldText(form, "lead", "Styczne (łuk)");
    // Choosing the tangent lead replaces the angle by a default radius, which is a length and is
    // converted: 2 / 25.4 = 0.0787.
    EXPECT_EQ(form.leadValue, "0,0787");
    // A pocket takes no tangent entry: the ramp is chosen and the radius text stays, read as an angle.
    setFieldText(form, "kind", "Kieszeń z wyspami");
    EXPECT_EQ(form.lead.chosen(), "Rampa / spirala");
    EXPECT_EQ(form.leadValue, "0,0787");
    EXPECT_FALSE(form.enabled("side"));
    EXPECT_TRUE(form.enabled("finish"));
}

// The form opens on the library's default cutter (the 3 mm end mill, T1 of the samples), so that what is
// accepted unchanged agrees with the library; without such a mill the typed defaults stand under a number
// that names no library tool.
TEST(CAMSetupForm, OpensOnTheLibrarysDefaultCutter) {
    const DisplayIn millimetres(DisplayUnit::mm);
    const CAMSetupForm profile(0, ToolLibrary::defaults());
    EXPECT_EQ(profile.tool.chosen(), libraryLabel(1));
    // Index 0 is the depth, 2 the diameter, 6 the clearance and 7 the tool number. The 600 and 150
    // come from the library tool; the typed defaults would be 300 and 100, as in the case without
    // a fitting mill below.
    EXPECT_EQ(std::vector<std::string>(profile.numbers.begin(), profile.numbers.end()),
              (std::vector<std::string>{"-3", "1", "3", "600", "150", "24000", "5", "1"}));
    const CAMSettings settings = profile.apply().settings;
    EXPECT_EQ(settings.tool, 1);
    EXPECT_EQ(settings.diameter, 3);
    EXPECT_EQ(settings.toolProfile, "EndMill");
    // Engraving keeps its shallow cut and the chosen tool's diameter.
    const CAMSetupForm engrave(4, ToolLibrary::defaults());
    EXPECT_EQ(engrave.tool.chosen(), libraryLabel(1));
    EXPECT_EQ(std::vector<std::string>(engrave.numbers.begin(), engrave.numbers.begin() + 3),
              (std::vector<std::string>{"-0,3", "0,3", "3"}));
    EXPECT_EQ(engrave.numbers[7], "1");

    // Typed values stay when the user types them, under a number the library does not give another cutter.
    CAMSetupForm typed(0, ToolLibrary::defaults());
    // Manual entry is chosen before the values are typed, so the diameter and number below no
    // longer stand for the library's T1.
    setFieldText(typed, "tool", "— wpiszę ręcznie —");
    setFieldText(typed, "diameter", "2,5");
    setFieldText(typed, "toolNumber", "11");
    EXPECT_EQ(typed.apply().settings.diameter, 2.5);
    EXPECT_EQ(typed.apply().settings.tool, 11);

    // A library without a 3 mm end mill: typed defaults, under a number free in the library.
    const ToolEntry inch{3, "Frez 1/8", "EndMill", 3.175, std::nullopt, 1, 800, 200, 24000, 1, 0.4, ""};
    // Neither entry qualifies as the default cutter: the drill has the 3 mm diameter but the wrong
    // profile, and the end mill has the profile but measures 3.175 mm.
    const ToolEntry drill{1, "Wiertło 3", "Drill", 3, std::nullopt, 2, 300, 120, 24000, 1.5, 0.5, ""};
    const CAMSetupForm without(0, {drill, inch});
    EXPECT_EQ(without.tool.index, 0);
    // Numbers 1 and 3 are taken by the two library tools, so the form offers 2.
    EXPECT_EQ(std::vector<std::string>(without.numbers.begin(), without.numbers.end()),
              (std::vector<std::string>{"-3", "1", "3", "300", "100", "24000", "5", "2"}));
    // With only number 1 taken, 3 is free and is the number offered.
    EXPECT_EQ(CAMSetupForm(0, {drill}).numbers[7], "3");
}

TEST(CAMSetupForm, LibraryPickFillsTheToolDataOnly) {
    const DisplayIn millimetres(DisplayUnit::mm);
    CAMSetupForm form(1, ToolLibrary::defaults());
    // The depth and clearance are typed before the pick, so that a pick overwriting them would
    // show up below.
    setFieldText(form, "depth", "-7");
    setFieldText(form, "clearance", "12");
    setFieldText(form, "tool", libraryLabel(2));
    // Only -7 and 12 survive from the typing. Step, diameter, feeds, spindle and tool number are
    // those of T2.
    EXPECT_EQ(std::vector<std::string>(form.numbers.begin(), form.numbers.end()),
              (std::vector<std::string>{"-7", "2", "6", "1200", "300", "24000", "12", "2"}));
    EXPECT_EQ(form.toolProfile, "EndMill");
    // The pick itself refuses nothing, even a V cutter that does not suit this kind. That is left
    // to check(), as the next test shows with the same preset and tool.
    setFieldText(form, "tool", libraryLabel(5));
    EXPECT_EQ(form.toolProfile, "VCutter");
    // Going back to manual entry resets the profile to an end mill but clears no number.
    setFieldText(form, "tool", "— wpiszę ręcznie —");
    EXPECT_EQ(form.toolProfile, "EndMill");
    EXPECT_EQ(form.numbers[2], "6") << "typed values stay";
}

TEST(CAMSetupForm, ChecksAndTheirMessages) {
    const DisplayIn millimetres(DisplayUnit::mm);
    const std::vector<ToolEntry> tools = ToolLibrary::defaults();
    // One row: the preset chooses the kind of operation, and the entries are then set in the order
    // given on a form of its own.
    struct Case {
        int preset;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string message;  // "" when accepted
    };
    // The refusals below end in this shared sentence. Taking it from the form keeps its wording
    // out of the table.
    const std::string retry(CAMSetupForm::retry);
    // Several rows sit on a limit of the 3 mm default cutter. An allowance of 3 is refused because
    // it must stay below the diameter, while a width of 3 passes because it may equal it. T7
    // passes for preset 2 and fails for preset 0. The peck of -1 is refused even after the kind is
    // changed to a profile. The 200-letter name passes with blanks around it because they are
    // trimmed before counting.
    const std::vector<Case> cases = {
        {0, {}, ""},
        {0, {{"tool", libraryLabel(8)}}, "Frez Kulisty nie pasuje do tej obróbki. Wybierz inne narzędzie." + retry},
        {1, {{"tool", libraryLabel(5)}}, "Frez V nie pasuje do tej obróbki. Wybierz inne narzędzie." + retry},
        {2, {{"tool", libraryLabel(7)}}, ""},
        {0, {{"tool", libraryLabel(7)}}, "Wiertło nie pasuje do tej obróbki. Wybierz inne narzędzie." + retry},
        {0, {{"finish", "3"}}, "Naddatek na wykańczanie: od 0 do mniej niż średnica frezu." + retry},
        {0, {{"width", "3"}}, ""},
        {0, {{"width", "2"}}, "Szerokość cięcia: 0 albo co najmniej średnica frezu." + retry},
        {0, {{"toolNumber", "3,5"}}, thrownMessage([] {
             // The expected text comes from Mach3's own validation of a fractional tool number, so
             // this row follows that message if its wording changes.
             CAMSettings settings;
             settings.tool = 3.5;
             Mach3::validateSettings(settings);
         }) + retry},
        {2, {{"peck", "-1"}, {"kind", "Profil konturu"}}, "Odwiert nie może być ujemny." + retry},
        {0, {{"name", "  " + std::string(200, 'a') + "\n"}}, ""},
        {0, {{"name", std::string(201, 'a')}}, "Nazwa może mieć najwyżej 200 znaków." + retry},
        {0, {{"depth", "x"}}, "Nieprawidłowa liczba: x" + retry},
    };
    for (const Case& c : cases) EXPECT_EQ(setupFormRefusal(CAMSetupForm(c.preset, tools), c.entries), c.message) << c.message;
}

TEST(CAMSetupForm, ResultOfTheKind) {
    const DisplayIn millimetres(DisplayUnit::mm);
    CAMSetupForm form(0, {});
    // The tangent lead is chosen without typing a radius, so the result must carry the default of
    // 2 mm. The name has blanks and a line feed around it to show the trimming.
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"name", "  Obrys \n"}, {"side", "Wewnątrz konturu"}, {"lead", "Styczne (łuk)"}, {"tabs", "1,5"},
             {"dogbone", "Wybrania dogbone"}})
        setFieldText(form, key, text);
    // The result is taken before the kind changes, since the same form is then turned into a
    // drilling operation.
    const CAMSetupResult profile = form.apply();
    EXPECT_EQ(profile.kind, "profile");
    EXPECT_EQ(profile.method, "SpiralMill_CW");
    EXPECT_TRUE(profile.inside);
    EXPECT_EQ(profile.name, "Obrys");
    EXPECT_EQ(profile.settings.leadType, "Tangent");
    EXPECT_EQ(profile.settings.leadValue, 2);
    EXPECT_EQ(profile.settings.tabHeight, 1.5);
    EXPECT_TRUE(profile.settings.dogbone);
    // Drilling keeps the defaults of what it does not use.
    setFieldText(form, "kind", "Wiercenie (środki okręgów, odwierty)");
    // The form still holds the tabs, lead and dogbone entered for the profile. It is apply() that
    // leaves them out for drilling, so stale entries do not reach the settings.
    const CAMSetupResult drill = form.apply();
    EXPECT_EQ(drill.method, "CannedCycle");
    EXPECT_EQ(drill.settings.leadType, "None");
    EXPECT_EQ(drill.settings.tabHeight, 0);
    EXPECT_FALSE(drill.settings.dogbone);
}

TEST(HoldingTabsForm, TitleInTheInterfaceLanguage) {
    Project project = Project::blank();
    // The node belongs to the project's document, so the project must outlive it and the forms
    // that read it.
    xmlNode* bare = appendElement(project.root(), "profile");
    {
        // The inner block ends the English scope before the table below sets its own language for
        // each row.
        const test::LanguageScope english("en");
        // title() gives the Polish text and Loc::t turns it into the language in force. A count of
        // 1 with a name quotes the name instead of counting profiles.
        EXPECT_EQ(Loc::t(HoldingTabsForm(bare, "Gniazdo", 1).title()), "Holding tabs: “Gniazdo”");
    }
    // Several profiles are counted in the form the language gives the number.
    const struct {
        // The numbers 2, 5 and 22 separate the plural forms. In Polish and Ukrainian 22 takes the
        // form of 2 because of its last digit, while 5 takes another: 2 profile, 5 profili, 22
        // profile.
        const char* code;
        size_t profiles;
        const char* shown;
    } cases[] = {
        {"pl", 2, "Mostki mocujące: 2 profile"},
        {"pl", 5, "Mostki mocujące: 5 profili"},
        {"pl", 22, "Mostki mocujące: 22 profile"},
        {"en", 2, "Holding tabs: 2 profiles"},
        {"de", 5, "Haltestege: 5 Profile"},
        {"cs", 2, "Přidržovací můstky: 2 profily"},
        {"cs", 5, "Přidržovací můstky: 5 profilů"},
        {"uk", 5, "Утримувальні перемички: 5 профілів"},
        {"uk", 22, "Утримувальні перемички: 22 профілі"},
        {"it", 5, "Ponticelli di fissaggio: 5 profili"},
        {"zh", 22, "固定连接桥：22 个轮廓"},
    };
    for (const auto& c : cases) {
        const test::LanguageScope language(c.code);
        EXPECT_EQ(Loc::t(HoldingTabsForm(bare, "", c.profiles).title()), c.shown) << c.code;
    }
}

TEST(HoldingTabsForm, FieldsChecksAndStatus) {
    Project project = Project::blank();
    xmlNode* bare = appendElement(project.root(), "profile");
    // The node has no stored tabs yet, so this form shows the defaults.
    const HoldingTabsForm fresh(bare, "Obrys", 1);
    EXPECT_EQ(fresh.title(), "Mostki mocujące: „Obrys”");
    EXPECT_EQ(fresh.method.chosen(), "Automatyczne (równo na obwodzie)");
    EXPECT_EQ(fresh.style.chosen(), "Prostokątny");
    EXPECT_EQ((std::vector<std::string>{fresh.width, fresh.height, fresh.minimum, fresh.maximum, fresh.distance}),
              (std::vector<std::string>{"6", "2", "4", "8", "80"}));
    EXPECT_EQ(HoldingTabsForm(bare, "", 2).title(), "Mostki mocujące: 2 profile");

    // One message covers every range failure, while text that is no number is refused earlier with
    // a message quoting it. The highest maximum accepted is 1000.
    const std::string range = "Szerokość i wysokość > 0, liczby mostków całkowite (min ≤ maks), odstęp ≥ 0.";
    const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
        {{{"minimum", "4"}, {"maximum", "3"}}, range},
        {{{"maximum", "1001"}}, range},
        {{{"maximum", "1000"}}, ""},
        {{{"minimum", "2,5"}}, range},
        {{{"distance", "-1"}}, range},
        {{{"width", "abc"}}, "Nieprawidłowa liczba: abc"},
    };
    for (const auto& [entries, message] : cases) {
        // A new form for each case keeps one case's entries from affecting the next.
        HoldingTabsForm form(bare, "Obrys", 1);
        for (const auto& [key, text] : entries) setFieldText(form, key, text);
        EXPECT_EQ(thrownMessage([&] { form.check(); }), message);
    }
    EXPECT_EQ(HoldingTabsForm(bare, "Obrys", 1).apply().status(),
              "Mostki: 6 × 2 mm, 4–8 szt., co 80 mm. Podgląd: Generuj ścieżki (Ctrl+G) albo symulacja (Ctrl+3).");

    // Written values read back; the saved positions go only when asked.
    appendElement(bare, "Tabs");
    // The edit form is made with saved positions present in the profile, so the two writes below
    // can show when they are kept and when they are removed.
    HoldingTabsForm edit(bare, "Obrys", 1);
    setFieldText(edit, "width", "6,5");
    setFieldText(edit, "style", "Trójkątny (łagodne wejście)");
    setFieldText(edit, "method", "Brak mostków");
    HoldingTabValues values = edit.apply();
    EXPECT_EQ(values.status(), "Mostki wyłączone.");
    // The values are written with clearSaved left unset, so the saved Tabs element stays even
    // though the tabs are switched off.
    writeHoldingTabs(project, Operation(bare, nullptr), values, sampleTools());
    EXPECT_NE(child(bare, "Tabs"), nullptr);
    EXPECT_EQ(attr(child(bare, "HoldingTabs"), "state"), "Value");
    // A new form reads the XML again, so the values compared below have been through the document
    // and are not left over from the edit form.
    const HoldingTabsForm reread(bare, "Obrys", 1);
    EXPECT_EQ(reread.width, "6,5");
    EXPECT_EQ(reread.style.chosen(), "Trójkątny (łagodne wejście)");
    EXPECT_EQ(reread.method.chosen(), "Automatyczne (równo na obwodzie)") << "stored None offers automatic tabs";
    // The same values are written a second time with only this flag changed, which ties the
    // removal of Tabs to it alone.
    values.clearSaved = true;
    writeHoldingTabs(project, Operation(bare, nullptr), values, sampleTools());
    EXPECT_EQ(child(bare, "Tabs"), nullptr);
    EXPECT_EQ(text(child(bare, "HoldingTabs"), "UseLeadIns"), "False");
    // Damaging the stored text shows that opening the form does not throw: letters read as 0.
    put(child(bare, "HoldingTabs"), "Width", "abc");
    EXPECT_EQ(HoldingTabsForm(bare, "Obrys", 1).width, "0") << "a stored width made of letters";
}

TEST(TextOutlineForm, FamilyFromFontconfigAndTypedLines) {
    const DisplayIn millimetres(DisplayUnit::mm);
    // This test depends on the machine's fonts: Nimbus Sans must be installed and must be
    // fontconfig's match for Helvetica.
    const std::vector<std::string> families = installedFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    // "Helvetica" is no installed family here: fontconfig's match is preselected, not the first family.
    ASSERT_EQ(std::find(families.begin(), families.end(), "Helvetica"), families.end());
    const TextOutlineForm form(families, "Helvetica", matchedFontFamily("Helvetica"), 20);
    EXPECT_EQ(form.font.chosen(), "Nimbus Sans");
    EXPECT_NE(form.font.chosen(), families.front());
    // An installed family is found by its own name and needs no match.
    EXPECT_EQ(TextOutlineForm(families, "Nimbus Sans", std::nullopt, 20).font.chosen(), "Nimbus Sans");
    // With neither the family nor a match in the list, the first entry is chosen.
    EXPECT_EQ(TextOutlineForm(families, "Brak takiej", std::nullopt, 20).font.index, 0);
    // With no families to list, the requested name itself becomes the choice, so the field is not
    // empty.
    EXPECT_EQ(TextOutlineForm({}, "Helvetica", std::nullopt, 20).font.chosen(), "Helvetica");
    // A family the system no longer has is refused by name, never outlined in a default font.
    EXPECT_EQ(thrownMessage([] { (void)TextOutlineForm({"NoSuchFont"}, "NoSuchFont", std::nullopt, 20).apply(); }),
              "Czcionki „NoSuchFont” nie ma w systemie.");
    // The same call with an installed family passes, so the refusal above is due to the font and
    // not to another field.
    EXPECT_EQ(thrownMessage([] { (void)TextOutlineForm({"Nimbus Sans"}, "Nimbus Sans", std::nullopt, 20).apply(); }), "");

    TextOutlineForm typed(families, "Helvetica", std::nullopt, 25.4);
    EXPECT_EQ(typed.height, "25,4");
    // The literal holds a backslash and the letter n, as a user would type them in a one-line
    // field. apply() turns the pair into a line feed in text and keeps the original in typed.
    setFieldText(typed, "text", "a\\nb");
    // A unit written with the number overrides the display unit: one inch becomes 25.4 mm although
    // millimetres are shown.
    setFieldText(typed, "x", "1in");
    const TextOutlineRequest request = typed.apply();
    EXPECT_EQ(request.text, "a\nb");
    EXPECT_EQ(request.typed, "a\\nb");
    EXPECT_EQ(request.origin.x, 25.4);
}

TEST(LibraryToolChoice, PreselectsTheOperationsTool) {
    const std::vector<ToolEntry> tools = ToolLibrary::defaults();
    const LibraryToolChoice own("Obrys", "6", tools);
    EXPECT_EQ(own.title(), "Narzędzie dla „Obrys”");
    EXPECT_EQ(own.apply().number, 6);
    // The stored number is matched as text, so "6.0" does not find tool 6. Unmatched text falls
    // back to the first entry.
    for (const char* unknown : {"", "6.0", "42"}) EXPECT_EQ(LibraryToolChoice("Obrys", unknown, tools).tool.index, 0);
}

TEST(VCarveForm, ValuesToolPickAndChecks) {
    // The leading 3 marks a job already saved in the project, which gives the title its suffix and
    // offers removal. The jobs built with 0 below have neither.
    VCarveJob job{3, "Napis", {"4", "5"}, {}, true};
    job.settings.step = 0.12345;
    VCarveForm form(job, ToolLibrary::defaults());
    EXPECT_EQ(form.title(), "V-carving: 2 kontury (zapisane w projekcie)");
    EXPECT_EQ(form.numbers[0], "5");
    // The field shows four decimals, so 0.12345 appears as 0,1235.
    EXPECT_EQ(form.numbers[5], "0,1235");
    EXPECT_EQ(form.action.options.back(), "Usuń z projektu");
    EXPECT_EQ(VCarveForm({0, "N", {"1"}, {}, true}, {}).action.options.size(), 2u);
    EXPECT_EQ(VCarveForm({0, "N", {"1"}, {}, true}, {}).title(), "V-carving: 1 kontur");
    // Only V cutters are offered; the pick fills tool, angle, diameter, feeds and spindle.
    ASSERT_EQ(form.tool.options.size(), 3u);
    // The list is the manual entry followed by the two V cutters, so index 2 is the second cutter,
    // T6.
    setFieldText(form, "tool", form.tool.options[2]);
    EXPECT_EQ((std::vector<std::string>{form.numbers[0], form.numbers[1], form.numbers[2], form.numbers[6]}),
              (std::vector<std::string>{"6", "30", "3,175", "300"}));

    const std::string toolMessage = "Numer narzędzia: liczba całkowita 0–9999.";
    // A tool number may be typed with decimals if its value is whole: 5,0 passes and 5,5 does not.
    // -1 and 10000 lie just outside the range, and x already fails as a number.
    const std::vector<std::pair<std::string, std::string>> tools = {
        {"5,0", ""}, {"5,5", toolMessage}, {"-1", toolMessage}, {"10000", toolMessage}, {"x", "Nieprawidłowa liczba: x"}};
    for (const auto& [typed, message] : tools) {
        VCarveForm edit(job, {});
        setFieldText(edit, "tool", "— własne parametry —");
        setFieldText(edit, "toolNumber", typed);
        EXPECT_EQ(thrownMessage([&] { edit.check(); }), message) << typed;
    }
    VCarveForm kept(job, {});
    // A name of blanks counts as no name, so apply() keeps the one the job came with.
    setFieldText(kept, "name", "   ");
    setFieldText(kept, "toolNumber", "5,0");
    EXPECT_EQ(kept.apply().name, "Napis");
    EXPECT_EQ(kept.apply().settings.tool, 5);
    // Removing a job checks none of the values.
    setFieldText(kept, "angle", "0");
    setFieldText(kept, "action", "Usuń z projektu");
    EXPECT_NO_THROW(kept.check());
    EXPECT_EQ(kept.chosenAction(), VCarveAction::remove);
}

// The check of contours left uncut grows with the contours, so it is the form's long check, made from
// copies of the values and contours: the quick check never merges contours.
TEST(VCarveForm, ContoursLeftUncutAreTheLongChecksToRefuse) {
    // The ids match the outlines by position: "4" is the rectangle and "7" the dot, which is why
    // the refusal names #7.
    VCarveJob job{0, "Napis", {"4", "7"}, {}, true};
    std::vector<V> dot;
    // Sixteen points, a full turn in steps of 22.5 degrees, make a dot of radius 0.025 mm centred
    // at x = 30, clear of the rectangle that ends at x = 20.
    for (int i = 0; i < 16; ++i) dot.emplace_back(30 + 0.025 * std::cos(i * M_PI / 8), 0.025 * std::sin(i * M_PI / 8));
    const std::vector<std::vector<V>> outlines = {{V(0, 0), V(20, 0), V(20, 10), V(0, 10)}, dot};
    const std::string refusal =
        "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: #7. Pierwsza pętla biegnie pół "
        "kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
    VCarveForm form(job, ToolLibrary::defaults(), outlines);
    // The quick check passes although the dot cannot be cut. Only the long check looks at the
    // contours.
    EXPECT_NO_THROW(form.check());
    EXPECT_EQ(form.apply().ids, job.ids);
    const std::optional<LongCheck> made = form.longCheck();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->progress, "Sprawdzanie konturów…");
    const CAMCancellation never;
    // At a step of 0.1 the first loop runs 0.05 from the edge, twice the dot's radius of 0.025, so
    // nothing of the dot would be cut.
    EXPECT_EQ(thrownMessage([&] { made->run(never); }), refusal);
    EXPECT_EQ(thrownMessage([&] { checkInPlace(form); }), refusal);
    // A smaller step reaches the dot; the check made before keeps the values it was made from.
    setFieldText(form, "step", "0,04");
    // Half of 0.04 is 0.02, less than the dot's radius of 0.025, so a loop fits inside.
    EXPECT_NO_THROW(form.longCheck()->run(never));
    EXPECT_EQ(thrownMessage([&] { made->run(never); }), refusal);
    // Values the quick check refuses make no long check; removing a job, or a job whose contours did not
    // read, has none.
    setFieldText(form, "step", "0");
    EXPECT_THROW((void)form.longCheck(), CAMError);
    EXPECT_FALSE(VCarveForm(job, ToolLibrary::defaults()).longCheck());
    // The job needs a nonzero first value here, because removal is offered only for a job saved in
    // the project.
    VCarveForm removing({3, "Napis", {"4", "7"}, {}, true}, ToolLibrary::defaults(), outlines);
    setFieldText(removing, "action", "Usuń z projektu");
    EXPECT_FALSE(removing.longCheck());
}

// The holding-tabs form asks its command for the check against the profiles only as its long check, with
// the values as applied.
TEST(HoldingTabsForm, TheProfilesAreCheckedInTheLongCheck) {
    // Without a profile node the form starts from its defaults.
    HoldingTabsForm form(nullptr, "Obrys", 1);
    std::vector<HoldingTabValues> asked;
    // This stands in for the command's check. It records what it was given, and the work it
    // returns throws, so the test can tell asking for the check from running it.
    form.verify = [&](const HoldingTabValues& values) {
        asked.push_back(values);
        return LongCheck{std::string(HoldingTabsForm::checkingTabs), [](const CAMCancellation&) {
                             throw CAMError("Mostki zakrywają całą ścieżkę.");
                         }};
    };
    // The width differs from the default of 6, so the comparison below shows that the typed value
    // reached the check.
    setFieldText(form, "width", "3");
    EXPECT_NO_THROW(form.check());
    EXPECT_TRUE(asked.empty());
    const std::optional<LongCheck> made = form.longCheck();
    // The count must hold before the first element is read. It also shows that longCheck() asks
    // the command once.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], form.apply());
    EXPECT_EQ(made->progress, "Sprawdzanie mostków na profilach…");
    EXPECT_EQ(thrownMessage([&] { checkInPlace(form); }), "Mostki zakrywają całą ścieżkę.");
    // With no verify function set there is nothing to ask, so the form has no long check.
    EXPECT_FALSE(HoldingTabsForm(nullptr, "Obrys", 1).longCheck());
}

TEST(VCarveUIDefaults, StoredFieldsReplaceTheDefaults) {
    // The folder is declared before the settings so that it is destroyed after them.
    TempFolder folder;
    Settings settings(folder / "settings.json");
    // Nothing has been stored yet, so loading yields the plain defaults.
    EXPECT_EQ(VCarveUIDefaults::load(settings), VCarveSettings());
    VCarveSettings values;
    values.tool = 6;
    values.angle = 60;
    values.clearance = 7.5;
    VCarveUIDefaults::save(settings, values);
    // Each value sits under its own "vcarve." key.
    EXPECT_EQ(settings.number("vcarve.angle"), 60);
    // The comparison covers the whole structure, so the fields left at their defaults must survive
    // the round trip too.
    EXPECT_EQ(VCarveUIDefaults::load(settings), values);
}

}  // namespace qv::test
