// Opening links without a desktop: every URL is recorded, the answer comes from a queue.
#include "platform/headless/HeadlessLinkOpener.h"

namespace qv {

bool HeadlessLinkOpener::open(std::string_view url) {
    opened.emplace_back(url);
    if (answers.empty()) return defaultAnswer;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace qv
