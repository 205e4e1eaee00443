// STL meshes: reading ASCII and binary files, the binary writer, bounds, and the largest flat faces.
#include "threed/STLFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/ThreadBudget.h"

namespace qv::STLFile {

namespace {

static_assert(std::endian::native == std::endian::little, "STL records are read in place as little-endian");

const char* const kNotSTL = "To nie jest poprawny plik STL (binarny ani tekstowy).";

std::uint32_t readU32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

double readFloat(const char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void writeFloat(std::string& out, double value) {
    const float f = static_cast<float>(value);
    char bytes[4];
    std::memcpy(bytes, &f, 4);
    out.append(bytes, 4);
}

bool usable(const V& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < maxCoordinate &&
           std::fabs(v.y) < maxCoordinate && std::fabs(v.z) < maxCoordinate;
}

// A vertex of a triangle that cannot be used: which (0 to 2) and why.
struct UnusableCorner {
    std::size_t corner = 0;
    std::string reason;
};

// The first vertex whose coordinates cannot be used, one that is not finite before one out of range; none
// when all can.
std::optional<UnusableCorner> unusable(const Tri3& t) {
    const V* corners[] = {&t.a, &t.b, &t.c};
    for (std::size_t k = 0; k < 3; ++k)
        if (!std::isfinite(corners[k]->x) || !std::isfinite(corners[k]->y) || !std::isfinite(corners[k]->z))
            return UnusableCorner{k, "współrzędna, która nie jest liczbą skończoną"};
    for (std::size_t k = 0; k < 3; ++k)
        if (!usable(*corners[k])) return UnusableCorner{k, "współrzędna poza zakresem ±10 000 000 mm"};
    return std::nullopt;
}

// Counts a triangle left out, keeping where and why for the first.
void leaveOut(Triangles& triangles, std::size_t line, std::size_t record, std::string reason) {
    if (triangles.dropped++ == 0) triangles.first = LeftOut{line, record, std::move(reason)};
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether a text file can hold the byte: anything but the control characters other than the blanks
// and line ends.
bool textByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 ? u != 0x7F : (u >= '\t' && u <= '\r');
}

// The token is the lower-case word in any letter case.
bool equalsWord(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((token[i] | 0x20) != word[i]) return false;
    return true;
}

// A whole token as a number: optional sign, digits with a decimal point, optional exponent (no ",").
// Magnitudes beyond the double range read as infinity, as the standard conversion gives them.
std::optional<double> readNumber(std::string_view token) {
    if (token.starts_with('+')) {
        token.remove_prefix(1);
        if (token.starts_with('+') || token.starts_with('-')) return std::nullopt;
    }
    if (token.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Overflow or underflow: the sign and whether the exponent was large decide.
        const bool negative = token.starts_with('-');
        const size_t e = token.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && token.substr(e + 1).starts_with('-');
        return tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The keywords of a text file, in any letter case.
enum class Word { other, solid, endsolid, facet, normal, outer, loop, vertex, endloop, endfacet };

Word wordOf(std::string_view token) {
    static constexpr std::pair<std::string_view, Word> words[] = {
        {"solid", Word::solid},   {"endsolid", Word::endsolid}, {"facet", Word::facet},
        {"normal", Word::normal}, {"outer", Word::outer},       {"loop", Word::loop},
        {"vertex", Word::vertex}, {"endloop", Word::endloop},   {"endfacet", Word::endfacet}};
    for (const auto& [text, word] : words)
        if (equalsWord(token, text)) return word;
    return Word::other;
}

// A word that begins a facet or a solid: where the words of a broken facet end.
bool opens(Word word) { return word == Word::facet || word == Word::solid || word == Word::endsolid; }

// The words of a text file one at a time (blanks, tabs and line ends of either kind separate them), each
// knowing whether it begins a line.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) { next(); }
    bool done() const { return word_.empty(); }
    Word word() const { return done() ? Word::other : wordOf(word_); }
    // The word as the file writes it, and the line it stands on (1 up; CR LF, LF and a lone CR end a line).
    std::string_view text() const { return word_; }
    std::size_t line() const { return line_; }
    bool beginsLine() const { return beginsLine_; }
    // Where a fault seen at the word at hand stands: that word's line, or the line of the word passed last
    // when the word at hand opens a facet or a solid or the file has ended (the fault closes what was read).
    std::size_t faultLine() const { return done() || opens(word()) ? passedLine_ : line_; }
    void next() {
        passedLine_ = line_;
        beginsLine_ = at_ == 0;
        for (; at_ < text_.size() && isSeparator(text_[at_]); ++at_)
            if (text_[at_] == '\n' || (text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
                beginsLine_ = true;
                ++line_;
            }
        const size_t start = at_;
        while (at_ < text_.size() && !isSeparator(text_[at_])) ++at_;
        word_ = text_.substr(start, at_ - start);
    }
    // Passes the keyword when it is the next word.
    bool take(Word word) {
        if (done() || wordOf(word_) != word) return false;
        next();
        return true;
    }
    // Passes three numbers when they are the next words.
    std::optional<V> point() {
        double xyz[3];
        for (double& value : xyz) {
            const std::optional<double> number = done() ? std::nullopt : readNumber(word_);
            if (!number) return std::nullopt;
            value = *number;
            next();
        }
        return V(xyz[0], xyz[1], xyz[2]);
    }
    // The next word reads as a number.
    bool numberFollows() const { return !done() && readNumber(word_).has_value(); }

private:
    std::string_view text_;
    size_t at_ = 0;
    std::string_view word_;
    bool beginsLine_ = true;
    std::size_t line_ = 1;
    std::size_t passedLine_ = 1;
};

// A word of the file as a refusal quotes it: UTF-8 as it is, other bytes as Latin 1, cut when long.
std::string fileWord(std::string_view text) {
    return shortText(isValidUtf8(text) ? std::string(text) : latin1ToUtf8(text));
}

// A fault of a facet and the line that holds it.
struct Fault {
    std::string reason;
    std::size_t line = 0;
};

// Why the three numbers of a line ("facet normal" or "vertex", its keyword on `keywordLine`) did not read,
// the word where they stopped being at hand: a keyword or the end of the file came too early (a fault of
// the keyword's line), or a word is no number (a fault of that word's line).
Fault pointFault(const Words& words, bool normal, std::size_t keywordLine) {
    if (words.done() || words.word() != Word::other)
        return {normal ? "mniej niż trzy liczby w wierszu „facet normal”" : "mniej niż trzy liczby w wierszu „vertex”",
                keywordLine};
    return {"liczba, której nie można odczytać: „" + fileWord(words.text()) + "”", words.line()};
}

// The word at hand standing where the keyword belongs.
Fault wordInstead(const Words& words, std::string_view keyword) {
    return {"słowo „" + fileWord(words.text()) + "” zamiast „" + std::string(keyword) + "”", words.line()};
}

// Why the keyword expected next (`keyword`) is not the word at hand: `missing` when the word at hand is one
// that follows it (`then`), opens a facet or a solid, or the file ends there (named at `missingLine`, or
// where the reader stopped); else another word stands in its place (wordInstead).
Fault misplaced(const Words& words, const char* missing, std::string_view keyword, std::initializer_list<Word> then,
                std::optional<std::size_t> missingLine = std::nullopt) {
    if (words.done() || opens(words.word()) || std::find(then.begin(), then.end(), words.word()) != then.end())
        return {missing, missingLine.value_or(words.faultLine())};
    return wordInstead(words, keyword);
}

// The word at hand: a fourth number on a line of three.
Fault tooManyNumbers(const Words& words, bool normal) {
    return {normal ? "więcej niż trzy liczby w wierszu „facet normal”" : "więcej niż trzy liczby w wierszu „vertex”",
            words.line()};
}

// A facet as read: its triangle and the line of each vertex, or why it does not read.
struct Facet {
    std::optional<Tri3> triangle;
    std::array<std::size_t, 3> vertexLines{};
    Fault fault;
};

// One facet after its word "facet" (on `facetLine`): its triangle when the facet is whole ("normal" and
// three numbers, "outer loop", three vertices of three numbers each, "endloop", "endfacet"), else why not
// and where. Either way the facet's words are used up, through its "endfacet" or up to the next word that
// opens a facet or a solid, so a broken facet lends no vertex to the next one and takes none from it.
Facet readFacet(Words& words, std::size_t facetLine) {
    Facet facet;
    Fault& fault = facet.fault;
    const auto failed = [&] { return !fault.reason.empty(); };
    if (!words.take(Word::normal)) {
        // "normal" belongs on the facet's own line.
        fault = words.numberFollows() ? Fault{"brak „normal”", facetLine}
                                      : misplaced(words, "brak „normal”", "normal", {Word::outer}, facetLine);
    } else if (!words.point()) {
        fault = pointFault(words, true, facetLine);
    } else if (words.numberFollows()) {
        fault = tooManyNumbers(words, true);
    } else if (!words.take(Word::outer)) {
        fault = misplaced(words, "brak „outer loop”", "outer", {Word::vertex});
    } else if (!words.take(Word::loop)) {
        fault = misplaced(words, "brak „outer loop”", "loop", {Word::vertex});
    } else {
        V corners[3];
        std::size_t count = 0;
        std::size_t extraLine = 0;  // the fourth "vertex"
        while (!failed() && words.word() == Word::vertex) {
            const std::size_t vertexLine = words.line();
            words.next();
            const std::optional<V> corner = words.point();
            if (!corner) {
                fault = pointFault(words, false, vertexLine);
            } else if (count < 3) {
                corners[count] = *corner;
                facet.vertexLines[count] = vertexLine;
            } else if (count == 3) {
                extraLine = vertexLine;
            }
            ++count;
        }
        if (!failed()) {
            // Fewer vertices with a word other than the loop's end after them: that word stands where a
            // vertex belongs.
            const bool loopEnds = words.done() || opens(words.word()) || words.word() == Word::endloop ||
                                  words.word() == Word::endfacet;
            if (words.numberFollows()) {
                fault = tooManyNumbers(words, false);
            } else if (count < 3 && !loopEnds) {
                fault = wordInstead(words, "vertex");
            } else if (count != 3) {
                fault = {"liczba wierzchołków " + std::to_string(count) + " zamiast 3",
                         count > 3 ? extraLine : words.faultLine()};
            } else if (!words.take(Word::endloop)) {
                fault = misplaced(words, "brak „endloop”", "endloop", {Word::endfacet});
            } else if (!words.take(Word::endfacet)) {
                fault = misplaced(words, "brak „endfacet”", "endfacet", {});
            } else {
                facet.triangle = Tri3{corners[0], corners[1], corners[2]};
                return facet;
            }
        }
    }
    while (!words.done() && !opens(words.word())) {
        const bool end = words.word() == Word::endfacet;
        words.next();
        if (end) break;
    }
    return facet;
}

// Whether the facet's closing words follow the word at hand before the next word that opens a facet or a
// solid: a vertex, or an "endloop" or "endfacet" (what a facet holds, not what a name does).
bool facetBodyFollows(const Words& words, bool vertexCounts) {
    Words ahead = words;
    for (ahead.next(); !ahead.done() && !opens(ahead.word()); ahead.next()) {
        const Word word = ahead.word();
        if ((vertexCounts && word == Word::vertex) || word == Word::endloop || word == Word::endfacet) return true;
    }
    return false;
}

// Passes a solid's name after its "solid" or "endsolid": free text to the end of its line, whatever words
// it holds ("facet" and the other keywords among them), up to a facet that begins on the same line: a
// "facet" that a vertex or the facet's end follows (whole or broken, even without vertices), or a "vertex"
// and a number that the facet's end follows (a facet whose "facet normal" is missing, which the caller
// counts as left out). So no triangle's data, whole or broken, is taken for a name. Each stretch between
// words that open is looked through once: when the facet's end does not follow one vertex before the next
// such word, it follows none of the vertices after it there either.
void skipName(Words& words) {
    bool endMayFollow = true;
    for (; !words.done() && !words.beginsLine(); words.next()) {
        const Word word = words.word();
        if (opens(word)) endMayFollow = true;
        if (word == Word::facet && facetBodyFollows(words, true)) return;
        if (word == Word::vertex && endMayFollow) {
            Words ahead = words;
            ahead.next();
            if (!ahead.numberFollows()) continue;
            if (facetBodyFollows(words, false)) return;
            endMayFollow = false;
        }
    }
}

// The facets of a text file; refuses a file that is not one and a file cut off, and leaves the other
// checks to the caller (the triangles may be none).
Triangles parseText(std::string_view text) {
    // Bytes that are not UTF-8 read as Latin 1; either way the keywords and numbers are ASCII, so the
    // words are taken from the bytes directly.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Words words(text);
    if (words.word() != Word::solid && words.word() != Word::facet) throw CAMError(kNotSTL);
    Triangles triangles;
    bool closed = false;  // an "endsolid" follows the last facet
    while (!words.done()) {
        const Word word = words.word();
        const std::size_t line = words.line();
        words.next();
        if (word == Word::solid || word == Word::endsolid) {
            skipName(words);
            closed = word == Word::endsolid;
        } else if (word == Word::facet) {
            Facet facet = readFacet(words, line);
            if (!facet.triangle) {
                leaveOut(triangles, facet.fault.line, 0, std::move(facet.fault.reason));
            } else if (std::optional<UnusableCorner> corner = unusable(*facet.triangle)) {
                leaveOut(triangles, facet.vertexLines[corner->corner], 0, std::move(corner->reason));
            } else {
                triangles.kept.push_back(*facet.triangle);
                triangles.facetLines.push_back(line);
            }
            closed = false;
        } else {
            // Words outside the facets up to the next facet or solid: the rest of a facet whose "facet" line
            // is missing when they hold a vertex (a lost triangle), else a repeated closing line.
            bool vertex = word == Word::vertex;
            for (; !words.done() && !opens(words.word()); words.next()) vertex |= words.word() == Word::vertex;
            if (vertex) {
                leaveOut(triangles, line, 0, "wierzchołki bez wiersza „facet normal” przed nimi");
                closed = false;
            }
        }
    }
    if (!closed) throw CAMError("Plik STL kończy się przedwcześnie: brak „endsolid” na końcu.");
    return triangles;
}

// The triangles of a binary file (its size already checked against its count), the unusable ones left out.
Triangles parseBinary(std::string_view data, std::uint64_t n, const RunControl& run) {
    if (n > maxTriangles) throw CAMError("STL ma zbyt wiele trójkątów (" + std::to_string(n) + ").");
    std::vector<Tri3> read(n);
    const char* records = data.data() + 84;
    const ThreadLease leased = lease(run, n > 100'000 ? static_cast<std::size_t>(n) : 1);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(n); ++k) {
        const char* record = records + 50 * k;
        const auto vertex = [&](size_t at) {
            return V(readFloat(record + at), readFloat(record + at + 4), readFloat(record + at + 8));
        };
        read[static_cast<size_t>(k)] = {vertex(12), vertex(24), vertex(36)};
    }
    // The usable triangles close up in place, in file order.
    Triangles triangles;
    size_t kept = 0;
    for (size_t k = 0; k < read.size(); ++k) {
        if (std::optional<UnusableCorner> corner = unusable(read[k])) {
            leaveOut(triangles, 0, k + 1, std::move(corner->reason));
            continue;
        }
        if (kept != k) read[kept] = read[k];
        ++kept;
    }
    read.resize(kept);
    triangles.kept = std::move(read);
    return triangles;
}

// The triangles of either form, the unusable ones left out and counted; the triangles may be none.
Triangles scan(std::string_view data, const RunControl& run) {
    if (data.size() >= 84) {
        const std::uint64_t n = readU32(data.data() + 80);
        const std::uint64_t expected = 84 + 50 * n;
        if (n != 0 && data.size() == expected) return parseBinary(data, n, run);
        // A count up to maxTriangles has a last byte of 0 or 1, which no text holds, and a file with any
        // byte no text holds is no text either: a binary file, whatever its header says, whose size is not
        // the one its count gives. Its records, whole, say that the count is wrong; records that do not
        // come out whole under a count beyond what a file may hold say that it is no STL file at all.
        const bool text = std::all_of(data.begin(), data.end(), textByte);
        if (n <= maxTriangles || !text) {
            if (data.size() == expected) return {};
            const std::string count = std::to_string(n), needed = std::to_string(expected), size = std::to_string(data.size());
            if (n > maxTriangles && (data.size() - 84) % 50 != 0)
                throw CAMError("To nie jest poprawny plik STL (binarny ani tekstowy): liczba trójkątów w nagłówku: " + count +
                               " (" + needed + " B) nie zgadza się z rozmiarem pliku: " + size + " B.");
            if (data.size() < expected)
                throw CAMError("Plik STL kończy się przedwcześnie: liczba trójkątów w nagłówku: " + count + " (" + needed +
                               " B), rozmiar pliku: " + size + " B.");
            throw CAMError("Plik STL jest dłuższy, niż podaje nagłówek: liczba trójkątów w nagłówku: " + count + " (" +
                           needed + " B), rozmiar pliku: " + size + " B.");
        }
    } else if (!std::all_of(data.begin(), data.end(), textByte)) {
        throw CAMError("Plik STL kończy się przedwcześnie: rozmiar pliku: " + std::to_string(data.size()) +
                       " B, mniej niż 84 B nagłówka.");
    }
    return parseText(data);
}

const char* const kNoTriangles = "Plik STL nie zawiera trójkątów.";

}  // namespace

Triangles read(std::string_view data, const RunControl& run) {
    Triangles triangles = scan(data, run);
    if (triangles.kept.empty())
        throw CAMError(triangles.dropped > 0 ? "Plik STL nie zawiera poprawnych trójkątów." : kNoTriangles);
    return triangles;
}

std::vector<Tri3> parse(std::string_view data, const RunControl& run) { return read(data, run).kept; }

Triangles readModelFacets(std::string_view data, const RunControl& run) {
    Triangles triangles = scan(data, run);
    if (triangles.dropped > 0) throw CAMError(leftOutMessage(triangles));
    if (triangles.kept.empty()) throw CAMError(kNoTriangles);
    return triangles;
}

std::vector<Tri3> readModel(std::string_view data, const RunControl& run) {
    return std::move(readModelFacets(data, run).kept);
}

std::string facetPlace(const Triangles& triangles, std::size_t k) {
    QV_ASSERT(triangles.dropped == 0);
    if (!triangles.facetLines.empty()) return "w wierszu " + std::to_string(triangles.facetLines.at(k));
    return "nr " + std::to_string(k + 1) + " od bajtu " + std::to_string(84 + 50 * k);
}

std::string leftOutMessage(const Triangles& triangles) {
    if (triangles.dropped == 0) return "";
    QV_ASSERT(triangles.first.has_value());
    const LeftOut& first = *triangles.first;
    const std::string count = std::to_string(triangles.dropped);
    if (first.record > 0)
        return "Plik STL ma uszkodzone trójkąty: " + count + " (pierwszy to trójkąt nr " + std::to_string(first.record) +
               " od bajtu " + std::to_string(84 + 50 * (first.record - 1)) + ": " + first.reason +
               "). Bez nich w modelu zostałyby dziury, w które frez zszedłby w głąb materiału — napraw model albo "
               "wyeksportuj go ponownie.";
    return "Plik STL ma uszkodzone trójkąty: " + count + " (pierwszy w wierszu " + std::to_string(first.line) + ": " +
           first.reason +
           "). Bez nich w modelu zostałyby dziury, w które frez zszedłby w głąb materiału — napraw model albo "
           "wyeksportuj go ponownie.";
}

Bounds bounds(std::span<const Tri3> mesh) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounds b{V(inf, inf, inf), V(-inf, -inf, -inf)};
    for (const Tri3& t : mesh)
        for (const V* v : {&t.a, &t.b, &t.c}) {
            b.min = V(std::min(b.min.x, v->x), std::min(b.min.y, v->y), std::min(b.min.z, v->z));
            b.max = V(std::max(b.max.x, v->x), std::max(b.max.y, v->y), std::max(b.max.z, v->z));
        }
    return b;
}

std::string binary(std::span<const Tri3> mesh) {
    QV_ASSERT(mesh.size() <= std::numeric_limits<std::uint32_t>::max());
    std::string out(80, '\0');
    out.reserve(84 + 50 * mesh.size());
    const auto count = static_cast<std::uint32_t>(mesh.size());
    char bytes[4];
    std::memcpy(bytes, &count, 4);
    out.append(bytes, 4);
    for (const Tri3& t : mesh) {
        const V n = cross3(t.b - t.a, t.c - t.a);
        const V unit = n * (1 / std::max(len3(n), 1e-30));
        for (const V* v : {&unit, &t.a, &t.b, &t.c}) {
            writeFloat(out, v->x);
            writeFloat(out, v->y);
            writeFloat(out, v->z);
        }
        out.append(2, '\0');
    }
    return out;
}

std::vector<FlatFace> flatFaces(std::span<const Tri3> mesh, int limit) {
    struct Group {
        V sum;
        double area = 0;
        size_t order = 0;
    };
    std::map<std::tuple<long long, long long, long long>, Group> groups;
    for (const Tri3& t : mesh) {
        const V n = cross3(t.b - t.a, t.c - t.a);
        const double length = len3(n);
        if (!(length > 1e-12)) continue;
        const V u = n * (1 / length);
        const auto key = std::make_tuple(std::llround(200 * u.x), std::llround(200 * u.y), std::llround(200 * u.z));
        auto [it, added] = groups.try_emplace(key);
        if (added) it->second.order = groups.size();
        it->second.sum = it->second.sum + n * 0.5;
        it->second.area += length / 2;
    }
    std::vector<Group> sorted;
    sorted.reserve(groups.size());
    for (auto& [key, group] : groups) sorted.push_back(group);
    std::sort(sorted.begin(), sorted.end(), [](const Group& p, const Group& q) {
        return p.area != q.area ? p.area > q.area : p.order < q.order;
    });
    std::vector<FlatFace> faces;
    for (const Group& g : sorted) {
        if (static_cast<int>(faces.size()) >= limit) break;
        const double length = len3(g.sum);
        faces.push_back({length > 0 ? g.sum * (1 / length) : g.sum, g.area});
    }
    return faces;
}

}  // namespace qv::STLFile
