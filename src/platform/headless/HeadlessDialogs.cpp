// Alerts, the input form, the model dialogs and the file panels answered from queues.
#include "platform/headless/HeadlessDialogs.h"

#include <algorithm>

#include "platform/CAMError.h"

namespace qv {

namespace {

// Answers dialogs without a screen: each call records what it was asked, then takes its reply from
// the front of a queue filled beforehand. takeFront serves the queues of optional answers, where a
// queued none and an empty queue both read as cancelled; the queues of plain values fall back to a
// default when empty. The model dialog differs in that it may use up several answers before one is
// accepted.
template <typename T>
std::optional<T> takeFront(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    const bool given = queue.front().has_value();
    T answer = given ? std::move(*queue.front()) : T();
    queue.pop_front();
    if (!given) return std::nullopt;
    return answer;
}

std::string promptLine(const FormRequest& request, const std::vector<std::string>& answers) {
    std::string line = "PROMPT " + request.title + ": ";
    for (size_t i = 0; i < request.fields.size(); ++i)
        line += (i ? " | " : "") + request.fields[i].label + "=" + request.fields[i].text;
    line += " → ";
    for (size_t i = 0; i < answers.size(); ++i) line += (i ? " | " : "") + answers[i];
    return line;
}

}  // namespace

int HeadlessAlerts::run(const AlertRequest& request) {
    shown.push_back(request);
    int answer = defaultAnswer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // Tested after the answer is taken, so an alert without buttons still uses up one queued
    // answer.
    if (request.buttons.empty()) return -1;
    // With two buttons, a queued 5 becomes 1 and a queued -3 becomes -1.
    return std::clamp(answer, -1, static_cast<int>(request.buttons.size()) - 1);
}

Alerts::Choice HeadlessAlerts::choose(const AlertRequest& request, const std::vector<std::string>& entries,
                                     int selected) {
    listsShown.push_back(entries);
    Choice choice;
    // Also records the request in shown, which plain alerts fill too, so positions in shown and
    // listsShown need not match.
    choice.button = run(request);
    choice.entry = selected;
    if (!entryAnswers.empty()) {
        choice.entry = entryAnswers.front();
        entryAnswers.pop_front();
    }
    // Handled apart because clamping to 0 and size - 1 would give an upper bound of -1, below the
    // lower one, which std::clamp does not allow.
    if (entries.empty()) choice.entry = -1;
    else choice.entry = std::clamp(choice.entry, 0, static_cast<int>(entries.size()) - 1);
    return choice;
}

std::optional<std::vector<std::string>> HeadlessInputForm::run(const FormRequest& request) {
    shown.push_back(request);
    std::optional<std::vector<std::string>> answer = takeFront(answers);
    if (answer) log.push_back(promptLine(request, *answer));
    return answer;
}

bool HeadlessModelDialogs::run(DialogModel& model) {
    const std::string title = model.title();
    shown.push_back(title);
    while (!answers.empty()) {
        std::optional<ModelDialogAnswer> answer = std::move(answers.front());
        answers.pop_front();
        // Only this none is used up; answers queued behind it stay for the next dialog.
        if (!answer) break;
        try {
            // Fields set by a refused answer are not put back here, so the next answer starts from
            // them and need only name those to correct.
            for (const auto& [key, text] : *answer) setFieldText(model, key, text);
            checkInPlace(model);
        } catch (const CAMError& error) {
            refusals.push_back(error.message());
            log.push_back("DIALOG " + title + ": " + error.message());
            continue;
        }
        std::string line = "DIALOG " + title + ":";
        const auto texts = fieldTexts(model);
        for (size_t i = 0; i < texts.size(); ++i) line += (i ? " | " : " ") + texts[i].first + "=" + texts[i].second;
        log.push_back(std::move(line));
        return true;
    }
    log.push_back("DIALOG " + title + ": anulowano");
    return false;
}

std::optional<std::filesystem::path> HeadlessFilePanels::open(const OpenPanelRequest& request) {
    openShown.push_back(request);
    return takeFront(openAnswers);
}

std::optional<OpenPanelChoice> HeadlessFilePanels::openWithCheckBox(const OpenPanelRequest& request) {
    bool checked = request.checkBox && request.checkBox->on;
    if (!checkBoxAnswers.empty()) {
        // A request without a check box yields false, yet the queued state is still used up.
        checked = request.checkBox && checkBoxAnswers.front();
        checkBoxAnswers.pop_front();
    }
    // Called after the box's state is taken, so a cancelled panel uses up its queued state as
    // well.
    std::optional<std::filesystem::path> file = open(request);
    if (!file) return std::nullopt;
    return OpenPanelChoice{std::move(*file), checked};
}

std::optional<std::filesystem::path> HeadlessFilePanels::save(const SavePanelRequest& request) {
    saveShown.push_back(request);
    return takeFront(saveAnswers);
}

std::optional<std::filesystem::path> HeadlessFilePanels::folder(const FolderPanelRequest& request) {
    folderShown.push_back(request);
    return takeFront(folderAnswers);
}

}  // namespace qv
