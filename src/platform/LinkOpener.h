// Opening a link with the desktop's default application: web pages, e-mail links, files and folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Asks the desktop to open the URL ("https:", "mailto:", "file:"); false when it could not.
    virtual bool open(std::string_view url) = 0;
};

// The text with every byte outside the unreserved set (letters, digits, "-._~") and the extra characters
// `keep` written as %XX: a space is %20, a line break %0A.
std::string percentEncode(std::string_view text, std::string_view keep = "");

// The "file://" URL of an absolute path, with every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileURL(const std::filesystem::path& path);

}  // namespace qv
