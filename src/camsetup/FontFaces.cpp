// Fonts by name through fontconfig, with their metrics and glyph outlines through FreeType.
#include "camsetup/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "camsetup/Fontconfig.h"
#include "document/Utf8.h"

namespace qv {

// Resolves a font name to an installed file through fontconfig, then opens that file with FreeType
// for metrics, advances, kerning and outlines. A name is tried as an exact PostScript name, full
// name and family before it is split into a family and style words. FontSession joins the two
// halves and caches resolutions, opened faces and fallbacks. The struct here owns one FreeType
// face, which has to be closed before the library it came from. resolveFont and resolveFallback
// hold the fontconfig lock while they query; the helpers in this file that they call take no lock
// themselves.
struct FontFace::FaceData {
    FT_Face face = nullptr;
    double capHeight = 0;
    ~FaceData() {
        if (face) FT_Done_Face(face);
    }
};

namespace {


std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    // The string belongs to the pattern, so it is copied out before the caller frees the pattern.
    return reinterpret_cast<const char*>(value);
}

int patternInt(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch) return fallback;
    return value;
}

std::optional<FontRef> refOf(FcPattern* font) {
    FontRef ref;
    ref.file = patternString(font, FC_FILE);
    // A font without a file cannot be opened, so it counts as no font; the other properties have
    // defaults.
    if (ref.file.empty()) return std::nullopt;
    ref.index = patternInt(font, FC_INDEX, 0);
    ref.family = patternString(font, FC_FAMILY);
    ref.weight = patternInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
    ref.slant = patternInt(font, FC_SLANT, FC_SLANT_ROMAN);
    ref.style = patternString(font, FC_STYLE);
    return ref;
}

// Scalable fonts first, OpenType and TrueType before Type 1 (they carry a cap height), then by file
// name so that the choice does not depend on the order of the font cache.
int formatRank(FcPattern* font) {
    // The lowest rank wins: 3 for a font that declares itself without outlines, 2 for one with no
    // format name, 1 for other formats. A missing outline property does not count against the
    // font.
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return 3;
    std::string format = patternString(font, FC_FONTFORMAT);
    if (format == "TrueType" || format == "CFF") return 0;
    return format.empty() ? 2 : 1;
}

// Installed fonts whose property equals the value (fontconfig compares without regard to case).
std::optional<FontRef> listExact(const char* object, const std::string& value) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, object, fcText(value));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_STYLE,
                                            FC_OUTLINE, FC_FONTFORMAT, nullptr);
    // The listed fonts carry just the properties in the object set, so whatever refOf or
    // formatRank reads has to be named there.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::optional<FontRef> best;
    int bestRank = 0;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            auto ref = refOf(set->fonts[i]);
            if (!ref) continue;
            int rank = formatRank(set->fonts[i]);
            if (!best || rank < bestRank || (rank == bestRank && ref->file < best->file)) {
                best = std::move(ref);
                bestRank = rank;
            }
        }
        FcFontSetDestroy(set);
    }
    return best;
}

// The best installed font for a pattern after the configured substitutions; consumes the pattern.
std::optional<FontRef> matchPattern(FcPattern* pattern) {
    FcPattern* font = bestFont(pattern);
    if (!font) return std::nullopt;
    auto ref = refOf(font);
    FcPatternDestroy(font);
    return ref;
}

// A property without a value means the name did not mention it; any() tells style words from
// ordinary ones.
struct Style {
    std::optional<int> weight, slant, width;
    bool any() const { return weight || slant || width; }
};

// Style words of PostScript and full font names ("BoldOblique", "Demi Italic", "Condensed").
Style parseStyle(std::string_view words) {
    std::string s = asciiLowercase(words);
    auto has = [&](std::string_view w) { return s.find(w) != std::string::npos; };
    Style style;
    // Words match anywhere in the text, so "BoldOblique" yields both a weight and a slant. The
    // order matters: "extrabold" and "demibold" contain "bold", and "extralight" contains "light",
    // so the longer words are tested first.
    if (has("black") || has("heavy")) style.weight = FC_WEIGHT_BLACK;
    else if (has("extrabold") || has("ultrabold")) style.weight = FC_WEIGHT_EXTRABOLD;
    else if (has("semibold") || has("demibold") || has("demi")) style.weight = FC_WEIGHT_DEMIBOLD;
    else if (has("bold")) style.weight = FC_WEIGHT_BOLD;
    else if (has("medium")) style.weight = FC_WEIGHT_MEDIUM;
    else if (has("extralight") || has("ultralight")) style.weight = FC_WEIGHT_EXTRALIGHT;
    else if (has("light")) style.weight = FC_WEIGHT_LIGHT;
    else if (has("thin")) style.weight = FC_WEIGHT_THIN;
    else if (has("regular") || has("roman") || has("book") || has("normal")) style.weight = FC_WEIGHT_REGULAR;
    if (has("italic") || has("ita")) style.slant = FC_SLANT_ITALIC;
    else if (has("oblique")) style.slant = FC_SLANT_OBLIQUE;
    if (has("condensed") || has("narrow")) style.width = FC_WIDTH_CONDENSED;
    return style;
}

