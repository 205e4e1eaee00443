// The language tables delivered with the program against the list of interface texts the build writes:
// every listed text translates in every language, no table holds a key the program does not show, the
// tables hold the same keys, and every template's translation places each of its pieces once.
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

// A text as a reader takes it: lower case, the Polish letters without their marks.
std::string plainForm(std::string text) {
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
