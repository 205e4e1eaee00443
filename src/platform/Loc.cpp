// The translation layer: the language tables as an immutable snapshot that a load replaces whole, each
// snapshot with its own bounded cache, and the translation of one text without recursion.
#include "platform/Loc.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/CAMError.h"
#include "platform/Graphemes.h"
#include "platform/JsonReader.h"
#include "platform/LocPlural.h"

namespace qv::Loc {

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

// A table key with "%@" placeholders: the literal parts between them (n placeholders, n + 1 parts) and
// the translation as a sequence of literal text and piece numbers.
struct Template {
    std::vector<std::string> parts;
    std::string out;
    std::size_t literal = 0;  // characters of all parts together
    struct Segment {
        std::string text;
        int piece = -1;  // -1: the text; else the piece with this index (from 0)
    };
    std::vector<Segment> fill;
    std::vector<bool> used;  // per piece: whether the translation places it
    // Per piece: whether the key quotes it („%@”), so that it is a name and never looked up.
    std::vector<bool> names;
    std::string key;         // for a fixed order among templates of equal length
    bool lines = false;      // the key holds a line break
    // A counted text: `out` holds plural blocks (`fill` and `used` are those of its first forms), chosen
    // when filled by the numbers of the pieces in `counts`, which must be numbers for the text to fit.
    bool plural = false;
    std::vector<std::size_t> counts;
};


// One language's tables and the cache of its translations. The tables never change once published; the
// cache has its own lock, so a translation finished after a load can only land in the old snapshot.
struct Tables {
    std::string code = "pl";
    std::optional<std::filesystem::path> folder;  // where the table was read from
    TextMap exact;
    std::size_t longestExact = 0;  // bytes of the longest exact key
    std::unordered_map<std::string, std::vector<Template>, StringHash, std::equal_to<>> byPrefix;
    std::vector<Template> loose;
    std::unordered_map<std::string, Template, StringHash, std::equal_to<>> byKey;  // every template by its key
    // Every translation of the table: a text that is one was translated before it came back.
    std::unordered_set<std::string, StringHash, std::equal_to<>> values;

