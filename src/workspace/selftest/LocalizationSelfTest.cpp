// Self-test suite of the language tables: each table loads, translates and keeps what must stay.
#include "workspace/selftest/LocalizationSelfTest.h"

#include <filesystem>
#include <string>

#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {

// Loads every table except the Polish one in turn and probes it through Loc::t, which answers from
// the table loaded last, so each load must come before its checks.
std::int64_t runLocalizationTests() {
    SuiteChecks checks("Loc", "Loc: ");
    const std::optional<std::filesystem::path> folder = Loc::resourceDir();
    checks.check(folder.has_value() && folder->filename() == "Jezyki", "folder Jezyki");
    // Whatever happens below, the run goes on in Polish.
    struct BackToPolish {
        // Runs during unwinding too, so a failed check cannot leave another language loaded.
        ~BackToPolish() { Loc::load("pl", std::nullopt); }
    } backToPolish;
    for (const Loc::Language& language : Loc::languages) {
        const std::string code(language.code);
        if (code == "pl") continue;
        std::size_t members = 0;
        try {
            members = Loc::load(code, folder);
        } catch (const std::exception& error) {
            // Puts the language code in front of the loader's message, to tell which table failed.
            throw CAMError("Loc: " + code + " " + error.what());
        }
        checks.check(members > 1000, code + " members");
        checks.check(Loc::t("Zapisz") != "Zapisz" && !Loc::t("Zapisz").empty(), code + " Zapisz");
        // The number must survive translation with its decimal comma; the second condition is
        // needed because the untranslated text would also contain "25,4".
        checks.check(Loc::t("Przeliczono na mm (× 25,4).").find("25,4") != std::string::npos &&
                         Loc::t("Przeliczono na mm (× 25,4).") != "Przeliczono na mm (× 25,4).",
                     code + " 25,4");
        if (code == "en") {
            checks.check(Loc::t("Zapisz") == "Save", "en Save");
            checks.check(Loc::t("Nowy projekt") == "New project", "en New project");
        }
    }
    // Loaded explicitly because backToPolish acts only on leaving the function, after this check.
    Loc::load("pl", std::nullopt);
    checks.check(Loc::code() == "pl" && Loc::t("Zapisz") == "Zapisz", "back to pl");
    return checks.passed();
}

}  // namespace qv
