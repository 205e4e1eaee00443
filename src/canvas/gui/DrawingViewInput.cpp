// The canvas's Qt events turned into plain input events, its navigation controls drawn and animated, and
// its right-click menu.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

#include "app/DocumentSession.h"
#include "canvas/CanvasMenu.h"
#include "canvas/CanvasTheme.h"
#include "canvas/gui/CanvasStrokes.h"
#include "canvas/gui/DrawingView.h"
#include "document/Shape.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// The private clipboard type of copied shapes.
constexpr const char* shapesMimeType = "application/x-quorvane-shapes";

QColor white(double level, double alpha = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// A font of the given size in view points (one view point is one logical pixel).
QFont canvasFont(const QWidget& widget, double points, bool bold = false) {
    QFont font = widget.font();
    // Qt turns a font's points into pixels by dpi / 72, and the factor here undoes that: at 96
    // dpi, 11 view points become 8.25 font points, which Qt draws 11 pixels high. The floor of 1
    // keeps a zero dpi from dividing.
    font.setPointSizeF(points * 72.0 / std::max(widget.logicalDpiY(), 1));
    font.setBold(bold);
    return font;
}

// Ctrl is the command key, Alt the option key and Meta the control key.
Modifiers modifiers(Qt::KeyboardModifiers m) {
    Modifiers result;
    result.shift = m.testFlag(Qt::ShiftModifier);
    result.command = m.testFlag(Qt::ControlModifier);
    result.option = m.testFlag(Qt::AltModifier);
    result.control = m.testFlag(Qt::MetaModifier);
    return result;
}

// A key outside the cases and outside A to Z leaves both key and letter at their defaults, so only
// its modifiers reach CanvasInput::keyDown.
KeyEvent keyEvent(const QKeyEvent& event) {
    KeyEvent key;
    key.modifiers = modifiers(event.modifiers());
    switch (event.key()) {
    case Qt::Key_Left: key.key = CanvasKey::left; break;
    case Qt::Key_Right: key.key = CanvasKey::right; break;
    case Qt::Key_Down: key.key = CanvasKey::down; break;
    case Qt::Key_Up: key.key = CanvasKey::up; break;
    case Qt::Key_Escape: key.key = CanvasKey::escape; break;
    case Qt::Key_F6: key.key = CanvasKey::f6; break;
    case Qt::Key_Home: key.key = CanvasKey::home; break;
    case Qt::Key_Tab: key.key = CanvasKey::tab; break;
    case Qt::Key_Return: key.key = CanvasKey::returnKey; break;
    case Qt::Key_Enter: key.key = CanvasKey::keypadEnter; break;
    case Qt::Key_Backspace: key.key = CanvasKey::deleteBackward; break;
    case Qt::Key_Delete: key.key = CanvasKey::deleteForward; break;
    default:
        // The letter of the key itself, whatever Shift or Alt make of its text.
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) key.letter = char('a' + (event.key() - Qt::Key_A));
        break;
    }
    return key;
}

}  // namespace

// These callbacks hold the bare view pointer, so calls, or a copy of it, must not be used after
// the view is gone. Work already posted is the exception, as its timer is tied to the view.
void DrawingView::setUpInput() {
    calls.navigationClick = [this](ViewPoint p) { return navigationClick(p); };
    calls.fit = [this] { fit(); };
    calls.goHome = [this] { goHome(); };
    // Posted work runs on the event loop after the current event; the view is its context object, so it is
    // dropped when the view is gone by then.
    calls.post = [this](std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); };
    // A click on the canvas commits the open in-place field, whichever command opened it.
    calls.dimensionEditorOpen = [this] { return inPlaceField_.isOpen(); };
    calls.commitDimensionEditor = [this] { inPlaceField_.commit(); };
}

// Button widths come from the translated labels measured in the 11-point font. drawNavigation
// paints the bar with that font and navigationClick measures with it, so a size changed in one
// place must change in all three, or clicks land beside the drawn buttons.
std::vector<NavBarItem> DrawingView::navBarItems() const {
    const QFontMetricsF metrics(canvasFont(*this, 11));
    return Navigation::navBarItems(viewSize(), [&](std::string_view label) {
        return metrics.horizontalAdvance(uiText(label));
    });
}

