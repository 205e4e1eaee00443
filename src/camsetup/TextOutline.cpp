// Text turned into closed outline rings in drawing millimetres, for contours and V-carving.
#include "camsetup/TextOutline.h"

#include <algorithm>
#include <cmath>

#include "camsetup/FontFaces.h"
#include "document/EditLimits.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Utf8.h"

namespace qv::TextOutline {

namespace {

// Segments of one curve whose control polygon is `length` long: 2 to 64, finer for smaller tolerances.
int steps(double length, double tolerance) {
    // Written as a positive test so that NaN, for which the comparison is false, also ends at
    // 0.0001 and the division below never meets zero.
    double t = tolerance >= 0.0001 ? tolerance : 0.0001;  // also catches NaN
    // The count grows with the square root of length over tolerance: a control polygon of 4 at
    // tolerance 0.01 gives sqrt(400) = 20 segments, while one of 100 gives 100 and is cut to 64.
    double n = std::ceil(std::sqrt(length / t));
    // The negated test also sends a NaN length to 2. Together with the cap below, it keeps the
    // cast to int away from NaN and infinity, for which it is undefined.
    if (!(n >= 2)) return 2;
    return n > 64 ? 64 : static_cast<int>(n);
}

// Collects the points of one sub-path in current_ and moves it to done_ when it ends. A new start,
// a close and take() all end it, so a sub-path without a close element is kept as a closed ring
// too.
class RingBuilder {
public:
    void finish() {
        if (current_.size() >= 3) {
            // The size is tested again after this because A, B, A passes the first test with three
            // points but keeps only two, which enclose nothing.
            if ((current_.back() - current_.front()).length() <= 1e-9) current_.pop_back();
            if (current_.size() >= 3) done_.push_back(std::move(current_));
        }
        // Needed in both cases: it drops a sub-path that was too short and gives the moved-from
        // vector a defined, empty state.
        current_.clear();
    }
    void start(const V& p) {
        finish();
        current_.push_back(p);
    }
    void add(double x, double y) { current_.emplace_back(x, y); }
    V last() const { return current_.empty() ? V() : current_.back(); }
    std::vector<Ring> take() {
        finish();
        return std::move(done_);
    }

private:
    Ring current_;
    std::vector<Ring> done_;
};

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::vector<Ring> flatten(const Path& path, double tolerance) {
    RingBuilder rings;
    for (const PathElement& e : path) {
        switch (e.kind) {
        case PathElement::moveTo: rings.start(V(e.p.x, e.p.y)); break;
        case PathElement::lineTo: rings.add(e.p.x, e.p.y); break;
        case PathElement::quadTo: {
            // The start is copied before the loop because each add() changes what last() returns.
            V s = rings.last();
            int n = steps((e.c1 - s).length() + (e.p - e.c1).length(), tolerance);
            // Counting starts at 1 because the start point is already in the ring; at k = n, t is
            // exactly 1 and the last point lands on the curve's end without rounding drift.
            for (int k = 1; k <= n; ++k) {
                double t = static_cast<double>(k) / n, u = 1 - t;
                double a = u * u, b = 2 * t * u, c = t * t;
                rings.add(s.x * a + e.c1.x * b + e.p.x * c, s.y * a + e.c1.y * b + e.p.y * c);
            }
            break;
        }
        case PathElement::cubicTo: {
            V s = rings.last();
            int n = steps((e.c1 - s).length() + (e.c2 - e.c1).length() + (e.p - e.c2).length(), tolerance);
            for (int k = 1; k <= n; ++k) {
                double t = static_cast<double>(k) / n, u = 1 - t;
                double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
                rings.add(s.x * a + e.c1.x * b + e.c2.x * c + e.p.x * d,
                          s.y * a + e.c1.y * b + e.c2.y * c + e.p.y * d);
            }
            break;
        }
        case PathElement::close: rings.finish(); break;
        }
    }
    return rings.take();
}

std::vector<Ring> rings(std::string_view text, std::string_view font, double height, V origin, double tolerance) {
    FontSession fonts;
    return rings(fonts, text, font, height, origin, tolerance);
}

std::vector<Ring> rings(FontSession& fonts, std::string_view text, std::string_view font, double height, V origin,
                        double tolerance) {
    if (trimWhitespace(text).empty()) throw CAMError("Wpisz tekst.");
    if (!(height > 0)) throw CAMError("Wysokość liter musi być dodatnia.");
    if (!(height < maxHeight)) throw CAMError("Wysokość liter musi być mniejsza niż 5000 mm.");
    // Made once because two places throw it: a face without usable metrics and a text whose glyphs
    // gave no ring.
    const CAMError noOutlines("Czcionka nie dała konturów dla tego tekstu.");

    const FontFace* face = fonts.face(font);
    if (!face) throw CAMError(unknownFontMessage(font));

    // The font size (1 unit = 1 mm) at which the cap height equals the requested height.
    const double referenceSize = 100;
    double unitsToReference = referenceSize / face->unitsPerEm();
    double referenceHeight = face->capHeight() * unitsToReference;
    // A face reporting no usable cap height gets 0.7 of its ascent instead: with an ascent of 800
    // in a 1000-unit em that is 56 at the reference size.
    if (!(referenceHeight > 1)) referenceHeight = 0.7 * face->ascent() * unitsToReference;
    if (!(referenceHeight > 0)) throw noOutlines;
    // With 1000 units per em and a cap height of 700, referenceHeight is 70, so 10 mm letters need
    // a size of 14.29.
    const double size = height * referenceSize / referenceHeight;
    const double pitch = (face->ascent() + face->descent() + face->leading()) * size / face->unitsPerEm() * 1.05;

    std::vector<Ring> result;
    size_t lineStart = 0;
    // The test is <= so that the empty line after a final line feed is visited as well; lineStart
    // then becomes size + 1 and ends the loop.
    for (int line = 0; lineStart <= text.size(); ++line) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view lineText = text.substr(lineStart, lineEnd - lineStart);
        const double baseline = origin.y - line * pitch;

        double pen = 0;  // mm from the line start
        const FontFace* previousFace = nullptr;
        unsigned previousGlyph = 0;
        for (size_t pos = 0; pos < lineText.size();) {
            auto [cp, len] = decodeUtf8(lineText, pos);
            pos += len > 0 ? len : 1;
            if (len == 0 || isControl(cp)) {
                // Forgetting the previous glyph keeps kerning from pairing the two letters on
                // either side of a skipped character.
                previousFace = nullptr;
                continue;
            }
            const FontFace* glyphFace = face;
            unsigned glyph = face->glyphIndex(cp);
            if (glyph == 0) {
                glyphFace = fonts.fallback(*face, cp);
                glyph = glyphFace ? glyphFace->glyphIndex(cp) : 0;
            }
            if (glyph == 0) {  // no installed font has the character
                previousFace = nullptr;
                continue;
            }
            // Taken from the face that draws the glyph, since a fallback face may divide its em
            // into a different number of units.
            const double scale = size / glyphFace->unitsPerEm();
            // Glyph indexes have meaning only within one face, so a pair is kerned only when both
            // glyphs come from the same one.
            if (glyphFace == previousFace) pen += glyphFace->kerning(previousGlyph, glyph) * scale;
            Path path;
            if (glyphFace->outline(glyph, scale, pen, path)) {
                for (Ring& ring : flatten(path, tolerance)) {
                    // The pen offset went into outline() already, so only the text's origin and
                    // this line's baseline are added here.
                    for (V& p : ring) p = V(origin.x + p.x, baseline + p.y);
                    result.push_back(std::move(ring));
                }
            }
            // Done even when outline() returned false, so a glyph without a shape still takes up
            // its width.
            pen += glyphFace->advance(glyph) * scale;
            previousFace = glyphFace;
            previousGlyph = glyph;
        }
        lineStart = lineEnd + 1;
    }
    if (result.empty()) throw noOutlines;
    // Checked on the placed points, so a far origin is refused as well as letters that are too
    // large.
    for (const Ring& ring : result)
        for (const V& p : ring)
            if (!belowLimit(p.x) || !belowLimit(p.y)) throw CAMError(std::string(coordinateTooLargeMessage));
    return result;
}

}  // namespace qv::TextOutline
