// The header, the closing notes and the footer of a generated program.
#include <string>
#include <vector>

#include "platform/CAMCancellation.h"
#include "cam/GenerateSetup.h"
#include "cam/NCBody.h"
#include "cam/PathBuilder.h"
#include "document/NcNumber.h"
#include "document/TextLines.h"

namespace qv::AdvancedCAM {

// Builds the text around the toolpath. prepare() stores the result of baseHeader in the setup, the
// operation kinds insert their notes into it by position, and finishProgram adds the closing
// notes, slows the corners and joins header, body and footer. Notes have to be in s.header before
// it is copied into the program lines. The body is written from the slowed moves, the same ones
// the program keeps, so text and moves agree.
std::vector<std::string> baseHeader(const GenerateSetup& s, bool constantVelocity) {
    std::vector<std::string> header = {
        std::string(internalBanner),
        "(" + comment(s.name) + ")",
        "(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)",
    };
    for (std::string& line : programSetup(true, constantVelocity, s.clearance, s.toolNumber, s.spindle, s.clockwise))
        header.push_back(std::move(line));
    return header;
}

NCProgram finishProgram(GenerateSetup& s, std::vector<Move> moves, bool dogbones,
                        const CAMRunContext& context) {
    // The closing notes all go in at index 3, each pushing the earlier ones down: with all four
    // present the corner note stands first and the dogbone note last.
    if (dogbones) s.insertNote(3, "(Wybrania narozy - dogbone)");
    const bool arcs = context.nc.fitArcs;
    if (arcs) s.insertNote(3, "(Luki G2/G3 dopasowane: odchylka punktow <= 0.0025 mm)");
    if (s.leadIn.type != "None" || s.leadOut.type != "None")
        s.insertNote(3, "(Wejscie: " +
                            (s.leadIn.type == "Spiral" ? "rampa " + ncNumber(s.leadIn.angle) + " st." : s.leadIn.type) +
                            "  Wyjscie: " + s.leadOut.type + ")");
    context.control.check();
    const double factor = context.nc.cornerFactor;
    const double length = context.nc.cornerLength;
    std::vector<Move> slowed = slowCorners(moves, context.nc);
    // The limit holds for the program every kind ends in, the moves the slow-down splits off included.
    if (slowed.size() > PathBuilder::moveLimit) throw MoveLimitError();
    // A changed move count is the sign that corners were slowed. The percentage is cut to a whole
    // number: a factor of 0.555 prints as 55%.
    if (slowed.size() != moves.size())
        s.insertNote(3, "(Naroza: posuw " + std::to_string(static_cast<long long>(factor * 100)) + "% na " +
                            ncNumber(length) + " mm przed i za ostrym narozem)");

    std::vector<std::string> lines = s.header;
    for (std::string& line : ncBody(slowed, arcs)) lines.push_back(std::move(line));
    for (std::string& line : programEnd(s.clearance)) lines.push_back(std::move(line));

    NCProgram program;
    program.text = joinLines(lines);
    program.moves = std::move(slowed);
    program.toolNumber = s.toolNumber;
    program.toolDiameter = s.diameter;
    program.toolProfile = s.toolProfile;
    program.vAngle = s.vAngle;
    return program;
}

}  // namespace qv::AdvancedCAM
