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

std::string ToolFieldRange::text() const {
    const std::string from = shortDrawingNumber(low), to = shortDrawingNumber(high);
    if (!lowIncluded) return highIncluded ? "od więcej niż " + from + " do " + to : "od więcej niż " + from + " do mniej niż " + to;
    return highIncluded ? "od " + from + " do " + to : "od " + from + " do mniej niż " + to;
}

const std::array<ToolFieldRange, 9>& ToolEntry::ranges() {
    // The cutting data meets the floors of every operation that takes it: a diameter whose whole width is
    // a step G-code writes (a step-over is at most the diameter and must come to such a step), feeds
    // written as more than F0, a spindle that turns, a depth per pass written as more than no step (the
    // check allows the rounding of decimal input).
    static constexpr std::array<ToolFieldRange, 9> list = {{
        {"number", 0, true, 9999, true},
        {"diameter", smallestStep, true, 200, false},
        {"vAngle", 1, true, 179, true},
        {"flutes", 1, true, 12, true},
        {"feed", smallestFeed, true, 100000, true},
        {"plunge", smallestFeed, true, 100000, true},
        {"spindle", smallestSpindle, true, 100000, true},
        {"depthPerPass", smallestStep, true, 100, false},
        {"stepOver", 0, false, 1, true},
    }};
    return list;
}

const ToolFieldRange& ToolEntry::range(std::string_view key) {
    for (const ToolFieldRange& r : ranges())
        if (r.key == key) return r;
    QV_ASSERT(!"a tool field without a range");
    return ranges().front();
}

void ToolEntry::validate() const {
    const std::string n = std::to_string(number);
    const ToolFieldRange& numbers = range("number");
    if (!numbers.contains(static_cast<double>(number)))
        throw CAMError("Numer narzędzia " + n + ": dozwolone " + numbers.text() + ".");
    if (trimSpacesAndTabs(name).empty() || characterCount(name) > kMaxNameCharacters)
        throw CAMError("Podaj nazwę narzędzia (do 120 znaków).");
    if (!isProfile(profile)) throw CAMError("Nieznany typ narzędzia " + profile + ".");
    // Each refusal names the tool and shows the value as the short number form gives it (every digit
    // when that would read as a bound).
    const std::string tool = "T" + n + " „" + name + "”";
    auto shown = [](double value, const ToolFieldRange& r) { return refusedDrawingNumber(value, r.low, r.high); };
    const ToolFieldRange& d = range("diameter");
    // writtenAbove allows the rounding of decimal input below the floor.
    if (!(writtenAbove(diameter) && diameter < d.high))
        throw CAMError("Średnica " + tool + ": " + shown(diameter, d) + " mm — dozwolone " + d.text() + " mm.");
    if (vAngle) {
        if (profile != "VCutter")
            throw CAMError("Kąt V " + tool + ": " + profileName(profile) +
                           " nie ma kąta V — kąt podaje się tylko dla frezu V.");
        const ToolFieldRange& a = range("vAngle");
        if (!a.contains(*vAngle))
            throw CAMError("Kąt V " + tool + ": " + shown(*vAngle, a) + "° — dozwolone " + a.text() + "°.");
    }
    const ToolFieldRange& f = range("flutes");
    if (!f.contains(static_cast<double>(flutes)))
        throw CAMError("Liczba ostrzy " + tool + ": " + std::to_string(flutes) + " — dozwolone " + f.text() + ".");
    const ToolFieldRange& cut = range("feed");
    if (!cut.contains(feed))
        throw CAMError("Posuw roboczy " + tool + ": " + shown(feed, cut) + " mm/min — dozwolone " + cut.text() + " mm/min.");
    const ToolFieldRange& down = range("plunge");
    if (!down.contains(plunge))
        throw CAMError("Posuw wgłębny " + tool + ": " + shown(plunge, down) + " mm/min — dozwolone " + down.text() +
                       " mm/min.");
    const ToolFieldRange& turns = range("spindle");
    if (!turns.contains(spindle))
        throw CAMError("Obroty wrzeciona " + tool + ": " + shown(spindle, turns) + " obr/min — dozwolone " + turns.text() +
                       " obr/min.");
    const ToolFieldRange& pass = range("depthPerPass");
    // writtenAbove allows the rounding of decimal input below the floor.
    if (!(writtenAbove(depthPerPass) && depthPerPass < pass.high))
        throw CAMError("Zagłębienie na przejście " + tool + ": " + shown(depthPerPass, pass) + " mm — dozwolone " +
                       pass.text() + " mm.");
    const ToolFieldRange& step = range("stepOver");
    if (!step.contains(stepOver))
        throw CAMError("Krok boczny " + tool + ": " + shown(stepOver, step) + " średnicy — dozwolone " + step.text() +
                       " średnicy.");
    if (!writtenAbove(diameter * stepOver))
        throw CAMError("Krok boczny " + tool + ": " + shortDrawingNumber(stepOver) + " średnicy to " +
                       refusedDrawingNumber(diameter * stepOver, smallestStep, smallestStep) +
                       " mm — dozwolone co najmniej " + shortDrawingNumber(smallestStep) + " mm.");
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
