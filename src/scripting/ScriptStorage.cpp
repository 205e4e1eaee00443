// The project script and the record of its last output, kept as root comments of the document.
#include <set>
#include <string>
#include <vector>

#include "camsetup/VCarveJobs.h"
#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/Base64.h"
#include "platform/Files.h"
#include "scripting/DesignScript.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"

namespace qv {

std::string ScriptOutput::summary() const {
    return "obiekty: " + std::to_string(shapes.size()) + ", wyciągnięcia: " + std::to_string(extrudes.size()) +
           ", operacje CAM: " + std::to_string(operations) + ", V-carving: " + std::to_string(vcarve.size()) +
           ", powierzchnie 3D: " + std::to_string(models.size());
}

namespace DesignScript {

namespace {

// The root's comment children whose text begins with the prefix.
std::vector<xmlNode*> rootComments(const Project& project, std::string_view prefix) {
    return commentChildren(project.root(), prefix);
}

// The record numbers of a list field; a piece that is not a whole number from 1 up is refused by the key,
// never dropped (the record would then not say what the last run made). Empty pieces are none.
std::vector<std::int64_t> recordNumbers(const Model3DMarker::Fields& fields, const std::string& key) {
    std::vector<std::int64_t> out;
    for (std::string_view piece : splitKeepingEmpty(fields.at(key), ',')) {
        if (piece.empty()) continue;
        const auto value = parseInteger(piece);
        if (!value || *value < 1) throw CAMError(Model3DMarker::badRecordIDMessage(outMarker, key, piece));
        out.push_back(*value);
    }
    return out;
}

std::string joinedNumbers(const std::vector<std::int64_t>& ids) {
    std::vector<std::string> texts;
    for (std::int64_t id : ids) texts.push_back(std::to_string(id));
    return joined(texts, ",");
}

constexpr std::string_view repeatedScriptMessage =
    "Więcej niż jeden zapis skryptu (Quorvane.Script.v1). Popraw lub usuń zbędny zapis w pliku projektu.";
constexpr std::string_view repeatedOutputMessage =
    "Więcej niż jeden zapis wyniku skryptu (Quorvane.ScriptOut.v1). Popraw lub usuń zbędny zapis w pliku projektu.";

constexpr std::string_view badScriptMessage =
    "Nieprawidłowe pole b64 zapisu skryptu (Quorvane.Script.v1). Popraw lub usuń ten zapis w pliku projektu.";

// The fields of the one record of its kind; a second record, like a key given twice, says two things of
// one script and is refused, and so is a record that lacks one of its keys.
Model3DMarker::Fields onlyRecordFields(const std::vector<std::string>& records, std::string_view marker,
                                       std::string_view repeatedMessage, const std::vector<std::string>& keys) {
    if (records.size() > 1) throw CAMError(std::string(repeatedMessage));
    Model3DMarker::Fields fields = Model3DMarker::fields(std::string_view(records.front()).substr(marker.size()));
    if (std::string refusal = Model3DMarker::FieldNumbers(fields, marker, keys).firstRefusal(); !refusal.empty())
        throw CAMError(refusal);
    return fields;
}

void appendRootComment(Project& project, const std::string& text) {
    // Every piece is escaped or Base64, so the text is always a well-formed comment.
    QV_ASSERT(Model3DMarker::commentSafe(text));
    appendComment(project.root(), text);
}

}  // namespace

std::optional<StoredScript> stored(const Project& project) {
    std::vector<std::string> records;
    for (const xmlNode* record : rootComments(project, scriptMarker)) records.emplace_back(commentText(record));
    if (records.empty()) return std::nullopt;
    const Model3DMarker::Fields fields = onlyRecordFields(records, scriptMarker, repeatedScriptMessage, scriptKeys());
    auto b64 = fields.find("b64");
    auto bytes = b64 != fields.end() ? Base64::decode(b64->second) : std::nullopt;
    if (!bytes || !isValidUtf8(*bytes)) throw CAMError(std::string(badScriptMessage));
    StoredScript script{std::move(*bytes), std::nullopt};
    if (auto path = fields.find("path"); path != fields.end() && !path->second.empty()) script.path = path->second;
    return script;
}

void store(const std::string& source, const std::optional<std::string>& path, Project& project) {
    for (xmlNode* record : rootComments(project, scriptMarker)) project.detach(record);
    appendRootComment(project, std::string(scriptMarker) + "path=" + Model3DMarker::esc(path.value_or("")) +
                                   ";b64=" + Base64::encode(source));
    project.setChanged(true);
}

ScriptOutput lastOutput(const Project& project) {
    ScriptOutput output;
    std::vector<std::string> records;
    for (xmlNode* c = project.root()->children; c; c = c->next) {
        std::string value = c->type == XML_COMMENT_NODE ? std::string(commentText(c)) : stringValue(c);
        if (value.starts_with(outMarker)) records.push_back(std::move(value));
    }
    if (records.empty()) return output;
    const Model3DMarker::Fields fields = onlyRecordFields(records, outMarker, repeatedOutputMessage, outputKeys());
    // Removing a shape takes it out of the record, so one the drawing lacks was never removed by it: a
    // run would pass it over now and remove another shape given its id later.
    for (std::string_view id : splitKeepingEmpty(fields.at("shapes"), ',')) {
        if (id.empty()) continue;
        if (!project.shape(std::string(id)))
            throw CAMError(Model3DMarker::missingReferenceMessage(outMarker, "shapes", id));
        output.shapes.emplace_back(id);
    }
    output.models = recordNumbers(fields, "models");
    output.extrudes = recordNumbers(fields, "extrudes");
    output.vcarve = recordNumbers(fields, "vcarve");
    return output;
}

const std::vector<std::string>& scriptKeys() {
    static const std::vector<std::string> keys = {"path", "b64"};
    return keys;
}

const std::vector<std::string>& outputKeys() {
    static const std::vector<std::string> keys = {"shapes", "models", "extrudes", "vcarve"};
    return keys;
}

std::string outputRecord(const ScriptOutput& output) {
    std::vector<std::string> shapes;
    for (const std::string& id : output.shapes) shapes.push_back(Model3DMarker::esc(id));
    return std::string(outMarker) + "shapes=" + joined(shapes, ",") + ";models=" + joinedNumbers(output.models) +
           ";extrudes=" + joinedNumbers(output.extrudes) + ";vcarve=" + joinedNumbers(output.vcarve);
}

void clearPrevious(Project& project) {
    const ScriptOutput last = lastOutput(project);
    for (const Operation& operation : project.operations()) {
        for (xmlNode* c = operation.node()->children; c; c = c->next) {
            if (c->type == XML_COMMENT_NODE && commentText(c) == opMarker) {
                project.detach(operation.node());
                break;
            }
        }
    }
    project.reload();
    for (std::int64_t id : last.extrudes) removeExtrude(project, id, true);
    for (std::int64_t id : last.vcarve) removeVCarveJob(project, id);
    for (std::int64_t id : last.models) removeModel3D(project, id);
    const std::set<std::string> recorded(last.shapes.begin(), last.shapes.end());
    std::vector<xmlNode*> shapes;
    for (const Shape& shape : project.shapes())
        if (recorded.contains(shape.id())) shapes.push_back(shape.node());
    for (xmlNode* shape : shapes) project.detach(shape);
    for (xmlNode* record : rootComments(project, outMarker)) project.detach(record);
    project.setChanged(true);
    project.reload();
}

void appendOutputRecord(Project& project, const ScriptOutput& output) { appendRootComment(project, outputRecord(output)); }

std::string readScriptFile(const std::filesystem::path& path) {
    std::string text = readFileLimited(path, maxScriptBytes, "Plik skryptu jest większy niż 10 MB.");
    if (!isValidUtf8(text)) throw CAMError("Plik skryptu nie jest tekstem UTF-8: " + path.string());
    return text;
}

}  // namespace DesignScript

}  // namespace qv
