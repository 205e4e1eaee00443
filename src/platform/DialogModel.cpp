// Text access to the fields of a dialog model.
#include "platform/DialogModel.h"

#include <functional>

#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv {

// Turns a dialog model's fields into text and back, and runs its checks on the calling thread.
// Both directions hand a visitor to the model's `fields()`, which passes each value by reference:
// `fieldTexts` only reads the values, while `setFieldText` writes to the one whose key matches.
// They share the same text forms, so a change to one needs the same change in the other.
const std::string& Choice::chosen() const {
    // An empty option list fails this condition even at the default index 0.
    QV_ASSERT(index >= 0 && static_cast<size_t>(index) < options.size());
    return options[static_cast<size_t>(index)];
}

void checkInPlace(const DialogModel& model) {
    model.check();
    // Reached only when check() did not throw, as a long check is made from values that passed the
    // quick one.
    if (const std::optional<LongCheck> slow = model.longCheck()) checkInPlace(*slow);
}

void checkInPlace(const LongCheck& check) {
    const CAMCancellation never;
    check.run(never);
}

namespace {

// Keeps empty parts, so n separators give n + 1 parts: "a\t\tb" split at tabs gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string quoted(std::string_view key) { return "„" + std::string(key) + "”"; }

// Calls one of the handlers for every field.
class Visitor final : public DialogFields {
public:
    // All four handlers must be set before the visitor reaches `fields()`: calling an empty
    // std::function throws std::bad_function_call.
    std::function<void(std::string_view, std::string&)> onText;
    std::function<void(std::string_view, Choice&)> onChoice;
    std::function<void(std::string_view, bool&)> onToggle;
    std::function<void(std::string_view, TextTable&)> onTable;

    void text(std::string_view key, std::string& value) override { onText(key, value); }
    void choice(std::string_view key, Choice& value) override { onChoice(key, value); }
    void toggle(std::string_view key, bool& value) override { onToggle(key, value); }
    void table(std::string_view key, TextTable& value) override { onTable(key, value); }
};

// Separators stand only between rows and cells, never at the end: rows {a, b} and {c, d} give
// "a\tb\nc\td".
std::string tableText(const TextTable& table) {
    std::string out;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        if (r) out += '\n';
        for (size_t c = 0; c < table.rows[r].size(); ++c) out += (c ? "\t" : "") + table.rows[r][c];
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> fieldTexts(DialogModel& model) {
    std::vector<std::pair<std::string, std::string>> out;
    Visitor visit;
    visit.onText = [&](std::string_view key, std::string& value) { out.emplace_back(key, value); };
    visit.onChoice = [&](std::string_view key, Choice& value) { out.emplace_back(key, value.chosen()); };
    visit.onToggle = [&](std::string_view key, bool& value) { out.emplace_back(key, value ? "tak" : "nie"); };
    visit.onTable = [&](std::string_view key, TextTable& value) { out.emplace_back(key, tableText(value)); };
    model.fields(visit);
    return out;
}

void setFieldText(DialogModel& model, std::string_view key, std::string_view text) {
    bool found = false;
    // Asks enabled() only for the field sought, and throws before the caller's handler has changed
    // its value.
    auto matches = [&](std::string_view fieldKey) {
        if (fieldKey != key) return false;
        found = true;
        if (!model.enabled(key)) throw CAMError("Pole " + quoted(key) + " jest nieaktywne.");
        return true;
    };
    Visitor visit;
    visit.onText = [&](std::string_view fieldKey, std::string& value) {
        if (matches(fieldKey)) value = text;
    };
    visit.onChoice = [&](std::string_view fieldKey, Choice& value) {
        if (!matches(fieldKey)) return;
        // The first of several equal options wins; the index stays as it was when none matches.
        for (size_t i = 0; i < value.options.size(); ++i)
            if (value.options[i] == text) {
                value.index = static_cast<int>(i);
                return;
            }
        throw CAMError("Pole " + quoted(key) + " nie ma wartości " + quoted(text) + ".");
    };
    visit.onToggle = [&](std::string_view fieldKey, bool& value) {
        if (!matches(fieldKey)) return;
        if (text != "tak" && text != "nie") throw CAMError("Pole " + quoted(key) + " przyjmuje „tak” albo „nie”.");
        value = text == "tak";
    };
    visit.onTable = [&](std::string_view fieldKey, TextTable& value) {
        if (!matches(fieldKey)) return;
        std::vector<std::vector<std::string>> rows;
        // An empty text clears the table. Without this test split() would return one empty line,
        // read as a row with a single empty cell.
        if (!text.empty())
            for (const std::string& line : split(text, '\n')) {
                rows.push_back(split(line, '\t'));
                if (rows.back().size() != value.columns.size())
                    throw CAMError(Loc::counted("Wiersz tabeli %@ ma {%@ komórkę|%@ komórki|%@ komórek|%@ komórki} zamiast %@.",
                                           {quoted(key), std::to_string(rows.back().size()), std::to_string(value.columns.size())}));
            }
        // Replaced only after every line passed, so a refused row leaves the old rows whole.
        value.rows = std::move(rows);
    };
    model.fields(visit);
    if (!found) throw CAMError("Nieznane pole " + quoted(key) + ".");
}

}  // namespace qv
