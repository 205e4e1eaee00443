// The user's cancel wins over an outcome that arrives while it is being given.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace qv {

// Guards a cancel button (a sheet's or a dialog's "Anuluj"): an outcome handed in while the button is held
// down waits until the press ends, and then runs on a later turn of the event loop, after the click, when the
// press was one, has cancelled. So an outcome must tell for itself whether what it belongs to was cancelled
// meanwhile (its owner may also drop or release it). Lives as long as the button.
class PressedCancel final : public QObject {
    Q_OBJECT
public:
    explicit PressedCancel(QAbstractButton* cancel);

    // Runs the outcome now, or once the press of the button has ended.
    void deliver(std::function<void()> outcome);
    // The waiting outcome, if any, runs now (its owner goes on without the button).
    void release();
    // The waiting outcome, if any, is dropped.
    void drop();
    bool holding() const { return static_cast<bool>(held_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    QPointer<QAbstractButton> button_;
    std::function<void()> held_;
};

}  // namespace qv
