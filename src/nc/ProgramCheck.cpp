// The check of a program against the machine before its G-code is saved.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "document/DrawingNumber.h"
#include "nc/GCodeWords.h"
#include "nc/PostBlock.h"
#include "nc/PostProcessor.h"
#include "nc/StockCheck.h"
#include "platform/LocPlural.h"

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
// (G53, G28, G30) and offsets (G10, G92) name no work position and are left out). A line's modes hold for
// all of its coordinates; a word without a readable number is passed over. Nothing after the end of the
// program (end, shared by the header and the footer) runs. Only the targets count, so the plane an arc
// turns in does not matter.
// ending: set to the line that ended the program, when one of these did.
std::vector<FrameMove> frameMoves(const std::vector<std::string>& lines, bool inches, GCode::ProgramEnd& end,
                                  std::optional<std::string>& ending) {
    std::vector<FrameMove> moves;
    GCode::Modes modes;
    modes.unit = inches ? kMmPerInch : 1;
    std::vector<GCode::Word> found;
    for (const std::string& line : lines) {
        GCode::words(line, found);
        const bool over = end.before(line, found);
        if (end.ended() && !ending) ending = line;
        if (over) break;
        FrameMove move;
        bool axes = false, skipped = false;
        const int motion = modes.motion;
        for (const GCode::Word& word : found)
            if (word.letter == 'G' && word.value && !modes.apply(*word.value))
                skipped = skipped || *word.value == 53 || *word.value == 28 || *word.value == 30 ||
                          *word.value == 10 || *word.value == 92;
        for (const GCode::Word& word : found) {
            if (!word.value || (word.letter != 'X' && word.letter != 'Y' && word.letter != 'Z')) continue;
            (word.letter == 'X' ? move.x : word.letter == 'Y' ? move.y : move.z) = *word.value * modes.unit;
            axes = true;
        }
        if (skipped) modes.motion = motion;
        if (!axes || skipped || modes.incremental || modes.motion < 0) continue;
        move.rapid = modes.motion == 0;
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
    GCode::ProgramEnd end(true);  // every file opens with its banner comment
    std::optional<std::string> ending;
    std::vector<FrameMove> frameTargets = frameMoves(frame.header, profile.inches, end, ending);
    // A header that ends the program runs none of it.
    if (ending)
        warnings.push_back("Wiersz nagłówka „" + *ending +
                           "” kończy program — żaden ruch operacji nie zostanie wykonany; usuń go z nagłówka.");
    for (const FrameMove& m : frameMoves(frame.footer, profile.inches, end, ending)) frameTargets.push_back(m);

    std::int64_t rapidsInMaterial = simulatedRapids ? *simulatedRapids : rapidsThroughMaterial(moves, 0);
    // The header runs before the program and the footer after it, wherever the tool is: a rapid of theirs
    // that ends below the stock top plunges into it.
    for (const FrameMove& m : frameTargets)
        if (m.rapid && m.z && *m.z < -eps) ++rapidsInMaterial;
    if (rapidsInMaterial > 0)
        warnings.push_back(Loc::counted("{%@ szybki ruch|%@ szybkie ruchy|%@ szybkich ruchów|%@ szybkiego ruchu} G0 w materiale (poniżej Z 0).",
                                        {std::to_string(rapidsInMaterial)}));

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