// Returns true when a control took the click. False means that nothing was hit and nothing
// changed, so the caller may treat the point as part of the drawing.
bool DrawingView::navigationClick(ViewPoint p) {
    const QFontMetricsF metrics(canvasFont(*this, 11));
    const Navigation::NavHit hit = Navigation::hit(p, state_.camera, viewSize(), [&](std::string_view label) {
        return metrics.horizontalAdvance(uiText(label));
    });
    switch (hit.kind) {
    case Navigation::NavHit::none: return false;
    case Navigation::NavHit::view: animateView(hit.yaw, hit.pitch); break;
    case Navigation::NavHit::fit: fit(); break;
    case Navigation::NavHit::tool: state_.navTool = hit.navTool; break;
    }
    // Choosing a tool changes only state_, so this repaint is what shows the newly active button.
    update();
    return true;
}

void DrawingView::goHome() { animateView(Navigation::homeYaw, Navigation::homePitch); }

// Turns the camera to the given angles in timed steps. A call during a running turn replaces it
// and starts from the camera's present angles, so the view carries on from where it is instead of
// jumping.
void DrawingView::animateView(double yaw, double pitch) {
    // Drafting happens only in the top view: a turn away from it ends the drafting tool first. Without the
    // controller's command the tool is still dropped.
    if (state_.draft.mode != DraftMode::select && (std::fabs(yaw) >= 1e-9 || std::fabs(pitch) >= 1e-9)) {
        if (!(calls.command && calls.command("startSelect"))) cancelInteraction();
    }
    if (navAnimation_) navAnimation_->stop();
    animation_.emplace(state_.camera.yaw, state_.camera.pitch, yaw, pitch);
    if (!navAnimation_) {
        // The timer is made on the first turn, owned by the view and reused afterwards, so the
        // timeout is connected once; connecting on each call would take several steps per tick. An
        // interval of 16 ms gives about 60 steps a second.
        navAnimation_ = new QTimer(this);
        navAnimation_->setTimerType(Qt::PreciseTimer);
        navAnimation_->setInterval(std::chrono::milliseconds(16));
        QPointer<DrawingView> self(this);
        connect(navAnimation_, &QTimer::timeout, this, [self] {
            if (self) self->stepAnimation();
        });
    }
    navAnimation_->start();
}

// The camera stays at the angles of the last step taken; it does not jump on to the target.
void DrawingView::stopAnimation() {
    if (navAnimation_) navAnimation_->stop();
    animation_.reset();
}

// Takes one step and tells whether there was one to take. The final step still returns true; the
// call after it returns false. A tick that finds no animation also stops the timer.
bool DrawingView::stepAnimation() {
    if (!animation_) {
        if (navAnimation_) navAnimation_->stop();
        return false;
    }
    const bool last = animation_->step();
    // The angles are read before the reset below, which destroys the animation holding them.
    state_.camera.yaw = animation_->yaw();
    state_.camera.pitch = animation_->pitch();
    if (last) {
        if (navAnimation_) navAnimation_->stop();
        animation_.reset();
    }
    // Runs on every step, the last included, so the framing follows the view as it turns.
    fit();
    return true;
}

