// The key=value field coding of every root-comment marker and the FNV-1a 64 checksum.
#include "document/Model3DMarker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "document/NumberText.h"
#include "document/Utf8.h"

namespace qv::Model3DMarker {

namespace {

// Codes and decodes the key=value bodies of marker comments, hashes bytes, and builds the refusal
// texts for records that cannot be used. A body goes through fields(), which splits it and decodes
// the values, and then into FieldNumbers, which notes repeated keys and any required keys that are
// absent before values are read. Its reading methods look up the decoded text and append failures
// to one shared list, so the order of calls decides which refusal firstRefusal() returns.
// FieldNumbers holds a reference to the decoded fields, which must outlive it.
bool isAsciiAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Percent-decoded text; empty for a malformed escape or bytes that are not UTF-8.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text, so a cut-off escape such as "%4" at the end counts
        // as malformed and empties the whole value.
        int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return {};
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // UTF-8 is checked only once everything is decoded, because one character can span several
    // escapes: "%C3%B3" is the single letter "ó".
    return isValidUtf8(out) ? out : std::string();
}

constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kPrime = 1099511628211ull;

}  // namespace

std::string esc(std::string_view value) {
    if (!isValidUtf8(value)) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed, and the
        // shift below would index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Splits on ";" and then on the first "=" of each piece, so a further "=" stays in the value.
// esc() escapes both characters in values, which is why splitting before decoding cannot cut a
// value apart.
Fields fields(std::string_view body) {
    Fields result;
    size_t start = 0;
    // The comparison includes the end so that an empty last piece is handled like the others; the
    // loop still ends, because start then becomes size + 1.
    while (start <= body.size()) {
        size_t end = body.find(';', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view piece = body.substr(start, end - start);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string key(piece.substr(0, eq));
            // The lookup must come before the assignment below, which creates the key.
            // "a=1;a=2;a=3" lists "a" once and leaves the value 3.
            if (result.contains(key) && std::find(result.repeated.begin(), result.repeated.end(), key) == result.repeated.end())
                result.repeated.push_back(key);
            result[std::move(key)] = unescape(piece.substr(eq + 1));
        }
        start = end + 1;
    }
    return result;
}

bool commentSafe(std::string_view text) {
    return text.find("--") == std::string_view::npos && !text.ends_with('-');
}

std::uint64_t fnv(std::string_view bytes) {
    std::uint64_t h = kOffsetBasis;
    for (char c : bytes) {
        // The cast keeps a byte from 0x80 up from being sign-extended, which would flip the upper
        // 56 bits of the hash on platforms with signed char. The multiplication wraps modulo 2^64,
        // as the algorithm expects.
        h ^= static_cast<unsigned char>(c);
        h *= kPrime;
    }
    return h;
}

// Hands the same bytes to the text overload, so equal bytes give equal checksums through either
// one.
std::uint64_t fnv(std::span<const std::uint8_t> bytes) {
    return fnv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string repeatedKeyMessage(std::string_view marker, std::string_view key) {
    if (marker.ends_with(' ')) marker.remove_suffix(1);
    return "Zapis " + std::string(marker) + ": pole " + std::string(key) +
           " występuje więcej niż raz. Popraw lub usuń ten zapis w pliku projektu.";
}

std::string repeatedRecordMessage(std::string_view key, std::string_view value) {
    return "Więcej niż jeden zapis z " + std::string(key) + "=" + std::string(value) +
           ". Popraw lub usuń zbędny zapis w pliku projektu.";
}

namespace {

std::string_view markerName(std::string_view marker) {
    if (marker.ends_with(' ')) marker.remove_suffix(1);
    return marker;
}

}  // namespace

std::string recordRefusal(std::string_view marker, std::string_view reason) {
    const std::string name(markerName(marker));
    // Messages such as repeatedKeyMessage already open this way and pass through here again from
    // refuse(); returning them unchanged avoids a doubled opening and closing advice.
    if (reason.starts_with("Zapis " + name + ":")) return std::string(reason);
    return "Zapis " + name + ": " + std::string(reason) + " Popraw lub usuń ten zapis w pliku projektu.";
}

std::string fieldRefusal(std::string_view marker, std::string_view key, std::string_view stored, std::string_view reason) {
    if (stored.empty()) return recordRefusal(marker, "pole " + std::string(key) + " — " + std::string(reason));
    return recordRefusal(marker, "pole " + std::string(key) + " ma wartość „" + std::string(stored) + "” — " + std::string(reason));
}

std::string missingKeyMessage(std::string_view marker, std::string_view key) {
    if (marker.ends_with(' ')) marker.remove_suffix(1);
    return "Zapis " + std::string(marker) + ": brak pola " + std::string(key) +
           ". Popraw lub usuń ten zapis w pliku projektu.";
}

std::string missingReferenceMessage(std::string_view marker, std::string_view key, std::string_view id) {
    if (marker.ends_with(' ')) marker.remove_suffix(1);
    return "Zapis " + std::string(marker) + ": pole " + std::string(key) + " wymienia #" + std::string(id) +
           ", którego nie ma w projekcie. Popraw lub usuń ten zapis w pliku projektu.";
}

std::string repeatedReferenceMessage(std::string_view marker, std::string_view key, std::string_view id) {
    if (marker.ends_with(' ')) marker.remove_suffix(1);
    return "Zapis " + std::string(marker) + ": pole " + std::string(key) + " wymienia #" + std::string(id) +
           " więcej niż raz. Popraw lub usuń ten zapis w pliku projektu.";
}

std::string repeatedReference(std::string_view marker, std::string_view key, std::span<const std::string> ids) {
    // The set holds views into ids rather than copies, which works because the list outlives this
    // call.
    std::set<std::string_view> seen;
    for (const std::string& id : ids)
        if (!seen.insert(id).second) return repeatedReferenceMessage(marker, key, id);
    return {};
}

FieldNumbers::FieldNumbers(const Fields& fields, std::string_view marker) : fields_(fields), marker_(markerName(marker)) {
    for (const std::string& key : fields.repeated) refuse(key, repeatedKeyMessage(marker, key));
}

// Delegating first puts the repeated keys ahead of the missing ones in the list of refusals.
FieldNumbers::FieldNumbers(const Fields& fields, std::string_view marker, std::span<const std::string> required)
    : FieldNumbers(fields, marker) {
    require(marker, required);
}

void FieldNumbers::require(std::string_view marker, std::span<const std::string> keys) {
    // The insert runs only for an absent key and fails when that key was noted before, so asking
    // for it twice adds one refusal. Call this before reading the fields: number() and whole()
    // consult missing_ to choose between an invalid value and the caller's default.
    for (const std::string& key : keys)
        if (!fields_.contains(key) && missing_.insert(key).second) refuse(key, missingKeyMessage(marker, key));
}

// Gives a pointer into the decoded fields, null when the key is absent, so an absent key stays
// distinct from an empty value.
const std::string* FieldNumbers::text(const std::string& key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &it->second;
}

void FieldNumbers::refuse(const std::string& key) {
    const std::string* raw = text(key);
    refuse(key, badNumberMessage(key, raw ? *raw : std::string()));
}

void FieldNumbers::refuse(const std::string& key, std::string message) {
    unread_.push_back({key, recordRefusal(marker_, message)});
}

void FieldNumbers::number(const std::string& key, double& field) {
    const std::string* raw = text(key);
    if (!raw) {
        // The refusal was already noted by require(), so only the value is invalidated here.
        if (missing(key)) field = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    if (const std::optional<double> value = storedNumber(*raw)) {
        field = *value;
        return;
    }
    field = std::numeric_limits<double>::quiet_NaN();
    refuse(key);
}

void FieldNumbers::flag(const std::string& key, bool& field) {
    const std::string* raw = text(key);
    if (!raw) return;
    if (*raw == "1" || *raw == "0")
        field = *raw == "1";
    else
        refuse(key, "Nieprawidłowe pole logiczne " + key + ".");
}

void FieldNumbers::whole(const std::string& key, std::int64_t& field) {
    const std::string* raw = text(key);
    if (!raw) {
        if (missing(key)) field = -1;
        return;
    }
    // The integer reading comes first because a double cannot hold every integer beyond 2^53
    // exactly. Only text that fails it is tried as a stored number: "3.0" gives 3, while "3.5"
    // differs from its floor and ends as -1 with a refusal.
    if (const std::optional<long long> value = parseInteger(*raw)) {
        field = static_cast<std::int64_t>(*value);
        return;
    }
    if (const std::optional<double> value = storedNumber(*raw); value && std::floor(*value) == *value) {
        field = static_cast<std::int64_t>(*value);
        return;
    }
    field = -1;
    refuse(key);
}

void FieldNumbers::choice(const std::string& key, std::span<const std::string_view> choices, std::string& field) {
    const std::string* raw = text(key);
    if (!raw) return;
    std::string allowed;
    for (const std::string_view choice : choices) {
        if (*raw == choice) {
            field = *raw;
            return;
        }
        // The list grows while the choices are compared, so it is complete exactly when none
        // matched and the refusal needs it.
        allowed += (allowed.empty() ? "" : ", ") + std::string(choice);
    }
    refuse(key, "Nieprawidłowy wybór " + key + ": „" + *raw + "” (dozwolone: " + allowed + ").");
}

std::optional<std::int64_t> FieldNumbers::recordID(const std::string& key) {
    const std::string* raw = text(key);
    // There is no second attempt as a stored number here, unlike in whole(), so an id has to be
    // written as a plain integer.
    const std::optional<long long> value = raw ? parseInteger(*raw) : std::nullopt;
    if (value && *value >= 1) return static_cast<std::int64_t>(*value);
    // A required key that is absent already has its refusal; an absent key that was not required
    // is refused here with an empty text.
    if (!missing(key)) refuse(key, badRecordIDMessage(marker_, key, raw ? *raw : std::string()));
    return std::nullopt;
}

std::string badRecordIDMessage(std::string_view marker, std::string_view key, std::string_view text) {
    return recordRefusal(marker, "Nieprawidłowy numer " + std::string(key) + ": „" + std::string(text) +
                                     "” (musi być liczbą całkowitą od 1).");
}

}  // namespace qv::Model3DMarker