// Sets only what the style words named and leaves the rest to fontconfig. An empty family is left
// out, which is how substituteConfigured asks for the default font. The caller owns the result and
// passes it to matchPattern, which consumes it.
FcPattern* familyPattern(const std::string& family, const Style& style) {
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, fcText(family));
    if (style.weight) FcPatternAddInteger(pattern, FC_WEIGHT, *style.weight);
    if (style.slant) FcPatternAddInteger(pattern, FC_SLANT, *style.slant);
    if (style.width) FcPatternAddInteger(pattern, FC_WIDTH, *style.width);
    return pattern;
}

// The name split into a family and the style words that end it: "Helvetica-Bold" (a PostScript name's
// style after its last dash) or "Georgia Bold Italic" (every word from the first of the trailing style
// words). A name without style words is all family.
std::pair<std::string, Style> familyAndStyle(const std::string& name) {
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        // The dash splits the name only when style words follow it; otherwise the whole name goes
        // on to the scan by spaces. A leading dash is ignored because it would leave an empty
        // family.
        const Style style = parseStyle(name.substr(dash + 1));
        if (style.any()) return {name.substr(0, dash), style};
    }
    size_t start = name.size();
    // Walks back word by word. "Georgia Bold Italic": "Italic" moves start to 12, "Bold" moves it
    // to 7, and no space is left, so the family is "Georgia" and the style comes from "Bold
    // Italic".
    for (size_t space = name.rfind(' '); space != std::string::npos && space > 0; space = name.rfind(' ', space - 1)) {
        const size_t next = name.find(' ', space + 1);
        const std::string word = name.substr(space + 1, (next == std::string::npos ? name.size() : next) - space - 1);
        // An empty word, from a doubled or trailing space, does not end the scan, so "Georgia "
        // becomes the family "Georgia".
        if (!word.empty() && !parseStyle(word).any()) break;
        start = space;
    }
    if (start == name.size()) return {name, {}};
    return {name.substr(0, start), parseStyle(name.substr(start + 1))};
}

// Whether fontconfig's configured substitutes give the family a font of their own: the family's match
// (`named`) is one other than the default that a family it knows nothing about gets.
bool substituteConfigured(const std::optional<FontRef>& named, const Style& style) {
    // A pattern with the same style but no family shows what an unknown name would get. A
    // configured substitute that is of this same default family cannot be told apart from it and
    // counts as not configured.
    const std::optional<FontRef> fallback = matchPattern(familyPattern(std::string(), style));
    return named && (!fallback || asciiLowercase(named->family) != asciiLowercase(fallback->family));
}

std::optional<FontRef> resolveFallback(const FontRef& like, char32_t codePoint) {
    std::lock_guard guard(fontconfigLock());
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!like.family.empty()) FcPatternAddString(pattern, FC_FAMILY, fcText(like.family));
    FcPatternAddInteger(pattern, FC_WEIGHT, like.weight);
    FcPatternAddInteger(pattern, FC_SLANT, like.slant);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern keeps its own reference to the set, so this one can be released now.
    FcCharSetDestroy(wanted);
    // Sorting expects a pattern that has already been through the configured and the default
    // substitutions, in this order.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The trim argument drops fonts that add no characters to those ahead of them, so the
    // best-placed font with the wanted code point stays in the list.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    std::optional<FontRef> found;
    if (sorted) {
        for (int i = 0; i < sorted->nfont && !found; ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) continue;
            // The character set in the pattern only influences the order, so each candidate is
            // asked directly. A font refOf rejects leaves found empty and the search continues.
            if (FcCharSetHasChar(chars, codePoint)) found = refOf(sorted->fonts[i]);
        }
        FcFontSetDestroy(sorted);
    }
    return found;
}

