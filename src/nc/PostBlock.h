// One G-code block as the post-processor rewrites it: words, their values and the output number text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nc/PostProcessor.h"

namespace qv::PostProcessor {

inline constexpr double kMmPerInch = 25.4;

// Output number text: 3 decimals (4 in inches), trailing zeros and point removed, "-0" written "0".
std::string formatOutput(double value, bool inches);
// The same text appended to out; returns the value the text reads as.
std::optional<double> appendOutput(std::string& out, double value, bool inches);
// The value the output number text of value reads as.
std::optional<double> outputValue(double value, bool inches);

// Dwell text in the profile's unit: seconds, or whole milliseconds rounded half away from zero.
std::string dwellText(double seconds, bool milliseconds);

// One word of a block. letter is its first byte; input is the word as read; value its number when the
// rest of the word reads as one (never for comments); text the word as written; written the number that
// text reads as after its letter (kept whenever value is).
struct BlockWord {
    char letter = 0;
    std::string_view input;
    std::optional<double> value;
    std::string text;
    std::optional<double> written;
};

// The words of one line in order; reused across lines to keep their buffers.
struct Block {
    std::vector<BlockWord> words;
    size_t count = 0;  // words in use

    const BlockWord* find(char letter) const;
    // The written value of a word: the number its text reads as.
    std::optional<double> written(char letter) const;
};

// Splits the line at spaces and rewrites its words for the profile: lengths formatted (and divided into
// inches), F and S clamped to the machine's limits with a note, G4 dwell times in the profile's unit.
// The block keeps views into line.
void convertBlock(std::string_view line, const MachineProfile& profile, Notes& notes, Block& block);

// The words joined by single spaces.
std::string joinBlock(const Block& block);
// The same appended to out.
void appendBlock(std::string& out, const Block& block);

}  // namespace qv::PostProcessor
