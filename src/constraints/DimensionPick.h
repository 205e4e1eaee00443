// What the canvas's dimension and constraint tools have picked or are placing.
#pragma once

#include <optional>
#include <string>

namespace qv {

// An object, or one segment of it (the segment's index), picked on the canvas.
struct DimensionPick {
    std::string id;
    std::optional<int> edge;
    friend bool operator==(const DimensionPick&, const DimensionPick&) = default;
};

// The dimension being placed with the dimension tool: its object, key, picked segment, placement offset
// (drawing units) and whether its variant was chosen by the user.
struct DimensionPending {
    std::string id;
    std::string key;
    std::optional<int> edge;
    double offset = 0;
    bool forced = false;
};

}  // namespace qv
