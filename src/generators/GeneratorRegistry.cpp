// The generator editor registry.
#include "generators/GeneratorRegistry.h"

namespace qv::GeneratorRegistry {

// Maps each record kind to the window command that reopens its part; the table is built once, on
// the first call, and std::less<> lets a string_view be looked up without building a string.
const std::map<std::string, Editor, std::less<>>& editors() {
    static const std::map<std::string, Editor, std::less<>> table = {
        {"slot.cross", {"slotFromSelection"}}, {"slot.tree", {"slotTree"}},
        {"slot.comb", {"slotComb"}},           {"box.finger", {"fingerBox"}},
        {"gear.spur", {"gear"}},               {"plate.keyboard", {"keyboardPlate"}},
        {"holes.grid", {"holeGrid"}},          {"holes.honeycomb", {"honeycomb"}},
    };
    return table;
}

}  // namespace qv::GeneratorRegistry
