// The 3D machining window over Machining3DController.
#include "app/gui/Machining3DWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/gui/CAMWindows.h"
#include "app/gui/FormRows.h"
#include "nc/gui/MeshView.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/PopupMirror.h"

namespace qv {

namespace {

using Form = Machining3DForm;

// Shows the form of a Machining3DController beside a 3D scene and passes edits and commands to it.
// The tables below tie widget names to members of the form, and the same tables drive both
// building the controls and refreshing them. Edits go into controller_.form at once; the
// controller answers through its changed callback, and mirror() then copies the whole state back
// into the widgets while mirroring_ keeps those writes from returning as edits. Meshes arrive
// separately through showMesh(). While a run is on, a progress sheet stands over the window, and
// the controller's results are handed over through it.
struct TextControl {
    const char* name;
    std::string Form::*member;
};

// The title also decides the layout: a box titled "kulisty" shows its own text and shares the
// tool's row, while the others get a row of their own with a wrapping CheckTitle.
struct CheckControl {
    const char* name;
    bool Form::*member;
    const char* title;
};

// Each name is the key in fields_ and the widget's object name. A new entry also needs an addRow
// in the constructor, or its field belongs to the form without a place in its layout.
const TextControl kTextControls[] = {
    {"rT", &Form::rT},       {"rD", &Form::rD},     {"down", &Form::down},   {"rOver", &Form::rOver},
    {"allow", &Form::allow}, {"rF", &Form::rF},     {"rPl", &Form::rPl},     {"rS", &Form::rS},
    {"ramp", &Form::ramp},   {"fT", &Form::fT},     {"fD", &Form::fD},       {"fOver", &Form::fOver},
    {"fF", &Form::fF},       {"fPl", &Form::fPl},   {"fS", &Form::fS},       {"xT", &Form::xT},
    {"xD", &Form::xD},       {"xOver", &Form::xOver}, {"xDown", &Form::xDown}, {"xThr", &Form::xThr},
    {"xF", &Form::xF},       {"xPl", &Form::xPl},   {"xS", &Form::xS},       {"clear", &Form::clear},
    {"thickness", &Form::thickness},
};

const CheckControl kCheckControls[] = {
    {"rough", &Form::rough, "Obróbka zgrubna (warstwami Z)"},
    {"roughBall", &Form::roughBall, "kulisty"},
    {"finish", &Form::finish, "Obróbka wykańczająca (po powierzchni)"},
    {"finishBall", &Form::finishBall, "kulisty"},
    {"rest", &Form::rest, "Resztki mniejszym frezem (tylko tam, gdzie zostało)"},
    {"restBall", &Form::restBall, "kulisty"},
    {"inside", &Form::inside, "Frez nie wychodzi poza obrys modelu"},
};

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The title of a check box as a wrapping label beside it, so a long title never runs out of the narrow
// form column; clicking it toggles the box as the box's own title would.
class CheckTitle final : public QLabel {
public:
    // The label only points at the box and does not own it; both end up as children of the same
    // row widget, which ties their lifetimes together. Plain text keeps characters such as < in a
    // translated title from being read as markup.
    CheckTitle(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
    }

protected:
    // The position is tested against the label, so a press that is dragged off before the release
    // changes nothing. click() makes the box emit toggled, so the form is updated by the same
    // connection as for a click on the box itself.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_->isEnabled())
            box_->click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

}  // namespace

// The order matters: the controls are made first, from the values the controller's form already
// holds, then laid out, and the callbacks are set last. mirror() looks the controls up with at(),
// which throws for a missing one, so it may not run before they all exist.
Machining3DWindow::Machining3DWindow(DocumentSession& session, WorkerPool& pool, QWidget* parent, ReliefCache* reliefs,
                                     ToolLibrary* tools)
    : QWidget(parent, Qt::Window), pool_(pool), controller_(session, pool, reliefs, tools) {
    setObjectName(QStringLiteral("machining3DWindow"));
    setWindowTitle(uiText("Obróbka 3D (STL / płaskorzeźba)"));
    resize(1240, 820);
    // This relies on the resize above, as rect() must already have the final size. On a free area
    // of 1920 by 1040 at the origin the centres are (959, 519) and (619, 409), so the window goes
    // to (340, 110).
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Made without a parent; the scroll area takes ownership in setWidget further down.
    auto* document = new QWidget;
    for (const TextControl& control : kTextControls) {
        auto* edit = new QLineEdit(qt(controller_.form.*control.member), document);
        const std::string name = control.name;
        edit->setObjectName(qt(name));
        // The tool number fields are narrower because they share a row with the diameter and the
        // "kulisty" box.
        edit->setFixedWidth(name == "rT" || name == "fT" || name == "xT" ? 50 : 70);
        connect(edit, &QLineEdit::textEdited, this, [this, member = control.member](const QString& text) {
            if (!mirroring_) controller_.form.*member = text.toStdString();
        });
        // Return runs the passes from any field (the window's shortcut takes it when it is live).
        connect(edit, &QLineEdit::returnPressed, this, [this] { controller_.generate(); });
        fields_[name] = edit;
    }
    std::map<std::string, QWidget*> checkRows;
    for (const CheckControl& control : kCheckControls) {
        const bool ball = std::string(control.title) == "kulisty";
        auto* box = new QCheckBox(ball ? uiText(control.title) : QString(), document);
        box->setObjectName(QString::fromLatin1(control.name));
        if (!ball) {
            auto* row = new QWidget(document);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // FormRows reads this property. The row has no greatest width, so no stretch is added
            // after it and the wrapping title gets the full column.
            row->setProperty("fillsRow", true);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            line->addWidget(box, 0, Qt::AlignTop);
            line->addWidget(new CheckTitle(uiText(control.title), box, row), 1);
            // Remembered for the layout step, which must place the whole row; checks_ keeps the
            // box itself for reading and setting.
            checkRows[control.name] = row;
        }
        // Unlike textEdited, toggled also fires when code calls setChecked, so without the
        // mirroring_ test every refresh that flips a box would come back as an edit.
        connect(box, &QCheckBox::toggled, this, [this, member = control.member](bool on) {
            if (!mirroring_) controller_.form.setCheck(member, on);
        });
        checks_[control.name] = box;
    }
    // Pop-ups fill what the form column leaves them (long library labels are elided there); their lists
    // are wide enough to read every entry whole.
    const auto popup = [document](int maxWidth) {
        // A maxWidth of 0 means no limit, with the box sized to its entries. With a limit, the
        // size hint rests on six characters instead of the longest entry, so a long tool name
        // cannot widen the form. FormRows then stretches the box up to its limit with a factor of
        // 1000 against 1 for the empty space behind it.
        auto* box = new QComboBox(document);
        if (maxWidth > 0) {
            box->setMaximumWidth(maxWidth);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(6);
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            box->setProperty("fillsRow", true);
            box->view()->setMinimumWidth(360);
            box->view()->setTextElideMode(Qt::ElideNone);
        } else {
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        }
        return box;
    };
    modelPopup_ = popup(250);
    modelPopup_->setObjectName(QStringLiteral("modelPopup"));
    // activated reports only a choice made by the user, so refilling the pop-up in mirror() does
    // not choose a model again and no mirroring_ test is needed. The same holds for the tool
    // pop-ups.
    connect(modelPopup_, &QComboBox::activated, this, [this](int index) { controller_.chooseModel(index); });
    roughTool_ = popup(250);
    finishTool_ = popup(250);
    restTool_ = popup(250);
    roughTool_->setObjectName(QStringLiteral("roughTool"));
    finishTool_->setObjectName(QStringLiteral("finishTool"));
    restTool_->setObjectName(QStringLiteral("restTool"));
    const std::pair<QComboBox*, Machining3DPass> toolPopups[] = {
        {roughTool_, Machining3DPass::roughing}, {finishTool_, Machining3DPass::finishing}, {restTool_, Machining3DPass::rest}};
    // pass is copied into each lambda by an explicit capture, since C++17 does not let a lambda
    // capture a structured binding by its plain name.
    for (const auto& [box, pass] : toolPopups)
        connect(box, &QComboBox::activated, this, [this, pass = pass](int index) { controller_.chooseTool(pass, index); });
    direction_ = popup(0);
    // The items are added before the signal is connected: the first one makes index 0 current,
    // which would otherwise overwrite the direction stored in the form.
    for (const std::string& item : Form::directionItems()) direction_->addItem(uiText(item));
    // currentIndexChanged fires for changes made by code too, hence the mirroring_ test; an index
    // of -1 means nothing is selected and is not stored.
    connect(direction_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!mirroring_ && index >= 0) controller_.form.direction = index;
    });

