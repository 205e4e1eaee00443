// The stock preview window over StockPreviewModel.
#include "nc/gui/StockPreviewWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "nc/gui/MeshView.h"
#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// Builds a window where three text fields feed a simulation model, and shows the returned mesh and
// figures. Every run goes through recompute(), which hands the raw field texts to the model and
// shows its immediate answer; the result arrives later through the model's finished callback,
// which calls finish(). Text from the model is stored untranslated and passes through shownInfo()
// on its way to the label. mesh_ holds the last good result, and view_ stays null without OpenGL,
// so each use of it is guarded.
QString qt(const std::string& text) { return QString::fromStdString(text); }
std::string text(const QLineEdit* field) { return field->text().toStdString(); }

// The preview's text in the interface language, line by line: a warning line keeps its sign and has the
// message after it translated, whatever refusal or warning of the core that message is; the names of the
// title show as given.
QString shownInfo(std::string_view info, const std::vector<std::string>& names) {
    QString shown;
    // The bound is <= so that an empty text still gives one pass and a trailing line break keeps
    // its empty last line: "a\n" has size 2, and the second pass starts at 2 and adds an empty
    // line.
    for (size_t start = 0; start <= info.size();) {
        size_t end = info.find('\n', start);
        if (end == std::string_view::npos) end = info.size();
        const std::string_view line = info.substr(start, end - start);
        if (start > 0) shown += QLatin1Char('\n');
        // Only the text after the sign goes to uiText, because the message is looked up without
        // its prefix.
        if (line.starts_with(StockPreview::warning))
            shown += qt(std::string(StockPreview::warning)) + uiText(line.substr(StockPreview::warning.size()), names);
        else
            shown += uiText(line, names);
        start = end + 1;
    }
    return shown;
}

}  // namespace

StockPreviewController::StockPreviewController(std::vector<NCProgram> programs, const Loc::Named& title,
                                               Settings& settings, ToolSnapshot tools, MainThread& mainThread,
                                               WorkerPool& pool, QWidget* parent,
                                               std::vector<std::string> stockWarnings)
    : QWidget(parent, Qt::Window),
      names_(title.names),
      model_(std::make_unique<StockPreviewModel>(std::move(programs), title.text, settings, std::move(tools), mainThread,
                                                 pool, std::move(stockWarnings))) {
    setWindowTitle(uiText("Podgląd 3D materiału · ") + qt(title.shown()));
    // The size must be set before the move below, which uses rect() to centre the window on the
    // screen's free area.
    resize(1100, 780);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const auto field = [this](const std::string& initial) {
        auto* edit = new QLineEdit(qt(initial), this);
        edit->setFixedWidth(70);
        return edit;
    };
    // The model is built in the initialiser list, so its starting field texts can be read here.
    const StockPreview::Fields& initial = model_->initialFields();
    thicknessField_ = field(initial.thickness);
    thicknessField_->setObjectName("stockThickness");
    marginField_ = field(initial.margin);
    angleField_ = field(initial.angle);
    recomputeButton_ = new QPushButton(uiText("Przelicz"), this);
    auto* top = new QPushButton(uiText("Góra"), this);
    auto* home = new QPushButton(uiText("Dom"), this);
    connect(recomputeButton_, &QPushButton::clicked, this, &StockPreviewController::recompute);
    connect(top, &QPushButton::clicked, this, &StockPreviewController::viewTop);
    connect(home, &QPushButton::clicked, this, &StockPreviewController::viewHome);
    // Return recomputes from anywhere in the window; a field takes it itself when the window's shortcuts
    // are not live (a shortcut that fires never passes the key on, so it never runs twice).
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &StockPreviewController::recompute);
    for (QLineEdit* edit : {thicknessField_, marginField_, angleField_})
        connect(edit, &QLineEdit::returnPressed, this, &StockPreviewController::recompute);
    spinner_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator with no percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 12);
    spinner_->hide();

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new QLabel(uiText("Grubość materiału:"), this));
    row->addWidget(thicknessField_);
    row->addWidget(new QLabel(uiText("mm   Margines:"), this));
    row->addWidget(marginField_);
    row->addWidget(new QLabel(uiText("mm   Kąt freza V:"), this));
    row->addWidget(angleField_);
    row->addWidget(new QLabel(uiText("°"), this));
    row->addWidget(recomputeButton_);
    row->addWidget(spinner_);
    row->addStretch(1);
    row->addWidget(top);
    row->addWidget(home);

    info_ = figuresLabel(this);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(12, 10, 12, 8);
    header->setSpacing(6);
    header->addLayout(row);
    header->addWidget(info_);

    // This call also sets view_, or leaves it null when it returns the plain area.
    QWidget* scene = meshViewOrPlaceholder(this, view_);
    scene->setObjectName("stockScene");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    // The stretch of 1 gives the scene all the spare height; the header keeps its own.
    layout->addWidget(scene, 1);

    // The callback is set before the first run so that its result has a receiver. recompute()
    // comes last because it reads the fields and writes to the label and spinner, which must exist
    // by then.
    model_->finished = [this](const StockPreview::Outcome& outcome) { finish(outcome); };
    recompute();
}

StockPreviewController::~StockPreviewController() = default;

// The texts go to the model unparsed, and it decides whether a simulation starts. Its answer is
// shown either way; when nothing starts, the spinner is left as it was.
void StockPreviewController::recompute() {
    const StockPreviewModel::Request request =
        model_->recompute({text(thicknessField_), text(marginField_), text(angleField_)});
    info_->setText(shownInfo(request.info, names_));
    if (request.started) spinner_->show();
}

// Ends a run on the window's side. After an error the previous mesh stays on show and only the
// text changes.
void StockPreviewController::finish(const StockPreview::Outcome& outcome) {
    spinner_->hide();
    if (!outcome.error) {
        // Only the first mesh moves the camera, so a recompute keeps the angle the user has
        // chosen. A failed run leaves mesh_ null, so the first success after it still frames the
        // view.
        const bool first = !mesh_;
        mesh_ = outcome.mesh;
        // mesh_ is kept even without a view, so mesh() answers on the offscreen platform too.
        if (view_) view_->setMesh(mesh_, first);
    }
    info_->setText(shownInfo(outcome.info, names_));
}

// Does nothing when the window has only the plain area.
void StockPreviewController::viewHome() {
    if (view_) view_->viewHome();
}

void StockPreviewController::viewTop() {
    if (view_) view_->viewTop();
}

}  // namespace qv
