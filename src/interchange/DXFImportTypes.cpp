// The value types of a DXF import: the planar affine map of block references and the import's report.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "interchange/DXFImport.h"

namespace qv {

V Affine2::apply(const V& p) const {
    return V(a * p.x + c * p.y + e, b * p.x + d * p.y + f, p.z, det() < 0 ? -p.bulge : p.bulge);
}

double Affine2::scale() const { return std::sqrt(std::fabs(det())); }

double Affine2::rotation() const { return std::atan2(b, a); }

Affine2 Affine2::then(const Affine2& n) const {
    return Affine2{n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d,
                   n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

bool Affine2::isSimilarity() const {
    const double la = std::hypot(a, b), lb = std::hypot(c, d);
    const bool equal = la >= 1 ? std::fabs(la - lb) < la * 1e-9 : std::fabs(la - lb) < 1e-9;
    return equal && std::fabs(a * c + b * d) < std::max(la * lb, 1.0) * 1e-9;
}

Affine2 Affine2::insert(const V& at, double scaleX, double scaleY, double degrees) {
    constexpr double degree = std::numbers::pi / 180;
    const double cosine = std::cos(degrees * degree), sine = std::sin(degrees * degree);
    return Affine2{cosine * scaleX, sine * scaleX, -sine * scaleY, cosine * scaleY, at.x, at.y};
}

std::string DXFImportReport::counted(const std::map<std::string, int>& labels) {
    std::string out;
    for (const auto& [label, count] : labels) out += (out.empty() ? "" : ", ") + label + " ×" + std::to_string(count);
    return out;
}

std::string DXFImportReport::text() const {
    std::vector<std::string> lines;
    if (!created.empty() || !skipped.empty()) {
        lines.push_back("Zaimportowano obiektów: " + std::to_string(created.size()));
    } else {
        lines.push_back("Plik nie zawiera geometrii (tylko nagłówek i tabele).");
    }
    if (joined > 0) lines.push_back("Połączono w kontury: " + std::to_string(joined));
    if (!unitNote.empty()) lines.push_back(unitNote);
    if (!noted.empty()) lines.push_back("Zaimportowano z uwagą: " + counted(noted));
    if (!skipped.empty()) {
        std::string line = "Pominięto: ";
        line += counted(skipped);
        lines.push_back(line + " (napisy, wypełnienia i bryły nie są geometrią do obróbki)");
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace qv
