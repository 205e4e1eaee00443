// Alerts, the input form, the model dialogs and the file panels without a screen: they answer from queues and record what
// they were asked, so the command line, the tests and the self-test never wait for a person.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Alerts.h"
#include "platform/FilePanels.h"
#include "platform/InputForm.h"
#include "platform/ModelDialogs.h"

namespace qv {

class HeadlessAlerts final : public Alerts {
public:
    // Each alert takes the first queued button index; with the queue empty it takes defaultAnswer
    // (clamped to the buttons, -1 for an alert without buttons).
    int run(const AlertRequest& request) override;
    // The button as run answers it (and recorded in `shown`); the entry is the first queued entry answer,
    // else the preselected one.
    Choice choose(const AlertRequest& request, const std::vector<std::string>& entries, int selected) override;

    std::deque<int> answers;
    std::deque<int> entryAnswers;
    std::vector<std::vector<std::string>> listsShown;
    int defaultAnswer = 0;
    std::vector<AlertRequest> shown;
};

class HeadlessInputForm final : public InputForm {
public:
    // Each form takes the first queued answer; with the queue empty it is cancelled.
    std::optional<std::vector<std::string>> run(const FormRequest& request) override;

    std::deque<std::optional<std::vector<std::string>>> answers;
    std::vector<FormRequest> shown;
    // One line per answered form: "PROMPT <title>: <label>=<text> | … → <answer> | …".
    std::vector<std::string> log;
};

class HeadlessFilePanels final : public FilePanels {
public:
    // Each panel takes the first answer of its own queue; with the queue empty it is cancelled.
    std::optional<std::filesystem::path> open(const OpenPanelRequest& request) override;
    // Takes its file from openAnswers and the box's state from checkBoxAnswers (with that queue empty,
    // the box as the request shows it).
    std::optional<OpenPanelChoice> openWithCheckBox(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> save(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> folder(const FolderPanelRequest& request) override;

    std::deque<std::optional<std::filesystem::path>> openAnswers, saveAnswers, folderAnswers;
    std::deque<bool> checkBoxAnswers;
    std::vector<OpenPanelRequest> openShown;
    std::vector<SavePanelRequest> saveShown;
    std::vector<FolderPanelRequest> folderShown;
};

// One queued answer to a model dialog: the fields to set, as key and text (setFieldText), in order.
using ModelDialogAnswer = std::vector<std::pair<std::string, std::string>>;

class HeadlessModelDialogs final : public ModelDialogs {
public:
    // Each dialog takes queued answers until one passes the model's check and its long check (both run in
    // place, checkInPlace), as a person corrects the values of a dialog that refused them; a queued none, or the queue running empty, cancels it.
    bool run(DialogModel& model) override;

    std::deque<std::optional<ModelDialogAnswer>> answers;
    std::vector<std::string> shown;     // the titles, one per dialog
    std::vector<std::string> refusals;  // the check's messages, in order
    // One line per dialog or refusal: "DIALOG <title>: <key>=<text> | …" with every field as applied,
    // "DIALOG <title>: <message>" for a refusal, "DIALOG <title>: anulowano" for a cancel.
    std::vector<std::string> log;
};

}  // namespace qv
