// The 3D machining form's values, its record round trip, library tool filling and the window's texts.
#include "app/Machining3DForm.h"

#include <algorithm>
#include <cmath>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"
#include "threed/Machining3DWriter.h"

namespace qv {

namespace {

std::string formLength(double value) { return drawingNumber(value, 4); }
std::string formRate(double value) { return drawingNumber(value, 3); }
std::string formWhole(std::int64_t value) { return std::to_string(value); }

// A tool number field: a finite number that is whole and within 0 ... 9999.
int formToolNumber(const std::string& text) {
    const double value = finiteNumber(text);
    if (!(value >= 0 && value <= 9999) || std::round(value) != value)
        throw CAMError(std::string(Machining3DTexts::toolNumberRange));
    return static_cast<int>(value);
}

const char* const kFormDirections[] = {"X", "Y", "XY"};

}  // namespace

namespace Machining3DTexts {

std::string modelLine(const Relief& relief) {
    return "Model " + drawingNumber(relief.maxX() - relief.minX) + " × " + drawingNumber(relief.maxY() - relief.minY) +
           " mm, od Z " + drawingNumber(relief.lowest()) + " do Z " + drawingNumber(relief.highest()) + ", siatka " +
           drawingNumber(relief.cell) + " mm.";
}

std::string defaultThickness(const Relief& relief) {
    return drawingNumber(std::max(1.0, std::ceil(1 - relief.lowest())));
}

std::string report(const std::vector<NCProgram>& programs, const Machining3DSettings& settings,
                   const StockHeightmap& stock, const Machining3D::Quality& quality) {
    std::vector<std::string> lines;
    const size_t passesBeforeRest = (settings.roughing ? 1 : 0) + (settings.finishing ? 1 : 0);
    if (settings.rest && programs.size() == passesBeforeRest)
        lines.push_back("Resztki: poprzednie frezy niczego nie zostawiły powyżej progu — program resztek pominięty.");
    for (const NCProgram& program : programs)
        lines.push_back(std::string(program.toolProfile == "BallNose" ? "Frez kulisty" : "Frez płaski") + " D" +
                        drawingNumber(program.toolDiameter.value_or(0)) + " T" +
                        std::to_string(program.toolNumber.value_or(0)) + ": " + std::to_string(program.moves.size()) +
                        " ruchów, ok. " + drawingNumber(Machining3D::minutes(program.moves), 0) + " min");
    if (quality.gouge > 0.05)
        lines.push_back(std::string(warning) + "Podcięcie modelu do " + drawingNumber(quality.gouge) +
                        " mm (sprawdź narzędzie / siatkę).");
    else
        lines.push_back("Model nie jest podcięty (tolerancja 0,05 mm na siatce symulacji " + drawingNumber(stock.cell) +
                        " mm).");
    lines.push_back("Pozostało materiału ponad model: średnio " + drawingNumber(quality.meanLeft) + " mm, maks. " +
                    drawingNumber(quality.maxLeft) + " mm.");
    if (stock.spoilboardDepth > 0.000001)
        lines.push_back(std::string(warning) + "Frez schodzi " + drawingNumber(stock.spoilboardDepth) +
                        " mm poniżej spodu materiału.");
    if (stock.rapidsInMaterial > 0)
        lines.push_back(std::string(warning) + std::to_string(stock.rapidsInMaterial) + " szybkich ruchów G0 w materiale.");
    lines.push_back(
        "Czas bez przyspieszeń maszyny — realnie dłużej. Pozostałe po kulistym frezie grzbiety zależą od kroku bocznego.");
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace Machining3DTexts

Machining3DForm::Machining3DForm() {
    show(Machining3DSettings{});
    rough = roughBall = finish = finishBall = rest = restBall = inside = false;
    direction = 0;
}

const std::vector<std::string>& Machining3DForm::directionItems() {
    static const std::vector<std::string> items = {"Wzdłuż X", "Wzdłuż Y", "X, potem Y (krzyżowo)"};
    return items;
}

std::vector<Machining3DToolItem> Machining3DForm::toolItems(const ToolSnapshot& tools) {
    std::vector<Machining3DToolItem> items = {{std::string(Machining3DTexts::ownParameters), 0}};
    for (const ToolEntry& tool : tools.tools())
        if (tool.profile == "EndMill" || tool.profile == "BallNose") items.push_back({tool.label(), tool.number});
    return items;
}

void Machining3DForm::show(const Machining3DSettings& s) {
    rough = s.roughing;
    rT = formWhole(s.roughTool);
    rD = formLength(s.roughDiameter);
    roughBall = s.roughBall;
    down = formLength(s.stepDown);
    rOver = formLength(s.roughStepOver);
    allow = formLength(s.allowance);
    rF = formRate(s.roughFeed);
    rPl = formRate(s.roughPlunge);
    rS = formRate(s.roughSpindle);
    ramp = formRate(s.rampAngle);
    finish = s.finishing;
    fT = formWhole(s.finishTool);
    fD = formLength(s.finishDiameter);
    finishBall = s.finishBall;
    fOver = formLength(s.finishStepOver);
    direction = 0;
    for (int i = 0; i < 3; ++i)
        if (s.direction == kFormDirections[i]) direction = i;
    fF = formRate(s.finishFeed);
    fPl = formRate(s.finishPlunge);
    fS = formRate(s.finishSpindle);
    clear = formRate(s.clearance);
    inside = s.stayInside;
    rest = s.rest;
    xT = formWhole(s.restTool);
    xD = formLength(s.restDiameter);
    restBall = s.restBall;
    xOver = formLength(s.restStepOver);
    xDown = formLength(s.restStepDown);
    xThr = formLength(s.restThreshold);
    xF = formRate(s.restFeed);
    xPl = formRate(s.restPlunge);
    xS = formRate(s.restSpindle);
}

// Reads the controls in the order of the record's fields, so the first bad one is the one reported.
Machining3DSettings Machining3DForm::read() const {
    Machining3DSettings s;
    s.roughing = rough;
    s.roughTool = formToolNumber(rT);
    s.roughDiameter = finiteNumber(rD);
    s.roughBall = roughBall;
    s.stepDown = finiteNumber(down);
    s.roughStepOver = finiteNumber(rOver);
    s.allowance = finiteNumber(allow);
    s.roughFeed = finiteNumber(rF);
    s.roughPlunge = finiteNumber(rPl);
    s.roughSpindle = finiteNumber(rS);
    s.rampAngle = finiteNumber(ramp);
    s.finishing = finish;
    s.finishTool = formToolNumber(fT);
    s.finishDiameter = finiteNumber(fD);
    s.finishBall = finishBall;
    s.finishStepOver = finiteNumber(fOver);
    s.direction = kFormDirections[direction >= 0 && direction < 3 ? direction : 0];
    s.finishFeed = finiteNumber(fF);
    s.finishPlunge = finiteNumber(fPl);
    s.finishSpindle = finiteNumber(fS);
    s.clearance = finiteNumber(clear);
    s.stayInside = inside;
    s.rest = rest;
    s.restTool = formToolNumber(xT);
    s.restDiameter = finiteNumber(xD);
    s.restBall = restBall;
    s.restStepOver = finiteNumber(xOver);
    s.restStepDown = finiteNumber(xDown);
    s.restThreshold = finiteNumber(xThr);
    s.restFeed = finiteNumber(xF);
    s.restPlunge = finiteNumber(xPl);
    s.restSpindle = finiteNumber(xS);
    s.validate();
    return s;
}

void Machining3DForm::fill(Machining3DPass pass, const ToolEntry& tool) {
    const bool ball = tool.profile == "BallNose";
    switch (pass) {
    case Machining3DPass::roughing:
        rT = formWhole(tool.number);
        rD = formLength(tool.diameter);
        roughBall = ball;
        rOver = formLength(tool.diameter * tool.stepOver);
        down = formLength(tool.depthPerPass);
        rF = formRate(tool.feed);
        rPl = formRate(tool.plunge);
        rS = formRate(tool.spindle);
        break;
    case Machining3DPass::finishing:
        fT = formWhole(tool.number);
        fD = formLength(tool.diameter);
        finishBall = ball;
        fOver = formLength(tool.diameter * (ball ? 0.1 : 0.15));
        fF = formRate(tool.feed);
        fPl = formRate(tool.plunge);
        fS = formRate(tool.spindle);
        break;
    case Machining3DPass::rest:
        xT = formWhole(tool.number);
        xD = formLength(tool.diameter);
        restBall = ball;
        xOver = formLength(tool.diameter * 0.1);
        xDown = formLength(tool.depthPerPass);
        xF = formRate(tool.feed);
        xPl = formRate(tool.plunge);
        xS = formRate(tool.spindle);
        break;
    }
}

}  // namespace qv
