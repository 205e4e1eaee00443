// The 3D machining window's form as plain values: the field texts, check boxes and pop-up choices, moving
// settings between the form and a record, filling a pass from a library tool, and the window's texts
// (model line, default thickness, run report).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "camsetup/ToolNumbers.h"
#include "document/DisplayUnit.h"
#include "document/Model3DMarker.h"
#include "nc/StockHeightmap.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace Machining3DTexts {
// The warning sign that opens every error line of the window.
inline constexpr std::string_view warning = "\u26A0\uFE0E ";
inline constexpr std::string_view computing = "Liczenie ścieżek 3D (opuszczanie narzędzia na model)…";
inline constexpr std::string_view ownParameters = "— własne parametry —";
inline constexpr std::string_view thicknessRange = "Grubość materiału: od 0 do 1000 mm.";
inline constexpr std::string_view generateFirst = "Najpierw wygeneruj ścieżki.";
inline constexpr std::string_view settingsEdit = "Ustawienia obróbki 3D";
inline constexpr std::string_view removeEdit = "Usuń model 3D";
inline constexpr std::string_view stlMessage =
    "Zapisuje model widziany z góry (mapa wysokości z podstawą) — np. do druku 3D lub sprawdzenia.";

// "Model 80 × 60 mm, od Z -12,5 do Z 0, siatka 0,2 mm."
std::string modelLine(const Relief& relief);
// The thickness a model suggests: its depth plus 1 mm rounded up, at least 1, with 3 decimals.
std::string defaultThickness(const Relief& relief);
// The report of an accepted run: the rest-skipped line when it applies, one line per program, the
// quality and leftover lines, the spoilboard and rapid warnings when they apply, the closing remark.
std::string report(const std::vector<NCProgram>& programs, const Machining3DSettings& settings,
                   const StockHeightmap& stock, const Machining3D::Quality& quality);
}  // namespace Machining3DTexts

// One entry of a tool pop-up: the title and the tool number (0 for own parameters).
struct Machining3DToolItem {
    std::string title;
    std::int64_t number = 0;
    std::string name = {};  // the tool's own name, which the title holds; none for own parameters
    friend bool operator==(const Machining3DToolItem&, const Machining3DToolItem&) = default;
};

// Every control of the form. Check boxes start off and the thickness empty; the fields hold the default
// settings.
struct Machining3DForm {
    bool rough = false, roughBall = false;
    std::string rT, rD, down, rOver, allow, rF, rPl, rS, ramp;
    bool finish = false, finishBall = false;
    std::string fT, fD, fOver, fF, fPl, fS;
    int direction = 0;  // index into directionItems(); -1: none chosen (a stored direction that did not read)
    bool rest = false, restBall = false;
    std::string xT, xD, xOver, xDown, xThr, xF, xPl, xS;
    std::string clear;
    std::string thickness;
    bool inside = false;
    // Chosen entries of the three tool pop-ups (0: own parameters).
    int roughTool = 0, finishTool = 0, restTool = 0;

    Machining3DForm();
    friend bool operator==(const Machining3DForm&, const Machining3DForm&) = default;

    // "Wzdłuż X", "Wzdłuż Y", "X, potem Y (krzyżowo)", standing for "X", "Y", "XY".
    static const std::vector<std::string>& directionItems();
    // Own parameters, then every end mill and ball nose of the library in its order.
    static std::vector<Machining3DToolItem> toolItems(const ToolSnapshot& tools);

    // Writes a record into the form (check boxes, fields, direction); tool pop-ups and thickness stay.
    // The fields of a stored record that did not read (unread: a value that does not read or a key the
    // record lacks) show "?" and keep their refusal, a direction that did not read leaves the pop-up
    // without a choice (-1) and keeps its refusal, and a record whose model did not read keeps its
    // refusal for every read; a check box cannot show "?", so a damaged or missing on/off field shows its
    // default and keeps its refusal until the box is set (setCheck).
    void show(const Machining3DSettings& settings, const std::vector<Model3DMarker::UnreadField>& unread = {});
    // Sets a check box as the user does: its value is the user's from now on.
    void setCheck(bool Machining3DForm::*box, bool on);
    // The record the form holds, checked. Throws CAMError: the stored refusal of a field that did not
    // read and still shows "?" (of the direction while none is chosen, of a check box until it is set, of
    // the record's model always), "Nieprawidłowa liczba: " + text, the tool number rule, or the record's
    // own range message.
    Machining3DSettings read() const;
    // read(), where first each pass that is on must cut with the library's tool of its number when the
    // library has one: its ball or flat end and its diameter. Throws CAMError naming the pass, both cutters
    // and what puts it right: "Wykańczająca: T1 w bibliotece narzędzi: frez płaski Ø3 mm („Frez płaski
    // 3 mm”); przejście: frez kulisty Ø3 mm. Wybierz przejściu narzędzie z listy „Narzędzie:” albo wpisz
    // numer, którego biblioteka nie ma."
    Machining3DSettings read(const ToolSnapshot& tools) const;
    // read(tools), where then no pass that is on may be a program for tool 0 cut by another cutter than its
    // own, nor leave another cutter to one, in the 3D export's sequence of the project's `uses` with the
    // model's (its id and name) passes in place of its stored ones (modelKeptCutterClash). Throws CAMError
    // naming the pass of the model and keptCutterReason: "Wykańczająca: T0 nie zmienia narzędzia, …".
    Machining3DSettings read(const ToolSnapshot& tools, const std::vector<ToolUse>& uses, std::int64_t model,
                             const std::string& name) const;
    // Fills one pass from a library tool: number, diameter, ball, step-over (and step-down where the pass
    // has one), feed, plunge and spindle. Nothing else changes.
    void fill(Machining3DPass pass, const ToolEntry& tool);

private:
    // The exact values behind the numbers show() and fill() put into the fields. They are no control of
    // the form: forms compare by what their controls hold.
    struct Remembered {
        ShownValues values;
        // The refusals of stored fields that did not read, by field key.
        std::map<std::string, std::string, std::less<>> unread;
        friend bool operator==(const Remembered&, const Remembered&) { return true; }
    };
    Remembered remembered_;
    ShownValues& shown() { return remembered_.values; }
    const ShownValues& shown() const { return remembered_.values; }
    // The controls as settings, each read, none of the settings' own checks made.
    Machining3DSettings controls() const;
    // The number of a field: its stored refusal while it shows "?" for a value that did not read, else
    // the shown or typed value.
    double number(std::string_view key, const std::string& text) const;
    // A check box's value, or the stored refusal of its on/off field while the box was not set.
    bool check(std::string_view key, bool on) const;
};

}  // namespace qv
