// The canvas's one in-place value field: a small text field opened over the drawing where a value is typed
// (a dimension's value over its label, a fillet's radius beside its corner), committed with Enter or a
// click on the canvas and closed with Esc.
#pragma once

#include <functional>

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include "canvas/CanvasState.h"

class QWidget;

namespace qv {

// What one opening of the field shows and does. Frames are in view points (y up, origin at the canvas's
// bottom-left corner), like every other canvas position.
struct InPlaceFieldRequest {
    ViewPoint origin;  // the field's bottom-left corner
    ViewSize size;
    QString objectName;   // how tests and capture runs find the field
    QString text;         // shown whole-selected, so typing replaces it
    QString placeholder;
    QString toolTip;
    Qt::Alignment alignment = Qt::AlignRight;
    double fontPoints = 12;  // the canvas's font at this size in view points (its digits are all one width)
    // Enter in the field, and a left click on the canvas while the field is open. It reads the field's
    // text and closes the field itself (close(), typically before it shows an error or edits).
    std::function<void()> commit;
    // Esc in the field; empty: the field just closes and the canvas takes the keys back.
    std::function<void()> cancel;
};

// The slot. It is a member of the canvas (DrawingView::inPlaceField), so at most one field is open at a
// time: opening another closes the first without committing it. What the open field edits is the canvas
// state's dimEditorTarget, set by open() and cleared by close() (and by CanvasState::cancelInteraction,
// after which the canvas closes the field too).
//
// Use from a command, e.g. a dimension's value field centred on its label:
//   InPlaceFieldRequest request;
//   request.origin = {label.x - 48, label.y - 11};
//   request.size = {96, 22};
//   request.objectName = "dimensionValueField";
//   request.alignment = Qt::AlignCenter;
//   request.text = ...; request.toolTip = ...;
//   request.commit = [this] { commitDimensionEditor(); };  // reads field()->text(), then close()
//   canvas.inPlaceField().open(DimensionEditorTarget{id, key, offset}, std::move(request));
// The canvas's mouse-down commits an open field through CanvasCalls::commitDimensionEditor, which the
// canvas points at commit() below; Esc runs request.cancel.
class InPlaceField {
public:
    // The canvas widget the field is placed on and its state (for the target); both outlive the slot.
    InPlaceField(QWidget& canvas, CanvasState& state) : canvas_(canvas), state_(state) {}
    InPlaceField(const InPlaceField&) = delete;
    InPlaceField& operator=(const InPlaceField&) = delete;
    ~InPlaceField();

    // Closes any open field (focus stays), then opens one with the request: placed, shown, focused, its whole
    // text selected; the target becomes the canvas's dimEditorTarget. The canvas repaints.
    void open(const DimensionEditorTarget& target, InPlaceFieldRequest request);
    // Removes the field and clears the target; with `focus` the canvas takes the keyboard focus back. The
    // canvas repaints. Nothing is committed. Safe to call from the field's own commit and cancel.
    void close(bool focus = true);
    // Runs the open field's commit; nothing without one.
    void commit();

    bool isOpen() const { return field_ != nullptr; }
    // The open field, or null.
    QLineEdit* field() const { return field_; }
    // What the open field edits, or none.
    const std::optional<DimensionEditorTarget>& target() const { return state_.dimEditorTarget; }

private:
    QWidget& canvas_;
    CanvasState& state_;
    QPointer<QLineEdit> field_;
    InPlaceFieldRequest request_;
};

}  // namespace qv
