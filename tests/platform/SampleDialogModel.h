// A small dialog model that shows the pattern to the dialogs that follow it: a row of holes along a line
// or round a circle, with a pop-up, a switch, a field that only the circle enables and a table.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "document/NumberText.h"
#include "platform/CAMError.h"
#include "platform/DialogModel.h"

namespace qv::test {

struct HoleRow {
    int count = 0;
    double diameter = 0;
    bool onCircle = false;
    double radius = 0;  // mm; 0 for a line
    bool chamfer = false;
    std::vector<std::pair<double, double>> extra;  // further holes, X and Y in mm
};

class HoleRowModel final : public DialogModel {
public:
    std::string count = "4";
    std::string diameter = "6";
    Choice layout{{"W linii", "Na okręgu"}, 0};
    std::string radius = "20";
    bool chamfer = false;
    TextTable extra{{"X [mm]", "Y [mm]"}, {{"0", "0"}}};

    std::string title() const override { return "Rząd otworów"; }
    void fields(DialogFields& visit) override {
        visit.text("count", count);
        visit.text("diameter", diameter);
        visit.choice("layout", layout);
        visit.text("radius", radius);
        visit.toggle("chamfer", chamfer);
        visit.table("extra", extra);
    }
    bool enabled(std::string_view key) const override { return key != "radius" || layout.index == 1; }
    void check() const override { (void)apply(); }

    HoleRow apply() const {
        HoleRow row;
        const double n = finiteNumber(count);
        if (n != std::floor(n) || n < 1 || n > 100) throw CAMError("Liczba otworów: liczba całkowita od 1 do 100.");
        row.count = static_cast<int>(n);
        row.diameter = finiteNumber(diameter);
        if (row.diameter <= 0) throw CAMError("Średnica otworu musi być większa od zera.");
        row.onCircle = layout.index == 1;
        if (row.onCircle) {
            row.radius = finiteNumber(radius);
            if (row.radius * 2 <= row.diameter) throw CAMError("Promień okręgu musi być większy od promienia otworu.");
        }
        row.chamfer = chamfer;
        for (const auto& cells : extra.rows) row.extra.emplace_back(finiteNumber(cells[0]), finiteNumber(cells[1]));
        return row;
    }
};

}  // namespace qv::test
