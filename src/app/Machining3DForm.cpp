// The 3D machining form's values, its record round trip, library tool filling and the window's texts.
#include "app/Machining3DForm.h"

#include <algorithm>
#include <cmath>

#include "camsetup/LibraryCutter.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "threed/Machining3DWriter.h"

namespace qv {

namespace {

// Lengths are shown with 4 decimals, rates (feeds, speeds, angles) with 3, tool numbers whole.
constexpr int kLengthDecimals = 4, kRateDecimals = 3;

// A tool number field: a finite number that is whole and within 0 ... 9999; the refusal names the pass
// and the text as typed, as the settings' own check does.
int formToolNumber(const char* pass, const std::string& text, double value) {
    // The range test is negated as a whole so that NaN, which fails every comparison, is refused
    // as well. 12.5 passes the range but rounds to 13, so it is refused too. Only whole values
    // from 0 to 9999 reach the cast below, which therefore loses nothing.
    if (!(value >= 0 && value <= 9999) || std::round(value) != value)
        throw CAMError(std::string(pass) + ", numer narzędzia: „" + text +
                       "” — dozwolone: liczba całkowita od 0 do 9999.");
    return static_cast<int>(value);
}

// The passes as the form's refusals name them, in Machining3DPass order.
const char* const kPassTitles[] = {"Zgrubna", "Wykańczająca", "Resztki"};

// Indexed by the form's `direction`, so the order must match directionItems(): 2 stands for "XY"
// here and for the crosswise entry there. The 3 in show() and in controls() is the length of this
// array; a new direction needs all four places changed.
const char* const kFormDirections[] = {"X", "Y", "XY"};
// Used when no direction is chosen and no stored refusal explains why.
constexpr std::string_view directionMissing = "Wybierz kierunek przejść wykańczających.";

// The text shown in a field whose stored value did not read.
constexpr std::string_view kUnreadText = "?";

// The number fields of the form by the keys the settings comment stores them under.
std::string* fieldOf(Machining3DForm& form, std::string_view key) {
    // Pointers to members let one static table serve every form. The keys must be the same as
    // those show() and controls() use, because a refusal stored under one key is looked up under
    // the other. Check boxes, the direction and the thickness are not listed.
    static const std::pair<std::string_view, std::string Machining3DForm::*> fields[] = {
        {"rT", &Machining3DForm::rT},       {"rD", &Machining3DForm::rD},     {"down", &Machining3DForm::down},
        {"rOver", &Machining3DForm::rOver}, {"allow", &Machining3DForm::allow}, {"rF", &Machining3DForm::rF},
        {"rPl", &Machining3DForm::rPl},     {"rS", &Machining3DForm::rS},     {"ramp", &Machining3DForm::ramp},
        {"fT", &Machining3DForm::fT},       {"fD", &Machining3DForm::fD},     {"fOver", &Machining3DForm::fOver},
        {"fF", &Machining3DForm::fF},       {"fPl", &Machining3DForm::fPl},   {"fS", &Machining3DForm::fS},
        {"clear", &Machining3DForm::clear}, {"xT", &Machining3DForm::xT},     {"xD", &Machining3DForm::xD},
        {"xOver", &Machining3DForm::xOver}, {"xDown", &Machining3DForm::xDown}, {"xThr", &Machining3DForm::xThr},
        {"xF", &Machining3DForm::xF},       {"xPl", &Machining3DForm::xPl},   {"xS", &Machining3DForm::xS},
    };
    for (const auto& [name, field] : fields)
        if (name == key) return &(form.*field);
    // Null tells show() that the key is no number field, and it then tries the direction, the
    // model and the check boxes.
    return nullptr;
}

// The check boxes of the form by the keys the settings comment stores their on/off fields under.
constexpr std::pair<std::string_view, bool Machining3DForm::*> kCheckFields[] = {
    {"rough", &Machining3DForm::rough},   {"rBall", &Machining3DForm::roughBall}, {"finish", &Machining3DForm::finish},
    {"fBall", &Machining3DForm::finishBall}, {"inside", &Machining3DForm::inside},   {"rest", &Machining3DForm::rest},
    {"xBall", &Machining3DForm::restBall},
};

// Keys are compared whole and case-sensitively, so "rBall" is found and "rball" is not.
bool isCheckKey(std::string_view key) {
    return std::any_of(std::begin(kCheckFields), std::end(kCheckFields), [key](const auto& c) { return c.first == key; });
}

}  // namespace

namespace Machining3DTexts {

std::string modelLine(const Relief& relief) {
    return "Model " + drawingNumber(relief.maxX() - relief.minX) + " × " + drawingNumber(relief.maxY() - relief.minY) +
           " mm, od Z " + drawingNumber(relief.lowest()) + " do Z " + drawingNumber(relief.highest()) + ", siatka " +
           drawingNumber(relief.cell) + " mm.";
}

// Takes the depth below Z 0 from the lowest point: lowest -12.5 gives 1 + 12.5 = 13.5, rounded up
// to 14. A relief lying wholly above zero, say lowest 3, would give -2, so the result is held at 1
// or more.
std::string defaultThickness(const Relief& relief) {
    return drawingNumber(std::max(1.0, std::ceil(1 - relief.lowest())));
}

std::string report(const std::vector<NCProgram>& programs, const Machining3DSettings& settings,
                   const StockHeightmap& stock, const Machining3D::Quality& quality) {
    std::vector<std::string> lines;
    // Counts one program for each enabled pass ahead of the rest pass. With roughing and finishing
    // on this is 2, so exactly 2 programs mean the rest pass produced none, while 3 mean it did
    // and no line is added.
    const size_t passesBeforeRest = (settings.roughing ? 1 : 0) + (settings.finishing ? 1 : 0);
    if (settings.rest && programs.size() == passesBeforeRest)
        lines.push_back("Resztki: poprzednie frezy niczego nie zostawiły powyżej progu — program resztek pominięty.");
    // The arguments fill the placeholders in order: cutter, diameter, tool number, move count,
    // minutes. A program without a diameter or tool number prints 0 for it, and any profile other
    // than "BallNose" is called a flat cutter.
    for (const NCProgram& program : programs)
        lines.push_back(Loc::counted("%@ D%@ T%@: {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}, ok. %@ min",
                                     {program.toolProfile == "BallNose" ? "Frez kulisty" : "Frez płaski",
                                      drawingNumber(program.toolDiameter.value_or(0)), std::to_string(program.toolNumber.value_or(0)),
                                      std::to_string(program.moves.size()), drawingNumber(Machining3D::minutes(program.moves), 0)}));
    // A gouge of exactly 0.05 still counts as within tolerance. The same figure is written out in
    // the text of the other branch, so both must change together.
    if (quality.gouge > 0.05)
        lines.push_back(std::string(warning) + "Podcięcie modelu do " + drawingNumber(quality.gouge) +
                        " mm (sprawdź narzędzie / siatkę).");
    else
        lines.push_back("Model nie jest podcięty (tolerancja 0,05 mm na siatce symulacji " + drawingNumber(stock.cell) +
                        " mm).");
    lines.push_back("Pozostało materiału ponad model: średnio " + drawingNumber(quality.meanLeft) + " mm, maks. " +
                    drawingNumber(quality.maxLeft) + " mm.");
    // The tiny threshold keeps a floating-point remainder, from a cut that ends right at the
    // bottom of the stock, from raising the warning.
    if (stock.spoilboardDepth > 0.000001)
        lines.push_back(std::string(warning) + "Frez schodzi " + drawingNumber(stock.spoilboardDepth) +
                        " mm poniżej spodu materiału.");
    if (stock.rapidsInMaterial > 0)
        lines.push_back(std::string(warning) + Loc::counted("{%@ szybki ruch|%@ szybkie ruchy|%@ szybkich ruchów|%@ szybkiego ruchu} G0 w materiale.",
                                                            {std::to_string(stock.rapidsInMaterial)}));
    lines.push_back(
        "Czas bez przyspieszeń maszyny — realnie dłużej. Pozostałe po kulistym frezie grzbiety zależą od kroku bocznego.");
    // The newline goes in front of each line but the first, so the text neither starts nor ends
    // with one.
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace Machining3DTexts

// Goes through show() so that the default numbers are remembered along with their texts. The boxes
// and the direction are reset afterwards because show() has just set them from the default
// settings; doing it earlier would be undone.
Machining3DForm::Machining3DForm() {
    show(Machining3DSettings{});
    rough = roughBall = finish = finishBall = rest = restBall = inside = false;
    direction = 0;
}

// The order is that of kFormDirections, since the chosen index is turned into the stored word
// through that array.
const std::vector<std::string>& Machining3DForm::directionItems() {
    static const std::vector<std::string> items = {"Wzdłuż X", "Wzdłuż Y", "X, potem Y (krzyżowo)"};
    return items;
}

// Entry 0 is own parameters, which is also what the form's tool choices start at. Tools of other
// profiles are skipped, so an index into this list is not an index into the library.
std::vector<Machining3DToolItem> Machining3DForm::toolItems(const ToolSnapshot& tools) {
    std::vector<Machining3DToolItem> items = {{std::string(Machining3DTexts::ownParameters), 0}};
    for (const ToolEntry& tool : tools.tools())
        if (tool.profile == "EndMill" || tool.profile == "BallNose") items.push_back({tool.label(), tool.number, tool.name});
    return items;
}

// Each number goes in through shown(), which keeps the exact value under the field's key beside
// the rounded text. controls() later asks by the same key, so a field nobody touched need not lose
// the decimals its text leaves out.
void Machining3DForm::show(const Machining3DSettings& s, const std::vector<Model3DMarker::UnreadField>& unread) {
    rough = s.roughing;
    // Tool numbers use remember() with a ready text, because they are whole and need no rounding
    // to a count of decimals.
    rT = shown().remember("rT", std::to_string(s.roughTool), static_cast<double>(s.roughTool));
    rD = shown().plain("rD", s.roughDiameter, kLengthDecimals);
    roughBall = s.roughBall;
    down = shown().plain("down", s.stepDown, kLengthDecimals);
    rOver = shown().plain("rOver", s.roughStepOver, kLengthDecimals);
    allow = shown().plain("allow", s.allowance, kLengthDecimals);
    rF = shown().plain("rF", s.roughFeed, kRateDecimals);
    rPl = shown().plain("rPl", s.roughPlunge, kRateDecimals);
    rS = shown().plain("rS", s.roughSpindle, kRateDecimals);
    ramp = shown().plain("ramp", s.rampAngle, kRateDecimals);
    finish = s.finishing;
    fT = shown().remember("fT", std::to_string(s.finishTool), static_cast<double>(s.finishTool));
    fD = shown().plain("fD", s.finishDiameter, kLengthDecimals);
    finishBall = s.finishBall;
    fOver = shown().plain("fOver", s.finishStepOver, kLengthDecimals);
    // A direction word that matches none of the three leaves 0, "X"; "XY" gives 2. A stored
    // direction reported as unread is set to -1 further down.
    direction = 0;
    for (int i = 0; i < 3; ++i)
        if (s.direction == kFormDirections[i]) direction = i;
    fF = shown().plain("fF", s.finishFeed, kRateDecimals);
    fPl = shown().plain("fPl", s.finishPlunge, kRateDecimals);
    fS = shown().plain("fS", s.finishSpindle, kRateDecimals);
    clear = shown().plain("clear", s.clearance, kRateDecimals);
    inside = s.stayInside;
    rest = s.rest;
    xT = shown().remember("xT", std::to_string(s.restTool), static_cast<double>(s.restTool));
    xD = shown().plain("xD", s.restDiameter, kLengthDecimals);
    restBall = s.restBall;
    xOver = shown().plain("xOver", s.restStepOver, kLengthDecimals);
    xDown = shown().plain("xDown", s.restStepDown, kLengthDecimals);
    xThr = shown().plain("xThr", s.restThreshold, kLengthDecimals);
    xF = shown().plain("xF", s.restFeed, kRateDecimals);
    xPl = shown().plain("xPl", s.restPlunge, kRateDecimals);
    xS = shown().plain("xS", s.restSpindle, kRateDecimals);
    // Refusals of the record shown before must not outlive it. The loop below has to come after
    // all the assignments above, as it overwrites the values they put in with "?" or -1. Keys it
    // does not recognise are passed over, and of two entries with the same key the first message
    // stays.
    remembered_.unread.clear();
    for (const Model3DMarker::UnreadField& field : unread) {
        if (std::string* text = fieldOf(*this, field.key)) {
            *text = shown().remember(field.key, std::string(kUnreadText), std::nan(""));
            remembered_.unread.emplace(field.key, field.message);
        } else if (field.key == "dir") {
            // The pop-up shows no choice until one is made.
            direction = -1;
            remembered_.unread.emplace(field.key, field.message);
        } else if (field.key == "model" || isCheckKey(field.key)) {
            // Settings that may be this model's but name no model that reads: no field can put them right.
            // A check box cannot show "?": its refusal stands until the box is set.
            remembered_.unread.emplace(field.key, field.message);
        }
    }
}

// Dropping the refusal is what lets check() return the box's value again, even when the user sets
// it to the value it already showed.
void Machining3DForm::setCheck(bool Machining3DForm::*box, bool on) {
    this->*box = on;
    for (const auto& [key, member] : kCheckFields)
        if (member == box) remembered_.unread.erase(std::string(key));
}

// Throws whatever the box shows, because the value on screen is only a default while a refusal is
// held for the key.
bool Machining3DForm::check(std::string_view key, bool on) const {
    if (const auto refusal = remembered_.unread.find(key); refusal != remembered_.unread.end()) throw CAMError(refusal->second);
    return on;
}

// The refusal counts only while the text is still "?". Typing a number gets past it without
// removing it from the map, so typing "?" again brings the same refusal back.
double Machining3DForm::number(std::string_view key, const std::string& text) const {
    if (const auto refusal = remembered_.unread.find(key); refusal != remembered_.unread.end() && text == kUnreadText)
        throw CAMError(refusal->second);
    return shown().readPlain(key, text);
}

// Range checks come after every control has been read, so a text that is not a number is reported
// ahead of a value out of range in an earlier field.
Machining3DSettings Machining3DForm::read() const {
    const Machining3DSettings s = controls();
    s.validate();
    return s;
}

// Reads the controls in the order of the record's fields, so the first bad one is the one reported.
Machining3DSettings Machining3DForm::controls() const {
    // No control stands for the model, so this refusal blocks every read until show() is called
    // with a record that does not carry it.
    if (const auto refusal = remembered_.unread.find("model"); refusal != remembered_.unread.end())
        throw CAMError(refusal->second);
    // Fields of passes that are switched off are read as well: a "?" or a bad number in the rest
    // pass stops the read even when `rest` is false.
    Machining3DSettings s;
    s.roughing = check("rough", rough);
    // number() first turns the text into a value or throws, and only then is the whole-number rule
    // applied. The typed text is passed along for the message.
    s.roughTool = formToolNumber(kPassTitles[0], rT, number("rT", rT));
    s.roughDiameter = number("rD", rD);
    s.roughBall = check("rBall", roughBall);
    s.stepDown = number("down", down);
    s.roughStepOver = number("rOver", rOver);
    s.allowance = number("allow", allow);
    s.roughFeed = number("rF", rF);
    s.roughPlunge = number("rPl", rPl);
    s.roughSpindle = number("rS", rS);
    s.rampAngle = number("ramp", ramp);
    s.finishing = check("finish", finish);
    s.finishTool = formToolNumber(kPassTitles[1], fT, number("fT", fT));
    s.finishDiameter = number("fD", fD);
    s.finishBall = check("fBall", finishBall);
    s.finishStepOver = number("fOver", fOver);
    // Guards the array access below, as -1 would read outside it. The stored refusal is preferred
    // to the general message; once a valid entry is chosen, a refusal still held under "dir" is no
    // longer looked at.
    if (direction < 0 || direction >= 3) {
        const auto refusal = remembered_.unread.find("dir");
        throw CAMError(refusal != remembered_.unread.end() ? refusal->second : std::string(directionMissing));
    }
    s.direction = kFormDirections[direction];
    s.finishFeed = number("fF", fF);
    s.finishPlunge = number("fPl", fPl);
    s.finishSpindle = number("fS", fS);
    s.clearance = number("clear", clear);
    s.stayInside = check("inside", inside);
    s.rest = check("rest", rest);
    s.restTool = formToolNumber(kPassTitles[2], xT, number("xT", xT));
    s.restDiameter = number("xD", xD);
    s.restBall = check("xBall", restBall);
    s.restStepOver = number("xOver", xOver);
    s.restStepDown = number("xDown", xDown);
    s.restThreshold = number("xThr", xThr);
    s.restFeed = number("xF", xF);
    s.restPlunge = number("xPl", xPl);
    s.restSpindle = number("xS", xS);
    return s;
}

namespace {

// A refusal of a pass: the pass as the form's refusals name it, then the text.
std::string passRefusal(Machining3DPass pass, const std::string& text) {
    switch (pass) {
    case Machining3DPass::roughing: return "Zgrubna: " + text;
    case Machining3DPass::finishing: return "Wykańczająca: " + text;
    case Machining3DPass::rest: return "Resztki: " + text;
    }
    // Reached only by a value outside the three enumerators; the text then goes out without a pass
    // name.
    return text;
}

// The refusal of a pass's cutter: the pass, both cutters, and what puts it right.
std::string passCutterRefusal(Machining3DPass pass, const std::string& reason) {
    // Both halves of the hint remove the mismatch: a tool picked from the list brings its own
    // diameter and end, and a number the library lacks has nothing to be compared with.
    return passRefusal(pass, reason +
                                 " Wybierz przejściu narzędzie z listy „Narzędzie:” albo wpisz numer, którego biblioteka nie ma.");
}

}  // namespace

// The library check sits between reading and range checking, so a cutter that differs from its
// library tool is reported before any range error. The first mismatch found ends the read.
Machining3DSettings Machining3DForm::read(const ToolSnapshot& tools) const {
    const Machining3DSettings settings = controls();
    for (const PassCutter& cutter : machining3DCutters(settings))
        if (const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(cutter.cutter, tools))
            throw CAMError(passCutterRefusal(
                cutter.pass, passCutterMismatchReason(*mismatch, cutter.cutter, [](double x) { return drawingNumber(x); })));
    settings.validate();
    return settings;
}

// The clash check needs the project's other tool uses, so it comes last, on settings that have
// already passed the library and range checks.
Machining3DSettings Machining3DForm::read(const ToolSnapshot& tools, const std::vector<ToolUse>& uses,
                                          std::int64_t model, const std::string& name) const {
    Machining3DSettings settings = read(tools);
    if (const std::optional<KeptCutterClash> clash = modelKeptCutterClash(uses, model, name, settings)) {
        // The model's own pass of the two is named: the program for tool 0, or the one before it.
        throw CAMError(passRefusal(modelPassOf(*clash, model),
                                   keptCutterReason(*clash, [](double x) { return drawingNumber(x); })));
    }
    return settings;
}

// Writes through shown() under the same keys as show(), so the tool's exact values replace those
// remembered from the record. Allowance, ramp angle, clearance and the rest threshold are not tool
// data and stay as they are.
void Machining3DForm::fill(Machining3DPass pass, const ToolEntry& tool) {
    const bool ball = tool.profile == "BallNose";
    switch (pass) {
    case Machining3DPass::roughing:
        rT = shown().remember("rT", std::to_string(tool.number), static_cast<double>(tool.number));
        rD = shown().plain("rD", tool.diameter, kLengthDecimals);
        roughBall = ball;
        // The library's step-over is a fraction of the diameter, while the field holds a length: a
        // 6 mm tool with 0.4 gives 2.4 mm.
        rOver = shown().plain("rOver", tool.diameter * tool.stepOver, kLengthDecimals);
        down = shown().plain("down", tool.depthPerPass, kLengthDecimals);
        rF = shown().plain("rF", tool.feed, kRateDecimals);
        rPl = shown().plain("rPl", tool.plunge, kRateDecimals);
        rS = shown().plain("rS", tool.spindle, kRateDecimals);
        break;
    case Machining3DPass::finishing:
        fT = shown().remember("fT", std::to_string(tool.number), static_cast<double>(tool.number));
        fD = shown().plain("fD", tool.diameter, kLengthDecimals);
        finishBall = ball;
        // Finishing does not use the library's step-over but its own share of the diameter: for 6
        // mm, 0.6 mm with a ball end and 0.9 mm with a flat one. The pass has no step-down field
        // to fill.
        fOver = shown().plain("fOver", tool.diameter * (ball ? 0.1 : 0.15), kLengthDecimals);
        fF = shown().plain("fF", tool.feed, kRateDecimals);
        fPl = shown().plain("fPl", tool.plunge, kRateDecimals);
        fS = shown().plain("fS", tool.spindle, kRateDecimals);
        break;
    case Machining3DPass::rest:
        xT = shown().remember("xT", std::to_string(tool.number), static_cast<double>(tool.number));
        xD = shown().plain("xD", tool.diameter, kLengthDecimals);
        restBall = ball;
        // One tenth of the diameter for either end shape, so 0.3 mm for a 3 mm tool; the library's
        // step-over is not used here either.
        xOver = shown().plain("xOver", tool.diameter * 0.1, kLengthDecimals);
        xDown = shown().plain("xDown", tool.depthPerPass, kLengthDecimals);
        xF = shown().plain("xF", tool.feed, kRateDecimals);
        xPl = shown().plain("xPl", tool.plunge, kRateDecimals);
        xS = shown().plain("xS", tool.spindle, kRateDecimals);
        break;
    }
}

}  // namespace qv
