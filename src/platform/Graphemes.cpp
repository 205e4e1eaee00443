// User-perceived characters and letter classes through ICU: character boundaries by its break iterator,
// letters by the Unicode general category.
#include "platform/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/CAMError.h"

namespace qv::Graphemes {

namespace {

// One character break iterator per thread: an iterator is not safe to share, and making one is costly.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        QV_ASSERT(U_SUCCESS(status) && made);
        return made;
    }();
    return *iterator;
}

// Walks the character boundaries of the text: visit(byteOffset) for each boundary after the start until
// it returns false or the text ends. An ASCII character other than a carriage return that an ASCII
// character (or the end) follows is a character of its own; from the first other case on, ICU decides.
template <class Visit>
void boundaries(std::string_view text, Visit visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && c != '\r' && (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            ++i;
            if (!visit(i)) return;
            continue;
        }
        break;
    }
    if (i == text.size()) return;
    // Break positions are 32-bit: a rest beyond 2 GB is not walked.
    const std::string_view rest = text.substr(i, std::min<std::size_t>(text.size() - i, INT32_MAX));
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, rest.data(), static_cast<int64_t>(rest.size()), &status);
    QV_ASSERT(U_SUCCESS(status));
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(&ut, status);
    QV_ASSERT(U_SUCCESS(status));
    for (int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next())
        if (!visit(i + static_cast<std::size_t>(at))) break;
    // Leave the iterator on an empty text, so it keeps no reference into this one.
    UText empty = UTEXT_INITIALIZER;
    utext_openUTF8(&empty, "", 0, &status);
    iterator.setText(&empty, status);
    utext_close(&empty);
    utext_close(&ut);
}

}  // namespace

std::size_t count(std::string_view text, std::size_t limit) {
    std::size_t n = 0;
    if (limit == 0) return 0;
    boundaries(text, [&](std::size_t) { return ++n < limit; });
    return n;
}

std::size_t prefixBytes(std::string_view text, std::size_t n) {
    if (n == 0) return 0;
    std::size_t seen = 0, end = std::string_view::npos;
    boundaries(text, [&](std::size_t at) {
        if (++seen < n) return true;
        end = at;
        return false;
    });
    return end;
}

bool isLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)) != 0; }

std::size_t lastLetter(std::string_view text) {
    // Backwards, because the texts that reach this often end in words while starting with numbers.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int64_t i = static_cast<int64_t>(text.size());
    while (i > 0) {
        const unsigned char last = bytes[i - 1];
        if (last < 0x80) {
            --i;
            if ((last | 0x20) >= 'a' && (last | 0x20) <= 'z') return static_cast<std::size_t>(i);
            continue;
        }
        // A multi-byte sequence: at most four bytes back to its lead byte.
        const int64_t span = std::min<int64_t>(i, 4);
        const uint8_t* window = bytes + (i - span);
        int32_t local = static_cast<int32_t>(span);
        UChar32 c = 0;
        U8_PREV(window, 0, local, c);
        i -= span - local;
        if (c >= 0 && u_isalpha(c)) return static_cast<std::size_t>(i);
    }
    return std::string_view::npos;
}

bool containsWord(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    bool previous = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool letter = c >= 0 && u_isalpha(c);
        if (letter && previous) return true;
        previous = letter;
    }
    return false;
}

}  // namespace qv::Graphemes
