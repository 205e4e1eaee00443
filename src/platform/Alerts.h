// Modal alerts: a message, an explanation and a row of buttons; the answer is the chosen button.
#pragma once

#include <string>
#include <vector>

namespace qv {

enum class AlertStyle { informational, warning };

struct AlertRequest {
    AlertStyle style = AlertStyle::warning;
    std::string message;      // the bold first line
    std::string informative;  // the explanation under it
    std::vector<std::string> buttons;  // in order; the first is the default
    // Names from the document or the user that the texts hold: shown as stored in every language.
    std::vector<std::string> names = {};
};

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class Alerts {
public:
    virtual ~Alerts() = default;
    // Shows the alert and returns the index of the chosen button; -1 when it was closed without one.
    virtual int run(const AlertRequest& request) = 0;

    // The alert with a pop-up list under its text (410 × 28 points), the entry `selected` preselected.
    struct Choice {
        int button = -1;  // as run answers
        int entry = -1;   // the list entry shown when the alert closed
    };
    virtual Choice choose(const AlertRequest& request, const std::vector<std::string>& entries, int selected) = 0;
};

}  // namespace qv
