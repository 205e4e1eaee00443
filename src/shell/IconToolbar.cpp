// The icon toolbar of the main window: two rows of symbol buttons in coloured groups, the file buttons,
// undo and redo, and the units pop-up that switches the display unit.
#include "shell/IconToolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "canvas/CanvasTheme.h"
#include "canvas/DraftingCommands.h"
#include "document/DisplayUnit.h"
#include "platform/qt/LocTranslator.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

namespace IconToolbar {

// Describes the toolbar as a table and builds its widgets from it. makeIconToolbar() walks
// buttons() in order, has iconButton() make each button and collects them until the group changes;
// then title(), colour() and row() decide how the collected widgets are framed and where they go.
// The entries of a group must therefore stay next to each other, or the group would appear as
// several frames. The units pop-up is added along the way; changeUnits() carries its choice to the
// drafting commands and syncUnitsPopup() brings the current unit back.
const std::vector<Button>& buttons() {
    using enum Group;
    // Some symbols occur twice, such as the mirror icon of startMirror and mirrorToOtherSideUI, so
    // an entry is told apart by its command, which also becomes the button's object name. The
    // views point into string literals and stay valid for the whole run.
    static const std::vector<Button> table = {
        {"doc", "Nowy projekt", "newProject", file},
        {"folder", "Otwórz (.qvx, .cb, .dxf, .stl)", "openProject", file},
        {"square.and.arrow.down", "Zapisz", "save", file, true},
        {"arrow.uturn.backward", "Cofnij", "undo", file},
        {"arrow.uturn.forward", "Ponów", "redo", file},
        {"cursorarrow", "Zaznacz · V", "startSelect", sketch},
        {"point.topleft.down.to.point.bottomright.curvepath", "Polilinia · L", "startPolyline", sketch},
        {"point.bottomleft.forward.to.point.topright.scurvepath", "Łuk przez 3 punkty · A", "startArc3", sketch},
        {"circle", "Okrąg · C", "startCircle", sketch},
        {"textformat", "Tekst jako kontury (czcionki systemowe)", "addTextOutline", sketch},
        {"rectangle", "Prostokąt · R", "startRectangle", sketch},
        {"rectangle.center.inset.filled", "Prostokąt od środka", "startCentreRectangle", sketch},
        {"hexagon", "Wielokąt", "startPolygon", sketch},
        {"ruler", "Wymiar · D", "startDimension", sketch},
        {"lines.measurement.horizontal", "Zmierz · I", "startMeasure", sketch},
        {"arrow.up.left.and.arrow.down.right", "Skaluj zaznaczone — cały komplet (np. logo) · Ctrl+Shift+K",
         "scaleSelection", edit},
        {"rotate.right", "Obróć zaznaczone", "rotateSelection", edit},
        {"rectangle.roundedtop", "Zaokrąglenie · F", "startFillet", edit},
        {"square.on.square", "Odsunięcie · O", "offsetSelection", edit},
        {"cube", "Wyciągnięcie 2.5D — kontur + głębokość, z operacją CAM", "extrudeSelection", edit},
        {"scissors", "Utnij · T", "startTrim", edit},
        {"arrow.right.to.line", "Wydłuż · E", "startExtend", edit},
        {"link", "Połącz · J — otwarte obiekty w jeden kontur", "joinSelection", edit},
        {"arrow.left.and.right.righttriangle.left.righttriangle.right", "Odbicie lustrzane", "startMirror", edit},
        {"arrow.up.and.down.and.arrow.left.and.right", "Przesuń · M", "startMove", edit},
        {"arrow.left.and.right", "Więzy: poziomo", "constrainH", constraints},
        {"arrow.up.and.down", "Więzy: pionowo", "constrainV", constraints},
        {"pause", "Więzy: równoległe", "constrainParallel", constraints},
        {"angle", "Więzy: prostopadłe", "constrainPerpendicular", constraints},
        {"equal", "Więzy: równe", "constrainEqual", constraints},
        {"circle.and.line.horizontal", "Więzy: styczne", "constrainTangent", constraints},
        {"lock", "Więzy: zablokuj punkt", "constrainFix", constraints, true},
        {"smallcircle.filled.circle", "Między obiektami: punkty zbieżne", "linkCoincident", constraints},
        {"circle.circle", "Między obiektami: współśrodkowe", "linkConcentric", constraints},
        {"align.vertical.center", "Między obiektami: wyrównaj w poziomie", "linkHorizontal", constraints},
        {"align.horizontal.center", "Między obiektami: wyrównaj w pionie", "linkVertical", constraints},
        {"point.topleft.down.to.point.bottomright.filled.curvepath", "Między obiektami: punkt na prostej",
         "linkOnLine", constraints},
        {"rectangle.on.rectangle.angled", "Ramka do obróbki dwustronnej — ramka z zębami wokół detalu",
         "makeFlipFrameUI", machining},
        {"arrow.left.and.right.righttriangle.left.righttriangle.right",
         "Odbij zaznaczone na drugą stronę (względem ramki)", "mirrorToOtherSideUI", machining},
        {"square.dashed", "Profil — wokół konturu", "newProfile", machining},
        {"square.fill.on.square", "Kieszeń — wybranie wnętrza z wyspami", "newPocket", machining},
        {"smallcircle.filled.circle", "Wiercenie — w środkach okręgów", "newDrill", machining},
        {"circle.dashed", "Otwór spiralny — frezowanie otworu", "newSpiralHole", machining},
        {"signature", "Grawerowanie po linii", "newEngrave", machining, true},
        {"point.3.connected.trianglepath.dotted", "Generuj ścieżki · Ctrl+G", "generateToolpaths", machining},
        {"cube.transparent", "Podgląd 3D materiału · Ctrl+3", "simulateStock", machining},
        {"v.circle", "V-carving zaznaczonych konturów (napisy, logo)", "vCarveSelection", machining},
        {"mountain.2", "Obróbka 3D — model STL lub płaskorzeźba z obrazu", "openMachining3DWindow", machining},
        {"doc.text", "G-kod zaznaczonej operacji · Ctrl+E", "exportCAM", machining},
        {"doc.on.doc", "G-kod wszystkich włączonych operacji", "exportAllCAM", machining},
        {"wrench.adjustable", "Biblioteka narzędzi · Ctrl+T", "showToolLibrary", machining},
        {"point.topleft.down.to.point.bottomright.curvepath.fill", "Pokaż / ukryj ścieżki narzędzia · Ctrl+'",
         "toggleToolpathView", view},
        {"viewfinder", "Dopasuj · F6", "fit", view},
        {"square.grid.3x3.topleft.filled", "Widok z góry", "topView", view},
        {"house", "Widok domowy · Home", "isoView", view},
    };
    return table;
}

std::string_view title(Group group) {
    switch (group) {
        case Group::file: return "";
        case Group::sketch: return "SZKIC";
        case Group::edit: return "EDYCJA";
        case Group::constraints: return "WIĘZY";
        case Group::machining: return "OBRÓBKA";
        case Group::view: return "WIDOK";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new group lacks its case.
    return "";
}

Color colour(Group group) {
    switch (group) {
        // The file buttons get no frame and no tint, so they fall through to a default Color.
        case Group::file: break;
        case Group::sketch: return SystemColors::blue;
        case Group::edit: return SystemColors::teal;
        case Group::constraints: return SystemColors::purple;
        case Group::machining: return SystemColors::orange;
        case Group::view: return SystemColors::green;
    }
    return Color{};
}

// A group not named here lands in row 2. The result counts from 1, and makeIconToolbar() subtracts
// 1 to index its array of rows.
int row(Group group) { return group == Group::file || group == Group::sketch || group == Group::edit ? 1 : 2; }

}  // namespace IconToolbar

namespace {

QColor qtColour(const Color& colour, double alpha = 1) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(alpha));
}

