// The translation layer: table loading and its failures, the language choice, and the translation of
// texts by exact entries, templates and cutting, with its cache.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "platform/CAMError.h"
#include "platform/Graphemes.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/Settings.h"

using namespace qv;
using qv::test::TempFolder;
using qv::test::thrownMessage;
using qv::test::writeAll;
namespace fs = std::filesystem;

namespace {

// A temporary "Jezyki" folder; the program goes back to Polish when the test ends.
class LocTest : public ::testing::Test {
protected:
    void TearDown() override {
        Loc::recordUntranslated(false);
        Loc::load("pl", std::nullopt);
    }

    fs::path tables() {
        const fs::path dir = temp_ / "Jezyki";
        fs::create_directories(dir);
        return dir;
    }
    void write(const std::string& code, const std::string& bytes) { writeAll(tables() / (code + ".json"), bytes); }
    std::size_t loadTable(const nlohmann::json& table, const std::string& code = "de") {
        write(code, table.dump());
        return Loc::load(code, tables());
    }

    TempFolder temp_;
};

const nlohmann::json kTable = {
    {"Ścieżki narzędzia: ukryte (⌘' pokazuje)", "Toolpaths: hidden (⌘' shows them)"},
    {"Zapisz", "Save"},
    {"Otwórz", "Open"},
    {"Rysunek", "Drawing"},
    {"Plik zapisany.", "File saved."},
    {"Zapisz\nOtwórz", "Save and open"},
    {"Anuluj", ""},
    {"Przeliczono na mm (× %@).", "Converted to mm (× %@)."},
    {"Skopiowano %@ obiektów do warstwy %@", "%2$@: %1$@ objects copied"},
    {"Usunięto %@", "Deleted %@ of %@"},
    {"Profil %@", "Profile %@"},
    {"Profil %@ mm", "Profile %@ millimetres"},
    {"Usuń %@", "Delete %@"},
    {"%@ obiektów wszystkich", "all %@ objects"},
    {"Warstwa %@", "%1$@ (%@)"},
    {"A%@%@ koniec", "never"},
    {"%@: 12", "ignored"},
    {"%@ %@", "ignored"},
};

TEST_F(LocTest, PolishKeepsEveryText) {
    write("de", kTable.dump());
    EXPECT_EQ(Loc::load("pl", tables()), 0u);
    EXPECT_EQ(Loc::code(), "pl");
    EXPECT_EQ(Loc::t("Zapisz"), "Zapisz");
    EXPECT_EQ(Loc::cacheSize(), 0u);
}

// A key of one meaning of a word is looked up whole; Polish, and a table without it, show the word alone;
// the table folder of the current language is known.
TEST_F(LocTest, KeysOfOneMeaningShowTheirWord) {
    const std::string column = "Linia" + std::string(Loc::meaningSeparator) + "numer wiersza programu NC";
    EXPECT_EQ(Loc::t(column), "Linia");
    EXPECT_EQ(Loc::t(column, {"Linia"}), "Linia");
    EXPECT_FALSE(Loc::folder());
    loadTable({{"Linia", "Čára"}, {column, "Řádek"}}, "cs");
    EXPECT_EQ(Loc::t(column), "Řádek");
    EXPECT_EQ(Loc::t("Linia"), "Čára");
    EXPECT_EQ(Loc::folder(), tables());
    loadTable({{"Linia", "Linie"}});
    Loc::recordUntranslated(true);
    EXPECT_EQ(Loc::t(column), "Linia");
    EXPECT_EQ(Loc::untranslated(), std::vector<std::string>{column});
}

TEST_F(LocTest, TextsWithoutLettersBypassTheCache) {
    EXPECT_EQ(loadTable(kTable), kTable.size());  // every member counts, the ignored ones too
    EXPECT_EQ(Loc::code(), "de");
    loadTable({{"Zapisz", "Save"}});
    EXPECT_EQ(Loc::t(""), "");
    EXPECT_EQ(Loc::t("12,5"), "12,5");
    EXPECT_EQ(Loc::t("→ 3 · 4 ·"), "→ 3 · 4 ·");
    EXPECT_EQ(Loc::cacheSize(), 0u);
    // A name without an entry comes back as it is, and is remembered.
    EXPECT_EQ(Loc::t("Profil 12"), "Profil 12");
    EXPECT_EQ(Loc::t("Profil 12"), "Profil 12");
    EXPECT_EQ(Loc::cacheSize(), 1u);
}

TEST_F(LocTest, ExactEntriesAndCutting) {
    loadTable(kTable);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zapisz", "Save"},
        {"Anuluj", "Anuluj"},  // an empty translation keeps the text Polish
        {"Ścieżki narzędzia: ukryte (⌘' pokazuje)\nZapisz", "Toolpaths: hidden (⌘' shows them)\nSave"},
        {"Zapisz\n\nRysunek\n", "Save\n\nDrawing\n"},
        {"Zapisz\nOtwórz", "Save and open"},  // a whole entry wins over cutting
        {"Zapisz  ·  Otwórz · Rysunek", "Save  ·  Open · Drawing"},
        {"Zapisz · Otwórz", "Save · Open"},
        {"● Zapisz", "● Save"},
        {"○ Otwórz", "○ Open"},
        {"● ● Zapisz", "● ● Save"},
        {"\u26A0\uFE0E Zapisz", "\u26A0\uFE0E Save"},  // a window's error line
        {"Plik zapisany. Otwórz", "File saved. Open"},
        {"Plik zapisany. Plik zapisany. Zapisz", "File saved. File saved. Save"},
        {"Plik zapisany. ", "Plik zapisany. "},  // a text ending in ". " is not cut there
        {"Plik zapisany. Zapisz. ", "File saved. Zapisz. "},
        {"Nic tu nie ma. Zupełnie", "Nic tu nie ma. Zupełnie"},
    };
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
    // Cached answers are the same answers.
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
}

