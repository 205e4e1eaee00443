// Open, save and folder panels.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct OpenPanelRequest {
    std::string message;
    std::vector<std::string> extensions;  // lower case, without the dot; empty allows every file
};

struct SavePanelRequest {
    std::string message;
    std::vector<std::string> extensions;  // the first is added to a name typed without it
    std::string proposedName;
    std::optional<std::filesystem::path> directory;
};

struct FolderPanelRequest {
    std::string message;
};

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class FilePanels {
public:
    virtual ~FilePanels() = default;
    // One chosen file, or none when the panel was cancelled.
    virtual std::optional<std::filesystem::path> open(const OpenPanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> save(const SavePanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> folder(const FolderPanelRequest& request) = 0;
};

}  // namespace qv
