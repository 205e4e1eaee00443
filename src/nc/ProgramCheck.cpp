// The check of a program against the machine before its G-code is saved.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "nc/PostBlock.h"
#include "nc/PostProcessor.h"
#include "nc/StockCheck.h"

namespace qv::PostProcessor {

namespace {

constexpr double eps = 1e-6;

// The extent of the positions seen on one axis; empty until the first.
struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) { low = std::min(low, v), high = std::max(high, v); }
    bool seen() const { return low <= high; }
    double span() const { return seen() ? high - low : 0; }
};

// One target of a header or footer line, in mm: the axes the line names.
struct FrameMove {
    bool rapid = false;
    std::optional<double> x, y, z;
};

// The moves of the frame lines as a controller runs them: G0 to G3 modal, G20/G21 units (starting in the
// profile's), G90/G91 distance mode (moves in incremental mode and lines of machine-coordinate or home moves
// (G53, G28, G30) and offsets (G10, G92) name no work position and are left out). Comments in parentheses
// and after ";" are skipped; a letter without a number is not a word.
std::vector<FrameMove> frameMoves(const std::vector<std::string>& lines, bool inches) {
    std::vector<FrameMove> moves;
    int motion = -1;
    bool incremental = false;
    double scale = inches ? kMmPerInch : 1;
    for (const std::string& line : lines) {
        FrameMove move;
        bool axes = false, skipped = false;
        int lineMotion = motion;
        for (size_t i = 0; i < line.size();) {
            const char c = line[i];
            if (c == ';') break;
            if (c == '(') {
                const size_t close = line.find(')', i);
                i = close == std::string::npos ? line.size() : close + 1;
                continue;
            }
            const char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            size_t j = i + 1;
            while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
            const size_t start = j;
            if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
            while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == '.')) ++j;
            const std::optional<double> value =
                letter >= 'A' && letter <= 'Z' ? parseDouble(std::string_view(line).substr(start, j - start)) : std::nullopt;
            if (!value) {
                ++i;
                continue;
            }
            i = j;
            if (letter == 'G') {
                const double g = *value;
                if (g == 0 || g == 1 || g == 2 || g == 3) lineMotion = static_cast<int>(g);
                else if (g == 20) scale = kMmPerInch;
                else if (g == 21) scale = 1;
                else if (g == 90) incremental = false;
                else if (g == 91) incremental = true;
                else if (g == 53 || g == 28 || g == 30 || g == 10 || g == 92) skipped = true;
            } else if (letter == 'X' || letter == 'Y' || letter == 'Z') {
                const double mm = *value * scale;
                (letter == 'X' ? move.x : letter == 'Y' ? move.y : move.z) = mm;
                axes = true;
            }
        }
        if (!skipped) motion = lineMotion;
        if (!axes || skipped || incremental || motion < 0) continue;
        move.rapid = motion == 0;
        moves.push_back(move);
    }
    return moves;
}

}  // namespace

std::vector<std::string> check(const NCProgram& program, const MachineProfile& profile, double stockThickness,
                               std::optional<std::int64_t> simulatedRapids) {
    std::vector<std::string> warnings;
    const auto& moves = program.moves;
    const FrameLines frame = frameLines(profile);
    std::vector<FrameMove> frameTargets = frameMoves(frame.header, profile.inches);
    for (const FrameMove& m : frameMoves(frame.footer, profile.inches)) frameTargets.push_back(m);

    std::int64_t rapidsInMaterial = simulatedRapids ? *simulatedRapids : rapidsThroughMaterial(moves, 0);
    // The header runs before the program and the footer after it, wherever the tool is: a rapid of theirs
    // that ends below the stock top plunges into it.
    for (const FrameMove& m : frameTargets)
        if (m.rapid && m.z && *m.z < -eps) ++rapidsInMaterial;
    if (rapidsInMaterial > 0)
        warnings.push_back(std::to_string(rapidsInMaterial) + " szybkich ruchów G0 w materiale (poniżej Z 0).");

    if (std::any_of(moves.begin(), moves.end(),
                    [](const Move& m) { return !m.rapid && !m.dwell && m.feed && *m.feed <= 0; }))
        warnings.push_back("Ruchy skrawania z zerowym posuwem.");

    if (program.text.find("T0 M6") != std::string::npos)
        warnings.push_back("Operacja bez numeru narzędzia (T0).");

    Extent x, y, z;
    for (const Move& m : moves) x.add(m.p.x), y.add(m.p.y), z.add(m.p.z);
    if (!moves.empty())
        for (const FrameMove& m : frameTargets) {
            if (m.x) x.add(*m.x);
            if (m.y) y.add(*m.y);
            if (m.z) z.add(*m.z);
        }
    if (z.seen()) {
        const double spanX = x.span(), spanY = y.span(), spanZ = z.span();
        if (profile.travelX + eps < spanX || profile.travelY + eps < spanY)
            warnings.push_back("Ścieżki zajmują " + drawingNumberPast(spanX, profile.travelX) + " × " +
                               drawingNumberPast(spanY, profile.travelY) +
                               " mm — więcej niż pole robocze " + drawingNumber(profile.travelX) + " × " +
                               drawingNumber(profile.travelY) + " mm.");
        if (profile.travelZ + eps < spanZ)
            warnings.push_back("Zakres Z " + drawingNumberPast(spanZ, profile.travelZ) + " mm przekracza skok osi Z " +
                               drawingNumber(profile.travelZ) + " mm.");
        if (z.low < -(stockThickness + 1) - eps)
            warnings.push_back("Frez schodzi do Z " + drawingNumberPast(z.low, -(stockThickness + 1)) +
                               " — ponad 1 mm poniżej spodu materiału (grubość " + drawingNumber(stockThickness) +
                               " mm).");
    }

    // A limit that is not a positive number clamps nothing when the program is written.
    if (!(profile.maxFeed > 0))
        warnings.push_back("Maksymalny posuw maszyny " + drawingNumber(profile.maxFeed) +
                           " mm/min nie jest dodatni — posuwy F nie będą ograniczane.");
    if (!(profile.maxRPM > 0))
        warnings.push_back("Maksymalne obroty maszyny " + drawingNumber(profile.maxRPM) +
                           " nie są dodatnie — obroty S nie będą ograniczane.");
    return warnings;
}

}  // namespace qv::PostProcessor
