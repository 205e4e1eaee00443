// The two-column forms of the 3D windows: a right-aligned label and the row's controls side by side, and
// bold section titles, in one grid.
#pragma once

#include <initializer_list>

#include <QGridLayout>
#include <QString>

class QLabel;
class QWidget;

namespace qv {

class FormRows {
public:
    // Controls go onto the parent widget; rows are `spacing` points apart.
    FormRows(QWidget* parent, int spacing);

    QGridLayout* grid() const { return grid_; }
    // One row: the label (none when empty) and the controls left to right. A control with the property
    // "fillsRow" set takes the rest of the row, up to its greatest width; otherwise the row ends in a stretch.
    // Returns the label made (null for none), for a window that changes its text later.
    QLabel* add(const QString& label, std::initializer_list<QWidget*> controls);
    // A title in bold 12-point letters in the controls' column.
    void section(const QString& title);

private:
    QWidget* parent_;
    QGridLayout* grid_;
    int row_ = 0;
};

}  // namespace qv
