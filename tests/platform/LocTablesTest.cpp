// The language tables delivered with the program against the list of interface texts the build writes:
// every listed text translates in every language, no table holds a key the program does not show, the
// tables hold the same keys, every template's translation places each of its pieces once, and counted texts
// take each language's form of their count.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Loc.h"
#include "platform/LocPlural.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> listedTexts() {
    std::ifstream in(QUORVANE_UI_TEXTS);
    if (!in) return {};
    return nlohmann::json::parse(in).get<std::vector<std::string>>();
}

fs::path tablesFolder() { return fs::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki"; }

std::map<std::string, std::string> table(const std::string& code) {
    std::ifstream in(tablesFolder() / (code + ".json"));
    if (!in) return {};
    return nlohmann::json::parse(in).get<std::map<std::string, std::string>>();
}

std::vector<std::string> otherLanguages() {
    std::vector<std::string> codes;
    for (const Loc::Language& language : Loc::languages)
        if (language.code != "pl") codes.emplace_back(language.code);
    return codes;
}

std::string fillWithSeven(std::string text) {
    for (std::size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + 1)) text.replace(at, 2, "7");
    return text;
}

// Counts that meet every plural form of the ten languages (1,5: the form of fractions).
const char* const kSampleCounts[] = {"0", "1", "2", "3", "5", "11", "12", "21", "22", "101", "1000000", "1,5"};

std::string shortList(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t k = 0; k < texts.size() && k < 40; ++k) out += "\n  \"" + texts[k] + "\"";
    if (texts.size() > 40) out += "\n  … and " + std::to_string(texts.size() - 40) + " more";
    return out;
}

class LocTables : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override {
        Loc::recordUntranslated(false);
        Loc::load("pl", std::nullopt);
    }
};

TEST(LocTablesList, TheBuildWroteTheList) {
    const std::vector<std::string> texts = listedTexts();
    ASSERT_GT(texts.size(), 1000u) << QUORVANE_UI_TEXTS;
    const std::set<std::string> listed(texts.begin(), texts.end());
    for (const char* text : {"Zapisz", "Nowy projekt", "Przeliczono na mm (× %@).", "Margines [mm]", "Margines [in]"})
        EXPECT_TRUE(listed.contains(text)) << text;
}

TEST_P(LocTables, EveryListedTextTranslates) {
    const std::vector<std::string> texts = listedTexts();
    ASSERT_FALSE(texts.empty());
    ASSERT_GT(Loc::load(GetParam(), tablesFolder()), 1000u);
    Loc::recordUntranslated(true);
    for (const std::string& text : texts) {
        if (Loc::pluralBlocks(text).empty()) {
            Loc::t(fillWithSeven(text));
            continue;
        }
        // A counted text in every Polish form, with counts that meet every form of every language.
        for (const char* count : kSampleCounts)
            Loc::t(Loc::counted(text, std::vector<std::string>(Loc::pluralBlocks(text).size() + 8, count)));
    }
    const std::vector<std::string> missing = Loc::untranslated();
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without a translation in " << GetParam() << ":" << shortList(missing);
}

TEST_P(LocTables, KeysAreListedTexts) {
    const std::vector<std::string> texts = listedTexts();
    const std::set<std::string> listed(texts.begin(), texts.end());
    std::vector<std::string> unknown;
    for (const auto& [key, value] : table(GetParam()))
        if (!listed.contains(key)) unknown.push_back(key);
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " keys of " << GetParam() << ".json the program does not show:" << shortList(unknown);
}

TEST_P(LocTables, HoldsTheKeysOfEveryOtherTable) {
    const std::map<std::string, std::string> mine = table(GetParam());
    ASSERT_FALSE(mine.empty());
    for (const std::string& other : otherLanguages()) {
        std::vector<std::string> absent;
        for (const auto& [key, value] : table(other))
            if (!mine.contains(key)) absent.push_back(key);
        EXPECT_TRUE(absent.empty()) << GetParam() << ".json lacks keys of " << other << ".json:" << shortList(absent);
    }
}

