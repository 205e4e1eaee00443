// The mouse wheel over fields in every window: a choice list, number box, slider or tab bar changes on the
// wheel only while it has the focus; over one the user did not pick, the wheel scrolls what holds it.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

#include "GuiTestRegistry.h"
#include "app/Machining3DForm.h"
#include "platform/qt/LocTranslator.h"
#include "shell/ProjectWindows.h"

namespace qv::test {

namespace {

// One notch of a mouse wheel turned towards the user, over the middle of the widget, delivered as the
// window system delivers it: to the window, which hands it to the widget under the pointer (the field
// may pass it on to its parents).
void wheelOver(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(window->windowHandle(), &wheel);
    QApplication::processEvents();
}

// What the wheel would change in a field, as text; empty for a widget the wheel does not step.
QString stepped(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget)) return {};
    if (const auto* choice = qobject_cast<const QComboBox*>(widget))
        return QString::number(choice->currentIndex()) + QLatin1Char(' ') + choice->currentText();
    if (const auto* number = qobject_cast<const QAbstractSpinBox*>(widget)) return number->text();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(widget)) return QString::number(slider->value());
    if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) return QString::number(tabs->currentIndex());
    return {};
}

int scrolled(const QWidget* field) {
    for (const QWidget* holder = field->parentWidget(); holder; holder = holder->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(holder)) return area->verticalScrollBar()->value();
    return -1;
}

QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

}  // namespace

class WheelFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // Each kind of field in a form taller than its scroll area: without the focus the wheel leaves the
    // field as it is, scrolls the form and gives the field no focus; once the field has the focus, the
    // wheel changes it.
    void eachKindOfFieldTakesTheWheelOnlyWithTheFocus() {
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane"});
        struct Kind {
            const char* name;
            std::function<QWidget*()> make;
        };
        const Kind kinds[] = {
            {"choice list", [] {
                 auto* box = new QComboBox;
                 box->addItems({QStringLiteral("— własne parametry —"), QStringLiteral("T1"), QStringLiteral("T10")});
                 return box;
             }},
            {"editable choice list", [] {
                 auto* box = new QComboBox;
                 box->setEditable(true);
                 box->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")});
                 return box;
             }},
            {"number box", [] {
                 auto* box = new QSpinBox;
                 box->setRange(0, 100);
                 box->setValue(50);
                 return box;
             }},
            {"decimal box", [] {
                 auto* box = new QDoubleSpinBox;
                 box->setRange(0, 100);
                 box->setValue(6.35);
                 return box;
             }},
            {"slider", [] {
                 auto* slider = new QSlider(Qt::Horizontal);
                 slider->setRange(0, 100);
                 slider->setValue(50);
                 return slider;
             }},
            {"tab bar", [] {
                 auto* tabs = new QTabBar;
                 for (const char* title : {"Drzewo", "Inspektor", "Warstwy"}) tabs->addTab(QString::fromLatin1(title));
                 return tabs;
             }},
        };
        for (const Kind& kind : kinds) {
            QScrollArea area;
            auto* form = new QWidget;
            auto* rows = new QVBoxLayout(form);
            auto* other = new QLineEdit;
            rows->addWidget(other);
            rows->addSpacing(300);
            QWidget* field = kind.make();
            rows->addWidget(field);
            rows->addSpacing(900);
            area.setWidget(form);
            area.setWidgetResizable(true);
            area.resize(320, 240);
            area.show();
            QVERIFY(bringToFront(&area));
            area.ensureWidgetVisible(field, 0, 60);
            QApplication::processEvents();
            other->setFocus();
            const QString before = stepped(field);
            const int top = scrolled(field);
            wheelOver(field);
            QVERIFY2(stepped(field) == before, kind.name);
            QVERIFY2(scrolled(field) > top, kind.name);
            QVERIFY2(!field->hasFocus(), kind.name);

            area.ensureWidgetVisible(field, 0, 60);
            QApplication::processEvents();
            field->setFocus();
            QVERIFY2(field->hasFocus(), kind.name);
            wheelOver(field);
            QVERIFY2(stepped(field) != before, kind.name);
        }
    }

    // Every field of every window of the project, the focus elsewhere: the wheel over it changes nothing.
    // In the 3D machining form the wheel over the rest-machining tool scrolls the form and the tool stays
    // "— własne parametry —".
    void noWindowChangesAFieldUnderTheWheel() {
        ProjectWindows project;
        project.openAll();
        QStringList failures;
        int checked = 0;
        for (const auto& [name, open] : project.windows) {
            QWidget* window = open;
            if (!window || !window->isVisible()) {
                failures << name + QStringLiteral(": not open");
                continue;
            }
            QVERIFY2(bringToFront(window), qPrintable(name));
            // A field may go while others are tried (a choice that changed rebuilds a form).
            std::vector<QPointer<QWidget>> children;
            for (QWidget* child : window->findChildren<QWidget*>()) children.emplace_back(child);
            for (const QPointer<QWidget>& field : children) {
                if (!field || stepped(field).isEmpty() || !field->isVisibleTo(window) || !field->isEnabled()) continue;
                for (QWidget* holder = field->parentWidget(); holder && holder != window; holder = holder->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(holder)) area->ensureWidgetVisible(field);
                QApplication::processEvents();
                // Only where the pointer would be over the field itself.
                const QWidget* under = window->childAt(field->mapTo(window, field->rect().center()));
                if (under != field && !field->isAncestorOf(under)) continue;
                window->setFocus();
                if (field->hasFocus()) continue;
                const QString before = stepped(field);
                const QString what = name + QStringLiteral(" · ") + describe(field);
                wheelOver(field);
                ++checked;
                if (!field) failures << what + QStringLiteral(": the form was rebuilt");
                else if (stepped(field) != before)
                    failures << what + QStringLiteral(": ") + before +
                                    QStringLiteral(" → ") + stepped(field);
            }
        }
        for (const QString& failure : failures) qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QVERIFY(checked >= 8);

        // The fault as it was met: the 3D form scrolled to its rest-machining section with the pointer
        // over the tool.
        Machining3DWindow* machining = project.controller.machining3D();
        QVERIFY(machining);
        QVERIFY(bringToFront(machining));
        auto* rest = machining->findChild<QComboBox*>(QStringLiteral("restTool"));
        auto* area = machining->findChild<QScrollArea*>();
        QVERIFY(rest && area);
        area->verticalScrollBar()->setValue(0);
        area->ensureWidgetVisible(rest, 0, 0);
        QApplication::processEvents();
        QCOMPARE(rest->currentText(), uiText(Machining3DTexts::ownParameters));
        const int top = area->verticalScrollBar()->value();
        QVERIFY(top < area->verticalScrollBar()->maximum());
        wheelOver(rest);
        QCOMPARE(rest->currentText(), uiText(Machining3DTexts::ownParameters));
        QVERIFY(area->verticalScrollBar()->value() > top);
        QVERIFY(machining->grab().toImage().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/machining3d-wheel.png")));
    }
};

QV_GUI_TEST(WheelFieldsTest)

}  // namespace qv::test

#include "WheelFieldsTest.moc"
