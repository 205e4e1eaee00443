// Launch and quit of the desktop program: the settings migration, which document opens first (the file
// named on the command line, else the last project), the files the system hands over, and the
// unsaved-changes question on closing and quitting.
#include "app/DocumentSession.h"

#include <array>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "document/Utf8.h"
#include "platform/Alerts.h"
#include "platform/Settings.h"

namespace qv {

namespace fs = std::filesystem;

bool DocumentSession::migrateSettings(Settings& current, Settings& former) {
    if (current.boolean("migrated.tessmoor").value_or(false)) return false;
    // A former store that does not exist cannot be opened: the next launch tries again.
    std::error_code error;
    if (!fs::exists(former.file(), error)) return false;
    static constexpr std::array<std::string_view, 7> prefixes = {"sim.", "nav.", "inspector.", "draft.",
                                                                 "sketch.", "nc.", "lastDocumentPath"};
    // The copied keys and the mark are written together, as one change.
    const nlohmann::json values = former.all();
    nlohmann::json copied = nlohmann::json::object();
    for (const auto& [key, value] : values.items()) {
        bool wanted = false;
        for (std::string_view prefix : prefixes) wanted = wanted || key.rfind(prefix, 0) == 0;
        if (wanted && !current.contains(key)) copied[key] = value;
    }
    copied["migrated.tessmoor"] = true;
    current.setValues(copied);
    return true;
}

void DocumentSession::prepareLaunch(Settings& former) {
    // A settings file that did not read has been set aside; the user hears of it once, at launch.
    if (std::optional<std::string> problem = settings_.takeLoadProblem())
        services_.alerts.run({AlertStyle::warning, "Uszkodzony plik ustawień", *problem, {"Rozumiem"}});
    try {
        migrateSettings(settings_, former);
    } catch (const std::exception& error) {
        showError(error);
    }
    ncOptions_ = NCOutputOptions::fromSettings(settings_);
}

LaunchPlan DocumentSession::launchPlan(const std::vector<std::string>& arguments) {
    LaunchPlan plan;
    if (pendingOpenPath_) {
        plan.candidates.emplace_back(*pendingOpenPath_);
        pendingOpenPath_.reset();
    } else {
        std::optional<std::string> other;
        for (size_t i = 1; i < arguments.size() && plan.candidates.empty(); ++i) {
            const std::string& argument = arguments[i];
            if (argument.empty() || argument.front() == '-') continue;
            std::string extension = asciiLowercase(fs::path(argument).extension().string());
            if (extension == ".qvx" || extension == ".cb" || extension == ".dxf") plan.candidates.emplace_back(argument);
            else if (!other) other = argument;
        }
        // Naming a file never opens the last project silently in its place.
        if (plan.candidates.empty() && other)
            plan.refusal = "Plik " + fs::path(*other).filename().string() +
                           " nie jest projektem (.qvx, .cb) ani rysunkiem DXF (.dxf).";
    }
    if (const std::optional<std::string> last = settings_.string("lastDocumentPath")) {
        std::error_code error;
        if (!last->empty() && fs::exists(*last, error) &&
            (plan.candidates.empty() || !fs::equivalent(plan.candidates.front(), *last, error)))
            plan.candidates.emplace_back(*last);
    }
    return plan;
}

void DocumentSession::openFirstOf(std::vector<fs::path> files) {
    if (files.empty()) {
        if (!project_) openBlankAtLaunch();
        return;
    }
    const fs::path file = files.front();
    files.erase(files.begin());
    open(file, [this, rest = std::move(files)](LoadOutcome outcome) mutable {
        if (outcome == LoadOutcome::failed || outcome == LoadOutcome::cancelled) openFirstOf(std::move(rest));
    });
}

void DocumentSession::openBlankAtLaunch() {
    for (int attempt = 0; attempt < 2 && !project_; ++attempt) {
        try {
            setProject(std::make_unique<Project>(Project::blank()));
            resetForNewDocument();
        } catch (const std::exception& error) {
            showError(error);
        }
    }
}

void DocumentSession::launch(const std::vector<std::string>& arguments) {
    if (!autosave_.offForRun() && autosave_.offerCrashRecovery()) return autosave_.startAutosave();
    LaunchPlan plan = launchPlan(arguments);
    if (plan.refusal) showError(*plan.refusal);
    openFirstOf(std::move(plan.candidates));
    autosave_.startAutosave();
}

void DocumentSession::openFiles(const std::vector<std::string>& paths, bool windowExists) {
    if (!windowExists) {
        pendingOpenPath_ = paths.empty() ? std::nullopt : std::optional<std::string>(paths.front());
        return;
    }
    if (paths.empty() || !confirmDiscard()) return;
    open(paths.front());
}

bool DocumentSession::windowShouldClose() {
    closeConfirmed_ = confirmDiscard();
    return closeConfirmed_;
}

bool DocumentSession::applicationShouldTerminate() {
    if (!closeConfirmed_ && !confirmDiscard()) return false;
    closeConfirmed_ = true;
    autosave_.stopAutosave();
    autosave_.clearAutosaveNow();
    return true;
}

}  // namespace qv
