// The value types of a DXF import: the planar affine map of block references, the import's report with
// its refusals, and the groups of its labels.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/CamBamPrimitives.h"
#include "document/TextLines.h"
#include "interchange/DXF.h"
#include "interchange/DXFDuplicates.h"
#include "interchange/DXFImport.h"
#include "interchange/DXFImportLabels.h"
#include "platform/CAMError.h"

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

namespace {

// The line of the paper space left out, by type.
std::string paperSpaceLine(const std::map<std::string, int>& paperSpace) {
    return "Pominięto obszar papieru: " + DXFImportReport::counted(paperSpace) + " (import czyta tylko obszar modelu)";
}

}  // namespace

std::string DXFImportReport::counted(const std::map<std::string, int>& labels) {
    std::string out;
    for (const auto& [label, count] : labels) out += (out.empty() ? "" : ", ") + label + " ×" + std::to_string(count);
    return out;
}

std::vector<std::string> DXFImportReport::skippedLines() const {
    std::map<std::string, int> groups[3];
    for (const auto& [label, count] : skipped) groups[static_cast<int>(dxfimport::groupOf(label))][label] = count;
    std::vector<std::string> lines;
    if (!groups[0].empty()) lines.push_back("Pominięto: " + counted(groups[0]));
    if (!groups[1].empty())
        lines.push_back("Pominięto: " + counted(groups[1]) + " (napisy, wypełnienia i bryły nie są geometrią do obróbki)");
    if (!groups[2].empty()) lines.push_back("Pominięto: " + counted(groups[2]) + " (tych rodzajów obiektów import nie odczytuje)");
    if (!paperSpace.empty()) lines.push_back(paperSpaceLine(paperSpace));
    return lines;
}

bool DXFImportReport::heldObjects() const {
    if (!created.empty()) return true;
    int skippedCount = 0;
    for (const auto& [label, count] : skipped) skippedCount += count;
    return skippedCount > outsideSections;
}

std::string DXFImportReport::nothingHeldLine() const {
    if (!paperSpace.empty()) return std::string(emptyModelSpaceText);
    if (unplacedBlocks > 0)
        return "Plik nie zawiera geometrii (tylko nagłówek, tabele i bloki, których rysunek nie wstawia: " +
               std::to_string(unplacedBlocks) + ").";
    return "Plik nie zawiera geometrii (tylko nagłówek i tabele).";
}

std::string DXFImportReport::text() const {
    std::vector<std::string> lines;
    const bool held = heldObjects();
    lines.push_back(held ? "Zaimportowano obiektów: " + std::to_string(created.size()) : nothingHeldLine());
    if (joined > 0) lines.push_back("Połączono w kontury: " + std::to_string(joined));
    if (!unitNote.empty()) lines.push_back(unitNote);
    // A container left open in a drawing that holds nothing kept nothing.
    if (!noted.empty() && held) lines.push_back("Zaimportowano z uwagą: " + counted(noted));
    for (std::string& line : skippedLines()) lines.push_back(std::move(line));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

std::string DXFImportReport::damagedMessage() const {
    std::map<std::string, int> damage = skipped;
    damage.insert(noted.begin(), noted.end());
    std::string message = "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: " + counted(damage) + ".";
    if (!paperSpace.empty()) message += "\n" + paperSpaceLine(paperSpace);
    return message;
}

void requireImportedObjects(const DXFImportReport& report) {
    if (!report.created.empty()) return;
    // Containers left open keep what they hold: with nothing left out but data outside any section, the
    // drawing held no object.
    std::string message;
    if (!report.heldObjects()) {
        message = report.nothingHeldLine();
    } else {
        message = "W pliku DXF nie ma nic do zaimportowania.";
        if (!report.noted.empty()) message += "\nZaimportowano z uwagą: " + DXFImportReport::counted(report.noted);
    }
    // The kinds of objects left out are the file's own words: each stays on its line.
    for (const std::string& line : report.skippedLines()) message += "\n" + oneLine(line);
    throw CAMError(message);
}

namespace dxfimport {

std::vector<std::string> everyLabel(std::string_view type) {
    std::vector<std::string> labels = {
        unreadNumberLabel(type), cutOffLabel(type), outOfRangeLabel(type), sizelessLabel(type), offPlaneLabel(type),
        countMismatchLabel(type, 90), DXF::incompletePointLabel(type), std::string(undefinedBlockLabel),
        std::string(flatInsertLabel), std::string(damagedBlockLabel), std::string(emptyBlockLabel), std::string(meshLabel),
        std::string(splineWithoutDataLabel), std::string(doubledLabel), DXF::repeatedCodeLabel(type, 10),
        DXF::damagedVertexLabel(type), DXF::unknownCodeLabel(type, 180), DXF::displacedStartLabel(type),
        DXF::unknownSpaceLabel(type),
        DXF::unknownSectionLabel(type), DXF::emptyRecordLabel(type),
        DXF::outsideSectionLabel(type), DXF::outsideBlockLabel(type), std::string(DXF::unendedPolylineLabel),
        std::string(DXF::unendedBlockLabel), std::string(DXF::unendedTableLabel), std::string(DXF::unendedSectionLabel),
        std::string(DXF::missingEOFLabel), std::string(DXF::strayDataLabel), std::string(DXF::unnamedSectionLabel), std::string(DXF::untypedCutLabel),
        std::string(type)};
    for (const SplineFault fault : {SplineFault::degree, SplineFault::tooManyPoints, SplineFault::tooFewPoints,
                                    SplineFault::knotCount, SplineFault::knot, SplineFault::weight,
                                    SplineFault::fallingKnots, SplineFault::noSpan, SplineFault::controlPoint,
                                    SplineFault::samples})
        labels.push_back(splineFaultText(type, fault));
    return labels;
}

LabelGroup groupOf(std::string_view label) {
    // Texts and dimensions, fills, and solids, surfaces and meshes.
    static constexpr std::string_view notGeometry[] = {
        "TEXT", "MTEXT", "ATTRIB", "ATTDEF", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER", "MLEADER",
        "MULTILEADER", "TOLERANCE", "RTEXT", "ARCALIGNEDTEXT", "HATCH", "SOLID", "TRACE", "WIPEOUT", "MPOLYGON",
        "3DSOLID", "BODY", "REGION", "SURFACE", "PLANESURFACE", "EXTRUDEDSURFACE", "LOFTEDSURFACE", "REVOLVEDSURFACE",
        "SWEPTSURFACE", "NURBSSURFACE", "3DFACE", "MESH", meshLabel};
    if (std::find(std::begin(notGeometry), std::end(notGeometry), label) != std::end(notGeometry)) return LabelGroup::notGeometry;
    // A kind skipped for being a kind is named by its type alone: capitals, digits and underscores.
    const bool kind = !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    return kind ? LabelGroup::unreadKind : LabelGroup::fault;
}

}  // namespace dxfimport

}  // namespace qv
