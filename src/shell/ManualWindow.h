// The user manual in a window of the program: the HTML among the resources with its pictures, its section
// links followed inside the window, so it opens on every desktop, with or without a web browser.
#pragma once

#include <filesystem>

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace qv {

// Titled "Instrukcja obsługi" in the interface language, with "Wstecz", "Naprzód", "Spis treści" and
// "Zamknij"; the manual itself stays as written. Ctrl+W closes it, as every window of the project.
class ManualWindow final : public QWidget {
public:
    explicit ManualWindow(const std::filesystem::path& manual, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // Shows the manual from its beginning.
    void showStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scales every picture wider than the text column down to its width, keeping its proportions; a
    // narrower one is shown at its own size.
    void fitPictures();

    QTextBrowser* browser_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
};

}  // namespace qv
