// A saved V-carve job: a named V-carving of drawing contours with its own settings, stored in the project
// as one marker comment among the root element's children (see camsetup/VCarveJobs.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Model3DMarker.h"
#include "document/VCarveMarker.h"
#include "camsetup/VCarveSettings.h"

namespace qv {

struct VCarveJob {
    // The comment text that starts a job record (19 bytes, ends in a space).
    static constexpr std::string_view marker = VCarveMarker::job;

    std::int64_t id = 0;            // the job's number in the project; 0 or less: not saved yet
    std::string name;               // shown in the dialog and written into the G-code header
    std::vector<std::string> ids;   // the contours to carve, in the user's order
    VCarveSettings settings;
    bool enabled = true;            // exports of all operations and the project simulation include it
    // The refusal of the first stored setting that did not read ("Nieprawidłowa liczba <key>: <text>."),
    // empty for a job that read whole or was never stored. Such a setting is not a number (a tool number
    // -1), and vcarveOutlines refuses the job with this text, so it is never carved with a default.
    std::string unread{};
    // Every stored field that did not read (missing, given twice or not readable), with its refusal: the
    // dialog shows no made-up value for them.
    std::vector<Model3DMarker::UnreadField> unreadFields{};

    friend bool operator==(const VCarveJob&, const VCarveJob&) = default;
};

}  // namespace qv