TEST_P(LocTables, TemplatesPlaceEachPieceOnce) {
    const std::regex positional(R"(%(\d+)\$@)");
    std::vector<std::string> wrong;
    for (const auto& [countedKey, countedValue] : table(GetParam())) {
        // A plural block stands for one placeholder.
        const std::string key = Loc::firstForms(countedKey), value = Loc::firstForms(countedValue);
        std::size_t pieces = 0;
        for (std::size_t at = key.find("%@"); at != std::string::npos; at = key.find("%@", at + 2)) ++pieces;
        if (value.empty()) {
            wrong.push_back(key + "  (empty)");
            continue;
        }
        if (pieces == 0) continue;
        std::size_t plain = 0;
        for (std::size_t at = value.find("%@"); at != std::string::npos; at = value.find("%@", at + 2)) ++plain;
        std::multiset<int> numbers;
        for (auto m = std::sregex_iterator(value.begin(), value.end(), positional); m != std::sregex_iterator(); ++m)
            numbers.insert(std::stoi((*m)[1]));
        bool placed;
        if (numbers.empty()) {
            placed = plain == pieces;
        } else {
            std::multiset<int> each;
            for (std::size_t k = 1; k <= pieces; ++k) each.insert(static_cast<int>(k));
            placed = plain == 0 && numbers == each;
        }
        if (!placed) wrong.push_back(key + "  →  " + value);
    }
    EXPECT_TRUE(wrong.empty()) << GetParam() << ".json:" << shortList(wrong);
}

// Every counted text has every plural form: each block of a key the four Polish ones, each block of its
// translation those of the language, and the translation as many blocks as the key, each counting a piece
// the key counts. A translation that counts in a key without blocks is none.
TEST_P(LocTables, CountedTextsHaveEveryPluralForm) {
    const std::size_t polish = Loc::pluralCategories("pl").size(), mine = Loc::pluralCategories(GetParam()).size();
    ASSERT_EQ(polish, 4u);
    std::vector<std::string> wrong;
    std::size_t counted = 0;
    for (const auto& [key, value] : table(GetParam())) {
        const std::vector<Loc::PluralBlock> keyBlocks = Loc::pluralBlocks(key), valueBlocks = Loc::pluralBlocks(value);
        if (keyBlocks.empty() && valueBlocks.empty()) continue;
        ++counted;
        std::set<std::size_t> keyPieces, valuePieces;
        bool whole = keyBlocks.size() == valueBlocks.size();
        for (const Loc::PluralBlock& block : keyBlocks) {
            whole = whole && block.forms.size() == polish;
            keyPieces.insert(block.piece);
        }
        for (const Loc::PluralBlock& block : valueBlocks) {
            whole = whole && block.forms.size() == mine;
            valuePieces.insert(block.piece);
        }
        if (!whole || keyPieces != valuePieces) wrong.push_back(key + "  →  " + value);
    }
    EXPECT_GT(counted, 10u);
    EXPECT_TRUE(wrong.empty()) << GetParam() << ".json (" << mine << " forms):" << shortList(wrong);
}

// A form of a block with its placeholder ("%@" or "%2$@") holding the count.
std::string filledForm(std::string_view form, const std::string& count) {
    return std::regex_replace(std::string(form), std::regex(R"(%(\d+\$)?@)"), count);
}

// The counts a reader checks first: one, a few, many, and a few again past twenty.
const char* const kReaderCounts[] = {"1", "2", "5", "22"};

