// The 3D windows' form grid.
#include "app/gui/FormRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

namespace qv {

FormRows::FormRows(QWidget* parent, int spacing) : parent_(parent), grid_(new QGridLayout) {
    grid_->setVerticalSpacing(spacing);
    grid_->setHorizontalSpacing(8);
}

QLabel* FormRows::add(const QString& label, std::initializer_list<QWidget*> controls) {
    QLabel* text = nullptr;
    if (!label.isEmpty()) {
        text = new QLabel(label, parent_);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(text, row_, 0, Qt::AlignRight);
    }
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    bool fills = false;
    for (QWidget* control : controls) {
        const bool fill = control->property("fillsRow").toBool();
        // A filling control with a greatest width takes the room up to it, and what is left over goes to
        // the stretch after it, so it stands at the row's start.
        const bool bounded = fill && control->maximumWidth() < QWIDGETSIZE_MAX;
        line->addWidget(control, bounded ? 1000 : 0);
        fills = fills || (fill && !bounded);
    }
    if (!fills) line->addStretch(1);
    grid_->addLayout(line, row_, 1);
    ++row_;
    return text;
}

void FormRows::section(const QString& title) {
    auto* text = new QLabel(title, parent_);
    QFont bold = text->font();
    bold.setBold(true);
    bold.setPointSize(12);
    text->setFont(bold);
    add({}, {text});
}

}  // namespace qv