    mutable std::mutex cacheLock;
    mutable TextMap cache;
};

// The test-only record of lettered texts that no entry covered.
struct Recorder {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::set<std::string, std::less<>> texts;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

std::atomic<std::shared_ptr<const Tables>>& current() {
    static std::atomic<std::shared_ptr<const Tables>> tables{std::make_shared<const Tables>()};
    return tables;
}

// Held for the whole of a load.
std::mutex& loadLock() {
    static std::mutex m;
    return m;
}

// Splits the translation into literal text and pieces: first the positional placeholders "%<i>$@" of
// the pieces 1...n, then the plain "%@" in order (the k-th places piece k; beyond the pieces it is
// dropped). One pass over the translation as written: a placeholder that a piece's own text contains is
// never filled in again.
void compileFill(Template& t) {
    const std::size_t n = t.parts.size() - 1;
    t.used.assign(n, false);
    std::string literal;
    std::size_t plain = 0;
    const std::string& out = t.out;
    for (std::size_t i = 0; i < out.size();) {
        int piece = -2;  // -2: no placeholder here
        std::size_t length = 0;
        if (out[i] == '%' && i + 1 < out.size()) {
            if (out[i + 1] == '@') {
                piece = plain < n ? static_cast<int>(plain) : -1;
                ++plain;
                length = 2;
            } else if (out[i + 1] >= '1' && out[i + 1] <= '9') {
                std::size_t j = i + 1, number = 0;
                while (j < out.size() && out[j] >= '0' && out[j] <= '9' && number <= n) number = number * 10 + (out[j++] - '0');
                if (j + 1 < out.size() && out[j] == '$' && out[j + 1] == '@' && number >= 1 && number <= n) {
                    piece = static_cast<int>(number - 1);
                    length = j + 2 - i;
                }
            }
        }
        if (piece == -2) {
            literal += out[i++];
            continue;
        }
        if (!literal.empty()) t.fill.push_back({std::move(literal), -1});
        literal.clear();
        if (piece >= 0) {
            t.fill.push_back({"", piece});
            t.used[static_cast<std::size_t>(piece)] = true;
        }
        i += length;
    }
    if (!literal.empty()) t.fill.push_back({std::move(literal), -1});
}

// The translation of a counted template with its blocks chosen for the pieces' numbers, compiled.
Template chosenForms(const Template& t, std::string_view code, const std::vector<std::string_view>& pieces) {
    Template chosen;
    chosen.parts.assign(t.parts.size(), std::string());
    chosen.out = resolvePlurals(t.out, code, [&pieces](std::size_t k) { return k < pieces.size() ? pieces[k] : std::string_view(); });
    compileFill(chosen);
    return chosen;
}

// Whether a piece may stand at place k: on one line unless the template has lines, and a number where the
// template counts.
bool pieceFits(const Template& t, std::size_t k, std::string_view piece) {
    if (!t.lines && piece.find('\n') != std::string_view::npos) return false;
    return std::find(t.counts.begin(), t.counts.end(), k) == t.counts.end() || isCount(piece);
}

// The pieces from part k on. A plain template takes each part at its first occurrence; a counted one tries
// the later ones too, so that a piece before a count may hold the separator that follows it ("Cały
// projekt · 2 operacje · 12 ruchów").
bool matchFrom(std::string_view rest, const Template& t, std::size_t k, std::vector<std::string_view>& pieces) {
    const std::vector<std::string>& p = t.parts;
    if (k + 1 >= p.size()) {
        if (!rest.ends_with(p.back())) return false;
        pieces.push_back(rest.substr(0, rest.size() - p.back().size()));
        if (pieceFits(t, pieces.size() - 1, pieces.back())) return true;
        pieces.pop_back();
        return false;
    }
    if (p[k].empty()) return false;
    for (std::size_t at = rest.find(p[k]); at != std::string_view::npos; at = rest.find(p[k], at + 1)) {
        pieces.push_back(rest.substr(0, at));
        if (pieceFits(t, pieces.size() - 1, pieces.back()) && matchFrom(rest.substr(at + p[k].size()), t, k + 1, pieces))
            return true;
        pieces.pop_back();
        if (t.counts.empty()) break;
    }
    return false;
}

// The pieces of a text that fits the template; none when it does not fit. Middle parts are found at their
// first occurrence, left to right (a counted template's at a later one where a count needs it); two placeholders side by side never fit. A template of one line takes
// no piece across a line break: lines joined in one text (a report, a list) are each their own text and
// fit their templates one by one.
bool match(std::string_view text, const Template& t, std::vector<std::string_view>& pieces) {
    const std::vector<std::string>& p = t.parts;
    if (!text.starts_with(p.front()) || !text.ends_with(p.back())) return false;
    if (text.size() < p.front().size() + p.back().size()) return false;
    if (Graphemes::count(text, t.literal) < t.literal) return false;
    pieces.clear();
    return matchFrom(text.substr(p.front().size()), t, 1, pieces);
}

constexpr std::string_view lineBreak = "\n";
constexpr std::string_view wideDot = "  \u00B7  ";
constexpr std::string_view narrowDot = " \u00B7 ";
constexpr std::string_view blackBullet = "\u25CF ";
constexpr std::string_view whiteBullet = "\u25CB ";
// The warning sign that opens the error lines of the windows; what follows it is translated like a bullet's.
constexpr std::string_view warningSign = "\u26A0\uFE0E ";

// A count after a text, as a counted list writes each of its entries ("TEXT ×2").
constexpr std::string_view countSign = " \u00D7";
constexpr std::string_view listSeparator = ", ";

// How a text that no entry covers is cut, in the order the rules are tried (a counted list before any
// template).
enum class Rule { lines, wideDots, narrowDots, bullet, counted, sentence, fill };

// The translation of one text as an explicit walk: a text either has its answer at once (no letter,
// cached, exact entry, nothing to cut) or is cut into pieces that are translated first and then put
// together. The walk keeps its own stack, so long texts and deep nesting never exhaust the thread's
// stack. Every piece is a view into the text being translated. A run of sentences is cut in one go into
// one frame (the rule would cut it head by head), so a long report costs time in proportion to its length.
class Translation {
public:
    // `names`: texts from the document or the user that come back as given wherever one is a whole
    // piece of the text; such a translation neither reads nor fills the cache.
    explicit Translation(const Tables& tables, const std::vector<std::string>* names = nullptr)
        : tables_(tables), names_(names && !names->empty() ? names : nullptr) {}

