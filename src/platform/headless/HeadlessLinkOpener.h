// Opening links without a desktop: every URL is recorded, the answer comes from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/LinkOpener.h"

namespace qv {

class HeadlessLinkOpener final : public LinkOpener {
public:
    // Records the URL; answers the first queued value, else defaultAnswer.
    bool open(std::string_view url) override;

    std::deque<bool> answers;
    bool defaultAnswer = true;
    std::vector<std::string> opened;
};

}  // namespace qv
