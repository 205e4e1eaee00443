// The refusal of a cutter too wide for a contour it is to cut inside, told apart from a generation's other
// refusals by callers that name the setting at fault.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Operation.h"
#include "platform/CAMError.h"

namespace qv {

class CutterFitError : public CAMError {
public:
    // contours: the ids of the contours the cutter does not fit in; cutter: its diameter (mm);
    // allowanceAtFault: the cutter alone would fit, the finishing allowance left beside the wall does not.
    CutterFitError(std::string message, std::vector<std::string> contours, double cutter, bool allowanceAtFault)
        : CAMError(message), reason_(std::move(message)), contours_(std::move(contours)), cutter_(cutter),
          allowanceAtFault_(allowanceAtFault) {}
    const std::vector<std::string>& contours() const { return contours_; }
    double cutter() const { return cutter_; }
    bool allowanceAtFault() const { return allowanceAtFault_; }
    // The refusal without the stored parameter it names as its cause (for callers that name their own key).
    const std::string& reason() const { return reason_; }

    // The same refusal naming the operation's parameter at its cause (parameterCause).
    CutterFitError withCause(std::string_view parameter, std::string_view value) const {
        CutterFitError caused(parameterCause(reason_, parameter, value), contours_, cutter_, allowanceAtFault_);
        caused.reason_ = reason_;
        return caused;
    }

private:
    std::string reason_;
    std::vector<std::string> contours_;
    double cutter_;
    bool allowanceAtFault_;
};

// The contours a refusal names after its reason: "Kontur: #1." for one, "Kontury: #1, #2." for several.
inline std::string contoursText(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "#" : ", #") + id;
    return ids.size() == 1 ? "Kontur: " + list + "." : "Kontury: " + list + ".";
}

}  // namespace qv
