// The help commands: About, the project report, the manual, the credits text, the web links and the
// pre-filled bug-report e-mail.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <functional>
#include <set>

#include "app/HelpCommands.h"
#include "app/Links.h"
#include "app/SessionTestSupport.h"
#include "document/Xml.h"
#include "platform/LinkOpener.h"
#include "platform/Loc.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(Links, BugReportIsAMailWithSubjectThenBody) {
    // The kernel release is read from the running machine, so the expected body matches on
    // whatever system runs the test.
    struct utsname system {};
    ASSERT_EQ(::uname(&system), 0);
    const std::optional<std::string> link = Links::bugReportURL();
    ASSERT_TRUE(link);
    const std::string prefix = "mailto:" + std::string(Links::supportEmail) + "?subject=";
    // A reverse search limited to position 0 is a prefix test. It has to stop the test on failure,
    // because the subject is cut out by the length of this prefix.
    ASSERT_EQ(link->rfind(prefix, 0), 0u) << *link;
    const size_t body = link->find("&body=");
    ASSERT_NE(body, std::string::npos);
    // The subject is spelled out already encoded, independently of the encoder: "ł" is two bytes
    // in UTF-8 and so becomes %C5%82.
    EXPECT_EQ(link->substr(prefix.size(), body - prefix.size()),
              "Quorvane%200.5%3A%20zg%C5%82oszenie%20b%C5%82%C4%99du");
    // The expected body goes through the program's own encoder, so an encoding error could appear
    // on both sides and cancel out. The literal fragments checked further down, %0A for a line
    // break and %20 for a space, guard against that.
    const std::string expectedBody =
        Links::percentEncode("Opisz, co robiłeś i co się stało (najlepiej z plikiem .qvx i zrzutem ekranu):\n\n\n---\n"
                             "Quorvane 0.5\nLinux " + std::string(system.release) + "\nJęzyk: pl");
    // 6 is the length of "&body=", which starts at the position found above.
    EXPECT_EQ(link->substr(body + 6), expectedBody);
    EXPECT_EQ(Loc::code(), "pl");
    EXPECT_NE(expectedBody.find("%0ALinux%20"), std::string::npos);
    EXPECT_TRUE(expectedBody.ends_with("%0AJ%C4%99zyk%3A%20pl")) << expectedBody;
    EXPECT_EQ(link->find(' '), std::string::npos);
    EXPECT_EQ(link->find('\n'), std::string::npos);

    EXPECT_EQ(Links::appVersion(), "0.5");
    // The website is compared without its last character, so the forum address need not repeat
    // that character to pass.
    EXPECT_EQ(Links::forum().rfind(Links::website().substr(0, Links::website().size() - 1), 0), 0u);
    EXPECT_TRUE(Links::forum().ends_with("/forum"));
    // One address for each way to be malformed: empty, no @, a space, two @, a "?" that would
    // start the link's header fields too early, and nothing before the @. Each must give no link
    // at all.
    for (const char* bad : {"", "bez-malpy", "a b@c.pl", "a@b@c", "x@y.pl?cc=z", "@c.pl"})
        EXPECT_FALSE(Links::bugReportURL(bad, "0.5", "6.1", "pl")) << bad;
}

TEST(HelpCommands, ReportBugOpensTheMailOrGivesTheAddress) {
    SessionFixture f;
    reportBug(f.session);
    ASSERT_EQ(f.platform.links.opened.size(), 1u);
    EXPECT_EQ(f.platform.links.opened.front(), Links::bugReportURL());
    EXPECT_TRUE(f.platform.alerts.shown.empty());

    // The queued answer makes the next link fail to open, which switches reportBug from the mail
    // to an alert with the address.
    f.platform.links.answers = {false};
    reportBug(f.session);
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Nie udało się otworzyć programu pocztowego. Napisz na " +
                                                       std::string(Links::supportEmail) + "."});

    openWebsite(f.session);
    openForum(f.session);
    EXPECT_EQ(f.platform.links.opened.back(), Links::forum());
    // The failed attempt is recorded too: the two mails take indexes 0 and 1, so the website is at
    // 2 and the forum, opened last, at 3.
    EXPECT_EQ(f.platform.links.opened[2], Links::website());
}

