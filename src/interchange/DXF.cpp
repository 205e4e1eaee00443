// The ASCII DXF reader and its number, unit, escape and colour tables.
#include "interchange/DXF.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "document/NumberText.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"

namespace qv::DXF {

namespace {

// Horizontal white space at text[pos]: its byte length, 0 when there is none. Spaces, tabs and the
// Unicode space separators (no-break, em, ideographic ...).
size_t blankAt(std::string_view text, size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == ' ' || c == '\t') return 1;
    if (c < 0x80) return 0;
    const auto [cp, length] = decodeUtf8(text, pos);
    if (length == 0) return 0;
    const bool space = cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
                       cp == 0x205F || cp == 0x3000;
    return space ? length : 0;
}

size_t blankEndingAt(std::string_view text, size_t end) {
    // Longest blank that ends exactly at `end` (UTF-8 sequences are at most 3 bytes for these).
    for (size_t length = 1; length <= 3 && length <= end; ++length)
        if (blankAt(text, end - length) == length) return length;
    return 0;
}

std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t n = blankAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t n = blankEndingAt(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) appendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

// Splits at CR LF, CR and LF; a final break yields a last, empty line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        const size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        const std::string_view line = text_.substr(start, pos_ - start);
        if (pos_ == text_.size()) {
            done_ = true;
        } else {
            if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        return line;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool done_ = false;
};

// The group pairs of the text in order: two lines each, an odd last line ignored. The code line must be
// an integer; the value is trimmed and its escapes decoded.
class Pairs {
public:
    explicit Pairs(std::string_view text) : lines_(text) {}
    std::optional<Pair> next() {
        auto codeLine = lines_.next();
        if (!codeLine) return std::nullopt;
        auto valueLine = lines_.next();
        if (!valueLine) return std::nullopt;
        lineNumber_ += 2;
        const auto code = integer(trimBlanks(*codeLine));
        if (!code) throw CAMError("To nie jest poprawny plik DXF (wiersz " + std::to_string(lineNumber_ - 1) + ").");
        return Pair(*code, unescapeDXF(trimBlanks(*valueLine)));
    }

private:
    Lines lines_;
    long long lineNumber_ = 0;
};

// The pairs with one pair of look-ahead.
class PairStream {
public:
    explicit PairStream(std::string_view text) : pairs_(text) { current_ = pairs_.next(); }
    const std::optional<Pair>& peek() const { return current_; }
    Pair take() {
        Pair out = std::move(*current_);
        current_ = pairs_.next();
        return out;
    }

private:
    Pairs pairs_;
    std::optional<Pair> current_;
};

const std::string* firstValue(const std::vector<Pair>& codes, std::int64_t code) {
    for (const auto& [c, value] : codes)
        if (c == code) return &value;
    return nullptr;
}

double firstNumber(const std::vector<Pair>& codes, std::int64_t code) {
    const std::string* value = firstValue(codes, code);
    if (!value) return 0;
    return number(*value).value_or(0);
}

// The walk over the records that fills the document.
class RecordReader {
public:
    RecordReader(std::string_view text, Document& doc) : pairs_(text), doc_(doc) {}

    void run() {
        while (pairs_.peek()) {
            const Pair pair = pairs_.take();
            if (pair.first != 0) continue;
            const std::string& value = pair.second;
            if (value == "SECTION") {
                if (pairs_.peek() && pairs_.peek()->first == 2) section_ = pairs_.take().second;
                continue;
            }
            if (value == "ENDSEC") {
                section_.clear();
                continue;
            }
            if (value == "EOF") return;
            if (section_ == "HEADER") continue;
            Entity record;
            record.type = value;
            while (pairs_.peek() && pairs_.peek()->first != 0) record.codes.push_back(pairs_.take());
            if (section_ == "TABLES") {
                table(record);
            } else if (section_ == "BLOCKS" || section_ == "ENTITIES") {
                entity(std::move(record));
            }
        }
    }

private:
    PairStream pairs_;
    Document& doc_;
    std::string section_;
    std::optional<std::string> blockName_;
    Block block_;
    std::optional<Entity> polyline_;

    void table(const Entity& record) {
        if (record.type != "LAYER") return;
        const std::string* name = firstValue(record.codes, 2);
        if (!name) return;
        long long colour = 7;
        if (const std::string* text = firstValue(record.codes, 62)) {
            if (auto value = integer(*text)) {
                // A negative colour marks a switched-off layer; the most negative value has no absolute.
                colour = *value == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                             : std::llabs(*value);
            }
        }
        doc_.layers[*name] = colour;
    }

    void entity(Entity record) {
        if (record.type == "BLOCK") {
            const std::string* name = firstValue(record.codes, 2);
            blockName_ = name ? *name : std::string();
            block_ = Block{V(firstNumber(record.codes, 10), firstNumber(record.codes, 20)), {}};
        } else if (record.type == "ENDBLK") {
            if (blockName_) doc_.blocks[*blockName_] = std::move(block_);
            blockName_.reset();
            block_ = Block{};
        } else if (record.type == "POLYLINE") {
            polyline_ = std::move(record);
        } else if (record.type == "VERTEX" && polyline_) {
            polyline_->vertices.push_back(std::move(record.codes));
        } else if (record.type == "SEQEND") {
            if (polyline_) {
                store(std::move(*polyline_));
                polyline_.reset();
            }
        } else {
            store(std::move(record));
        }
    }

