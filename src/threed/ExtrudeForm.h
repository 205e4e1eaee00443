// The extrusion form: the selected contours become one extrusion feature of a kind and depth, with a new
// stock thickness and, on request, its machining operation cut with a flat end mill of the library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DisplayUnit.h"
#include "platform/DialogModel.h"
#include "tools/ToolEntry.h"

namespace qv {

class Settings;
class ToolLibrary;

// The library's tools whose profile is exactly "EndMill", in library order; the tool pop-ups of
// extrusions list these, and a chosen index is looked up in this list as it is when the index is used.
std::vector<ToolEntry> endMills(const std::vector<ToolEntry>& tools);
std::vector<ToolEntry> endMills(const ToolLibrary& library);

// A feature name as typed, with blanks and tabs trimmed at both ends; a line break in it stays.
std::string trimBlanks(std::string_view name);

// What the form was answered with, lengths in mm.
struct ExtrudeRequest {
    std::string name;  // blanks and tabs trimmed at both ends
    std::string kind;
    double depth = 0;
    double thickness = 0;
    std::optional<ToolEntry> tool;  // only when an operation is wanted

    friend bool operator==(const ExtrudeRequest&, const ExtrudeRequest&) = default;
};

class ExtrudeForm final : public DialogModel {
public:
    // The setting that remembers the library number of the last end mill an extrusion was cut with.
    static constexpr std::string_view toolSettingKey = "extrude.tool";
    static constexpr std::string_view noEndMill =
        "Biblioteka nie ma frezu płaskiego. Dodaj go w Narzędzia → Biblioteka narzędzi.";
    static constexpr std::string_view emptySelection =
        "Zaznacz zamknięte kontury do wyciągnięcia (np. obrys detalu, otwory, kieszenie, tekst).";
    // The explanation under the message, with the break-through allowance.
    static std::string informative();

    // shapeKinds: the kinds of the selected shapes; one circle alone starts as a through hole, anything
    // else as a pocket. stockThickness in mm; storedTool: the remembered end mill number, when any.
    ExtrudeForm(const std::vector<std::string>& shapeKinds, double stockThickness, std::vector<ToolEntry> mills,
                std::optional<std::int64_t> storedTool, DisplayUnit unit = DisplayUnit::current());

    std::string name;
    Choice kind;
    std::string depth;      // in the unit
    std::string thickness;  // in the unit
    bool createOperation = true;
    Choice tool;  // no options when the library has no flat end mill

    // "Wyciągnięcie 2.5D: N konturów".
    std::string title() const override;
    DisplayUnit unit() const { return unit_; }
    const std::vector<ToolEntry>& mills() const { return mills_; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)apply(); }
    // With an operation wanted, verify's check of the values check() passed; none else, or without verify.
    std::optional<LongCheck> longCheck() const override;
    // Set by the command that opens the form: makes, on the main thread, the check of the values against
    // the drawing (the new operation's test generation). Its work grows with the contours: it is the
    // form's long check.
    std::function<LongCheck(const ExtrudeRequest&)> verify;
    // The values read in the order kind, depth, thickness, tool. Throws CAMError: the length reader's
    // message, or noEndMill when an operation is wanted and no end mill is chosen.
    ExtrudeRequest apply() const;

    // The remembered end mill number under toolSettingKey when the setting holds an integer.
    static std::optional<std::int64_t> storedTool(const Settings& settings);

private:
    size_t shapes_ = 0;
    std::vector<ToolEntry> mills_;
    DisplayUnit unit_;
    // The exact values behind the depth and thickness shown.
    ShownValues shown_;
};

}  // namespace qv
