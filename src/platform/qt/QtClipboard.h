// The system clipboard of the desktop: copied shapes travel as QMimeData under their private type.
#pragma once

#include "platform/Clipboard.h"

namespace qv {

class QtClipboard final : public Clipboard {
public:
    void setShapes(const std::string& text) override;
    std::optional<std::string> shapes() const override;
};

}  // namespace qv