// No listed text puts a count before a noun in a fixed form: a placeholder (or a fragment that starts
// where a number was joined on) followed by a word that a counted text of the program writes in its
// "many" form ("%@ ruchów", " plików") reads wrong for 1 and 2; such a text takes a plural block.
TEST(LocTablesList, NoCountStandsBeforeAFixedPluralForm) {
    const std::vector<std::string> texts = listedTexts();
    ASSERT_FALSE(texts.empty());
    std::set<std::string> nouns;
    for (const std::string& text : texts)
        for (const Loc::PluralBlock& block : Loc::pluralBlocks(text)) {
            const std::string many(block.forms[2]);
            const std::size_t at = many.find("@ ");
            if (at != std::string::npos) nouns.insert(many.substr(at + 2, many.find(' ', at + 2) - (at + 2)));
        }
    EXPECT_TRUE(nouns.contains("obiektów") && nouns.contains("ruchów")) << nouns.size();
    std::vector<std::string> wrong;
    for (const std::string& text : texts) {
        std::string plain = text;
        for (auto blocks = Loc::pluralBlocks(plain); !blocks.empty(); blocks = Loc::pluralBlocks(plain))
            plain.replace(blocks.front().begin, blocks.front().size, "#");
        for (const std::string& noun : nouns)
            if (std::regex_search(plain, std::regex("(%@ |^ )" + noun + "($|[ .,;:)])"))) wrong.push_back(text);
    }
    EXPECT_TRUE(wrong.empty()) << shortList(wrong);
}

// Every counted text the program lists reads in its Polish form for 1, 2, 5 and 22 (one, few, many, few).
TEST(LocTablesList, CountedTextsTakeThePolishFormOfTheirCount) {
    EXPECT_EQ(Loc::pluralForm("pl", "1"), 0u);
    EXPECT_EQ(Loc::pluralForm("pl", "2"), 1u);
    EXPECT_EQ(Loc::pluralForm("pl", "5"), 2u);
    EXPECT_EQ(Loc::pluralForm("pl", "22"), 1u);
    std::size_t counted = 0;
    for (const std::string& text : listedTexts()) {
        const std::vector<Loc::PluralBlock> blocks = Loc::pluralBlocks(text);
        if (blocks.empty()) continue;
        ++counted;
        for (const std::string count : kReaderCounts) {
            const std::string polish = Loc::counted(text, std::vector<std::string>(blocks.size() + 8, count));
            for (const Loc::PluralBlock& block : blocks)
                EXPECT_NE(polish.find(filledForm(block.forms[Loc::pluralForm("pl", count)], count)), std::string::npos)
                    << polish;
            EXPECT_EQ(polish.find('{'), std::string::npos) << polish;
        }
    }
    EXPECT_GT(counted, 30u);
}

// Shown in the language, every counted text the program lists takes the language's form of each count,
// both when the Polish text passes through Loc::t and through Loc::format; a template that does not fit
// its own counted text would leave the Polish words.
TEST_P(LocTables, CountedTextsTakeTheFormOfTheirCount) {
    const std::map<std::string, std::string> translations = table(GetParam());
    ASSERT_GT(Loc::load(GetParam(), tablesFolder()), 1000u);
    std::vector<std::string> wrong;
    for (const std::string& text : listedTexts()) {
        const std::vector<Loc::PluralBlock> blocks = Loc::pluralBlocks(text);
        const auto found = translations.find(text);
        if (blocks.empty() || found == translations.end()) continue;
        for (const std::string count : kReaderCounts) {
            const std::vector<std::string> values(blocks.size() + 8, count);
            const std::string shown = Loc::t(Loc::counted(text, values));
            bool right = shown == Loc::format(text, values) && shown.find('{') == std::string::npos;
            for (const Loc::PluralBlock& block : Loc::pluralBlocks(found->second))
                right = right && shown.find(filledForm(block.forms[Loc::pluralForm(GetParam(), count)], count)) != std::string::npos;
            if (!right) wrong.push_back(count + ": " + shown);
        }
    }
    EXPECT_TRUE(wrong.empty()) << GetParam() << ":" << shortList(wrong);
}

