// The extrusion dialog over its model.
#include "threed/gui/ExtrudeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// The width of the explanation and of the form below it, in points.
constexpr int extrudeDialogWidth = 470;

}  // namespace

// Puts a bold heading and an explanation above the form that the base dialog has already laid out,
// then binds one row per field of the model. Rows appear in the order of the bind calls.
ExtrudeDialog::ExtrudeDialog(ExtrudeForm& model, QWidget* parent) : ModelDialog(model, parent) {
    setObjectName(QStringLiteral("extrudeDialog"));
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    auto* message = new QLabel(uiText(model.title()), this);
    message->setObjectName(QStringLiteral("dialogMessage"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative = new QLabel(uiText(ExtrudeForm::informative()), this);
    informative->setObjectName(QStringLiteral("dialogInformation"));
    informative->setWordWrap(true);
    informative->setFixedWidth(extrudeDialogWidth);
    // A wrapped label's height depends on its width, so the height for the fixed 470 is reserved
    // here to keep the last lines from being cut off.
    informative->setMinimumHeight(informative->heightForWidth(extrudeDialogWidth));
    // Indices 0, 1 and 2 place the heading, the text and the gap ahead of what the layout already
    // holds, so these three calls must keep their order.
    layout->insertWidget(0, message);
    layout->insertWidget(1, informative);
    layout->insertSpacing(2, 6);

    form()->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form()->setVerticalSpacing(6);
    form()->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QLineEdit* name = bindText("name", "Nazwa:", model.name);
    name->setPlaceholderText(uiText("np. Kieszeń na baterię"));
    name->setFixedWidth(240);
    bindChoice("kind", "Rodzaj:", model.kind);
    bindText("depth", unitColonLabel("Głębokość / wysokość wyspy mm:", model.unit()), model.depth)
        ->setFixedWidth(80);
    bindText("thickness", unitColonLabel("Grubość materiału mm:", model.unit()), model.thickness)
        ->setFixedWidth(80);
    bindToggle("operation", "Utwórz od razu operację CAM", model.createOperation);
    bindChoice("tool", "Frez:", model.tool);
    if (auto* apply = findChild<QPushButton*>(QStringLiteral("dialogApply"))) apply->setText(uiText("Wyciągnij"));
    name->setFocus();
}

// The size is corrected after the base class has handled the event. It only grows: a 500 × 300
// window that wants 480 × 360 becomes 500 × 360.
void ExtrudeDialog::showEvent(QShowEvent* event) {
    ModelDialog::showEvent(event);
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    if (width() < wanted.width() || height() < wanted.height()) resize(size().expandedTo(wanted));
    // Found by object name because the constructor keeps no pointer to the field.
    if (auto* name = findChild<QLineEdit*>(fieldName("name"))) name->setFocus();
}

}  // namespace qv
