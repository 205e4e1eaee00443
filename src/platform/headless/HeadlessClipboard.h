// The clipboard without a system: it keeps the copied text in memory for the life of the object.
#pragma once

#include "platform/Clipboard.h"

namespace qv {

class HeadlessClipboard final : public Clipboard {
public:
    void setShapes(const std::string& text) override { text_ = text; }
    std::optional<std::string> shapes() const override { return text_; }
    // Empties the clipboard, as another program copying something else would.
    void clear() { text_.reset(); }

private:
    std::optional<std::string> text_;
};

}  // namespace qv
