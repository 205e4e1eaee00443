// Showing a dialog model to the user: the one way a command reaches a dialog richer than text fields.
#pragma once

#include <optional>

#include "platform/DialogModel.h"

namespace qv {

// Implemented for the desktop (platform/qt: each model type has its own dialog) and headless
// (platform/headless: answers from a queue).
class ModelDialogs {
public:
    virtual ~ModelDialogs() = default;
    // Lets the user edit the model. True when it was applied: the model holds the edited values and passed
    // its check. False when cancelled; the model may then hold half-edited values.
    virtual bool run(DialogModel& model) = 0;
};

// The edited copy of the model, or none when the dialog was cancelled.
template <class Model>
std::optional<Model> ask(ModelDialogs& dialogs, Model model) {
    if (!dialogs.run(model)) return std::nullopt;
    return model;
}

}  // namespace qv