// A few of them as a reader checks them, in Polish, English and German.
TEST(LocTablesList, CountedTextsReadAsTheLanguageSays) {
    const struct {
        std::string code, count, polish, shown;
    } cases[] = {
        {"en", "1", "Siatka: 1 otwór.", "Grid: 1 hole."},
        {"en", "2", "Siatka: 2 otwory.", "Grid: 2 holes."},
        {"de", "1", "Siatka: 1 otwór.", "Raster: 1 Loch."},
        {"de", "22", "Siatka: 22 otwory.", "Raster: 22 Löcher."},
        {"en", "1", "Zapisano 1 plik G-kodu (Mach3) w nc", "Saved 1 G-code file (Mach3) in nc"},
        {"de", "5", "Zapisano 5 plików G-kodu (Mach3) w nc", "5 G-Code-Dateien (Mach3) in nc gespeichert"},
        {"en", "22", "Wiersz tabeli extra ma 22 komórki zamiast 3.", "Table row extra has 22 cells instead of 3."},
        {"de", "1", "Wiersz tabeli extra ma 1 komórkę zamiast 3.", "Tabellenzeile extra hat 1 Zelle statt 3."},
        {"en", "1", "Geometria: 1 obiekt różni się; największa odchyłka 0,5 mm (#7)",
         "Geometry: 1 object differs; largest deviation 0,5 mm (#7)"},
        {"de", "2", "Geometria: 2 obiekty różnią się; największa odchyłka 0,5 mm (#7)",
         "Geometrie: 2 Objekte unterscheiden sich; größte Abweichung 0,5 mm (#7)"},
    };
    for (const auto& c : cases) {
        ASSERT_GT(Loc::load(c.code, tablesFolder()), 1000u);
        EXPECT_EQ(Loc::t(c.polish), c.shown) << c.code;
    }
    Loc::load("pl", std::nullopt);
}

