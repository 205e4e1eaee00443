// The language tables delivered with the program against the list of interface texts the build writes:
// every listed text translates in every language, no table holds a key the program does not show, the
// tables hold the same keys, and every template's translation places each of its pieces once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Loc.h"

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
    for (const std::string& text : texts) Loc::t(fillWithSeven(text));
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
    for (const auto& [key, value] : table(GetParam())) {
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

INSTANTIATE_TEST_SUITE_P(Languages, LocTables, ::testing::ValuesIn(otherLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