// Without a program for a link, the error alert names the address or the folder; nothing fails silently.
// The manual needs no such program: the program shows it itself.
TEST(HelpCommands, LinksNoProgramOpensAreNamed) {
    SessionFixture f;
    f.platform.links.defaultAnswer = false;
    openWebsite(f.session);
    openForum(f.session);
    EXPECT_TRUE(manualFile(f.session));
    f.session.autosave().showAutosaveFolder();
    // Three and not four: the manual was found in between, yet it never reached the link opener.
    ASSERT_EQ(f.platform.links.opened.size(), 3u);
    // The order follows the calls above, since the alerts are compared as a sequence.
    const std::vector<std::string> named = {Links::website(), Links::forum(), f.session.autosave().store().dir.string()};
    std::vector<std::string> expected;
    for (const std::string& name : named) expected.push_back("Nie można otworzyć: " + name);
    EXPECT_EQ(f.alertTexts(), expected);
    EXPECT_EQ(f.platform.alerts.shown.front().message, "Nie można wykonać operacji");
}

TEST(HelpCommands, AboutNamesTheProgramAndItsPlatform) {
    SessionFixture f;
    about(f.session);
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    const AlertRequest& alert = f.platform.alerts.shown.front();
    EXPECT_EQ(alert.message, "Quorvane 0.5");
    // Just the first line is compared here and the ending below, so the text between them can
    // change without breaking the test.
    EXPECT_EQ(alert.informative.substr(0, alert.informative.find('\n')), "Natywny edytor CAD/CAM dla Linuksa.");
    EXPECT_TRUE(alert.informative.ends_with("\n\nLicencje komponentów: Pomoc → Licencje i podziękowania."));
    EXPECT_EQ(alert.buttons.size(), 1u);
}

TEST(HelpCommands, ReportChangesNothing) {
    SessionFixture f;
    report(f.session);
    // Before a file is opened the report still shows its alert, with this text in place of the
    // diagnostics.
    ASSERT_EQ(f.alertTexts(), std::vector<std::string>{"Brak projektu"});
    EXPECT_EQ(f.platform.alerts.shown.front().message, "Raport projektu");
    EXPECT_EQ(f.platform.alerts.shown.front().buttons, std::vector<std::string>{"Zamknij"});

    f.openFile("plyta.cb", drawingInUnits(""));
    const std::string before = f.session.project()->data();
    report(f.session);
    EXPECT_EQ(f.platform.alerts.shown.back().informative, f.session.project()->diagnostics());
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_FALSE(f.session.history().canUndo());
    // The content is compared as well as the changed flag and the history, so an edit that
    // bypassed both would still be caught.
    EXPECT_EQ(f.session.project()->data(), before);
}

TEST(HelpCommands, ManualComesFromTheResourcesOrIsReportedMissing) {
    SessionFixture f;
    // The search is limited to an empty temporary folder, which forces the missing case even
    // though the manual is shipped.
    EXPECT_FALSE(manualFile(f.session, {f.folder.path()}));
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Brak instrukcji w pakiecie programu."});

    // The manual shipped with the program; no other program is asked to open it.
    const std::optional<fs::path> shipped = findResource(manualResource);
    ASSERT_TRUE(shipped);
    EXPECT_EQ(manualFile(f.session), shipped);
    // Still the one alert from the failed search above; finding the manual adds none.
    EXPECT_EQ(f.alertTexts().size(), 1u);
    EXPECT_TRUE(f.platform.links.opened.empty());
    EXPECT_NE(readAll(*shipped).find("<html lang=\"pl\">"), std::string::npos);
}

// Every element below the node, the node first.
void visitElements(const xmlNode* node, const std::function<void(const xmlNode*)>& visit) {
    // Siblings are handled by the loop and children by recursion, so a null child list simply ends
    // a branch. The siblings after the starting node are visited too, and a node that is not an
    // element is skipped.
    for (; node; node = node->next) {
        if (!isElement(node)) continue;
        visit(node);
        visitElements(node->children, visit);
    }
}

