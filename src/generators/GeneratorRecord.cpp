// Generator records and operation tags as comments of the live document (never cached, so undo, which
// swaps whole documents, needs nothing special).
#include "generators/GeneratorRecord.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "document/GeneratorMarker.h"
#include "document/Model3DMarker.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/Base64.h"
#include "platform/CAMError.h"
#include "platform/JsonReader.h"

namespace qv {

namespace {

// Stores what a generator made as marked XML comments under the project root, and links operations
// to it by tag comments inside their nodes. Reading turns a comment into fields, then into a
// record, and then checks the records against each other and the drawing. A record that fails
// stays in the list with its message in unread, and saving refuses to replace it. Saving writes a
// fresh comment in place of the one with the same number. Clearing removes tagged operations and
// then shapes, but leaves the record comment.
std::optional<std::int64_t> recordInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "7" gives 7, while "7a", " 7", an empty text and a value
    // beyond 64 bits give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The root's direct comment children that start with the record marker.
std::vector<xmlNode*> generatorComments(const Project& project) {
    return commentChildren(project.root(), GeneratorMarker::record);
}

Model3DMarker::Fields commentFields(const xmlNode* comment) {
    // Cuts the marker off by length, so the comment must start with it, as those from
    // generatorComments do.
    return Model3DMarker::fields(commentText(comment).substr(GeneratorMarker::record.size()));
}

// The record as far as it reads; a field that does not read is noted in `unread`.
GeneratorRecord readRecord(const xmlNode* comment) {
    const Model3DMarker::Fields fields = commentFields(comment);
    Model3DMarker::FieldNumbers numbers(fields, GeneratorMarker::record, generatorRecordKeys());
    GeneratorRecord record;
    // An id that does not read becomes 0, which saveGeneratorRecord treats as having no number
    // yet.
    record.id = numbers.recordID("id").value_or(0);
    const std::string* id = numbers.text("id");
    const auto refuse = [&](const std::string& key) {
        // The message quotes the id as written, so a record can be named even when its id is no
        // valid number.
        numbers.refuse(key, badGeneratorFieldMessage(key, id ? *id : std::string()));
    };
    // A kind that is present but empty is refused here; an absent one goes through missing()
    // instead.
    if (const std::string* kind = numbers.text("kind"); kind && !kind->empty())
        record.kind = *kind;
    else if (!numbers.missing("kind"))
        refuse("kind");
    const std::string* p = numbers.text("p");
    if (std::optional<std::map<std::string, std::string>> params = p ? decodeGeneratorParams(*p) : std::nullopt)
        record.params = std::move(*params);
    else if (!numbers.missing("p"))
        refuse("p");
    const std::string* name = numbers.text("name");
    // A record without a name field shows its kind instead.
    record.name = name ? *name : record.kind;
    if (const std::string* ids = numbers.text("ids")) {
        std::string_view rest = *ids;
        // Empty pieces are dropped: "3,,5," gives 3 and 5.
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) record.ids.emplace_back(piece);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    record.unread = numbers.firstRefusal();
    return record;
}

// The kind is written into the comment unescaped, so this check is what keeps ";", "=" and "-" out
// of it. A byte sequence that does not decode has length 0 and is refused, which also keeps the
// loop from standing still.
bool validKind(std::string_view kind) {
    if (kind.empty()) return false;
    for (size_t pos = 0; pos < kind.size();) {
        const auto [cp, length] = decodeUtf8(kind, pos);
        if (length == 0 || (cp != '.' && cp != '_' && !isAlphanumeric(cp))) return false;
        pos += length;
    }
    return true;
}

// Used both for writing a tag and for finding it, so the two texts cannot drift apart.
std::string tagText(std::int64_t id) { return std::string(GeneratorMarker::op) + std::to_string(id); }

}  // namespace

// These are the keys saveGeneratorRecord writes and readRecord hands to its field reader; a new
// field has to be added in all three places.
const std::vector<std::string>& generatorRecordKeys() {
    static const std::vector<std::string> keys = {"id", "kind", "ids", "name", "p"};
    return keys;
}

std::string badRecordIDMessage(std::string_view id) {
    return "Nieprawidłowy identyfikator obiektu w rekordzie generatora: „" + std::string(id) + "”.";
}

std::string badGeneratorFieldMessage(std::string_view key, std::string_view id) {
    return "Nieprawidłowe pole " + std::string(key) + " zapisu generatora id=" + std::string(id) + ".";
}

std::vector<GeneratorRecord> generatorRecords(const Project& project) {
    std::vector<GeneratorRecord> records;
    for (const xmlNode* comment : generatorComments(project)) records.push_back(readRecord(comment));
    // Records of one number say two things of one part: neither is the part's, so each is refused.
    Model3DMarker::RecordNumbers numbers;
    // A repetition shows up when the second record of a number is reached. Collecting the messages
    // by number first lets the next loop mark the earlier record as well.
    std::map<std::int64_t, std::string> repeated;
    for (const GeneratorRecord& record : records)
        if (std::string message = numbers.repeated("id", record.id); !message.empty()) repeated[record.id] = message;
    for (GeneratorRecord& record : records) {
        // An earlier message is kept, so unread names the first problem found.
        if (const auto found = repeated.find(record.id); found != repeated.end() && record.unread.empty())
            record.unread = found->second;
        // Removing a made shape takes it out of the record: one the drawing lacks was never removed by it,
        // and a run over the record would otherwise pass it over (or later remove another of its id).
        for (const std::string& id : record.ids)
            if (record.unread.empty() && !project.shape(id))
                record.unread = Model3DMarker::missingReferenceMessage(GeneratorMarker::record, "ids", id);
        // Runs last, and so applies to a record whose ids were all found in the drawing.
        if (record.unread.empty())
            record.unread = Model3DMarker::repeatedReference(GeneratorMarker::record, "ids", record.ids);
    }
    return records;
}

// Returns the first record that lists the shape, even one that did not read fully, so callers have
// to look at unread. Moving out of the list is fine because the function returns at once.
std::optional<GeneratorRecord> generatorRecord(const Project& project, std::string_view containing) {
    for (GeneratorRecord& record : generatorRecords(project))
        for (const std::string& id : record.ids)
            if (id == containing) return std::move(record);
    return std::nullopt;
}

// The checks and the choice of number come before the document is touched, so a refusal leaves it
// as it was. Returns the number actually used.
std::int64_t saveGeneratorRecord(Project& project, const GeneratorRecord& record) {
    if (!validKind(record.kind)) throw CAMError(std::string(badGeneratorKindMessage));
    if (record.ids.empty()) throw CAMError(std::string(noGeneratedObjectsMessage));
    // Ids travel escaped one by one and the list is split at "," when read, so an id holding a ","
    // (or an empty one) would come back as other ids.
    for (const std::string& id : record.ids)
        if (id.empty() || id.find(',') != std::string::npos || Model3DMarker::esc(id).empty())
            throw CAMError(badRecordIDMessage(id));

    // A number of 1 or more is kept, whether or not such a record exists; otherwise a new one is
    // chosen.
    std::int64_t number = record.id;
    if (number >= 1) {
        // The record it replaces must have read: one that did not is never silently overwritten.
        for (const GeneratorRecord& existing : generatorRecords(project))
            if (existing.id == number && !existing.unread.empty()) throw CAMError(existing.unread);
    } else {
        // New numbers follow the largest in use and gaps are not filled: with 1 and 4 present the
        // next is 5, and the first record of a project gets 1.
        std::int64_t largest = 0;
        for (const GeneratorRecord& existing : generatorRecords(project)) largest = std::max(largest, existing.id);
        // Adding 1 to the largest 64-bit value would overflow.
        if (largest == std::numeric_limits<std::int64_t>::max()) throw CAMError(std::string(noFreeRecordNumberMessage));
        number = largest + 1;
    }

    std::string text(GeneratorMarker::record);
    // Ids and the name are escaped; the number, the checked kind and the Base64 parameters go in
    // as they are.
    text += "id=" + std::to_string(number) + ";kind=" + record.kind + ";ids=";
    for (size_t i = 0; i < record.ids.size(); ++i) {
        if (i > 0) text += ',';
        text += Model3DMarker::esc(record.ids[i]);
    }
    text += ";name=" + Model3DMarker::esc(record.name) + ";p=" + encodeGeneratorParams(record.params);
    // An XML comment may not contain "--" or end with "-", or the saved file could not be parsed.
    QV_ASSERT(Model3DMarker::commentSafe(text));

    // The new comment is created before the old one is removed, so a failure here keeps the old
    // record. The removal must still precede the insertion, since it goes by number and would take
    // the new comment too. release() hands the node over to the document tree.
    XmlNodePtr comment = newComment(project.xml(), text);
    removeGeneratorRecord(project, number);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
    return number;
}

void removeGeneratorRecord(Project& project, std::int64_t id) {
    bool removed = false;
    // Walks a list collected beforehand, so detaching a node does not disturb the loop. Comments
    // sharing the number all go.
    for (xmlNode* comment : generatorComments(project)) {
        const std::map<std::string, std::string> fields = commentFields(comment);
        const auto field = fields.find("id");
        // Compares values and not text, so "07" matches 7; a comment whose id is missing or
        // unreadable is left alone.
        if (field == fields.end() || recordInteger(field->second) != id) continue;
        project.detach(comment);
        removed = true;
    }
    // Asking for a number that is not there does not mark the project as changed.
    if (removed) project.setChanged(true);
}

void tagOperation(Project& project, const Operation& operation, std::int64_t generator) {
    const std::string text = tagText(generator);
    // The tag sits inside the operation's own node, so it disappears when that node is detached.
    appendComment(operation.node(), text);
    project.setChanged(true);
}

std::vector<Operation> generatorOperations(const Project& project, std::int64_t id) {
    const std::string tag = tagText(id);
    std::vector<Operation> tagged;
    // The comment must equal the tag in full, so generator 1 does not pick up operations of 12.
    // The break lists an operation once even if it carries the tag twice.
    for (const Operation& operation : project.operations())
        for (const xmlNode* node = operation.node()->children; node; node = node->next)
            if (node->type == XML_COMMENT_NODE && commentText(node) == tag) {
                tagged.push_back(operation);
                break;
            }
    return tagged;
}

void clearGenerated(Project& project, const GeneratorRecord& record) {
    // The tagged operations are collected into a list before the first is detached, and they go
    // before the shapes.
    for (const Operation& operation : generatorOperations(project, record.id)) project.detach(operation.node());
    project.reload();
    std::set<std::string> present;
    // Ids no longer in the drawing are left out, so the removal is asked for existing shapes
    // alone.
    for (const std::string& id : record.ids)
        if (project.shape(id)) present.insert(id);
    if (!present.empty()) project.removeShapesDetaching(present);
    project.setChanged(true);
    project.reload();
}

// Gives the lower corner of the box around the shapes that still exist, so deleting one of them by
// hand can move the result. Nothing comes back when none is left or their bounds cannot be
// computed.
std::optional<V> generatedOrigin(const Project& project, const GeneratorRecord& record) {
    std::set<std::string> present;
    for (const std::string& id : record.ids)
        if (project.shape(id)) present.insert(id);
    if (present.empty()) return std::nullopt;
    try {
        return bounds(project, present).lo;
    } catch (const CAMError&) {
        return std::nullopt;
    }
}

std::string encodeGeneratorParams(const std::map<std::string, std::string>& params) {
    std::string json;
    try {
        // dump() throws for a string that is not valid UTF-8, and an empty object is stored in
        // that case.
        json = nlohmann::json(params).dump();  // std::map keeps the keys in ascending byte order
    } catch (const nlohmann::json::exception&) {
        json = "{}";
    }
    // Base64 has no ";", so parameter values cannot break up the field list of the record.
    return Base64::encode(json);
}

// An empty result means the text is unreadable, whereas an empty map is a valid set without
// parameters; readRecord refuses the former and accepts the latter.
std::optional<std::map<std::string, std::string>> decodeGeneratorParams(std::string_view text) {
    const std::optional<std::string> bytes = Base64::decode(text);
    if (!bytes) return std::nullopt;
    nlohmann::json json;
    try {
        // The callback returns an empty text because the error is caught just below and turned
        // into an empty result.
        json = readJson(*bytes, [](std::size_t) { return std::string(); });
    } catch (const CAMError&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    std::map<std::string, std::string> params;
    for (const auto& [key, value] : json.items()) {
        // One value that is not a string voids the whole set: {"a":"1","b":2} gives nothing
        // instead of a alone.
        if (!value.is_string()) return std::nullopt;
        params[key] = value.get<std::string>();
    }
    return params;
}

}  // namespace qv