// Writes the colour for a style sheet, with channels from 0 to 255 and alpha to two decimals: pure
// red at alpha 0.35 becomes "rgba(255, 0, 0, 0.35)". QString::number writes a decimal point
// whatever the locale.
QString cssColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 2));
}

// The icon of a toolbar button in the given tint.
QIcon toolbarIcon(const QToolButton* button, const QColor& tint) {
    // The symbol is read back from the button's property, so an icon can be redrawn in another
    // tint without going back to the table.
    return treeSymbol(button->property("symbol").toString().toStdString(), tint);
}

}  // namespace

// The button has no parent yet; it gets one when its layout is placed on a widget. The command is
// looked up once, here, so a command that becomes available later does not enable a button already
// made.
QToolButton* AppController::iconButton(std::string_view symbol, std::string_view tooltip, std::string_view name) {
    auto* button = new QToolButton();
    // The size is passed along because a string_view need not end in a null character.
    button->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // Must be set before the icon is made below, since toolbarIcon() reads it.
    button->setProperty("symbol", QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for example on the canvas.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(28, 26);
    button->setIconSize(QSize(16, 16));
    // A first tint in the text colour. The file buttons keep it; makeIconToolbar() redraws the
    // others in their group's colour.
    button->setIcon(toolbarIcon(button, QApplication::palette().color(QPalette::WindowText)));
    button->setToolTip(uiText(tooltip));
    // Copied from the tooltip, so it has to follow setToolTip().
    button->setAccessibleName(button->toolTip());
    // A command that this version does not have yet leaves the button disabled, never a silent no-op.
    if (std::function<void()> action = command(name))
        connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] { run(action); });
    else button->setEnabled(false);
    return button;
}

