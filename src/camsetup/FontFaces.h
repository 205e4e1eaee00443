// Fonts by name through fontconfig, with their metrics and glyph outlines through FreeType.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "camsetup/TextOutline.h"

namespace qv {

// An installed font file as fontconfig describes it.
struct FontRef {
    std::string file;
    int index = 0;      // face index within the file
    std::string family;
    int weight = 80;    // fontconfig weight (80 = regular)
    int slant = 0;      // fontconfig slant (0 = roman)
    std::string style;  // the face's own style name ("Bold", "Regular")
};

// A font name as the system resolves it.
struct ResolvedFont {
    FontRef ref;
    // The face is not the one the name names exactly (an installed PostScript name, full name or family)
    // but the one fontconfig's configured substitutes give for it, or a style of the named family that
    // fontconfig chose for the style words ("Helvetica-Bold" → Nimbus Sans Bold).
    bool substitute = false;
    // The face as a person names it: family and style.
    std::string faceName() const;
};

// The font a name resolves to: an exact PostScript or full name, an installed family, or a family with
// style words ("Helvetica-Bold", "Georgia Bold Italic") through fontconfig's configured substitutes. None
// for a name fontconfig knows nothing about (it would give only its default font: "abc", "", "5") or when
// the system has no fonts at all.
std::optional<ResolvedFont> resolveFont(std::string_view name);

// "Czcionki „<name>” nie ma w systemie.": the refusal of a name resolveFont gives nothing for.
std::string unknownFontMessage(std::string_view name);

// One opened font face. Metrics and advances are in font units; unscaled, unhinted outlines.
class FontFace {
public:
    struct FaceData;  // the FreeType face, owned
    FontFace(std::unique_ptr<FaceData> data, FontRef ref);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontRef& ref() const { return ref_; }
    double unitsPerEm() const;
    // The height of capital letters; 0 when the font gives none.
    double capHeight() const;
    double ascent() const;   // above the baseline, positive
    double descent() const;  // below the baseline, positive
    double leading() const;  // extra line gap, never negative

    // The glyph of a code point; 0 when the font has none.
    unsigned glyphIndex(char32_t codePoint) const;
    double advance(unsigned glyph) const;
    double kerning(unsigned left, unsigned right) const;

    // Appends the glyph's outline with every point (x, y) mapped to (x·scale + dx, y·scale);
    // false (nothing appended) when the glyph has no outline, as a space.
    bool outline(unsigned glyph, double scale, double dx, TextOutline::Path& out) const;

private:
    std::unique_ptr<FaceData> data_;
    FontRef ref_;
};

// The fonts opened for one piece of work; faces live as long as the session. Not shared between
// threads; separate sessions may run on separate threads.
class FontSession {
public:
    FontSession();
    ~FontSession();
    FontSession(const FontSession&) = delete;
    FontSession& operator=(const FontSession&) = delete;

    // The face of resolveFont for a font name; nullptr when it resolves to none or cannot be opened. A
    // name the session has resolved keeps that resolution.
    const FontFace* face(std::string_view name);

    // resolveFont for a name, once per session: the session keeps the result for the name's later uses.
    std::optional<ResolvedFont> resolve(std::string_view name);

    // A face like the given one that has the code point; nullptr when no installed font has it.
    const FontFace* fallback(const FontFace& like, char32_t codePoint);

private:
    const FontFace* open(const FontRef& ref);

    void* library_ = nullptr;  // FT_Library
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces_;
    std::map<std::pair<const FontFace*, char32_t>, const FontFace*> fallbacks_;
    std::map<std::string, std::optional<ResolvedFont>, std::less<>> resolved_;
};

}  // namespace qv
