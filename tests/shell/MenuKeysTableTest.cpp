// The main menu's keys in every window of the project: a table over the windows, the widgets that may
// have the focus there (text fields included) and the keys. Run offscreen and, under Xvfb, on X11, where a
// text field claims keys such as Ctrl+E (end of line) for itself before any shortcut.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <map>
#include <set>

#include "GuiTestRegistry.h"
#include "shell/ProjectWindows.h"

namespace qv::test {

namespace {

// Text that a widget edits or selects itself: it may claim keys before any shortcut.
bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool editsText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget);
}

QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

}  // namespace

class MenuKeysTableTest : public QObject {
    Q_OBJECT

private slots:
    // The table of windows × focus × keys: in every window of the project, with the focus where the window
    // put it and in each of its text fields, every key of the main menu fires its item once. Undo and redo
    // in a field that edits text are the field's own; the clipboard keys are every window's own.
    void everyMenuKeyFiresFromEveryWindow() {
        ProjectWindows project;
        project.openAll();
        AppController& controller = project.controller;
        const auto& windows = project.windows;

        // The items with a key, and Ctrl+Y; each counts its firings instead of running its command.
        std::vector<QAction*> items;
        const std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu()) collect(action->menu());
                else if (!action->shortcut().isEmpty()) items.push_back(action);
            }
        };
        for (QAction* top : controller.menuBar()->actions())
            if (top->menu()) collect(top->menu());
        items.push_back(controller.redoShortcut());
        std::map<const QAction*, int> fired;
        const std::set<QString> clipboard = {QStringLiteral("cut"), QStringLiteral("copy"), QStringLiteral("paste"),
                                             QStringLiteral("selectAll")};
        std::erase_if(items, [&](const QAction* action) { return clipboard.contains(action->objectName()); });
        QVERIFY(items.size() >= 20);
        for (QAction* action : items) {
            QObject::disconnect(action, &QAction::triggered, &controller, nullptr);
            QObject::connect(action, &QAction::triggered, [&fired, action] { ++fired[action]; });
        }
        const auto ownsUndo = [&](const QAction* action, const QWidget* focus) {
            const bool undoOrRedo = action == controller.redoShortcut() ||
                                    action->objectName() == QLatin1String("undo") ||
                                    action->objectName() == QLatin1String("redo");
            return undoOrRedo && editsText(focus);
        };

        QStringList failures;
        size_t checked = 0;
        for (const auto& [name, open] : windows) {
            QWidget* window = open;
            if (!window || !window->isVisible()) {
                failures << name + QStringLiteral(": not open");
                continue;
            }
            QVERIFY2(bringToFront(window), qPrintable(name));
            std::vector<QWidget*> targets = {QApplication::focusWidget() ? QApplication::focusWidget() : window};
            for (QWidget* child : window->findChildren<QWidget*>())
                if (takesText(child) && child->isVisibleTo(window) && child->isEnabled() &&
                    child->focusPolicy() != Qt::NoFocus && child != targets.front())
                    targets.push_back(child);
            for (QWidget* target : targets) {
                for (QAction* action : items) {
                    if (ownsUndo(action, target)) continue;
                    QVERIFY2(bringToFront(window), qPrintable(name + QStringLiteral(" before ") +
                                                              action->shortcut().toString()));
                    target->setFocus();
                    const int before = fired[action];
                    const QKeyCombination keys = action->shortcut()[0];
                    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
                    ++checked;
                    if (fired[action] != before + 1)
                        failures << name + QStringLiteral(" · ") + describe(target) + QStringLiteral(" · ") +
                                        action->shortcut().toString() + QStringLiteral(" fired ") +
                                        QString::number(fired[action] - before);
                }
            }
        }
        for (const QString& failure : failures) qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(),
                 qPrintable(QString::number(failures.size()) + QStringLiteral(" keys did not fire")));
        QVERIFY(checked > 200);
        for (const auto& [name, window] : windows)
            if (window && window != controller.window()) window->close();
    }

    // Ctrl+W closes every window of the project other than the main window, from where the window put the
    // focus, the same way in each.
    void ctrlWClosesEverySecondaryWindow() {
        ProjectWindows project;
        project.openAll();
        QStringList failures;
        for (const auto& [name, open] : project.windows) {
            QWidget* window = open;
            if (window == project.controller.window()) continue;
            if (!window || !window->isVisible()) {
                failures << name + QStringLiteral(": not open");
                continue;
            }
            QVERIFY2(bringToFront(window), qPrintable(name));
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            const QString where = name + QStringLiteral(" · ") + describe(focus);
            QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
            QApplication::processEvents();
            // A window may go once it is closed.
            if (open && open->isVisible()) failures << where + QStringLiteral(": still open");
        }
        for (const QString& failure : failures) qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QVERIFY(project.controller.window()->isVisible());
    }
};

QV_GUI_TEST(MenuKeysTableTest)

}  // namespace qv::test

#include "MenuKeysTableTest.moc"
