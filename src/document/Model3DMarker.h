// The key=value field coding of every root-comment marker, the 3D model marker prefixes and the
// FNV-1a 64 checksum of model data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::Model3DMarker {

// Comment prefixes; each ends with one blank.
inline constexpr std::string_view model = "Quorvane.Model3D.v1 ";
inline constexpr std::string_view machining = "Quorvane.Machining3D.v1 ";

// ASCII letters and digits unchanged; every other byte of the UTF-8 text as "%" and two upper-case
// hexadecimal digits. The result is pure ASCII without "-", ";" or "=", so it is safe in a marker
// comment. Text that is not valid UTF-8 gives the empty text (it could not be read back).
std::string esc(std::string_view value);

// The fields of a marker body by key, and the keys that stand in it more than once.
struct Fields : std::map<std::string, std::string> {
    std::vector<std::string> repeated;  // each such key once, in the order of its second appearance
};

// Decodes a marker body of ";"-joined key=value fields: empty pieces and pieces without "=" are dropped,
// keys are taken raw, values percent-decoded (a malformed escape or invalid UTF-8 gives the empty value).
// A key given again is listed in `repeated` (the map holds its last value): a record that says two
// things of one setting is refused by every reader, never read with one of them.
Fields fields(std::string_view body);

// The refusal of a key that stands more than once in one record; the record is named by its marker
// without the closing blank ("Quorvane.VCarve.v1").
std::string repeatedKeyMessage(std::string_view marker, std::string_view key);
// The refusal of a key that the record's writer always writes and the record lacks; the record is named
// by its marker without the closing blank ("Quorvane.VCarve.v1").
std::string missingKeyMessage(std::string_view marker, std::string_view key);
// The refusal of a record whose field names something the project does not hold ("#<id>").
std::string missingReferenceMessage(std::string_view marker, std::string_view key, std::string_view id);
// The refusal of a record whose list field names one thing twice ("#<id>"): the record says two things
// of it, and a region built from the list would lose it.
std::string repeatedReferenceMessage(std::string_view marker, std::string_view key, std::string_view id);
// repeatedReferenceMessage for the first id the list holds twice; empty when every id stands once.
std::string repeatedReference(std::string_view marker, std::string_view key, std::span<const std::string> ids);
// The refusal of a record after the first that names the same thing (key=value: its id, its model).
std::string repeatedRecordMessage(std::string_view key, std::string_view value);
// The refusal of a stored record for a reason that names the key at fault ("Nieprawidłowa liczba angle:
// nan."): "Zapis <marker>: <reason> Popraw lub usuń ten zapis w pliku projektu.", the record named by its
// marker without the closing blank; a refusal already in that form is returned as it is.
std::string recordRefusal(std::string_view marker, std::string_view reason);
// The refusal of a stored field whose value the record cannot be used with, for the reason a form gives
// for such a value ("Kąt freza V: od 10° do 170°."): "Zapis <marker>: pole <key> ma wartość „<stored
// text>” — <reason> Popraw lub usuń ten zapis w pliku projektu." ("pole <key> — <reason>" for an empty
// text: an empty value, or a key whose value is not shown, such as a model's data).
std::string fieldRefusal(std::string_view marker, std::string_view key, std::string_view stored, std::string_view reason);

// The numbers of the records of one kind, met in document order.
class RecordNumbers {
public:
    // repeatedRecordMessage for a number an earlier record had; empty for the first and for none below 1.
    std::string repeated(std::string_view key, std::int64_t number) {
        if (number < 1 || seen_.insert(number).second) return {};
        return repeatedRecordMessage(key, std::to_string(number));
    }

private:
    std::set<std::int64_t> seen_;
};

// A field of a record that did not read, and its refusal (recordRefusal of "Nieprawidłowa liczba <key>:
// <text>.").
struct UnreadField {
    std::string key;
    std::string message;
    friend bool operator==(const UnreadField&, const UnreadField&) = default;
};

// Reads the numbers of one decoded marker body; every refusal it notes names the record by its marker
// (recordRefusal). A key that stands more than once is noted first, with
// repeatedKeyMessage, then every required key the body lacks, with missingKeyMessage. A required key that
// is absent reads as a value that did not read (a number not a number, a tool number -1, a flag or choice
// left as it is) and is not noted again; a key that is not required and absent leaves its field as it is.
// A value that does not read as a finite number below 10,000,000 in size leaves the field not a number
// and is noted: the record still lists, so the project opens, and every use of it is refused with the
// key's name instead of machining with a value nobody chose.
class FieldNumbers {
public:
    // marker: the record's, which every refusal names.
    FieldNumbers(const Fields& fields, std::string_view marker);
    // required: the keys the writer of the record with this marker always writes.
    FieldNumbers(const Fields& fields, std::string_view marker, std::span<const std::string> required);

    // Notes each of the keys the body lacks, in their order (once each), as required keys of the record
    // with this marker.
    void require(std::string_view marker, std::span<const std::string> keys);
    // The key was required and the body lacks it.
    bool missing(const std::string& key) const { return missing_.contains(key); }

    void number(const std::string& key, double& field);
    // An on/off field: "1" or "0". Anything else leaves the field as it is and is noted with the boolean
    // field's refusal ("Nieprawidłowe pole logiczne <key>.").
    void flag(const std::string& key, bool& field);
    // A tool number: a decimal integer, or a whole stored number written another way ("3.0", "1e1").
    // Anything else sets the field to -1 (no tool) and is noted with the number's refusal.
    void whole(const std::string& key, std::int64_t& field);
    // One of the choices exactly. Anything else leaves the field as it is and is noted with the choice's
    // refusal ("Nieprawidłowy wybór <key>: „<text>” (dozwolone: <choices>).").
    void choice(const std::string& key, std::span<const std::string_view> choices, std::string& field);
    // The number that names a record (its id, or the model it belongs to): a decimal integer from 1 up.
    // An absent key or any other value gives none and is noted ("Nieprawidłowy numer <key>: „<text>” …").
    std::optional<std::int64_t> recordID(const std::string& key);
    // The raw value of a present key.
    const std::string* text(const std::string& key) const;
    // Notes the value of a present key as one that did not read, with the number's refusal or the one given
    // (put in the record's form when it is not in it yet).
    void refuse(const std::string& key);
    void refuse(const std::string& key, std::string message);
    // The fields that did not read, in reading order.
    const std::vector<UnreadField>& unread() const { return unread_; }
    // The refusal of the first field that did not read; empty when every field read.
    std::string firstRefusal() const { return unread_.empty() ? std::string() : unread_.front().message; }

private:
    const std::map<std::string, std::string>& fields_;
    std::string marker_;
    std::vector<UnreadField> unread_;
    std::set<std::string> missing_;
};

// The refusal of a record number that does not read, in the record's form (recordRefusal).
std::string badRecordIDMessage(std::string_view marker, std::string_view key, std::string_view text);

// The text can be written as the content of an XML comment: it holds no "--" and does not end in "-".
// Every marker writer checks its comment text with this before it changes the document.
bool commentSafe(std::string_view text);

// FNV-1a 64 of the bytes.
std::uint64_t fnv(std::string_view bytes);
std::uint64_t fnv(std::span<const std::uint8_t> bytes);

}  // namespace qv::Model3DMarker
