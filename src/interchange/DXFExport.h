// The drawing written as a minimal ASCII DXF R12: header, layer table and CIRCLE, POINT and POLYLINE
// entities in millimetres (the header says so), whatever unit the drawing is in.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace qv {

class Project;

struct DXFExport {
    std::string text;  // CR LF line ends, final CR LF
    int entities = 0;  // CIRCLE, POINT and POLYLINE entities written
};

// With ids exactly those objects (hidden or not), else every object that is not hidden, in document
// order. Objects that cannot be written are left out; never throws.
DXFExport exportDXF(const Project& project, const std::optional<std::set<std::string>>& ids = std::nullopt);
// The same text handed to the sink in pieces of about 64 KB as it is made, so that the text of a large
// drawing never stands whole in memory (a file written as it comes); returns the entity count.
int exportDXF(const Project& project, const std::optional<std::set<std::string>>& ids, const ByteSink& sink);

// The DXF layer name: Polish letters without their marks, every other character that is not an ASCII
// letter, digit or one of "-_$" as "_"; "0" for an empty result.
std::string dxfLayerName(std::string_view name);
// The nearest of the nine basic DXF colours to an "r,g,b" text; 7 when it has fewer than three numbers.
int dxfColourNumber(std::string_view colour);

}  // namespace qv
