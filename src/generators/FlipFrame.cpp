// The flip frame: its toothed outline, the frame shape with its profile, and mirroring side B.
#include "generators/FlipFrame.h"

#include <algorithm>
#include <cmath>

#include "camsetup/OperationCutter.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/GeneratorRuns.h"
#include "generators/TargetLayerScope.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"

namespace qv {

namespace {

// Draws a closed toothed ring around chosen objects, gives it a profile operation, and later takes
// the centre of that ring as the axis for mirroring side B. The ring is recognised by the name of
// its layer, so renaming the layer loses it; that lookup is also how a second frame is refused and
// a missing one noticed. makeFlipFrame edits the project in steps and goes back to a snapshot when
// one of them throws.
constexpr std::string_view noFrameMessage =
    "Najpierw utwórz ramkę dwustronną (Obróbka → Ramka do obróbki dwustronnej…).";

}  // namespace

std::vector<V> flipFrameOutline(const V& lo, const V& hi, const FlipFrameSettings& settings) {
    const double x0 = lo.x - settings.margin, y0 = lo.y - settings.margin;
    const double x1 = hi.x + settings.margin, y1 = hi.y + settings.margin;
    // With the default tool of 3 and clearance of 0.15 the teeth are 2.85 deep; a clearance above
    // the tool diameter gives 0 and so a plain outline.
    const double tooth = settings.toothDepth ? *settings.toothDepth : std::max(settings.tool - settings.clearance, 0.0);
    const int n = std::max(settings.divisions, 0);
    struct Side {
        V start, end, normal;
    };
    // Sides run counter-clockwise, each starting where the one before ends, with normals pointing
    // outwards.
    const Side sides[] = {{V(x0, y0), V(x1, y0), V(0, -1)},
                          {V(x1, y0), V(x1, y1), V(1, 0)},
                          {V(x1, y1), V(x0, y1), V(0, 1)},
                          {V(x0, y1), V(x0, y0), V(-1, 0)}};
    std::vector<V> ring;
    const auto add = [&](const V& p) {
        // Skips a point that coincides with the previous one, as happens between segments when the
        // tooth is 0.
        if (ring.empty() || std::hypot(p.x - ring.back().x, p.y - ring.back().y) >= 1e-9) ring.push_back(p);
    };
    for (const Side& side : sides) {
        if (n < 2) {
            add(side.start);
            continue;
        }
        const V along = side.end - side.start;
        for (int i = 0; i < n; ++i) {
            // Both ends of a segment get the same shift, so the step falls on the boundary between
            // two segments. For a side of 66 mm in 6 parts, 0–11 lies outside, 11–22 on the line,
            // 22–33 outside again.
            const double shift = i % 2 == 0 ? tooth : 0;
            const V out(side.normal.x * shift, side.normal.y * shift);
            add(side.start + along * (static_cast<double>(i) / n) + out);
            add(side.start + along * (static_cast<double>(i + 1) / n) + out);
        }
    }
    // The ring is closed by its user, so a last point equal to the first would be a side of zero
    // length.
    if (ring.size() > 1 && std::hypot(ring.back().x - ring.front().x, ring.back().y - ring.front().y) < 1e-9)
        ring.pop_back();
    return ring;
}

std::optional<Shape> flipFrame(const Project& project) {
    for (const Shape& shape : project.shapes())
        if (shape.closed() && shape.layer() && attr(shape.layer(), "name") == flipFrameLayer) return shape;
    return std::nullopt;
}

std::pair<std::string, Operation> makeFlipFrame(Project& project, const std::set<std::string>& ids,
                                                const FlipFrameSettings& settings,
                                                const ToolSnapshot& tools) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(settings.margin >= 0) || !(settings.tool > 0) || !(settings.depth > 0))
        throw CAMError(std::string(flipFrameRefusedMessage));
    if (settings.divisions != 0 && (settings.divisions % 2 != 0 || settings.divisions < 2 || settings.divisions > 100))
        throw CAMError(std::string(flipDivisionsMessage));
    if (flipFrame(project))
        throw CAMError("Projekt ma już ramkę dwustronną (warstwa „Ramka dwustronna”). Usuń ją, aby utworzyć nową.");
    const Bounds box = bounds(project, ids);

    // The operation's own checks come after the frame is added; a refusal there takes the frame (and its
    // new layer) out again, so a failed call leaves the document as it was.
    const std::string before = project.data();
    // The snapshot is the document's text, so these two flags are kept beside it.
    const bool wasChanged = project.changed(), wasDirty = project.autosaveDirty;
    const auto rollBack = [&] {
        // The document comes back first and the flags after it, so whatever the restore does to
        // them is overwritten.
        project.restoreSnapshot(before);
        project.setChanged(wasChanged);
        project.autosaveDirty = wasDirty;
    };
    // Lives outside the try blocks, so the user's target layer comes back after a rollback as well
    // as on success.
    TargetLayerScope layer(project, TargetLayer{std::string(flipFrameLayer), std::string(flipFrameLayerColor)});
    std::string frame;
    try {
        frame = project.addPolyline(flipFrameOutline(box.lo, box.hi, settings), true);
    } catch (...) {
        rollBack();
        throw;
    }

    CAMSettings cut;
    // The setting is a positive thickness while the operation counts depth downwards: 3 becomes
    // -3.
    cut.depth = -settings.depth;
    cut.tabHeight = 0;
    cut.dogbone = false;
    std::optional<Operation> made;
    try {
        // Has to run before createOperation, which takes the settings as they are then.
        useCutter(cut, settings.tool, settings.depth, tools, project);
        made = createOperation(project, "profile", {frame}, cut, false, tools);
        // The operation is named in the interface language; the layer keeps the name the frame is found by.
        put(made->node(), "Name", Loc::t(flipFrameLayer));
        // This check needs the finished operation, so a refusal here has both the operation and
        // the frame to undo.
        requireOperationCutter(project, *made, tools);
    } catch (...) {
        rollBack();
        throw;
    }
    const Operation created = *made;
    project.setChanged(true);
    project.reload();
    // After the reload the operation is looked up by its XML node, so the caller gets the
    // project's current entry; the earlier copy is the fallback.
    for (const Operation& operation : project.operations())
        if (operation.node() == created.node()) return {frame, operation};
    return {frame, created};
}

void mirrorToOtherSide(Project& project, const std::set<std::string>& ids) {
    const auto frame = flipFrame(project);
    if (!frame) throw CAMError(std::string(noFrameMessage));
    Bounds box;
    try {
        box = bounds(project, {frame->id()});
    } catch (const CAMError&) {
        // A frame whose bounds cannot be computed is reported like a missing one.
        throw CAMError(std::string(noFrameMessage));
    }
    // Left and right teeth stick out equally, so they do not move the centre. A part from 0 to 60
    // with margin 3 and teeth of 2.85 gives -5.85 to 65.85 and an axis at 30, and a point at x =
    // 10 lands at 50.
    const double axis = (box.lo.x + box.hi.x) / 2;
    std::set<std::string> mirrored = ids;
    // The frame is the reference for both sides and stays in place even when it was selected.
    mirrored.erase(frame->id());
    if (mirrored.empty()) throw CAMError("Zaznacz obiekty strony B.");
    project.affine(mirrored, V(axis, 0), 0, -1, 1);
}

}  // namespace qv