    std::string run(std::string_view text) {
        if (std::optional<std::string> now = start(text, Rule::lines, true)) return std::move(*now);
        while (true) {
            Frame& top = stack_.back();
            if (top.results.size() < top.pieces.size()) {
                const std::size_t k = top.results.size();
                if (top.rule == Rule::fill && !top.with->used[k]) {
                    top.results.emplace_back();
                    continue;
                }
                // A quoted value is a name from the document or the user: shown as given.
                if (top.rule == Rule::fill && top.with->names[k]) {
                    top.results.emplace_back(top.pieces[k]);
                    continue;
                }
                // A piece of a text cut by a rule holds none of the separators of the rules before it.
                const Rule from = top.rule == Rule::fill ? Rule::lines
                                  : top.rule == Rule::lines ? Rule::wideDots
                                  : top.rule == Rule::wideDots ? Rule::narrowDots
                                                              : Rule::bullet;
                const std::string_view piece = top.pieces[k];
                // A template's pieces are values (numbers, names); only known texts among them change.
                const bool record = top.recordable && top.rule != Rule::fill;
                if (std::optional<std::string> now = start(piece, from, record)) stack_.back().results.push_back(std::move(*now));
                continue;
            }
            std::string result = combine(top);
            if (top.cacheable) store(top.text, result);
            stack_.pop_back();
            if (stack_.empty()) return result;
            stack_.back().results.push_back(std::move(result));
        }
    }

private:
    struct Frame {
        std::string_view text;
        Rule rule;
        bool cacheable;
        bool recordable;
        const Template* with = nullptr;
        std::vector<std::string_view> pieces;
        std::vector<std::string> results;
        // A run of sentences: the texts after the first head, each cut into the next head and the rest,
        // and whether each is cached.
        std::vector<std::pair<std::string_view, bool>> tails;
        // A counted list: the count (" ×2") after each piece.
        std::vector<std::string_view> counts;
    };

    // The answer for the text when it needs no pieces; otherwise a frame is pushed and none returned.
    // Cutting rules before `from` are known not to apply.
    std::optional<std::string> start(std::string_view text, Rule from, bool record) {
        if (text.empty() || !hasLetter(text)) return std::string(text);
        if (names_ && std::find(names_->begin(), names_->end(), text) != names_->end()) return std::string(text);
        const bool keep = cacheable(text);
        recordable_ = record && recorder().on.load(std::memory_order_relaxed);
        // While recording every text is looked at again, so that one cached before is seen too.
        if (keep && !recordable_)
            if (std::optional<std::string> hit = cached(text)) return hit;
        if (const std::string* entry = exact(text)) {
            if (keep) store(text, *entry);
            return *entry;
        }
        // A counted list is cut into its entries before a template could take a run of them as one value.
        pieces_.clear();
        if (std::vector<std::string_view> counts; countedList(text, counts)) {
            push(text, Rule::counted, keep);
            stack_.back().counts = std::move(counts);
            return std::nullopt;
        }
        if (const Template* with = fitting(text)) return push(text, Rule::fill, keep, with);

        pieces_.clear();
        if (from <= Rule::lines && cut(text, lineBreak)) return push(text, Rule::lines, keep);
        if (from <= Rule::wideDots && cut(text, wideDot)) return push(text, Rule::wideDots, keep);
        if (from <= Rule::narrowDots && cut(text, narrowDot)) return push(text, Rule::narrowDots, keep);
        if (const std::size_t marker = bulletSize(text)) {
            pieces_.push_back(text.substr(marker));
            return push(text, Rule::bullet, keep);
        }
        if (const std::size_t at = sentenceEnd(text); at != std::string_view::npos) {
            pieces_.push_back(text.substr(0, at + 1));
            std::string_view rest = text.substr(at + 2);
            std::vector<std::pair<std::string_view, bool>> tails;
            // The rest would be cut the same way when nothing else answers for it.
            while (true) {
                if (!hasLetter(rest) || bulletSize(rest)) break;
                const bool keepRest = cacheable(rest);
                if ((keepRest && !recordable_ && cached(rest)) || exact(rest) || fitting(rest)) break;
                const std::size_t next = sentenceEnd(rest);
                if (next == std::string_view::npos) break;
                tails.emplace_back(rest, keepRest);
                pieces_.push_back(rest.substr(0, next + 1));
                rest.remove_prefix(next + 2);
            }
            pieces_.push_back(rest);
            push(text, Rule::sentence, keep);
            stack_.back().tails = std::move(tails);
            return std::nullopt;
        }
        std::string same(text);
        if (keep) store(text, same);
        if (recordable_ && !tables_.values.contains(text) && Graphemes::containsWord(text)) {
            Recorder& r = recorder();
            std::lock_guard guard(r.lock);
            r.texts.emplace(text);
        }
        return same;
    }

