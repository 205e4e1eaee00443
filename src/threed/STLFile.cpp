// STL meshes: reading ASCII and binary files, the binary writer, bounds, and the largest flat faces.
#include "threed/STLFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "platform/CAMError.h"
#include "platform/ThreadBudget.h"

namespace qv::STLFile {

namespace {

static_assert(std::endian::native == std::endian::little, "STL records are read in place as little-endian");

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

// The usable triangles, and the dropped count raised by the others. Throws when none is usable.
Triangles validated(std::vector<Tri3> triangles, std::size_t dropped) {
    const std::size_t all = triangles.size();
    std::erase_if(triangles, [](const Tri3& t) { return !usable(t.a) || !usable(t.b) || !usable(t.c); });
    if (triangles.empty()) throw CAMError("Plik STL nie zawiera poprawnych trójkątów.");
    dropped += all - triangles.size();
    return {std::move(triangles), dropped};
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The token is the lower-case word in any letter case.
bool equalsWord(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((token[i] | 0x20) != word[i]) return false;
    return true;
}

bool equalsVertex(std::string_view token) { return equalsWord(token, "vertex"); }

bool containsVertex(std::string_view text) {
    for (size_t i = 0; i + 6 <= text.size(); ++i)
        if ((text[i] | 0x20) == 'v' && equalsVertex(text.substr(i, 6))) return true;
    return false;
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

// A word that begins like a number: a digit, a sign or a point, or a spelling of infinity or NaN.
bool beginsNumber(std::string_view token) {
    const char c = token.front();
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') return true;
    const char lower = static_cast<char>(c | 0x20);
    return lower == 'i' || lower == 'n';
}

Triangles parseText(std::string_view text) {
    // Bytes that are not UTF-8 read as Latin 1; either way the keywords and numbers are ASCII, so the
    // tokens are taken from the bytes directly.
    if (!containsVertex(text)) throw CAMError("To nie jest poprawny plik STL (binarny ani tekstowy).");
    std::vector<std::string_view> tokens;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isSeparator(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    // A vertex whose numbers do not read (a comma for a point, one missing) stays in its place without
    // coordinates, so that its triangle is left out and the following ones keep their vertices.
    constexpr double unread = std::numeric_limits<double>::quiet_NaN();
    std::vector<V> vertices;
    std::vector<size_t> after;  // per vertex, the index of the token after its numbers
    // A keyword right after "solid" or "endsolid" is the solid's name.
    const auto named = [&](size_t k) {
        return k > 0 && (equalsWord(tokens[k - 1], "solid") || equalsWord(tokens[k - 1], "endsolid"));
    };
    bool facets = false;  // the file writes its triangles as facets
    for (size_t k = 0; k < tokens.size();) {
        if (equalsWord(tokens[k], "facet") && !named(k)) facets = true;
        if (!equalsVertex(tokens[k]) || named(k)) {
            ++k;
            continue;
        }
        size_t numbers = 0;  // the words after it, up to three and up to the next "vertex"
        while (numbers < 3 && k + 1 + numbers < tokens.size() && !equalsVertex(tokens[k + 1 + numbers])) ++numbers;
        if (numbers == 0 || !beginsNumber(tokens[k + 1])) {
            ++k;
            continue;
        }
        const auto x = readNumber(tokens[k + 1]);
        const auto y = numbers > 1 ? readNumber(tokens[k + 2]) : std::nullopt;
        const auto z = numbers > 2 ? readNumber(tokens[k + 3]) : std::nullopt;
        vertices.push_back(x && y && z ? V(*x, *y, *z) : V(unread, unread, unread));
        k += 1 + numbers;
        after.push_back(k);
    }
    if (vertices.size() < 3) throw CAMError("Plik STL nie zawiera trójkątów.");
    std::vector<Tri3> triangles;
    triangles.reserve(vertices.size() / 3);
    for (size_t k = 0; k + 3 <= vertices.size(); k += 3) triangles.push_back({vertices[k], vertices[k + 1], vertices[k + 2]});
    // The one or two vertices of a triangle cut off at the end.
    std::size_t dropped = vertices.size() % 3 == 0 ? 0 : 1;
    if (facets) {
        // A facet is whole only with its "endloop" or "endfacet": a file cut within the last facet's
        // numbers would otherwise keep a coordinate cut short. A facet begun after the last whole one
        // without its vertices is cut off too.
        size_t at = after[triangles.size() * 3 - 1];
        while (at < tokens.size() && !equalsWord(tokens[at], "endloop") && !equalsWord(tokens[at], "endfacet")) ++at;
        if (at == tokens.size()) {
            triangles.pop_back();
            ++dropped;
        } else if (dropped == 0) {
            for (; at < tokens.size(); ++at)
                if (equalsWord(tokens[at], "facet") && !named(at)) {
                    ++dropped;
                    break;
                }
        }
        if (triangles.empty()) throw CAMError("Plik STL nie zawiera poprawnych trójkątów.");
    }
    return validated(std::move(triangles), dropped);
}

}  // namespace

std::vector<Tri3> parse(std::string_view data, const RunControl& run) { return read(data, run).kept; }

std::string droppedNote(std::size_t dropped) {
    if (dropped == 0) return "";
    return "Pominięto trójkątów bez poprawnych współrzędnych: " + std::to_string(dropped) + ".";
}

Triangles read(std::string_view data, const RunControl& run) {
    if (data.size() >= 84) {
        const std::uint64_t n = readU32(data.data() + 80);
        if (n != 0 && data.size() == 84 + 50 * n) {
            if (n > maxTriangles) throw CAMError("STL ma zbyt wiele trójkątów (" + std::to_string(n) + ").");
            std::vector<Tri3> triangles(n);
            const char* records = data.data() + 84;
            const ThreadLease leased = lease(run, n > 100'000 ? static_cast<std::size_t>(n) : 1);
            [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
            for (std::int64_t k = 0; k < static_cast<std::int64_t>(n); ++k) {
                const char* record = records + 50 * k;
                const auto vertex = [&](size_t at) {
                    return V(readFloat(record + at), readFloat(record + at + 4), readFloat(record + at + 8));
                };
                triangles[static_cast<size_t>(k)] = {vertex(12), vertex(24), vertex(36)};
            }
            return validated(std::move(triangles), 0);
        }
    }
    return parseText(data);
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
