// The language menu of the main window and the restart into a newly chosen language.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>

#include <system_error>

#include "shell/AppController.h"
#include <nlohmann/json.hpp>

#include "platform/Alerts.h"
#include "platform/Settings.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Starts the executable at its absolute path directly: no shell and no search of PATH.
bool startOwnProgram(const QString& program) {
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) return false;
    return QProcess::startDetached(program, {});
}

}  // namespace

QMenu* AppController::languageMenu(QWidget* parent, const std::optional<std::filesystem::path>& tables) {
    auto* menu = new QMenu(uiText("Język / Language"), parent);
    menu->setObjectName(QStringLiteral("languageMenu"));
    const std::string running = Loc::code();
    for (const Loc::Language& language : Loc::languages) {
        const std::string code(language.code);
        std::error_code ec;
        if (code != "pl" && (!tables || !std::filesystem::exists(*tables / (code + ".json"), ec))) continue;
        // Each language is named in its own language, whatever the interface's.
        QAction* entry = menu->addAction(QString::fromUtf8(language.name.data(), static_cast<qsizetype>(language.name.size())));
        entry->setData(QString::fromStdString(code));
        entry->setCheckable(true);
        entry->setChecked(code == running);
        connect(entry, &QAction::triggered, this, [this, entry] {
            // The check mark stays on the running language: a choice takes effect at the next start.
            entry->setChecked(entry->data().toString().toStdString() == Loc::code());
            run([this, entry] { chooseLanguage(entry); });
        });
    }
    return menu;
}

void AppController::chooseLanguage(const QAction* entry) {
    if (!entry || entry->data().typeId() != QMetaType::QString) return;
    const std::string code = entry->data().toString().toStdString();
    session_.settings().setValue("ui.language", code);
    const int answer = services_.alerts.run({AlertStyle::informational,
                                             "Język zostanie zmieniony po ponownym uruchomieniu Quorvane.",
                                             Loc::languageName(code),
                                             {"Uruchom ponownie", "Później"}});
    if (answer != 0) return;
    const bool confirmed = session_.confirmDiscard();
    if (!confirmed) return;
    // A failure to start is not shown: the setting is written, and the next start by hand takes it.
    const QString program = QCoreApplication::applicationFilePath();
    if (startProgram) startProgram(program);
    else startOwnProgram(program);
    session_.confirmClose();
    quit();
}

}  // namespace qv
