// The ASCII DXF reader and its number, unit, escape and colour tables.
#include "interchange/DXF.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "document/NumberText.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"

namespace qv::DXF {

namespace {

// Horizontal white space at text[pos]: its byte length, 0 when there is none. Spaces, tabs and the
// Unicode space separators (no-break, em, ideographic ...).
size_t blankAt(std::string_view text, size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == ' ' || c == '\t') return 1;
    if (c < 0x80) return 0;
    const auto [cp, length] = decodeUtf8(text, pos);
    if (length == 0) return 0;
    const bool space = cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
                       cp == 0x205F || cp == 0x3000;
    return space ? length : 0;
}

size_t blankEndingAt(std::string_view text, size_t end) {
    // Longest blank that ends exactly at `end` (UTF-8 sequences are at most 3 bytes for these).
    for (size_t length = 1; length <= 3 && length <= end; ++length)
        if (blankAt(text, end - length) == length) return length;
    return 0;
}

std::string_view trimBlanks(std::string_view text) {
    // Most lines neither start nor end with a space, a tab or a multi-byte character.
    if (!text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text.front());
        const unsigned char last = static_cast<unsigned char>(text.back());
        if (first != ' ' && first != '\t' && first < 0x80 && last != ' ' && last != '\t' && last < 0x80) return text;
    }
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t n = blankAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t n = blankEndingAt(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

// Splits at CR LF, CR and LF; a final break yields a last, empty line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        start_ = pos_;
        const char* data = text_.data();
        const size_t size = text_.size();
        while (pos_ < size && data[pos_] != '\n' && data[pos_] != '\r') ++pos_;
        const std::string_view line = text_.substr(start_, pos_ - start_);
        if (pos_ == size) {
            done_ = true;
        } else {
            if (data[pos_] == '\r' && pos_ + 1 < size && data[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        return line;
    }
    // Where the line last returned begins.
    size_t lastStart() const { return start_; }

private:
    std::string_view text_;
    size_t pos_ = 0, start_ = 0;
    bool done_ = false;
};

// A value with its escapes decoded: the text itself when it holds none, else a copy kept in the store.
std::string_view decoded(std::string_view raw, std::deque<std::string>& store) {
    if (raw.find("U+") == std::string_view::npos) return raw;
    store.push_back(unescapeDXF(raw));
    return store.back();
}

// A pair as found: its code, its trimmed value (escapes not yet decoded) and where its code line begins.
struct RawPair {
    std::int64_t code = 0;
    std::string_view value;
    size_t start = 0;
};

// The group pairs of the text in order: two lines each, an odd last line ignored. The code line must be
// an integer.
class RawPairs {
public:
    explicit RawPairs(std::string_view text) : lines_(text) {}
    std::optional<RawPair> next() {
        auto codeLine = lines_.next();
        if (!codeLine) return std::nullopt;
        const size_t start = lines_.lastStart();
        auto valueLine = lines_.next();
        if (!valueLine) return std::nullopt;
        lineNumber_ += 2;
        const auto code = integer(trimBlanks(*codeLine));
        if (!code) throw CAMError("To nie jest poprawny plik DXF (wiersz " + std::to_string(lineNumber_ - 1) + ").");
        return RawPair{*code, trimBlanks(*valueLine), start};
    }

private:
    Lines lines_;
    long long lineNumber_ = 0;
};

const std::string_view* firstValue(std::span<const Field> codes, std::int64_t code) {
    for (const auto& field : codes)
        if (field.first == code) return &field.second;
    return nullptr;
}

// Whether the value could be a record's type: a word of three or more capitals, digits and underscores,
// with a capital among them ("LINE", "3DFACE", "ACAD_TABLE").
bool couldBeRecordType(std::string_view value) {
    if (value.size() < 3) return false;
    bool letter = false;
    for (const char c : value) {
        if (c >= 'A' && c <= 'Z') {
            letter = true;
        } else if (!((c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return letter;
}

bool isEndMarkerType(std::string_view type) { return type == "SEQEND" || type == "ENDBLK"; }

// Whether a record of the type closes a container (a polyline, a block, a table, a section, the file): it
// holds no object of its own.
bool isClosingType(std::string_view type) {
    return isEndMarkerType(type) || type == "ENDTAB" || type == "ENDSEC" || type == "EOF";
}

// Whether the block is a layout's: "*Paper_Space", "*Paper_Space0" ... and the older "$Paper_Space", in any
// case (block names are not case-sensitive).
bool paperSpaceBlock(std::string_view name) {
    const auto lowered = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    const std::string lower = lowered(name.substr(0, std::min<size_t>(name.size(), 12)));
    return lower == "*paper_space" || (lower == "$paper_space" && name.size() == 12);
}

// By kind of record: the codes whose values the import reads as numbers, and the codes a record of the
// kind holds at most once (its handle and layer among them).
struct KindCodes {
    std::string_view type;
    std::span<const std::int64_t> numbers, singles;
};

std::span<const KindCodes> kindTable() {
    static constexpr std::int64_t lineNumbers[] = {10, 20, 30, 11, 21, 31, 210, 220, 230},
                                  lineSingles[] = {5, 8, 67, 10, 20, 30, 11, 21, 31, 210, 220, 230},
                                  lwpolylineNumbers[] = {10, 20, 42, 70, 90, 210, 220, 230},
                                  lwpolylineSingles[] = {5, 8, 67, 70, 90, 210, 220, 230},
                                  polylineNumbers[] = {70, 210, 220, 230},
                                  polylineSingles[] = {5, 8, 67, 10, 20, 30, 66, 70, 210, 220, 230},
                                  vertexSingles[] = {5, 8, 67, 10, 20, 30, 42, 70},
                                  circleNumbers[] = {10, 20, 40, 210, 220, 230},
                                  circleSingles[] = {5, 8, 67, 10, 20, 30, 40, 210, 220, 230},
                                  arcNumbers[] = {10, 20, 40, 50, 51, 210, 220, 230},
                                  arcSingles[] = {5, 8, 67, 10, 20, 30, 40, 50, 51, 210, 220, 230},
                                  ellipseNumbers[] = {10, 20, 30, 11, 21, 31, 40, 41, 42, 210, 220, 230},
                                  ellipseSingles[] = {5, 8, 67, 10, 20, 30, 11, 21, 31, 40, 41, 42, 210, 220, 230},
                                  splineNumbers[] = {10, 20, 30, 11, 21, 31, 40, 41, 70, 71, 72, 73, 74, 210, 220, 230},
                                  splineSingles[] = {5, 8, 67, 70, 71, 72, 73, 74, 210, 220, 230},
                                  pointNumbers[] = {10, 20, 30, 210, 220, 230},
                                  pointSingles[] = {5, 8, 67, 10, 20, 30, 210, 220, 230},
                                  insertNumbers[] = {10, 20, 41, 42, 44, 45, 50, 70, 71, 210, 220, 230},
                                  insertSingles[] = {5, 8, 67, 2, 10, 20, 30, 41, 42, 43, 44, 45, 50, 70, 71, 210, 220, 230},
                                  blockSingles[] = {5, 8, 67, 2, 3, 70, 10, 20, 30};
    static constexpr KindCodes kinds[] = {
        {"LINE", lineNumbers, lineSingles},
        {"LWPOLYLINE", lwpolylineNumbers, lwpolylineSingles},
        {"POLYLINE", polylineNumbers, polylineSingles},
        {"VERTEX", {}, vertexSingles},
        {"CIRCLE", circleNumbers, circleSingles},
        {"ARC", arcNumbers, arcSingles},
        {"ELLIPSE", ellipseNumbers, ellipseSingles},
        {"SPLINE", splineNumbers, splineSingles},
        {"POINT", pointNumbers, pointSingles},
        {"INSERT", insertNumbers, insertSingles},
        {"BLOCK", {}, blockSingles},
    };
    return kinds;
}

const KindCodes* kindCodes(std::string_view type) {
    for (const KindCodes& kind : kindTable())
        if (kind.type == type) return &kind;
    return nullptr;
}

// The codes a record of the type holds at most once (its handle, layer and space, and the single numbers of
// the kinds the import draws): a second pair of one of them ends the record. End markers hold no
// coordinates, so a coordinate in one begins data whose record start was lost.
//
// A record that ends at such a pair cannot be told whole: it either ended early at a code it holds twice
// (its rest follows), or a value of it traded places with the code-0 line after it (the record reads "0"
// in that value's place and the value reads as a code), or the data after it lost its own start. It is
// damage in every case; the data after it is another record's when it holds a code this record already
// held once (no record holds such a code twice).
class SingleCodes {
public:
    explicit SingleCodes(std::string_view type) : codes_(singleCodes(type)), endMarker_(isEndMarkerType(type)) {}

    // Looks at the next pair of the record (of a code DXF defines): true when it cannot belong to it.
    bool foreign(std::int64_t code) {
        if (endMarker_ && code >= 10 && code <= 39) {
            repeated_ = -1;
            return true;
        }
        for (size_t i = 0; i < codes_.size(); ++i) {
            if (codes_[i] != code) continue;
            if (held_[i]) {
                repeated_ = static_cast<int>(i);
                return true;
            }
            held_[i] = true;
            return false;
        }
        return false;
    }
    // Whether the record held a pair of the code, one it holds once, before it ended.
    bool held(std::int64_t code) const {
        for (size_t i = 0; i < codes_.size(); ++i)
            if (codes_[i] == code) return held_[i];
        return false;
    }
    bool endMarker() const { return endMarker_; }
    // The code that ended the record early (0 for an end marker ended by a coordinate).
    std::int64_t repeatedCode() const { return repeated_ < 0 ? 0 : codes_[static_cast<size_t>(repeated_)]; }

private:
    static constexpr std::size_t maxSingles = 32;
    std::span<const std::int64_t> codes_;
    bool endMarker_;
    std::array<bool, maxSingles> held_{};
    int repeated_ = -1;

    static std::span<const std::int64_t> singleCodes(std::string_view type) {
        static constexpr std::int64_t common[] = {5, 8, 67};
        const KindCodes* kind = kindCodes(type);
        QV_ASSERT(!kind || kind->singles.size() <= maxSingles);
        return kind ? kind->singles : common;
    }
};

// The sections a DXF file may hold.
bool knownSection(std::string_view name) {
    static constexpr std::string_view names[] = {"HEADER",  "CLASSES", "TABLES",         "BLOCKS",
                                                 "ENTITIES", "OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The walk over the pairs that fills the flat document: every pair is checked (also after EOF) and
// looked at for the units; records between the section markers become spans. A container that is not
// closed ends where the next one of its level begins (a section at the next SECTION or EOF; a table, block
// or polyline also at the end of its section) and keeps what it holds; the report notes it.
class FlatReader {
public:
    FlatReader(std::string_view text, FlatDocument& doc) : text_(text), pairs_(text), doc_(doc) { advance(); }

    void run() {
        while (current_) {
            const RawPair pair = take();
            if (pair.code != 0) {
                stray(pair.code);
                continue;
            }
            strayRun_ = false;
            scratch_.clear();
            const std::string_view value = decoded(pair.value, scratch_);
            if (value == "SECTION") {
                endSection();
                inSection_ = true;
                if (current_ && current_->code == 2) {
                    section_ = std::string(decoded(take().value, scratch_));
                    // A name no DXF section has (a damaged "ENTITIES" among them): what it holds is not read.
                    if (!knownSection(section_)) ++doc_.lost[unknownSectionLabel(section_)];
                } else {
                    section_.clear();
                    ++doc_.lost[std::string(unnamedSectionLabel)];
                }
                continue;
            }
            if (value == "ENDSEC") {
                endContainers();
                section_.clear();
                inSection_ = false;
                continue;
            }
            if (value == "EOF") {
                endSection();
                while (current_) take();
                return;
            }
            if (inSection_ && section_ == "HEADER") continue;
            RecordSpan record;
            record.type = decoded(pair.value, *doc_.decodedTypes);
            record.begin = current_ ? current_->start : text_.size();
            const bool drawing = inSection_ && (section_ == "BLOCKS" || section_ == "ENTITIES");
            std::optional<SingleCodes> single;
            // The value of the record's last pair, and a code the format does not define that ended it.
            std::string_view lastValue;
            std::optional<std::int64_t> unknownCode;
            // The value of its first pair that is a record type its code cannot hold (the record start that
            // traded places with a value of this record and now stands in it), of its last pair that could be
            // a record type whatever its code, and of its space marker.
            std::optional<std::string_view> displaced, typeLike, space;
            if (drawing) {
                single.emplace(record.type);
                while (current_ && current_->code != 0) {
                    if (!definedCode(current_->code)) {
                        unknownCode = current_->code;
                        break;
                    }
                    if (single->foreign(current_->code)) break;
                    const RawPair own = take();
                    lastValue = own.value;
                    if (own.code == 67) space = own.value;
                    if (couldBeRecordType(own.value)) {
                        typeLike = own.value;
                        if (!displaced && !valueFits(own.code, own.value)) displaced = own.value;
                    }
                }
            } else {
                while (current_ && current_->code != 0) take();
            }
            record.end = current_ ? current_->start : text_.size();
            const bool foreign = current_ && current_->code != 0;
            if (foreign) {
                // The rest up to the next record belongs to no record: the record ended early (at a code it holds
                // twice, or at a code no DXF record holds), or the data after it lost its start. Either way it is
                // not the record as written (see SingleCodes); only an end marker, which holds nothing, stays.
                strayRun_ = true;
                const RawPair seam = take();
                bool more = false, heldAgain = false;
                for (; current_ && current_->code != 0; take()) {
                    more = true;
                    heldAgain = heldAgain || single->held(current_->code);
                }
                if (unknownCode || !single->endMarker()) {
                    // The data is another record's when it holds a code this record held once, or when a record
                    // type stands in this record or at the seam: a code line that is no code, or a value read as
                    // a code, before a record type with data after it, or a type this record took in as a
                    // value of a code that it does not yet hold. (No value fits a code DXF does not define.)
                    // The record whose start it is is named: at worst a record is named that lost nothing.
                    const bool startMoved = more && couldBeRecordType(seam.value) && !valueFits(seam.code, seam.value);
                    const std::string label = unknownCode ? unknownCodeLabel(record.type, *unknownCode)
                                              : displaced || couldBeRecordType(lastValue)
                                                  ? displacedStartLabel(record.type)
                                                  : repeatedCodeLabel(record.type, single->repeatedCode());
                    const std::string_view next =
                        couldBeRecordType(seam.value) ? seam.value : displaced.value_or(typeLike.value_or(""));
                    const bool swallowed = (startMoved || heldAgain || typeLike) && swallowsAnother(record, next);
                    lostRecord(record, label);
                    if (swallowed) ++doc_.lost[std::string(strayDataLabel)];
                    continue;
                }
                ++doc_.lost[std::string(strayDataLabel)];
            }
            if (!current_ && drawing && !foreign) {
                cutOff(record);
                break;
            }
            // The record ends in the name of the end marker that is missing right after it (an ENDSEC, ENDBLK
            // or SEQEND whose code-0 line went into the record in place of one of its values).
            if (drawing && !foreign && current_ && endsInMissingMarker(record, lastValue, current_->value)) {
                lostRecord(record, displacedStartLabel(record.type));
                continue;
            }
            // A record that holds the type of another where a value stands took in that record's start: it
            // is not the record as written, and the record whose start it took lost it. An end marker holds
            // nothing of its own and closes as usual.
            if (drawing && displaced && !foreign) {
                if (swallowsAnother(record, *displaced)) ++doc_.lost[std::string(strayDataLabel)];
                if (!single->endMarker()) {
                    lostRecord(record, displacedStartLabel(record.type));
                    continue;
                }
            }
            // The space marker: 0 (or none) for model space, 1 for paper space; any other value leaves the
            // record's place unknown.
            bool paper = false;
            if (drawing && space) {
                const auto flag = integer(*space);
                if (!flag || (*flag != 0 && *flag != 1)) {
                    lostRecord(record, unknownSpaceLabel(record.type));
                    continue;
                }
                paper = *flag == 1;
            }
            if (!inSection_) {
                // One that runs into the end of the text is what is left of a cut EOF: the missing EOF says it.
                if (current_) ++doc_.lost[outsideSectionLabel(record.type)];
            } else if (section_ == "TABLES") {
                table(record);
            } else if (drawing) {
                entity(record, paper);
            }
        }
        // The text ended without EOF: it may have been cut short.
        endSection();
        ++doc_.noted[std::string(missingEOFLabel)];
    }

private:
    std::string_view text_;
    RawPairs pairs_;
    FlatDocument& doc_;
    std::optional<RawPair> current_;
    bool unitsSeen_ = false, unitsNext_ = false;
    std::deque<std::string> scratch_;
    FieldReader reader_;
    std::vector<Field> fields_;
    std::string section_;
    bool inSection_ = false, tableOpen_ = false, strayRun_ = false;
    std::optional<std::string> blockName_;
    FlatBlock block_;
    // A POLYLINE waiting for its SEQEND, and the label it is lost under when its record or one of its
    // vertices was damaged (empty while it is whole).
    struct PendingPolyline {
        RecordSpan record;
        std::string damage;
        bool paper = false;
    };
    std::optional<PendingPolyline> polyline_;
    std::vector<std::pair<size_t, size_t>> vertices_;

    // Moves to the next pair; the first "$INSUNITS" variable gives the units from the pair after it.
    void advance() {
        current_ = pairs_.next();
        if (!current_) return;
        if (unitsNext_) {
            std::deque<std::string> store;
            if (auto units = integer(decoded(current_->value, store));
                units && *units >= std::numeric_limits<int>::min() && *units <= std::numeric_limits<int>::max())
                doc_.units = static_cast<int>(*units);
            else
                doc_.unitsRead = false;
            unitsNext_ = false;
        }
        if (!unitsSeen_ && current_->code == 9) {
            std::deque<std::string> store;
            if (decoded(current_->value, store) == "$INSUNITS") unitsSeen_ = unitsNext_ = true;
        }
    }
    RawPair take() {
        const RawPair out = *current_;
        advance();
        return out;
    }

    // A pair outside any record: header variables, comments (999) and the data of sections this reader
    // does not read are in place; elsewhere it is data whose record start is missing, counted once a run.
    // Outside any section it cannot be a part of the drawing: counted apart from what was lost.
    void stray(std::int64_t code) {
        if (code == 999 || strayRun_) return;
        if (inSection_ && section_ != "TABLES" && section_ != "BLOCKS" && section_ != "ENTITIES") return;
        strayRun_ = true;
        if (inSection_)
            ++doc_.lost[std::string(strayDataLabel)];
        else
            ++doc_.outsideSections;
    }

    void note(std::string_view label) { ++doc_.noted[std::string(label)]; }

    // The end of a section (its ENDSEC, or where it was not closed) ends what it holds.
    void endContainers() {
        endPolyline();
        if (tableOpen_) note(unendedTableLabel);
        tableOpen_ = false;
        endBlock();
    }
    // A section still open at the next SECTION, at EOF or at the end of the text ends there.
    void endSection() {
        endContainers();
        if (inSection_) note(unendedSectionLabel);
        inSection_ = false;
        section_.clear();
    }
    // A block without its ENDBLK ends where the next block or its section begins, with what it holds.
    void endBlock() {
        if (!blockName_) return;
        note(unendedBlockLabel);
        closeBlock();
    }
    // Stores the open block, if any, with what it holds. A layout's block holds paper space: its entities
    // are counted, and no insert can place them in the drawing.
    void closeBlock() {
        if (blockName_ && paperSpaceBlock(*blockName_)) {
            for (const RecordSpan& record : block_.entities) ++doc_.paperSpace[std::string(record.type)];
        } else if (blockName_) {
            doc_.blocks[*blockName_] = std::move(block_);
        }
        blockName_.reset();
        block_ = FlatBlock{};
    }

    const std::vector<Field>& fieldsOf(const RecordSpan& record) {
        fields_.clear();
        reader_.clear();
        reader_.read(text_, record.begin, record.end, fields_);
        return fields_;
    }

    void table(const RecordSpan& record) {
        if (record.type == "TABLE") {
            if (tableOpen_) note(unendedTableLabel);
            tableOpen_ = true;
            return;
        }
        if (record.type == "ENDTAB") tableOpen_ = false;
        if (record.type != "LAYER") return;
        const std::vector<Field>& fields = fieldsOf(record);
        const std::string_view* name = firstValue(fields, 2);
        if (!name) return;
        long long colour = 7;
        if (const std::string_view* text = firstValue(fields, 62)) {
            if (auto value = integer(*text)) {
                // A negative colour marks a switched-off layer; the most negative value has no absolute.
                colour = *value == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                             : std::llabs(*value);
            }
        }
        doc_.layers[std::string(*name)] = colour;
    }

    // The last record ran into the end of the text: what it was is kept for the report, the record
    // (or the polyline it belongs to) is not stored. A SEQEND or ENDBLK lost nothing and closes as usual.
    // A polyline still waiting for its SEQEND was cut off with its sequence wherever the cut fell: inside
    // a vertex, in the type of the record after one (its start "VER", or nothing after the code 0). Only
    // a record of another kind (a whole type) ends it before the cut.
    void cutOff(const RecordSpan& record) {
        if (isEndMarkerType(record.type)) {
            entity(record, false);
        } else if (polyline_ && (std::string_view("VERTEX").starts_with(record.type) ||
                                 std::string_view("SEQEND").starts_with(record.type))) {
            doc_.cutOff = std::string(polyline_->record.type);
            polyline_.reset();
            vertices_.clear();
        } else {
            endPolyline();
            // Cut right after its code 0, a record has lost even its type.
            if (record.type.empty()) {
                ++doc_.lost[std::string(untypedCutLabel)];
            } else {
                doc_.cutOff = std::string(record.type);
            }
        }
    }

    // Whether the data a damaged record ran into, led by the type of its record where that is known, holds
    // an object of another record: not a container's closing (which holds none), not the rest of the
    // polyline the record begins or belongs to, nor of the block it begins: those are lost with it.
    bool swallowsAnother(const RecordSpan& record, std::string_view next) const {
        if (record.type == "BLOCK" || isClosingType(next)) return false;
        const bool sequence = record.type == "POLYLINE" || (record.type == "VERTEX" && polyline_);
        return !(sequence && next == "VERTEX");
    }

    // Whether the record ends in the name of an end marker that is missing right after it: "ENDSEC"
    // before the next SECTION or EOF, "ENDBLK" in an open block before the next BLOCK or the section's end,
    // "SEQEND" in a polyline before a record that is no VERTEX or SEQEND.
    bool endsInMissingMarker(const RecordSpan& record, std::string_view last, std::string_view next) const {
        if (isEndMarkerType(record.type)) return false;
        if (last == "ENDSEC") return next == "SECTION" || next == "EOF";
        if (last == "ENDBLK") return blockName_ && (next == "BLOCK" || next == "ENDSEC" || next == "SECTION" || next == "EOF");
        if (last == "SEQEND") return (polyline_ || record.type == "POLYLINE") && next != "VERTEX" && next != "SEQEND";
        return false;
    }

    // A record damaged (it ended early at a code it holds twice or at a code no record holds, or a value
    // of it was moved): not stored, named by its kind under the label. A vertex's damage is its polyline's;
    // a block's makes every insert of it lost (its base or name may be wrong).
    void lostRecord(const RecordSpan& record, const std::string& label) {
        if (record.type == "VERTEX" && polyline_) {
            if (polyline_->damage.empty()) polyline_->damage = damagedVertexLabel(polyline_->record.type);
            return;
        }
        if (record.type != "VERTEX" && record.type != "SEQEND") endPolyline();
        if (record.type == "POLYLINE") {
            polyline_ = PendingPolyline{record, label, false};
            vertices_.clear();
        } else if (record.type == "BLOCK") {
            openBlock(record, label);
        } else {
            ++doc_.lost[label];
        }
    }

    // A BLOCK record begins a block (the one open before ends there). A damaged record (the label of its
    // damage, or half a base point, which would move every insert of it) is counted, and the block keeps
    // the label.
    void openBlock(const RecordSpan& record, std::string damage) {
        endBlock();
        const std::vector<Field>& fields = fieldsOf(record);
        const std::string_view* name = firstValue(fields, 2);
        blockName_ = name ? std::string(*name) : std::string();
        static constexpr std::int64_t baseCodes[] = {10, 20};
        block_ = FlatBlock{V(firstNumber(fields, 10), firstNumber(fields, 20)), numbersRead(fields, baseCodes), {}, {}};
        if (damage.empty() && !pointsWhole(record.type, fields)) damage = incompletePointLabel(record.type);
        if (damage.empty()) return;
        ++doc_.lost[damage];
        block_.damage = std::move(damage);
    }

    // A POLYLINE still waiting for its SEQEND when another record begins ends there with the vertices it
    // has, and is counted for the report.
    void endPolyline() {
        if (!polyline_) return;
        if (polyline_->damage.empty()) note(unendedPolylineLabel);
        finishPolyline();
    }

    // Stores the pending polyline with its vertices; a damaged one is counted under its label instead.
    void finishPolyline() {
        if (!polyline_->damage.empty()) {
            ++doc_.lost[polyline_->damage];
        } else {
            RecordSpan& record = polyline_->record;
            record.firstVertex = static_cast<std::uint32_t>(doc_.vertexSpans.size());
            record.vertexCount = static_cast<std::uint32_t>(vertices_.size());
            doc_.vertexSpans.insert(doc_.vertexSpans.end(), vertices_.begin(), vertices_.end());
            store(record, polyline_->paper);
        }
        polyline_.reset();
        vertices_.clear();
    }

    // A record of the drawing sections, in paper space when its marker says so.
    void entity(const RecordSpan& record, bool paper) {
        if (polyline_ && record.type != "VERTEX" && record.type != "SEQEND") endPolyline();
        if (record.type == "BLOCK") {
            openBlock(record, {});
        } else if (record.type == "ENDBLK") {
            closeBlock();
        } else if (record.type == "POLYLINE") {
            polyline_ = PendingPolyline{record, {}, paper};
            vertices_.clear();
        } else if (record.type == "VERTEX" && polyline_) {
            // A vertex record without a single pair is a marker, not a vertex at the origin.
            if (record.begin == record.end) {
                ++doc_.lost[emptyRecordLabel(record.type)];
            } else {
                vertices_.emplace_back(record.begin, record.end);
            }
        } else if (record.type == "SEQEND") {
            if (polyline_) finishPolyline();
        } else {
            store(record, paper);
        }
    }

    // A block's entity goes into the block wherever its marker puts it (the block is placed by its
    // inserts); an entity of the ENTITIES section in paper space is counted, not stored.
    void store(const RecordSpan& record, bool paper) {
        if (blockName_) {
            block_.entities.push_back(record);
        } else if (section_ == "ENTITIES") {
            if (paper) {
                ++doc_.paperSpace[std::string(record.type)];
            } else {
                doc_.entities.push_back(record);
            }
        } else {
            ++doc_.lost[outsideBlockLabel(record.type)];
        }
    }
};

std::vector<Pair> ownedPairs(const std::vector<Field>& fields) {
    std::vector<Pair> out;
    out.reserve(fields.size());
    for (const auto& [code, value] : fields) out.emplace_back(code, std::string(value));
    return out;
}

}  // namespace

FlatDocument parseFlat(std::string_view bytes) {
    if (bytes.size() > maxBytes) throw CAMError(std::string(tooLargeMessage));
    FlatDocument doc;
    doc.text = bytes;
    if (!isValidUtf8(bytes)) {
        doc.decodedText = std::make_shared<const std::string>(latin1ToUtf8(bytes));
        doc.text = *doc.decodedText;
    }
    if (doc.text.starts_with("AutoCAD Binary DXF"))
        throw CAMError("Binarny DXF nie jest obsługiwany — zapisz plik jako DXF ASCII.");
    doc.decodedTypes = std::make_shared<std::deque<std::string>>();
    // Room for the records of a drawing of short entities; only what is filled is ever touched.
    reserveLarge(doc.entities, doc.text.size() / 32);
    FlatReader(doc.text, doc).run();
    return doc;
}

void FieldReader::read(std::string_view text, std::size_t begin, std::size_t end, std::vector<Field>& out) {
    Lines lines(text.substr(begin, end - begin));
    while (auto codeLine = lines.next()) {
        auto valueLine = lines.next();
        if (!valueLine) return;
        // Every code line was checked when the span was found.
        const auto code = integer(trimBlanks(*codeLine));
        QV_ASSERT(code.has_value());
        out.emplace_back(*code, decoded(trimBlanks(*valueLine), decoded_));
    }
}

Document parse(std::string_view bytes) {
    const FlatDocument flat = parseFlat(bytes);
    Document doc;
    doc.units = flat.units;
    doc.layers = flat.layers;
    doc.cutOff = flat.cutOff;
    doc.noted = flat.noted;
    doc.lost = flat.lost;
    doc.paperSpace = flat.paperSpace;
    doc.unitsRead = flat.unitsRead;
    FieldReader reader;
    std::vector<Field> fields;
    auto entityOf = [&](const RecordSpan& record) {
        Entity entity;
        entity.type = std::string(record.type);
        fields.clear();
        reader.read(flat.text, record.begin, record.end, fields);
        entity.codes = ownedPairs(fields);
        for (std::uint32_t i = 0; i < record.vertexCount; ++i) {
            const auto& [begin, end] = flat.vertexSpans[record.firstVertex + i];
            fields.clear();
            reader.read(flat.text, begin, end, fields);
            entity.vertices.push_back(ownedPairs(fields));
        }
        reader.clear();
        return entity;
    };
    for (const auto& [name, block] : flat.blocks) {
        Block& out = doc.blocks[name];
        out.base = block.base;
        out.baseRead = block.baseRead;
        out.damage = block.damage;
        for (const RecordSpan& record : block.entities) out.entities.push_back(entityOf(record));
    }
    for (const RecordSpan& record : flat.entities) doc.entities.push_back(entityOf(record));
    return doc;
}

std::optional<double> number(std::string_view value) {
    if (value.empty() || value.front() == ' ' || value.front() == '\t') return std::nullopt;
    const auto parsed = parseDouble(value);
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return parsed;
}

std::optional<std::int64_t> integer(std::string_view value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) negative = value[pos++] == '-';
    if (pos == value.size()) return std::nullopt;
    for (size_t i = pos; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
    std::int64_t magnitude = 0;
    const auto res = std::from_chars(value.data() + pos, value.data() + value.size(), magnitude);
    if (res.ec == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? -magnitude : magnitude;
}

namespace {

// What the values of a range of group codes are, as DXF defines them.
enum class GroupValueKind { text, real, integer, handle, binary, control };
struct GroupCodeRange {
    std::int64_t first, last;
    GroupValueKind kind;
};
constexpr GroupCodeRange groupCodeRanges[] = {
    {0, 4, GroupValueKind::text},          {5, 5, GroupValueKind::handle},        {6, 9, GroupValueKind::text},
    {10, 59, GroupValueKind::real},        {60, 79, GroupValueKind::integer},     {90, 99, GroupValueKind::integer},
    {100, 101, GroupValueKind::text},      {102, 102, GroupValueKind::control},   {105, 105, GroupValueKind::handle},
    {110, 149, GroupValueKind::real},      {160, 179, GroupValueKind::integer},   {210, 239, GroupValueKind::real},
    {270, 299, GroupValueKind::integer},   {300, 309, GroupValueKind::text},      {310, 319, GroupValueKind::binary},
    {320, 369, GroupValueKind::handle},    {370, 389, GroupValueKind::integer},   {390, 399, GroupValueKind::handle},
    {400, 409, GroupValueKind::integer},   {410, 419, GroupValueKind::text},      {420, 429, GroupValueKind::integer},
    {430, 439, GroupValueKind::text},      {440, 459, GroupValueKind::integer},   {460, 469, GroupValueKind::real},
    {470, 479, GroupValueKind::text},      {480, 481, GroupValueKind::handle},    {999, 999, GroupValueKind::text},
    {1000, 1001, GroupValueKind::text},    {1002, 1002, GroupValueKind::control}, {1003, 1003, GroupValueKind::text},
    {1004, 1004, GroupValueKind::binary},  {1005, 1005, GroupValueKind::handle},  {1006, 1009, GroupValueKind::text},
    {1010, 1059, GroupValueKind::real},
    {1060, 1071, GroupValueKind::integer},
};

const GroupCodeRange* groupCodeRangeOf(std::int64_t code) {
    for (const GroupCodeRange& range : groupCodeRanges)
        if (code >= range.first && code <= range.last) return &range;
    return nullptr;
}

bool hexadecimalDigitsOnly(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> definedCodeRanges() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const GroupCodeRange& range : groupCodeRanges) {
        if (!out.empty() && out.back().second + 1 == range.first) {
            out.back().second = range.last;
        } else {
            out.emplace_back(range.first, range.last);
        }
    }
    return out;
}

bool definedCode(std::int64_t code) { return (code >= 0 && code <= 79) || groupCodeRangeOf(code) != nullptr; }

bool valueFits(std::int64_t code, std::string_view value) {
    const GroupCodeRange* range = groupCodeRangeOf(code);
    if (!range) return false;
    switch (range->kind) {
        case GroupValueKind::text: return true;
        case GroupValueKind::real:
        case GroupValueKind::integer: return number(value).has_value();
        case GroupValueKind::handle: return !value.empty() && hexadecimalDigitsOnly(value);
        case GroupValueKind::binary: return hexadecimalDigitsOnly(value);
        case GroupValueKind::control: return value == "}" || value.starts_with("{");
    }
    return false;
}

double num(const Entity& entity, std::int64_t code, double fallback) {
    for (const auto& [c, value] : entity.codes)
        if (c == code) return number(value).value_or(fallback);
    return fallback;
}

double firstNumber(std::span<const Field> codes, std::int64_t code, double fallback) {
    const std::string_view* value = firstValue(codes, code);
    if (!value) return fallback;
    return number(*value).value_or(fallback);
}

std::vector<double> numbers(std::span<const Field> codes, std::int64_t code) {
    std::vector<double> out;
    for (const auto& [c, value] : codes)
        if (c == code)
            if (auto n = number(value)) out.push_back(*n);
    return out;
}

bool numbersRead(std::span<const Field> codes, std::span<const std::int64_t> numeric) {
    for (const auto& [c, value] : codes)
        if (std::find(numeric.begin(), numeric.end(), c) != numeric.end() && !number(value)) return false;
    return true;
}

bool pointsWhole(std::string_view type, std::span<const Field> codes) {
    const KindCodes* kind = kindCodes(type);
    if (!kind) return true;
    const auto holds = [&](std::int64_t code) { return firstValue(codes, code) != nullptr; };
    for (const std::int64_t x : {10, 11}) {
        if (std::find(kind->singles.begin(), kind->singles.end(), x) == kind->singles.end()) continue;
        const bool hasX = holds(x), hasY = holds(x + 10), hasZ = holds(x + 20);
        if (hasX != hasY || (hasZ && !hasX)) return false;
    }
    return true;
}

std::vector<std::string_view> drawnKinds() {
    std::vector<std::string_view> out;
    for (const KindCodes& kind : kindTable())
        if (!kind.numbers.empty()) out.push_back(kind.type);
    return out;
}

std::span<const std::int64_t> singleCodes(std::string_view type) {
    const KindCodes* kind = kindCodes(type);
    return kind ? kind->singles : std::span<const std::int64_t>();
}

std::span<const std::int64_t> numberCodes(std::string_view type) {
    const KindCodes* kind = kindCodes(type);
    return kind ? kind->numbers : std::span<const std::int64_t>();
}

// Every kind that reads numbers reads its extrusion direction among them.
bool hasExtrusion(std::string_view type) { return !numberCodes(type).empty(); }

std::vector<double> nums(const std::vector<Pair>& codes, std::int64_t code) {
    std::vector<double> out;
    for (const auto& [c, value] : codes)
        if (c == code)
            if (auto n = number(value)) out.push_back(*n);
    return out;
}

const std::regex& unicodeEscape() {
    static const std::regex pattern(R"([\\_]U\+([0-9A-Fa-f]{4}))");
    return pattern;
}

std::string unescapeDXF(std::string_view value) {
    if (value.find("U+") == std::string_view::npos) return std::string(value);
    std::string out;
    auto last = value.begin();
    for (std::regex_iterator<std::string_view::const_iterator> it(value.begin(), value.end(), unicodeEscape()), end;
         it != end; ++it) {
        const auto& match = *it;
        out.append(last, match[0].first);
        char32_t cp = 0;
        for (auto c = match[1].first; c != match[1].second; ++c)
            cp = cp * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0'
                                                                                              : (std::tolower(*c) - 'a' + 10));
        // Surrogates are no characters; control characters and U+FFFE/U+FFFF cannot stand in XML.
        const bool keep = (cp >= 0xD800 && cp <= 0xDFFF) || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') ||
                          cp == 0xFFFE || cp == 0xFFFF;
        if (keep) {
            out.append(match[0].first, match[0].second);
        } else {
            appendUtf8(out, cp);
        }
        last = match[0].second;
    }
    out.append(last, value.end());
    return out;
}

UnitScale unitScale(long long units) {
    switch (units) {
        case 0: return {1, "Plik nie podaje jednostek — przyjęto milimetry."};
        case 1: return {25.4, "Jednostki pliku: cale — przeliczono na mm (×25,4)."};
        case 2: return {304.8, "Jednostki pliku: stopy — przeliczono na mm."};
        case 5: return {10, "Jednostki pliku: cm — przeliczono na mm."};
        case 6: return {1000, "Jednostki pliku: metry — przeliczono na mm."};
        default: return {1, ""};
    }
}

std::string aciColour(long long index) {
    static const std::array<const char*, 9> table = {"255,0,0",   "255,255,0",   "0,255,0",
                                                     "0,255,255", "0,0,255",     "255,0,255",
                                                     "220,220,220", "128,128,128", "192,192,192"};
    if (index >= 1 && index <= 9) return table[static_cast<size_t>(index - 1)];
    // (i × 37) mod 360 without overflow: i is reduced first.
    const long long reduced = index < 0 ? 0 : index % 360;
    const double h = static_cast<double>((reduced * 37) % 360) / 60.0;
    const int s = static_cast<int>(h) % 6;
    const double r = std::fmod(h, 2.0);
    const int x = static_cast<int>((1 - std::fabs(r - 1)) * 255);
    int red = 0, green = 0, blue = 0;
    switch (s) {
        case 0: red = 255, green = x; break;
        case 1: red = x, green = 255; break;
        case 2: green = 255, blue = x; break;
        case 3: green = x, blue = 255; break;
        case 4: red = x, blue = 255; break;
        default: red = 255, blue = x; break;
    }
    return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

}  // namespace qv::DXF
