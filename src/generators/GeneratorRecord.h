// Generator records: which generator made a part, under what name, with which values and which shapes,
// kept as comments on the document root, and the tags that bind machining operations to a record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Operation.h"
#include "document/V.h"

namespace qv {

class Project;

struct GeneratorRecord {
    std::int64_t id = 0;  // the record number; below 1: new, numbered when saved
    std::string kind;     // letters, digits, "." and "_"
    std::string name;
    std::map<std::string, std::string> params;  // dialog values as typed
    std::vector<std::string> ids;               // shapes made by the last run, in order
    // The refusal of the record's first field that did not read (a key given twice, a key the record
    // lacks, an id that is not a whole number from 1, an empty kind, a p that does not decode), of an id
    // another record has too or of a shape id the drawing lacks;
    // empty when it read. Such a record still lists, and every use of it is refused with this text.
    std::string unread;

    friend bool operator==(const GeneratorRecord&, const GeneratorRecord&) = default;
};

inline constexpr std::string_view badGeneratorKindMessage = "Generator: nieprawidłowy rodzaj.";
inline constexpr std::string_view noGeneratedObjectsMessage = "Generator: brak utworzonych obiektów.";
inline constexpr std::string_view noFreeRecordNumberMessage = "Generator: brak wolnego numeru rekordu.";

// The refusal of a shape id that the record's id list cannot hold (empty or with a ",").
std::string badRecordIDMessage(std::string_view id);

// Why a record field does not read, naming the record by its id text (the reader puts it in the
// record's form).
std::string badGeneratorFieldMessage(std::string_view key, std::string_view id);

// Every key a record comment is written with, in its order; a record that lacks one is refused by it.
const std::vector<std::string>& generatorRecordKeys();

// Every record comment of the root, in document order; one that did not read lists with its `unread`.
std::vector<GeneratorRecord> generatorRecords(const Project& project);

// The first record whose ids hold the shape id (with its `unread`, which its user refuses with).
std::optional<GeneratorRecord> generatorRecord(const Project& project, std::string_view containing);

// Writes the record as the root's last comment, replacing any record of the same number, and returns
// its number (the record's own when 1 or more, else one past the largest in the project). The kind,
// the ids and the number are checked before anything changes, and a record of the number that did not
// read is refused with its `unread`; throws CAMError.
std::int64_t saveGeneratorRecord(Project& project, const GeneratorRecord& record);

// Detaches every record comment whose id field reads as the number, whatever the field order.
void removeGeneratorRecord(Project& project, std::int64_t id);

// Appends the tag of the record number to the operation's element.
void tagOperation(Project& project, const Operation& operation, std::int64_t generator);

// The operations carrying the tag of the record number, in document order.
std::vector<Operation> generatorOperations(const Project& project, std::int64_t id);

// Removes the tagged operations and the record's shapes that still exist (taking them out of any other
// operation too); the record itself stays. Throws what removing the shapes throws.
void clearGenerated(Project& project, const GeneratorRecord& record);

// The lower-left corner of the record's shapes that still exist; none when none exists.
std::optional<V> generatedOrigin(const Project& project, const GeneratorRecord& record);

// The p field: compact JSON with sorted keys, in padded Base64.
std::string encodeGeneratorParams(const std::map<std::string, std::string>& params);
// Its inverse; none when the text is not Base64, not JSON or not an object of strings.
std::optional<std::map<std::string, std::string>> decodeGeneratorParams(std::string_view text);

}  // namespace qv
