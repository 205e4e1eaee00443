// The manual on the offscreen platform: "Instrukcja obsługi" shows it in a window of the program (no web
// browser needed) with its pictures; a section link moves to its section and "Wstecz" back; the window's
// title and buttons speak the interface language while the manual stays Polish.
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>

#include <filesystem>
#include <optional>
#include <string>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/HelpCommands.h"
#include "platform/Loc.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

struct ManualWindowShell {
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    ManualWindowShell() {
        // A desktop where nothing opens a web page or a file.
        platform.links.defaultAnswer = false;
        controller.start({"quorvane"});
    }
    // The manual's window after the menu item, or null.
    QWidget* openManual() {
        controller.action(QStringLiteral("Pomoc"), QStringLiteral("Instrukcja obsługi"))->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("manualWindow") && top->isVisible()) return top;
        return nullptr;
    }
};

QAbstractButton* button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QLatin1String(name));
}

// Dark pixels (text) in the viewport where the text is laid out: what is laid out is also drawn there.
int inkAt(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull()) return 0;
    const QRect rect = browser->cursorRect(found).adjusted(-400, -4, 0, 4) & browser->viewport()->rect();
    const QImage shown = browser->viewport()->grab().toImage();
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) ink += qGray(shown.pixel(x, y)) < 100;
    return ink;
}

// The top of the viewport lies on the block that holds the text.
bool showsAtTop(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull()) return false;
    const QRect rect = browser->cursorRect(found);
    return rect.top() >= -2 && rect.top() < browser->viewport()->height() / 3;
}

}  // namespace

