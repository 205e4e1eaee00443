// The 3D part window over PartController.
#include "app/gui/PartWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/gui/CAMWindows.h"
#include "app/gui/FormRows.h"
#include "document/DisplayUnit.h"
#include "nc/gui/MeshView.h"
#include "platform/WorkerPool.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/PopupMirror.h"

namespace qv {

namespace {

// Shows a PartController as a form beside a mesh view and passes the user's actions back to it.
// The constructor builds the controls, then installs callbacks in the controller and copies its
// state in once. After that, edits go straight into the controller's members or methods, and its
// changed callback runs mirror(), which writes the state back into the controls. The mirroring_
// flag keeps that write from being taken for an edit. Meshes come separately through the display
// callback and are shared with the view. The destructor removes the callbacks before the controls
// go.
struct PartField {
    const char* name;
    std::string PartController::*member;
    int width;
};

// Drives both the creation of the edits and their refresh in mirror(). A new entry gets an edit
// bound to its member, but its row in the form has to be added in the constructor as well.
const PartField kPartFields[] = {
    {"name", &PartController::name, 220},
    {"depth", &PartController::depth, 80},
    {"thickness", &PartController::thickness, 80},
    {"margin", &PartController::margin, 80},
};

// The labels of the length fields, their unit written as " mm:".
const std::pair<const char*, const char*> kUnitLabels[] = {
    {"depth", "Głębokość / wysokość mm:"},
    {"thickness", "Grubość mm:"},
    {"margin", "Margines wokół mm:"},
};

// A length field's label in the unit.
QString unitLabelText(const char* label, DisplayUnit unit) {
    // For mm the table's text goes through uiText whole; for another unit unitColonLabel()
    // composes the label.
    return unit == DisplayUnit::mm ? uiText(label) : QString::fromStdString(unitColonLabel(label, unit));
}

}  // namespace

// The order matters: mirror() uses every control without a null check and looks up edits and unit
// labels with at(), so it may run only after the whole form stands.
PartWindow::PartWindow(DocumentSession& session, WorkerPool& pool, QWidget* parent, ToolLibrary* tools,
                       ReliefCache* reliefs)
    : QWidget(parent, Qt::Window), pool_(pool), controller_(session, pool, tools, reliefs) {
    setObjectName(QStringLiteral("partWindow"));
    setWindowTitle(uiText(PartController::title));
    resize(1200, 780);
    // Centres on the parent's screen, or on the primary one without a parent. It must follow
    // resize(), because rect() supplies the half size: with an available area of 1920 × 1040 at
    // the origin the centre is (959, 519), rect().center() is (599, 389), and the window goes to
    // (360, 130).
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("partForm"));
    form->setFixedWidth(400);
    for (const PartField& field : kPartFields) {
        auto* edit = new QLineEdit(form);
        edit->setObjectName(QString::fromLatin1(field.name));
        edit->setFixedWidth(field.width);
        // The member pointer is captured by value because the loop variable is gone when the
        // signal arrives. The text is stored as typed, with no parsing here.
        connect(edit, &QLineEdit::textEdited, this, [this, member = field.member](const QString& text) {
            if (!mirroring_) controller_.*member = text.toStdString();
        });
        fields_[field.name] = edit;
    }
    // Pop-ups take what the column leaves them; their lists are wide enough for every entry whole.
    const auto popup = [form](const char* objectName) {
        auto* box = new QComboBox(form);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        box->setMaximumWidth(240);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->setProperty("fillsRow", true);
        box->view()->setMinimumWidth(300);
        box->view()->setTextElideMode(Qt::ElideNone);
        return box;
    };
    featurePopup_ = popup("featurePopup");
    // activated comes only from a choice by the user, so refilling the list in mirror() does not
    // choose a feature.
    connect(featurePopup_, &QComboBox::activated, this, [this](int index) { controller_.chooseFeature(index); });
    kind_ = popup("kind");
    // Filled before the connect: the first item added makes index 0 current, and that change must
    // not overwrite the controller's kindIndex.
    for (const std::string& item : PartController::kindItems()) kind_->addItem(uiText(item));
    // currentIndexChanged also fires on changes made by code, hence the check of mirroring_.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!mirroring_) controller_.kindIndex = index;
    });
    tools_ = popup("tools");
    connect(tools_, &QComboBox::activated, this, [this](int index) { controller_.chooseTool(index); });

    // Buttons are filed under the untranslated title, so button() finds them in any interface
    // language.
    const auto button = [this, form](const char* title, void (PartController::*action)()) {
        auto* push = new QPushButton(uiText(title), form);
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, [this, action] { (controller_.*action)(); });
        buttons_[title] = push;
        return push;
    };

    FormRows rows(form, 7);
    const auto section = [&rows](const char* title) { rows.section(uiText(title)); };
    // Must be set before the first lengthRow() call, which writes its label in this unit. mirror()
    // later compares against it to see whether the labels are out of date.
    labelledIn_ = controller_.unit();
    // Row i of the length fields' table.
    const auto lengthRow = [&](size_t i) {
        const auto& [field, label] = kUnitLabels[i];
        unitLabels_[field] = rows.add(unitLabelText(label, labelledIn_), {fields_.at(field)});
    };
    rows.add(uiText("Wyciągnięcie:"), {featurePopup_});
    rows.add(uiText("Nazwa:"), {fields_.at("name")});
    rows.add(uiText("Rodzaj:"), {kind_});
    lengthRow(0);
    rows.add({}, {button("Zastosuj", &PartController::apply), button("Usuń…", &PartController::remove)});
    section("OBRÓBKA");
    rows.add(uiText("Frez:"), {tools_});
    rows.add({}, {button("Utwórz / odśwież operację CAM", &PartController::makeOperation)});
    section("MATERIAŁ");
    lengthRow(1);
    lengthRow(2);
    rows.add({}, {button("Zastosuj materiał", &PartController::applyStock)});

    info_ = figuresLabel(form);
    info_->setObjectName(QStringLiteral("partInfo"));
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setFixedWidth(380);

    spinner_ = new QProgressBar(form);
    // An empty range makes the bar a busy indicator with no percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 12);
    spinner_->hide();

    auto* stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, 14, 0, 12);
    stack->setSpacing(12);
    stack->addLayout(rows.grid());
    stack->addWidget(info_);
    stack->addWidget(spinner_);
    stack->addStretch(1);

    // Sets view_ as well, which stays null when only the placeholder is made; showMesh() checks
    // for that.
    QWidget* scene = meshViewOrPlaceholder(this, view_);
    scene->setObjectName(QStringLiteral("partScene"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(form);
    layout->addWidget(scene, 1);

    // The callbacks capture this, so each one set here has to be cleared in the destructor.
    controller_.checks.view = checkSheet(controller_.checks, this);
    controller_.changed = [this] { mirror(); };
    controller_.display = [this](std::shared_ptr<const MeshBuffer> mesh, bool frame) { showMesh(std::move(mesh), frame); };
    controller_.close = [this] { close(); };
    mirror();
}

// The controller is a member and outlives this body, while the maps and the mesh, declared after
// it, are destroyed before it. Clearing the callbacks here keeps it from calling into a window
// that is partly gone. selectShapes is cleared too, although the constructor does not set it.
PartWindow::~PartWindow() {
    controller_.checks.view = {};
    controller_.changed = nullptr;
    controller_.display = nullptr;
    controller_.close = nullptr;
    controller_.selectShapes = nullptr;
}

QLineEdit* PartWindow::field(const std::string& name) const {
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : found->second;
}

QLabel* PartWindow::unitLabel(const std::string& field) const {
    const auto found = unitLabels_.find(field);
    return found == unitLabels_.end() ? nullptr : found->second;
}

QPushButton* PartWindow::button(const std::string& title) const {
    const auto found = buttons_.find(title);
    return found == buttons_.end() ? nullptr : found->second;
}

// Runs on every change the controller reports, so it touches only what differs where a needless
// write would disturb the user.
void PartWindow::mirror() {
    mirroring_ = true;
    if (controller_.unit() != labelledIn_) {
        labelledIn_ = controller_.unit();
        for (const auto& [name, label] : kUnitLabels) unitLabels_.at(name)->setText(unitLabelText(label, labelledIn_));
    }
    for (const PartField& field : kPartFields) {
        QLineEdit* edit = fields_.at(field.name);
        const QString text = QString::fromStdString(controller_.*field.member);
        // setText() moves the cursor to the end and drops the undo history, so an edit whose text
        // already matches is left alone while the user types.
        if (edit->text() != text) edit->setText(text);
    }
    mirrorPopup(featurePopup_, controller_.featureItems(), controller_.featureIndex());
    kind_->setCurrentIndex(controller_.kindIndex);
    mirrorPopup(tools_, controller_.toolItems(), controller_.toolIndex(), PopupTexts::interface, controller_.toolNames());
    // Already in the interface language: the feature names in it stay as they are stored.
    info_->setText(QString::fromStdString(controller_.info()));
    spinner_->setVisible(controller_.building());
    mirroring_ = false;
}

void PartWindow::showMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame) {
    // The old mesh is held here until the view has the new one, so its last reference is not
    // dropped in between. The empty task below then carries that reference to the pool.
    std::shared_ptr<const MeshBuffer> old = std::exchange(mesh_, std::move(mesh));
    // Other meshes keep the user's view.
    if (view_) view_->setMesh(mesh_, frame || !view_->mesh());
    // A large mesh is given back to the system on the pool, not in this frame.
    if (old) pool_.submit([old = std::move(old)] {});
}

// The controller's close callback calls close(), so both ways of closing pass through here and the
// controller is told before the window hides.
void PartWindow::closeEvent(QCloseEvent* event) {
    controller_.windowWillClose();
    QWidget::closeEvent(event);
}

// ActivationChange comes on losing focus as well as on gaining it; isActiveWindow() lets only the
// gain through.
void PartWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) controller_.windowDidBecomeKey();
}

}  // namespace qv
