// The window "Skrypt projektu (JavaScript)": the toolbar, the file label, the editor, the console and the
// progress sheet of a run. It only mirrors ScriptController.
#pragma once

#include <QWidget>

#include <string>

#include "app/ScriptController.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class CAMSheet;

class ScriptWindow final : public QWidget {
    Q_OBJECT
public:
    // The pool runs the scripts and must outlive the window.
    ScriptWindow(DocumentSession& session, WorkerPool& pool, ScriptRunSetup setup = {}, QWidget* parent = nullptr);
    ~ScriptWindow() override;

    ScriptController& controller() { return controller_; }

    QPlainTextEdit* editor() const { return editor_; }
    QPlainTextEdit* console() const { return console_; }
    QCheckBox* watchBox() const { return watch_; }
    QLabel* fileLabel() const { return label_; }
    // The toolbar's buttons by their titles ("Uruchom Ctrl+R", "Przykłady", "API…" ...).
    QPushButton* button(const QString& title) const;
    QMenu* examplesMenu() const { return examples_; }
    // The sheet of the run under way; null when none is shown.
    CAMSheet* sheet() const { return sheet_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void mirror();

    ScriptController controller_;
    QPlainTextEdit* editor_ = nullptr;
    QPlainTextEdit* console_ = nullptr;
    // The console's text as the controller last gave it: it is translated again only when it changes.
    std::string consoleShown_;
    QCheckBox* watch_ = nullptr;
    QLabel* label_ = nullptr;
    QMenu* examples_ = nullptr;
    CAMSheet* sheet_ = nullptr;
};

}  // namespace qv
