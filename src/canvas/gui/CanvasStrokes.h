// The canvas's colours, pens and batched line drawing, shared by the view and the painters it hands work to.
#pragma once

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>

#include <cstddef>
#include <vector>

#include "document/Color.h"

namespace qv {

inline QColor qColor(const Color& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

inline QColor withAlpha(const Color& c, double alpha) {
    Color copy = c;
    copy.alpha = alpha;
    return qColor(copy);
}

// Lines up to 1.5 points wide are drawn as one-pixel hairlines, which the raster engine draws without
// building a stroke outline: tens of thousands of outlines and a long toolpath stay fast to repaint.
inline QPen linePen(const QColor& colour, double width) { return QPen(colour, width <= 1.5 ? 0 : width); }

inline QPen roundPen(const QColor& colour, double width) {
    QPen pen = linePen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Consecutive segments of one pen drawn as one batch: many small shapes of the same colour cost one call.
class LineBatch {
public:
    // The buffer is the caller's own, kept between repaints so that a large drawing allocates it once.
    LineBatch(QPainter& painter, std::vector<QLineF>& lines) : painter_(painter), lines_(lines) { lines_.clear(); }
    ~LineBatch() { flush(); }
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
    void use(const QPen& pen) {
        if (pen == pen_) return;
        flush();
        pen_ = pen;
    }
    void add(const QPointF& a, const QPointF& b) {
        // Drawn in runs of bounded length: a drawing of millions of segments needs no buffer of them all.
        if (lines_.size() >= maxRun) flush();
        lines_.emplace_back(a, b);
    }
    void flush() {
        if (lines_.empty()) return;
        painter_.setPen(pen_);
        painter_.drawLines(lines_.data(), int(lines_.size()));
        lines_.clear();
    }

private:
    static constexpr size_t maxRun = 1 << 16;
    QPainter& painter_;
    QPen pen_;
    std::vector<QLineF>& lines_;
};

}  // namespace qv
