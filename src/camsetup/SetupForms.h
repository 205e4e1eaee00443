// Two small dialogs of the machining setup: text turned into contours (text, font family, letter
// height, baseline start) and the library tool to write into an operation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/DisplayUnit.h"
#include "document/V.h"
#include "platform/DialogModel.h"
#include "tools/ToolEntry.h"

namespace qv {

// The checked entries of the text dialog; lengths in mm.
struct TextOutlineRequest {
    std::string typed;   // the text as typed, "\n" sequences kept (the edit's name)
    std::string text;    // every two-character "\n" turned into a line feed
    std::string family;  // also the font name handed to the outline reader
    double height = 0;
    V origin;
};

class TextOutlineForm final : public DialogModel {
public:
    static constexpr std::string_view information =
        "Litery stają się zamkniętymi polilinami (z otworami, np. w „O”). Nadają się do V-carvingu, kieszeni i "
        "profilu. Nowa linia: wpisz \\n.";

    // The families in their listed order with the remembered one preselected (see preferredFontFamily);
    // the height (mm) shown in the display unit. Without any family the list offers "Helvetica".
    TextOutlineForm(std::vector<std::string> families, const std::string& family,
                    const std::optional<std::string>& matched, double height);

    std::string text = "Quorvane";
    Choice font;
    std::string height;  // the lengths in the display unit
    std::string x, y;

    std::string title() const override { return "Tekst jako kontury"; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)apply(); }
    // Throws the number message of the first field that does not read (height, X, Y), and
    // unknownFontMessage for a family that resolves to no font.
    TextOutlineRequest apply() const;

private:
    // The exact values behind the height and the start point shown.
    ShownValues shown_;
};

class LibraryToolChoice final : public DialogModel {
public:
    static constexpr std::string_view information =
        "Numer, średnica, typ, posuwy, obroty i zagłębienie zostaną wpisane do operacji jako jawne wartości "
        "(CamBam je odczyta).";

    // The tools in library order; the tool numbered as the operation's ToolNumber text (a decimal integer)
    // preselected, else the first.
    LibraryToolChoice(const std::string& operationName, const std::string& toolNumber, std::vector<ToolEntry> tools);

    Choice tool;

    std::string title() const override { return title_; }
    void fields(DialogFields& visit) override { visit.choice("tool", tool); }
    void check() const override {}
    const ToolEntry& apply() const { return tools_[static_cast<size_t>(tool.index)]; }

private:
    std::string title_;
    std::vector<ToolEntry> tools_;
};

}  // namespace qv
