// Open, save and folder panels.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Loc.h"

namespace qv {

// A check box shown under the file view of an open panel.
struct PanelCheckBox {
    std::string title;
    bool on = true;  // its state when the panel opens
};

struct OpenPanelRequest {
    std::string message;
    std::vector<std::string> extensions;  // lower case, without the dot; empty allows every file
    std::optional<PanelCheckBox> checkBox = std::nullopt;  // read back by openWithCheckBox
};

// The file chosen in an open panel with a check box, and the box's state when the panel closed.
struct OpenPanelChoice {
    std::filesystem::path file;
    bool checked = false;
};

struct SavePanelRequest {
    std::string message;
    std::vector<std::string> extensions;  // the first is added to a name typed without it
    std::string proposedName;
    std::optional<std::filesystem::path> directory;
    // When given, the message is a template ("%@" for each value) and these are its values.
    std::vector<Loc::Value> messageValues = {};
};

struct FolderPanelRequest {
    std::string message;
    std::optional<std::filesystem::path> directory = std::nullopt;  // where the panel opens
    // When given, the message is a template ("%@" for each value) and these are its values.
    std::vector<Loc::Value> messageValues = {};
};

// A panel's message in the interface language: a template's names as stored, everything else translated.
inline std::string shownMessage(const std::string& message, const std::vector<Loc::Value>& values) {
    return values.empty() ? Loc::t(message) : Loc::shown(message, values);
}

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class FilePanels {
public:
    virtual ~FilePanels() = default;
    // One chosen file, or none when the panel was cancelled.
    virtual std::optional<std::filesystem::path> open(const OpenPanelRequest& request) = 0;
    // As open(), showing the request's check box (none: the box is reported off).
    virtual std::optional<OpenPanelChoice> openWithCheckBox(const OpenPanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> save(const SavePanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> folder(const FolderPanelRequest& request) = 0;
};

}  // namespace qv
