// The generator kinds whose parts can be reopened in their dialog and rebuilt under the same record.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qv::GeneratorRegistry {

// The dialog that edits one kind: the name of the window command that opens it with a record; the
// window binds each name to that command.
struct Editor {
    std::string_view dialog;
};

// Exactly the eight kinds: "slot.cross", "slot.tree", "slot.comb", "box.finger", "gear.spur",
// "plate.keyboard", "holes.grid", "holes.honeycomb".
const std::map<std::string, Editor, std::less<>>& editors();

}  // namespace qv::GeneratorRegistry
