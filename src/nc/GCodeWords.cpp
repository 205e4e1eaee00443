// G-code as a controller reads it: the words of one line, and the modes its G words set line to line.
#include "nc/GCodeWords.h"

#include "document/NumberText.h"
#include "document/Utf8.h"
#include "nc/PostBlock.h"

namespace qv::GCode {

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: digits with at most one point, or a point and digits (the sign already taken off).
bool isPlainDecimal(std::string_view digits) {
    size_t points = 0, count = 0;
    for (const char c : digits) {
        if (c == '.') ++points;
        else if (isDecimalDigit(c)) ++count;
        else return false;
    }
    return points <= 1 && count > 0;
}

// Walks the words of a line: word(letter, value, text) for each, stray(at) for each character outside
// words, comments and blanks (where its whole UTF-8 sequence starts), comment(open, from, to) for a comment
// left open (open true, to the line's end) or one that holds a "(" (to its ")").
template <typename OnWord, typename OnStray, typename OnComment>
void scan(std::string_view line, OnWord word, OnStray stray, OnComment comment) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';') break;
        if (c == '(') {
            const size_t close = line.find(')', i);
            if (close == std::string_view::npos) {
                comment(true, i, line.size());
                break;
            }
            if (line.substr(i + 1, close - i - 1).find('(') != std::string_view::npos) comment(false, i, close + 1);
            i = close + 1;
            continue;
        }
        const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (letter < 'A' || letter > 'Z') {
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            stray(i);
            i += characterAt(line, i).size();
            continue;
        }
        size_t j = i + 1;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
        const size_t numberStart = j;
        if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
        const size_t digitsStart = j;
        while (j < line.size() && (isDecimalDigit(line[j]) || line[j] == '.' || line[j] == ',')) ++j;
        const size_t digitsEnd = j;
        bool exponent = false;
        if (j > digitsStart && j < line.size() && (line[j] == 'E' || line[j] == 'e')) {
            size_t k = j + 1;
            if (k < line.size() && (line[k] == '-' || line[k] == '+')) ++k;
            if (k < line.size() && isDecimalDigit(line[k])) {
                while (k < line.size() && isDecimalDigit(line[k])) ++k;
                exponent = true;
                j = k;
            }
        }
        if (j == numberStart) {  // nothing but the letter: the next character starts afresh
            word(letter, std::optional<double>(), line.substr(i, 1));
            ++i;
            continue;
        }
        const std::string_view digits = line.substr(digitsStart, digitsEnd - digitsStart);
        std::optional<double> value;
        if (!exponent && isPlainDecimal(digits)) value = parseDouble(line.substr(numberStart, digitsEnd - numberStart));
        word(letter, value, line.substr(i, j - i));
        i = j;
    }
}

}  // namespace

void words(std::string_view line, std::vector<Word>& out, std::optional<std::string_view>* stray,
           std::optional<CommentFault>* comment, std::vector<size_t>* strays) {
    out.clear();
    if (strays) strays->clear();
    std::optional<size_t> first;
    std::optional<CommentFault> fault;
    scan(
        line, [&out](char letter, std::optional<double> value, std::string_view text) { out.push_back({letter, value, text}); },
        [&first, strays](size_t at) {
            first = first.value_or(at);
            if (strays) strays->push_back(at);
        },
        [&fault, line](bool open, size_t from, size_t to) {
            if (!fault) fault = CommentFault{open, line.substr(from, to - from)};
        });
    if (stray) *stray = first ? std::optional<std::string_view>(characterAt(line, *first)) : std::nullopt;
    if (comment) *comment = fault;
}

bool Modes::apply(double g) {
    if (g == 0 || g == 1 || g == 2 || g == 3) {
        motion = static_cast<int>(g);
    } else if (g == 20) {
        unit = PostProcessor::kMmPerInch;
    } else if (g == 21) {
        unit = 1;
    } else if (g == 90) {
        incremental = false;
    } else if (g == 91) {
        incremental = true;
    } else if (g == 90.1) {
        absoluteCentres = true;
    } else if (g == 91.1) {
        absoluteCentres = false;
    } else if (g == 17 || g == 18 || g == 19 || g == 17.1 || g == 18.1 || g == 19.1) {
        plane = g;
    } else {
        return false;
    }
    return true;
}

bool lonePercent(std::string_view line) {
    size_t percents = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ';') break;
        if (c == '(') {
            const size_t close = line.find(')', i);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '%') {
            ++percents;
        } else if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return percents == 1;
}

bool ProgramEnd::before(std::string_view line, const std::vector<Word>& found) {
    if (ended_) return true;
    if (line.find_first_not_of(" \t") == std::string_view::npos) return false;  // a blank line starts nothing
    const bool first = !started_;
    started_ = true;
    if (found.empty() && lonePercent(line)) {
        ended_ = !first;
        return ended_;
    }
    for (const Word& word : found)
        if (word.letter == 'M' && word.value && (*word.value == 2 || *word.value == 30)) ended_ = true;
    return false;
}

}  // namespace qv::GCode
