// Values an upper layer decodes from a project's tree and keeps with the project until the tree is
// reloaded; the document holds them through this base without knowing their types.
#pragma once

namespace qv {

struct DerivedData {
    virtual ~DerivedData() = default;
};

}  // namespace qv
