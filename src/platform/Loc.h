// The translation layer: interface texts are written in Polish and translated when shown, from one JSON
// table per language in the folder "Jezyki". The language is chosen once per run, at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
class Settings;
}

namespace qv::Loc {

struct Language {
    std::string_view code;
    std::string_view name;  // in its own language
};

// The languages in menu and search order; Polish, the language of the program's texts, comes first.
inline constexpr std::array<Language, 10> languages{{
    {"pl", "Polski"},
    {"en", "English"},
    {"de", "Deutsch"},
    {"es", "Español"},
    {"pt", "Português"},
    {"fr", "Français"},
    {"it", "Italiano"},
    {"cs", "Čeština"},
    {"uk", "Українська"},
    {"zh", "中文 (简体)"},
}};

// Whether the code is one of `languages`.
bool isLanguage(std::string_view code);
// The name of the language; the code itself for one outside the list.
std::string languageName(std::string_view code);

// The current language code ("pl" until another language is loaded).
std::string code();

// A Polish word that means two things in the interface has one key per meaning: the word, this separator
// and a note on the meaning the key stands for ("Linia¦numer wiersza programu NC"). The tables
// translate such a key whole; in Polish, and for a key without an entry, the word before the separator is
// shown.
inline constexpr std::string_view meaningSeparator = "\u00A6";

// The text in the current language (Polish texts come back unchanged for "pl" and for texts without an
// entry, a key of one meaning as its word). A value that a template quotes („%@”) is a name from the
// document or the user and comes back as given. A counted list ("TEXT ×2, LINE poza zakresem ×1") is
// translated entry by entry, each count kept. Safe from any thread.
std::string t(std::string_view polish);

// The same for a text that holds names from the document or the user (a part, a tool, a layer, a file):
// wherever one of the names is a whole piece of the text (a template's value, a piece between " · "), it
// comes back as given.
std::string t(std::string_view polish, const std::vector<std::string>& names);

// A Polish text of the program with the names it holds: shown through t with those names kept.
struct Named {
    std::string text;
    std::vector<std::string> names = {};
    std::string shown() const { return t(text, names); }
};

// A template key ("%@" for each value) in the current language with the values put in as they are given:
// the table's translation of the key, or the key itself (in Polish and for a key without an entry), its
// placeholders filled in order or by position; a placeholder without a value is left out. The values are
// not translated, so a name stays as the user wrote it: the caller translates what is interface text.
std::string format(std::string_view key, const std::vector<std::string>& values);

// A value of a template: a name from the document or the user (a layer, an operation, a machine, a file)
// is shown as stored in every language and never looked up in the tables; any other value is an
// interface text and is translated.
struct Value {
    std::string text;
    bool name = true;
};
// The template key in the current language with its values: names as given, the other values translated.
std::string shown(std::string_view key, const std::vector<Value>& values);

// The text between the quotation marks of the current language („…” in Polish, “…” in English, «…» in
// Spanish ...): a name quoted in a list or a title that is put together from pieces.
std::string quoted(std::string_view text);

// Makes the code the current language and fills its tables from the file code + ".json" in the folder
// (none: resourceDir()). Returns the number of members of the file, 0 for "pl". Throws CAMError
// "Brak pliku języka <code>.json." for a missing or unreadable file and "Nieprawidłowy plik języka
// <code>.json." for one that is not JSON, not an object of strings or exceeds 16 MB. After a failure the code is the requested one and every text stays
// Polish. Must not run while other threads translate (start-up and the self-test).
std::size_t load(std::string_view code, const std::optional<std::filesystem::path>& folder);
std::size_t load(std::string_view code);

// The folder the current language's table was read from; none for Polish and after a failed load.
std::optional<std::filesystem::path> folder();

// The folder "Jezyki" among the program's resources when it exists, else "Jezyki" in the current working
// directory when it exists (as a path of any kind), else none.
std::optional<std::filesystem::path> resourceDir();
// The same with the program's resource folders given (tests).
std::optional<std::filesystem::path> resourceDir(const std::vector<std::filesystem::path>& resourceFolders);

// The system's preferred languages: the list in LANGUAGE (colon separated), then LC_ALL, LC_MESSAGES and
// LANG, leaving out unset and empty ones.
std::vector<std::string> systemLanguages();

// The language for this start: the setting "ui.language" when it is one of `languages` (its table is not
// looked for); else the first system language whose first two characters are "pl" or a listed code with
// a table in the folder; else "pl".
std::string preferred();
std::string preferred(const std::optional<std::string>& setting, const std::vector<std::string>& system,
                      const std::optional<std::filesystem::path>& folder);

// Start-up: chooses the language and loads it; any failure leaves the program in Polish. Returns true, and
// marks the interface routing as installed, when a language other than Polish is in use.
bool install();
bool install(Settings& settings, const std::vector<std::string>& system, const std::optional<std::filesystem::path>& folder);

// Whether install() put a language other than Polish in place (the interface texts are routed through t).
bool installed();

// Test support, off in the program: while on, every text or piece of a text that holds a word and that t()
// gives back unchanged because no entry covers it is recorded (a template's values and texts that are
// themselves translations of the table are not). Turning it on or off empties the record.
void recordUntranslated(bool on);
// The recorded texts, sorted.
std::vector<std::string> untranslated();

// The number of cached translations (tests and the benchmark).
std::size_t cacheSize();

// Texts longer than this many characters are translated but never cached.
inline constexpr std::size_t maxCachedCharacters = 4096;
// The cache is emptied when a store finds more entries than this.
inline constexpr std::size_t maxCacheEntries = 50000;
// A table file larger than this is refused.
inline constexpr std::uintmax_t maxTableBytes = 16u * 1024u * 1024u;

}  // namespace qv::Loc
