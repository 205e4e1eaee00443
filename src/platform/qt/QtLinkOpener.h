// Opening links with the desktop's default applications (QDesktopServices).
#pragma once

#include "platform/LinkOpener.h"

namespace qv {

class QtLinkOpener final : public LinkOpener {
public:
    bool open(std::string_view url) override;
};

}  // namespace qv
