// Text objects laid out for the canvas: their outline rings in drawing mm, or a box to write the string in
// when the font gives no outline or the drawing has outlined as much text as one repaint may cost.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/V.h"

namespace qv {

class FontSession;

// What the canvas draws of one text object, in drawing mm after the object's matrix.
struct CanvasTextLayout {
    // Closed rings; the first point is not repeated at the end. Empty when the box is drawn instead.
    std::vector<std::vector<V>> rings;
    // The fallback: corners bottom-left, bottom-right, top-right, top-left of the box the string is
    // written in (one line per line of the text).
    std::optional<std::array<V, 4>> box;
    std::string text;
};

// The outlines of the texts of one drawing, built once per text, font and height and kept while the
// drawing still shows them. One thread at a time uses a cache.
class CanvasTextCache {
public:
    // Bytes of text one drawing outlines; every further text is drawn as its box, so that a crafted
    // project cannot stall the window with glyph outlines.
    static constexpr size_t outlinedBytesCap = 20'000;
    // Texts whose insertion point or drawn points lie farther out than this (mm) draw nothing.
    static constexpr double coordinateLimit = 1e9;

    CanvasTextCache();
    ~CanvasTextCache();
    CanvasTextCache(const CanvasTextCache&) = delete;
    CanvasTextCache& operator=(const CanvasTextCache&) = delete;

    // Starts laying out a drawing: the outlined bytes count from zero again.
    void beginDrawing();
    // Drops the outlines that no text laid out since beginDrawing used.
    void endDrawing();

    // The text placed at its insertion point by its alignment, then through the matrix. None (nothing
    // drawn) for blank text, a height that is not positive and finite, and points beyond the limit.
    std::optional<CanvasTextLayout> layout(const CamBamText& text, const Matrix& m);

    // Bytes outlined since beginDrawing.
    size_t outlinedBytes() const { return outlinedBytes_; }

private:
    // The rings of a text with its baseline start at (0, 0), and their extent; no rings when the font
    // gave none.
    struct Outline {
        std::vector<std::vector<V>> rings;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool used = false;
    };
    const Outline& outline(const CamBamText& text);

    std::unique_ptr<FontSession> fonts_;
    std::map<std::tuple<std::string, std::string, double>, Outline> outlines_;
    size_t outlinedBytes_ = 0;
};

}  // namespace qv