    std::optional<std::string> push(std::string_view text, Rule rule, bool keep, const Template* with = nullptr) {
        if (rule == Rule::fill) pieces_ = scratch_;
        stack_.push_back(Frame{text, rule, keep, recordable_, with, pieces_, {}, {}, {}});
        stack_.back().results.reserve(pieces_.size());
        return std::nullopt;
    }

    std::optional<std::string> cached(std::string_view text) const {
        std::lock_guard guard(tables_.cacheLock);
        if (auto hit = tables_.cache.find(text); hit != tables_.cache.end()) return hit->second;
        return std::nullopt;
    }

    const std::string* exact(std::string_view text) const {
        if (text.size() > tables_.longestExact) return nullptr;
        const auto entry = tables_.exact.find(text);
        return entry == tables_.exact.end() ? nullptr : &entry->second;
    }

    // The first template that fits: the list filed under the text's first three characters, then the
    // loose list.
    const Template* fitting(std::string_view text) {
        if (const std::size_t head = Graphemes::prefixBytes(text, 3); head != std::string_view::npos)
            if (auto list = tables_.byPrefix.find(text.substr(0, head)); list != tables_.byPrefix.end())
                for (const Template& t : list->second)
                    if (match(text, t, scratch_)) return &t;
        for (const Template& t : tables_.loose)
            if (match(text, t, scratch_)) return &t;
        return nullptr;
    }

    // The length of the bullet or warning sign that opens the text; 0 when none does.
    static std::size_t bulletSize(std::string_view text) {
        for (const std::string_view marker : {blackBullet, whiteBullet, warningSign})
            if (text.starts_with(marker)) return marker.size();
        return 0;
    }

    // A counted list: entries "text ×count" (a count of decimal digits) joined by ", ", the whole text one
    // or more of them, on one line. Cuts the texts into pieces_ and their counts into `counts`; false when it is none.
    bool countedList(std::string_view text, std::vector<std::string_view>& counts) {
        if (text.find('\n') != std::string_view::npos) return false;  // lines are cut first
        std::size_t begin = 0;
        while (begin < text.size()) {
            bool entry = false;
            for (std::size_t at = text.find(countSign, begin); at != std::string_view::npos; at = text.find(countSign, at + 1)) {
                std::size_t end = at + countSign.size();
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                if (end == at + countSign.size() || at == begin) continue;
                const bool last = end == text.size();
                if (!last && text.substr(end, listSeparator.size()) != listSeparator) continue;
                pieces_.push_back(text.substr(begin, at - begin));
                counts.push_back(text.substr(at, end - at));
                begin = last ? end : end + listSeparator.size();
                entry = true;
                break;
            }
            if (!entry) {
                pieces_.clear();
                counts.clear();
                return false;
            }
        }
        return !counts.empty();
    }

    // Where the first ". " is, when it does not end the text.
    static std::size_t sentenceEnd(std::string_view text) {
        const std::size_t at = text.find(". ");
        return at != std::string_view::npos && at + 2 < text.size() ? at : std::string_view::npos;
    }

    // Cuts the text at every separator into pieces_; false when it holds none.
    bool cut(std::string_view text, std::string_view separator) {
        std::size_t at = text.find(separator);
        if (at == std::string_view::npos) return false;
        std::size_t begin = 0;
        for (; at != std::string_view::npos; at = text.find(separator, begin)) {
            pieces_.push_back(text.substr(begin, at - begin));
            begin = at + separator.size();
        }
        pieces_.push_back(text.substr(begin));
        return true;
    }

    static std::string join(const std::vector<std::string>& parts, std::string_view separator) {
        std::size_t size = 0;
        for (const std::string& p : parts) size += p.size() + separator.size();
        std::string out;
        out.reserve(size);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k) out += separator;
            out += parts[k];
        }
        return out;
    }

