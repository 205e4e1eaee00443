// The informational commands of the help menus: About, the project report, the manual, the credits
// text, the web site and forum, and the bug report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace qv {

class DocumentSession;

// The About alert: "Quorvane 0.5" and what the program does, one button.
void about(DocumentSession& session);
// The plain-text report on the open project ("Brak projektu" without one); changes nothing.
void report(DocumentSession& session);
// The Polish manual among the resources, which the program shows in a window of its own; none, after
// the error alert "Brak instrukcji w pakiecie programu.", when it is missing.
std::optional<std::filesystem::path> manualFile(DocumentSession& session,
                                                const std::vector<std::filesystem::path>& folders = resourceFolders());
void openWebsite(DocumentSession& session);
void openForum(DocumentSession& session);
// Opens the pre-filled bug-report e-mail; when no mail program takes it, the error alert gives the
// address to write to by hand.
void reportBug(DocumentSession& session);

// The manual's place among the resources.
inline constexpr const char* manualResource = "Instrukcja/instrukcja-pl.html";
// The licence of the clipping library the program links.
inline constexpr const char* clipperLicenceResource = "Licencje/Clipper-LICENSE.txt";

// The five paragraphs of the credits: copyright, the introduction, the clipping library's credit line
// and address, its licence text ("Boost Software License 1.0" when the resource is missing or no UTF-8
// text) and the trademark note.
std::vector<std::string> creditsParagraphs(const std::vector<std::filesystem::path>& folders = resourceFolders());
// The paragraphs with one empty line between each two.
std::string creditsText(const std::vector<std::string>& paragraphs);

}  // namespace qv