class ManualWindowTest : public QObject {
    Q_OBJECT

private slots:
    void manualOpensInAWindowOfTheProgram() {
        ManualWindowShell shell;
        QWidget* window = shell.openManual();
        QVERIFY2(window, "no manual window");
        QVERIFY(shell.platform.alerts.shown.empty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Instrukcja obsługi"));
        auto* browser = window->findChild<QTextBrowser*>();
        QVERIFY(browser);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Pierwszy detal krok po kroku")));
        // The pictures beside the manual are shown.
        const QVariant picture =
            browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("obrazy/okno.png")));
        QVERIFY(picture.isValid());
        QVERIFY(!qvariant_cast<QImage>(picture).isNull() || !qvariant_cast<QPixmap>(picture).isNull());
        window->resize(900, 700);
        QApplication::processEvents();
        // The pictures fit the column, and fitting them changes nothing else: as many picture characters as
        // the manual has pictures, the text around them intact.
        QTRY_COMPARE(browser->horizontalScrollBar()->maximum(), 0);
        const std::optional<std::filesystem::path> file = findResource(manualResource);
        QVERIFY(file);
        const std::string html = readAll(*file);
        int pictures = 0;
        for (size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) ++pictures;
        int shown = 0;
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) shown += it.fragment().length();
        QCOMPARE(shown, pictures);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("13. Skrypty")));
        QVERIFY(window->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/manual-window.png")));

        // A section link of the contents moves the view to its section; "Wstecz" returns.
        QVERIFY(!button(window, "manualBack")->isEnabled());
        const QString link = QStringLiteral("Symulacja materiału (Ctrl+3)");
        const QTextCursor entry = browser->document()->find(link);
        QVERIFY(!entry.isNull());
        browser->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        const QRect rect = browser->cursorRect(entry);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(rect.width() / 2 + 20, 0));
        QApplication::processEvents();
        QVERIFY2(browser->verticalScrollBar()->value() > 0, "the link did not move the view");
        QVERIFY(showsAtTop(browser, QStringLiteral("9. Symulacja materiału")));
        QVERIFY2(inkAt(browser, QStringLiteral("9. Symulacja materiału")) > 100, "the section's heading is not drawn");
        // A section far below several fitted pictures is drawn where it is laid out too.
        browser->scrollToAnchor(QStringLiteral("generatory"));
        QApplication::processEvents();
        QVERIFY(showsAtTop(browser, QStringLiteral("12. Generatory")));
        QVERIFY2(inkAt(browser, QStringLiteral("12. Generatory")) > 100, "the section's heading is not drawn");
        QVERIFY(button(window, "manualBack")->isEnabled());
        QVERIFY(window->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/manual-window-section.png")));
        button(window, "manualBack")->click();
        QApplication::processEvents();
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // "Spis treści" from anywhere.
        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
        button(window, "manualContents")->click();
        QApplication::processEvents();
        QVERIFY(showsAtTop(browser, QStringLiteral("Spis treści")));
        // Opened again, it starts from the beginning in the same window.
        QCOMPARE(shell.openManual(), window);
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        window->close();
    }

    // Every picture is followed by its caption without a gap, the one of section 11 too: the block that holds
    // a picture is as tall as the picture and a line at most, and the space before the caption is two lines
    // at most (the page's line height of one and a half lines made it half a picture).
    void picturesSitRightAboveTheirCaptions() {
        ManualWindowShell shell;
        QWidget* window = shell.openManual();
        QVERIFY2(window, "no manual window");
        window->resize(900, 700);
        QApplication::processEvents();
        auto* browser = window->findChild<QTextBrowser*>();
        QTRY_COMPARE(browser->horizontalScrollBar()->maximum(), 0);
        QTextDocument* document = browser->document();
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        const double line = QFontMetricsF(document->defaultFont()).lineSpacing();
        int pictures = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().charFormat().isImageFormat()) continue;
                ++pictures;
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                const QString name = image.name();
                QVERIFY2(image.height() > 0, qPrintable(name));
                const QRectF holder = layout->blockBoundingRect(block);
                const QRectF next = layout->blockBoundingRect(block.next());
                QVERIFY2(holder.height() <= image.height() + line,
                         qPrintable(QStringLiteral("%1: block %2 px for a picture of %3 px").arg(name).arg(holder.height()).arg(image.height())));
                QVERIFY2(next.top() - holder.bottom() <= 2 * line,
                         qPrintable(QStringLiteral("%1: %2 px before the caption").arg(name).arg(next.top() - holder.bottom())));
            }
        QVERIFY(pictures >= 10);
        browser->scrollToAnchor(QStringLiteral("obrobka3d"));
        QApplication::processEvents();
        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->value() + 120);
        QApplication::processEvents();
        QVERIFY(window->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/manual-window-3d.png")));
        window->close();
    }

    // The window's title and buttons in the interface language; the manual itself stays Polish.
    void titleAndButtonsFollowTheLanguage() {
        const std::filesystem::path tables = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki";
        for (const char* code : {"en", "de", "uk"}) {
            Loc::load(code, tables);
            {
                ManualWindowShell shell;
                QWidget* window = shell.openManual();
                QVERIFY2(window, code);
                QCOMPARE(window->windowTitle(), QString::fromStdString(Loc::t("Instrukcja obsługi")));
                QVERIFY(window->windowTitle() != QStringLiteral("Instrukcja obsługi"));
                const std::pair<const char*, const char*> buttons[] = {{"manualBack", "Wstecz"},
                                                                       {"manualForward", "Naprzód"},
                                                                       {"manualContents", "Spis treści"},
                                                                       {"manualClose", "Zamknij"}};
                for (const auto& [name, polish] : buttons) {
                    QAbstractButton* shown = button(window, name);
                    QVERIFY(shown);
                    QVERIFY2(shown->text() != QString::fromUtf8(polish), name);
                    QCOMPARE(shown->text(), QString::fromStdString(Loc::t(polish)));
                    QVERIFY2(shown->width() >= shown->sizeHint().width(), name);
                }
                QVERIFY(window->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("Spis treści")));
                QVERIFY(window->grab().save(
                    QStringLiteral(QUORVANE_SCREENSHOT_DIR "/manual-window-%1.png").arg(QLatin1String(code))));
                window->close();
            }
            Loc::load("pl", std::nullopt);
        }
    }
};

QV_GUI_TEST(ManualWindowTest)

}  // namespace qv::test

#include "ManualWindowTest.moc"
