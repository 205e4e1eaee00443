// Small measures shared by the generator's self-test suites.
#pragma once

#include <libxml/tree.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "cam/NCProgram.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv::CAMSelfTest {

inline bool isFeed(const Move& move) { return !move.rapid; }

// The program's feed moves, in order.
inline std::vector<Move> feedMoves(const NCProgram& program) {
    std::vector<Move> out;
    for (const Move& move : program.moves)
        if (isFeed(move)) out.push_back(move);
    return out;
}

// XY distance between two points.
inline double planar(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The same X and Y within 1e-9 mm each.
inline bool sameXY(const V& a, const V& b) { return std::abs(a.x - b.x) <= 1e-9 && std::abs(a.y - b.y) <= 1e-9; }

// The current view of the operation with that element (views are rebuilt by every reload).
inline Operation operationWithElement(const Project& project, const xmlNode* element) {
    for (const Operation& operation : project.operations())
        if (operation.node() == element) return operation;
    throw CAMError("Brak operacji.");
}

// Holding-tab settings written as plain children of the operation's HoldingTabs element.
inline void writeTabSettings(xmlNode* tabs, const std::vector<std::pair<std::string_view, std::string_view>>& keys) {
    for (const auto& [name, value] : keys) put(tabs, name, value);
}

}  // namespace qv::CAMSelfTest
