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
};

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class Alerts {
public:
    virtual ~Alerts() = default;
    // Shows the alert and returns the index of the chosen button; -1 when it was closed without one.
    virtual int run(const AlertRequest& request) = 0;
};

}  // namespace qv