// A text as a reader takes it: lower case, the Polish letters without their marks; a key of one meaning
// of a word is that word, as Polish shows it.
std::string plainForm(std::string text) {
    if (const std::size_t note = text.find(Loc::meaningSeparator); note != std::string::npos) text.resize(note);
    static const std::pair<std::string_view, std::string_view> letters[] = {
        {"Ą", "a"}, {"Ć", "c"}, {"Ę", "e"}, {"Ł", "l"}, {"Ń", "n"}, {"Ó", "o"}, {"Ś", "s"}, {"Ź", "z"}, {"Ż", "z"},
        {"ą", "a"}, {"ć", "c"}, {"ę", "e"}, {"ł", "l"}, {"ń", "n"}, {"ó", "o"}, {"ś", "s"}, {"ź", "z"}, {"ż", "z"}};
    for (const auto& [marked, plain] : letters)
        for (std::size_t at = text.find(marked); at != std::string::npos; at = text.find(marked, at))
            text.replace(at, marked.size(), plain);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Two different texts never share one translation, so that a reader tells them apart (a label and a
// button of one window, two rows of the inspector). Exempt are texts that are one text to a reader: the
// same words in another letter case or without the Polish marks, and these forms of one word or phrase
// (another grammatical case or number, a shortening) that a language may write alike.
// Every text of the tables that quotes a value shows that value as given: filled with a name that is
// itself a table key ("Warstwa"), the name comes back unchanged in every language.
TEST_P(LocTables, QuotedValuesShowAsGiven) {
    ASSERT_GT(Loc::load(GetParam(), tablesFolder()), 1000u);
    const std::string name = "Warstwa";
    ASSERT_NE(Loc::t(name), name);
    std::vector<std::string> wrong;
    std::size_t checked = 0;
    for (const auto& [countedKey, translation] : table(GetParam())) {
        const std::string key = Loc::firstForms(countedKey);
        if (key.find("„%@”") == std::string::npos) continue;
        std::vector<std::string> values;
        for (std::size_t at = key.find("%@"); at != std::string::npos; at = key.find("%@", at + 2))
            values.push_back(key.compare(at, 5, "%@”") == 0 && at >= 3 && key.compare(at - 3, 3, "„") == 0 ? name : "7");
        const std::string polishText = Loc::counted(countedKey, values);
        ++checked;
        if (Loc::t(polishText).find(name) == std::string::npos) wrong.push_back(polishText + "  →  " + Loc::t(polishText));
    }
    EXPECT_GT(checked, 40u);
    EXPECT_TRUE(wrong.empty()) << GetParam() << ".json:" << shortList(wrong);
}

TEST_P(LocTables, DifferentTextsTranslateDifferently) {
    static const std::vector<std::set<std::string>> oneText = {
        {"Biblioteka narzędzi", "biblioteki narzędzi"},
        {"cale", "calach"},
        {"Operacja", "operacji"},
        {"Operacja ", "operacji "},
        {"projekt", "projektu"},
        {"Średnica freza [mm]", "Średnica frezu [mm]"},
        {"Średnica freza [in]", "Średnica frezu [in]"},
        {"Wskaż folder systemowy CamBam albo jego podfolder styles.",
         "Wybierz folder systemowy CamBam albo jego podfolder styles."},
        {"Usuń podgląd ścieżek", "Usuń podgląd ścieżki"},
        {"Warstwa", "Warstwy"},
        {"Warstwa: %@", "Warstwy: %@"},
        {"Punkt", "Punkty"},
        {"Skrypt", "Skrypty"},
        {"Prostokąt", "Prostokątny"},
        {"Wymiar musi być dodatni.", "Wymiary muszą być dodatnie."},
        {"Jednostki", "jedn."},
        {"Zagłęb. [mm]", "Zagłębienie na przejście [mm]"},
        {"Zagłęb. [in]", "Zagłębienie na przejście [in]"},
        {"ZGRUBNA", "Zgrubnie"},
        {"WYKAŃCZAJĄCA", "Wykańczająco"},
        {"Wyciągnij", "Wyciągnięcie"},
        {"Liczba ostrzy", "Ostrza"},
    };
    const auto sameText = [](const std::string& a, const std::string& b) {
        if (plainForm(a) == plainForm(b)) return true;
        return std::any_of(oneText.begin(), oneText.end(), [&](const std::set<std::string>& forms) {
            const auto in = [&forms](const std::string& text) {
                return std::any_of(forms.begin(), forms.end(), [&text](const std::string& form) { return plainForm(form) == plainForm(text); });
            };
            return in(a) && in(b);
        });
    };
    std::map<std::string, std::vector<std::string>> byTranslation;
    for (const auto& [key, value] : table(GetParam())) byTranslation[value].push_back(key);
    std::vector<std::string> shared;
    for (const auto& [value, keys] : byTranslation)
        for (std::size_t i = 0; i < keys.size(); ++i)
            for (std::size_t j = i + 1; j < keys.size(); ++j)
                if (!sameText(keys[i], keys[j])) shared.push_back(keys[i] + "  ·  " + keys[j] + "  →  " + value);
    EXPECT_TRUE(shared.empty()) << GetParam() << ".json:" << shortList(shared);
}

INSTANTIATE_TEST_SUITE_P(Languages, LocTables, ::testing::ValuesIn(otherLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// A Polish word of two meanings under one key takes, in every table, the meaning of the one place that
// shows it: "Początek" labels the snap to the first point of the outline being drawn (its start, not the
// coordinate origin); "Nowy" is an optimisation mode beside "Poprzedni" (a newer version, not the action of
// making something new).
TEST(LocTablesList, WordsOfTwoMeaningsTakeTheMeaningOfTheirPlace) {
    const std::map<std::string, std::map<std::string, std::string>> meanings = {
        {"Początek",
         {{"en", "Start"}, {"de", "Anfang"}, {"es", "Comienzo"}, {"pt", "Começo"}, {"fr", "Début"}, {"it", "Inizio"},
          {"cs", "Začátek"}, {"uk", "Початок"}, {"zh", "始点"}}},
        {"Nowy",
         {{"en", "New"}, {"de", "Neu"}, {"es", "Nuevo"}, {"pt", "Novo"}, {"fr", "Nouveau"}, {"it", "Nuovo"},
          {"cs", "Nový"}, {"uk", "Новий"}, {"zh", "新版"}}},
    };
    for (const std::string& code : otherLanguages()) {
        const std::map<std::string, std::string> texts = table(code);
        for (const auto& [key, byLanguage] : meanings) {
            ASSERT_TRUE(byLanguage.contains(code)) << key << " has no expected meaning in " << code;
            EXPECT_EQ(texts.contains(key) ? texts.at(key) : "", byLanguage.at(code)) << code << ".json: " << key;
        }
    }
}
