// The drafting bar above the canvas: tool chooser, snap switches, grid step, nudge step, typed sizes,
// finish and cancel. It mirrors DraftBar and hands every user action to DraftingCommands.
#pragma once

#include <array>
#include <functional>

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class DraftingCommands;

class DraftingBar final : public QWidget {
    Q_OBJECT
public:
    // Runs a command as one user event, its errors shown (the controller's command runner).
    using Runner = std::function<void(const std::function<void()>&)>;

    // The commands outlive the bar.
    DraftingBar(DraftingCommands& commands, Runner run, QPushButton* finish, QPushButton* cancel,
                QWidget* parent = nullptr);

    // Copies the commands' DraftBar into the controls without firing their actions.
    void refresh();
    // Focuses the first typed field with its whole text selected, so typing replaces the live value.
    void focusTypedField();

    QComboBox* draftPopup() const { return draftPopup_; }
    QCheckBox* gridToggle() const { return gridToggle_; }
    QCheckBox* pointToggle() const { return pointToggle_; }
    QComboBox* gridStepField() const { return gridStepField_; }
    QLabel* gridUnitLabel() const { return gridUnitLabel_; }
    QToolButton* moveStepButton(int index) const { return moveStepButtons_[static_cast<size_t>(index)]; }
    QLabel* typedLabelA() const { return typedLabelA_; }
    QLabel* typedLabelB() const { return typedLabelB_; }
    QLineEdit* typedFieldA() const { return typedFieldA_; }
    QLineEdit* typedFieldB() const { return typedFieldB_; }
    QLabel* draftHint() const { return draftHint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gridStepEdited(bool focus);

    DraftingCommands& commands_;
    Runner run_;
    QComboBox* draftPopup_ = nullptr;
    QCheckBox* gridToggle_ = nullptr;
    QComboBox* gridStepField_ = nullptr;
    QLabel* gridUnitLabel_ = nullptr;
    QCheckBox* pointToggle_ = nullptr;
    QButtonGroup* moveStepControl_ = nullptr;
    std::array<QToolButton*, 4> moveStepButtons_{};
    QLabel* typedLabelA_ = nullptr;
    QLineEdit* typedFieldA_ = nullptr;
    QLabel* typedLabelB_ = nullptr;
    QLineEdit* typedFieldB_ = nullptr;
    QLabel* draftHint_ = nullptr;
    QLineEdit* focusedByPress_ = nullptr;  // the typed field a mouse press is bringing the keyboard into
};

}  // namespace qv
