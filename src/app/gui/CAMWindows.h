// The windows of CAM runs: the progress sheet, the overlap question with its two panels and the NC
// preview with its table over NCPreviewSource.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CAMRunner.h"
#include "app/EditTrial.h"
#include "app/NCPreviewSource.h"

class QTableView;

namespace qv {

class PressedCancel;

// "Obliczanie ścieżek": window-modal over the main window, shown at once; "Anuluj" and Escape cancel.
class CAMSheet final : public QDialog {
    Q_OBJECT
public:
    CAMSheet(const std::string& text, std::function<void()> cancel, QWidget* parent);
    // Closes without cancelling (the run ended or was superseded); an outcome it held runs first.
    void dismiss();
    // Runs the outcome of what the sheet waits for now, or, while "Anuluj" is being pressed, once the press
    // ended, after the cancel of a click: an outcome checks for itself whether it was cancelled meanwhile,
    // so a cancel given while the work finishes wins.
    void deliver(std::function<void()> outcome);
    // Runs `then` on a turn of the event loop after the sheet has painted once; at once when it has or is
    // not shown. Dismissing the sheet before it painted runs what waits too (it finds itself cancelled).
    void whenPainted(std::function<void()> then);
    bool painted() const { return painted_; }
    // The outcome through the sheet (deliver), or at once without one.
    static void deliverThrough(CAMSheet* sheet, std::function<void()> outcome);
    // `then` once the sheet has painted (whenPainted), or at once without one.
    static void afterPaintOf(CAMSheet* sheet, std::function<void()> then);
    // A new sheet shown in `held`'s place, the one it held dismissed first.
    static void replace(QPointer<CAMSheet>& held, const std::string& text, std::function<void()> cancel,
                        QWidget* parent);
    // The sheet `held` holds dismissed, and `held` emptied.
    static void dismissHeld(QPointer<CAMSheet>& held);
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Closing hands the keys back to the widget that had them when the sheet opened, if it is still shown:
    // without a window manager nobody else activates its window again.
    void hideEvent(QHideEvent* event) override;

private:
    void runAfterPaint();

    QPointer<QWidget> focusBefore_;
    std::function<void()> cancel_;
    PressedCancel* pressed_ = nullptr;
    bool painted_ = false;
    std::vector<std::function<void()>> afterPaint_;
};

// The view of a check an edit waits for (EditCheck): the progress sheet over the parent with the check's
// line, its "Anuluj" dropping the check. The view lives in the check it shows.
EditCheck::View checkSheet(EditCheck& check, QWidget* parent);

// The question about a pocket with overlapping contours: message, explanation, both regions side by side
// and the buttons in order. Returns the chosen button's index, -1 when closed.
class OverlapDialog final : public QDialog {
    Q_OBJECT
public:
    OverlapDialog(const OverlapQuestion& question, QWidget* parent);
    int answer() const { return answer_; }
    static int ask(const OverlapQuestion& question, QWidget* parent);

private:
    int answer_ = -1;
};

// The table's data: the line number and the code of each row, in a monospaced font.
class NCPreviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit NCPreviewModel(std::shared_ptr<const NCPreviewSource> source, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const NCPreviewSource> source_;
};

// The NC preview: "<controller> · <title>", the dialect warning, the lines of the program converted for
// the machine (the bytes its save writes) and "Zapisz kod .nc…".
class NCPreviewWindow final : public QWidget {
    Q_OBJECT
public:
    NCPreviewWindow(const MachineProgram& converted, const std::string& title, std::function<void()> save,
                    QWidget* parent = nullptr);
    QTableView* table() const { return table_; }

private:
    QTableView* table_ = nullptr;
};

}  // namespace qv
