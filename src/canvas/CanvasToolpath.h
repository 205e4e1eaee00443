// The toolpath the canvas shows, and its lines at one view, thinned to what the view can show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cam/NCProgram.h"
#include "canvas/ViewportCamera.h"

namespace qv {

// The toolpath the canvas shows: the moves, and a number renewed by every change to them, so that a repaint
// tells the toolpath it drew from another without comparing the moves. Every access that may change a
// move renews the number. The moves are shared with readers on other threads (shared()); the first change
// after that makes the canvas a copy of its own, so a reader's moves never change under it. A move reference
// handed out is valid until the next call.
class CanvasToolpath {
public:
    CanvasToolpath& operator=(std::vector<Move> moves) {
        moves_ = std::make_shared<std::vector<Move>>(std::move(moves));
        handedOut_ = false;
        ++version_;
        return *this;
    }
    const std::vector<Move>& moves() const { return moves_ ? *moves_ : none(); }
    // The moves as they stand now, for a reader on another thread.
    std::shared_ptr<const std::vector<Move>> shared() const;
    size_t size() const { return moves().size(); }
    bool empty() const { return moves().empty(); }
    std::vector<Move>::const_iterator begin() const { return moves().begin(); }
    std::vector<Move>::const_iterator end() const { return moves().end(); }
    const Move& operator[](size_t k) const { return moves()[k]; }
    Move& operator[](size_t k) {
        ++version_;
        return own()[k];
    }
    // Clearing no moves changes nothing drawn, and keeps the number.
    void clear() {
        if (!empty()) *this = std::vector<Move>();
    }
    void push_back(const Move& move) {
        own().push_back(move);
        ++version_;
    }
    void resize(size_t count) {
        own().resize(count);
        ++version_;
    }
    std::uint64_t version() const { return version_; }

private:
    static const std::vector<Move>& none();
    // The moves, made the canvas's own first when another thread may read them.
    std::vector<Move>& own();

    std::shared_ptr<std::vector<Move>> moves_;
    // Whether moves_ was handed to a reader since it became the canvas's own. The count of its holders cannot
    // tell: a reader on another thread lets go of it without an order this thread sees.
    mutable bool handedOut_ = false;
    std::uint64_t version_ = 0;
};

// A segment in widget points (y down).
struct WidgetLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const WidgetLine&, const WidgetLine&) = default;
};

// The toolpath as the canvas draws it at one view: the cutting moves' segments and the rapids', in move
// order. A run of moves of one kind is drawn as the outlines are: a move ending closer than half a pixel to
// where the drawn run stands goes on with the next move of the run (never the run's last), so a toolpath of
// a million moves draws about as many segments as the view has pixels along it.
struct ToolpathLines {
    std::vector<WidgetLine> feed, rapid;
};
// The lines of the moves seen through the camera in a view `height` points high.
ToolpathLines toolpathLines(const std::vector<Move>& moves, const ViewportCamera::Projection& camera, double height);

}  // namespace qv
