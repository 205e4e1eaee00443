// An outcome held while the cancel button is pressed.
#include "platform/qt/PressedCancel.h"

#include <QAbstractButton>
#include <QEvent>

#include <utility>

namespace qv {

PressedCancel::PressedCancel(QAbstractButton* cancel) : QObject(cancel), button_(cancel) {
    cancel->installEventFilter(this);
}

void PressedCancel::deliver(std::function<void()> outcome) {
    if (!button_ || !button_->isDown() || !button_->isVisible()) {
        outcome();
        return;
    }
    held_ = std::move(outcome);
}

void PressedCancel::release() {
    if (held_) std::exchange(held_, nullptr)();
}

void PressedCancel::drop() { held_ = nullptr; }

bool PressedCancel::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Judged once the button has handled the event: a click has cancelled by then.
        if (held_) QMetaObject::invokeMethod(this, &PressedCancel::settle, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void PressedCancel::settle() {
    if (button_ && button_->isDown() && button_->isVisible()) return;
    release();
}

}  // namespace qv
