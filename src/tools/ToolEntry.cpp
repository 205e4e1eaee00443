// One cutter of the tool library: validation and display texts.
#include "tools/ToolEntry.h"

#include <cmath>

#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Utf8.h"

namespace qv {

namespace {

constexpr size_t kMaxNameCharacters = 120;

}  // namespace

const std::array<std::string_view, 4>& ToolEntry::profiles() {
    static constexpr std::array<std::string_view, 4> list = {"EndMill", "BallNose", "VCutter", "Drill"};
    return list;
}

bool ToolEntry::isProfile(std::string_view profile) {
    for (std::string_view p : profiles())
        if (p == profile) return true;
    return false;
}

std::string ToolEntry::profileName(std::string_view profile) {
    if (profile == "EndMill") return "frez płaski";
    if (profile == "BallNose") return "frez kulisty";
    if (profile == "VCutter") return "frez V";
    if (profile == "Drill") return "wiertło";
    return std::string(profile);
}

void ToolEntry::validate() const {
    const std::string n = std::to_string(number);
    if (number < 0 || number > 9999) throw CAMError("Numer narzędzia: 0–9999.");
    if (trimSpacesAndTabs(name).empty() || characterCount(name) > kMaxNameCharacters)
        throw CAMError("Podaj nazwę narzędzia (do 120 znaków).");
    if (!isProfile(profile)) throw CAMError("Nieznany typ narzędzia " + profile + ".");
    // A diameter that G-code would write as 0 counts as 0, as in every operation.
    if (!(diameter >= ncSmallest && diameter < 200)) throw CAMError("Średnica T" + n + ": od 0 do 200 mm.");
    if (vAngle && (!std::isfinite(*vAngle) || *vAngle < 1 || *vAngle > 179))
        throw CAMError("Kąt V T" + n + ": 1–179°.");
    if (flutes < 1 || flutes > 12) throw CAMError("Liczba ostrzy T" + n + ": 1–12.");
    // The cutting data meets the floors of every operation that takes it: feeds written as more than F0, a
    // spindle that turns, a depth per pass and a step written as more than no step. The refusal names the
    // tool and shows the value with every digit it takes to see why.
    const std::string tool = "T" + n + " „" + name + "”";
    if (!(feed >= smallestFeed && feed <= 100000))
        throw CAMError("Posuw roboczy " + tool + ": " + exactDrawingNumber(feed) + " — od 0,002 do 100 000 mm/min.");
    if (!(plunge >= smallestFeed && plunge <= 100000))
        throw CAMError("Posuw wgłębny " + tool + ": " + exactDrawingNumber(plunge) + " — od 0,002 do 100 000 mm/min.");
    if (!(spindle >= smallestSpindle && spindle <= 100000))
        throw CAMError("Obroty wrzeciona " + tool + ": " + exactDrawingNumber(spindle) + " — od 1 do 100 000 obr/min.");
    if (!(writtenAbove(depthPerPass) && depthPerPass < 100))
        throw CAMError("Zagłębienie na przejście " + tool + ": " + exactDrawingNumber(depthPerPass) +
                       " — od 0,003 do mniej niż 100 mm.");
    if (!(stepOver > 0 && stepOver <= 1 && writtenAbove(diameter * stepOver)))
        throw CAMError("Krok boczny " + tool + ": " + exactDrawingNumber(stepOver) + " średnicy (" +
                       exactDrawingNumber(diameter * stepOver) + " mm) — od 0,003 mm do całej średnicy.");
}

std::string ToolEntry::label() const {
    // The kind and diameter are one piece of the label, written out per kind so that it translates whole.
    const std::string d = drawingNumber(diameter);
    std::string kind;
    if (profile == "EndMill") kind = "frez płaski Ø" + d;
    else if (profile == "BallNose") kind = "frez kulisty Ø" + d;
    else if (profile == "VCutter") kind = "frez V Ø" + d;
    else if (profile == "Drill") kind = "wiertło Ø" + d;
    else kind = profileName(profile) + " Ø" + d;
    std::string out = "T" + std::to_string(number) + " · " + name + " · " + kind;
    if (profile == "VCutter") out += " " + drawingNumber(vAngle.value_or(90)) + "°";
    return out;
}

}  // namespace qv
