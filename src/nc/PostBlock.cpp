// One G-code block as the post-processor rewrites it: words, their values and the output number text.
#include "nc/PostBlock.h"

#include <cmath>

#include "document/NcNumber.h"
#include "document/NumberText.h"

namespace qv::PostProcessor {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with an optional decimal point, optional exponent; nothing else.
bool isNumberText(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

// The value held to a machine limit; a limit that is not a positive number holds nothing.
double limited(double value, double limit) { return limit > 0 && value > limit + 1e-9 ? limit : value; }

}  // namespace

namespace {

// Appends the decimal text of scaled / 10^decimals without trailing zeros; "0" for zero.
void appendScaled(std::string& out, long long scaled, int decimals) {
    const bool negative = scaled < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(scaled) : scaled;
    char digits[32];
    int n = 0;
    int place = 0;
    bool significant = false;  // a non-zero decimal has been written (counting from the last place)
    do {
        const char d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        if (place < decimals) {
            if (d != '0' || significant) {
                digits[n++] = d;
                significant = true;
            }
            if (place == decimals - 1 && significant) digits[n++] = '.';
        } else {
            digits[n++] = d;
        }
        ++place;
    } while (magnitude > 0 || place <= decimals);
    char text[34];
    int length = 0;
    if (negative && !(n == 1 && digits[0] == '0')) text[length++] = '-';
    while (n > 0) text[length++] = digits[--n];
    out.append(text, static_cast<size_t>(length));
}

}  // namespace

namespace {

// Fast path: away from a rounding tie, rounding the product rounds the exact value the same way (the
// product's error is below 1.2e-4 for magnitudes under 1e12). The text is then that integer over the
// unit, and it reads as the integer divided by the unit, both exact doubles, which the division rounds
// like the reading does.
bool roundedOutput(double value, double unit, long long& n) {
    const double scaled = value * unit;
    if (!(std::fabs(scaled) < 1e12)) return false;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    if (!(std::fabs(fraction - 0.5) > 1e-3)) return false;
    n = static_cast<long long>(fraction < 0.5 ? below : below + 1);
    return true;
}

std::string slowOutput(double value, int decimals) {
    std::string s = formatFixed(value, decimals);
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

std::optional<double> appendOutput(std::string& out, double value, bool inches) {
    const int decimals = inches ? 4 : 3;
    const double unit = inches ? 1e4 : 1e3;
    long long n = 0;
    if (roundedOutput(value, unit, n)) {
        appendScaled(out, n, decimals);
        return static_cast<double>(n) / unit;
    }
    const std::string s = slowOutput(value, decimals);
    out += s;
    return parseDouble(s);
}

std::optional<double> outputValue(double value, bool inches) {
    const double unit = inches ? 1e4 : 1e3;
    long long n = 0;
    if (roundedOutput(value, unit, n)) return static_cast<double>(n) / unit;
    return parseDouble(slowOutput(value, inches ? 4 : 3));
}

std::string formatOutput(double value, bool inches) {
    std::string s;
    appendOutput(s, value, inches);
    return s;
}

std::string dwellText(double seconds, bool milliseconds) {
    return ncNumber(milliseconds ? std::round(seconds * 1000) : seconds);
}

const BlockWord* Block::find(char letter) const {
    for (size_t i = 0; i < count; ++i)
        if (words[i].letter == letter && words[i].value) return &words[i];
    return nullptr;
}

std::optional<double> Block::written(char letter) const {
    const BlockWord* w = find(letter);
    if (!w) return std::nullopt;
    return w->written;
}

void convertBlock(std::string_view line, const MachineProfile& profile, Notes& notes, Block& block) {
    block.count = 0;
    const bool inches = profile.inches;
    size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        if (block.count == block.words.size()) block.words.emplace_back();
        BlockWord& w = block.words[block.count];
        const bool firstIsDwell = block.count > 0 && block.words[0].text == "G4";
        ++block.count;
        w.input = line.substr(pos, end - pos);
        w.letter = w.input[0];
        w.value.reset();
        pos = end;

        std::string_view rest = w.input.substr(1);
        if (w.letter != '(' && isNumberText(rest)) w.value = parseDouble(rest);
        if (!w.value) {
            w.text.assign(w.input);
            continue;
        }
        const double v = *w.value;
        // A word copied as it came reads as the value it was read with.
        w.written = v;
        switch (w.letter) {
            case 'X': case 'Y': case 'Z': case 'I': case 'J': case 'R':
                w.text.assign(1, w.letter);
                w.written = appendOutput(w.text, inches ? v / kMmPerInch : v, inches);
                break;
            case 'F': {
                const double feed = limited(v, profile.maxFeed);
                if (feed != v)
                    notes.insert("Posuw F" + ncNumber(v) + " przekracza maksimum maszyny " + ncNumber(feed) +
                                 " mm/min — ograniczono.");
                w.text.assign(1, 'F');
                w.written = appendOutput(w.text, inches ? feed / kMmPerInch : feed, inches);
                break;
            }
            case 'S': {
                const double speed = limited(v, profile.maxRPM);
                if (speed != v)
                    notes.insert("Obroty S" + ncNumber(v) + " przekraczają maksimum maszyny " + ncNumber(speed) +
                                 " — ograniczono.");
                w.text = "S" + ncNumber(speed);
                w.written = parseDouble(std::string_view(w.text).substr(1));
                break;
            }
            case 'P':
                if (firstIsDwell) {
                    w.text = "P" + dwellText(v, profile.dwellMs);
                    w.written = parseDouble(std::string_view(w.text).substr(1));
                } else {
                    w.text.assign(w.input);
                }
                break;
            default: w.text.assign(w.input); break;
        }
    }
}

void appendBlock(std::string& out, const Block& block) {
    for (size_t i = 0; i < block.count; ++i) {
        if (i > 0) out += ' ';
        out += block.words[i].text;
    }
}

std::string joinBlock(const Block& block) {
    size_t size = 0;
    for (size_t i = 0; i < block.count; ++i) size += block.words[i].text.size() + 1;
    std::string out;
    out.reserve(size);
    appendBlock(out, block);
    return out;
}

}  // namespace qv::PostProcessor