    std::string combine(const Frame& f) {
        switch (f.rule) {
            case Rule::lines: return join(f.results, lineBreak);
            case Rule::wideDots: return join(f.results, wideDot);
            case Rule::narrowDots: return join(f.results, narrowDot);
            case Rule::bullet: return std::string(f.text.substr(0, bulletSize(f.text))) + f.results[0];
            case Rule::counted: {
                std::string out;
                for (std::size_t k = 0; k < f.results.size(); ++k) {
                    if (k) out += listSeparator;
                    out += f.results[k];
                    out += f.counts[k];
                }
                return out;
            }
            case Rule::sentence: {
                // The rests of the run that are short enough are cached as their own cutting would have:
                // from the last one backwards, each its head, a space and the rest after it.
                std::string rest = f.results.back();
                for (std::size_t k = f.tails.size(); k-- > 0;) {
                    if (!f.tails[k].second) break;
                    rest = f.results[k + 1] + " " + rest;
                    store(f.tails[k].first, rest);
                }
                return join(f.results, " ");
            }
            case Rule::fill: {
                std::string out;
                if (f.with->plural) {
                    for (const Template::Segment& s : chosenForms(*f.with, tables_.code, f.pieces).fill)
                        out += s.piece < 0 ? s.text : f.results[static_cast<std::size_t>(s.piece)];
                    return out;
                }
                for (const Template::Segment& s : f.with->fill) out += s.piece < 0 ? s.text : f.results[static_cast<std::size_t>(s.piece)];
                return out;
            }
        }
        QV_ASSERT(false);
        return {};
    }

    // Whether the text holds a letter. Pieces cut one after another from the front of a text share its
    // end, so the last letter before an end is remembered and a run of sentences is looked at once.
    bool hasLetter(std::string_view text) {
        const char* end = text.data() + text.size();
        if (end != letterEnd_ || (!lastLetter_ && text.data() < letterFrom_)) {
            const std::size_t last = Graphemes::lastLetter(text);
            letterEnd_ = end;
            letterFrom_ = text.data();
            lastLetter_ = last == std::string_view::npos ? nullptr : text.data() + last;
        }
        return lastLetter_ && lastLetter_ >= text.data();
    }

    // Whether the text is short enough to be cached. Texts sharing an end are counted once: a shorter one
    // is the longer one's count minus the characters cut from its front.
    bool cacheable(std::string_view text) {
        if (names_) return false;
        if (text.size() <= maxCachedCharacters) return true;
        const char* end = text.data() + text.size();
        std::size_t n;
        if (end == countEnd_ && text.data() >= countFrom_)
            n = counted_ - Graphemes::count(std::string_view(countFrom_, static_cast<std::size_t>(text.data() - countFrom_)));
        else
            n = Graphemes::count(text);
        countEnd_ = end;
        countFrom_ = text.data();
        counted_ = n;
        return n <= maxCachedCharacters;
    }

    void store(std::string_view text, const std::string& result) {
        std::lock_guard guard(tables_.cacheLock);
        if (tables_.cache.size() > maxCacheEntries) tables_.cache.clear();
        tables_.cache.insert_or_assign(std::string(text), result);
    }

    const Tables& tables_;
    const std::vector<std::string>* names_;
    std::vector<Frame> stack_;
    std::vector<std::string_view> pieces_, scratch_;
    bool recordable_ = false;
    const char* letterEnd_ = nullptr;
    const char* letterFrom_ = nullptr;
    const char* lastLetter_ = nullptr;
    const char* countEnd_ = nullptr;
    const char* countFrom_ = nullptr;
    std::size_t counted_ = 0;
};

std::string invalidMessage(std::string_view code) { return "Nieprawidłowy plik języka " + std::string(code) + ".json."; }

[[noreturn]] void invalid(std::string_view code) { throw CAMError(invalidMessage(code)); }

// Collects the members of a top-level object whose values are all strings; anything else makes the file
// invalid. Streaming keeps a hostile file (deep nesting, huge arrays) from being built in memory. As in a
// parsed document, the last of several members with one name is the one that counts.
class TableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::unordered_map<std::string, std::string> members;

    // Whether the text was one object of strings.
    bool valid() const { return object_ && wrongNames_.empty(); }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        if (depth_ == 1 && key_) {
            members[*key_] = text;
            wrongNames_.erase(*key_);
        } else if (depth_ == 0) {
            object_ = false;
        }
        key_.reset();
        return true;
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) object_ = true;
        else value();
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) key_ = name;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) object_ = false;
        else value();
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    // A value that is not a string: at the top it is no object; as a member's value that member is wrong.
    bool value() {
        if (depth_ == 0) object_ = false;
        if (depth_ == 1 && key_) {
            members.erase(*key_);
            wrongNames_.insert(*key_);
        }
        key_.reset();
        return true;
    }
    int depth_ = 0;
    bool object_ = false;
    std::optional<std::string> key_;
    std::set<std::string> wrongNames_;
};