// Positions from Navigation are view points with y up, while the painter has y down. Shapes are
// flipped through toWidget; text and the bar's rectangles are flipped by hand with height() - y.
// Later parts paint over earlier ones, and the caller's painter state is restored at the end.
void DrawingView::drawNavigation(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ViewSize size = viewSize();
    auto at = [&](ViewPoint p) { return toWidget(p); };

    // Cube faces, farthest first.
    const QFont labelFont = canvasFont(*this, 8.5, true);
    const QFontMetricsF labelMetrics(labelFont);
    // The order of the list is the paint order: a nearer face covers whatever it overlaps, so the
    // list must not be re-sorted.
    for (const ViewCubeFace& face : Navigation::viewCubeFaces(state_.camera, size)) {
        QPolygonF polygon;
        for (const ViewPoint& p : face.polygon) polygon << at(p);
        const bool hovered = state_.lastCursor && Navigation::polygonContains(face.polygon, *state_.lastCursor);
        painter.setPen(QPen(white(0.75), 1));
        painter.setBrush(white(hovered ? 0.55 : 0.32, 0.92));
        painter.drawPolygon(polygon);
        // Faces turned too far aside get no label. Above the threshold the label's opacity grows
        // with depth: 0.5 gives 0.7, and from about 0.72 it is fully opaque.
        if (face.depth > 0.35) {
            double mx = 0, my = 0;
            for (const ViewPoint& p : face.polygon) {
                // A quarter of each corner adds up to the face's centre, which holds only while a
                // face has exactly four corners.
                mx += p.x / 4;
                my += p.y / 4;
            }
            const QString label = uiText(face.label);
            // A label wider than its face (a wide font, a long translation) is set smaller so that the labels
            // of neighbouring faces never run into each other.
            double minX = face.polygon[0].x, maxX = minX;
            for (const ViewPoint& p : face.polygon) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            const double room = 0.9 * (maxX - minX);
            QFont font = labelFont;
            // With 36 points of room, a label 48 wide at size 8.5 is set at 8.5 * 36 / 48, about
            // 6.4. The floor of 1 keeps the size positive, which setPointSizeF requires, when a
            // face is nearly edge-on and has almost no room.
            if (const double natural = labelMetrics.horizontalAdvance(label); natural > room && natural > 0)
                font.setPointSizeF(std::max(font.pointSizeF() * room / natural, 1.0));
            painter.setFont(font);
            // Measured again because the font may have shrunk; the metrics of the full-size font
            // would put the label off centre.
            const QFontMetricsF metrics(font);
            const double w = metrics.horizontalAdvance(label), h = metrics.height();
            painter.setPen(QColor::fromRgbF(1, 1, 1, float(std::min(1.4 * face.depth, 1.0))));
            // Text placed by its bottom-left corner (view points), drawn at its baseline.
            painter.drawText(QPointF(mx - w / 2, height() - (my - h / 2) - metrics.descent()), label);
        }
    }

    // Home button: a house outline.
    const ViewRect home = Navigation::homeRect(size);
    QPainterPath house;
    // Two open strokes in one path: the roof from eave to eave, then, after the second moveTo, the
    // walls and floor.
    house.moveTo(at({home.minX() + 3, home.midY()}));
    house.lineTo(at({home.midX(), home.maxY() - 3}));
    house.lineTo(at({home.maxX() - 3, home.midY()}));
    house.moveTo(at({home.minX() + 6, home.midY() + 1}));
    house.lineTo(at({home.minX() + 6, home.minY() + 4}));
    house.lineTo(at({home.maxX() - 6, home.minY() + 4}));
    house.lineTo(at({home.maxX() - 6, home.midY() + 1}));
    // The brush of the last cube face is still set, and drawPath would fill the house with it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(0.8), 1.4));
    painter.drawPath(house);

    // Axis triad.
    const QFont axisFont = canvasFont(*this, 9, true);
    const QFontMetricsF axisMetrics(axisFont);
    painter.setFont(axisFont);
    const ViewPoint o = Navigation::triadOrigin(size);
    for (const auto& [axis, colour, label] : {std::tuple{V(1, 0, 0), SystemColors::red, "X"},
                                              std::tuple{V(0, 1, 0), SystemColors::green, "Y"},
                                              std::tuple{V(0, 0, 1), SystemColors::blue, "Z"}}) {
        const ViewPoint d = Navigation::axisDirection(state_.camera, axis);
        const ViewPoint end{o.x + Navigation::triadLength * d.x, o.y + Navigation::triadLength * d.y};
        painter.setPen(QPen(qColor(colour), 2));
        painter.drawLine(at(o), at(end));
        // The label's bottom-left corner sits at the tip of the axis. drawText wants the baseline,
        // which lies one descent higher: on a canvas 600 high, with the tip at y 50 and a descent
        // of 3, that is 547.
        painter.drawText(QPointF(end.x, height() - end.y - axisMetrics.descent()), QString::fromLatin1(label));
    }

    // Bar.
    const QFont barFont = canvasFont(*this, 11);
    painter.setFont(barFont);
    for (const NavBarItem& item : navBarItems()) {
        // The kind is tested first, so a button that does not choose a tool never lights up,
        // whatever its navTool field holds.
        const bool active = item.action.kind == NavAction::tool && item.action.navTool == state_.navTool;
        // The top edge in widget coordinates comes from the upper edge in view points: with a
        // height of 600 and maxY of 40, the rectangle starts at 560.
        const QRectF rect(item.rect.minX(), height() - item.rect.maxY(), item.rect.width, item.rect.height);
        QPainterPath button;
        button.addRoundedRect(rect, 5, 5);
        painter.fillPath(button, active ? withAlpha(SystemColors::blue, 0.85) : white(0.16, 0.92));
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter, uiText(item.label));
    }
    painter.restore();
}

