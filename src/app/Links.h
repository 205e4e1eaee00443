// The program's fixed links: the web site, the forum, the support address and the bug-report e-mail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::Links {

// The maker's web site and its forum ("/forum" on the same host).
const std::string& website();
const std::string& forum();
// Where bug reports and questions go.
inline constexpr std::string_view supportEmail = "pomoc@quorvane.pl";

// The program's version text ("0.5").
std::string appVersion();
// The running kernel's release as uname reports it ("6.1.0-18-amd64"); "" when it cannot be read.
std::string kernelRelease();

// A query component with every byte outside the unreserved set (letters, digits, "-._~") written as %XX:
// a space is %20, a line break %0A.
std::string percentEncode(std::string_view text);

// The pre-filled bug-report e-mail: "mailto:" + address, then "subject" and "body" in that order. None
// when the address is no plain e-mail address.
std::optional<std::string> bugReportURL(std::string_view address, std::string_view version,
                                        std::string_view kernel, std::string_view language);
// The same for this program: the support address, this version, this kernel and the interface language.
std::optional<std::string> bugReportURL();

}  // namespace qv::Links
