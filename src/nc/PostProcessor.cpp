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

}  // namespace

const std::set<std::string, std::less<>>& internalHeader() {
    static const std::set<std::string, std::less<>> lines = {"G21 G90 G17 G94 G40 G49 G80", "G91.1", "G54",
                                                            "G61", "G64"};
    return lines;
}

std::vector<PostOutput> apply(std::string_view text, const MachineProfile& profile, std::string_view baseName,
                              Notes& notes) {
    const bool inches = profile.inches;
    const std::string unitsCode = inches ? "G20" : "G21";
    const std::string safeZText = formatOutput(inches ? profile.safeZ / kMmPerInch : profile.safeZ, inches);

    auto expand = [&](std::string_view templ) {
        std::string s(templ);
        replaceAll(s, "{units}", unitsCode);
        replaceAll(s, "{safeZ}", safeZText);
        return splitTemplate(s);
    };
    const auto headerLines = expand(profile.header ? std::string_view(*profile.header) : profile.controller.header());
    const auto footerLines = expand(profile.footer ? std::string_view(*profile.footer) : kDefaultFooter);
    const std::string banner = "(" + std::string(programBanner) + " - " + std::string(profile.controller.title()) + " - " +
                               (inches ? "cale" : "mm") + " - " + AdvancedCAM::comment(profile.name) + ")";
    const std::string warning = "(Sprawdz zero, narzedzie i symulacje przed uruchomieniem)";

    ToolChangeMode mode = profile.toolChange;
    if (mode == ToolChangeMode::m6 && !profile.controller.supportsM6()) {
        notes.insert(std::string(profile.controller.title()) + " nie obsługuje M6 — zmiana narzędzia ręczna (M0).");
        mode = ToolChangeMode::manualM0;
    }

    // Every file opens with the banner, the warning and the header; a later file of a program split per
    // tool also starts the spindle (inserted after the header at the end, when the first start is known).
    std::string opening = banner + "\n" + warning + "\n";
    for (const auto& l : headerLines) opening += l + "\n";
    std::vector<Segment> segments;
    auto newSegment = [&](size_t reserve) {
        Segment& seg = segments.emplace_back();
        reserveLarge(seg.body, opening.size() + reserve);
        seg.body = opening;
    };
    // The converted text is about as long as the internal one.
    newSegment(text.size() + text.size() / 8 + 256);
    bool changeSeen = false;
    ArcGuard guard(profile);
    Block block;
    std::string joined;  // one converted line

    auto append = [&](std::string_view line) {
        Segment& seg = segments.back();
        if (isSpindleLine(line)) {
            seg.hasSpindleLine = true;
            if (segments.size() == 1 && !seg.firstSpindleLine) seg.firstSpindleLine = std::string(line);
        }
        const bool spinUp = profile.spinUpSeconds > 0 && startsSpindle(line);
        seg.body += line;
        seg.body += '\n';
        seg.empty = false;
        if (spinUp) {
            seg.body += "G4 P" + dwellText(profile.spinUpSeconds, profile.dwellMs);
            seg.body += '\n';
        }
    };
    // Converts one internal block; an arc the controller would refuse comes out rewritten.
    auto appendConverted = [&](auto& self, std::string_view line, Block& b, int splits) -> void {
        convertBlock(line, profile, notes, b);
        auto replacement = guard.process(b, splits);
        if (!replacement) {
            joined.clear();
            appendBlock(joined, b);
            append(joined);
            return;
        }
        Block piece;
        for (const auto& internalLine : *replacement) self(self, internalLine, piece, splits + 1);
    };

    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimHorizontal(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (internalHeader().count(line) > 0) continue;
        if (line == "M30") continue;
        if (line.starts_with("(" QV_PROGRAM_BANNER " - Mach3") || line.starts_with("(Wlasny postprocesor")) continue;

        if (line.starts_with("T")) {
            size_t m6 = line.find(" M6");
            if (m6 != std::string_view::npos) {
                if (auto n = parseInteger(line.substr(1, m6 - 1))) {
                    const std::string number = std::to_string(*n);
                    switch (mode) {
                        case ToolChangeMode::m6: append("T" + number + " M6"); break;
                        case ToolChangeMode::manualM0:
                            if (!changeSeen) {
                                append("(Frez T" + number + ")");
                            } else {
                                append("M5");
                                append("G0 Z" + safeZText);
                                guard.retract(profile.safeZ, safeZText);
                                append("(ZMIEN FREZ NA T" + number + ", ustaw zero Z, potem Start)");
                                append("M0");
                            }
                            break;
                        case ToolChangeMode::separateFiles:
                            if (changeSeen && !segments.back().empty) newSegment(0);
                            segments.back().tool = *n;
                            append("(Frez T" + number + ")");
                            break;
                    }
                    changeSeen = true;
                    continue;
                }
            }
        }
        if (line == "T0") continue;
        if (mode != ToolChangeMode::m6 && line.starts_with("T") && parseInteger(line.substr(1))) continue;
        if (mode == ToolChangeMode::separateFiles && line == "M0") continue;

        if (line.starts_with("(")) append(line);
        else appendConverted(appendConverted, line, block, 0);
    }

    std::vector<PostOutput> outputs;
    if (segments.size() == 1 && segments[0].empty) return outputs;
    const auto& firstSpindle = segments[0].firstSpindleLine;
    for (size_t k = 0; k < segments.size(); ++k) {
        Segment& seg = segments[k];
        if (seg.empty) continue;
        std::string suffix;
        if (segments.size() > 1)
            suffix = "-" + std::to_string(k + 1) + "-T" + (seg.tool ? std::to_string(*seg.tool) : "?");
        std::string out = std::move(seg.body);
        if (k > 0 && !seg.hasSpindleLine && firstSpindle) out.insert(opening.size(), *firstSpindle + "\n");
        for (const auto& l : footerLines) out += l + "\n";
        outputs.push_back(PostOutput{std::string(baseName) + suffix + ".nc", std::move(out)});
    }
    return outputs;
}

}  // namespace qv::PostProcessor