std::string readTable(std::string_view code, const std::optional<std::filesystem::path>& folder) {
    const std::string missing = "Brak pliku języka " + std::string(code) + ".json.";
    if (!folder) throw CAMError(missing);
    const std::filesystem::path file = *folder / (std::string(code) + ".json");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw CAMError(missing);
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) throw CAMError(missing);
    if (size > maxTableBytes) invalid(code);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CAMError(missing);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw CAMError(missing);
    // A file that grew after its size was taken is still refused whole.
    if (in.peek() != std::char_traits<char>::eof()) invalid(code);
    return bytes;
}

// The tables of one language from the members of its file.
std::shared_ptr<Tables> build(std::string_view code, const std::unordered_map<std::string, std::string>& members) {
    auto tables = std::make_shared<Tables>();
    tables->code = std::string(code);
    for (const auto& [name, value] : members) {
        if (value.empty()) continue;
        tables->values.insert(value);
        // The unit display turns translated field labels into their inch forms.
        for (const auto& [mm, in] : {std::pair<std::string_view, std::string_view>{"[mm]", "[in]"}, {"mm/min", "in/min"}, {" mm:", " in:"}})
            if (const std::size_t at = value.find(mm); at != std::string::npos)
                tables->values.insert(std::string(value).replace(at, mm.size(), in));
        tables->values.insert(value + " [in]");
        tables->values.insert(value + " [in/min]");
        if (name.find("%@") == std::string::npos) {
            tables->exact.emplace(name, value);
            tables->longestExact = std::max(tables->longestExact, name.size());
            continue;
        }
        // A counted key fits its text in each Polish form of its blocks; its translation chooses its own
        // forms by the counts when filled.
        const std::vector<PluralBlock> blocks = pluralBlocks(name);
        const std::vector<std::string> forms = blocks.empty() ? std::vector<std::string>{name} : pluralExpansions(name);
        const std::string firstOut = blocks.empty() ? value : firstForms(value);
        for (const std::string& text : forms) {
            Template t;
            t.key = text;
            t.out = firstOut;
            t.lines = text.find('\n') != std::string::npos;
            for (std::size_t begin = 0;;) {
                const std::size_t at = text.find("%@", begin);
                t.parts.push_back(text.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
                if (at == std::string::npos) break;
                begin = at + 2;
            }
            if (std::none_of(t.parts.begin(), t.parts.end(), [](const std::string& p) { return Graphemes::containsLetter(p); }))
                continue;
            for (const std::string& p : t.parts) t.literal += Graphemes::count(p);
            for (std::size_t k = 0; k + 1 < t.parts.size(); ++k)
                t.names.push_back(t.parts[k].ends_with("\u201E") && t.parts[k + 1].starts_with("\u201D"));
            compileFill(t);
            if (!blocks.empty()) {
                t.out = value;
                t.plural = true;
                for (const PluralBlock& block : blocks) t.counts.push_back(block.piece);
                tables->byKey.try_emplace(name, t);
            } else {
                tables->byKey.emplace(text, t);
            }
            const std::size_t head = Graphemes::prefixBytes(t.parts.front(), 3);
            if (head == std::string::npos) tables->loose.push_back(std::move(t));
            else tables->byPrefix[t.parts.front().substr(0, head)].push_back(std::move(t));
        }
    }
    // Longest literal first, so the first fit is the most specific; equal lengths in key order.
    auto order = [](std::vector<Template>& list) {
        std::sort(list.begin(), list.end(), [](const Template& a, const Template& b) {
            return a.literal != b.literal ? a.literal > b.literal : a.key < b.key;
        });
    };
    for (auto& [prefix, list] : tables->byPrefix) order(list);
    order(tables->loose);
    return tables;
}

std::atomic<bool>& installedFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

bool isLanguage(std::string_view code) {
    return std::any_of(languages.begin(), languages.end(), [code](const Language& l) { return l.code == code; });
}

std::string languageName(std::string_view code) {
    for (const Language& l : languages)
        if (l.code == code) return std::string(l.name);
    return std::string(code);
}

std::string code() { return current().load()->code; }

namespace {

// A translation as shown: a key of one meaning that came back untranslated shows its word alone.
std::string shownText(std::string_view polish, std::string translated) {
    if (translated != polish) return translated;
    const std::size_t at = polish.find(meaningSeparator);
    if (at != std::string_view::npos) translated.resize(at);
    return translated;
}

}  // namespace

std::string t(std::string_view polish) {
    const std::shared_ptr<const Tables> tables = current().load();
    if (tables->code == "pl") return shownText(polish, std::string(polish));
    return shownText(polish, Translation(*tables).run(polish));
}

std::string t(std::string_view polish, const std::vector<std::string>& names) {
    const std::shared_ptr<const Tables> tables = current().load();
    if (tables->code == "pl") return shownText(polish, std::string(polish));
    return shownText(polish, Translation(*tables, &names).run(polish));
}

std::string shown(std::string_view key, const std::vector<Value>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const Value& value : values) texts.push_back(value.name ? value.text : t(value.text));
    return format(key, texts);
}