// ---- Events.

void DrawingView::press(QMouseEvent* event, int clickCount) {
    const PointerEvent pointer{viewPoint(event->position()), modifiers(event->modifiers()), clickCount};
    if (event->button() == Qt::LeftButton) {
        // Commits an open value editor without taking the focus from it; otherwise the canvas takes the keys.
        if (!(calls.dimensionEditorOpen && calls.dimensionEditorOpen())) setFocus(Qt::MouseFocusReason);
        if (CanvasInput::mouseDown(state_, calls, document(), pointer)) update();
    } else if (event->button() == Qt::MiddleButton) {
        if (CanvasInput::middleDown(state_, calls, pointer)) update();
    } else {
        // Other buttons are left unaccepted, so Qt offers the press to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event) { press(event, 1); }

// Qt sends this event in place of the second press, so a double click reaches CanvasInput as a
// press with count 1, a release, then a press with count 2.
void DrawingView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    const PointerEvent pointer{viewPoint(event->position()), modifiers(event->modifiers()), 1};
    bool redraw;
    // A drag that moves the view (the middle button, or the pan and zoom tools) is a gesture until released.
    bool moving = false;
    if (event->buttons().testFlag(Qt::LeftButton)) {
        // Without a navigation tool a left drag works on the drawing, so it is no view gesture.
        // With both buttons held, the left one decides.
        moving = state_.navTool != NavTool::none;
        redraw = CanvasInput::mouseDragged(state_, calls, document(), pointer);
    } else if (event->buttons().testFlag(Qt::MiddleButton)) {
        moving = true;
        redraw = CanvasInput::middleDragged(state_, pointer);
    } else {
        redraw = CanvasInput::mouseMoved(state_, calls, document(), pointer);
    }
    // The gesture starts with the first move that changes something, not with the press, so a
    // plain click starts none.
    if (redraw && moving) beginGesture(false);
    if (redraw) update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    const PointerEvent pointer{viewPoint(event->position()), modifiers(event->modifiers()), 1};
    if (event->button() == Qt::LeftButton) {
        if (CanvasInput::mouseUp(state_, calls, document(), pointer)) update();
    } else if (event->button() != Qt::RightButton) {
        CanvasInput::middleUp(state_);
    }
    // Runs for every release, also when no gesture was begun, so endGesture has to cope with that.
    endGesture();
}

void DrawingView::leaveEvent(QEvent*) {
    if (CanvasInput::mouseExited(state_)) update();
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    ScrollEvent scroll;
    scroll.point = viewPoint(event->position());
    scroll.modifiers = modifiers(event->modifiers());
    // Touchpads give pixel deltas (and phases); a mouse wheel gives 120 eighths of a degree per notch.
    scroll.precise = !event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase;
    // An event may carry a phase but no pixel delta. It still takes this branch with zero deltas,
    // so the begin and end marks of a scroll are not lost.
    if (scroll.precise) {
        scroll.deltaX = event->pixelDelta().x();
        scroll.deltaY = event->pixelDelta().y();
        scroll.began = event->phase() == Qt::ScrollBegin;
        scroll.ended = event->phase() == Qt::ScrollEnd;
        scroll.momentum = event->phase() == Qt::ScrollMomentum;
    } else {
        // One notch of 120 becomes 1, and a fine wheel's step of 30 becomes 0.25. The horizontal
        // delta is not read here.
        scroll.deltaY = event->angleDelta().y() / 120.0;
    }
    if (CanvasInput::scrollWheel(state_, scroll, CanvasState::reverseWheelZoom(session_.settings()))) {
        // A wheel notch has no release that could end the gesture, unlike a mouse drag, which
        // passes false.
        beginGesture(true);
        update();
    }
    // Comes after the scroll is applied, because a last event that still moves the view begins a
    // gesture just above.
    if (scroll.ended) endGesture();
    event->accept();
}

// QWidget has no handler of its own for native gestures, so the pinch is caught here. It is
// accepted even when the zoom did not change; other gesture types go on to the base class.
bool DrawingView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            if (CanvasInput::magnify(state_, viewPoint(gesture->position()), gesture->value())) {
                beginGesture(true);
                update();
            }
            event->accept();
            return true;
        }
    }
    // Tab cycles a pending dimension's variant instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event tries to move the focus before it calls keyPressEvent, so Tab has to be
        // handed over here. Shift+Tab arrives as Key_Backtab and still moves the focus.
        if (key->key() == Qt::Key_Tab && state_.draft.mode == DraftMode::dimension && state_.dimPending) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    // A key the canvas has no use for goes to the base class, which leaves it unaccepted for the
    // parent widget.
    if (CanvasInput::keyDown(state_, calls, keyEvent(*event))) {
        event->accept();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns null, meaning no menu, without a project or a command handler, or while a drafting tool
// is active. A shape under the pointer that is not yet selected is selected first, since the
// entries below depend on the selection's size. A click on a selected shape, or on none, leaves
// the selection alone.
std::unique_ptr<QMenu> DrawingView::menuFor(ViewPoint p) {
    if (!project() || !calls.command || state_.draft.mode != DraftMode::select) return nullptr;
    if (const Shape* shape = state_.shapeHit(project(), revision(), p))
        if (!state_.selected.count(shape->id()) && calls.selectShape) calls.selectShape(shape->id(), false);
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool shapes = clip && clip->hasFormat(QString::fromLatin1(shapesMimeType));
    // Without a parent: the menu never dies with the view while it is open.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("canvasMenu"));
    for (const CanvasMenu::Entry& entry :
         CanvasMenu::entries(state_.selected.size(), shapes,
                             [this](std::string_view name) { return calls.hasCommand && calls.hasCommand(name); })) {
        if (entry.separator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(uiText(entry.title));
        // A string_view need not end in a null character, so its size goes along with its data.
        action->setObjectName(QString::fromUtf8(entry.command.data(), qsizetype(entry.command.size())));
        // A key of "d" becomes Ctrl+D.
        if (!entry.key.empty())
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") +
                                             QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size())).toUpper()));
        action->setEnabled(entry.enabled);
        QPointer<DrawingView> self(this);
        // The name is copied into a string because the handler runs after the entries of this loop
        // are gone. The command function is tested again at that time, as it may have been cleared
        // since.
        connect(action, &QAction::triggered, this, [self, name = std::string(entry.command)] {
            if (self && self->calls.command) self->calls.command(name);
        });
    }
    // Shows a selection that was changed above, before the menu opens.
    update();
    return menu;
}

void DrawingView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = menuFor(viewPoint(event->pos()));
    if (!menu) {
        event->ignore();
        return;
    }
    // Blocks in an event loop of its own until the menu closes, and the chosen command runs inside
    // it. The view may be gone afterwards, so nothing after this call may touch its members.
    menu->exec(event->globalPos());
}

}  // namespace qv
