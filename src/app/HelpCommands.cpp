// The informational commands of the help menus: About, the project report, the manual, the credits
// text, the web site and forum, and the bug report.
#include "app/HelpCommands.h"

#include "app/DocumentSession.h"
#include "app/Links.h"
#include "document/Utf8.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/LinkOpener.h"
#include "platform/Loc.h"
#include "platform/Version.h"

namespace qv {

namespace fs = std::filesystem;

// The text is put together from separately translated sentences, so changing one leaves the
// translations of the others usable. The name and version in the title bypass translation.
void about(DocumentSession& session) {
    const std::string text = Loc::t("Natywny edytor CAD/CAM dla Linuksa.") + "\n" +
                             Loc::t("Nawigacja: ViewCube, orbita, pasek nawigacji; wymiary wg PN-EN ISO 129-1.") + "\n" +
                             Loc::t("Odczyt i zapis plików CamBam .cb, import DXF i STL.") + "\n" +
                             Loc::t("G-kod dla Mach3: profile z łukami, kieszenie z wyspami, mostki, otwory spiralne, "
                                    "obróbka 3D.") +
                             "\n\n" + Loc::t("Licencje komponentów: Pomoc → Licencje i podziękowania.");
    session.services().alerts.run({AlertStyle::informational, "Quorvane " + std::string(QUORVANE_VERSION), text, {"OK"}});
}

void report(DocumentSession& session) {
    const Project* project = session.project();
    // The session may have no project, so the pointer is tested before diagnostics() is called;
    // without one the alert still opens, with the placeholder text.
    session.services().alerts.run({AlertStyle::informational, Loc::t("Raport projektu"),
                                   project ? project->diagnostics() : Loc::t("Brak projektu"), {Loc::t("Zamknij")}});
}

std::optional<fs::path> manualFile(DocumentSession& session, const std::vector<fs::path>& folders) {
    std::optional<fs::path> manual = findResource(manualResource, folders);
    // The alert is raised here, so a caller that gets none back only has to stop.
    if (!manual) session.showError(CAMError(Loc::t("Brak instrukcji w pakiecie programu.")));
    return manual;
}

void openWebsite(DocumentSession& session) { session.openLink(Links::website(), Links::website()); }

void openForum(DocumentSession& session) { session.openLink(Links::forum(), Links::forum()); }

void reportBug(DocumentSession& session) {
    const std::optional<std::string> link = Links::bugReportURL();
    // The order matters: the link is dereferenced only once it is known to exist. A link that
    // could not be built and one that would not open both fall through to the same alert.
    if (link && session.services().links.open(*link)) return;
    session.showError(CAMError(Loc::t("Nie udało się otworzyć programu pocztowego. Napisz na ") +
                               std::string(Links::supportEmail) + "."));
}

std::vector<std::string> creditsParagraphs(const std::vector<fs::path>& folders) {
    // The fallback is set first and replaced only after the file was found, read and checked, so a
    // failure at any of these steps leaves it in place.
    std::string licence = "Boost Software License 1.0";
    if (const std::optional<fs::path> file = findResource(clipperLicenceResource, folders)) {
        try {
            // A CAMError from this read is dropped below, its message with it; an exception of
            // another type leaves the function.
            std::string text = readFileLimited(*file, 1'000'000, "Plik licencji jest zbyt duży.");
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
            // The check follows the trimming, so a file of nothing but spaces and line ends counts
            // as empty and keeps the fallback. "MIT\r\n\n" would become "MIT", which leaves the
            // spacing between paragraphs to creditsText.
            if (!text.empty() && isValidUtf8(text)) licence = std::move(text);
        } catch (const CAMError&) {
            // An unreadable licence file: the licence's name stands in for its text.
        }
    }
    // The order here is the order of display, as creditsText joins the paragraphs without
    // rearranging them.
    return {
        Loc::t("© 2026 Quorvane. Wszelkie prawa zastrzeżone."),
        Loc::t("Quorvane korzysta z następującego oprogramowania innych autorów:"),
        "Clipper 6.4.2 — Angus Johnson, 2010–2017\nhttps://sourceforge.net/projects/polyclipping/",
        licence,
        Loc::t("Nazwy CamBam, Mach3 i inne są znakami towarowymi ich właścicieli i służą wyłącznie do opisu zgodności "
               "formatów plików. Quorvane nie jest powiązany z ich producentami."),
    };
}

std::string creditsText(const std::vector<std::string>& paragraphs) {
    std::string text;
    // The separator goes before each paragraph but the first, so none trails: "a" and "b" give
    // "a\n\nb", a single paragraph stays as it is and an empty list gives an empty text.
    for (size_t i = 0; i < paragraphs.size(); ++i) text += (i ? "\n\n" : "") + paragraphs[i];
    return text;
}

}  // namespace qv