// A counted list, entries "text ×count" joined by ", ", is translated entry by entry with each count kept,
// also as a template's value and on every line of a report; a text of another shape is not cut at its
// commas, and the record of untranslated texts sees an entry without a translation.
TEST_F(LocTest, CountedListsAreTranslatedEntryByEntry) {
    loadTable({{"Zapisz", "Save"}, {"Rysunek", "Drawing"}, {"%@ poza zakresem", "%@ out of range"}, {"Pominięto: %@", "Skipped: %@"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zapisz ×2", "Save ×2"},
        {"Zapisz ×2, Rysunek ×11", "Save ×2, Drawing ×11"},
        {"LINE poza zakresem ×1, Rysunek ×3", "LINE out of range ×1, Drawing ×3"},
        {"Pominięto: TEXT ×1, Zapisz ×2\nPominięto: Rysunek ×1", "Skipped: TEXT ×1, Save ×2\nSkipped: Drawing ×1"},
        {"Zapisz, Rysunek ×2", "Zapisz, Rysunek ×2"},  // an entry holds the comma: no entry covers it
        {"Zapisz ×2, Rysunek", "Zapisz ×2, Rysunek"},  // not every entry counted: not a counted list
        {"Zapisz ×, Rysunek ×2", "Zapisz ×, Rysunek ×2"},
        {"Zapisz × 2", "Zapisz × 2"},
        {"Zapisz ×2\nRysunek ×1, Zapisz ×3", "Save ×2\nDrawing ×1, Save ×3"},
    };
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
    Loc::recordUntranslated(true);
    Loc::t("Zapisz ×2, Nieznane ×1");
    EXPECT_EQ(Loc::untranslated(), (std::vector<std::string>{"Nieznane"}));
}

TEST_F(LocTest, Templates) {
    loadTable(kTable);
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A piece without a letter passes unchanged.
        {"Przeliczono na mm (× 25,4).", "Converted to mm (× 25,4)."},
        // Positional placeholders reorder; each piece is translated itself.
        {"Skopiowano 3 obiektów do warstwy Rysunek", "Drawing: 3 objects copied"},
        // More placeholders than pieces: the extra ones are dropped.
        {"Usunięto 5", "Deleted 5 of "},
        // The longer of two fitting templates wins.
        {"Profil 12 mm", "Profile 12 millimetres"},
        {"Profil 12", "Profile 12"},
        // A fitting template of the prefix list wins over a longer loose one.
        {"Usuń 3 obiektów wszystkich", "Delete all 3 objects"},
        {"7 obiektów wszystkich", "all 7 objects"},
        // Two placeholders side by side never fit; keys without letters are ignored.
        {"Axy koniec", "Axy koniec"},
        {"abc: 12", "abc: 12"},
        {"x y", "x y"},
        // A piece's own text is put in once and never filled in again.
        {"Warstwa A%@B", "A%@B (A%@B)"},
        {"Warstwa %1$@", "%1$@ (%1$@)"},
    };
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
}

// Lines of a report each fit a template of one line; no template takes a piece across a line break unless
// its own key has one.
TEST_F(LocTest, TemplatePiecesStayWithinTheirLine) {
    loadTable({{"%@. %@: %@, %@ kont.", "%@. %@: %@, %@ cont."},
               {"Otwór przelotowy", "Through hole"},
               {"%@\n\nSprawdź frez.", "%@\n\nCheck the cutter."},
               {"Błąd: %@", "Error: %@"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1. Obrys: Otwór przelotowy, 2 kont.\n2. Otwór: Otwór przelotowy, 1 kont.",
         "1. Obrys: Through hole, 2 cont.\n2. Otwór: Through hole, 1 cont."},
        {"T3 ≠ 6 mm\nT4 ≠ 3 mm\n\nSprawdź frez.", "T3 ≠ 6 mm\nT4 ≠ 3 mm\n\nCheck the cutter."},
        {"Błąd: pierwsza\ndruga", "Error: pierwsza\ndruga"},
    };
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
}

// A value the text quotes is a name (an operation's, a part's, a file's, a key as typed): it shows as given
// in every language, also when it is itself a table key; a value between the quotation marks of a template
// and a value that is itself one or more quoted names are kept, the rest of the text is translated.
TEST_F(LocTest, QuotedNamesShowAsGiven) {
    loadTable({{"Rysunek", "Drawing"},
               {"Zapisz", "Save"},
               {"Część „%@” · %@ op.", "Part “%@” · %@ ops"},
               {"Usunąć model „%@” z projektu?", "Remove model “%@” from the project?"},
               {"Warstwy różne: %@", "Layers differ: %@"},
               {"Warstwa: %@", "Layer: %@"},
               {"%@ i %@", "%@ and %@"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Część „Rysunek” · 2 op.", "Part “Rysunek” · 2 ops"},
        {"Usunąć model „Zapisz” z projektu?", "Remove model “Zapisz” from the project?"},
        {"Warstwy różne: „Rysunek”", "Layers differ: „Rysunek”"},
        {"Warstwy różne: „Rysunek”, „Zapisz”", "Layers differ: „Rysunek”, „Zapisz”"},
        // Unquoted values are interface texts of the program and are translated.
        {"Warstwa: Rysunek", "Layer: Drawing"},
        {"Rysunek i Zapisz", "Drawing and Save"},
        // A quotation mark inside an unquoted value does not make it a name.
        {"Warstwa: „Rysunek” Zapisz", "Layer: „Rysunek” Zapisz"},
    };
    for (const auto& [polish, expected] : cases) EXPECT_EQ(Loc::t(polish), expected) << polish;
}

// Names given with a text come back as given wherever one is a whole piece of it (a template's value, a
// piece between separators); the same text without names is translated as before, either way round, so
// neither translation reaches the other through the cache.
TEST_F(LocTest, GivenNamesShowAsGivenWhereverTheyArePieces) {
    loadTable({{"Rysunek", "Drawing"},
               {"Zapisz", "Save"},
               {"frez płaski Ø%@", "flat end mill Ø%@"},
               {"%@  •  Materiał %@ mm", "%@  •  Stock %@ mm"}});
    const std::vector<std::string> names = {"Rysunek", "Zapisz"};
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Rysunek  •  Materiał 40 mm", "Rysunek  •  Stock 40 mm", "Drawing  •  Stock 40 mm"},
        {"T3 · Zapisz · frez płaski Ø6", "T3 · Zapisz · flat end mill Ø6", "T3 · Save · flat end mill Ø6"},
        {"Rysunek", "Rysunek", "Drawing"},
        // A name inside a longer piece is no piece of its own.
        {"Zapisz  •  Materiał Rysunek mm", "Zapisz  •  Stock Rysunek mm", "Save  •  Stock Drawing mm"},
    };
    for (const auto& [polish, named, plain] : cases) {
        EXPECT_EQ(Loc::t(polish, names), named) << polish;
        EXPECT_EQ(Loc::t(polish), plain) << polish;
        EXPECT_EQ(Loc::t(polish, names), named) << polish;
        EXPECT_EQ((Loc::Named{polish, names}.shown()), named) << polish;
    }
    Loc::load("pl", std::nullopt);
    EXPECT_EQ(Loc::t("Rysunek  •  Materiał 40 mm", names), "Rysunek  •  Materiał 40 mm");
}

// A template filled with values given apart: the values stay as they are (a name that is also a table key
// is not translated); the key itself stands in Polish and for a key without an entry.
TEST_F(LocTest, FormatPutsValuesIntoTheTranslatedTemplate) {
    EXPECT_EQ(Loc::format("Skopiowano %@ obiektów do warstwy %@", {"3", "Rysunek"}), "Skopiowano 3 obiektów do warstwy Rysunek");
    loadTable(kTable);
    EXPECT_EQ(Loc::format("Skopiowano %@ obiektów do warstwy %@", {"3", "Rysunek"}), "Rysunek: 3 objects copied");
    EXPECT_EQ(Loc::format("Profil %@ mm", {"Zapisz"}), "Profile Zapisz millimetres");
    EXPECT_EQ(Loc::format("Brak %@ i %@", {"a"}), "Brak a i ");
}

// Counted texts: the Polish text takes the Polish form of its count; shown in another language, each
// block of the translation takes that language's form of the count (English one/other, Ukrainian
// one/few/many/other, Chinese one form), through Loc::t on the Polish text and through Loc::format.
TEST_F(LocTest, CountedTextsTakeThePluralFormOfTheirLanguage) {
    const std::string key = "Skopiowano {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} do {%@ warstwy|%@ warstw|%@ warstw|%@ warstwy}";
    const std::string status = "{%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}";
    EXPECT_EQ(Loc::pluralCategories("pl"), (std::vector<std::string>{"one", "few", "many", "other"}));
    EXPECT_EQ(Loc::pluralCategories("en"), (std::vector<std::string>{"one", "other"}));
    EXPECT_EQ(Loc::pluralCategories("zh"), (std::vector<std::string>{"other"}));
    const struct {
        std::string count, polish, en, uk;
    } cases[] = {
        {"0", "Skopiowano 0 obiektów do 0 warstw", "Copied 0 objects to 0 layers", "Скопійовано 0 об’єктів до 0 шарів"},
        {"1", "Skopiowano 1 obiekt do 1 warstwy", "Copied 1 object to 1 layer", "Скопійовано 1 об’єкт до 1 шару"},
        {"2", "Skopiowano 2 obiekty do 2 warstw", "Copied 2 objects to 2 layers", "Скопійовано 2 об’єкти до 2 шарів"},
        {"5", "Skopiowano 5 obiektów do 5 warstw", "Copied 5 objects to 5 layers", "Скопійовано 5 об’єктів до 5 шарів"},
        {"21", "Skopiowano 21 obiektów do 21 warstw", "Copied 21 objects to 21 layers", "Скопійовано 21 об’єкт до 21 шару"},
        {"22", "Skopiowano 22 obiekty do 22 warstw", "Copied 22 objects to 22 layers", "Скопійовано 22 об’єкти до 22 шарів"},
        {"1,5", "Skopiowano 1,5 obiektu do 1,5 warstwy", "Copied 1,5 objects to 1,5 layers", "Скопійовано 1,5 об’єкта до 1,5 шару"},
    };
    for (const auto& c : cases) EXPECT_EQ(Loc::counted(key, {c.count, c.count}), c.polish) << c.count;
    EXPECT_EQ(Loc::counted(status, {"1"}), "1 obiekt");

    const nlohmann::json en = {{key, "Copied {%@ object|%@ objects} to {%@ layer|%@ layers}"},
                               {status, "{%@ object|%@ objects}"},
                               {"Nowy obiekt", "New object"}};
    loadTable(en, "en");
    for (const auto& c : cases) {
        EXPECT_EQ(Loc::t(c.polish), c.en) << c.count;
        EXPECT_EQ(Loc::format(key, {c.count, c.count}), c.en) << c.count;
    }
    // A counted template fits only a number: other texts that end like it keep their own entries.
    EXPECT_EQ(Loc::t("Nowy obiekt"), "New object");
    EXPECT_EQ(Loc::t("Zły obiekt"), "Zły obiekt");
    EXPECT_EQ(Loc::t("1 obiekt  ·  3 obiekty"), "1 object  ·  3 objects");
    // A piece before a count may hold the separator that follows it.
    loadTable({{"Ścieżki: %@ · {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu} · zielone", "Toolpaths: %@ · {%@ move|%@ moves} · green"}}, "en");
    EXPECT_EQ(Loc::t("Ścieżki: Cały projekt · 2 operacje · 1 ruch · zielone"), "Toolpaths: Cały projekt · 2 operacje · 1 move · green");
    EXPECT_EQ(Loc::t("Ścieżki: A · 22 ruchy · zielone"), "Toolpaths: A · 22 moves · green");
    loadTable(en, "en");

    loadTable({{key, "Скопійовано {%@ об’єкт|%@ об’єкти|%@ об’єктів|%@ об’єкта} до {%@ шару|%@ шарів|%@ шарів|%@ шару}"}}, "uk");
    for (const auto& c : cases) EXPECT_EQ(Loc::t(c.polish), c.uk) << c.count;
    loadTable({{key, "已将 {%@ 个对象} 复制到 {%@ 个图层}"}}, "zh");
    EXPECT_EQ(Loc::t("Skopiowano 2 obiekty do 1 warstwy"), "已将 2 个对象 复制到 1 个图层");
    // Positional placeholders in blocks count the value they name.
    loadTable({{key, "{%2$@ layer|%2$@ layers}: {%1$@ object copied|%1$@ objects copied}"}}, "en");
    EXPECT_EQ(Loc::t("Skopiowano 1 obiekt do 3 warstw"), "3 layers: 1 object copied");
}

TEST_F(LocTest, NamesQuotedAsTheLanguageQuotes) {
    EXPECT_EQ(Loc::quoted("Profil 1"), "„Profil 1”");
    for (const auto& [code, expected] : {std::pair<std::string, std::string>{"en", "“Profil 1”"}, {"de", "„Profil 1“"},
                                         {"fr", "« Profil 1 »"}, {"uk", "«Profil 1»"}, {"zh", "“Profil 1”"}}) {
        loadTable(kTable, code);
        EXPECT_EQ(Loc::quoted("Profil 1"), expected) << code;
    }
}

TEST_F(LocTest, TheRecorderCollectsTextsNoEntryCovers) {
    loadTable(kTable);
    Loc::t("Płyta 12 gotowa");  // cached before the record starts
    Loc::t("Wymiar");
    EXPECT_TRUE(Loc::untranslated().empty()) << "off unless turned on";
    Loc::recordUntranslated(true);
    const struct {
        const char* text;
        std::vector<std::string> recorded;
    } cases[] = {
        {"Zapisz", {}},
        {"Save", {}},                           // a translation of the table
        {"12,5 × 3", {}},                       // no letter
        {"Usuń plate.cb", {}},                  // a template's value is data
        {"Płyta 12 gotowa", {"Płyta 12 gotowa"}},  // cached before, seen again
        {"Zapisz\nWymiar", {"Wymiar"}},         // a piece of a cut text
        {"Rysunek · Ctrl+Q. Koniec", {"Ctrl+Q.", "Koniec"}},
        {"● Nieznane", {"Nieznane"}},
        {"\u26A0\uFE0E Nieznane", {"Nieznane"}},
    };
    for (const auto& c : cases) {
        Loc::recordUntranslated(true);
        Loc::t(c.text);
        EXPECT_EQ(Loc::untranslated(), c.recorded) << c.text;
    }
    Loc::recordUntranslated(false);
    Loc::t("Coś innego");
    EXPECT_TRUE(Loc::untranslated().empty());
}

TEST_F(LocTest, TheCacheIsEmptiedWhenFull) {
    loadTable(kTable);
    for (std::size_t i = 0; i <= Loc::maxCacheEntries; ++i) Loc::t("Obiekt " + std::to_string(i));
    EXPECT_EQ(Loc::cacheSize(), Loc::maxCacheEntries + 1);
    Loc::t("Jeszcze jeden");
    EXPECT_EQ(Loc::cacheSize(), 1u);
    EXPECT_EQ(Loc::t("Obiekt 1"), "Obiekt 1");
    // A new load starts with an empty cache.
    loadTable(kTable);
    EXPECT_EQ(Loc::cacheSize(), 0u);
}

TEST_F(LocTest, LongTextsAreTranslatedWithoutExhaustingTheStack) {
    loadTable(kTable);
    // Over 4,096 characters: translated, not cached. The limit counts characters, not bytes.
    const auto repeat = [](std::string_view piece, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    EXPECT_EQ(Loc::t(repeat("ą", Loc::maxCachedCharacters)), repeat("ą", Loc::maxCachedCharacters));
    EXPECT_EQ(Loc::cacheSize(), 1u);
    EXPECT_EQ(Loc::t(repeat("ą", Loc::maxCachedCharacters + 1)), repeat("ą", Loc::maxCachedCharacters + 1));
    EXPECT_EQ(Loc::cacheSize(), 1u);
    // A report of 100,000 sentences, bullets nested 5,000 deep, 100,000 lines.
    const std::size_t sentences = 100000;
    EXPECT_EQ(Loc::t(repeat("Plik zapisany. ", sentences) + "Otwórz"), repeat("File saved. ", sentences) + "Open");
    EXPECT_EQ(Loc::t(repeat("● ", 5000) + "Zapisz"), repeat("● ", 5000) + "Save");
    EXPECT_EQ(Loc::t(repeat("Zapisz\n", 100000)), repeat("Save\n", 100000));
    // The short ends of the report were cached as their own texts.
    EXPECT_EQ(Loc::t("Plik zapisany. Plik zapisany. Otwórz"), "File saved. File saved. Open");
    EXPECT_LE(Loc::cacheSize(), Loc::maxCacheEntries + 1);
}

TEST_F(LocTest, TranslatesFromManyThreads) {
    loadTable(kTable);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k, &wrong] {
            for (int i = 0; i < 20000; ++i) {
                if (Loc::t("Profil " + std::to_string(i % 700)) != "Profile " + std::to_string(i % 700)) ++wrong[k];
                if (Loc::t("Zapisz · Otwórz") != "Save · Open") ++wrong[k];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(LocTest, FailedLoadsLeaveThePolishTexts) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"[\"Zapisz\", \"Save\"]", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": 1}", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": {\"a\": \"b\"}}", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": [\"Save\"]}", "Nieprawidłowy plik języka de.json."},
        {"\"Zapisz\"", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": \"Save\", \"Zapisz\": null}", "Nieprawidłowy plik języka de.json."},
        // Text that is not JSON, or that the library refuses with another kind of error.
        {"{\"Zapisz\": \"Save\"", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": \"Sa\xC3\"}", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": 1e400, \"Otwórz\": \"Open\"}", "Nieprawidłowy plik języka de.json."},
        {"{\"Zapisz\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}", "Nieprawidłowy plik języka de.json."},
    };
    for (const Case& c : cases) {
        write("de", c.bytes);
        EXPECT_EQ(thrownMessage([&] { Loc::load("de", tables()); }), c.message) << c.bytes;
        EXPECT_EQ(Loc::code(), "de");
        EXPECT_EQ(Loc::t("Zapisz"), "Zapisz");
    }
    fs::remove(tables() / "de.json");
    EXPECT_EQ(thrownMessage([&] { Loc::load("de", tables()); }), "Brak pliku języka de.json.");
    EXPECT_EQ(thrownMessage([&] { Loc::load("de", std::nullopt); }), "Brak pliku języka de.json.");
    fs::create_directories(tables() / "de.json");
    EXPECT_EQ(thrownMessage([&] { Loc::load("de", tables()); }), "Brak pliku języka de.json.");
    fs::remove(tables() / "de.json");
    // Over 16 MB: refused before it is read.
    write("de", "{}");
    fs::resize_file(tables() / "de.json", Loc::maxTableBytes + 1);
    EXPECT_EQ(thrownMessage([&] { Loc::load("de", tables()); }), "Nieprawidłowy plik języka de.json.");
    // A good table after the failures works; of two members with one name the last counts.
    write("de", "{\"Zapisz\": 1, \"Otwórz\": \"Open\", \"Zapisz\": \"Save\"}");
    EXPECT_EQ(Loc::load("de", tables()), 2u);
    EXPECT_EQ(Loc::t("Zapisz"), "Save");
}

TEST_F(LocTest, PreferredLanguage) {
    write("de", "{}");
    write("fr", "{}");
    const std::optional<fs::path> folder = tables();
    struct Case {
        std::optional<std::string> setting;
        std::vector<std::string> system;
        bool withFolder;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"es", {"de_DE.UTF-8"}, true, "es"},          // the setting wins, table or not
        {"xx", {"de_DE.UTF-8"}, true, "de"},          // a code outside the list is ignored
        {std::nullopt, {"it_IT", "pl_PL.UTF-8", "de"}, true, "pl"},  // Polish needs no table
        {std::nullopt, {"it_IT", "fr_CA"}, true, "fr"},
        {std::nullopt, {"de"}, false, "pl"},          // no tables folder
        {std::nullopt, {"C", "d", "POSIX"}, true, "pl"},
        {std::nullopt, {}, true, "pl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Loc::preferred(c.setting, c.system, c.withFolder ? folder : std::nullopt), c.expected) << c.expected;
}

TEST_F(LocTest, InstallFallsBackToPolish) {
    Settings settings(temp_ / "settings.json");
    settings.setValue("ui.language", "de");
    // The chosen table is missing: the program runs in Polish.
    EXPECT_FALSE(Loc::install(settings, {}, tables()));
    EXPECT_EQ(Loc::code(), "pl");
    EXPECT_FALSE(Loc::installed());
    write("de", "[]");
    EXPECT_FALSE(Loc::install(settings, {}, tables()));
    EXPECT_EQ(Loc::code(), "pl");
    settings.setValue("ui.language", "pl");
    write("de", kTable.dump());
    EXPECT_FALSE(Loc::install(settings, {"de_DE.UTF-8"}, tables()));
    EXPECT_EQ(Loc::t("Zapisz"), "Zapisz");
    settings.remove("ui.language");
    EXPECT_TRUE(Loc::install(settings, {"de_DE.UTF-8"}, tables()));
    EXPECT_EQ(Loc::code(), "de");
    EXPECT_TRUE(Loc::installed());
    EXPECT_EQ(Loc::t("Zapisz"), "Save");
}

TEST_F(LocTest, SystemLanguagesAndTheTablesFolder) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    ::setenv("LANGUAGE", "de:fr_FR::", 1);
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    ::setenv("LANG", "pl_PL.UTF-8", 1);
    EXPECT_EQ(Loc::systemLanguages(), (std::vector<std::string>{"de", "fr_FR", "it_IT.UTF-8", "pl_PL.UTF-8"}));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
        else ::unsetenv(names[i]);
    }

    // The program's resources first; a file named "Jezyki" counts; else the working directory's folder.
    const fs::path resources = temp_ / "resources", work = temp_ / "work";
    fs::create_directories(resources);
    fs::create_directories(work / "Jezyki");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    EXPECT_EQ(Loc::resourceDir({resources}), work / "Jezyki");
    writeAll(resources / "Jezyki", "");
    EXPECT_EQ(Loc::resourceDir({resources}), resources / "Jezyki");
    fs::remove_all(work / "Jezyki");
    EXPECT_EQ(Loc::resourceDir({temp_ / "none"}), std::nullopt);
    fs::current_path(before);
}

TEST(Graphemes, CharactersAndLetters) {
    EXPECT_EQ(Graphemes::count("e\u0301a"), 2u);             // a combining accent joins its letter
    EXPECT_EQ(Graphemes::count("a\r\nb"), 3u);
    EXPECT_EQ(Graphemes::count("🇵🇱🇩🇪"), 2u);
    EXPECT_EQ(Graphemes::count("Ścieżki", 3), 3u);
    EXPECT_EQ(Graphemes::prefixBytes("Ścieżki", 3), std::string("Ści").size());
    EXPECT_EQ(Graphemes::prefixBytes("ab", 3), std::string_view::npos);
    EXPECT_EQ(Graphemes::prefixBytes("abe\u0301x", 3), std::string("abe\u0301").size());
    for (std::string_view letters : {"a", "Ж", "中", "ł", "x1"}) EXPECT_TRUE(Graphemes::containsLetter(letters)) << letters;
    for (std::string_view none : {"", "12,5", "→ · ●", "%@ %@", "٣"}) EXPECT_FALSE(Graphemes::containsLetter(none)) << none;
    EXPECT_EQ(Graphemes::lastLetter("ab12"), 1u);
    EXPECT_EQ(Graphemes::lastLetter("1中2"), 1u);
}

}  // namespace
