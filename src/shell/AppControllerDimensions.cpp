// The controller's dimensions, constraints and links on the canvas: the menu commands, the canvas's calls
// into the tools, what they draw and the value field on a dimension's label.
#include <map>

#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "canvas/ConstraintTools.h"
#include "canvas/DimensionCommands.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DimensionPainter.h"
#include "canvas/gui/DrawingView.h"
#include "constraints/DimensionOptions.h"
#include "document/Project.h"
#include "platform/qt/LocTranslator.h"
#include "shell/AppController.h"

namespace qv {

namespace {

// A drawn dimension's (id, key) equals the target's.
template <class Target>
bool names(const std::optional<Target>& target, const DimensionLayout& layout) {
    // Both parts must match, because one shape can carry several dimensions told apart by key. An
    // unset target matches no layout, so callers can pass the edited or dragged target without
    // testing it first.
    return target && target->id == layout.id && target->key == layout.dim.key;
}

}  // namespace

// Builds the three tools and connects them to the canvas through callbacks. It needs the canvas
// and the drafting commands; without either it returns and the tools stay null. The dimension tool
// is made first because the other two take a reference to it.
void AppController::makeDimensions() {
    if (!canvas_ || !drafting_) return;
    CanvasState& state = canvas_->state();
    dimensionTool_ = std::make_unique<DimensionTool>(session_, state);
    constraintTools_ = std::make_unique<ConstraintTools>(session_, state, *drafting_, *dimensionTool_);
    dimensionCommands_ = std::make_unique<DimensionCommands>(session_, state, *drafting_, *dimensionTool_);
    // The closures below are stored in objects that may call them late, so they hold these guarded
    // pointers and test them on each call instead of trusting a raw this.
    QPointer<AppController> self(this);
    QPointer<DrawingView> canvas(canvas_);
    // With the canvas gone there is no font to measure with, so the text gets a default size
    // instead of a crash.
    dimensionTool_->measure = [canvas](const std::string& text) {
        return canvas ? DimensionPainter::measureLabel(*canvas, text) : TextSize{};
    };
    const LabelMeasure glyphMeasure = [canvas](const std::string& text) {
        return canvas ? DimensionPainter::measureGlyph(*canvas, text) : TextSize{};
    };

    // ---- The value field.
    DimensionHooks& hooks = dimensionCommands_->hooks;
    hooks.selectionOrder = [self] { return self ? self->selectionOrder() : std::vector<std::string>{}; };
    hooks.showEditor = [self, canvas](const ViewRect& frame, const std::string& text) {
        // The target must be set in the canvas state before this hook is called: it is
        // dereferenced below when the field opens, and without one no field appears.
        if (!self || !canvas || !canvas->state().dimEditorTarget) return;
        InPlaceFieldRequest request;
        request.origin = ViewPoint{frame.x, frame.y};
        request.size = ViewSize{frame.width, frame.height};
        request.objectName = QStringLiteral("dimensionValueField");
        request.alignment = Qt::AlignCenter;
        request.text = QString::fromStdString(text);
        request.toolTip = uiText("Wpisz wartość i naciśnij Enter. Esc: anuluj. Przecinek lub kropka.");
        request.commit = [self, canvas] {
            if (!self || !canvas || !self->dimensionCommands_) return;
            // The text is copied out of the field before the command runs, so the command does not
            // depend on the field staying open. A missing field counts as empty text.
            QLineEdit* field = canvas->inPlaceField().field();
            const std::string typed = field ? field->text().toStdString() : std::string();
            // The command captures the typed text by reference, so run has to finish it before
            // returning. Going through run makes the value change one undo step.
            self->run([&] { self->dimensionCommands_->commitDimensionEditor(typed); });
        };
        // Cancelling closes the editor directly and not through run, unlike the commit above.
        request.cancel = [self] {
            if (self && self->dimensionCommands_) self->dimensionCommands_->closeDimensionEditor(true);
        };
        canvas->inPlaceField().open(*canvas->state().dimEditorTarget, std::move(request));
    };
    hooks.hideEditor = [canvas](bool focus) {
        if (canvas) canvas->inPlaceField().close(focus);
    };


    // ---- The canvas's calls.
    CanvasCalls& calls = canvas_->calls;
    // These two look the tool up at call time. A non-null result also proves that the controller
    // is alive, which is why some closures below use self after testing only the tool or the
    // commands.
    const auto tool = [self]() -> DimensionTool* { return self ? self->dimensionTool_.get() : nullptr; };
    const auto commands = [self]() -> DimensionCommands* { return self ? self->dimensionCommands_.get() : nullptr; };
    calls.dimensionAt = [self, canvas](ViewPoint point) -> std::optional<DimensionTarget> {
        if (!self || !canvas || !self->dimensionTool_) return std::nullopt;
        CanvasState& s = canvas->state();
        // The hit test lays the dimensions out with the same function and text measure as the
        // drawing, so the area that reacts to a click agrees with what is painted.
        const std::vector<DimensionLayout> layouts =
            dimensionLayouts(s, canvas->project(), canvas->revision(), self->dimensionTool_->measure);
        const DimensionLayout* hit = layoutAt(layouts, point);
        if (!hit) return std::nullopt;
        // A dimension without an offset of its own reports 0, while a stored 12.5 is passed on as
        // 12.5; a drag thus has a number to start from.
        return DimensionTarget{hit->id, hit->dim.key, hit->dim.offset.value_or(0)};
    };
    calls.openDimensionEditor = [commands](const std::string& id, const std::string& key, std::optional<double> offset) {
        if (DimensionCommands* c = commands()) c->openDimensionEditor(id, key, offset);
    };
    // Searches only the visible dimensions of that shape and takes the first with the key. No
    // project or no such key gives no value, which the caller must tell apart from an offset of 0.
    calls.dimensionOffset = [canvas](const std::string& id, const std::string& key, const V& cursor) -> std::optional<double> {
        const Project* project = canvas ? canvas->project() : nullptr;
        if (!project) return std::nullopt;
        for (const CADDimension& dim : visibleDimensions(*project, id))
            if (dim.key == key) return dimensionOffset(dim, cursor);
        return std::nullopt;
    };
    // The move is a document edit, so it goes through run and can be undone in one step.
    calls.moveDimension = [self, commands](const std::string& id, const std::string& key, double offset) {
        if (DimensionCommands* c = commands()) self->run([&] { c->moveDimension(id, key, offset); });
    };
    calls.dimensionToolClick = [self, tool, commands](ViewPoint point) {
        DimensionTool* t = tool();
        DimensionCommands* c = commands();
        if (!t || !c) return;
        // Only a click that places a dimension returns a target, and then its value field opens
        // straight away. Other clicks can still change the pending state, so the canvas is
        // repainted below in either case.
        if (const std::optional<DimensionEditorTarget> placed = t->dimensionToolClick(point))
            c->openDimensionEditor(placed->id, placed->key, placed->offset);
        if (self && self->canvas_) self->canvas_->update();
    };
    calls.dimensionPick = [tool](ViewPoint point) -> std::optional<DimensionPick> {
        DimensionTool* t = tool();
        return t ? t->dimensionPick(point) : std::nullopt;
    };
    calls.updatePendingDimension = [tool](ViewPoint point) {
        if (DimensionTool* t = tool()) t->updatePendingDimension(point);
    };
    calls.cycleDimensionVariant = [self, tool] {
        DimensionTool* t = tool();
        // The order of the tests matters: the variant is cycled first, and the repaint follows
        // only when the tool reports a change.
        if (t && t->cycleDimensionVariant() && self->canvas_) self->canvas_->update();
    };
    // Constraint and link clicks can edit the document, so each click runs as one user event and
    // its edits undo together.
    calls.constraintClick = [self](ViewPoint point) {
        if (self && self->constraintTools_) self->run([&] { self->constraintTools_->constraintClick(point); });
    };
    calls.linkClick = [self](ViewPoint point) {
        if (self && self->constraintTools_) self->run([&] { self->constraintTools_->linkClick(point); });
    };

    // ---- Drawing. The kept layers hold every drawn dimension but the dragged and the edited one, and the
    // glyphs; the overlay holds what moves with the pointer.
    DrawingView::Hooks& draw = canvas_->hooks;
    draw.drawDimensions = [self, canvas](QPainter& painter) {
        if (!self || !canvas || !self->dimensionTool_) return;
        const CanvasState& s = canvas->state();
        // The edited and the dragged dimension are left out because the overlay paints them. Drawn
        // here as well, they would also show at their stored place while the pointer moves.
        for (const DimensionLayout& layout :
             dimensionLayouts(canvas->state(), canvas->project(), canvas->revision(), self->dimensionTool_->measure))
            if (!names(s.dimEditorTarget, layout) && !names(s.dimDrag, layout))
                DimensionPainter::drawLayout(painter, *canvas, layout, DimensionPainter::dimensionColour());
    };
    // Paints in a fixed order: the dragged dimension, then the dimension tool's hover and pending
    // pick, then the edited dimension, so later ones lie on top.
    draw.drawDimensionOverlay = [self, canvas](QPainter& painter) {
        if (!self || !canvas || !self->dimensionTool_ || !self->dimensionCommands_) return;
        CanvasState& s = canvas->state();
        DimensionTool& t = *self->dimensionTool_;
        const QColor cyan = QColor::fromRgb(50, 173, 230);
        if (s.dimDrag)
            if (const Project* project = canvas->project())
                for (CADDimension dim : visibleDimensions(*project, s.dimDrag->id))
                    if (dim.key == s.dimDrag->key) {
                        // The loop variable is a copy, so the drag shows without changing the
                        // project. With a stored offset of 10 and a drag at 25, the label is drawn
                        // at 25 while the document keeps 10 until moveDimension is called.
                        dim.offset = s.dimDrag->offset;
                        const auto layout = dimensionLayout(dim, s.dimDrag->id,
                                                            shapeCentroid(s, project, canvas->revision(), s.dimDrag->id),
                                                            s.camera, t.measure);
                        // A dimension both dragged and edited is skipped here, since the editor
                        // branch below draws it in cyan.
                        if (layout && !names(s.dimEditorTarget, *layout))
                            DimensionPainter::drawLayout(painter, *canvas, *layout, DimensionPainter::dimensionColour());
                    }
        if (s.draft.mode == DraftMode::dimension) {
            // The hovered pick is shown while nothing is pending, or while the pending dimension
            // has its edge set; in other pending states the highlight is suppressed.
            if (s.dimHover && (!s.dimPending || s.dimPending->edge))
                DimensionPainter::drawPick(painter, *canvas, t.pickPath(*s.dimHover));
            if (s.dimPending)
                if (const auto layout = t.pendingLayout(*s.dimPending))
                    DimensionPainter::drawLayout(painter, *canvas, *layout, cyan);
        }
        // The fillet radius field shares this editor target. A key such as "fillet:3" stands for a
        // corner and not a dimension, so no dimension layout is requested for it.
        if (s.dimEditorTarget && !s.dimEditorTarget->key.starts_with("fillet:"))
            if (const auto layout = self->dimensionCommands_->editorLayout(*s.dimEditorTarget))
                DimensionPainter::drawLayout(painter, *canvas, *layout, cyan);
    };
    // Each glyph closure holds its own copy of glyphMeasure, because the local one is gone once
    // this method returns.
    draw.drawConstraintGlyphs = [self, canvas, glyphMeasure](QPainter& painter) {
        if (self && canvas && self->constraintTools_)
            DimensionPainter::drawGlyphs(painter, *canvas, self->constraintTools_->constraintGlyphs(glyphMeasure));
    };
    draw.drawLinkGlyphs = [self, canvas, glyphMeasure](QPainter& painter) {
        if (self && canvas && self->constraintTools_)
            DimensionPainter::drawLinks(painter, *canvas, self->constraintTools_->linkGlyphs(glyphMeasure));
    };
    draw.drawPick = [self, canvas](QPainter& painter, const DimensionPick& pick) {
        if (self && canvas && self->dimensionTool_)
            DimensionPainter::drawPick(painter, *canvas, self->dimensionTool_->pickPath(pick));
    };
}

// Turns a menu name into a closure by trying the constraint, link and dimension tables. The names
// do not overlap, so the order of the lookups does not affect the result; an unknown name gives an
// empty function.
std::function<void()> AppController::dimensionCommand(std::string_view name) {
    static const std::map<std::string_view, std::string_view> constraints = {
        {"constrainH", "ch"},        {"constrainV", "cv"},       {"constrainParallel", "cpar"},
        {"constrainPerpendicular", "cperp"}, {"constrainEqual", "ceq"}, {"constrainTangent", "ctan"},
        {"constrainFix", "cfix"},
    };
    static const std::map<std::string_view, std::string_view> links = {
        {"linkCoincident", "lcoin"}, {"linkConcentric", "lconc"}, {"linkHorizontal", "lhor"},
        {"linkVertical", "lver"},    {"linkOnLine", "lonl"},
    };
    static const std::map<std::string_view, void (DimensionCommands::*)()> dimensions = {
        {"startDimension", &DimensionCommands::startDimension},
        {"dimensionSelected", &DimensionCommands::dimensionSelected},
        {"removeSelectedDimensions", &DimensionCommands::removeSelectedDimensions},
    };
    // The closure owns a string copy of the short code: "constrainH" finds "ch", and firing the
    // item calls startConstraint with "ch".
    if (const auto kind = constraints.find(name); kind != constraints.end())
        return [this, kind = std::string(kind->second)] {
            if (constraintTools_) constraintTools_->startConstraint(kind);
        };
    // Links work the same way but start through startLink, so "linkOnLine" passes "lonl".
    if (const auto kind = links.find(name); kind != links.end())
        return [this, kind = std::string(kind->second)] {
            if (constraintTools_) constraintTools_->startLink(kind);
        };
    // Kept out of the table below because that table holds methods of DimensionCommands, and this
    // one belongs to ConstraintTools.
    if (name == "removeSelectedConstraints")
        return [this] {
            if (constraintTools_) constraintTools_->removeSelectedConstraints();
        };
    if (const auto found = dimensions.find(name); found != dimensions.end())
        return [this, method = found->second] {
            // Tested when the item fires, because the commands stay null until the window is made;
            // before that the item does nothing.
            if (dimensionCommands_) (dimensionCommands_.get()->*method)();
        };
    return {};
}

}  // namespace qv
