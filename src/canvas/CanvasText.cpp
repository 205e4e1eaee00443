// Text objects laid out for the canvas: outline rings, or a box with the string.
#include "canvas/CanvasText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camsetup/FontFaces.h"
#include "camsetup/TextOutline.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

bool within(double value) { return std::isfinite(value) && std::fabs(value) <= CanvasTextCache::coordinateLimit; }

// The box a text of this height would fill with its baseline start at (0, 0): lines of about 0.6·height
// per character, 1.4·height apart, from the cap height of the first line to below the last baseline.
void estimatedBox(const std::string& text, double height, double& minX, double& minY, double& maxX, double& maxY) {
    size_t lines = 1, longest = 0, current = 0;
    for (size_t pos = 0; pos < text.size();) {
        const auto [cp, length] = decodeUtf8(text, pos);
        pos += length > 0 ? length : 1;
        if (cp == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    minX = 0;
    maxX = 0.6 * height * static_cast<double>(std::max<size_t>(longest, 1));
    maxY = height;
    minY = -1.4 * height * static_cast<double>(lines - 1) - 0.3 * height;
}

// The shift that puts the extent where the alignment words want it relative to the insertion point;
// unknown or empty words keep the baseline start there.
double alignShift(const std::string& word, double low, double high, const char* lowWord, const char* highWord) {
    if (word == "center" || word == "centre") return -(low + high) / 2;
    if (word == lowWord) return -low;
    if (word == highWord) return -high;
    return 0;
}

}  // namespace

CanvasTextCache::CanvasTextCache() = default;
CanvasTextCache::~CanvasTextCache() = default;

void CanvasTextCache::beginDrawing() {
    outlinedBytes_ = 0;
    for (auto& entry : outlines_) entry.second.used = false;
}

void CanvasTextCache::endDrawing() {
    std::erase_if(outlines_, [](const auto& entry) { return !entry.second.used; });
}

const CanvasTextCache::Outline& CanvasTextCache::outline(const CamBamText& text) {
    const auto key = std::make_tuple(text.text, text.font, text.height);
    auto found = outlines_.find(key);
    if (found == outlines_.end()) {
        Outline built;
        try {
            if (!fonts_) fonts_ = std::make_unique<FontSession>();
            // About a five-hundredth of the letter height: smooth at any zoom a text is read at.
            built.rings = TextOutline::rings(*fonts_, text.text, text.font, text.height, V(0, 0), text.height * 0.002);
        } catch (const CAMError&) {
            built.rings.clear();  // no outline: the box is drawn
        }
        constexpr double inf = std::numeric_limits<double>::infinity();
        built.minX = built.minY = inf;
        built.maxX = built.maxY = -inf;
        for (const auto& ring : built.rings)
            for (const V& p : ring) {
                built.minX = std::min(built.minX, p.x);
                built.maxX = std::max(built.maxX, p.x);
                built.minY = std::min(built.minY, p.y);
                built.maxY = std::max(built.maxY, p.y);
            }
        found = outlines_.emplace(key, std::move(built)).first;
    }
    found->second.used = true;
    return found->second;
}

std::optional<CanvasTextLayout> CanvasTextCache::layout(const CamBamText& text, const Matrix& m) {
    if (trimWhitespace(text.text).empty()) return std::nullopt;
    if (!std::isfinite(text.height) || !(text.height > 0) || !within(text.height)) return std::nullopt;
    if (!within(text.origin.x) || !within(text.origin.y) || !within(text.origin.z)) return std::nullopt;

    const Outline* outlined = nullptr;
    if (outlinedBytes_ + text.text.size() <= outlinedBytesCap) {
        outlinedBytes_ += text.text.size();
        outlined = &outline(text);
        if (outlined->rings.empty()) outlined = nullptr;
    }
    double minX, minY, maxX, maxY;
    if (outlined) {
        minX = outlined->minX, minY = outlined->minY, maxX = outlined->maxX, maxY = outlined->maxY;
    } else {
        estimatedBox(text.text, text.height, minX, minY, maxX, maxY);
    }
    const double dx = alignShift(text.horizontal, minX, maxX, "left", "right");
    const double dy = alignShift(text.vertical, minY, maxY, "bottom", "top");
    bool inside = true;
    auto place = [&](double x, double y) {
        const V p = transform(V(text.origin.x + x + dx, text.origin.y + y + dy, text.origin.z), m);
        inside = inside && within(p.x) && within(p.y) && within(p.z);
        return V(p.x, p.y, p.z);
    };

    CanvasTextLayout result;
    result.text = text.text;
    if (outlined) {
        result.rings.reserve(outlined->rings.size());
        for (const auto& ring : outlined->rings) {
            std::vector<V>& placed = result.rings.emplace_back();
            placed.reserve(ring.size());
            for (const V& p : ring) placed.push_back(place(p.x, p.y));
        }
    } else {
        result.box = std::array<V, 4>{place(minX, minY), place(maxX, minY), place(maxX, maxY), place(minX, maxY)};
    }
    if (!inside) return std::nullopt;
    return result;
}

}  // namespace qv
