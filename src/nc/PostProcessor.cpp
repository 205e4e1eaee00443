// Conversion of an internal program into the G-code of the user's controller.
#include "nc/PostProcessor.h"

#include <optional>

#include "cam/NCBody.h"
#include "document/NumberText.h"
#include "document/TextLines.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "nc/PostArcGuard.h"
#include "nc/PostBlock.h"
#include "platform/LargeBuffer.h"
#include "platform/Version.h"

namespace qv::PostProcessor {

namespace {

// Spaces, tabs and the other Unicode space separators; never line ends.
bool isHorizontalSpace(char32_t cp) {
    return cp == '\t' || cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Horizontal space trimmed at both ends; a view into text, so a temporary string is refused.
std::string_view trimHorizontal(std::string&& text) = delete;
std::string_view trimHorizontal(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        auto [cp, len] = decodeUtf8(text, start);
        if (len == 0 || !isHorizontalSpace(cp)) break;
        start += len;
    }
    size_t end = text.size();
    while (end > start) {
        size_t cpStart = end - 1;
        while (cpStart > start && (static_cast<unsigned char>(text[cpStart]) & 0xC0) == 0x80) --cpStart;
        auto [cp, len] = decodeUtf8(text, cpStart);
        if (len == 0 || cpStart + len != end || !isHorizontalSpace(cp)) break;
        end = cpStart;
    }
    return text.substr(start, end - start);
}

// A spindle start for the spin-up pause.
bool startsSpindle(std::string_view line) {
    return line.starts_with("S") &&
           (contains(line, " M3") || contains(line, " M4") || line.ends_with("M3") || line.ends_with("M4"));
}

// A spindle start as copied into the later files of a program split per tool.
bool isSpindleLine(std::string_view line) {
    return line.starts_with("S") && (contains(line, "M3") || contains(line, "M4"));
}

struct Segment {
    std::string body;                  // lines, each ending in a line feed
    bool empty = true;
    bool hasSpindleLine = false;
    std::optional<long long> tool;
    std::optional<std::string> firstSpindleLine;
};

std::vector<std::string> splitTemplate(std::string_view templ) {
    std::vector<std::string> lines;
    for (auto line : splitLines(templ))
        if (!line.empty()) lines.emplace_back(line);
    return lines;
}

// The tool changes the output makes: the profile's, or manual ones (M0) where the controller has no M6.
ToolChangeMode toolChangeMode(const MachineProfile& profile, Notes& notes) {
    if (profile.toolChange == ToolChangeMode::m6 && !profile.controller.supportsM6()) {
        notes.insert(std::string(profile.controller.title()) + " nie obsługuje M6 — zmiana narzędzia ręczna (M0).");
        return ToolChangeMode::manualM0;
    }
    return profile.toolChange;
}

// What every file opens with: the banner, the warning and the header.
std::string openingText(const MachineProfile& profile, const std::vector<std::string>& headerLines) {
    const std::string banner = "(" + std::string(programBanner) + " - " + std::string(profile.controller.title()) + " - " +
                               (profile.inches ? "cale" : "mm") + " - " + AdvancedCAM::comment(profile.name) + ")";
    const std::string warning = "(Sprawdz zero, narzedzie i symulacje przed uruchomieniem)";
    std::string opening = banner + "\n" + warning + "\n";
    for (const auto& l : headerLines) opening += l + "\n";
    return opening;
}

// A line of the internal program's own frame (its header, end and banner), which the controller's
// header and footer replace.
bool isInternalFrame(std::string_view line) {
    return internalHeader().count(line) > 0 || line == "M30" || line.starts_with("(" QV_PROGRAM_BANNER " - Mach3") ||
           line.starts_with("(Wlasny postprocesor");
}

// The converted program as it grows: one segment per output file, the arc guard and the tool changes
// seen. A later file of a program split per tool also starts the spindle (inserted after the opening at
// the end, when the first start is known).
class Conversion {
public:
    // expectedSize: about how long the converted text will be.
    Conversion(const MachineProfile& profile, ToolChangeMode mode, std::string opening, std::string safeZText,
               Notes& notes, size_t expectedSize)
        : profile_(profile), mode_(mode), opening_(std::move(opening)), safeZText_(std::move(safeZText)), notes_(notes),
          guard_(profile) {
        newSegment(expectedSize);
    }

    // Takes one internal line: trimmed, not empty and not of the internal frame.
    void add(std::string_view line) {
        if (toolChange(line)) return;
        if (line == "T0") return;
        if (mode_ != ToolChangeMode::m6 && line.starts_with("T") && parseInteger(line.substr(1))) return;
        if (mode_ == ToolChangeMode::separateFiles && line == "M0") return;
        if (line.starts_with("(")) append(line);
        else appendConverted(line, block_, 0);
    }

    // The files of the segments that hold lines, each closed by the footer; none when no segment does.
    std::vector<PostOutput> files(const std::vector<std::string>& footerLines, std::string_view baseName) {
        std::vector<PostOutput> outputs;
        if (segments_.size() == 1 && segments_[0].empty) return outputs;
        const auto& firstSpindle = segments_[0].firstSpindleLine;
        for (size_t k = 0; k < segments_.size(); ++k) {
            Segment& seg = segments_[k];
            if (seg.empty) continue;
            std::string suffix;
            if (segments_.size() > 1)
                suffix = "-" + std::to_string(k + 1) + "-T" + (seg.tool ? std::to_string(*seg.tool) : "?");
            std::string out = std::move(seg.body);
            if (k > 0 && !seg.hasSpindleLine && firstSpindle) out.insert(opening_.size(), *firstSpindle + "\n");
            for (const auto& l : footerLines) out += l + "\n";
            outputs.push_back(PostOutput{std::string(baseName) + suffix + ".nc", std::move(out)});
        }
        return outputs;
    }

private:
    void newSegment(size_t reserve) {
        leadingComments_.clear();
        Segment& seg = segments_.emplace_back();
        reserveLarge(seg.body, opening_.size() + reserve);
        seg.body = opening_;
    }

