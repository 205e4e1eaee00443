// Counted texts: parsing and choosing plural blocks, with the languages' plural rules from ICU.
#include "platform/LocPlural.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

namespace qv::Loc {

namespace {

// Finds plural blocks such as "{%@ plik|%@ pliki|%@ plików}" in a text and puts in their place the
// form that fits a count. pluralBlocks does the parsing and ties each block to a value, pluralForm
// turns a count into a form index, and resolvePlurals joins the two; counted then fills the
// placeholders that are left. The forms of a block are matched to a language's categories by
// position, in the order of this array, so changing the order would change which form existing
// texts show. The rules are built on first use of a language and shared by all threads behind a
// lock.
constexpr std::array<std::string_view, 6> kPluralCategoryOrder{"zero", "one", "two", "few", "many", "other"};

// One language's rules and categories, made once per language and never freed (ten languages at most
// are asked for; an unknown code falls back to ICU's root rules).
struct PluralRulesEntry {
    std::unique_ptr<icu::PluralRules> rules;
    std::vector<std::string> categories;
};

// The returned reference outlives the lock: entries sit behind unique_ptr, are not changed once
// stored and are never erased. The lock therefore covers only the lookup and the building of an
// entry.
const PluralRulesEntry& pluralRulesFor(std::string_view code) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<PluralRulesEntry>, std::less<>> made;
    std::lock_guard guard(lock);
    if (const auto found = made.find(code); found != made.end()) return *found->second;
    auto entry = std::make_unique<PluralRulesEntry>();
    UErrorCode status = U_ZERO_ERROR;
    entry->rules.reset(icu::PluralRules::forLocale(icu::Locale(std::string(code).c_str()), status));
    // Without rules the entry is still stored, with "other" as its single category, so pluralForm
    // answers 0 for that language.
    if (U_FAILURE(status)) entry->rules.reset();
    std::vector<std::string> keywords;
    if (entry->rules) {
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> list(entry->rules->getKeywords(status));
        if (U_SUCCESS(status) && list)
            while (const char* keyword = list->next(nullptr, status)) {
                if (U_FAILURE(status)) break;
                keywords.emplace_back(keyword);
            }
    }
    // ICU's own keyword order is not relied on; walking the fixed order gives Polish one, few,
    // many, other, and English one, other.
    for (std::string_view category : kPluralCategoryOrder)
        if (std::find(keywords.begin(), keywords.end(), category) != keywords.end()) entry->categories.emplace_back(category);
    if (entry->categories.empty()) entry->categories = {"other"};
    return *made.emplace(std::string(code), std::move(entry)).first->second;
}

// The number without the spaces between digit groups and with a decimal point; none for a text that is
// no number.
std::optional<std::string> countDigits(std::string_view text) {
    // "1 234,5" becomes "1234.5". A comma or point is taken as the decimal sign, so "1.234" is a
    // little over one and "1.234.567" is refused at its second point. Spaces and separators count
    // only after a digit, which refuses ".5" and "- 5".
    std::string out;
    bool digit = false, point = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            out += c;
            digit = true;
            ++i;
        } else if (c == '-' && out.empty() && i == 0) {
            out += c;
            ++i;
        } else if ((c == ',' || c == '.') && digit && !point) {
            out += '.';
            point = true;
            ++i;
        } else if (c == ' ' && digit) {
            ++i;
        } else if (text.substr(i).starts_with("\xC2\xA0") && digit) {
            i += 2;  // no-break space
        } else if (text.substr(i).starts_with("\xE2\x80\xAF") && digit) {
            i += 3;  // narrow no-break space
        } else {
            return std::nullopt;
        }
    }
    // With a digit seen, out cannot be empty, so back() is valid; a number ending in its
    // separator, such as "5,", is refused.
    if (!digit || out.back() == '.') return std::nullopt;
    return out;
}

// The placeholder at i: its length and its position number (0 for a plain "%@"); none when there is none.
struct PluralHolder {
    std::size_t length = 0;
    std::size_t number = 0;
};

