// The canvas's in-place value field: where it opens, and how Enter, Esc, a click on the canvas, another
// opening and a cancelled interaction end it.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/DocumentSession.h"
#include "canvas/gui/DrawingView.h"
#include "document/Project.h"
#include "platform/headless/HeadlessTimers.h"
#include "threed/ReliefCache.h"

namespace qv::test {

namespace {

// A shown 600 × 400 canvas with a headless session, and a log that the field's callbacks write to.
// The view is built from the session and the session from the platform, so the members must stay
// in this order; they are also destroyed in reverse.
struct InPlaceFieldCanvas {
    HeadlessPlatform platform;
    DocumentSession session{platform.services()};
    ReliefCache reliefs;
    DrawingView view{session, reliefs};
    std::vector<std::string> log;  // "commit <text>" and "cancel"

    InPlaceFieldCanvas() {
        session.setProject(std::make_unique<Project>(Project::blank()));
        view.resize(600, 400);
        view.show();
        // QWidget::hasFocus() holds only inside the active window, so the view is activated and
        // waited for before a test asks about focus.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Opens a 90 × 22 field with its bottom-left corner at the view point (y up).
    void open(const char* name, ViewPoint origin, bool withCancel = true) {
        InPlaceFieldRequest request;
        request.origin = origin;
        request.size = {90, 22};
        request.objectName = QString::fromUtf8(name);
        request.text = QStringLiteral("2,5");
        request.placeholder = QStringLiteral("R");
        // The text is read before the field is closed, because dimEditor() no longer gives the
        // field afterwards. The log entry comes last, so it also shows that closing from within
        // the field's own callback returned.
        request.commit = [this] {
            const QString text = view.dimEditor()->text();
            view.closeDimensionEditor();
            log.push_back("commit " + text.toStdString());
        };
        // Left out, request.cancel stays empty; the last part of the second test opens the field
        // that way.
        if (withCancel)
            request.cancel = [this] {
                view.closeDimensionEditor();
                log.push_back("cancel");
            };
        view.inPlaceField().open(DimensionEditorTarget{"7", std::string("key:") + name, std::nullopt}, std::move(request));
    }
};

}  // namespace

class InPlaceFieldTest : public QObject {
    Q_OBJECT

private slots:
    void opensAtItsViewFrameFocusedAndWholeSelected() {
        InPlaceFieldCanvas canvas;
        canvas.open("first", ViewPoint{112, 208});
        QLineEdit* field = canvas.view.findChild<QLineEdit*>(QStringLiteral("first"));
        // Finding the field by its object name and through dimEditor() must lead to the same
        // widget.
        QVERIFY(field && field == canvas.view.dimEditor());
        // y up from the bottom: the field's top edge is 400 − (208 + 22) widget points from the top.
        QCOMPARE(field->geometry(), QRect(112, 170, 90, 22));
        QVERIFY(field->isVisible());
        // Focus may arrive only after events are processed, hence the retrying check here.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("2,5"));
        QCOMPARE(field->placeholderText(), QStringLiteral("R"));
        QCOMPARE(canvas.view.state().dimEditorTarget->key, std::string("key:first"));
    }

    // One canvas serves all the cases, so each pass clears the log, focuses the canvas and opens a
    // new "first" field before acting on it.
    void enterEscClickAnotherOpeningAndCancelEndIt() {
        InPlaceFieldCanvas canvas;
        struct Case {
            const char* what;
            std::function<void(InPlaceFieldCanvas&)> act;
            std::vector<std::string> log;
            bool canvasFocused;
        };
        const Case cases[] = {
            {"Enter commits the typed text",
             [](InPlaceFieldCanvas& c) {
                 // The field opens with its text selected, so the typing replaces "2,5" and the
                 // commit reads "R 4", not "2,5R 4".
                 QTest::keyClicks(c.view.dimEditor(), QStringLiteral("R 4"));
                 QTest::keyClick(c.view.dimEditor(), Qt::Key_Return);
             },
             {"commit R 4"}, true},
            {"keypad Enter commits too",
             [](InPlaceFieldCanvas& c) { QTest::keyClick(c.view.dimEditor(), Qt::Key_Enter, Qt::KeypadModifier); },
             {"commit 2,5"}, true},
            {"Esc cancels", [](InPlaceFieldCanvas& c) { QTest::keyClick(c.view.dimEditor(), Qt::Key_Escape); }, {"cancel"}, true},
            {"a click on the canvas commits",
             [](InPlaceFieldCanvas& c) { QTest::mouseClick(&c.view, Qt::LeftButton, {}, QPoint(300, 300)); }, {"commit 2,5"},
             true},
            {"another opening closes the first unheard",
             [](InPlaceFieldCanvas& c) { c.open("second", ViewPoint{10, 10}); }, {}, false},
            {"a cancelled interaction closes it unheard, the focus where it was",
             [](InPlaceFieldCanvas& c) { c.view.cancelInteraction(); }, {}, false},
        };
        for (const Case& c : cases) {
            canvas.log.clear();
            canvas.view.setFocus();
            canvas.open("first", ViewPoint{112, 208});
            // A QPointer turns null when its widget is destroyed, so the checks below can still
            // ask about the field after it is gone.
            QPointer<QLineEdit> first = canvas.view.dimEditor();
            QTRY_VERIFY2(first->hasFocus(), c.what);
            c.act(canvas);
            QVERIFY2(canvas.log == c.log, c.what);
            // Right after the action the field must be gone or at least hidden; its deletion may
            // come later.
            QVERIFY2(!first || !first->isVisible(), c.what);
            QTRY_VERIFY2(!first, c.what);  // deleted once the event loop runs
            // The three checks don't suit the last two cases: another opening leaves the second
            // field in use, and a cancelled interaction doesn't hand the focus to the canvas.
            if (c.canvasFocused) {
                QVERIFY2(!canvas.view.dimEditor(), c.what);
                QVERIFY2(!canvas.view.state().dimEditorTarget, c.what);
                QVERIFY2(canvas.view.hasFocus(), c.what);
            }
            // Closes the "second" field before the next pass opens "first".
            canvas.view.closeDimensionEditor();
        }
        // Without a cancel of its own, Esc closes the field and gives the keys back to the canvas.
        canvas.open("bare", ViewPoint{112, 208}, false);
        QTest::keyClick(canvas.view.dimEditor(), Qt::Key_Escape);
        QVERIFY(!canvas.view.dimEditor());
        // The last case left the log empty and the bare field still has its commit, so an empty
        // log proves that Esc did not commit the text.
        QVERIFY(canvas.log.empty());
        QVERIFY(canvas.view.hasFocus());
    }
};

QV_GUI_TEST(InPlaceFieldTest)

}  // namespace qv::test

#include "InPlaceFieldTest.moc"
