// The program's fixed links and the pre-filled bug-report e-mail.
#include "app/Links.h"

#include <sys/utsname.h>

#include "platform/LinkOpener.h"
#include "platform/Loc.h"

namespace qv::Links {

// Supplies the program's fixed web links, its version and kernel texts, and a mailto link for bug
// reports. The bugReportURL without parameters gathers the support address, version, kernel
// release and language code and passes them to the four-parameter one, which checks the address
// before it builds anything. The functions keep no state besides the two static link strings.
const std::string& website() {
    static const std::string link = "https://quorvane.pl/";
    return link;
}

const std::string& forum() {
    static const std::string link = "https://quorvane.pl/forum";
    return link;
}

std::string appVersion() {
    const std::string_view version = QUORVANE_VERSION;
    // An empty QUORVANE_VERSION gives "0.5", so the result is never empty.
    return version.empty() ? std::string("0.5") : std::string(version);
}

std::string kernelRelease() {
    struct utsname name {};
    if (::uname(&name) != 0) return "";
    return name.release;
}

std::string percentEncode(std::string_view text) { return qv::percentEncode(text); }

namespace {

// local@domain of printable ASCII without characters that would end or split a mailto path.
bool plainAddress(std::string_view address) {
    const size_t at = address.find('@');
    // Exactly one "@" with text on both sides: "@b", "a@" and "a@b@c" are all refused.
    if (at == 0 || at == std::string_view::npos || at + 1 >= address.size() || address.find('@', at + 1) != std::string_view::npos)
        return false;
    // Bytes above 127 fail either way: a signed char makes them negative, so c <= ' ' catches
    // them, and an unsigned one meets c >= 127.
    for (const char c : address)
        if (c <= ' ' || c >= 127 || c == '?' || c == '#' || c == '%' || c == '/' || c == '<' || c == '>' || c == '"')
            return false;
    return true;
}

}  // namespace

std::optional<std::string> bugReportURL(std::string_view address, std::string_view version, std::string_view kernel,
                                        std::string_view language) {
    if (!plainAddress(address)) return std::nullopt;
    const std::string subject = "Quorvane " + std::string(version) + ": " + Loc::t("zgłoszenie błędu");
    const std::string body =
        Loc::t("Opisz, co robiłeś i co się stało (najlepiej z plikiem .qvx i zrzutem ekranu):") + "\n\n\n---\nQuorvane " +
        std::string(version) + "\nLinux " + std::string(kernel) + "\n" + Loc::t("Język") + ": " + std::string(language);
    // The address goes in unencoded, which is why plainAddress must pass first.
    return "mailto:" + std::string(address) + "?subject=" + percentEncode(subject) + "&body=" + percentEncode(body);
}

std::optional<std::string> bugReportURL() {
    return bugReportURL(supportEmail, appVersion(), kernelRelease(), Loc::code());
}

}  // namespace qv::Links
