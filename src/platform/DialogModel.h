// The plain side of a dialog richer than a few text fields: its values as text and indices, the rules that
// enable its fields, the checks before it is applied, and a text form of every field for logs and queued
// answers. A Qt dialog only mirrors such a model; tests and headless runs edit it directly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class CAMCancellation;

// The part of a model's check whose work grows with the drawing (merging contours, laying out tool rings).
// It is made on the main thread once the quick check passed and holds copies of everything it reads, so a
// window runs it on a worker while the dialog stays responsive, and a headless run calls it in place.
struct LongCheck {
    // The dialog's line while the check runs: short, Polish.
    std::string progress;
    // Throws CAMError with the Polish message when the values cannot be applied (the dialog stays open). It
    // may stop early once the token is cancelled: the outcome of a cancelled check is dropped unread.
    std::function<void(const CAMCancellation&)> run;
};

// A pop-up: the option texts and the index of the chosen one.
struct Choice {
    std::vector<std::string> options;
    int index = 0;
    // Names from the document or the user that the options hold (parts, jobs, tools): shown as given
    // wherever one is a whole piece of an option.
    std::vector<std::string> names = {};

    // The chosen option's text; the index is always one of the options.
    const std::string& chosen() const;
};

// A table of texts as typed: the column titles and rows with one cell per column.
struct TextTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// Receives every field of a model once, by reference, in the order the dialog shows them.
class DialogFields {
public:
    virtual ~DialogFields() = default;
    virtual void text(std::string_view key, std::string& value) = 0;
    virtual void choice(std::string_view key, Choice& value) = 0;
    virtual void toggle(std::string_view key, bool& value) = 0;
    virtual void table(std::string_view key, TextTable& value) = 0;
};

// The base of every dialog model. A model also has a typed `apply()` of its own that calls check() and
// returns the result the command needs.
class DialogModel {
public:
    virtual ~DialogModel() = default;
    // The dialog's title: short, Polish.
    virtual std::string title() const = 0;
    virtual void fields(DialogFields& visit) = 0;
    // Whether the field can be edited with the values as they are now.
    virtual bool enabled(std::string_view key) const {
        (void)key;
        return true;
    }
    // Throws CAMError with the Polish message when the values cannot be applied; the dialog stays open.
    // Quick: work that grows with the drawing belongs in longCheck().
    virtual void check() const = 0;
    // The check whose work grows with the drawing, made from the values after check() passed; none for a
    // model whose whole check is check(). A dialog applies only values that passed both.
    virtual std::optional<LongCheck> longCheck() const { return std::nullopt; }
};

// The whole check on the calling thread: check(), then the long check, run in place and never cancelled.
// Throws the first refusal. Headless runs and tests apply a model through it.
void checkInPlace(const DialogModel& model);
// A long check alone run in place, never cancelled; throws its refusal. Headless runs of an edit that waits
// for such a check without a dialog run it through this.
void checkInPlace(const LongCheck& check);

// Every field as key and text: a text field as typed, a choice its option text, a switch "tak" or "nie",
// a table its rows on lines with the cells separated by tabs.
std::vector<std::pair<std::string, std::string>> fieldTexts(DialogModel& model);

// Sets one field from such a text, as a person would in the dialog. Throws CAMError for an unknown key, a
// disabled field, an option the choice does not have, a switch other than "tak"/"nie", or a table row
// whose cell count differs from the columns.
void setFieldText(DialogModel& model, std::string_view key, std::string_view text);

}  // namespace qv
