// The canvas's toolpath: moves shared with other threads, and their lines at one view.
#include "canvas/CanvasToolpath.h"

#include <cmath>
#include <optional>

namespace qv {

const std::vector<Move>& CanvasToolpath::none() {
    static const std::vector<Move> empty;
    return empty;
}

std::shared_ptr<const std::vector<Move>> CanvasToolpath::shared() const {
    if (!moves_) return std::make_shared<const std::vector<Move>>();
    handedOut_ = true;
    return moves_;
}

std::vector<Move>& CanvasToolpath::own() {
    if (!moves_) moves_ = std::make_shared<std::vector<Move>>();
    else if (handedOut_) moves_ = std::make_shared<std::vector<Move>>(*moves_);
    handedOut_ = false;
    return *moves_;
}

ToolpathLines toolpathLines(const std::vector<Move>& moves, const ViewportCamera::Projection& camera, double height) {
    ToolpathLines lines;
    if (moves.size() < 2) return lines;
    const auto widget = [&](const Move& move) {
        const ViewPoint p = camera.screen(move.p);
        return WidgetLine{p.x, height - p.y, 0, 0};
    };
    // Where the drawn run of each kind stands (x1, y1 of a line); none after a move of the other kind.
    std::optional<WidgetLine> at[2];
    WidgetLine previous = widget(moves[0]);
    for (size_t k = 1; k < moves.size(); ++k) {
        const bool rapid = moves[k].rapid;
        at[!rapid].reset();
        const WidgetLine to = widget(moves[k]);
        const WidgetLine from = at[rapid] ? *at[rapid] : previous;
        previous = to;
        const bool runGoesOn = k + 1 < moves.size() && moves[k + 1].rapid == rapid;
        if (runGoesOn && std::abs(to.x1 - from.x1) < 0.5 && std::abs(to.y1 - from.y1) < 0.5) {
            at[rapid] = from;
            continue;
        }
        (rapid ? lines.rapid : lines.feed).push_back(WidgetLine{from.x1, from.y1, to.x1, to.y1});
        at[rapid] = to;
    }
    return lines;
}

}  // namespace qv