// Outline walking: FreeType's points in font units mapped into the caller's path units.
struct Walk {
    TextOutline::Path* out;
    double scale;
    double dx;
    V map(const FT_Vector* v) const {
        // dx is already in path units and is added after scaling: x = 700 at scale 0.01 with dx 5
        // gives 12. y is not shifted.
        return V(static_cast<double>(v->x) * scale + dx, static_cast<double>(v->y) * scale);
    }
};

int walkMove(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->out->push_back(TextOutline::PathElement::move(w->map(to)));
    // A non-zero return would make FT_Outline_Decompose stop with an error, so all four callbacks
    // return 0.
    return 0;
}

int walkLine(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->out->push_back(TextOutline::PathElement::line(w->map(to)));
    return 0;
}

int walkConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->out->push_back(TextOutline::PathElement::quad(w->map(control), w->map(to)));
    return 0;
}

int walkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->out->push_back(TextOutline::PathElement::cubic(w->map(c1), w->map(c2), w->map(to)));
    return 0;
}

// Without scaling FreeType works in font units and needs no size set on the face; advance passes
// the same flags so that its values match the outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

bool loadOutline(FT_Face face, unsigned glyph) {
    // The glyph goes into the face's single slot, which the next load overwrites, so its outline
    // has to be read before another glyph is loaded.
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return false;
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0;
}

// The cap height: the OpenType value when present, else the top of the capital H.
double measureCapHeight(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The cap height field exists from table version 2 on, and FreeType marks a missing table with
    // version 0xFFFF. A zero value also falls through to measuring the H.
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0) return os2->sCapHeight;
    FT_UInt h = FT_Get_Char_Index(face, 'H');
    if (h == 0 || !loadOutline(face, h)) return 0;
    FT_BBox box;
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) != 0) return 0;
    return std::max<double>(0, static_cast<double>(box.yMax));
}

}  // namespace

FontFace::FontFace(std::unique_ptr<FaceData> data, FontRef ref) : data_(std::move(data)), ref_(std::move(ref)) {
    // Needs an open face in data. Measured once here because it may load a glyph, which would
    // replace the one in the slot.
    data_->capHeight = measureCapHeight(data_->face);
}

// Defined here because FaceData is complete only in this file, and the unique_ptr needs the full
// type to delete it.
FontFace::~FontFace() = default;

double FontFace::unitsPerEm() const { return data_->face->units_per_EM > 0 ? data_->face->units_per_EM : 1000; }

double FontFace::capHeight() const { return data_->capHeight; }

double FontFace::ascent() const { return std::max<double>(0, data_->face->ascender); }

double FontFace::descent() const { return std::max<double>(0, -static_cast<double>(data_->face->descender)); }

double FontFace::leading() const {
    const FT_Face f = data_->face;
    // The line height less ascent and descent: height 1200, ascender 900 and descender -200 leave
    // 100.
    return std::max<double>(0, static_cast<double>(f->height) - (static_cast<double>(f->ascender) - f->descender));
}

unsigned FontFace::glyphIndex(char32_t codePoint) const { return FT_Get_Char_Index(data_->face, codePoint); }

double FontFace::advance(unsigned glyph) const {
    FT_Fixed value = 0;
    if (FT_Get_Advance(data_->face, glyph, kLoadFlags, &value) != 0) return 0;
    return static_cast<double>(value);
}

