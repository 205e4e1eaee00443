// The check of a program against the machine before its G-code is saved.
#include <algorithm>
#include <limits>

#include "document/DrawingNumber.h"
#include "nc/PostProcessor.h"

namespace qv::PostProcessor {

std::vector<std::string> check(const NCProgram& program, const MachineProfile& profile, double stockThickness,
                               std::optional<std::int64_t> simulatedRapids) {
    std::vector<std::string> warnings;
    const auto& moves = program.moves;
    constexpr double eps = 1e-6;

    std::int64_t rapidsInMaterial = simulatedRapids.value_or(0);
    for (size_t i = 1; i < moves.size() && !simulatedRapids; ++i) {
        const Move& prev = moves[i - 1];
        const Move& m = moves[i];
        if (m.rapid && (m.p - prev.p).length() > eps && std::max(prev.p.z, m.p.z) < -eps) ++rapidsInMaterial;
    }
    if (rapidsInMaterial > 0)
        warnings.push_back(std::to_string(rapidsInMaterial) + " szybkich ruchów G0 w materiale (poniżej Z 0).");

    if (std::any_of(moves.begin(), moves.end(),
                    [](const Move& m) { return !m.rapid && !m.dwell && m.feed && *m.feed <= 0; }))
        warnings.push_back("Ruchy skrawania z zerowym posuwem.");

    if (program.text.find("T0 M6") != std::string::npos)
        warnings.push_back("Operacja bez numeru narzędzia (T0).");

    if (!moves.empty()) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        double minX = inf, maxX = -inf, minY = inf, maxY = -inf, minZ = inf, maxZ = -inf;
        for (const Move& m : moves) {
            minX = std::min(minX, m.p.x), maxX = std::max(maxX, m.p.x);
            minY = std::min(minY, m.p.y), maxY = std::max(maxY, m.p.y);
            minZ = std::min(minZ, m.p.z), maxZ = std::max(maxZ, m.p.z);
        }
        const double spanX = maxX - minX, spanY = maxY - minY, spanZ = maxZ - minZ;
        if (profile.travelX + eps < spanX || profile.travelY + eps < spanY)
            warnings.push_back("Ścieżki zajmują " + drawingNumber(spanX) + " × " + drawingNumber(spanY) +
                               " mm — więcej niż pole robocze " + drawingNumber(profile.travelX) + " × " +
                               drawingNumber(profile.travelY) + " mm.");
        if (profile.travelZ + eps < spanZ)
            warnings.push_back("Zakres Z " + drawingNumber(spanZ) + " mm przekracza skok osi Z " +
                               drawingNumber(profile.travelZ) + " mm.");
        if (minZ < -(stockThickness + 1) - eps)
            warnings.push_back("Frez schodzi do Z " + drawingNumber(minZ) +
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