    // The key in buttons_ is the title as written here, not its translation, so a lookup works in
    // any interface language. The text must match the literal exactly.
    const auto button = [this, document](const char* title, void (Machining3DController::*action)()) {
        auto* push = new QPushButton(uiText(title), document);
        connect(push, &QPushButton::clicked, this, [this, action] { (controller_.*action)(); });
        buttons_[title] = push;
        return push;
    };
    QPushButton* remove = button("Usuń model", &Machining3DController::removeModel);

    // The form: 31 rows of a label (right-aligned) and the row's controls side by side.
    FormRows rows(document, 6);
    const auto addRow = [&rows](const char* label, std::initializer_list<QWidget*> controls) {
        rows.add(label ? uiText(label) : QString(), controls);
    };
    const auto section = [&rows](const char* title) { rows.section(uiText(title)); };
    const auto f = [this](const char* name) -> QWidget* { return fields_.at(name); };
    // Gives the widget to place for a check box: the row with the wrapping title where there is
    // one, otherwise the bare "kulisty" box. An unknown name throws from at().
    const auto c = [this, &checkRows](const char* name) -> QWidget* {
        const auto found = checkRows.find(name);
        return found != checkRows.end() ? found->second : checks_.at(name);
    };
    addRow("Model:", {modelPopup_, remove});
    section("ZGRUBNA");
    addRow(nullptr, {c("rough")});
    addRow("Narzędzie:", {roughTool_});
    addRow("Nr / średnica mm:", {f("rT"), f("rD"), c("roughBall")});
    addRow("Zejście na warstwę mm:", {f("down")});
    addRow("Krok boczny mm:", {f("rOver")});
    addRow("Naddatek mm:", {f("allow")});
    addRow("Rampa wejścia ° (0 = pionowo):", {f("ramp")});
    addRow("Posuw / wejście mm/min:", {f("rF"), f("rPl")});
    addRow("Obroty:", {f("rS")});
    section("WYKAŃCZAJĄCA");
    addRow(nullptr, {c("finish")});
    addRow("Narzędzie:", {finishTool_});
    addRow("Nr / średnica mm:", {f("fT"), f("fD"), c("finishBall")});
    addRow("Krok boczny mm:", {f("fOver")});
    addRow("Kierunek:", {direction_});
    addRow("Posuw / wejście mm/min:", {f("fF"), f("fPl")});
    addRow("Obroty:", {f("fS")});
    section("RESZTKI");
    addRow(nullptr, {c("rest")});
    addRow("Narzędzie:", {restTool_});
    addRow("Nr / średnica mm:", {f("xT"), f("xD"), c("restBall")});
    addRow("Krok boczny / zejście mm:", {f("xOver"), f("xDown")});
    addRow("Pomijaj resztki poniżej mm:", {f("xThr")});
    addRow("Posuw / wejście mm/min:", {f("xF"), f("xPl")});
    addRow("Obroty:", {f("xS")});
    section("WSPÓLNE");
    addRow("Wysokość bezpieczna Z:", {f("clear")});
    addRow(nullptr, {c("inside")});
    addRow("Grubość materiału mm:", {f("thickness")});

