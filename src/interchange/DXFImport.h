// DXF drawings brought into a project: entities as CamBam objects on layers named after the DXF
// layers, block references expanded, units converted to millimetres, touching pieces joined.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"

namespace qv {

class Project;

// The summary of one import.
struct DXFImportReport {
    std::vector<std::string> created;    // ids of the added objects that still exist, in creation order
    int joined = 0;                      // contours formed by joining touching pieces
    std::map<std::string, int> skipped;  // entities that produced nothing, by label
    std::map<std::string, int> noted;    // entities kept although the file left something out, by label
    std::map<std::string, int> paperSpace;  // entities of paper space left out, by type
    // Of skipped's data without a record start, the runs that stood outside any section, where no object
    // can stand.
    int outsideSections = 0;
    std::string unitNote;                // the note of the file's units
    // Blocks holding entities that the drawing never inserts (layout and anonymous blocks left out).
    int unplacedBlocks = 0;
    // The bytes the new objects were counted to take in the saved project before any of them was built:
    // never fewer than their elements take once built.
    std::size_t plannedBytes = 0;
    // The values read and points made again for copies of blocks (what maxDXFWork bounds).
    long long work = 0;

    // The lines for the user, joined with "\n": what was imported and joined (a drawing whose model space
    // held nothing but whose paper space did says so), the unit note, what was kept with a note, and what
    // was left out ("Pominięto: "), in up to three lines: objects damaged or that cannot be drawn (each
    // label says why), texts, fills and solids (with the remark that they are no geometry to machine), and
    // other kinds the import does not read (with the remark that says so); then the paper space left out.
    // Every part is a text of the translation tables, so the whole report is shown in the user's language.
    std::string text() const;
    // The lines of what was left out, as text() gives them, the paper space last.
    std::vector<std::string> skippedLines() const;
    // Labels with their counts ("TEXT ×2"), in ascending label order, joined with ", ".
    static std::string counted(const std::map<std::string, int>& labels);
    // The refusal of a drawing whose every object was lost to damage of the file, naming what was lost.
    std::string damagedMessage() const;
    // Whether the drawing held any object in model space: one was imported, or one was skipped (data
    // outside any section is none).
    bool heldObjects() const;
    // What a drawing that held no object in model space holds: objects in paper space only, or the header and
    // tables and the blocks it never inserts.
    std::string nothingHeldLine() const;
};

// A drawing from which the import kept nothing is refused where it would become a project of its own (the
// command line and opening a drawing in the window), naming what was left out: throws CAMError "W pliku
// DXF nie ma nic do zaimportowania." followed by the report's lines of what was left out, or the report's
// nothingHeldLine for a drawing that holds none (emptyModelSpaceText where its objects all lie in paper space;
// nothing left out but data outside any section, which follows in its line; a container the file left open
// holds nothing either). Does nothing when some object was imported.
void requireImportedObjects(const DXFImportReport& report);

// The first line of the report of a drawing whose model space holds nothing while its paper space does.
inline constexpr std::string_view emptyModelSpaceText = "Obszar modelu jest pusty: rysunek ma obiekty tylko w obszarze papieru.";

// A planar affine map (x, y) → (a·x + c·y + e, b·x + d·y + f).
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Maps x and y; z is kept; the bulge is negated by a mirroring map.
    V apply(const V& p) const;
    double det() const { return a * d - b * c; }
    double scale() const;
    double rotation() const;
    // This map first, then next.
    Affine2 then(const Affine2& next) const;
    // Rotations, uniform scalings and mirrorings (columns of equal length and perpendicular).
    bool isSimilarity() const;
    // Scaling by (sx, sy), then rotation by the angle (degrees, counter-clockwise), then the move to at.
    static Affine2 insert(const V& at, double scaleX, double scaleY, double degrees);
};

// At most this many objects per import.
inline constexpr int maxDXFObjects = 300'000;
// Entity visits (block contents counted once per copy) per import.
inline constexpr long long maxDXFVisits = 10'000'000;
// Values read and points made again for copies of blocks per import: every copy after a record's first
// reading counts its values and the points it makes, also when it is skipped.
inline constexpr long long maxDXFWork = 25'000'000;
// Objects reaching this far from the origin (mm) are skipped.
inline constexpr double dxfRangeLimit = 10'000'000;

// The refusals of the walk's limits, each naming its limit and what brings the drawing under it: blocks
// inserted more than 15 levels deep (a block that inserts itself among them), more than maxDXFVisits
// visits, and more than maxDXFWork values and points read again for copies.
inline constexpr std::string_view dxfNestingLimitMessage =
    "Zbyt głęboko zagnieżdżone bloki DXF: ponad 15 poziomów bloków wstawionych w bloki (limit rysunku; także blok "
    "wstawiający sam siebie). Rozbij zagnieżdżone bloki w programie, który zapisał rysunek.";
inline constexpr std::string_view dxfVisitLimitMessage =
    "Plik DXF zawiera zbyt wiele wstawień bloków: ponad 10 000 000 obiektów we wszystkich kopiach bloków razem (limit "
    "jednego importu). Rozbij tablice wstawień albo usuń zbędne kopie w programie, który zapisał rysunek.";

inline constexpr std::string_view dxfWorkLimitMessage =
    "Plik DXF zawiera zbyt wiele wstawień bloków: ponad 25 000 000 wartości i punktów do przejrzenia we wszystkich "
    "kopiach bloków razem (limit jednego importu). Rozbij tablice wstawień albo usuń zbędne kopie w programie, który "
    "zapisał rysunek.";

// The refusal of a file that holds nothing but white space.
inline constexpr std::string_view dxfEmptyMessage = "Plik DXF jest pusty.";

// The refusal of a drawing that would take the project past Project::maxBytes in either format.
inline constexpr std::string_view dxfProjectTooLargeMessage = "Projekt byłby większy niż 50 MB.";

// Adds the drawing's geometry to the project as one change (one reload), joining touching open pieces
// when asked. Entities that make nothing are counted in the report's skipped, among them those with a
// number that does not read ("LINE z nieprawidłową liczbą"), the record the end of a cut-off file broke
// ("LINE urwany na końcu pliku"), inserts scaled by 0 ("INSERT ze skalą 0"), objects whose points are all
// one point in the document ("LWPOLYLINE bez rozmiaru") and splines whose control data cannot make a curve
// (with the reason: "SPLINE z malejącymi węzłami"), objects whose extrusion is not ±Z ("CIRCLE poza
// płaszczyzną rysunku") and what the reader found lost to a damaged structure. A container without its
// end (a POLYLINE without SEQEND, a BLOCK without ENDBLK ...) is kept up to the next one and noted.
// Consecutive vertices that are one point in the document are merged. Throws dxfEmptyMessage for a file of
// white space, "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: " with what was lost
// when damage left no object (a container left open loses nothing), the reader's CAMError,
// dxfNestingLimitMessage, dxfVisitLimitMessage, dxfWorkLimitMessage, the object-count refusal,
// dxfProjectTooLargeMessage (as soon as what the walk has made, counted in the fewest bytes it can take in
// the saved project as the writers format it, passes the limit; and when the elements to be written,
// counted after the join, would: before any of it is in the document) and xmlNoMemoryMessage; a refusal
// leaves the document as it was.
DXFImportReport importDXF(Project& project, std::string_view data, bool joinPieces = true);

}  // namespace qv
