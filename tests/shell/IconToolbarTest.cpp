// The icon toolbar of the main window: buttons, groups and separators in their rows, tooltips whose key
// hints the menu really handles, buttons enabled exactly when their command exists, the group colours as
// drawn, and the units pop-up both ways.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/CanvasTheme.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DrawingView.h"
#include "document/DisplayUnit.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

// One circle is enough of a document here: the tests look at the toolbar, the menu and the units,
// not at the shape.
const std::string kIconToolbarSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<circle id=\"1\" c=\"30,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts/></CADFile>\n";

// Opens the sample in a controller on the headless platform. The display unit is static state that
// outlives a shell, so it is set to millimetres on the way in and on the way out.
struct IconToolbarShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    IconToolbarShell() {
        // The controller member already exists when this body runs, but the unit is set before
        // start() opens the drawing.
        DisplayUnit::setCurrent(DisplayUnit::mm);
        writeAll(folder / "Płyta.cb", kIconToolbarSample);
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
    }
    // A failed check returns from the test early, possibly while inches are current. The
    // destructor still runs then, so the next test does not inherit them.
    ~IconToolbarShell() { DisplayUnit::setCurrent(DisplayUnit::mm); }
    // The result is dereferenced by the callers without a check, so the window must contain a
    // widget with this object name.
    QWidget* toolbar() const { return controller.window()->findChild<QWidget*>(QStringLiteral("iconToolbar")); }
    // The search is recursive and so also finds the buttons nested inside the group frames.
    QList<QToolButton*> buttons() const { return toolbar()->findChildren<QToolButton*>(); }
    // The menu items running the command (the menu names each item after its command).
    QList<QAction*> menuItems(const QString& command) const {
        return controller.menuBar()->findChildren<QAction*>(command);
    }
};

// The toolbar's widgets in layout order: a button as its command, a separator as "|", the units label and
// pop-up as "Jednostki" and "units", a group as "[TITLE … ]".
void describe(QLayout* layout, QStringList& words) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // A nested layout is walked in place and adds no brackets; only a widget with its own
        // layout counts as a group.
        if (QLayout* inner = item->layout()) {
            describe(inner, words);
            continue;
        }
        QWidget* widget = item->widget();
        // Spacers and stretches have neither a layout nor a widget and leave no word.
        if (!widget) continue;
        // The order of the casts matters: QLabel derives from QFrame, so labels must be recognised
        // before frames. A group is a frame too, but not a vertical line, so it falls through to
        // the last branch. A widget matching no branch is left out of the words.
        if (qobject_cast<QToolButton*>(widget)) words << widget->objectName();
        else if (qobject_cast<QComboBox*>(widget)) words << QStringLiteral("units");
        else if (auto* label = qobject_cast<QLabel*>(widget)) words << label->text();
        else if (auto* frame = qobject_cast<QFrame*>(widget); frame && frame->frameShape() == QFrame::VLine)
            words << QStringLiteral("|");
        else if (widget->layout()) {
            // The group's title label is an ordinary word inside the brackets, so the sketch group
            // begins "[ SZKIC startSelect".
            words << QStringLiteral("[");
            describe(widget->layout(), words);
            words << QStringLiteral("]");
        }
    }
}

// The channels are passed on as fractions from 0 to 1, the range fromRgbF expects.
QColor qtColour(const Color& colour) {
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
}

// Whether the pixel is the colour laid over the background at that alpha, within a few levels.
bool blended(QRgb pixel, const QColor& background, const QColor& colour, double alpha) {
    // For example, a background channel of 200 under a colour channel of 0 at alpha 0.35 gives 200
    // * 0.65 = 130, so 125 to 135 is accepted. The margin absorbs rounding in the drawing.
    const auto near = [alpha](int got, int under, int over) {
        return std::abs(got - (under * (1 - alpha) + over * alpha)) <= 5;
    };
    // All three channels have to agree; the pixel's own alpha is not looked at.
    return near(qRed(pixel), background.red(), colour.red()) && near(qGreen(pixel), background.green(), colour.green()) &&
           near(qBlue(pixel), background.blue(), colour.blue());
}

}  // namespace

class IconToolbarTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the remembered path before each test function, and so before its shell is built.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void rowsHoldTheButtonsInOrderWithGroupsAndSeparators() {
        IconToolbarShell shell;
        QWidget* stack = shell.toolbar()->findChild<QWidget*>(QStringLiteral("iconToolbarStack"));
        QVERIFY(stack);
        // Exactly two rows are required here, so itemAt(0) and itemAt(1) in the loop below exist.
        QCOMPARE(stack->layout()->count(), 2);
        // The words are split at single spaces, so each title, command and mark has to be one word
        // without spaces.
        const QStringList expected[2] = {
            QStringLiteral("newProject openProject save | Jednostki units undo redo "
                           "[ SZKIC startSelect startPolyline startArc3 startCircle addTextOutline startRectangle "
                           "startCentreRectangle startPolygon startDimension startMeasure ] "
                           "[ EDYCJA scaleSelection rotateSelection startFillet offsetSelection extrudeSelection "
                           "startTrim startExtend joinSelection startMirror startMove ]")
                .split(' '),
            QStringLiteral("[ WIĘZY constrainH constrainV constrainParallel constrainPerpendicular constrainEqual "
                           "constrainTangent constrainFix | linkCoincident linkConcentric linkHorizontal "
                           "linkVertical linkOnLine ] "
                           "[ OBRÓBKA makeFlipFrameUI mirrorToOtherSideUI newProfile newPocket newDrill "
                           "newSpiralHole newEngrave | generateToolpaths simulateStock vCarveSelection "
                           "openMachining3DWindow exportCAM exportAllCAM showToolLibrary ] "
                           "[ WIDOK toggleToolpathView fit topView isoView ]")
                .split(' '),
        };
        int buttons = 0;
        for (int row = 0; row < 2; ++row) {
            QStringList words;
            // The rows are nested layouts of the stack, not widgets, hence layout() on the item.
            describe(stack->layout()->itemAt(row)->layout(), words);
            QCOMPARE(words, expected[row]);
            // Adds one for each command word. Command names start with a small letter, while group
            // titles and "Jednostki" start with a capital and the marks are not letters; "units"
            // is the one lower-case word that is no button. The first row gives 5 + 10 + 10 = 25
            // and the second 12 + 14 + 4 = 30.
            for (const QString& word : words) buttons += word.front().isLower() && word != QStringLiteral("units");
        }
        QCOMPARE(buttons, 55);
        // The same number from the widget tree shows that no button sits in the toolbar outside
        // the rows walked above. A new button changes both counts and the expected words.
        QCOMPARE(shell.buttons().size(), 55);
        for (QToolButton* button : shell.buttons()) {
            QCOMPARE(button->size(), QSize(28, 26));
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        }
        QComboBox* units = shell.controller.unitsPopup();
        QCOMPARE(units->width(), 110);
        QCOMPARE(units->count(), 2);
        QCOMPARE(units->itemText(0), QStringLiteral("Milimetry"));
        QCOMPARE(units->itemText(1), QStringLiteral("Cale"));
    }

    void tooltipsArePolishAndTheirKeyHintsAreMenuShortcuts() {
        IconToolbarShell shell;
        // These samples are compared as whole texts; the loop further down checks the remaining
        // buttons only by rule.
        const std::pair<const char*, const char*> samples[] = {
            {"newProject", "Nowy projekt"},
            {"openProject", "Otwórz (.qvx, .cb, .dxf, .stl)"},
            {"startArc3", "Łuk przez 3 punkty · A"},
            {"scaleSelection", "Skaluj zaznaczone — cały komplet (np. logo) · Ctrl+Shift+K"},
            {"linkOnLine", "Między obiektami: punkt na prostej"},
            {"generateToolpaths", "Generuj ścieżki · Ctrl+G"},
            {"toggleToolpathView", "Pokaż / ukryj ścieżki narzędzia · Ctrl+'"},
            {"isoView", "Widok domowy · Home"},
        };
        for (const auto& [command, tooltip] : samples) {
            auto* button = shell.toolbar()->findChild<QToolButton*>(QString::fromUtf8(command));
            QVERIFY2(button, command);
            QCOMPARE(button->toolTip(), QString::fromUtf8(tooltip));
        }
        int hints = 0;
        for (QToolButton* button : shell.buttons()) {
            const QString tip = button->toolTip();
            QVERIFY2(!tip.isEmpty(), qPrintable(button->objectName()));
            QCOMPARE(button->accessibleName(), tip);
            // The three characters are the Mac signs for Command, Shift and Option, which must not
            // appear in these hints.
            for (const QChar mac : {QChar(0x2318), QChar(0x21E7), QChar(0x2325)}) QVERIFY2(!tip.contains(mac), qPrintable(tip));
            // The hint runs from "Ctrl+" to the end of the tooltip, so nothing may follow the
            // keys: "Generuj ścieżki · Ctrl+G" yields "Ctrl+G". Hints without Ctrl, such as "· A"
            // or "· Home", are skipped.
            const qsizetype ctrl = tip.indexOf(QStringLiteral("Ctrl+"));
            if (ctrl < 0) continue;
            ++hints;
            // A Ctrl hint names the shortcut of a menu item that runs the same command.
            const QKeySequence hint(tip.mid(ctrl));
            bool found = false;
            // Several menu items may carry the same command name; one with the matching shortcut
            // is enough.
            for (QAction* item : shell.menuItems(button->objectName())) found = found || item->shortcut() == hint;
            QVERIFY2(found, qPrintable(tip));
        }
        // The fixed count keeps the loop from passing merely because hints have vanished and every
        // button was skipped.
        QCOMPARE(hints, 6);
    }

    void buttonsAreEnabledExactlyWhenTheirCommandExists() {
        IconToolbarShell shell;
        int enabled = 0;
        for (QToolButton* button : shell.buttons()) {
            const QList<QAction*> items = shell.menuItems(button->objectName());
            // Each button needs at least one menu item with the same object name; the check also
            // protects front() on the next line.
            QVERIFY2(!items.isEmpty(), qPrintable(button->objectName()));
            // The first menu item of that name is the reference for the button's state.
            QCOMPARE(button->isEnabled(), items.front()->isEnabled());
            enabled += button->isEnabled();
        }
        // Without this the comparison would also hold if every button and every item were
        // disabled.
        QVERIFY(enabled > 0);
        // An enabled button runs its command: the polyline tool starts, the select tool ends it.
        auto click = [&](const char* name) {
            auto* button = shell.toolbar()->findChild<QToolButton*>(QString::fromUtf8(name));
            // A failed check here leaves only the lambda, not the test function; the failure is
            // still recorded, and the mode checks after the calls run anyway.
            QVERIFY(button && button->isEnabled());
            button->click();
        };
        click("startPolyline");
        QVERIFY(shell.controller.drawingView()->state().draft.mode == DraftMode::polyline);
        click("startSelect");
        QVERIFY(shell.controller.drawingView()->state().draft.mode == DraftMode::select);
    }

    void groupsAreDrawnInTheirColours() {
        IconToolbarShell shell;
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        QWidget* window = shell.controller.window();
        // Pixels are read below at widget coordinates mapped to the window, which fits the image
        // when the device pixel ratio is 1.
        const QImage image = window->grab().toImage();
        // What lies under the groups: the empty end of the first row.
        const QWidget* holder = shell.toolbar();
        // The background is sampled rather than written down, so the expected blends follow
        // whatever the window draws there.
        const QColor background(image.pixel(holder->mapTo(window, QPoint(holder->width() - 3, holder->height() / 2))));
        // Each row gives the frame's object name, its title, its colour and one button inside it
        // whose icon is examined.
        const std::tuple<const char*, const char*, Color, const char*> groups[] = {
            {"sketchGroup", "SZKIC", SystemColors::blue, "startPolyline"},
            {"editGroup", "EDYCJA", SystemColors::teal, "startMove"},
            {"constraintsGroup", "WIĘZY", SystemColors::purple, "constrainH"},
            {"machiningGroup", "OBRÓBKA", SystemColors::orange, "newProfile"},
            {"viewGroup", "WIDOK", SystemColors::green, "fit"},
        };
        for (const auto& [name, title, colour, member] : groups) {
            auto* frame = shell.toolbar()->findChild<QFrame*>(QString::fromUtf8(name));
            QVERIFY2(frame, name);
            const QColor expected = qtColour(colour);
            auto* label = frame->findChild<QLabel*>(QStringLiteral("groupTitle"));
            QCOMPARE(label->text(), QString::fromUtf8(title));
            QCOMPARE(label->palette().color(QPalette::WindowText), expected);
            QVERIFY(label->font().bold());
            // The member's icon is tinted with the group colour.
            auto* button = frame->findChild<QToolButton*>(QString::fromUtf8(member));
            QVERIFY2(button, member);
            const QImage icon = button->icon().pixmap(32, 32).toImage();
            bool tinted = false;
            // One fully opaque pixel of exactly the group colour is enough. Smoothed edges have
            // partial alpha and are passed over, and both loops stop at the first hit.
            for (int y = 0; y < icon.height() && !tinted; ++y)
                for (int x = 0; x < icon.width() && !tinted; ++x)
                    tinted = qAlpha(icon.pixel(x, y)) == 255 && QColor(icon.pixel(x, y)).rgb() == expected.rgb();
            QVERIFY2(tinted, name);
            // Fill at alpha 0.13 inside the left inset, border at alpha 0.35 along the top edge.
            const QPoint origin = frame->mapTo(window, QPoint(0, 0));
            // Three pixels in from the left edge at half height is past the border but still
            // before the group's contents.
            const QRgb fill = image.pixel(origin + QPoint(3, frame->height() / 2));
            // The middle of the top edge is far from the rounded corners, where the border would
            // not cover the pixel in full.
            const QRgb border = image.pixel(origin + QPoint(frame->width() / 2, 0));
            QVERIFY2(blended(fill, background, expected, 0.13), qPrintable(QColor(fill).name()));
            QVERIFY2(blended(border, background, expected, 0.35), qPrintable(QColor(border).name()));
        }
        // Rounded corners: the outermost corner pixel is not the border colour.
        auto* frame = shell.toolbar()->findChild<QFrame*>(QStringLiteral("viewGroup"));
        // With square corners this pixel would be green blended at 0.35 like the rest of the
        // border. The colour here must stay the one given to viewGroup in the table above.
        QVERIFY(!blended(image.pixel(frame->mapTo(window, QPoint(0, 0))), background, qtColour(SystemColors::green), 0.35));
    }

    void unitsPopupSwitchesTheUnitAndFollowsTheMenu() {
        IconToolbarShell shell;
        int refills = 0;
        // Counts the unit events, so the checks below can tell one change from a change announced
        // twice.
        shell.controller.session().listen(SessionEvent::displayUnit, [&refills] { ++refills; });
        QComboBox* units = shell.controller.unitsPopup();
        QCOMPARE(units->currentIndex(), 0);
        // The user picks "Cale": the display unit, the move step and the status line follow.
        units->setFocus();
        // A key press takes the path of a real user choice; setting the index from code would not
        // emit the combo box's activated signal.
        QTest::keyClick(units, Qt::Key_Down);
        QCOMPARE(units->currentText(), QStringLiteral("Cale"));
        QVERIFY(DisplayUnit::current() == DisplayUnit::inch);
        QCOMPARE(refills, 1);
        // 2.54 mm is a tenth of an inch (25.4 / 10): the step is kept in millimetres even while
        // inches are shown.
        QCOMPARE(shell.controller.drawingView()->state().moveStep, 2.54);
        QCOMPARE(shell.controller.status()->text(),
                 QStringLiteral("Jednostki: cale. Wymiary i posuwy w calach, rysunek i plik dalej w mm."));
        // A change made elsewhere, through the menu, moves the pop-up with it.
        shell.menuItems(QStringLiteral("displayMillimetres")).front()->trigger();
        QVERIFY(DisplayUnit::current() == DisplayUnit::mm);
        QCOMPARE(units->currentIndex(), 0);
        // One event for the pop-up's change and one for the menu's make two. Moving the pop-up to
        // follow the menu must not raise another.
        QCOMPARE(refills, 2);
        // The menu is tried in the other direction as well, which also leaves the pop-up on inches
        // for the key press that follows.
        shell.menuItems(QStringLiteral("displayInches")).front()->trigger();
        QCOMPARE(units->currentIndex(), 1);
        // And back to millimetres from the pop-up.
        QTest::keyClick(units, Qt::Key_Up);
        QVERIFY(DisplayUnit::current() == DisplayUnit::mm);
        // The status line is set again on the way back, with a shorter text than the one for
        // inches.
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Jednostki: milimetry."));
    }
};

QV_GUI_TEST(IconToolbarTest)

}  // namespace qv::test

#include "IconToolbarTest.moc"