    spinner_ = new QProgressBar(document);
    // An empty range turns the bar into a busy indicator without a percentage. It stays hidden
    // until mirror() finds a run in progress.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 12);
    spinner_->hide();
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(button("Generuj i symuluj", &Machining3DController::generate));
    runRow->addWidget(button("Zapisz G-kod…", &Machining3DController::saveNC));
    runRow->addWidget(spinner_);
    runRow->addStretch(1);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(button("Pokaż model", &Machining3DController::showModel));
    viewRow->addWidget(button("Model → STL…", &Machining3DController::exportResultSTL));
    viewRow->addStretch(1);
    buttons_.at("Generuj i symuluj")->setDefault(true);

    info_ = figuresLabel(this);
    info_->setObjectName(QStringLiteral("machiningInfo"));

    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 12, 6, 12);  // a little room before the scroll bar
    stack->setSpacing(10);
    stack->addLayout(rows.grid());
    stack->addLayout(runRow);
    stack->addLayout(viewRow);
    stack->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(document);
    // The scroll area may stretch the form in height, where the stretch at the end of the stack
    // takes the spare room; the width is pinned below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 420 points, or as wide as the form's widest row needs in this language, with the scroll bar beside it.
    // The form keeps its width whether the bar shows or not, so the bar that a run's report brings never
    // narrows it and its wrapped texts keep the lines they were given.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    // The minimum is asked for only after all rows are in the layout, since it is computed from
    // them. With a bar of 16, a form needing 380 gets 404 and the area 420; one needing 450 gets
    // 450 and the area 466. The figures label is 6 narrower than the form, matching the right
    // margin of the stack.
    const int formWidth = std::max(420 - bar, document->minimumSizeHint().width());
    document->setFixedWidth(formWidth);
    scroll->setFixedWidth(formWidth + bar);
    // The model's figures and a run's report sit under the form, outside it: however long they grow, the
    // form keeps its own layout and only scrolls.
    info_->setFixedWidth(formWidth - 6);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    // Only the scroll area stretches, so a longer report takes its height from the form's visible
    // part and not from the window.
    column->addWidget(scroll, 1);
    column->addWidget(info_);

    // Here scene is handled as a plain widget, and showMesh() tests view_ before using it, so the
    // window also works without a mesh view.
    QWidget* scene = meshViewOrPlaceholder(this, view_);
    scene->setObjectName(QStringLiteral("machiningScene"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(column);
    layout->addWidget(scene, 1);

    // Return and the keypad's Enter are different keys to Qt, so each gets its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { controller_.generate(); });

    controller_.changed = [this] { mirror(); };
    controller_.display = [this](std::shared_ptr<const MeshBuffer> mesh, bool frame) { showMesh(std::move(mesh), frame); };
    controller_.close = [this] { close(); };
    // sheet_ is read when the call arrives, not when the callback is set, because mirror() makes
    // and drops a sheet for each run. Without a sheet the work goes ahead at once.
    controller_.whenPainted = [this](std::function<void()> then) { CAMSheet::afterPaintOf(sheet_, std::move(then)); };
    controller_.deliver = [this](std::function<void()> result) { CAMSheet::deliverThrough(sheet_, std::move(result)); };
    // The first call fills what the constructor left empty: the model and tool pop-ups and the
    // figures label.
    mirror();
}

// The callbacks are cleared before the sheet is dismissed, because dismissing may run an outcome
// the sheet still holds, and that must not reach mirror() or showMesh() on a window being
// destroyed.
Machining3DWindow::~Machining3DWindow() {
    controller_.changed = nullptr;
    controller_.display = nullptr;
    controller_.close = nullptr;
    controller_.whenPainted = nullptr;
    controller_.deliver = nullptr;
    if (sheet_) sheet_->dismiss();
}

// Returns null for an unknown name, unlike the at() lookups used while building the form, so
// callers have to test the result.
QLineEdit* Machining3DWindow::field(const std::string& name) const {
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : found->second;
}

QCheckBox* Machining3DWindow::checkBox(const std::string& name) const {
    const auto found = checks_.find(name);
    return found == checks_.end() ? nullptr : found->second;
}

// Accepts "rough", "finish" and "rest"; anything else gives null.
QComboBox* Machining3DWindow::toolPopup(const std::string& pass) const {
    return pass == "rough" ? roughTool_ : pass == "finish" ? finishTool_ : pass == "rest" ? restTool_ : nullptr;
}

QPushButton* Machining3DWindow::button(const std::string& title) const {
    const auto found = buttons_.find(title);
    return found == buttons_.end() ? nullptr : found->second;
}

// Copies the controller's state into the widgets, whatever changed. It can be called repeatedly,
// as each step sets a state instead of adding to it. The sheet is handled last because dismissing
// it may run code that calls mirror() again, and the inner call clears mirroring_ on its way out;
// by then no widget write is left to guard.
void Machining3DWindow::mirror() {
    mirroring_ = true;
    const Form& form = controller_.form;
    for (const TextControl& control : kTextControls) {
        QLineEdit* edit = fields_.at(control.name);
        const QString text = qt(form.*control.member);
        // setText moves the cursor to the end, so an unchanged field is left alone; otherwise a
        // refresh during typing in the middle of a number would make the cursor jump.
        if (edit->text() != text) edit->setText(text);
    }
    for (const CheckControl& control : kCheckControls) checks_.at(control.name)->setChecked(form.*control.member);
    direction_->setCurrentIndex(form.direction);
    mirrorPopup(modelPopup_, controller_.modelItems(), controller_.modelIndex());
    // The tool list in the interface language once for the three passes, each tool's own name as stored.
    std::vector<std::string> tools;
    for (const Machining3DToolItem& item : controller_.toolItems())
        tools.push_back(item.name.empty() ? Loc::t(item.title) : Loc::t(item.title, {item.name}));
    // The three pop-ups share one list, and each takes its own selected index from the form.
    mirrorPopup(roughTool_, tools, form.roughTool);
    mirrorPopup(finishTool_, tools, form.finishTool);
    mirrorPopup(restTool_, tools, form.restTool);
    info_->setText(uiText(controller_.info()));
    spinner_->setVisible(controller_.running());
    // Keeps one sheet per run: the first call during a run makes it, later calls find sheet_ set
    // and leave it, and the first call after the run dismisses it. Its cancel goes to the
    // controller, and the sheet disappears once running() turns false.
    if (controller_.running() && !sheet_) {
        sheet_ = new CAMSheet(std::string(Machining3DTexts::computing), [this] { controller_.cancel(); }, this);
        sheet_->show();
    } else if (!controller_.running() && sheet_) {
        // sheet_ is emptied before dismiss() runs. An outcome held by the sheet may lead back into
        // mirror(), which then sees no sheet and cannot dismiss the same one twice.
        std::exchange(sheet_, nullptr)->dismiss();
    }
    mirroring_ = false;
}

void Machining3DWindow::showMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame) {
    // old keeps the previous mesh alive across setMesh, so swapping it in the view does not free
    // it there. On the first call old is null and nothing is sent to the pool.
    std::shared_ptr<const MeshBuffer> old = std::exchange(mesh_, std::move(mesh));
    // The first mesh is framed even when frame is false, because the view has none yet; later ones
    // are framed only on request, which keeps the user's viewpoint. mesh() is read before setMesh
    // replaces it.
    if (view_) view_->setMesh(mesh_, frame || !view_->mesh());
    // Tens of megabytes: the previous mesh is given back to the system on the pool, not in this frame.
    if (old) pool_.submit([old = std::move(old)] {});
}

// Closing by the user and the controller's own close callback both arrive here, so the controller
// hears of either before the base class handles the event.
void Machining3DWindow::closeEvent(QCloseEvent* event) {
    controller_.windowWillClose();
    QWidget::closeEvent(event);
}

}  // namespace qv
