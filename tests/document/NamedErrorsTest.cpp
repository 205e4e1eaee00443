// How the headless modes name the operation, the V-carve job and the file a refusal concerns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/NamedErrors.h"

namespace qv {
namespace {

// Calls operationMessage with the operation name "Profil 1". A message that already names the
// operation must come back unchanged, and any other gets the prefix "Operacja Profil 1: ". The
// name counts when it follows "Operacja", "w operacji" or "w", or when it opens the text with a
// colon after it. "Profil 1 to nie…" opens with the bare name and a space, so it still gets the
// prefix.
TEST(NamedErrors, AnOperationIsNamedOnceAndMessagesThatNameItStay) {
    struct Case {
        std::string message;
        // Empty means that the message is expected back as it went in.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Za mało punktów konturu #3.", "Operacja Profil 1: Za mało punktów konturu #3."},
        {"Przekroczony limit ścieżki.", "Operacja Profil 1: Przekroczony limit ścieżki."},
        {"Operacja Profil 1 ma nieobsługiwany typ albo nie ma geometrii.", ""},
        {"Operacja Profil 1: Nieprawidłowy zapis logiczny Enabled: tak.", ""},
        {"Profil 1: posuw musi być dodatni.", ""},
        {"Brak parametru ToolDiameter w operacji Profil 1.", ""},
        {"Brak parametru ToolDiameter w operacji Profil 1 — wpisz go we właściwościach.", ""},
        {"Nieobsługiwane VelocityMode=X w Profil 1.", ""},
        // Another operation whose name begins with this one's is not this one.
        {"Brak parametru ToolDiameter w operacji Profil 12.",
         "Operacja Profil 1: Brak parametru ToolDiameter w operacji Profil 12."},
        {"Profil 1 to nie ten sam tekst.", "Operacja Profil 1: Profil 1 to nie ten sam tekst."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operationMessage(c.message, "Profil 1"), c.expected.empty() ? c.message : c.expected) << c.message;
}

TEST(NamedErrors, JobsAndFilesAreNamedUnlessTheMessageNamesThem) {
    EXPECT_EQ(vcarveJobMessage("Za mało punktów konturu.", "Znak"), "Zadanie V-carvingu Znak: Za mało punktów konturu.");
    // The name counts as given here although it stands inside Polish quotation marks, so no second
    // "Znak" is put in front.
    EXPECT_EQ(vcarveJobMessage("Kontury zadania „Znak” zostały usunięte z rysunku.", "Znak"),
              "Kontury zadania „Znak” zostały usunięte z rysunku.");
    EXPECT_EQ(fileMessage("/tmp/a.cb", "To nie jest projekt."), "Plik /tmp/a.cb: To nie jest projekt.");
    // The path at the end of the text is enough to leave out the "Plik" prefix.
    EXPECT_EQ(fileMessage("/tmp/a.cb", "Nie można odczytać pliku: /tmp/a.cb"), "Nie można odczytać pliku: /tmp/a.cb");
}

}  // namespace
}  // namespace qv
