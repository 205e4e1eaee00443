// The ASCII DXF reader: the bytes of a drawing as a lossless record of its units, layers, blocks and
// entities, plus the number, unit and colour tables the importer reads it with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/V.h"

namespace qv::DXF {

// Files above this many bytes are refused before they are read.
inline constexpr std::uintmax_t maxBytes = 256'000'000;
inline constexpr std::string_view tooLargeMessage = "Plik DXF jest większy niż 256 MB.";

// One group pair: the code and its value text (trimmed, Unicode escapes decoded).
using Pair = std::pair<std::int64_t, std::string>;

// One record: its type (the value of the opening code-0 pair, case as in the file), every pair up to
// the next code-0 pair in file order, and for a POLYLINE the pairs of each of its VERTEX records.
struct Entity {
    std::string type;
    std::vector<Pair> codes;
    std::vector<std::vector<Pair>> vertices;
};

// A block definition: its base point (code 10 and 20) and its entities.
struct Block {
    V base;
    bool baseRead = true;  // false when the file gives a base coordinate that is not a finite number
    std::vector<Entity> entities;
    // The label of the damage its BLOCK record took (a code held twice ended it early, so its name or base
    // may be wrong); empty when it is whole.
    std::string damage;
};

struct Document {
    int units = 4;                       // $INSUNITS; 4 (mm) when the file gives no readable one
    bool unitsRead = true;               // false when the file gives $INSUNITS a value that is no integer
    std::map<std::string, long long> layers;  // layer name → colour number (never negative)
    std::map<std::string, Block> blocks;
    std::vector<Entity> entities;         // the ENTITIES section outside any block, in file order
    // The type of the record the end of the text cut off: the file ends inside the BLOCKS or ENTITIES
    // section, with no code-0 pair after the record's last pair (a POLYLINE still waiting for its SEQEND
    // counts as that record). Such a record is neither stored nor dropped in silence. Empty when none.
    std::string cutOff;
    // What the file left out without a loss, by report label: containers that were not closed (a SECTION,
    // TABLE, BLOCK or POLYLINE ends where the next one of its level begins, or its section or the file
    // ends, and keeps what it holds) and a missing EOF.
    std::map<std::string, int> noted;
    // What the damage of the structure lost, by report label: data whose record start is missing, records
    // outside any section or (in BLOCKS) any block, sections without a name or with one no DXF section has,
    // vertices without any data, records that ran into data of no record (they ended early at a code they
    // hold twice, or a value of theirs traded places with the next record's start; a POLYLINE whose vertex
    // did is lost whole), and records whose space marker is neither model nor paper space.
    std::map<std::string, int> lost;
    // The entities of paper space, which the drawing leaves out, by type: those of the ENTITIES section
    // marked so (group 67 = 1) and those of the layouts' blocks ("*Paper_Space..."), which are not kept
    // among the blocks.
    std::map<std::string, int> paperSpace;
};

// Reads the bytes (UTF-8, else ISO Latin-1). Throws CAMError for a binary DXF, for a group-code line
// that is not an integer ("To nie jest poprawny plik DXF (wiersz N).") and for more than maxBytes.
Document parse(std::string_view bytes);

// One group pair whose value is a view of the text (or of a decoded copy when it held escapes).
using Field = std::pair<std::int64_t, std::string_view>;

// A record of the flat reading: its type and the bytes of its pairs, [begin, end) of the text (whole
// pairs, from the code line after the type to the next code-0 line); a POLYLINE also the spans of its
// VERTEX records, a range of FlatDocument::vertexSpans.
struct RecordSpan {
    std::string_view type;
    std::size_t begin = 0, end = 0;
    std::uint32_t firstVertex = 0, vertexCount = 0;
};

struct FlatBlock {
    V base;
    bool baseRead = true;
    std::vector<RecordSpan> entities;
    std::string damage;  // as Block::damage
};

// The same reading as parse without a copy of any value: records are spans of the text, read into
// pairs only when they are used (FieldReader). Holds the text when it had to be decoded from Latin-1;
// otherwise the bytes given to parseFlat must outlive it.
struct FlatDocument {
    int units = 4;
    bool unitsRead = true;
    std::map<std::string, long long> layers;
    std::map<std::string, FlatBlock> blocks;
    std::vector<RecordSpan> entities;
    std::vector<std::pair<std::size_t, std::size_t>> vertexSpans;
    std::string cutOff;  // as Document::cutOff
    std::map<std::string, int> noted, lost, paperSpace;  // as Document::noted, Document::lost and Document::paperSpace
    // Runs of pairs outside any section and any record (header variables written after their section was
    // closed, as some programs' templates do): no record stands there, so nothing of the drawing was lost;
    // the report counts them as data without their record's start.
    int outsideSections = 0;
    std::string_view text;
    std::shared_ptr<const std::string> decodedText;          // the Latin-1 text as UTF-8, when it was
    std::shared_ptr<std::deque<std::string>> decodedTypes;   // record types that held escapes
};

// Reads the bytes as parse does (the same checks and errors), keeping records as spans.
FlatDocument parseFlat(std::string_view bytes);

// Reads the pairs of a span; values that held escapes are decoded into its own store, which lives until
// clear().
class FieldReader {
public:
    // Appends the pairs of [begin, end) of the text to out, in file order.
    void read(std::string_view text, std::size_t begin, std::size_t end, std::vector<Field>& out);
    void clear() { decoded_.clear(); }

private:
    std::deque<std::string> decoded_;
};

// num and nums over viewed pairs.
double firstNumber(std::span<const Field> codes, std::int64_t code, double fallback = 0);
std::vector<double> numbers(std::span<const Field> codes, std::int64_t code);
// True when every pair with one of the codes reads as a finite number (also when there is none).
bool numbersRead(std::span<const Field> codes, std::span<const std::int64_t> numeric);
// The kinds of entity the import draws (LINE, LWPOLYLINE, POLYLINE, CIRCLE, ARC, ELLIPSE, SPLINE, POINT,
// INSERT), in the reader's order.
std::vector<std::string_view> drawnKinds();
// The codes whose values the import reads as numbers, by entity type (the drawn kinds; none for the
// others), and those of a POLYLINE's VERTEX records. Every kind that has them holds its extrusion
// direction in 210, 220 and 230.
std::span<const std::int64_t> numberCodes(std::string_view type);
// The codes a record of the type holds at most once (drawn kinds, VERTEX and BLOCK; none for the others,
// whose records end only at a second handle, layer or space marker): a second one ends the record.
std::span<const std::int64_t> singleCodes(std::string_view type);
// Whether the kind of entity carries an extrusion direction.
bool hasExtrusion(std::string_view type);
inline constexpr std::int64_t vertexNumberCodes[] = {10, 20, 30, 42};

// Whether each point a record of the type holds once (its codes 10, 20, 30 and 11, 21, 31) is given whole or
// not at all: X and Y together, Z only with them. An absent point takes the format's default; half a point
// is damage.
bool pointsWhole(std::string_view type, std::span<const Field> codes);

// The group codes DXF defines, as closed ranges in ascending order: 0–9 texts (5 a handle), 10–59 reals,
// 60–79 and 90–99 integers, 100–102 and 105 markers and a handle, 110–149 reals, 160–179 integers, 210–239
// reals, 270–299 integers and flags, 300–481 texts, binary chunks, handles, integers and reals by range,
// 999 a comment and 1000–1071 extended data. A code outside them is damage of the file.
std::vector<std::pair<std::int64_t, std::int64_t>> definedCodeRanges();
bool definedCode(std::int64_t code);
// Whether the value is one its code can hold as DXF defines it: a number for a real or an integer, hexadecimal
// digits for a handle or a binary chunk, a brace for a control string, any text for a text. False for a code
// DXF does not define.
bool valueFits(std::int64_t code, std::string_view value);

// The value of the entity's first pair with the code as a finite number; the default otherwise.
double num(const Entity& entity, std::int64_t code, double fallback = 0);
// The values of all pairs with the code that read as finite numbers, in order.
std::vector<double> nums(const std::vector<Pair>& codes, std::int64_t code);
// A whole value read as a finite decimal number (optional sign, fraction, exponent; nothing else).
std::optional<double> number(std::string_view value);
// A whole value read as a decimal integer (optional sign, digits only); saturated to the 64-bit range.
std::optional<std::int64_t> integer(std::string_view value);

// "\U+XXXX" and "_U+XXXX" decoded to their characters; surrogates and characters XML cannot hold stay
// as written.
std::string unescapeDXF(std::string_view value);
// The escape pattern: a backslash or underscore, "U+" and four hexadecimal digits (captured).
const std::regex& unicodeEscape();

// The labels of the structure's damage in the import report.
inline constexpr std::string_view unendedPolylineLabel = "POLYLINE bez SEQEND (zakończona przed następnym obiektem)";
inline constexpr std::string_view unendedBlockLabel =
    "BLOCK bez ENDBLK (zakończony przed następnym blokiem lub końcem sekcji)";
inline constexpr std::string_view unendedTableLabel =
    "TABLE bez ENDTAB (zakończona przed następną tabelą lub końcem sekcji)";
inline constexpr std::string_view unendedSectionLabel = "SECTION bez ENDSEC (zakończona przed następną sekcją)";
inline constexpr std::string_view missingEOFLabel = "brak EOF (plik mógł zostać ucięty)";
inline constexpr std::string_view strayDataLabel = "dane bez początku rekordu";
inline constexpr std::string_view unnamedSectionLabel = "SECTION bez nazwy";
// A record the end of the file cut right after its code 0: not even its type is left.
inline constexpr std::string_view untypedCutLabel = "obiekt bez typu urwany na końcu pliku";
// A record that holds no pair at all.
inline std::string emptyRecordLabel(std::string_view type) { return std::string(type) + " bez danych"; }
// A record that ended early at a second pair of a code it holds once.
inline std::string repeatedCodeLabel(std::string_view type, std::int64_t code) {
    return std::string(type) + " z powtórzonym kodem " + std::to_string(code);
}
// A record that holds a code DXF does not define (a value line read as a code, a damaged code line).
inline std::string unknownCodeLabel(std::string_view type, std::int64_t code) {
    return std::string(type) + " z nieznanym kodem " + std::to_string(code);
}
// A record that ends in the type of the next record (or in the end marker after it) where that record's
// start is missing: the code-0 line of that start traded places with one of this record's values.
inline std::string displacedStartLabel(std::string_view type) {
    return std::string(type) + " z wartością zamienioną z następnym kodem 0";
}
// A record whose space marker (group 67) is neither 0 (model space) nor 1 (paper space).
inline std::string unknownSpaceLabel(std::string_view type) { return std::string(type) + " z nieprawidłowym kodem 67"; }
// A polyline one of whose vertices was damaged (ended early, lost its start, or misses its coordinates).
inline std::string damagedVertexLabel(std::string_view type) { return std::string(type) + " z uszkodzonym wierzchołkiem"; }
// An entity one of whose points misses a coordinate: an X without its Y (or the other way round), a Z
// without them, a SPLINE point without a coordinate its other points have.
inline std::string incompletePointLabel(std::string_view type) { return std::string(type) + " z niepełnym punktem"; }
// A section whose name no DXF section has.
inline std::string unknownSectionLabel(std::string_view name) { return "SECTION " + std::string(name) + " o nieznanej nazwie"; }
// A record outside any section, and one in the BLOCKS section outside any block.
inline std::string outsideSectionLabel(std::string_view type) { return std::string(type) + " poza sekcją"; }
inline std::string outsideBlockLabel(std::string_view type) { return std::string(type) + " poza blokiem"; }

// The note for the import report when $INSUNITS has a value that is no integer.
inline constexpr std::string_view unreadUnitsNote = "Jednostek pliku nie można odczytać — przyjęto milimetry.";

// Millimetres per drawing unit for a $INSUNITS code, and the note for the import report.
struct UnitScale {
    double factor = 1;
    std::string note;
};
UnitScale unitScale(long long units);

// The "r,g,b" text of a DXF colour number (≥ 0).
std::string aciColour(long long index);

}  // namespace qv::DXF