    // Writes one output line, followed by the spin-up pause where it starts the spindle.
    void append(std::string_view line) {
        Segment& seg = segments_.back();
        if (isSpindleLine(line)) {
            seg.hasSpindleLine = true;
            if (segments_.size() == 1 && !seg.firstSpindleLine) seg.firstSpindleLine = std::string(line);
        }
        const bool spinUp = profile_.spinUpSeconds > 0 && startsSpindle(line);
        markOperatorMessage(seg, line);
        seg.body += line;
        seg.body += '\n';
        seg.empty = false;
        if (spinUp) {
            seg.body += "G4 P" + dwellText(profile_.spinUpSeconds, profile_.dwellMs);
            seg.body += '\n';
        }
    }

    // The comments written right before a pause (M0), a bare tool word between them allowed, tell the
    // operator what to do; where the controller shows only message comments, they become "(MSG,...)".
    // Called before the line is added to the segment's body.
    void markOperatorMessage(Segment& seg, std::string_view line) {
        if (line.starts_with("(")) {
            leadingComments_.push_back(seg.body.size());
        } else if (line == "M0") {
            if (profile_.controller.showsOnlyMessageComments())
                for (auto at = leadingComments_.rbegin(); at != leadingComments_.rend(); ++at)
                    seg.body.insert(*at + 1, "MSG,");
            leadingComments_.clear();
        } else if (!(line.starts_with("T") && parseInteger(line.substr(1)))) {
            leadingComments_.clear();
        }
    }

    // Converts one internal block; an arc the controller would refuse comes out rewritten.
    void appendConverted(std::string_view line, Block& block, int splits) {
        convertBlock(line, profile_, notes_, block);
        auto replacement = guard_.process(block, splits);
        if (!replacement) {
            joined_.clear();
            appendBlock(joined_, block);
            append(joined_);
            return;
        }
        Block piece;
        for (const auto& internalLine : *replacement) appendConverted(internalLine, piece, splits + 1);
    }

    // A tool change "T<n> M6", written as the mode says; false for any other line.
    bool toolChange(std::string_view line) {
        if (!line.starts_with("T")) return false;
        const size_t m6 = line.find(" M6");
        if (m6 == std::string_view::npos) return false;
        const auto n = parseInteger(line.substr(1, m6 - 1));
        if (!n) return false;
        const std::string number = std::to_string(*n);
        switch (mode_) {
            case ToolChangeMode::m6: append("T" + number + " M6"); break;
            case ToolChangeMode::manualM0:
                if (!changeSeen_) {
                    append("(Frez T" + number + ")");
                } else {
                    append("M5");
                    append("G0 Z" + safeZText_);
                    guard_.retract(profile_.safeZ, safeZText_);
                    append("(ZMIEN FREZ NA T" + number + ", ustaw zero Z, potem Start)");
                    append("M0");
                }
                break;
            case ToolChangeMode::separateFiles:
                if (changeSeen_ && !segments_.back().empty) newSegment(0);
                segments_.back().tool = *n;
                append("(Frez T" + number + ")");
                break;
        }
        changeSeen_ = true;
        return true;
    }

    const MachineProfile& profile_;
    const ToolChangeMode mode_;
    const std::string opening_;
    const std::string safeZText_;
    Notes& notes_;
    std::vector<Segment> segments_;
    bool changeSeen_ = false;
    ArcGuard guard_;
    Block block_;
    std::string joined_;  // one converted line
    std::vector<size_t> leadingComments_;  // where the comments since the last other line start in the body
};

}  // namespace

const std::set<std::string, std::less<>>& internalHeader() {
    static const std::set<std::string, std::less<>> lines = {"G21 G90 G17 G94 G40 G49 G80", "G91.1", "G54",
                                                            "G61", "G64"};
    return lines;
}

FrameLines frameLines(const MachineProfile& profile) {
    const bool inches = profile.inches;
    const std::string unitsCode = inches ? "G20" : "G21";
    const std::string safeZText = formatOutput(inches ? profile.safeZ / kMmPerInch : profile.safeZ, inches);
    auto expand = [&](std::string_view templ) {
        std::string s(templ);
        replaceAll(s, "{units}", unitsCode);
        replaceAll(s, "{safeZ}", safeZText);
        return splitTemplate(s);
    };
    return {expand(profile.header ? std::string_view(*profile.header) : profile.controller.header()),
            expand(profile.footer ? std::string_view(*profile.footer) : kDefaultFooter)};
}

std::vector<PostOutput> apply(std::string_view text, const MachineProfile& profile, std::string_view baseName,
                              Notes& notes) {
    const bool inches = profile.inches;
    const std::string safeZText = formatOutput(inches ? profile.safeZ / kMmPerInch : profile.safeZ, inches);
    const auto [headerLines, footerLines] = frameLines(profile);

    // The converted text is about as long as the internal one.
    Conversion conversion(profile, toolChangeMode(profile, notes), openingText(profile, headerLines), safeZText, notes,
                          text.size() + text.size() / 8 + 256);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimHorizontal(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && !isInternalFrame(line)) conversion.add(line);
    }
    return conversion.files(footerLines, baseName);
}

}  // namespace qv::PostProcessor