// i must lie inside the text. For "%2$@" at 0 the digits end at j = 2, giving length 4 and number
// 2. Positions count from 1, so "%0$@" is refused and 0 stays free to mark a plain "%@". The bound
// on number ends the digits before it can overflow.
std::optional<PluralHolder> pluralPlaceholderAt(std::string_view text, std::size_t i) {
    if (text[i] != '%' || i + 1 >= text.size()) return std::nullopt;
    if (text[i + 1] == '@') return PluralHolder{2, 0};
    std::size_t j = i + 1, number = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && number < 1000) number = number * 10 + static_cast<std::size_t>(text[j++] - '0');
    if (j == i + 1 || number == 0 || j + 1 >= text.size() || text[j] != '$' || text[j + 1] != '@') return std::nullopt;
    return PluralHolder{j + 2 - i, number};
}

// The one placeholder of a form; none when it holds none or several.
std::optional<PluralHolder> onlyPluralPlaceholder(std::string_view form) {
    std::optional<PluralHolder> found;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (const std::optional<PluralHolder> h = pluralPlaceholderAt(form, i)) {
            if (found) return std::nullopt;
            found = h;
            // One less than the length, because the loop adds the last step itself.
            i += h->length - 1;
        }
    return found;
}

}  // namespace

std::vector<std::string> pluralCategories(std::string_view code) { return pluralRulesFor(code).categories; }

bool isCount(std::string_view text) { return countDigits(text).has_value(); }

std::size_t pluralForm(std::string_view code, std::string_view number) {
    const PluralRulesEntry& rules = pluralRulesFor(code);
    // The fallback for texts that are no number, for missing rules and for keywords outside the
    // list.
    const auto other = [&rules] {
        const auto at = std::find(rules.categories.begin(), rules.categories.end(), "other");
        return static_cast<std::size_t>(at == rules.categories.end() ? rules.categories.size() - 1 : at - rules.categories.begin());
    };
    const std::optional<std::string> plain = countDigits(number);
    if (!plain || !rules.rules) return other();
    double value = 0;
    // from_chars ignores the C locale and accepts only a point, which is why countDigits rewrites
    // the comma. A value out of range for a double also ends in the fallback.
    const auto [end, error] = std::from_chars(plain->data(), plain->data() + plain->size(), value);
    if (error != std::errc() || end != plain->data() + plain->size()) return other();
    std::string keyword;
    // For Polish, 1 selects "one" (index 0), 22 "few" (1), 5 "many" (2) and 1.5 "other" (3).
    rules.rules->select(value).toUTF8String(keyword);
    const auto at = std::find(rules.categories.begin(), rules.categories.end(), keyword);
    return at == rules.categories.end() ? other() : static_cast<std::size_t>(at - rules.categories.begin());
}

std::vector<PluralBlock> pluralBlocks(std::string_view text) {
    std::vector<PluralBlock> blocks;
    // Counts the values used up so far by plain "%@" placeholders, in and outside blocks, so that
    // a plain block knows which value is its own.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::optional<PluralHolder> h = pluralPlaceholderAt(text, i)) {
            if (h->number == 0) ++plain;
            i += h->length;
            continue;
        }
        if (text[i] != '{') {
            ++i;
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        const std::size_t open = text.find('{', i + 1);
        // A brace that is never closed, or that has another opening brace before its close, is
        // ordinary text; the scan goes on one character later and can still find the inner block.
        if (close == std::string_view::npos || (open != std::string_view::npos && open < close)) {
            ++i;
            continue;
        }
        PluralBlock block;
        block.begin = i;
        block.size = close + 1 - i;
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        for (std::size_t from = 0;;) {
            const std::size_t bar = inside.find('|', from);
            block.forms.push_back(inside.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
            if (bar == std::string_view::npos) break;
            from = bar + 1;
        }
        std::optional<std::size_t> number;
        bool valid = true;
        for (std::string_view form : block.forms) {
            const std::optional<PluralHolder> h = onlyPluralPlaceholder(form);
            // Every form needs exactly one placeholder and all must name the same value; "{%@
            // plik|pliki}" is thus left as ordinary text.
            if (!h || (number && *number != h->number)) {
                valid = false;
                break;
            }
            number = h->number;
        }
        if (!valid) {
            ++i;
            continue;
        }
        // A plain block uses up one value however many forms it has: in "%@: {%@ plik|%@ pliki}"
        // the block gets piece 1 and plain becomes 2. A numbered one, "%2$@", also gives piece 1
        // but leaves plain alone.
        block.piece = *number == 0 ? plain++ : *number - 1;
        blocks.push_back(std::move(block));
        // Jumping past the whole block keeps the placeholders in its forms from being counted
        // again.
        i = close + 1;
    }
    return blocks;
}

