// The holding-tab settings of a profile operation, read and checked from its HoldingTabs element.
#pragma once

#include <optional>
#include <string>

namespace qv {

class Operation;

// Lengths in mm. A tab's height is measured up from the operation's final depth.
struct HoldingTabSettings {
    std::string method;         // "None", "Automatic" or "Manual"
    std::string style;          // "Triangle" or "Square": the tab's profile along the path
    double width = 0;           // tab length along the contour
    double height = 0;          // tab height above the final depth
    int minimum = 0;            // least number of automatic tabs
    int maximum = 0;            // greatest number of automatic tabs
    double distance = 0;        // wanted spacing of automatic tabs; 0 = exactly minimum tabs
    double sizeThreshold = 0;   // contours shorter than this (drawing length) get no automatic tabs
    bool useLeadIns = false;    // only checked: special entries after square tabs are refused

    // The settings of the operation's HoldingTabs child; none when it has neither HoldingTabs nor Tabs.
    // Throws CAMError for a Tabs list without settings, settings still inherited from a style
    // (state other than "Value"), an unknown method or style, numbers that are not finite or out of
    // range, an unreadable UseLeadIns, and square tabs combined with a special lead-in.
    static std::optional<HoldingTabSettings> read(const Operation& operation);

    friend bool operator==(const HoldingTabSettings&, const HoldingTabSettings&) = default;
};

}  // namespace qv