// The shipped manual is well-formed, each picture it shows lies beside it, and each link inside it leads
// to a section of it.
TEST(HelpCommands, ManualPicturesAndSectionLinksExist) {
    const std::optional<fs::path> manual = findResource(manualResource);
    ASSERT_TRUE(manual);
    const std::string text = readAll(*manual);
    const std::string doctype = "<!DOCTYPE html>\n";
    // The exact doctype line is required because its length is cut off before parsing, leaving the
    // XML parser the text that follows it.
    ASSERT_EQ(text.rfind(doctype, 0), 0u);
    const XmlDocPtr document = parseXml(std::string_view(text).substr(doctype.size()), true);
    std::vector<std::string> pictures;
    std::vector<std::string> links;
    std::set<std::string> sections;
    visitElements(xmlDocGetRootElement(document.get()), [&](const xmlNode* element) {
        // Ids are collected from every element during the walk and the links compared after it, so
        // a link may point to a section further down.
        if (const std::optional<std::string> id = attr(element, "id")) sections.insert(*id);
        // A picture without a source is kept as an empty string. Joined to the manual's folder it
        // names the folder itself, so the regular file check below fails instead of passing over
        // it.
        if (isElement(element, "img")) pictures.push_back(attr(element, "src").value_or(""));
        const std::optional<std::string> href = attr(element, "href");
        // Links that leave the page are ignored; "#abc" is stored as "abc" to match the id.
        if (isElement(element, "a") && href && href->starts_with("#")) links.push_back(href->substr(1));
    });
    // The lower bounds here and for the links keep the loops from passing on empty lists, for
    // example if the walk found nothing.
    EXPECT_GE(pictures.size(), 5u);
    for (const std::string& picture : pictures) {
        // Joining an absolute path would discard the manual's folder, and the file could then be
        // found on this machine but not beside the manual.
        EXPECT_FALSE(fs::path(picture).is_absolute()) << picture;
        EXPECT_TRUE(fs::is_regular_file(manual->parent_path() / picture)) << picture;
    }
    EXPECT_GE(links.size(), 10u);
    for (const std::string& link : links) EXPECT_TRUE(sections.contains(link)) << link;
}

TEST(HelpCommands, CreditsNameTheClippingLibraryAndItsLicence) {
    const std::vector<std::string> shipped = creditsParagraphs();
    // The exact count must hold before the paragraphs are read by index, up to 4.
    ASSERT_EQ(shipped.size(), 5u);
    EXPECT_EQ(shipped[1], "Quorvane korzysta z następującego oprogramowania innych autorów:");
    EXPECT_EQ(shipped[2].rfind("Clipper 6.4.2", 0), 0u);
    EXPECT_NE(shipped[2].find('\n'), std::string::npos);
    EXPECT_NE(shipped[3].find("Boost Software License - Version 1.0"), std::string::npos);
    EXPECT_EQ(shipped[4].rfind("Nazwy CamBam, Mach3 i inne są znakami towarowymi", 0), 0u);
    // Paragraphs are joined by a blank line, while a line break inside one, as in "b\nc", stays
    // single.
    EXPECT_EQ(creditsText({"a", "b\nc", "d"}), "a\n\nb\nc\n\nd");

    TempFolder empty;
    // With no licence file in the searched folder, the licence's short name takes the place of its
    // full text.
    EXPECT_EQ(creditsParagraphs({empty.path()})[3], "Boost Software License 1.0");
    fs::create_directories(empty / "Licencje");
    // The bytes FF and FE never occur in valid UTF-8, so this file exists but cannot be used as
    // text; the result must be the same short name as when it is absent.
    writeAll(empty / "Licencje" / "Clipper-LICENSE.txt", "\xff\xfe nie UTF-8");
    EXPECT_EQ(creditsParagraphs({empty.path()})[3], "Boost Software License 1.0");
}

}  // namespace
}  // namespace qv::test