double FontFace::kerning(unsigned left, unsigned right) const {
    if (!FT_HAS_KERNING(data_->face)) return 0;
    FT_Vector k{0, 0};
    // Unscaled kerning is in font units, so it can be added directly to advances.
    if (FT_Get_Kerning(data_->face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return static_cast<double>(k.x);
}

bool FontFace::outline(unsigned glyph, double scale, double dx, TextOutline::Path& out) const {
    if (!loadOutline(data_->face, glyph)) return false;
    // Collected separately so that a decomposition failing halfway leaves the caller's path
    // untouched.
    TextOutline::Path path;
    Walk walk{&path, scale, dx};
    // The two zeros are FreeType's own shift and delta; Walk::map does the whole mapping in double
    // precision instead.
    FT_Outline_Funcs funcs{walkMove, walkLine, walkConic, walkCubic, 0, 0};
    if (FT_Outline_Decompose(&data_->face->glyph->outline, &funcs, &walk) != 0 || path.empty()) return false;
    out.insert(out.end(), path.begin(), path.end());
    return true;
}

FontSession::FontSession() {
    FT_Library library = nullptr;
    // After a failed start library_ stays null and open returns nullptr for each font.
    if (FT_Init_FreeType(&library) == 0) library_ = library;
}

FontSession::~FontSession() {
    // FT_Done_FreeType also closes the faces still open, and FaceData would then close them a
    // second time, so the faces go first.
    faces_.clear();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const FontFace* FontSession::open(const FontRef& ref) {
    // One file can hold several faces, so the index is part of the key.
    auto key = std::make_pair(ref.file, ref.index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
    if (!library_) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), ref.file.c_str(), ref.index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        // Nothing owns the face yet at this point, so it is closed by hand.
        FT_Done_Face(face);
        return nullptr;
    }
    auto data = std::make_unique<FontFace::FaceData>();
    data->face = face;
    auto& slot = faces_[key];
    slot = std::make_unique<FontFace>(std::move(data), ref);
    // The map holds the face by pointer and drops it only in the destructor, so the returned
    // address stays valid for the session.
    return slot.get();
}

const FontFace* FontSession::face(std::string_view name) {
    const auto kept = resolved_.find(name);
    // Uses a resolution that resolve has kept but stores none itself, so a name never passed to
    // resolve is looked up again on each call.
    auto resolved = kept != resolved_.end() ? kept->second : resolveFont(name);
    return resolved ? open(resolved->ref) : nullptr;
}

std::optional<ResolvedFont> FontSession::resolve(std::string_view name) {
    if (const auto kept = resolved_.find(name); kept != resolved_.end()) return kept->second;
    // A name that resolves to nothing is stored too, so it is not searched for again.
    return resolved_.emplace(std::string(name), resolveFont(name)).first->second;
}

std::string ResolvedFont::faceName() const { return ref.style.empty() ? ref.family : ref.family + " " + ref.style; }

std::optional<ResolvedFont> resolveFont(std::string_view requested) {
    std::lock_guard guard(fontconfigLock());
    if (!FcInit()) return std::nullopt;
    const std::string name(requested);
    if (name.empty()) return std::nullopt;
    if (auto ref = listExact(FC_POSTSCRIPT_NAME, name)) return ResolvedFont{std::move(*ref), false};
    if (auto ref = listExact(FC_FULLNAME, name)) return ResolvedFont{std::move(*ref), false};
    if (listExact(FC_FAMILY, name)) {
        // A family can hold several faces, so the listing only proves that it is installed; a
        // match without style words then picks the face.
        if (auto ref = matchPattern(familyPattern(name, {}))) return ResolvedFont{std::move(*ref), false};
        return std::nullopt;
    }
    const auto [family, style] = familyAndStyle(name);
    // A name without style words is all family, which was just found unknown.
    const bool known = family != name && listExact(FC_FAMILY, family);
    std::optional<FontRef> ref = matchPattern(familyPattern(family, style));
    // For "Helvetica-Bold" without Helvetica installed, the match is accepted only if its family
    // differs from the default one. An installed family skips this test, since its match may
    // rightly be the default.
    if (!known && !substituteConfigured(ref, style)) return std::nullopt;
    if (ref) return ResolvedFont{std::move(*ref), true};
    return std::nullopt;
}

std::string unknownFontMessage(std::string_view name) {
    return "Czcionki „" + shortText(name) + "” nie ma w systemie.";
}

const FontFace* FontSession::fallback(const FontFace& like, char32_t codePoint) {
    // The key holds the face's address, so `like` should be a face of this session, which lives as
    // long as the cache.
    auto key = std::make_pair(&like, codePoint);
    if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
    const FontFace* found = nullptr;
    if (auto ref = resolveFallback(like.ref(), codePoint)) {
        found = open(*ref);
        // Glyph 0 is the missing-glyph shape: the opened font's own character map has the last
        // word over what fontconfig reported.
        if (found && found->glyphIndex(codePoint) == 0) found = nullptr;
    }
    // A null result is kept as well, so a code point that no font has costs one search per face.
    fallbacks_[key] = found;
    return found;
}

}  // namespace qv