std::string resolvePlurals(std::string_view text, std::string_view code,
                           const std::function<std::string_view(std::size_t)>& value) {
    std::string out;
    std::size_t at = 0;
    for (const PluralBlock& block : pluralBlocks(text)) {
        out += text.substr(at, block.begin - at);
        // A block with fewer forms than the language has categories uses its last one: Polish 1.5
        // has index 3, which becomes 2 with three forms. The chosen form keeps its placeholder for
        // the caller to fill.
        const std::size_t form = std::min(pluralForm(code, value(block.piece)), block.forms.size() - 1);
        out += block.forms[form];
        at = block.begin + block.size;
    }
    out += text.substr(at);
    return out;
}

// Needs neither a language nor a count; text outside the blocks and the placeholders stay as they
// are.
std::string firstForms(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    for (const PluralBlock& block : pluralBlocks(text)) {
        out += text.substr(at, block.begin - at);
        out += block.forms.front();
        at = block.begin + block.size;
    }
    out += text.substr(at);
    return out;
}

std::vector<std::string> pluralExpansions(std::string_view key) {
    const std::vector<PluralBlock> blocks = pluralBlocks(key);
    // Starts with one empty text, since each block multiplies the list; a key without blocks comes
    // back as its only expansion. Blocks of three and two forms give up to six texts, fewer when
    // some turn out equal.
    std::vector<std::string> texts{""};
    std::size_t at = 0;
    for (const PluralBlock& block : blocks) {
        std::vector<std::string> longer;
        for (const std::string& head : texts)
            for (std::string_view form : block.forms) {
                std::string text = head + std::string(key.substr(at, block.begin - at)) + std::string(form);
                if (std::find(longer.begin(), longer.end(), text) == longer.end()) longer.push_back(std::move(text));
            }
        texts = std::move(longer);
        at = block.begin + block.size;
    }
    for (std::string& text : texts) text += key.substr(at);
    return texts;
}

std::string counted(std::string_view key, const std::vector<Value>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const Value& value : values) texts.push_back(value.text);
    return counted(key, texts);
}

std::string counted(std::string_view key, const std::vector<std::string>& values) {
    // A missing value reads as empty, which is no number, so its block takes the "other" form and
    // its placeholder vanishes.
    const auto value = [&values](std::size_t k) { return k < values.size() ? std::string_view(values[k]) : std::string_view(); };
    // The key is Polish text, so Polish rules apply: "{%@ plik|%@ pliki|%@ plików}" with "5"
    // becomes "%@ plików" here and "5 plików" below. Each block leaves one placeholder, which
    // keeps k in step with the values.
    const std::string text = resolvePlurals(key, "pl", value);
    std::string out;
    std::size_t begin = 0, k = 0;
    for (std::size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", begin)) {
        out += text.substr(begin, at - begin);
        out += value(k++);
        // The search goes on in text, not in out, so a "%@" inside a value is not filled again.
        begin = at + 2;
    }
    out += text.substr(begin);
    return out;
}

}  // namespace qv::Loc