    void store(Entity record) {
        if (blockName_) {
            block_.entities.push_back(std::move(record));
        } else if (section_ == "ENTITIES") {
            doc_.entities.push_back(std::move(record));
        }
    }
};

}  // namespace

Document parse(std::string_view bytes) {
    if (bytes.size() > maxBytes) throw CAMError(std::string(tooLargeMessage));
    std::string decoded;
    std::string_view text = bytes;
    if (!isValidUtf8(bytes)) {
        decoded = latin1ToUtf8(bytes);
        text = decoded;
    }
    if (text.starts_with("AutoCAD Binary DXF"))
        throw CAMError("Binarny DXF nie jest obsługiwany — zapisz plik jako DXF ASCII.");

    // The first pass checks every pair, also after EOF, and finds the units; the second reads the
    // records. Pairs are never held all at once.
    Document doc;
    bool unitsNext = false, unitsSeen = false;
    Pairs check(text);
    while (auto pair = check.next()) {
        if (unitsNext) {
            if (auto units = integer(pair->second);
                units && *units >= std::numeric_limits<int>::min() && *units <= std::numeric_limits<int>::max())
                doc.units = static_cast<int>(*units);
            unitsNext = false;
        }
        if (!unitsSeen && pair->first == 9 && pair->second == "$INSUNITS") unitsSeen = unitsNext = true;
    }
    RecordReader(text, doc).run();
    return doc;
}

std::optional<double> number(std::string_view value) {
    if (value.empty() || value.front() == ' ' || value.front() == '\t') return std::nullopt;
    const auto parsed = parseDouble(value);
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return parsed;
}

std::optional<std::int64_t> integer(std::string_view value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) negative = value[pos++] == '-';
    if (pos == value.size()) return std::nullopt;
    for (size_t i = pos; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
    std::int64_t magnitude = 0;
    const auto res = std::from_chars(value.data() + pos, value.data() + value.size(), magnitude);
    if (res.ec == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? -magnitude : magnitude;
}

double num(const Entity& entity, std::int64_t code, double fallback) {
    const std::string* value = firstValue(entity.codes, code);
    if (!value) return fallback;
    return number(*value).value_or(fallback);
}

std::vector<double> nums(const std::vector<Pair>& codes, std::int64_t code) {
    std::vector<double> out;
    for (const auto& [c, value] : codes)
        if (c == code)
            if (auto n = number(value)) out.push_back(*n);
    return out;
}

const std::regex& unicodeEscape() {
    static const std::regex pattern(R"([\\_]U\+([0-9A-Fa-f]{4}))");
    return pattern;
}

std::string unescapeDXF(std::string_view value) {
    if (value.find("U+") == std::string_view::npos) return std::string(value);
    std::string out;
    auto last = value.begin();
    for (std::regex_iterator<std::string_view::const_iterator> it(value.begin(), value.end(), unicodeEscape()), end;
         it != end; ++it) {
        const auto& match = *it;
        out.append(last, match[0].first);
        char32_t cp = 0;
        for (auto c = match[1].first; c != match[1].second; ++c)
            cp = cp * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0'
                                                                                              : (std::tolower(*c) - 'a' + 10));
        // Surrogates are no characters; control characters and U+FFFE/U+FFFF cannot stand in XML.
        const bool keep = (cp >= 0xD800 && cp <= 0xDFFF) || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') ||
                          cp == 0xFFFE || cp == 0xFFFF;
        if (keep) {
            out.append(match[0].first, match[0].second);
        } else {
            appendUtf8(out, cp);
        }
        last = match[0].second;
    }
    out.append(last, value.end());
    return out;
}

UnitScale unitScale(long long units) {
    switch (units) {
        case 0: return {1, "Plik nie podaje jednostek — przyjęto milimetry."};
        case 1: return {25.4, "Jednostki pliku: cale — przeliczono na mm (×25,4)."};
        case 2: return {304.8, "Jednostki pliku: stopy — przeliczono na mm."};
        case 5: return {10, "Jednostki pliku: cm — przeliczono na mm."};
        case 6: return {1000, "Jednostki pliku: metry — przeliczono na mm."};
        default: return {1, ""};
    }
}

std::string aciColour(long long index) {
    static const std::array<const char*, 9> table = {"255,0,0",   "255,255,0",   "0,255,0",
                                                     "0,255,255", "0,0,255",     "255,0,255",
                                                     "220,220,220", "128,128,128", "192,192,192"};
    if (index >= 1 && index <= 9) return table[static_cast<size_t>(index - 1)];
    // (i × 37) mod 360 without overflow: i is reduced first.
    const long long reduced = index < 0 ? 0 : index % 360;
    const double h = static_cast<double>((reduced * 37) % 360) / 60.0;
    const int s = static_cast<int>(h) % 6;
    const double r = std::fmod(h, 2.0);
    const int x = static_cast<int>((1 - std::fabs(r - 1)) * 255);
    int red = 0, green = 0, blue = 0;
    switch (s) {
        case 0: red = 255, green = x; break;
        case 1: red = x, green = 255; break;
        case 2: green = 255, blue = x; break;
        case 3: green = x, blue = 255; break;
        case 4: red = x, blue = 255; break;
        default: red = 255, blue = x; break;
    }
    return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

}  // namespace qv::DXF