std::string format(std::string_view key, const std::vector<std::string>& values) {
    const auto value = [&values](std::size_t k) { return k < values.size() ? values[k] : std::string(); };
    const std::shared_ptr<const Tables> tables = current().load();
    if (tables->code != "pl") {
        if (const auto found = tables->byKey.find(key); found != tables->byKey.end()) {
            const Template* with = &found->second;
            std::optional<Template> chosen;
            if (with->plural) {
                const std::vector<std::string_view> pieces(values.begin(), values.end());
                with = &chosen.emplace(chosenForms(*with, tables->code, pieces));
            }
            std::string out;
            for (const Template::Segment& s : with->fill)
                out += s.piece < 0 ? s.text : value(static_cast<std::size_t>(s.piece));
            return out;
        }
        Recorder& r = recorder();
        if (r.on.load(std::memory_order_relaxed) && Graphemes::containsWord(key)) {
            std::lock_guard guard(r.lock);
            r.texts.emplace(key);
        }
    }
    return counted(key, values);
}

std::string quoted(std::string_view text) {
    struct Marks {
        std::string_view code, open, close;
    };
    static constexpr Marks marks[] = {
        {"pl", "„", "”"}, {"en", "“", "”"}, {"de", "„", "“"},   {"es", "«", "»"},  {"pt", "“", "”"},
        {"fr", "« ", " »"}, {"it", "«", "»"}, {"cs", "„", "“"}, {"uk", "«", "»"}, {"zh", "“", "”"},
    };
    const std::string language = code();
    for (const Marks& m : marks)
        if (m.code == language) return std::string(m.open) + std::string(text) + std::string(m.close);
    return "„" + std::string(text) + "”";
}

std::size_t load(std::string_view code, const std::optional<std::filesystem::path>& folder) {
    std::lock_guard guard(loadLock());
    auto empty = std::make_shared<Tables>();
    empty->code = std::string(code);
    // Until the file is read whole, the requested language stands with empty tables.
    current().store(empty);
    if (code == "pl") return 0;
    const std::string bytes = readTable(code, folder);
    TableReader reader;
    const auto invalidFile = [code](std::size_t) { return invalidMessage(code); };
    if (!readJson(bytes, reader, invalidFile) || !reader.valid()) invalid(code);
    std::shared_ptr<Tables> built = build(code, reader.members);
    built->folder = folder;
    current().store(std::move(built));
    return reader.members.size();
}

std::size_t load(std::string_view code) { return load(code, resourceDir()); }

std::optional<std::filesystem::path> folder() { return current().load()->folder; }

bool installed() { return installedFlag().load(); }

void markInstalled() { installedFlag().store(true); }

void recordUntranslated(bool on) {
    Recorder& r = recorder();
    std::lock_guard guard(r.lock);
    r.texts.clear();
    r.on.store(on);
}

std::vector<std::string> untranslated() {
    Recorder& r = recorder();
    std::lock_guard guard(r.lock);
    return {r.texts.begin(), r.texts.end()};
}

std::size_t cacheSize() {
    const std::shared_ptr<const Tables> tables = current().load();
    std::lock_guard guard(tables->cacheLock);
    return tables->cache.size();
}

}  // namespace qv::Loc