QFrame* AppController::toolbarSeparator() {
    auto* separator = new QFrame();
    separator->setObjectName(QStringLiteral("toolbarSeparator"));
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setLineWidth(1);
    separator->setFixedSize(1, 20);
    QPalette colours = separator->palette();
    // A plain frame line is drawn in the WindowText colour, so that role is given the softer Mid
    // colour.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Mid));
    separator->setPalette(colours);
    return separator;
}

QWidget* AppController::makeIconToolbar() {
    using IconToolbar::Group;
    unitsPopup_ = new QComboBox();
    unitsPopup_->setObjectName(QStringLiteral("unitsPopup"));
    // The order is relied on elsewhere: index 0 is millimetres and index 1 inches in both
    // changeUnits() and syncUnitsPopup().
    unitsPopup_->addItems({uiText("Milimetry"), uiText("Cale")});
    unitsPopup_->setToolTip(uiText("Jednostki wyświetlania i wpisywania wymiarów i posuwów. Rysunek i plik są zawsze "
                                   "w mm, cale tylko przeliczają liczby. W każdym polu można też wpisać jednostkę: "
                                   "25mm, 1in, 1\"."));
    unitsPopup_->setFixedWidth(110);
    // Only a choice of the user runs the switch; syncUnitsPopup sets the index without it.
    connect(unitsPopup_, &QComboBox::activated, this, [this] { run([this] { changeUnits(); }); });
    // Without this the pop-up would start on millimetres even while inches are in force.
    syncUnitsPopup();
    auto* unitsLabel = new QLabel(uiText("Jednostki"));
    unitsLabel->setObjectName(QStringLiteral("unitsLabel"));
    QFont labelFont = unitsLabel->font();
    labelFont.setBold(true);
    labelFont.setPixelSize(12);
    unitsLabel->setFont(labelFont);

    // The title, then the views; buttons take the group colour, separators stay as they are. The frame
    // is filled with the colour at alpha 0.13 inside a border at alpha 0.35.
    const auto group = [](Group which, const std::vector<QWidget*>& views) -> QWidget* {
        const QColor colour = qtColour(IconToolbar::colour(which));
        auto* frame = new QFrame();
        // Indexed by the value of the enum, so the names must keep the order of Group: machining
        // is 4 and gives "machiningGroup". The first name only holds its place, as the file
        // buttons are never framed.
        static const char* const names[] = {"fileGroup", "sketchGroup", "editGroup", "constraintsGroup",
                                            "machiningGroup", "viewGroup"};
        frame->setObjectName(QString::fromLatin1(names[static_cast<int>(which)]));
        // The selector is the frame's object name, which keeps the border and background off the
        // title and buttons inside it.
        frame->setStyleSheet(QStringLiteral("#%1 { background: %2; background-clip: padding; border: 1px solid %3; border-radius: 7px; }")
                                 .arg(frame->objectName(), cssColour(qtColour(IconToolbar::colour(which), 0.13)),
                                      cssColour(qtColour(IconToolbar::colour(which), 0.35))));
        auto* layout = new QHBoxLayout(frame);
        // Insets from the frame's outer edge (its 1-point border included): top 1, left 6, bottom 1, right 3.
        layout->setContentsMargins(5, 0, 2, 0);
        layout->setSpacing(2);
        auto* title = new QLabel(uiText(IconToolbar::title(which)));
        title->setObjectName(QStringLiteral("groupTitle"));
        QFont titleFont = title->font();
        titleFont.setBold(true);
        titleFont.setPixelSize(10);
        title->setFont(titleFont);
        QPalette titleColours = title->palette();
        titleColours.setColor(QPalette::WindowText, colour);
        title->setPalette(titleColours);
        // As tall as the buttons: accents over capitals ("Ó") rise above the font's ascent.
        title->setMinimumHeight(26);
        layout->addWidget(title, 0, Qt::AlignVCenter);
        for (QWidget* view : views) {
            if (auto* button = qobject_cast<QToolButton*>(view)) button->setIcon(toolbarIcon(button, colour));
            layout->addWidget(view, 0, Qt::AlignVCenter);
        }
        return frame;
    };

    const auto makeRow = [] {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        return row;
    };
    // The rows have no parent at this point; they get one when they are added to the stack at the
    // end.
    QHBoxLayout* rows[2] = {makeRow(), makeRow()};
    // Holds the widgets of the group being collected, in the order they will appear.
    std::vector<QWidget*> views;
    const std::vector<IconToolbar::Button>& buttons = IconToolbar::buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const IconToolbar::Button& entry = buttons[i];
        views.push_back(iconButton(entry.symbol, entry.tooltip, entry.command));
        if (entry.separatorAfter) views.push_back(toolbarSeparator());
        // Comes after the separator step, so the file row reads save, separator, units label,
        // pop-up, undo, redo.
        if (entry.group == Group::file && entry.command == "save") {
            views.push_back(unitsLabel);
            views.push_back(unitsPopup_);
        }
        // True for the last entry of a group. At i = 4, "redo" is followed by "startSelect" of
        // another group, so the eight widgets collected so far, five buttons, a separator, the
        // label and the pop-up, are placed together. The test for the end of the table comes first
        // and keeps buttons[i + 1] in range.
        const bool last = i + 1 == buttons.size() || buttons[i + 1].group != entry.group;
        if (!last) continue;
        // Row 1 or 2 becomes index 0 or 1; machining, in row 2, goes to rows[1].
        QHBoxLayout* row = rows[IconToolbar::row(entry.group) - 1];
        if (entry.group == Group::file)
            for (QWidget* view : views) row->addWidget(view, 0, Qt::AlignVCenter);
        else row->addWidget(group(entry.group, views), 0, Qt::AlignVCenter);
        // Drops only the pointers: the widgets are in a layout by now, and keeping them would put
        // them into the next group as well.
        views.clear();
    }

    auto* toolbar = new QWidget();
    toolbar->setObjectName(QStringLiteral("iconToolbarStack"));
    auto* stack = new QVBoxLayout(toolbar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    for (QHBoxLayout* row : rows) {
        // The stretch takes the spare width at the right end, so the groups stay together on the
        // left. It has to be added after the last group.
        row->addStretch(1);
        stack->addLayout(row);
    }
    return toolbar;
}

void AppController::changeUnits() {
    // Does nothing while either the pop-up or the drafting commands are missing.
    if (!unitsPopup_ || !drafting_) return;
    // Any index other than 1 means millimetres, including the -1 of a pop-up with no choice.
    drafting_->setDisplayUnit(unitsPopup_->currentIndex() == 1 ? DisplayUnit::inch : DisplayUnit::mm);
}

void AppController::syncUnitsPopup() {
    // The reverse of changeUnits(): it reads the unit in force and moves only the pop-up. It has
    // to be called after the unit is changed by another route, or the pop-up would go on showing
    // the old one.
    if (unitsPopup_) unitsPopup_->setCurrentIndex(DisplayUnit::current() == DisplayUnit::inch ? 1 : 0);
}

}  // namespace qv
