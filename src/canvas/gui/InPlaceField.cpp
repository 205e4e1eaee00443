// The canvas's in-place value field: a line edit that takes Enter and Esc itself, so neither reaches the
// canvas or a window shortcut underneath.
#include "canvas/gui/InPlaceField.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace qv {

namespace {

class InPlaceLineEdit final : public QLineEdit {
public:
    InPlaceLineEdit(QWidget* parent, std::function<void()> enter, std::function<void()> escape)
        : QLineEdit(parent), enter_(std::move(enter)), escape_(std::move(escape)) {}

protected:
    bool event(QEvent* event) override {
        // Enter and Esc belong to the field while it has the focus, whatever shortcut the window binds.
        if (event->type() == QEvent::ShortcutOverride && takes(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!takes(*event)) return QLineEdit::keyPressEvent(event);
        event->accept();
        // The handlers may close the field: it is deleted later, never while this handler runs.
        if (event->key() == Qt::Key_Escape) escape_();
        else enter_();
    }

private:
    static bool takes(const QKeyEvent& event) {
        const int key = event.key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    }
    std::function<void()> enter_, escape_;
};

}  // namespace

InPlaceField::~InPlaceField() { delete field_.data(); }

void InPlaceField::open(const DimensionEditorTarget& target, InPlaceFieldRequest request) {
    close(false);
    request_ = std::move(request);
    state_.dimEditorTarget = target;
    auto* field = new InPlaceLineEdit(
        &canvas_, [this] { commit(); },
        [this] {
            if (!request_.cancel) return close(true);
            const std::function<void()> cancel = request_.cancel;  // the request goes when the field closes
            cancel();
        });
    field_ = field;
    field->setObjectName(request_.objectName);
    field->setAccessibleName(request_.objectName);
    field->setText(request_.text);
    field->setPlaceholderText(request_.placeholder);
    field->setToolTip(request_.toolTip);
    field->setAlignment(request_.alignment | Qt::AlignVCenter);
    QFont font = canvas_.font();
    font.setPointSizeF(request_.fontPoints * 72.0 / std::max(canvas_.logicalDpiY(), 1));
    font.setWeight(QFont::Normal);
    field->setFont(font);
    // View points are y up from the bottom-left corner; the widget's own are y down from the top-left.
    const int width = int(request_.size.width + 0.5), height = int(request_.size.height + 0.5);
    const double top = canvas_.height() - (request_.origin.y + request_.size.height);
    field->setGeometry(int(std::lround(request_.origin.x)), int(std::lround(top)), width, height);
    field->show();
    field->raise();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    canvas_.update();
}

void InPlaceField::close(bool focus) {
    if (QLineEdit* field = field_.data()) {
        field_.clear();
        field->hide();
        field->deleteLater();  // the field may be in its own key handler
    }
    request_ = InPlaceFieldRequest{};
    state_.dimEditorTarget.reset();
    if (focus) canvas_.setFocus(Qt::OtherFocusReason);
    canvas_.update();
}

void InPlaceField::commit() {
    if (!field_ || !request_.commit) return;
    const std::function<void()> commit = request_.commit;  // the request goes when the field closes
    commit();
}

}  // namespace qv
